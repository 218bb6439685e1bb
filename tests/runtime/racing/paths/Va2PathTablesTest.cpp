// Property tables of the racing-line components, walked by the shared harness.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "runtime/racing/paths/Va2BorderGenerator.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathRecorder.h"

namespace {

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(Va2PathTablesTest, FastPath)
{
    // The rows stand in the order of the member map, which the indices used further down depend
    // on: 1 is "Reverse", 2 "Debug draw" and 5 "Rebuild From Road".
    const PropertyRow kRows[] = {
        {"Loop", K::Bool, "false"},
        {"Reverse", K::Callback},
        {"Debug draw", K::Bool, "false"},
        {"Road Source", K::EntityProperty, ""},
        {"Recursive Road", K::Bool, "true"},
        {"Rebuild From Road", K::Callback},
    };
    // The forms string has one letter for each row, in the same order; here the two c's fall on
    // the two callback rows. A row added or moved needs its letter added or moved too.
    CheckPropertyTable<Va2FastPathComp>(kRows, PropertyTableOptions<Va2FastPathComp>{.pForms = "fcfffc", .flags = {{"Debug draw", 0x02}}});

    // The editor buttons and the debug switch carry the engine's flags.
    const Brenmor::Core::MemberMap& map = *Va2FastPathComp::GetStaticTypeInfo()->GetMemberMap();
    EXPECT_EQ(map.Get(1)->GetFlags(), 0x10u);
    EXPECT_EQ(map.Get(2)->GetFlags(), 0x02u);
    EXPECT_EQ(map.Get(5)->GetFlags(), 0x10u);
}

TEST(Va2PathTablesTest, FastValuePath)
{
    const PropertyRow kRows[] = {
        {"Value", K::Float, "0"},
        {"Ground Snap", K::Bool, "true"},
    };
    CheckPropertyTable<Va2FastValuePathComp>(kRows, PropertyTableOptions<Va2FastValuePathComp>{.pForms = "ff"});
}

TEST(Va2PathTablesTest, MultiPath)
{
    // "Loop" is on by default here, unlike in the fast path's table, so a route along an open line
    // has to turn it off itself.
    const PropertyRow kRoute[] = {
        {"FirstSection", K::EntityProperty, ""},
        {"ValuePath", K::Bool, "false"},
        {"DebugDraw", K::Bool, "false"},
        {"Loop", K::Bool, "true"},
    };
    CheckPropertyTable<Va2MultiPath>(kRoute, PropertyTableOptions<Va2MultiPath>{.pForms = "ffff"});
    const PropertyRow kSection[] = {{"SectionsAfter", K::EntityPropertyVector, ""}};
    CheckPropertyTable<Va2MultiPathSection>(kSection, PropertyTableOptions<Va2MultiPathSection>{.pForms = "f"});
}

TEST(Va2PathTablesTest, BorderGenerator)
{
    const PropertyRow kRows[] = {
        {"Regenerate", K::Bool, "false"},
        {"Collisions mesh", K::EntityProperty, ""},
        {"Connection tolerance", K::Float, "1"},
        {"Point max distance to path", K::Float, "50"},
        {"Point max distance above path", K::Float, "5"},
        {"Min distance between points", K::Float, "0.5"},
        {"Road surfaces Id", K::StringVector, ""},
    };
    CheckPropertyTable<Va2BorderGenerator>(kRows, PropertyTableOptions<Va2BorderGenerator>{.pForms = "ffffffa"});
}

TEST(Va2PathTablesTest, PathRecorder)
{
    const PropertyRow kRows[] = {
        {"Record on", K::Bool, "false", kNoClamp, kNoClamp, "%s.Recording"},
        {"Sampling (sec)", K::Float, "0.2", kNoClamp, kNoClamp, "%s.Sampling"},
    };
    PropertyTableOptions<Va2PathRecorder> options;
    // The prefix belongs with the %s in the rows' setting names, giving names such as
    // "TableActor.Va2PathRecorder.Sampling".
    options.sSettingPrefix = "TableActor.Va2PathRecorder";
    options.pForms = "aa";
    CheckPropertyTable<Va2PathRecorder>(kRows, options);
}

// The surface list is handed out as a copy and replaced as a whole.
TEST(Va2PathTablesTest, RoadSurfaceListIsReplacedWhole)
{
    Brenmor::GameServices::ObjectFactory& factory = *Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::Actor* pActor = factory.CreateActor(Brenmor::StringId("Path"));
    Brenmor::GameServices::CreationDesc desc;
    auto* pGenerator = new Va2BorderGenerator(*pActor, desc);
    // The generator is handed to the actor, and the test destroys only the actor at the end.
    pActor->AddComponent(pGenerator);
    // The semicolon separates the entries, so this text makes a list of two.
    ASSERT_EQ(pGenerator->SetPropertyFromText(Brenmor::StringId("Road surfaces Id"), "$GROUND;$TARMAC"), 0);
    std::vector<std::string> ids = pGenerator->GetRoadSurfaceIds();
    ASSERT_EQ(ids.size(), 2u);
    // Changes the local list only. The generator must still report two entries, which would be
    // three if the getter gave access to its own list.
    ids.push_back("$MUD");
    EXPECT_EQ(pGenerator->GetRoadSurfaceIds().size(), 2u);
    ASSERT_EQ(pGenerator->SetPropertyFromText(Brenmor::StringId("Road surfaces Id"), "$ICE"), 0);
    // Setting the property again drops the earlier entries: after "$GROUND;$TARMAC" and then
    // "$ICE" only "$ICE" is left, not a list of three.
    EXPECT_EQ(pGenerator->GetRoadSurfaceIds(), std::vector<std::string>{"$ICE"});
    factory.DestroyActor(pActor);
}

} // namespace
