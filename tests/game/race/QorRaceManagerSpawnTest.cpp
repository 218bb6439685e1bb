// The race manager's car spawning: cars made from their archetype on their own start
// positions with their names and indexes, the ghost flag and driving set-up of a race
// player's car, the stage's racing line, network players whose team or setup is out of
// range, the debug vehicle loader spawning through the manager, and a car whose file gives
// it an impossible mass never spawned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorEnumerations.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorDebugVehicleLoader.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathTestActors.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"

namespace fs = std::filesystem;
using namespace Brenmor;
using namespace QorTest;

namespace {

// Anchored at the source directory, so the tests find their data whatever directory they are
// started from. The folder is only read: SetUp copies it, and a test that needs other data changes
// the copy.
const fs::path kFixtures = fs::path(QOR_SOURCE_DIR) / "tests" / "fixtures" / "race";

// An engine whose loaded level the test names.
class LevelEngine : public Game::GameEngine {
public:
    // Writes the path straight into the base class's member, so code that asks the engine for its
    // level gets this name while no level file is opened.
    void SetLevel(const std::string& sPath) { m_sLevelPath = sPath; }
};

// The minimal game data, the race manager made from it, the car archetypes of the three
// tyre types (each a car component on an actor that starts hidden and inactive) and a grid
// of three start positions whose Ids are not in child order.
class QorRaceManagerSpawnTest : public ::testing::Test {
protected:
    // The order matters: the data root must point at the copied files before the manager's Create
    // runs, because the manager takes its teams, cars and rallies from there. Archetypes and grid
    // can follow, since they are first needed when a car is spawned.
    void SetUp() override
    {
        // The script and file-system singletons outlive a single test, so both are reset here and
        // again in TearDown; otherwise one test would work with the state and the data root of the
        // one before.
        Core::LuaScript::ResetInstance();
        // The directory carries the test's name, so two different tests never share one. Clearing
        // it first matters after a run that stopped before TearDown: a recursive copy without an
        // overwrite option fails on files that already exist.
        m_root = fs::temp_directory_path() /
                 ("qor_spawn_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::copy(kFixtures / "minimal", m_root, fs::copy_options::recursive);
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        m_pManager = std::make_unique<QorRaceManager>();
        Game::BaseObject::Desc desc;
        desc.name = StringId("QorRaceManager");
        ASSERT_EQ(m_pManager->Create(nullptr, &desc), 0);

        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        // The factory is shared by the whole test program. A creator is registered only when none
        // is there, and the flag remembers it, so that TearDown removes just what this fixture
        // added and leaves another's registration in place.
        m_bOwnCreator = pFactory->FindCreator(StringId("QorVehicle")) == nullptr;
        if (m_bOwnCreator)
            GameServices::RegisterComponent<QorVehicle>(pFactory);
        m_bOwnWearCreator = pFactory->FindCreator(StringId("QorWearAndTearManager")) == nullptr;
        if (m_bOwnWearCreator)
            GameServices::RegisterComponent<QorWearAndTearManager>(pFactory);
        for (const char* pTyre : {"TARMAC", "GRAVEL", "SNOW"}) {
            GameServices::ActorDesc car;
            car.name = StringId("Car");
            // These two bits are the hidden and inactive start state. A spawned car must have both
            // cleared, which EachCarOnItsOwnStartPositionWithItsNameAndIndexes checks with the
            // mask 0x18 (0x08 | 0x10).
            car.uFlags = 0x08 | 0x10;
            GameServices::ComponentDesc vehicle;
            vehicle.typeName = StringId("QorVehicle");
            car.components.push_back(vehicle);
            GameServices::ComponentDesc wear;
            wear.typeName = StringId("QorWearAndTearManager");
            car.components.push_back(wear);
            // Only the three tyre names are registered, none under X_MENU.PPF. A spawn that fails
            // to swap the menu name for a tyre's therefore finds no archetype and returns null
            // instead of passing unnoticed.
            pFactory->RegisterArchetype(StringId(std::string("ARCHETYPES:/CARS/X/X_") + pTyre + ".PPF"), car);
        }

        AddComponent<Va2StartRace>(*m_grid);
        // Child order gives x 10, 20, 30, while order by Id gives Slot1, Slot0, Slot2, so x 20,
        // 10, 30. The two differ from the first car on, so a grid read in child order shows at
        // once.
        const int aiIds[3] = {2, 1, 3};
        for (int i = 0; i < 3; ++i) {
            m_apSlots[i] = std::make_unique<ActorScope>(("Slot" + std::to_string(i)).c_str(), m_grid.Get());
            m_apSlots[i]->Get()->SetPos({10.f * (i + 1), 0.f, 0.f});
            AddComponent<Va2StartPos>(**m_apSlots[i])->m_iId = aiIds[i];
        }
    }
    // Takes things down in the reverse of their dependence: the cars' actors go while the
    // manager's list still names them, then the list, then the manager, and the creators only
    // after the last car made with them is gone.
    void TearDown() override
    {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        // The list may hold null entries or vehicles without an owner, and both are skipped.
        // Destroying the actor takes its components with it, so the vehicle pointers are dead
        // after this loop and the list is cleared next.
        for (Va2Vehicle* pVehicle : m_pManager->m_aVehicles)
            if (pVehicle && pVehicle->GetOwner())
                pFactory->DestroyActor(pVehicle->GetOwner());
        m_pManager->m_aVehicles.clear();
        m_pManager.reset();
        if (m_bOwnCreator)
            pFactory->UnregisterComponent(StringId("QorVehicle"));
        if (m_bOwnWearCreator)
            pFactory->UnregisterComponent(StringId("QorWearAndTearManager"));
        // The loader's spawner is static and would outlive the manager that was just deleted, so
        // it is taken away here.
        QorDebugVehicleLoader::SetPlayerSpawner(nullptr);
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
        fs::remove_all(m_root);
    }

    static std::string Utf8(const Brenmor::WString& s) { return Core::WideToUtf8(s); }

    // Members are destroyed in the reverse of their declaration, so the edit-mode scope, declared
    // first, still stands while the actors below it are torn down.
    EditModeScope m_editMode;
    fs::path m_root;
    std::unique_ptr<QorRaceManager> m_pManager;
    bool m_bOwnCreator = false;
    bool m_bOwnWearCreator = false;
    // Spawned cars are expected as children of this actor.
    ActorScope m_main{"Main"};
    ActorScope m_grid{"Grid"};
    // Declared after m_grid, so the three slots are destroyed before the grid actor that is their
    // parent.
    std::unique_ptr<ActorScope> m_apSlots[3];
};

} // namespace

// Spawns three cars one after another and checks that start position and list place follow the
// order of spawning, while actor name and player index follow the index passed in.
TEST_F(QorRaceManagerSpawnTest, EachCarOnItsOwnStartPositionWithItsNameAndIndexes)
{
    struct Case {
        int iPlayerIndex;
        const char* pDriver;
        int eTyre;
        const char* pActorName;
        float fGridX; // start positions by Id: Slot1 (x 20), Slot0 (x 10), Slot2 (x 30)
    };
    // The player indexes 0, 5, 1 are neither sorted nor without gaps, so they cannot be mistaken
    // for list places: the car with index 5 is spawned second, stands at place 1 of the list and
    // gets the second start position, x 10.
    const Case kCases[] = {
        {0, "Aino", QorTyreType::TYPE_GRAVEL, "PlayerCarActor_0", 20.f},
        {5, "Bruno", QorTyreType::TYPE_SNOW, "PlayerCarActor_5", 10.f},
        {1, "Ghost", QorTyreType::TYPE_TARMAC, "PlayerCarActor_1", 30.f},
    };
    const CarData* pCar = m_pManager->GetDefaultCarData();
    ASSERT_NE(pCar, nullptr);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.pActorName);
        QorVehicle* pVehicle = m_pManager->SpawnCar(c.iPlayerIndex, pCar, Core::Utf8ToWide(c.pDriver), c.eTyre);
        ASSERT_NE(pVehicle, nullptr);
        GameServices::Actor* pActor = pVehicle->GetOwner();
        EXPECT_EQ(std::string(pActor->GetName().c_str()), c.pActorName);
        EXPECT_EQ(pActor->GetParent(), m_main.Get());
        EXPECT_EQ(pActor->GetFlags() & 0x18u, 0u) << "spawned cars are shown and active";
        EXPECT_EQ(pVehicle->m_uPlayerIndex, c.iPlayerIndex);
        EXPECT_EQ(Utf8(pVehicle->m_sPlayerName), c.pDriver);
        ASSERT_EQ(m_pManager->m_aVehicles.size(), i + 1);
        EXPECT_EQ(m_pManager->m_aVehicles[i], pVehicle) << "race position = order of spawning";
        EXPECT_FLOAT_EQ(pActor->GetPos().x, c.fGridX);
    }
    // The lookup goes by player index, not by list place: index 5 lies past the end of a list of
    // three and must still give the car at place 1.
    EXPECT_EQ(m_pManager->GetVehicleByPlayerIndex(5), m_pManager->m_aVehicles[1]);
}

