// The sample car's breakable parts in the running game on the sample stage: the car, set
// down in front of a tree trunk of the stage and sent at it at 50 km/h, loses its front
// bumper on the first hit and the front loses life; after three hits the damage record
// keeps the breakage and a repair undoes it;
// the run was recorded, and its replay shows the same parts changing at the same times (to
// the recording's sample period).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleBreakables.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2BreakablesDamageRecord.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "support/StageTrunk.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";

constexpr uint64_t kRecordFromStep = 200; // the race is under way
constexpr uint64_t kPlaceStep = 250;      // the car is first set down before the trunk
constexpr uint64_t kHitEvery = 100;       // steps between two runs at the trunk
constexpr uint64_t kHits = 3;             // the first tears the bumper off, the next ones dent the bonnet
constexpr uint64_t kStopStep = kPlaceStep + kHits * kHitEvery; // 1 s after the last: it is over
constexpr float kApproach = 5.f;          // m from the trunk's axis to the car's centre
constexpr float kSpeed = 50.f / 3.6f;     // m/s
constexpr int kRunFrames = 60 * 16;

// A tree trunk of the stage, read from its collision mesh: the first post of the "Wood"
// material (the stage's only wooden posts are its trunks).
struct Trunk {
    Math::Vector3 base; // m, centre of its foot on the ground
    bool bFound = false;
};

Trunk FindTrunk()
{
    Trunk trunk;
    trunk.bFound = TestSupport::FindStageTrunk(trunk.base);
    return trunk;
}

struct PartTimes {
    std::map<std::string, std::vector<std::pair<int, int>>> changes; // part -> (time ms, state index)
};

struct StageResult {
    Trunk trunk;
    bool bPlaced = false;
    std::map<std::string, int> before;  // part -> state index just before the first hit
    std::map<std::string, int> afterOne; // 1 s after the first hit
    std::map<std::string, int> after;   // after the last
    float afRatiosBefore[4] = {};       // right, left, front, rear
    float afRatiosAfterOne[4] = {};
    float afRatiosAfter[4] = {};
    float fDamageRatioBefore = -1.f;    // the car's body damage, 0..1
    float fDamageRatioAfterOne = -1.f;
    int iBumperJointsHeldAfterOne = -1; // hinges still holding the front bumper
    float fRecordHealth = 1.f;          // damage record captured after the hit
    int iRecordFrontBumperType = -1;
    std::map<std::string, int> repaired;
    PartTimes recorded, replayed;
    bool bReplayEnded = false;
    float fReplayedToMs = 0.f; // ms, the furthest replay time reached
    int iSamplePeriodMs = 0;   // ms between two recorded samples
};

StageResult g_stage;

QorVehicleBreakables* Breakables(QorVehicle& car)
{
    return GetComponent<QorVehicleBreakables>(car.GetOwner());
}

std::map<std::string, int> States(QorVehicleBreakables& breakables)
{
    std::map<std::string, int> states;
    for (uint32_t i = 0; i < breakables.m_parts.GetCount(); ++i) {
        const BreakableData& part = *breakables.m_parts.GetElementAt(i);
        states[part.name.c_str()] = part.StateIndex(part.pCurrentState);
    }
    return states;
}

void NoteChanges(QorVehicleBreakables& breakables, int iTimeMs, PartTimes& times, std::map<std::string, int>& last)
{
    for (const auto& [sName, iState] : States(breakables)) {
        auto it = last.find(sName);
        if (it == last.end() || it->second != iState)
            times.changes[sName].push_back({iTimeMs, iState});
        last[sName] = iState;
    }
}

class StageProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance;
        TestSupport::StartStageRaceNow(); // the car is driven by hand from the grid
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        QorVehicleBreakables* pBreakables = pCar ? Breakables(*pCar) : nullptr;
        if (!pManager || !pCar || !pBreakables)
            return 0;
        ++m_uSteps;
        if (m_uSteps == kRecordFromStep) {
            pManager->StartRecord();
            g_stage.iSamplePeriodMs = pManager->GetStepsPerSample() * 10;
            return 0;
        }
        if (m_uSteps == kPlaceStep + kHitEvery)
            TakeOneHit(*pCar, *pBreakables);
        if (m_uSteps >= kPlaceStep && m_uSteps < kStopStep && (m_uSteps - kPlaceStep) % kHitEvery == 0 &&
            g_stage.trunk.bFound)
            Place(*pCar, *pBreakables, m_uSteps == kPlaceStep);
        if (pManager->GetState() == QorReplayManager::STATE_RECORD) {
            NoteChanges(*pBreakables, static_cast<int>(pManager->GetStepCounter() - 1) * 10, g_stage.recorded,
                        m_lastRecorded);
            if (m_uSteps == kStopStep) {
                pManager->StopRecord();
                TakeOutcome(*pCar, *pBreakables);
                pManager->StartReplay();
            }
            return 0;
        }
        if (pManager->IsReplaying()) {
            NoteChanges(*pBreakables, static_cast<int>(std::lround(pManager->GetReplayPhysicsTime())),
                        g_stage.replayed, m_lastReplayed);
            g_stage.fReplayedToMs = std::max(g_stage.fReplayedToMs, pManager->GetReplayPhysicsTime());
            if (pManager->IsReplayEnded()) {
                g_stage.bReplayEnded = true;
                pManager->StopReplay();
            }
        }
        return 0;
    }

private:
    static void Place(QorVehicle& car, QorVehicleBreakables& breakables, bool bFirst)
    {
        const Math::Vector3 trunk = g_stage.trunk.base;
        // come at the trunk from the road's side of the stage: from the south-west, level
        const Math::Vector3 dir = Math::Vector3(1.f, 1.f, 0.f).Normalized();
        Math::Vector3 start = trunk - dir * kApproach;
        Physics::RaycastHit hit;
        if (Physics::PhysicsManager::GetInstance()->GetScene()->Raycast(start + Math::Vector3(0.f, 0.f, 20.f),
                                                                         Math::Vector3(0.f, 0.f, -1.f), 40.f, hit))
            start.z = hit.position.z + 0.7f;
        // the car's forward axis is its local -Y
        const float fYaw = std::atan2(dir.x, -dir.y);
        Math::Quaternion q = Math::Quaternion::FromAngleAxis(fYaw, Math::Vector3(0.f, 0.f, 1.f));
        car.m_pVehicleSDK->Teleport(q, start);
        car.m_pVehicleSDK->m_pChassis->SetLinearVelocity(dir * kSpeed);
        car.m_pVehicleSDK->m_pChassis->SetAngularVelocity(Math::Vector3());
        if (!bFirst)
            return;
        g_stage.before = States(breakables);
        for (int i = 0; i < 4; ++i)
            g_stage.afRatiosBefore[i] = car.m_afSideLifeRatios[i];
        g_stage.fDamageRatioBefore = car.m_fDamageRatio;
        g_stage.bPlaced = true;
    }

    static void TakeOneHit(QorVehicle& car, QorVehicleBreakables& breakables)
    {
        g_stage.afterOne = States(breakables);
        for (int i = 0; i < 4; ++i)
            g_stage.afRatiosAfterOne[i] = car.m_afSideLifeRatios[i];
        g_stage.fDamageRatioAfterOne = car.m_fDamageRatio;
        const BreakableData* pBumper = breakables.FindPart("Bumper_Front");
        if (pBumper && pBumper->pCurrentState && pBumper->pCurrentState->eType == BreakableType::Physic) {
            g_stage.iBumperJointsHeldAfterOne = 0;
            for (int i = 0; i < kBreakableMaxAnchors; ++i)
                if (const Physics::Joint* pJoint = pBumper->pCurrentState->LiveJoint(i); pJoint && !pJoint->IsBroken())
                    ++g_stage.iBumperJointsHeldAfterOne;
        }
    }

    static void TakeOutcome(QorVehicle& car, QorVehicleBreakables& breakables)
    {
        g_stage.after = States(breakables);
        for (int i = 0; i < 4; ++i)
            g_stage.afRatiosAfter[i] = car.m_afSideLifeRatios[i];
        Va2BreakablesDamageState record;
        record.Capture(&breakables);
        g_stage.fRecordHealth = record.GetHealth();
        if (const BreakableData* pBumper = breakables.FindPart("Bumper_Front"))
            for (uint32_t i = 0; i < breakables.m_parts.GetCount(); ++i)
                if (breakables.m_parts.GetElementAt(i) == pBumper)
                    g_stage.iRecordFrontBumperType = record.aParts[i].uCurrentType;
        // a repair gives the car its parts back; the recorded states come back with the replay
        breakables.RepairAllParts();
        g_stage.repaired = States(breakables);
    }

    uint64_t m_uSteps = 0;
    std::map<std::string, int> m_lastRecorded, m_lastReplayed;
};

