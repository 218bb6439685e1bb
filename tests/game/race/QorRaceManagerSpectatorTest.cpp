// A network spectator follows other players' cars: the light car a remote player races with
// here is swapped for the full model of that player's car, which takes over its place in the
// race list, its pose and its race statistics (in the race's slots too), and is driven by the
// network; following another car puts the previous one back with what its substitute raced.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/GameCarCreators.h"
#include "platform/online/NetworkManager.h"

using namespace Brenmor;
using QorTest::ActorScope;
using QorTest::EditModeScope;
namespace fs = std::filesystem;

namespace {

// Stands in for the online session with three fixed slots. Slots 0 and 1 hold the racers and slot
// 2 is the local spectator, which is why the set-up expects two cars from three slots.
class SpectatorSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return 2; }
    const Slot* GetSlot(int iIndex) const override
    {
        // An index outside the list gives null instead of a slot, so index 6 in the second test
        // finds nobody. The pointer leads into m_slots and would dangle if that vector grew.
        return iIndex >= 0 && iIndex < static_cast<int>(m_slots.size()) ? &m_slots[iIndex] : nullptr;
    }
    // two racers seen from the spectator's own slot 2
    std::vector<Slot> m_slots = {{0, false, "Ana"}, {0, false, "Bo"}, {0, true, "Watcher"}};
};

// A race whose slots the test fills as the race does when the cars register.
class SlotRace : public QorRace {
public:
    using QorRace::QorRace;
    // The same statistics go into both the registered and the ranked array, so a swap has to
    // replace the pointer in each; the first test checks both for slot 1.
    void Register(int i, Va2VehicleRaceStats* pStats)
    {
        m_apRegisteredStats[i] = pStats;
        m_apRankedStats[i] = pStats;
    }
};

// Builds a race with two light cars for each test. Members are destroyed in reverse order of
// declaration, so the engine outlives the manager, the creators and the actors declared below it.
class QorRaceManagerSpectatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::LuaScript::ResetInstance();
        // a folder of this process's own: ctest runs this suite's tests side by side
        m_root = fs::temp_directory_path() / ("qor_spectator_swap_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left: the copy below has no
        // overwrite option and would fail on a file that already exists.
        fs::remove_all(m_root);
        fs::copy(fs::path(QOR_SOURCE_DIR) / "tests" / "fixtures" / "race" / "minimal", m_root,
                 fs::copy_options::recursive);
        // The data root is set on a fresh controller before the manager is created, so file
        // lookups made from then on start in the copied fixture.
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        m_pManager = std::make_unique<QorRaceManager>();
        Game::BaseObject::Desc desc;
        desc.name = StringId("QorRaceManager");
        // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs.
        // It must therefore cope with cars that were never spawned.
        ASSERT_EQ(m_pManager->Create(nullptr, &desc), 0);

        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        // One archetype is registered per tyre, under names such as
        // ARCHETYPES:/CARS/X/X_GRAVEL.PPF, before SpawnRaceCars runs.
        for (const char* pTyre : {"TARMAC", "GRAVEL", "SNOW"}) {
            const GameServices::ActorDesc car = TestSupport::GameCarCreators::CarArchetype();
            pFactory->RegisterArchetype(StringId(std::string("ARCHETYPES:/CARS/X/X_") + pTyre + ".PPF"), car);
        }
        m_engine.SetNetworkManager(std::make_unique<SpectatorSession>());

        // The race is handed to its actor as a component; the fixture keeps a plain pointer and
        // never deletes it.
        m_pRace = new SlotRace(*m_raceActor, m_desc);
        m_raceActor.Get()->AddComponent(m_pRace);
        m_pManager->SetCurrentRace(m_pRace);
        ASSERT_EQ(m_pManager->SpawnRaceCars(), 0);
        ASSERT_EQ(m_pManager->m_aVehicles.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            // Light cars are remembered here because a swap overwrites their entry in m_aVehicles,
            // and TearDown could no longer find them through that list.
            m_apGhosts[i] = static_cast<QorVehicle*>(m_pManager->m_aVehicles[i]);
            m_pRace->Register(i, Stats(m_apGhosts[i]));
        }
    }
    void TearDown() override
    {
        // The manager lets go of the race first, while the race actor still exists.
        m_pManager->SetCurrentRace(nullptr);
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        std::vector<GameServices::Actor*> cars;
        for (QorVehicle* pCar : m_apGhosts)
            if (pCar) // none when the set-up stopped early
                cars.push_back(pCar->GetOwner());
        // Substitutes are known only to the manager, so their actors have to be collected before
        // it is reset below.
        for (int i = 0; i < QorRaceManager::kSpectatorSubstitutes; ++i)
            if (QorVehicle* pCar = m_pManager->GetSpectatorSubstitute(i))
                cars.push_back(pCar->GetOwner());
        // The list and the manager go before the cars, so neither is left holding pointers to
        // destroyed actors.
        m_pManager->m_aVehicles.clear();
        m_pManager.reset();
        for (GameServices::Actor* pActor : cars)
            pFactory->DestroyActor(pActor);
        m_engine.SetNetworkManager(nullptr);
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
        fs::remove_all(m_root);
    }

    static QorVehicleRaceStats* Stats(const QorVehicle* pCar)
    {
        return GameServices::GetComponent<QorVehicleRaceStats>(pCar->GetOwner());
    }

    EditModeScope m_editMode;
    Game::GameEngine m_engine;
    fs::path m_root;
    std::unique_ptr<QorRaceManager> m_pManager;
    TestSupport::GameCarCreators m_creators; // taken back after TearDown has destroyed the cars
    ActorScope m_main{"Main"};
    ActorScope m_raceActor{"SpectatorRace"};
    GameServices::CreationDesc m_desc;
    SlotRace* m_pRace = nullptr;
    QorVehicle* m_apGhosts[2] = {};
};

} // namespace