TEST_F(QorRaceManagerSpawnTest, ArchetypeFollowsTheTyreAndAMissingOneSpawnsNothing)
{
    struct Case {
        int eTyre;
        const char* pExpected;
    };
    // The tyre replaces the _MENU part of the name. Value 3 stands for no tyre of its own and
    // falls back to the stage's, here tarmac; the values outside the list leave the name as it is.
    const Case kCases[] = {
        {QorTyreType::TYPE_TARMAC, "ARCHETYPES:/CARS/X/X_TARMAC.PPF"},
        {QorTyreType::TYPE_GRAVEL, "ARCHETYPES:/CARS/X/X_GRAVEL.PPF"},
        {QorTyreType::TYPE_SNOW, "ARCHETYPES:/CARS/X/X_SNOW.PPF"},
        {3, "ARCHETYPES:/CARS/X/X_TARMAC.PPF"},  // none, no rally selected: tarmac
        {4, "ARCHETYPES:/CARS/X/X_MENU.PPF"},    // no tyre of the list, and not "none": unchanged
        {15, "ARCHETYPES:/CARS/X/X_MENU.PPF"},
        {-1, "ARCHETYPES:/CARS/X/X_MENU.PPF"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(m_pManager->BuildCarArchetypeName("ARCHETYPES:/CARS/X/X_MENU.PPF", c.eTyre), c.pExpected)
            << c.eTyre;
    // A name without the _MENU ending has nothing to replace, so it comes back unchanged even for
    // a valid tyre.
    EXPECT_EQ(m_pManager->BuildCarArchetypeName("ARCHETYPES:/CARS/X/X.PPF", 1), "ARCHETYPES:/CARS/X/X.PPF");

    // A changed copy of the default car, so the manager's own data stays intact. With tyre 0 its
    // name turns into NONE_TARMAC.PPF, which is not registered; the error must name that final
    // archetype, and no null entry may be added to the vehicle list.
    CarData missing = *m_pManager->GetDefaultCarData();
    missing.m_sArchetypeName = "ARCHETYPES:/CARS/NONE/NONE_MENU.PPF";
    Core::LogCapture capture;
    EXPECT_EQ(m_pManager->SpawnCar(0, &missing, Core::Utf8ToWide("A"), 0), nullptr);
    EXPECT_TRUE(m_pManager->m_aVehicles.empty());
    EXPECT_TRUE(capture.Contains("NONE_TARMAC.PPF", Core::LOG_ERROR));
}

// Without a tyre of its own a car takes the first tyre of the special being played: the
// selected one, or, for a stage loaded without a selection, the special at the lowest bit of
// the selective-load mask (the bit's position, the extra special just past the list); outside
// a rally level it keeps tarmac.
TEST_F(QorRaceManagerSpawnTest, WithoutATyreTheCarTakesTheLoadedStagesTyre)
{
    // The manager from SetUp already holds the minimal rallies, so it is dropped, the rallies file
    // in the copied data is replaced, and a new manager is created that reads the new one.
    m_pManager.reset();
    fs::copy_file(kFixtures / "rallies_stage_tyres.cfg", m_root / "tuning" / "factories" / "RALLIES.CFG",
                  fs::copy_options::overwrite_existing);
    m_pManager = std::make_unique<QorRaceManager>();
    Game::BaseObject::Desc desc;
    desc.name = StringId("QorRaceManager");
    ASSERT_EQ(m_pManager->Create(nullptr, &desc), 0);
    // The engine is never handed to the manager; it only has to exist for the manager to find the
    // level path set in each case.
    LevelEngine engine;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // The mask belongs to the shared factory, so its value is kept and put back at the end of the
    // test.
    const uint32_t uMaskBefore = pFactory->GetSelectiveLoadMask();

    constexpr const char* kAlpha = "DATA:/LEVELS/AA_ALPHA/AA_ALPHA.PLM"; // specials: gravel, snow, tarmac; extra gravel
    constexpr const char* kBravo = "DATA:/LEVELS/BB_BRAVO/BB_BRAVO.PLM"; // every special snow
    constexpr const char* kSchool = "DATA:/LEVELS/RALLYSCHOOL/RALLYSCHOOL.PLM";
    constexpr const char* kGravel = "ARCHETYPES:/CARS/X/X_GRAVEL.PPF";
    constexpr const char* kSnow = "ARCHETYPES:/CARS/X/X_SNOW.PPF";
    constexpr const char* kTarmac = "ARCHETYPES:/CARS/X/X_TARMAC.PPF";
    struct Case {
        const char* pWhat;
        const char* pLevel;
        int iRally, iSpecial;
        uint32_t uMask;
        const char* pExpected;
    };
    // A mask of (1 << 2) | (1 << 1) is 6, whose lowest bit is at position 1: the second special,
    // snow. Taking the highest bit would give tarmac. The level has three specials, so position 3
    // is the extra special and position 4 is nothing, which leaves tarmac.
    const Case kCases[] = {
        {"no selection: the mask's first special", kAlpha, -1, -1, 1u << 0, kGravel},
        {"no selection: the mask's second special", kAlpha, -1, -1, 1u << 1, kSnow},
        {"the lowest of two bits", kAlpha, -1, -1, (1u << 2) | (1u << 0), kGravel},
        {"the lowest of two other bits", kAlpha, -1, -1, (1u << 2) | (1u << 1), kSnow},
        {"the position just past the specials: the extra special", kAlpha, -1, -1, 1u << 3, kGravel},
        {"a position past the extra special: none", kAlpha, -1, -1, 1u << 4, kTarmac},
        {"no bit: no special", kAlpha, -1, -1, 0u, kTarmac},
        {"the level named in other letters", "data:/levels/aa_alpha/aa_alpha.plm", -1, -1, 1u << 1, kSnow},
        {"the other rally's level", kBravo, -1, -1, 1u << 0, kSnow},
        {"not a rally level", kSchool, -1, -1, 1u << 1, kTarmac},
        {"a selection wins over the mask", kAlpha, 0, 0, 1u << 1, kGravel},
        {"a selection outside a rally level", kSchool, 0, 1, 0u, kTarmac},
    };
    for (const Case& c : kCases) {
        // Each case sets all three inputs, the level, the selection and the mask, so no result
        // depends on the case before it. Rally and special -1 mean that nothing is selected.
        engine.SetLevel(c.pLevel);
        m_pManager->SetRaceSelection(c.iRally, c.iSpecial, QorTimeofDay::Noon, QorWeather::Clear);
        pFactory->SetSelectiveLoadMask(c.uMask);
        // The last value of the tyre enumeration is the one for no tyre of its own, so only the
        // stage can decide the name here.
        EXPECT_EQ(m_pManager->BuildCarArchetypeName("ARCHETYPES:/CARS/X/X_MENU.PPF", QorTyreType::kEntryCount - 1),
                  c.pExpected)
            << c.pWhat;
    }
    pFactory->SetSelectiveLoadMask(uMaskBefore);
}

// The developer option's AI cars: each spawned on the stage's tyre (none is chosen for them,
// and only the tyre cars exist here), driven by the AI and spared wear; a count below none
// spawns none.
TEST_F(QorRaceManagerSpawnTest, AiCarsTakeTheStagesTyreAndNoWear)
{
    m_pManager->m_iAiCarCount = -1;
    m_pManager->SpawnAiCars();
    EXPECT_TRUE(m_pManager->m_aVehicles.empty());

    m_pManager->m_iAiCarCount = 2;
    m_pManager->SpawnAiCars();
    ASSERT_EQ(m_pManager->m_aVehicles.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The list holds the library's base type; the cast is valid because the fixture's
        // archetypes carry a QorVehicle. The numbers in the driver and actor names start at 1, one
        // above the list place.
        auto* pVehicle = static_cast<QorVehicle*>(m_pManager->m_aVehicles[i]);
        EXPECT_EQ(Utf8(pVehicle->m_sPlayerName), "AI " + std::to_string(i + 1));
        EXPECT_EQ(std::string(pVehicle->GetOwner()->GetName().c_str()), "AiCarActor_" + std::to_string(i + 1));
        EXPECT_EQ(pVehicle->GetControl().GetIntValue(), Va2ControlKind::AI);
        auto* pWear = GameServices::GetComponent<QorWearAndTearManager>(pVehicle->GetOwner());
        ASSERT_NE(pWear, nullptr);
        EXPECT_FALSE(pWear->m_bApplyDamages);
        EXPECT_FALSE(pWear->m_bApplyWat);
    }
    // No player's car is spawned in this test, so the vehicle count is that of the two AI cars
    // alone.
    EXPECT_EQ(m_pManager->m_iNbVehicles, 2);
}

// A car whose file gives it an impossible mass: the value is refused (named with the file and
// line) and the body keeps its default mass; the car is spawned and driven all the same.
TEST_F(QorRaceManagerSpawnTest, ACarWhoseFileGivesItNoMassKeepsTheDefaultMassAndIsDriven)
{
    // the car's file read from disk as the game reads its cars
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // As in SetUp, the body's creator is registered only when it is missing, and the flag decides
    // whether the end of the test removes it again.
    const bool bOwnBody = pFactory->FindCreator(StringId("RigidBody")) == nullptr;
    if (bOwnBody)
        GameServices::RegisterComponent<GameServices::RigidBody>(pFactory);
    // The factory calls this loader for an archetype that is not registered, which is how the
    // files written below are read. It is taken out again at the end, so later tests see only
    // registered archetypes.
    pFactory->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
    std::string sDefaultMass;
    {
        // The default mass is read from an untouched body instead of being written down as a
        // number, so the test stays right if the default changes. The inner block destroys this
        // actor before the first car is spawned.
        ActorScope plain("PlainBody");
        GameServices::CreationDesc creation;
        GameServices::Component* pBody = pFactory->CreateComponent(*plain, StringId("RigidBody"), creation);
        ASSERT_NE(pBody, nullptr);
        ASSERT_TRUE(pBody->GetPropertyAsText(StringId("Mass"), sDefaultMass));
    }
    struct Case {
        const char* pMass; // kg
        bool bRefused;
    };
    const Case kCases[] = {{"0", true}, {"-1200", true}, {"nan", true}, {"1200", false}};
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.pMass);
        const std::string sCar = "Y" + std::to_string(i); // each its own archetype: a built one is kept
        fs::create_directories(m_root / "archetypes" / "cars" / "y");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete when SpawnCar reads it.
        std::ofstream(m_root / "archetypes" / "cars" / "y" / (sCar + "_tarmac.ppf"))
            << "<prefab>\n  <actor name=\"Y\">\n    <component type=\"QorVehicle\"/>\n"
               "    <component type=\"RigidBody\">\n      <property name=\"Mass\" value=\""
            << c.pMass << "\"/>\n    </component>\n  </actor>\n</prefab>\n";
        CarData car = *m_pManager->GetDefaultCarData();
        car.m_sArchetypeName = "ARCHETYPES:/CARS/Y/" + sCar + "_MENU.PPF";
        // The cars of earlier cases stay in the list, so the check is for growth by one and not
        // for a fixed size.
        const size_t uBefore = m_pManager->m_aVehicles.size();
        Core::LogCapture capture;
        QorVehicle* pVehicle = m_pManager->SpawnCar(0, &car, Core::Utf8ToWide("A"), QorTyreType::TYPE_TARMAC);
        ASSERT_NE(pVehicle, nullptr) << "the car is spawned";
        EXPECT_EQ(m_pManager->m_aVehicles.size(), uBefore + 1);
        const std::string sRefused = "ARCHETYPES:/CARS/Y/" + sCar + "_TARMAC.PPF:5: value \"" + c.pMass +
                                     "\" of property \"Mass\" on component RigidBody";
        // Compared with bRefused in both directions: the three bad masses must be reported, and
        // 1200 must not be.
        EXPECT_EQ(capture.Contains(sRefused, Core::LOG_ERROR), c.bRefused) << sRefused;
        // Only the value is refused; neither the body nor the car may be reported as dropped
        // because of it.
        EXPECT_FALSE(capture.Contains("left out"));
        std::string sMass;
        const auto* pBody = GameServices::GetComponent<GameServices::RigidBody>(pVehicle->GetOwner());
        ASSERT_NE(pBody, nullptr);
        ASSERT_TRUE(pBody->GetPropertyAsText(StringId("Mass"), sMass));
        if (c.bRefused)
            EXPECT_EQ(sMass, sDefaultMass) << "the refused mass leaves the default";
        else
            EXPECT_EQ(std::stof(sMass), 1200.f);
    }
    pFactory->SetArchetypeLoader(nullptr);
    if (bOwnBody)
        pFactory->UnregisterComponent(StringId("RigidBody"));
}

