// Property tables of the rally-school components.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "support/MakeRaceManager.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorReplayPath.h"
#include "game/rallyschool/QorSchoolLesson.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

// Each row gives a property's name, its kind and its default as text, in the order of the
// component's table. pForms carries one letter per row, so a new property needs both a row and a
// letter.
TEST(QorRallySchoolTable, Properties)
{
    const PropertyRow school[] = {{"Lessons in editor", K::Bool, "false"}};
    CheckPropertyTable<QorRallySchool>(school, PropertyTableOptions<QorRallySchool>{.pForms = "f"});
    const PropertyRow lesson[] = {{"StartPoint at Cam", K::Callback}};
    CheckPropertyTable<QorSchoolLesson>(lesson, PropertyTableOptions<QorSchoolLesson>{.pForms = "c"});
    // Its editor button carries no flags, unlike the race's and the path's.
    EXPECT_EQ(Brenmor::Core::TypeInfoTraits<QorSchoolLesson>::GetTypeInfo()->GetMemberMap()->Get(0)->GetFlags(), 0u);
    // A new objective tests nothing: its type is the enumeration's closing entry.
    const PropertyRow action[] = {
        {"Test Type", K::GenericStringEnum, "The end"},
        {"Min", K::Float, "0"},
        {"Max", K::Float, "1"},
        {"Tolerance", K::Float, "0"},
    };
    CheckPropertyTable<QorSchoolAction>(action, PropertyTableOptions<QorSchoolAction>{.pForms = "ffff"});
}

// Property text is matched to the enumeration by name, and the position in the list below is the
// expected value: "Brake" is 0 and "Stop" is 7. Reordering the enumeration would change what the
// checks compare.
TEST(QorRallySchoolTable, TestTypesByName)
{
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    QorSchoolAction action(*factory.CreateActor(StringId("Objective")), desc);
    const char* const kNames[] = {"Brake", "HandBrake", "OverSpeed", "UnderSpeed",
                                  "PointDistance", "Orientation", "SplineDistance", "Stop"};
    for (int i = 0; i < 8; ++i) {
        // Fatal, because after a refused name the comparison below would only read the value left
        // by the name before it.
        ASSERT_EQ(action.SetPropertyFromText(StringId("Test Type"), kNames[i]), 0);
        EXPECT_EQ(action.m_testType.GetIntValue(), i);
    }
}

TEST(QorReplayPathTable, Properties)
{
    const PropertyRow rows[] = {
        {"Middle Models", K::ModelVector, ""},
        {"Replay", K::String, ""},
        {"Normal Offset", K::Float, "-0.05"},
        {"Precision", K::Float, "0.2"},
        {"Width Scale", K::Float, "1"},
        {"CastShadow", K::Bool, "false"},
        {"SrcRoadWidth", K::Float, "0"},
        {"RoadDistance", K::Float, "0"},
    };
    // Only the rows whose flags are not zero are listed by name; the array below spells out all
    // eight by position.
    CheckPropertyTable<QorReplayPath>(rows, PropertyTableOptions<QorReplayPath>{.pForms = "ffffffff", .flags = {{"Replay", 0x01}, {"Precision", 0x40, "0"}, {"Width Scale", 0x40, "0"}, {"SrcRoadWidth", 0x08}, {"RoadDistance", 0x08}}});
    // Flags: the replay name 0x01, the two minimums 0x40 (0, reported only), the results 0x08.
    const Brenmor::Core::MemberMap& map = *Brenmor::Core::TypeInfoTraits<QorReplayPath>::GetTypeInfo()->GetMemberMap();
    // Indexed like rows above: entry 1 is "Replay", 3 and 4 are "Precision" and "Width Scale", 6
    // and 7 the two road results.
    const uint32_t kFlags[] = {0, 0x01, 0, 0x40, 0x40, 0, 0x08, 0x08};
    for (size_t i = 0; i < std::size(kFlags); ++i)
        EXPECT_EQ(map.Get(i)->GetFlags(), kFlags[i]) << map.Get(i)->GetName().c_str();
    // Index 3 is "Precision", one of the two properties that carry a minimum.
    std::string minimum;
    EXPECT_TRUE(map.Get(3)->GetMinimumAsText(minimum));
    EXPECT_EQ(minimum, "0");
}

TEST(QorRallySchoolTable, TheSchoolIsReachableWhileItLives)
{
    TestSupport::ResetOnSampleData(); // the school becomes the running one once its lessons read
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    {
        // Lives in an inner block so that its destructor has run before the last check, which
        // expects the global pointer to be cleared with it.
        QorRallySchool school(*factory.CreateActor(StringId("School")), desc);
        EXPECT_EQ(g_pQorRallySchool, &school);
        // -1 means that no lesson has been started.
        EXPECT_EQ(school.m_iCurrentLesson, -1);
    }
    EXPECT_EQ(g_pQorRallySchool, nullptr);
}