TEST_F(QorRaceManagerSpectatorTest, TheFollowedCarIsSwappedForItsFullModelAndComesBackWhenAnotherIsFollowed)
{
    QorVehicle* pBo = m_apGhosts[1];
    ASSERT_TRUE(pBo->m_bGhost) << "a remote player races the light car here";
    // The pose and the figures below all differ from one another, so a value copied into the wrong
    // field or left out shows up in the checks.
    pBo->GetOwner()->SetPos({120.f, -40.f, 3.f});
    QorVehicleRaceStats* pBoStats = Stats(pBo);
    pBoStats->m_iRank = 1;
    pBoStats->m_iNbCheckPointValidated = 3;
    pBoStats->m_iRunningTime = 61250;
    pBoStats->m_aiCheckPointSplits[2] = 40500;
    pBoStats->m_viLapTimes = {58000};

    // The argument is the car's network slot, here 1 for Bo.
    m_pManager->ReplaceSpectatorFollowedCar(pBo->m_iNetworkIndex);
    QorVehicle* pFull = m_pManager->GetSpectatorSubstitute(1);
    // A fatal check, since the lines below dereference the substitute.
    ASSERT_NE(pFull, nullptr);
    ASSERT_EQ(m_pManager->m_aVehicles.size(), 2u) << "the substitute takes the place, it adds no car";
    EXPECT_EQ(m_pManager->m_aVehicles[1], pFull);
    EXPECT_EQ(m_pManager->m_pReplacedSpectatorCar, pBo);
    EXPECT_FALSE(pFull->m_bGhost) << "the player's own car";
    EXPECT_EQ(pFull->m_iNetworkIndex, 1) << "Bo's slot";
    EXPECT_EQ(pFull->GetControl().GetIntValue(), Va2ControlKind::Network);
    const Math::Vector3 at = pFull->GetOwner()->GetPos();
    EXPECT_FLOAT_EQ(at.x, 120.f);
    EXPECT_FLOAT_EQ(at.y, -40.f);
    EXPECT_FLOAT_EQ(at.z, 3.f);
    QorVehicleRaceStats* pFullStats = Stats(pFull);
    EXPECT_EQ(pFullStats->m_iRank, 1);
    EXPECT_EQ(pFullStats->m_iNbCheckPointValidated, 3);
    EXPECT_EQ(pFullStats->m_iRunningTime, 61250);
    EXPECT_EQ(pFullStats->m_aiCheckPointSplits[2], 40500);
    EXPECT_EQ(pFullStats->m_viLapTimes, std::vector<int>{58000});
    EXPECT_EQ(m_pRace->GetRegisteredStats(1), pFullStats);
    EXPECT_EQ(m_pRace->GetRankedStats(1), pFullStats);
    EXPECT_EQ(m_pRace->GetRegisteredStats(0), Stats(m_apGhosts[0])) << "the other car's slot stays";

    // Bo's full model races on; following Ana puts Bo's light car back with that progress
    pFull->GetOwner()->SetPos({180.f, -10.f, 2.f});
    // Only the substitute's count goes from 3 to 4. Bo's own statistics change when he is put
    // back, which is how the check for 4 further down proves the copy in that direction.
    pFullStats->m_iNbCheckPointValidated = 4;
    // One call does two things: it restores entry 1 to Bo's light car, then swaps entry 0 for
    // Ana's full model.
    m_pManager->ReplaceSpectatorFollowedCar(m_apGhosts[0]->m_iNetworkIndex);
    EXPECT_EQ(m_pManager->m_aVehicles[1], pBo);
    EXPECT_FLOAT_EQ(pBo->GetOwner()->GetPos().x, 180.f);
    EXPECT_EQ(pBoStats->m_iNbCheckPointValidated, 4);
    EXPECT_EQ(m_pRace->GetRegisteredStats(1), pBoStats);
    EXPECT_EQ(m_pManager->m_aVehicles[0], m_pManager->GetSpectatorSubstitute(0));
    EXPECT_EQ(m_pManager->m_pReplacedSpectatorCar, m_apGhosts[0]);

    // following Bo again reuses his full model
    m_pManager->ReplaceSpectatorFollowedCar(pBo->m_iNetworkIndex);
    // Comparing with the pointer taken after the first swap shows that no second model was made
    // for Bo.
    EXPECT_EQ(m_pManager->m_aVehicles[1], pFull);
    EXPECT_EQ(m_pManager->m_aVehicles[0], m_apGhosts[0]);
}