TEST_F(QorRaceManagerSpawnTest, RacePlayersCarTakesGhostFlagAidsAndRespawnMargin)
{
    struct Case {
        bool bRemote;
        uint8_t uStability; // driving-aid byte 4
        uint8_t uSequential; // driving-aid byte 7
    };
    const Case kCases[] = {{false, 1, 0}, {true, 0, 1}};
    int iPlayer = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bRemote);
        // A reference into the manager's list: the aids must be changed there before the car is
        // spawned, since SpawnAndSetupCar takes them from the race player with this key.
        QorRacePlayer& player = m_pManager->m_aRacePlayers.at(0);
        player.m_auDrivingAids[4] = c.uStability;
        player.m_auDrivingAids[7] = c.uSequential;
        // An empty name makes the car take the race player's own. The player index goes up with
        // each case, so the two cars made from the same race player get different indexes.
        QorVehicle* pVehicle = m_pManager->SpawnAndSetupCar(0, iPlayer++, c.bRemote, Brenmor::WString());
        ASSERT_NE(pVehicle, nullptr);
        EXPECT_EQ(pVehicle->m_bGhost, c.bRemote);
        EXPECT_EQ(pVehicle->m_bStabilityHelp, c.uStability != 0);
        EXPECT_EQ(pVehicle->m_bSequentialShift, c.uSequential != 0);
        EXPECT_FLOAT_EQ(pVehicle->m_fDistanceRespawnMargin, -5.f);
        EXPECT_EQ(Utf8(pVehicle->m_sPlayerName), "Fixture Driver") << "the race player's name when none is given";
    }
    EXPECT_EQ(m_pManager->SpawnAndSetupCar(7, 3, false, Brenmor::WString()), nullptr) << "no race player 7";
}

