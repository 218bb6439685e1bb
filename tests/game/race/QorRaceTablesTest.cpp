// Property tables of the race components.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/race/QorRace.h"
#include "game/race/QorStopCarTrigger.h"
#include "game/race/QorVehicleRaceStats.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(QorRaceTable, Properties)
{
    // Each row gives a property's name, its kind and its default as text; the callback row has no
    // default because it holds no value. The form string has one letter for each row in the same
    // order, six f and a final c, so a new row needs a new letter too.
    const PropertyRow rows[] = {
        {"Reverse Respawn Enable ", K::Bool, "true"},
        {"Distance Respawn Enable ", K::Bool, "true"},
        {"Reverse Angle (radians)", K::Float, "1.5707964"},
        {"Reverse Time Before Display", K::Float, "0"},
        {"Reverse Time Before Respawn", K::Float, "0"},
        {"Spline Square Distance Respawn", K::Float, "15"},
        {"Generate Checkpoints", K::Callback},
    };
    CheckPropertyTable<QorRace>(rows, PropertyTableOptions<QorRace>{.pForms = "ffffffc"});
    QorRace::RegisterMembers();
    const Brenmor::Core::MemberMap& map = *Brenmor::Core::TypeInfoTraits<QorRace>::GetTypeInfo()->GetMemberMap();
    // Counting from zero, 6 is the place of Generate Checkpoints in the rows above; inserting a
    // property before it moves this index.
    EXPECT_EQ(map.Get(6)->GetFlags(), 0x10u);
}

// The respawn switches are stored under names ending with a blank: a level that writes the
// name without it sets nothing.
TEST(QorRaceTable, RespawnSwitchNamesKeepTheirTrailingBlank)
{
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::Actor* pActor = factory.CreateActor(StringId("Race"));
    Brenmor::GameServices::CreationDesc desc;
    QorRace race(*pActor, desc);
    // A nonzero status means the name was not found. The switch starts as true, so writing false
    // shows whether the write got through.
    EXPECT_NE(race.SetPropertyFromText(StringId("Reverse Respawn Enable"), "false"), 0);
    EXPECT_TRUE(race.m_bReverseRespawnEnable);
    EXPECT_EQ(race.SetPropertyFromText(StringId("Reverse Respawn Enable "), "false"), 0);
    EXPECT_FALSE(race.m_bReverseRespawnEnable);
    // The racing library's rows come from the parent's table.
    EXPECT_NE(race.FindMember(StringId("Reverse Angle (radians)")), nullptr);
    // The class has seven rows of its own, so a larger count proves that the parent's are listed
    // as well.
    EXPECT_GT(race.GetMembers().size(), 7u);
}

TEST(QorRaceTable, TypesWithoutPropertiesOfTheirOwn)
{
    // An empty span states that the type adds no rows.
    CheckPropertyTable<QorVehicleRaceStats>(std::span<const PropertyRow>());
    CheckPropertyTable<QorStopCarTrigger>(std::span<const PropertyRow>());
    EXPECT_TRUE(Brenmor::Core::TypeInfoTraits<QorVehicleRaceStats>::GetTypeInfo()->IsKindOf(
        Brenmor::Core::TypeInfoTraits<Va2VehicleRaceStats>::GetTypeInfo()));
}
