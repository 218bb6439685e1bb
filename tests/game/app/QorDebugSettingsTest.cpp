/*
 * Checks the debug menu entries that a QorDebugSettings block registers under the "QOR" directory,
 * and what changing them does to the running game. AddMenuEntries binds the entries to fields of
 * the block; a test finds an entry by its path, changes it as a user would, and looks at the field
 * and at the race, tyres, ribbons or snapshot path the change should reach. The menu and the race
 * manager pointers are global, so tests set them up and clear them again. The last test covers how
 * long the entries live compared with the block they are bound to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/QorDebugSettings.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/rallyschool/QorReplayPath.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/world/QorWorldPhysic.h"
#include "components/ComponentTestFixture.h"
#include "platform/vehicle/VehicleSimData.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "platform/debug/MenuDebug.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/WeatherRenderer.h"

using Brenmor::StringId;
using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;
using Kind = MenuDebugEntry::Kind;

namespace {

class QorDebugSettingsTest : public ::testing::Test {
protected:
    // The menu is emptied before the entries are added, so a test sees nothing but what this block
    // registered. The race manager pointer leads to a fixture member, which has no current race
    // until a test sets one.
    void SetUp() override
    {
        MenuDebug::Reset();
        QorRaceManager::s_pSingletonInstance = &m_raceManager;
        m_settings.AddMenuEntries();
    }
    // The members are destroyed after this runs, so the global pointer is cleared before the race
    // manager it leads to goes away.
    void TearDown() override
    {
        QorRaceManager::s_pSingletonInstance = nullptr;
        MenuDebug::Reset();
    }
    static MenuDebugEntry& Entry(std::initializer_list<const char*> path)
    {
        MenuDebugEntry* pEntry = MenuDebug::FindEntry(path);
        EXPECT_NE(pEntry, nullptr);
        // Stands in for an entry that was not found: the lookup is reported as a failure and the
        // test goes on without dereferencing a null pointer.
        static MenuDebugEntry s_missing(Kind::Directory, "missing");
        return pEntry ? *pEntry : s_missing;
    }

    QorRaceManager m_raceManager;
    QorDebugSettings m_settings;
};

// Gives the names in the order in which the directory holds its children, so comparing the result
// checks both completeness and order.
std::vector<std::string> ChildNames(const MenuDebugEntry& directory)
{
    std::vector<std::string> names;
    for (const auto& pChild : directory.GetChildren())
        names.push_back(pChild->GetName());
    return names;
}

} // namespace

// The whole lists are compared, so adding, renaming or moving an entry in these directories means
// changing the expected list as well.
TEST_F(QorDebugSettingsTest, TheQorDirectoryHoldsTheEntriesInTheirOrder)
{
    EXPECT_EQ(ChildNames(Entry({"QOR"})),
              (std::vector<std::string>{"WetTarmac Grip Modifier", "(Editor)", "Show HUD", "Activate Checkpoint Jump",
                                        "Post Leaderboard score if checkpoint jump used", "Display Camera Name",
                                        "PaceNotes", "Reverse", "FX", "Replay", "RallySchool", "Controller vibrations",
                                        "InputMenu"}));
    EXPECT_EQ(ChildNames(Entry({"QOR", "(Editor)"})),
              (std::vector<std::string>{"Show Roads Distance", "Show All Pacenotes"}));
    EXPECT_EQ(ChildNames(Entry({"QOR", "PaceNotes"})),
              (std::vector<std::string>{"Show Pacenotes text", "PaceNotes Level", "Enable Pacenotes Box Debug",
                                        "Override Pacenotes Full Distance Speed Ratio",
                                        "Pacenotes Full Distance Speed Ratio", "Pacenotes Box Distance",
                                        "Disable car sounds"}));
    EXPECT_EQ(ChildNames(Entry({"QOR", "Reverse"})),
              (std::vector<std::string>{"Toggle reverse respawn", "Teleport to endline"}));
    EXPECT_EQ(ChildNames(Entry({"QOR", "Controller vibrations"})),
              (std::vector<std::string>{"Low freq drift", "High freq drift", "Low freq start/brake",
                                        "High freq start/brake", "Low freq engine", "High freq engine",
                                        "Low freq puddle", "High freq puddle", "Low freq offroad",
                                        "High freq offroad"}));
}

TEST_F(QorDebugSettingsTest, EntriesShowTheDefaultsWithTheirRangesAndActions)
{
    // One expected entry: its path, kind, value text, range and whether changing it runs a
    // callback. Kinds without a range, such as switches, are expected to report 0 for all three
    // numbers.
    struct Row {
        std::initializer_list<const char*> path;
        Kind eKind;
        const char* pValue;
        float fMin, fMax, fStep;
        bool bAction;
    };
    const Row rows[] = {
        {{"QOR", "WetTarmac Grip Modifier"}, Kind::Float, "0.950", 0.f, 1.f, 0.005f, true},
        {{"QOR", "(Editor)", "Show Roads Distance"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "(Editor)", "Show All Pacenotes"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "Show HUD"}, Kind::Bool, "On", 0, 0, 0, true},
        {{"QOR", "Activate Checkpoint Jump"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "Post Leaderboard score if checkpoint jump used"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "Display Camera Name"}, Kind::Bool, "On", 0, 0, 0, false},
        {{"QOR", "PaceNotes", "Show Pacenotes text"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "PaceNotes", "PaceNotes Level"}, Kind::StringEnum, "Simple", 0, 0, 0, true},
        {{"QOR", "PaceNotes", "Enable Pacenotes Box Debug"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "PaceNotes", "Override Pacenotes Full Distance Speed Ratio"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "PaceNotes", "Pacenotes Full Distance Speed Ratio"}, Kind::Float, "1.000", 0.05f, 1.f, 0.05f, false},
        {{"QOR", "PaceNotes", "Pacenotes Box Distance"}, Kind::Int, "0", -99.f, 99.f, 1.f, false},
        {{"QOR", "PaceNotes", "Disable car sounds"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "Reverse", "Toggle reverse respawn"}, Kind::Bool, "Off", 0, 0, 0, true},
        {{"QOR", "Reverse", "Teleport to endline"}, Kind::Func, "", 0, 0, 0, true},
        {{"QOR", "FX", "Take snapshot"}, Kind::Bool, "Off", 0, 0, 0, true},
        {{"QOR", "Replay", "Activate Pad Control"}, Kind::Bool, "Off", 0, 0, 0, false},
        {{"QOR", "Replay", "Selected Replay File Index"}, Kind::Int, "0", 0.f, 99.f, 1.f, false},
        {{"QOR", "RallySchool", "Hide Arrows"}, Kind::Bool, "Off", 0, 0, 0, true},
        {{"QOR", "Controller vibrations", "High freq puddle"}, Kind::Float, "0%", 0.f, 1.f, 0.1f, false},
        {{"QOR", "Controller vibrations", "Low freq offroad"}, Kind::Float, "0%", 0.f, 1.f, 0.01f, false},
        {{"QOR", "InputMenu", "Show detection debug info"}, Kind::Bool, "Off", 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        const MenuDebugEntry& entry = Entry(row.path);
        SCOPED_TRACE(entry.GetName());
        EXPECT_EQ(entry.GetKind(), row.eKind);
        EXPECT_EQ(entry.GetValueText(), row.pValue);
        EXPECT_FLOAT_EQ(entry.GetMin(), row.fMin);
        EXPECT_FLOAT_EQ(entry.GetMax(), row.fMax);
        EXPECT_FLOAT_EQ(entry.GetStep(), row.fStep);
        EXPECT_EQ(entry.GetCallback() != nullptr, row.bAction);
        EXPECT_EQ(entry.GetUserData(), nullptr);
        EXPECT_FALSE(entry.IsReadOnly());
        EXPECT_FALSE(entry.NeedsRestart());
        // Percent display is expected for entries directly inside "Controller vibrations" and
        // nowhere else. That is why those levels show "0%" while the grip modifier shows "0.950".
        EXPECT_EQ(entry.IsShownAsPercent(), row.path.size() == 3 && std::string(*row.path.begin()) == "QOR" &&
                                                std::string(*(row.path.begin() + 1)) == "Controller vibrations");
    }
    // Fields without an entry of their own keep their defaults too.
    for (float fLevel : m_settings.m_afVibrationLevels)
        EXPECT_EQ(fLevel, 0.f);
    EXPECT_EQ(static_cast<int>(m_settings.m_ePaceNoteLevel), QorPaceNoteLevel::Simple);
}

// These actions normally act on the current race. Without one they must still succeed and store
// the new value, and must not create a race.
TEST_F(QorDebugSettingsTest, WithoutACurrentRaceTheRaceActionsOnlyStoreTheValue)
{
    ASSERT_EQ(m_raceManager.GetCurrentRace(), nullptr);
    EXPECT_TRUE(Entry({"QOR", "Reverse", "Toggle reverse respawn"}).SetBool(true));
    EXPECT_TRUE(Entry({"QOR", "WetTarmac Grip Modifier"}).SetFloat(0.5f));
    EXPECT_TRUE(Entry({"QOR", "Reverse", "Teleport to endline"}).Activate());
    EXPECT_TRUE(m_settings.m_bReverseRespawn);
    EXPECT_FLOAT_EQ(m_settings.m_fWetTarmacGripModifier, 0.5f);
    EXPECT_EQ(m_raceManager.GetCurrentRace(), nullptr);
}

// A race car on a wet road: its four tyres (grip tables at 1, no wear) and its friction table.
struct WetCar {
    explicit WetCar(uint32_t uFlags) : actor("WetCar")
    {
        // The flags are set before the components are added, so the car already carries them when
        // the vehicle is put together.
        actor.Get()->SetFlags(uFlags);
        pVehicle = QorTest::AddComponent<Va2Vehicle>(*actor);
        QorTest::AddComponent<Va2VehicleRaceStats>(*actor)->m_pVehicle = pVehicle;
        pSDK = QorTest::AddComponent<VA2VehicleSDK>(*actor);
        for (int i = 0; i < VA2VehicleSDK::kWheelCount; ++i) {
            wheels.push_back(std::make_unique<QorTest::ActorScope>(VA2VehicleSDK::kWheelActorNames[i], actor.Get()));
            apTyres[i] = QorTest::AddComponent<QorTyreGrip>(**wheels.back());
            // Starts the tyres fully wet, so a test can tell from the value whether the road's
            // wetness was written: a dry road brings it to 0, an untouched tyre stays at 1.
            apTyres[i]->m_fWetness = 1.f;
        }
        // The order matters: the wheel actors and their tyres have to exist before the search for
        // wheels, and the friction table is built after that search.
        pSDK->FindWheels();
        pSDK->BuildFrictionTable();
    }
    // The table's friction of the front tarmac tyre on the tarmac surface.
    float TarmacFriction() const
    {
        return pSDK->m_pFrictionPairs->getTypePairFriction(QorSurfaceTypes::TARMAC, QorTyreType::TYPE_TARMAC);
    }
    QorTest::ActorScope actor;
    std::vector<std::unique_ptr<QorTest::ActorScope>> wheels;
    Va2Vehicle* pVehicle = nullptr;
    VA2VehicleSDK* pSDK = nullptr;
    QorTyreGrip* apTyres[VA2VehicleSDK::kWheelCount] = {};
};

// The modifier reaches the four tyres of every car of the current race, with the road's
// wetness of the scene's weather, and the car's friction table at once; a car shown outside
// the race (actor flag 0x10 or 0x20) keeps its grip. Without a weather renderer nothing changes.
TEST_F(QorDebugSettingsTest, TheWetTarmacModifierReachesTheTyresOfTheRaceCars)
{
    using Brenmor::Graphics::WeatherRenderer;
    QorTest::EditModeScope context;
    QorTest::ActorScope world("World");
    QorTest::AddComponent<QorWorldPhysic>(*world);
    // The base class has a singleton pointer of its own, which the fixture does not set. It is
    // cleared by hand at the end of this test because TearDown clears just the derived one.
    Va2RaceManager::s_pSingletonInstance = &m_raceManager;
    struct Weather {
        bool bRenderer;
        float fWetness;
        float fRaceCarFriction; // new tyres with grip 1: the wet table holds the modifier itself
    };
    // On a wet road the friction becomes the modifier, 0.5; on a dry road it is 1. The -1 in the
    // last row is a filler: without a renderer no car takes the change, so the friction is
    // compared with the value from before.
    const Weather weathers[] = {{true, 1.f, 0.5f}, {true, 0.f, 1.f}, {false, 0.f, -1.f}};
    for (const Weather& w : weathers) {
        SCOPED_TRACE(w.bRenderer ? (w.fWetness > 0.f ? "wet road" : "dry road") : "no weather renderer");
        // Undoes the 0.5 left by the round before, so that the step to 0.5 further down is a real
        // change in each round.
        Entry({"QOR", "WetTarmac Grip Modifier"}).SetFloat(0.95f); // no race yet: stored only
        // Drops the renderer of the previous round; without this the third round would still have
        // one.
        WeatherRenderer::Destroy();
        if (w.bRenderer)
            WeatherRenderer::Create()->SetWetness(w.fWetness);
        struct Case {
            uint32_t uFlags;
            bool bTakesIt;
        };
        // The car with flag 0x2 shows that having some flag set is not what excludes a car; 0x10
        // and 0x20 are.
        const Case cases[] = {{0u, true}, {0x10u, false}, {0x20u, false}, {0x2u, true}};
        std::vector<std::unique_ptr<WetCar>> cars;
        for (const Case& c : cases) {
            cars.push_back(std::make_unique<WetCar>(c.uFlags));
            // The cars have to be in the manager before the race is reset below, since that is
            // when the race picks them up.
            m_raceManager.m_aVehicles.push_back(cars.back()->pVehicle);
        }
        QorTest::ActorScope raceActor("Race");
        auto* pRace = QorTest::AddComponent<QorRace>(*raceActor);
        m_raceManager.SetCurrentRace(pRace);
        // The qualified name calls the base class's Reset directly, without going through an
        // override.
        pRace->Va2Race::Reset(); // the race takes the cars
        std::vector<float> before;
        for (const auto& pCar : cars)
            before.push_back(pCar->TarmacFriction());

        Entry({"QOR", "WetTarmac Grip Modifier"}).SetFloat(0.5f);
        for (size_t i = 0; i < cars.size(); ++i) {
            // A car takes the modifier when its flags allow it and there is a weather renderer to
            // read the wetness from. Otherwise tyres and friction must be as they were.
            const bool bTakesIt = cases[i].bTakesIt && w.bRenderer;
            for (const QorTyreGrip* pTyre : cars[i]->apTyres) {
                EXPECT_FLOAT_EQ(pTyre->m_fWetTarmacFactor, bTakesIt ? 0.5f : 0.95f) << cases[i].uFlags;
                EXPECT_FLOAT_EQ(pTyre->m_fWetness, bTakesIt ? w.fWetness : 1.f) << cases[i].uFlags;
            }
            EXPECT_FLOAT_EQ(cars[i]->TarmacFriction(), bTakesIt ? w.fRaceCarFriction : before[i]) << cases[i].uFlags;
        }
        // The race and the cars are destroyed at the end of the round, so the manager has to let
        // go of them first.
        m_raceManager.SetCurrentRace(nullptr);
        m_raceManager.m_aVehicles.clear();
    }
    WeatherRenderer::Destroy();
    Va2RaceManager::s_pSingletonInstance = nullptr;
}

// Both directions are checked, so a callback that could just switch the option on would fail.
TEST_F(QorDebugSettingsTest, TheReverseRespawnSwitchGoesIntoTheCurrentRace)
{
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    QorRace race(*factory.CreateActor(StringId("Race")), desc);
    m_raceManager.SetCurrentRace(&race);
    MenuDebugEntry& entry = Entry({"QOR", "Reverse", "Toggle reverse respawn"});
    entry.SetBool(true);
    EXPECT_TRUE(race.m_bReverseRespawnEnable);
    entry.SetBool(false);
    EXPECT_FALSE(race.m_bReverseRespawnEnable);
    // The race is a local object; the manager must not keep pointing to it after the test.
    m_raceManager.SetCurrentRace(nullptr);
}

// The setting is kept twice, in the settings block and in the race manager. With a manager
// present, the callback brings the second copy in line with the first.
TEST_F(QorDebugSettingsTest, ThePaceNoteLevelGoesIntoTheRaceManager)
{
    MenuDebugEntry& entry = Entry({"QOR", "PaceNotes", "PaceNotes Level"});
    EXPECT_TRUE(entry.SetEnumIndex(QorPaceNoteLevel::Advanced));
    EXPECT_EQ(m_raceManager.m_ePaceNoteLevel, QorPaceNoteLevel::Advanced);
    EXPECT_STREQ(m_settings.m_ePaceNoteLevel.GetName(), "Advanced");
    QorRaceManager::s_pSingletonInstance = nullptr; // no race manager: only the value changes
    // One step down from Advanced gives Elaborated in the block. The fixture's manager still holds
    // Advanced, because the callback can no longer reach it through the pointer.
    EXPECT_TRUE(entry.Step(-1));
    EXPECT_EQ(m_raceManager.m_ePaceNoteLevel, QorPaceNoteLevel::Advanced);
    EXPECT_STREQ(m_settings.m_ePaceNoteLevel.GetName(), "Elaborated");
}

// One ribbon is made for each of three flag values. Hiding affects the one without flags, while
// those on actors with 0x10 or 0x20 stay visible; switching the option off shows the hidden ribbon
// again.
TEST_F(QorDebugSettingsTest, HideArrowsHidesTheReplayRibbonsOfPlayableActors)
{
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    std::vector<QorReplayPath*> paths;
    const uint32_t auFlags[] = {0, 0x10, 0x20};
    for (uint32_t uFlags : auFlags) {
        Brenmor::GameServices::Actor* pActor = factory.CreateActor(StringId("Ribbon"));
        pActor->SetFlags(uFlags);
        paths.push_back(new QorReplayPath(*pActor, desc));
        pActor->AddComponent(paths.back());
    }
    MenuDebugEntry& entry = Entry({"QOR", "RallySchool", "Hide Arrows"});
    entry.SetBool(true);
    EXPECT_FALSE(paths[0]->IsVisible());
    EXPECT_TRUE(paths[1]->IsVisible());
    EXPECT_TRUE(paths[2]->IsVisible());
    entry.SetBool(false);
    EXPECT_TRUE(paths[0]->IsVisible());
}

TEST_F(QorDebugSettingsTest, SnapshotsTakeTheFirstCarAndTheFirstFreeNumber)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "qor_debug_snapshots";
    // Clears what an interrupted run may have left behind; an old Snapshot_1.BIN would make the
    // first expectation fail.
    fs::remove_all(folder);
    fs::create_directories(folder / "FXSnapshots");
    Brenmor::Core::FileSystemController::GetInstance()->Mount("COMMON:/", folder.string());
    EXPECT_EQ(QorDebugSettings::FindFreeSnapshotPath(), "COMMON:/FXSnapshots/Snapshot_1.BIN");
    // Leaves a gap at 3, which shows that the search takes the lowest free number and not the one
    // after the highest: with 1, 2 and 4 present the result is 3, not 5. The content does not
    // matter, as the name alone marks a number as used.
    for (const char* pName : {"Snapshot_1.BIN", "Snapshot_2.BIN", "Snapshot_4.BIN"})
        std::ofstream(folder / "FXSnapshots" / pName) << "x";
    EXPECT_EQ(QorDebugSettings::FindFreeSnapshotPath(), "COMMON:/FXSnapshots/Snapshot_3.BIN");

    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    EXPECT_EQ(QorDebugSettings::FindSnapshotSource(), nullptr);
    std::vector<QorVehicleSurfaceFx*> cars;
    // The order is part of the test. The first car, with 0x10, is passed over and the second, with
    // 0x20, is taken before the one without flags. For the ribbons above, 0x20 excludes an actor
    // as well.
    for (uint32_t uFlags : {0x10u, 0x20u, 0u}) {
        Brenmor::GameServices::Actor* pActor = factory.CreateActor(StringId("Car"));
        pActor->SetFlags(uFlags);
        cars.push_back(new QorVehicleSurfaceFx(*pActor, desc));
        pActor->AddComponent(cars.back());
    }
    EXPECT_EQ(QorDebugSettings::FindSnapshotSource(), cars[1]); // only 0x10 is left out
    EXPECT_TRUE(Entry({"QOR", "FX", "Take snapshot"}).SetBool(true));
    EXPECT_TRUE(m_settings.m_bTakeSnapshot);

    // Drops the file system instance with its mount, so that later tests do not reach the
    // temporary folder through "COMMON:/".
    Brenmor::Core::FileSystemController::ResetInstance();
    fs::remove_all(folder);
}

// Does not use the fixture, whose own settings block would already have bound the entries. A block
// that ends takes the entries with it if they are bound to it, so the menu is not left with
// pointers to fields that are gone.
TEST(QorDebugSettings, TheEntriesGoWithTheBlockTheyAreBoundTo)
{
    MenuDebug::Reset();
    {
        QorDebugSettings first;
        first.AddMenuEntries();
        {
            QorDebugSettings second;
            second.AddMenuEntries(); // binds the same entries to the second block
            EXPECT_EQ(MenuDebug::FindEntry({"QOR", "Show HUD"})->GetBoolPointer(), &second.m_bShowHud);
        }
        EXPECT_EQ(MenuDebug::FindEntry({"QOR"}), nullptr); // gone with the block bound last
        // Has to register again: the entries moved to the second block and went away with it,
        // although the first block is still alive.
        first.AddMenuEntries();
        {
            QorDebugSettings copy = first; // a copy is bound to nothing: its end leaves the entries
        }
        // The entries are still bound to the first block after the copy has ended; they disappear
        // when that block itself goes out of scope, as the check after it shows.
        EXPECT_NE(MenuDebug::FindEntry({"QOR"}), nullptr);
    }
    EXPECT_EQ(MenuDebug::FindEntry({"QOR"}), nullptr);
    MenuDebug::Reset();
}