TEST_F(QorRaceManagerSpawnTest, DamageScaleFollowsTheAidUnlessOnlineOrWeekly)
{
    struct Case {
        int eMode;
        uint8_t uAid;
        float fScale;
    };
    // The aid picks 0.2, 0.5 or 0.9, but online and in the weekly challenge the scale is fixed at
    // 0.5. Those two cases use aids 0 and 2, which would give 0.2 and 0.9 elsewhere, so an aid
    // that still counted would show.
    const Case kCases[] = {
        {QorGameMode::MODE_QUICKRACE, 0, 0.2f},
        {QorGameMode::MODE_QUICKRACE, 1, 0.5f},
        {QorGameMode::MODE_QUICKRACE, 2, 0.9f},
        {QorGameMode::MODE_ONLINE, 0, 0.5f},
        {QorGameMode::MODE_WEEKLY_CHALLENGE, 2, 0.5f},
    };
    QorRacePlayer player;
    for (const Case& c : kCases) {
        m_pManager->m_GameMode = c.eMode;
        player.m_auDrivingAids[1] = c.uAid;
        EXPECT_FLOAT_EQ(m_pManager->GetSpawnDamageScale(player), c.fScale) << c.eMode << " aid " << int(c.uAid);
    }
}

TEST_F(QorRaceManagerSpawnTest, SpawnedCarsFollowTheStagesRacingLine)
{
    ActorScope route("StageRoute");
    ActorScope section("StageRouteSection", route.Get());
    Va2MultiPath* pRoute = AddComponent<Va2MultiPath>(*route);
    pRoute->m_bLoop = false;
    Va2PathTest::MakePath(*section, Va2PathTest::StraightAlongY(0.f, 0.f, 50.f, 5));
    AddComponent<Va2MultiPathSection>(*section);
    pRoute->m_firstSection.SetEntityName(StringId("StageRouteSection"));
    // The route finds its first section by entity name when it starts, so the section's actor and
    // path must exist before this call, and GetSection is used only after it.
    ASSERT_EQ(pRoute->Start(EditModeScope::Context()), 0);
    const GameServices::CatmullSpline* pLine = pRoute->GetSection(0)->GetPath()->GetSpline();
    ASSERT_NE(pLine, nullptr);

    // The car gets the line when it is spawned, because the route is already built; the second
    // half of the test takes it away and lets AssignRacingLines set it again.
    QorVehicle* pVehicle = m_pManager->SpawnCar(0, m_pManager->GetDefaultCarData(), Core::Utf8ToWide("A"), 0);
    ASSERT_NE(pVehicle, nullptr);
    EXPECT_EQ(pVehicle->m_pRacingLine, pLine);
    pVehicle->m_pRacingLine = nullptr; // as a car spawned before the route was built
    m_pManager->AssignRacingLines();
    EXPECT_EQ(pVehicle->m_pRacingLine, pLine);
    pRoute->Stop(EditModeScope::Context());
}