TEST_F(QorRaceManagerSpectatorTest, ACarThatLeftTheRaceIsNotFollowedAndNothingElseChanges)
{
    // Starts with Bo already followed, so the failing request below has a previous car to put
    // back.
    m_pManager->ReplaceSpectatorFollowedCar(m_apGhosts[1]->m_iNetworkIndex);
    // A copy taken during the swap: before[0] is Ana's light car, while before[1] is Bo's full
    // model. Entry 1 is therefore compared with m_apGhosts[1] instead.
    const std::vector<Va2Vehicle*> before = m_pManager->m_aVehicles;
    Core::LogCapture capture;
    m_pManager->ReplaceSpectatorFollowedCar(6); // nobody races in slot 6
    EXPECT_TRUE(capture.Contains("Aborting ReplaceSpectatorFollowedCar because vehicle do not exist anymore",
                                 Core::LOG_WARNING));
    EXPECT_EQ(m_pManager->m_aVehicles[0], before[0]);
    EXPECT_EQ(m_pManager->m_aVehicles[1], m_apGhosts[1]) << "the previous car came back first";
    // Bo's restore cleared the pointer and the failed request set no new one, so nothing is left
    // to restore.
    EXPECT_EQ(m_pManager->m_pReplacedSpectatorCar, nullptr);
    EXPECT_EQ(m_pManager->GetSpectatorSubstitute(2), nullptr);

    // the substitute itself gone: restoring logs and keeps the light car out
    m_pManager->ReplaceSpectatorFollowedCar(m_apGhosts[1]->m_iNetworkIndex);
    // Empties the entry while Bo is still recorded as replaced. TearDown reaches the full model
    // through GetSpectatorSubstitute, so it does not depend on this entry.
    m_pManager->m_aVehicles[1] = nullptr;
    Core::LogCapture gone;
    m_pManager->RestorePreviousSpectatorGhost();
    EXPECT_TRUE(gone.Contains("Aborting RestorePreviousSpectatorGhost because vehicle do not exist anymore",
                              Core::LOG_WARNING));
    m_pManager->m_aVehicles[1] = m_apGhosts[1];
}
