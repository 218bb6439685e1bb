// Property tables of the race components, each walked from its compact table by the shared
// harness: names in order, kinds, a new component's values and the setting pushes.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "runtime/racing/race/Va2LevelCubeMap.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2RespawnChecker.h"
#include "runtime/racing/race/Va2RigidbodyElement.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"

namespace {

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(Va2RaceTablesTest, Race)
{
    // Each row gives the name, the kind and a new component's value written as text, so a Float of
    // 1 is "1" and a cleared Bool is "false". The order of the rows is part of the check.
    const PropertyRow kRows[] = {
        {"NbLaps", K::Int, "0"},
        {"NbCheckPoints", K::Int, "0"},
        {"Path", K::EntityProperty, ""},
        {"Music", K::ResourceId, ""},
        {"Music gain", K::Float, "1"},
        {"(Editor) Play Alone", K::Bool, "false"},
        {"(Editor) Config IA", K::Bool, "false"},
        {"(Editor) No Reverse", K::Bool, "false"},
    };
    // pForms carries one letter per row, eight here for eight rows, so a row added above needs
    // another letter too.
    CheckPropertyTable<Va2Race>(kRows, PropertyTableOptions<Va2Race>{.pForms = "ffffffff"});
}

TEST(Va2RaceTablesTest, StartPositionsAndGrid)
{
    // Id starts at 1 in a new component, unlike the other Int rows in these tables, which start at
    // 0 or -1.
    const PropertyRow kStartPos[] = {{"Id", K::Int, "1"}};
    CheckPropertyTable<Va2StartPos>(kStartPos, PropertyTableOptions<Va2StartPos>{.pForms = "f"});
    // An empty span states that the type has no rows of its own to check, and with no rows there
    // is nothing for pForms to describe.
    CheckPropertyTable<Va2StartRace>(std::span<const PropertyRow>());
    CheckPropertyTable<Va2ActorPath>(std::span<const PropertyRow>());
    CheckPropertyTable<Va2VehicleRaceStats>(std::span<const PropertyRow>());
}

TEST(Va2RaceTablesTest, RacePath)
{
    // Rows that refer to entities or a texture start as empty text, while the Vector2 row starts
    // with both components in one string, separated by a space.
    const PropertyRow kRows[] = {
        {"CheckPoints", K::EntityPropertyVector, ""},
        {"AiPaths", K::EntityPropertyVector, ""},
        {"Paths", K::EntityProperty, ""},
        {"Feinces", K::EntityPropertyVector, ""}, // spelled so in the levels
        {"StartActors", K::EntityProperty, ""},
        {"Map", K::TextureResource, ""},
        {"MapOffset", K::Vector2, "0 0"},
        {"MapAngularOffset", K::Float, "0"},
    };
    CheckPropertyTable<Va2RacePath>(kRows, PropertyTableOptions<Va2RacePath>{.pForms = "ffffffff"});
}

TEST(Va2RaceTablesTest, RoadsideObjects)
{
    const PropertyRow kElement[] = {
        {"Collision sound gain", K::Float, "0"},
        {"Sound min distance", K::Float, "0"},
        {"Sound max distance", K::Float, "0"},
    };
    CheckPropertyTable<Va2RigidbodyElement>(kElement, PropertyTableOptions<Va2RigidbodyElement>{.pForms = "fff"});
    const PropertyRow kCubeMap[] = {{"CubeMap", K::TextureResource, ""}};
    CheckPropertyTable<Va2LevelCubeMap>(kCubeMap, PropertyTableOptions<Va2LevelCubeMap>{.pForms = "f"});
}

TEST(Va2RaceTablesTest, Portals)
{
    // Enum rows are compared by the name of their entry, not by its number. The ID of -1 is the
    // value of a portal that has not been numbered yet.
    const PropertyRow kAction[] = {
        {"Race", K::EntityProperty, ""},
        {"Type", K::GenericStringEnum, "StartLine"},
        {"ID", K::Int, "-1"},
    };
    CheckPropertyTable<Va2PortalAction>(kAction, PropertyTableOptions<Va2PortalAction>{.pForms = "fff"});
    const PropertyRow kTrigger[] = {
        {"Type", K::GenericStringEnum, "Vertical"},
        {"Side", K::GenericStringEnum, "None"},
    };
    CheckPropertyTable<Va2PortalTrigger>(kTrigger, PropertyTableOptions<Va2PortalTrigger>{.pForms = "ff"});
}

TEST(Va2RaceTablesTest, RespawnChecker)
{
    // The two kNoClamp columns leave a row without limits. The last column is the pattern of its
    // setting key: with the prefix set below, "%s.KODOn" becomes
    // "TableActor.Va2RespawnChecker.KODOn".
    const PropertyRow kRows[] = {
        {"Respawn when touching deadly surface", K::Bool, "false", kNoClamp, kNoClamp, "%s.KODOn"},
        {"Respawn when under sea level", K::Bool, "false", kNoClamp, kNoClamp, "%s.SUBOn"},
        {"Sea level", K::Float, "0", kNoClamp, kNoClamp, "%s.SeaLevel"},
        {"Respawn when upside down", K::Bool, "false", kNoClamp, kNoClamp, "%s.UPDOn"},
        {"Respawn when rolling on walls", K::Bool, "false", kNoClamp, kNoClamp, "%s.ROWOn"},
        {"Roll on the wall delay", K::Float, "0", kNoClamp, kNoClamp, "%s.ROWDelay"},
        {"Respawn when in hyperspace", K::Bool, "false", kNoClamp, kNoClamp, "%s.HYPOn"},
        {"Hyperspace height", K::Float, "0", kNoClamp, kNoClamp, "%s.HYPHeight"},
    };
    PropertyTableOptions<Va2RespawnChecker> options;
    options.sSettingPrefix = "TableActor.Va2RespawnChecker";
    // These rows take a different letter from those of the other tables, and they are also the
    // only ones here that have a setting key.
    options.pForms = "aaaaaaaa";
    CheckPropertyTable<Va2RespawnChecker>(kRows, options);
}

} // namespace