TEST_F(QorRaceManagerSpawnTest, NetworkPlayerOutOfRangeIsRefusedAndChangesNothing)
{
    const int iTeams = static_cast<int>(m_pManager->GetTeamCount());
    ASSERT_GT(iTeams, 0);
    struct Case {
        const char* pWhat;
        int iTeam;
        int iByte; // -1: none changed
        uint8_t uValue;
        bool bAccepted;
    };
    // Byte 0 is the tyre and bytes 1 to 15 are the setup levels, so byte 15 ends up in
    // m_auSetupLevels[14]. Levels run from 0 to 8 and tyres from 0 to 2; tyre 3, which stands for
    // no tyre elsewhere, is refused from the network.
    const Case kCases[] = {
        {"valid", 0, -1, 0, true},
        {"last team, setup level 8", iTeams - 1, 15, 8, true},
        {"negative team", -1, -1, 0, false},
        {"team past the list", iTeams, -1, 0, false},
        {"huge team", 0x7FFFFFFF, -1, 0, false},
        {"tyre type 3", 0, 0, 3, false},
        {"tyre type 255", 0, 0, 255, false},
        {"first setup level 9", 0, 1, 9, false},
        {"last setup level 200", 0, 15, 200, false},
    };
    // The keys start at 101 and are not reused, so a player found under one can only come from its
    // own case.
    int iKey = 100;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        QorRaceManager::NetworkPlayerEntry entry;
        entry.iTeamIndex = c.iTeam;
        entry.sName = Core::Utf8ToWide("Remote");
        entry.bRemote = true;
        if (c.iByte >= 0)
            entry.auCarBytes[c.iByte] = c.uValue;
        // Accepted players stay in the list for the later cases, so a refusal is checked against
        // the size just before the call.
        const size_t uBefore = m_pManager->m_aRacePlayers.size();
        Core::LogCapture capture;
        const int iStatus = m_pManager->AddNetworkRacePlayer(++iKey, entry);
        if (c.bAccepted) {
            EXPECT_EQ(iStatus, 0);
            const QorRacePlayer* pPlayer = m_pManager->FindRacePlayer(iKey);
            ASSERT_NE(pPlayer, nullptr);
            EXPECT_EQ(pPlayer->m_iTeamIndex, c.iTeam);
            EXPECT_EQ(pPlayer->m_uTyreType, entry.auCarBytes[0]);
            EXPECT_EQ(pPlayer->m_auSetupLevels[14], entry.auCarBytes[15]);
            EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
        } else {
            EXPECT_EQ(iStatus, 0x10000);
            EXPECT_EQ(m_pManager->FindRacePlayer(iKey), nullptr);
            EXPECT_EQ(m_pManager->m_aRacePlayers.size(), uBefore);
            EXPECT_TRUE(capture.Contains("refused", Core::LOG_ERROR));
        }
    }
}