class QorVehicleBreakablesStage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_stage = StageResult();
        g_stage.trunk = FindTrunk();
        const std::filesystem::path user = TestSupport::TempFolder() / "qor_breakables_stage_user";
        std::filesystem::create_directories(user);
        s_iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<StageProbe>>(
            {"--user", user.string(), "--log",
             (TestSupport::TempFolder() / "qor_breakables_stage.log").string(), "--frames",
             std::to_string(kRunFrames), "--seed", "7", "--level", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM",
             "--input", kData + "/scripts/sample_stage_drive.input", "--script",
             kData + "/scripts/sample_stage_drive.lua"});
    }
    static inline int s_iResult = -1;
};

} // namespace

TEST_F(QorVehicleBreakablesStage, OneTrunkHitAt50KmhTearsTheFrontBumperOffAndTakesLifeFromTheFront)
{
    ASSERT_EQ(0, s_iResult);
    ASSERT_TRUE(g_stage.bPlaced);
    ASSERT_TRUE(g_stage.afterOne.count("Bumper_Front"));
    // through its dent to its hanging state, and no hinge holds it any more
    EXPECT_EQ(2, g_stage.afterOne["Bumper_Front"]);
    EXPECT_EQ(0, g_stage.iBumperJointsHeldAfterOne);
    // the front lost life; the rear and both sides did not
    EXPECT_LT(g_stage.afRatiosAfterOne[2], g_stage.afRatiosBefore[2]);
    for (int i : {0, 1, 3})
        EXPECT_FLOAT_EQ(g_stage.afRatiosBefore[i], g_stage.afRatiosAfterOne[i]) << i;
    // and the body took damage
    EXPECT_GT(g_stage.fDamageRatioAfterOne, g_stage.fDamageRatioBefore);
}

TEST_F(QorVehicleBreakablesStage, TrunkHitsAt50KmhLeaveTheFrontBumperHangingUntilRepaired)
{
    ASSERT_EQ(0, s_iResult);
    ASSERT_TRUE(g_stage.trunk.bFound);
    ASSERT_TRUE(g_stage.bPlaced);
    for (const auto& [sName, iState] : g_stage.before)
        EXPECT_EQ(0, iState) << sName; // a whole car before the hit
    // three head-on hits: the front bumper went through its dent to hang on its hinges
    ASSERT_TRUE(g_stage.after.count("Bumper_Front"));
    EXPECT_EQ(2, g_stage.after["Bumper_Front"]);
    int iBroken = 0;
    for (const auto& [sName, iState] : g_stage.after)
        iBroken += iState > 0 ? 1 : 0;
    EXPECT_GE(iBroken, 1);
    // the front lost life, the rear did not
    EXPECT_LT(g_stage.afRatiosAfter[2], g_stage.afRatiosBefore[2]);
    EXPECT_FLOAT_EQ(g_stage.afRatiosBefore[3], g_stage.afRatiosAfter[3]);
    // the damage record holds the breakage
    EXPECT_LT(g_stage.fRecordHealth, 1.f);
    EXPECT_NE(BreakableType::Clean, g_stage.iRecordFrontBumperType);
    // repaired, every part is back in its first state
    for (const auto& [sName, iState] : g_stage.repaired)
        EXPECT_EQ(0, iState) << sName;
}

TEST_F(QorVehicleBreakablesStage, TheReplayBreaksTheSamePartsAtTheSameTimes)
{
    ASSERT_EQ(0, s_iResult);
    ASSERT_FALSE(g_stage.recorded.changes.empty());
    int iLastChangeMs = 0;
    for (const auto& [sName, changes] : g_stage.recorded.changes)
        iLastChangeMs = std::max(iLastChangeMs, changes.back().first);
    ASSERT_GT(g_stage.fReplayedToMs, static_cast<float>(iLastChangeMs + 10)); // the replay got past the last change
    int iChanges = 0;
    for (const auto& [sName, changes] : g_stage.recorded.changes) {
        SCOPED_TRACE(sName);
        // the first entry is the state the recording started in
        const auto& replayed = g_stage.replayed.changes[sName];
        ASSERT_EQ(changes.size(), replayed.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].second, replayed[i].second) << i;
            if (i == 0)
                continue;
            ++iChanges;
            // a change is caught by the next sample and shown from the replayed step after it
            EXPECT_GT(replayed[i].first, changes[i].first) << i;
            EXPECT_LE(replayed[i].first, changes[i].first + g_stage.iSamplePeriodMs + 10) << i;
        }
    }
    EXPECT_GE(iChanges, 1);
}