TEST_F(QorRaceManagerSpawnTest, DebugVehicleLoaderSpawnsItsCarThroughTheManager)
{
    LevelEngine engine;
    engine.SetLevel("DATA:/LEVELS/SPAWN_TESTCAR.PLM");
    SettingTreeScope tree;
    ActorScope level("Level");
    ActorScope loaderActor("DebugLoader", level.Get());
    // The camera instances are global and are cleared before and after, so no camera from another
    // test can take part.
    QMUCamera::ResetInstances();
    ActorScope cameraActor("Cameras");
    auto* pCameras = AddComponent<Va2CameraModeMgr>(*cameraActor);
    GameServices::CreationDesc cameraDesc;
    // The cameras are set up before the loader, because the loader spawns its car in its own
    // PostObjectInit and the cameras must be ready to take that car as their target.
    ASSERT_EQ(pCameras->PostObjectInit(cameraDesc), 0);
    // a race set up for a field: the test car drives alone
    m_pManager->m_iNbHumanPlayers = 2;
    m_pManager->m_iNbVehicles = 6;
    QorDebugVehicleLoader* pLoader = AddComponent<QorDebugVehicleLoader>(*loaderActor);
    GameServices::CreationDesc desc;
    // This one call runs the whole path: the loader asks the spawner, the manager makes the car
    // and adds it to its list, and the counts set above for a larger field drop to one human and
    // one vehicle.
    ASSERT_EQ(pLoader->PostObjectInit(desc), 0);
    ASSERT_EQ(m_pManager->m_aVehicles.size(), 1u);
    Va2Vehicle* pVehicle = m_pManager->m_aVehicles[0];
    EXPECT_EQ(std::string(pVehicle->GetOwner()->GetName().c_str()), "PlayerCarActor_0");
    EXPECT_EQ(Utf8(static_cast<const QorVehicle*>(pVehicle)->m_sPlayerName), QorDebugVehicleLoader::kDriverName);
    EXPECT_EQ(m_pManager->m_iNbHumanPlayers, 1);
    EXPECT_EQ(m_pManager->GetVehicleCount(), 1);
    EXPECT_EQ(pCameras->GetTargetVehicle(), pVehicle) << "the cameras follow the car just spawned";
    pLoader->Stop(EditModeScope::Context());
    pCameras->Stop(EditModeScope::Context());
    QMUCamera::ResetInstances();
}

// Launched from the level editor, the car the level places is driven (none placed: the default
// car); a played level's placed car is left where it stands and the race spawns its own.
TEST_F(QorRaceManagerSpawnTest, SpawnPassKeepsAPlacedCarOnlyAtEditorLaunchOrSpawnsThePlayersOrTheDefaultCar)
{
    struct Case {
        const char* pWhat;
        bool bEditorLaunch;   // the level was launched from the level editor
        bool bPlacedCar;      // the level places an active car of its own
        uint8_t uTyre;        // the current race player's tyre byte
        bool bArchetypes;     // the car archetypes exist
        int iStatus;
        const char* pActor;   // the player's car actor, "" for none
        const char* pDriver;
        bool bHuman;
    };
    // Without an editor launch the current player's car is spawned under his name and human
    // control. In an editor launch, or with tyre byte 15, the driver is QorRacePlayerZero and not
    // human. A missing archetype gives the status 0x10000 and an empty list.
    const Case kCases[] = {
        {"editor launch, placed car", true, true, 2, true, 0, "Placed", "QorRacePlayerZero", false},
        {"editor launch, none placed: default car", true, false, 2, true, 0, "PlayerCarActor_0", "QorRacePlayerZero",
         false},
        {"played, placed car: the player's own", false, true, 2, true, 0, "PlayerCarActor_0", "Fixture Driver", true},
        {"player's car", false, false, 2, true, 0, "PlayerCarActor_0", "Fixture Driver", true},
        {"no tyres: default car", false, false, 15, true, 0, "PlayerCarActor_0", "QorRacePlayerZero", false},
        {"archetype missing", false, false, 2, false, 0x10000, "", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        EditModeScope::Context().SetFlag(Game::GC_FLAG_EDITOR_PRESENT, c.bEditorLaunch);
        std::unique_ptr<ActorScope> pPlaced;
        if (c.bPlacedCar) {
            pPlaced = std::make_unique<ActorScope>("Placed");
            AddComponent<QorVehicle>(**pPlaced);
        }
        CarData renamed = *m_pManager->GetDefaultCarData();
        renamed.m_sArchetypeName = "ARCHETYPES:/CARS/NONE/NONE_MENU.PPF";
        // The race player points at a local copy for this case only; the pointer is set back to
        // the default car before the copy goes out of scope at the end of the round.
        if (!c.bArchetypes)
            m_pManager->m_aRacePlayers.at(0).m_pCar = &renamed;
        m_pManager->m_aRacePlayers.at(0).m_uTyreType = c.uTyre;

        EXPECT_EQ(m_pManager->SpawnRaceCars(), c.iStatus);
        // The flag lives in the context shared by all tests, so it is cleared right after the call
        // and before the first ASSERT that could leave the test early.
        EditModeScope::Context().SetFlag(Game::GC_FLAG_EDITOR_PRESENT, false);
        if (c.pActor[0] == '\0') {
            EXPECT_TRUE(m_pManager->m_aVehicles.empty());
        } else {
            ASSERT_EQ(m_pManager->m_aVehicles.size(), 1u);
            const QorVehicle* pVehicle = static_cast<const QorVehicle*>(m_pManager->m_aVehicles[0]);
            EXPECT_EQ(std::string(pVehicle->GetOwner()->GetName().c_str()), c.pActor);
            // A placed car that is taken over is given player index 0 as well, like a spawned one.
            EXPECT_EQ(pVehicle->m_uPlayerIndex, 0);
            EXPECT_EQ(Utf8(pVehicle->m_sPlayerName), c.pDriver);
            EXPECT_EQ(pVehicle->GetControl().GetIntValue() == Va2ControlKind::Human, c.bHuman);
        }
        // the next case starts from an empty stage
        for (Va2Vehicle* pVehicle : m_pManager->m_aVehicles)
            if (pPlaced == nullptr || pVehicle->GetOwner() != &**pPlaced)
                GameServices::ObjectFactory::GetInstance()->DestroyActor(pVehicle->GetOwner());
        // The destroyed actors took their vehicles with them, so the list must be emptied before
        // the next spawn pass.
        m_pManager->m_aVehicles.clear();
        m_pManager->m_aRacePlayers.at(0).m_pCar = m_pManager->GetDefaultCarData();
    }
}

TEST_F(QorRaceManagerSpawnTest, LevelLoadedTakesTheLevelsOneRaceAndStartsWithTheFirstPlayer)
{
    ActorScope raceActor("Race");
    QorRace* pRace = AddComponent<QorRace>(*raceActor);
    // Leftovers of an earlier race: a later player's turn and a result for the first player. The
    // load must set the turn back to 0 and wipe the flag, the final time and the checkpoint times.
    m_pManager->m_iCurrentPlayer = 2;
    m_pManager->m_aRacePlayers.at(0).m_bHasResult = true;
    m_pManager->m_aRacePlayers.at(0).m_iFinalTime = 61000;
    m_pManager->m_aRacePlayers.at(0).m_aiCheckpointTimes[3] = 42;

    // While a level is edited, the call still returns 0 but changes nothing, so the turn stays at
    // 2; the same call with edit mode off then does the full reset.
    EditModeScope::Set(true);
    EXPECT_EQ(m_pManager->OnLevelLoaded(&EditModeScope::Context()), 0);
    EXPECT_EQ(m_pManager->m_iCurrentPlayer, 2u) << "a level being edited is left alone";
    EditModeScope::Set(false);

    EXPECT_EQ(m_pManager->OnLevelLoaded(&EditModeScope::Context()), 0);
    EXPECT_EQ(m_pManager->GetCurrentRace(), pRace);
    EXPECT_EQ(m_pManager->m_iCurrentPlayer, 0u);
    const QorRacePlayer& first = m_pManager->m_aRacePlayers.at(0);
    EXPECT_FALSE(first.m_bHasResult);
    EXPECT_EQ(first.m_iFinalTime, 0);
    EXPECT_EQ(first.m_aiCheckpointTimes[3], 0);
    // the race goes with the level's actors: the manager lets go of it before they do
    EXPECT_EQ(m_pManager->OnBeginLevelUnload(&EditModeScope::Context()), 0);
    EXPECT_EQ(m_pManager->GetCurrentRace(), nullptr);
    EXPECT_EQ(m_pManager->OnLevelUnLoaded(&EditModeScope::Context()), 0);

    // The first race's actor is still alive, so this second one makes two in the stage. The
    // manager does not pick one of them: it returns an error and logs how many it found.
    ActorScope secondActor("SecondRace");
    AddComponent<QorRace>(*secondActor);
    Core::LogCapture capture;
    EXPECT_EQ(m_pManager->OnLevelLoaded(&EditModeScope::Context()), 0x10000) << "two races in one stage";
    EXPECT_TRUE(capture.Contains("2 races", Core::LOG_ERROR));
}

TEST_F(QorRaceManagerSpawnTest, SetupLevelsSetTheSlidersAroundTheirReferenceWithHeightsInverted)
{
    ActorScope carActor("SetupCar");
    Va2GarageSetupInfos* pSetup = AddComponent<Va2GarageSetupInfos>(*carActor);
    pSetup->m_bInitialised = true; // already holds the car's values
    // The order is the numbering of the setup levels: entry i is the slider that
    // m_auSetupLevels[i] moves. 0 to 4 are the front, 5 to 9 the rear, and 10 to 14 the remaining
    // parts, so an entry moved here must move in the level list too.
    Core::RelativeRangedFloat* apSliders[15] = {
        &pSetup->m_frontSpring,   &pSetup->m_frontCompression, &pSetup->m_frontExtension,   &pSetup->m_frontAntiroll,
        &pSetup->m_frontHeight,   &pSetup->m_rearSpring,       &pSetup->m_rearCompression,  &pSetup->m_rearExtension,
        &pSetup->m_rearAntiroll,  &pSetup->m_rearHeight,       &pSetup->m_frontDifferential, &pSetup->m_maxSpeedKph,
        &pSetup->m_rearDifferential, &pSetup->m_handbrakeTorque, &pSetup->m_brakeBias};
    for (Core::RelativeRangedFloat* pSlider : apSliders)
        *pSlider = Core::RelativeRangedFloat(0.f, 10.f, 40.f, 20.f); // value, min, max, reference

    struct Case {
        int iPart;
        uint8_t uLevel; // 0..8
        float fExpected;
    };
    // The scale has two halves that meet at level 4. Level 2 is half-way up the lower one: 10 +
    // 0.5 * (20 - 10) = 15. Level 6 is half-way up the upper one: 20 + 0.5 * (40 - 20) = 30. For
    // the two heights level 0 acts as level 8 and the reverse.
    const Case kCases[] = {
        {0, 0, 10.f},  // lowest level: the minimum
        {4, 0, 40.f},  // front height inverted: the lowest level is the highest car
        {9, 8, 10.f},  // rear height inverted
        {12, 8, 40.f}, // rear differential at the top level: the maximum
        {13, 4, 20.f}, // the middle level: the reference
        {14, 2, 15.f}, // a quarter: half-way from the minimum to the reference
        {11, 6, 30.f}, // three quarters: half-way from the reference to the maximum
    };
    QorRacePlayer player;
    m_pManager->m_GameMode = QorGameMode::MODE_QUICKRACE;
    for (const Case& c : kCases)
        player.m_auSetupLevels[c.iPart] = c.uLevel;
    m_pManager->ApplySetupLevels(*pSetup, player);
    for (const Case& c : kCases)
        EXPECT_FLOAT_EQ(apSliders[c.iPart]->m_fValue, c.fExpected) << "part " << c.iPart;
}

TEST_F(QorRaceManagerSpawnTest, WearAndDamageFollowTheAidUnlessOnlineOrWeekly)
{
    struct Case {
        int eMode;
        uint8_t uAid; // driving-aid byte 5: 0 wear on
        bool bWear;
    };
    // The aid byte counts the other way round: 1 switches wear off. Online and in the weekly
    // challenge it is ignored, so both run with wear although the byte is 1.
    const Case kCases[] = {
        {QorGameMode::MODE_QUICKRACE, 0, true},
        {QorGameMode::MODE_QUICKRACE, 1, false},
        {QorGameMode::MODE_ONLINE, 1, true},
        {QorGameMode::MODE_WEEKLY_CHALLENGE, 1, true},
    };
    int iPlayer = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(iPlayer);
        m_pManager->m_GameMode = c.eMode;
        // Set in the manager's list before the spawn, because the wear flags are put on the car
        // while it is being set up.
        m_pManager->m_aRacePlayers.at(0).m_auDrivingAids[5] = c.uAid;
        QorVehicle* pVehicle = m_pManager->SpawnAndSetupCar(0, iPlayer++, false, Brenmor::WString());
        ASSERT_NE(pVehicle, nullptr);
        const QorWearAndTearManager* pWear = GameServices::GetComponent<QorWearAndTearManager>(pVehicle->GetOwner());
        ASSERT_NE(pWear, nullptr);
        EXPECT_EQ(pWear->m_bApplyDamages, c.bWear);
        EXPECT_EQ(pWear->m_bApplyWat, c.bWear);
    }
}

TEST_F(QorRaceManagerSpawnTest, TheLeaderboardGhostRunsBesideThePlayerUnlessItIsWatchedAsAReplay)
{
    struct Case {
        bool bGhostReady;
        bool bWatchReplay;
        bool bGhost;
    };
    // A ghost car needs a ready leaderboard ghost that is not itself being watched; with the
    // replay flag set, the player's car is the only one spawned.
    const Case kCases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bGhostReady << c.bWatchReplay);
        m_pManager->m_bLeaderboardGhostReady = c.bGhostReady;
        m_pManager->m_bWeeklyEventGhost = c.bWatchReplay;
        // Cleared by hand, since the first case leaves it true and the later ones expect no ghost.
        m_pManager->m_bGhostSpawned = false;
        m_pManager->m_aRacePlayers.at(0).m_uTyreType = QorTyreType::TYPE_GRAVEL;
        ASSERT_EQ(m_pManager->SpawnRaceCars(), 0);
        ASSERT_EQ(m_pManager->m_aVehicles.size(), c.bGhost ? 2u : 1u);
        EXPECT_EQ(m_pManager->m_bGhostSpawned, c.bGhost);
        if (c.bGhost) {
            // The ghost is spawned after the player's car, so it has list place 1 and player index
            // 1, and the manager keeps a second pointer to it.
            const QorVehicle* pGhost = m_pManager->m_pGhostCar;
            ASSERT_EQ(pGhost, m_pManager->m_aVehicles[1]);
            EXPECT_TRUE(pGhost->m_bGhost);
            EXPECT_EQ(pGhost->m_uPlayerIndex, 1);
            EXPECT_EQ(Utf8(pGhost->m_sPlayerName), "Ghost");
            EXPECT_EQ(std::string(pGhost->GetOwner()->GetName().c_str()), "PlayerCarActor_1");
        } else {
            // The first case left a ghost here whose actor has been destroyed, and the test does
            // not clear the pointer itself, so null shows that it does not outlast its car.
            EXPECT_EQ(m_pManager->m_pGhostCar, nullptr);
        }
        EXPECT_FALSE(static_cast<const QorVehicle*>(m_pManager->m_aVehicles[0])->m_bGhost);
        for (Va2Vehicle* pVehicle : m_pManager->m_aVehicles)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(pVehicle->GetOwner());
        m_pManager->m_aVehicles.clear();
    }
}

namespace {

// A session of a few slots as the other machines reported them.
class TestSession : public Game::NetworkManager {
public:
    // An active session is what makes SpawnRaceCars go by the slots instead of the single current
    // player.
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return m_iLocal; }
    // Null past either end of the list, so a caller that asks for more slots than the session has
    // finds none there.
    const Slot* GetSlot(int iIndex) const override
    {
        return iIndex >= 0 && iIndex < static_cast<int>(m_slots.size()) ? &m_slots[iIndex] : nullptr;
    }
    std::vector<Slot> m_slots;
    int m_iLocal = 0;
};

} // namespace

TEST_F(QorRaceManagerSpawnTest, SessionSpawnsOneCarPerPlayingSlotAndRefusesATeamOutOfRange)
{
    const int iTeams = static_cast<int>(m_pManager->GetTeamCount());
    struct Case {
        const char* pWhat;
        std::vector<Game::NetworkManager::Slot> slots; // team index, spectator
        int iLocal;
        int iStatus;
        std::vector<int> playerIndexes; // of the spawned cars, in order
        std::vector<bool> ghosts;
    };
    // The player index is the slot's index, so the spectator in slot 2 leaves a gap: 0, 1, 3.
    // Every car but the local slot's is a ghost. With a bad team in slot 1 the car of slot 0
    // stays, while the status still reports the failure.
    const Case kCases[] = {
        {"local, remote, spectator, remote", {{0, false}, {1, false}, {0, true}, {2, false}}, 1, 0, {0, 1, 3},
         {true, false, true}},
        {"a remote team past the list", {{0, false}, {iTeams, false}}, 0, 0x10000, {0}, {false}},
        {"a negative team", {{-4, false}}, 0, 0x10000, {}, {}},
    };
    LevelEngine engine;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        auto pSession = std::make_unique<TestSession>();
        pSession->m_slots = c.slots;
        pSession->m_iLocal = c.iLocal;
        // The engine takes ownership, so each case's session replaces the one before it; the null
        // after the loop ends the last session while the engine still lives.
        engine.SetNetworkManager(std::move(pSession));
        Core::LogCapture capture;
        EXPECT_EQ(m_pManager->SpawnRaceCars(), c.iStatus);
        EXPECT_EQ(capture.Contains("refused", Core::LOG_ERROR), c.iStatus != 0);
        ASSERT_EQ(m_pManager->m_aVehicles.size(), c.playerIndexes.size());
        for (size_t i = 0; i < c.playerIndexes.size(); ++i) {
            const QorVehicle* pVehicle = static_cast<const QorVehicle*>(m_pManager->m_aVehicles[i]);
            EXPECT_EQ(pVehicle->m_uPlayerIndex, c.playerIndexes[i]) << i;
            EXPECT_EQ(pVehicle->m_bGhost, c.ghosts[i]) << i;
        }
        for (Va2Vehicle* pVehicle : m_pManager->m_aVehicles)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(pVehicle->GetOwner());
        m_pManager->m_aVehicles.clear();
    }
    engine.SetNetworkManager(nullptr);
}
