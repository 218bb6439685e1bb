// AI drivers on the sample stage, through the game's main routine: the player's car handed to
// its AI driver finishes the stage from ten slightly different starts; eight AI cars started
// together all finish without one passing through another; a car put on its roof or turned
// round recovers by its timers; a car forced onto the rail moves along its line at a speed
// that only grows; and with the player's car held at the start the AI cars ahead slow down
// as the catch-up table says. A probe runs after the game's managers in every frame and
// steers or reads the race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameEngine.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "tests/support/AiStageScript.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

constexpr float kFrame = 1.f / 60.f;

enum class Scenario { Alone, Eight, Recovery, Rail, CatchUp };

struct Settings {
    Scenario scenario = Scenario::Alone;
    unsigned uSeed = 0;
};
Settings g_settings;

struct Result {
    bool bFinished = false;
    int iStageMs = -1;
    int iRespawns = 0;
    int iCars = 0;
    int iFinishedCars = 0;
    float fMinGap = 1e9f;       // m, closest two solid cars came (centre to centre)
    // set when two solid cars' bodies were found inside each other
    std::string sNote;          // what went wrong, for the failure message
    // recovery, s of race time (-1: never)
    float fFlippedAt = -1.f, fJamManoeuvreAt = -1.f, fUprightAt = -1.f;
    float fProgressAfterRoof = 0.f; // m along the line in the 10 s after it was upright
    float fReversedAt = -1.f, fAntiReverseAt = -1.f, fHeadingBackAt = -1.f;
    float fProgressAfterReverse = 0.f; // m along the line in the 10 s after it pointed along it again
    float fPedalHeldAt = -1.f, fStoodAt = -1.f, fResetAt = -1.f;
    float fMovedBeforeReset = -1.f; // m the car covered in the 15 s before its reset
    // rail
    int iRailFrames = 0;
    float fFirstRailSpeed = -1.f, fChassisAtRail = -1.f, fLastRailSpeed = 0.f;
    bool bRailSpeedFell = false, bRailWentBack = false;
    // catch-up
    int iCatchUpChecks = 0;
    float fWorstCatchUpError = 0.f;
    float fMaxCatchUp = 0.f;
    float fMinCatchUp = 1.f;
    float fWorstSpeedOverCap = -1e9f; // km/h above (1 - h) x 1.1 x the top speed, at the worst frame
};
Result g_result;

QorRace* Race() { return TestSupport::StageRace(); }

std::vector<Va2Vehicle*> RaceCars()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->m_aVehicles : std::vector<Va2Vehicle*>();
}

Math::Matrix34 PoseOf(const Va2Vehicle& car) { return car.GetOwner()->GetWorldTransform(); }

// The stage's catch-up table: gap (m) and AI factor, from 0 at no gap.
const float kCatchUpTable[6][2] = {{0.f, 0.f}, {50.f, 0.05f}, {100.f, 0.1f}, {200.f, 0.2f}, {300.f, 0.3f}, {500.f, 0.4f}};

// The factor the table gives at a gap with its distances moved out by fShift, clamped to 0..0.9.
float ExpectedCatchUp(float fGap, float fShift)
{
    if (fGap == 0.f)
        return 0.f;
    float fPrevDistance = 0.f, fPrevFactor = 0.f;
    for (int i = 1; i < 6; ++i) {
        const float fDistance = kCatchUpTable[i][0] + fShift;
        if (fDistance > fGap)
            return std::clamp(fPrevFactor + (fGap - fPrevDistance) / (fDistance - fPrevDistance) *
                                                (kCatchUpTable[i][1] - fPrevFactor),
                              0.f, 0.9f);
        fPrevDistance = fDistance;
        fPrevFactor = kCatchUpTable[i][1];
    }
    return kCatchUpTable[5][1];
}

class AiProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        if (g_settings.scenario == Scenario::Eight)
            WatchGaps();
        return 0;
    }

    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = Race();
        const std::vector<Va2Vehicle*> cars = RaceCars();
        if (!pRace || cars.empty() || !cars.front() || !cars.front()->GetOwner())
            return 0;
        Va2Vehicle& car = *cars.front();
        g_result.iCars = static_cast<int>(cars.size());
        if (pRace->GetState() == Va2Race::STATE_RACING || pRace->GetState() == Va2Race::STATE_FINISHED)
            m_fRaceTime += kFrame;
        if (pRace->GetState() != Va2Race::STATE_RACING && pRace->GetState() != Va2Race::STATE_FINISHED)
            return 0;
        // respawns of the first car: the rising edge of its respawn state, a jump of more than
        // 4 m in a frame (a reset request puts the car back at once), or a fresh second of
        // collision grace (a car standing on its line is put back where it stands)
        const bool bRespawning = car.GetState(3);
        const Vector3 position = PoseOf(car).translation;
        const bool bJumped = m_bHasLast && (position - m_vLast).Length() > 4.f;
        const auto* pGameCar = dynamic_cast<const QorVehicle*>(&car);
        const float fGrace = pGameCar ? pGameCar->m_fCollisionGraceTimer : 0.f;
        const bool bGraceStarted = fGrace > m_fLastGrace + 0.5f;
        m_fLastGrace = fGrace;
        if ((bRespawning && !m_bWasRespawning) || ((bJumped || bGraceStarted) && !bRespawning)) {
            ++g_result.iRespawns;
            m_fLastRespawnAt = m_fRaceTime;
            if (std::getenv("AI_DEBUG"))
                std::printf("DBG respawn at %.1f s, %.1f %.1f, state3 %d jumped %d grace %d speed %.1f\n", m_fRaceTime,
                            position.x, position.y, bRespawning, bJumped, bGraceStarted, car.GetChassisSpeed());
        }
        m_bWasRespawning = bRespawning;
        m_vLast = position;
        m_bHasLast = true;

        switch (g_settings.scenario) {
        case Scenario::Alone:
            Perturb(car);
            break;
        case Scenario::Recovery:
            Recover(car);
            break;
        case Scenario::Rail:
            Rail(car);
            break;
        case Scenario::CatchUp:
            CatchUp(*pRace, cars);
            break;
        case Scenario::Eight:
            break;
        }

        int iFinished = 0;
        for (Va2Vehicle* pCar : cars)
            if (pCar && ((pCar->m_pRaceStats && pCar->m_pRaceStats->IsFinished()) || PastFinish(*pCar)))
                m_finished.insert(pCar);
        iFinished = static_cast<int>(m_finished.size());
        g_result.iFinishedCars = iFinished;
        if (car.m_pRaceStats && car.m_pRaceStats->IsFinished() && !g_result.bFinished) {
            g_result.bFinished = true;
            g_result.iStageMs = car.m_pRaceStats->m_iRunningTime;
        }
        const bool bDone = g_settings.scenario == Scenario::Eight ? iFinished == static_cast<int>(cars.size())
                                                                   : g_result.bFinished;
        if (bDone || m_bQuit)
            Game::GameEngine::s_pInstance->RequestQuit();
        return 0;
    }

private:
    // Whether the car is past the finish line along its own racing line. Once the first car
    // has finished, the race is over and the gates count no more crossings; the cars behind
    // drive on and are seen over the line here.
    bool PastFinish(const Va2Vehicle& car) const
    {
        const Va2AiDriver* pDriver = DriverOf(car);
        const GameServices::Actor* pFinish = GameServices::ObjectFactory::GetInstance()->GetActorByName(StringId("FinishLine"));
        if (!pDriver || !pDriver->m_pPath || !pFinish || !pDriver->m_projection.IsValid())
            return false;
        Va2PathProjection finish;
        pDriver->m_pPath->Project(pFinish->GetPos(), finish);
        return finish.IsValid() && pDriver->m_projection.m_fDistanceAlong >= finish.m_fDistanceAlong;
    }

    Va2AiDriver* DriverOf(const Va2Vehicle& car) const
    {
        return Va2AiMgr::s_pInstance ? Va2AiMgr::s_pInstance->FindDriver(&car) : nullptr;
    }

    // Once, a second into the race: the car moved up to 1.5 m sideways and turned up to 8
    // degrees, by the run's seed.
    void Perturb(Va2Vehicle& car)
    {
        if (m_bPerturbed || m_fRaceTime < 1.f)
            return;
        m_bPerturbed = true;
        std::mt19937 random(g_settings.uSeed);
        std::uniform_real_distribution<float> side(-1.5f, 1.5f), turn(-0.14f, 0.14f);
        Math::Matrix34 pose = PoseOf(car);
        const float fSide = side(random), fTurn = turn(random);
        pose.translation = pose.translation + pose.xAxis * fSide;
        const Math::Quaternion yaw = Math::Quaternion::FromAngleAxis(fTurn, {0.f, 0.f, 1.f});
        const Math::Quaternion q = (yaw * pose.ToQuaternion()).Normalized();
        car.Teleport(pose.translation, q);
    }

    // 20 s in: the car on its roof. Once it is upright and going again: turned round. Once it
    // points along its line again: its pedal held at 0, so that it rolls to a stand and stays.
    void Recover(Va2Vehicle& car)
    {
        Va2AiDriver* pDriver = DriverOf(car);
        if (!pDriver)
            return;
        Result& r = g_result;
        Math::Matrix34 pose = PoseOf(car);
        const float fAlong = pDriver->m_projection.IsValid() ? pDriver->m_projection.m_fDistanceAlong : 0.f;
        if (r.fFlippedAt < 0.f) {
            if (m_fRaceTime >= 20.f) {
                r.fFlippedAt = m_fRaceTime;
                const Math::Quaternion roll = Math::Quaternion::FromAngleAxis(3.14159265f, -pose.yAxis);
                car.Teleport(pose.translation + Vector3{0.f, 0.f, 1.5f}, (roll * pose.ToQuaternion()).Normalized());
                if (car.m_pVehicleSDK)
                    car.m_pVehicleSDK->ResetDynamics();
            }
            return;
        }
        if (r.fJamManoeuvreAt < 0.f && pDriver->m_iMode == Va2AiDriver::MODE_ANTI_JAM)
            r.fJamManoeuvreAt = m_fRaceTime;
        if (r.fUprightAt < 0.f) {
            if (pose.zAxis.z > 0.7f) {
                r.fUprightAt = m_fRaceTime;
                m_fMark = fAlong;
            }
            return;
        }
        if (r.fReversedAt < 0.f) {
            r.fProgressAfterRoof = fAlong - m_fMark;
            if (m_fRaceTime > r.fUprightAt + 10.f && pDriver->m_projection.IsValid() && car.GetAbsForwardSpeed() > 5.f) {
                r.fReversedAt = m_fRaceTime;
                m_fMark = fAlong;
                const Math::Quaternion yaw = Math::Quaternion::FromAngleAxis(3.14159265f, {0.f, 0.f, 1.f});
                car.Teleport(pose.translation, (yaw * pose.ToQuaternion()).Normalized());
                if (car.m_pVehicleSDK)
                    car.m_pVehicleSDK->ResetDynamics();
            }
            return;
        }
        if (r.fAntiReverseAt < 0.f && pDriver->m_iMode == Va2AiDriver::MODE_ANTI_REVERSE)
            r.fAntiReverseAt = m_fRaceTime;
        if (r.fHeadingBackAt < 0.f) {
            const float fDot = pDriver->m_projection.IsValid() ? pDriver->m_projection.m_vDirection.Dot(-pose.yAxis) : -1.f;
            if (fDot > 0.7f)
                r.fHeadingBackAt = m_fRaceTime;
            else if (m_fRaceTime > r.fReversedAt + 30.f)
                m_bQuit = true;
            return;
        }
        if (r.fPedalHeldAt >= 0.f && m_fLastRespawnAt <= r.fPedalHeldAt)
            m_track.emplace_back(m_fRaceTime, pose.translation);
        if (r.fPedalHeldAt < 0.f) {
            r.fProgressAfterReverse = fAlong - m_fMark;
            if (m_fRaceTime > r.fHeadingBackAt + 10.f) {
                r.fPedalHeldAt = m_fRaceTime;
                pDriver->m_fForcedPedal = 0.f;
                pDriver->m_fForcedPedalTime = 60.f;
            }
            return;
        }
        if (r.fStoodAt < 0.f && car.GetChassisSpeed() < 1.f)
            r.fStoodAt = m_fRaceTime;
        if (m_fLastRespawnAt > r.fPedalHeldAt) {
            r.fResetAt = m_fRaceTime;
            // how far the car went in the 15 s before it was put back (the track's last entries
            // are from before the jump)
            for (const auto& [fTime, at] : m_track)
                if (fTime >= m_fRaceTime - 15.f) {
                    r.fMovedBeforeReset = (m_track.back().second - at).Length();
                    break;
                }
            m_bQuit = true;
        } else if (m_fRaceTime > r.fPedalHeldAt + 60.f) {
            m_bQuit = true;
        }
    }

    // From 5 s in, the car's AI is forced onto the rail for 10 s.
    void Rail(Va2Vehicle& car)
    {
        Va2AiDriver* pDriver = DriverOf(car);
        Va2AISettings* pSettings = pDriver ? pDriver->GetSettings() : nullptr;
        if (!pSettings)
            return;
        if (m_fRaceTime >= 5.f && !pSettings->m_bForceMode) {
            pSettings->m_bForceMode = true;
            pSettings->m_iForcedMode = Va2AiDriver::MODE_RAIL;
            g_result.fChassisAtRail = car.GetChassisSpeed();
            return;
        }
        if (!pSettings->m_bForceMode || pDriver->m_iMode != Va2AiDriver::MODE_RAIL)
            return;
        ++g_result.iRailFrames;
        if (g_result.fFirstRailSpeed < 0.f)
            g_result.fFirstRailSpeed = pDriver->m_fRailSpeed;
        if (pDriver->m_fRailSpeed < g_result.fLastRailSpeed - 1e-4f)
            g_result.bRailSpeedFell = true;
        g_result.fLastRailSpeed = pDriver->m_fRailSpeed;
        const float fAlong = pDriver->m_projection.m_fDistanceAlong;
        if (g_result.iRailFrames > 1 && fAlong < m_fLastAlong - 1e-3f)
            g_result.bRailWentBack = true;
        m_fLastAlong = fAlong;
        if (m_fRaceTime >= 15.f)
            m_bQuit = true;
    }

    void CatchUp(QorRace& race, const std::vector<Va2Vehicle*>& cars)
    {
        Va2Vehicle* pPlayer = cars.front();
        if (!pPlayer->m_pRaceStats)
            return;
        // the held car waits 9 m aside of its start position, out of the way of the AI cars
        // starting behind it, put back there every frame; it never crosses the start line, so
        // the gaps count its whole lap: the table is moved out by that lap for the test
        if (!m_bPerturbed) {
            m_bPerturbed = true;
            m_waitPose = PoseOf(*pPlayer);
            m_waitPose.translation = m_waitPose.translation + m_waitPose.xAxis * 9.f + Vector3{0.f, 0.f, 0.3f};
            m_fTableShift = race.GetRemainingDistance(*pPlayer->m_pRaceStats) - pPlayer->m_pRaceStats->m_fDistanceLeftInLap;
            if (auto* pCatchUp = GameServices::GetComponent<Va2CatchUp>(race.GetOwner()))
                for (int k = 0; k < Va2CatchUp::kStepCount; ++k)
                    pCatchUp->m_aSteps[k].m_fDistance = m_fTableShift + kCatchUpTable[k + 1][0];
        }
        pPlayer->Teleport(m_waitPose.translation, m_waitPose.ToQuaternion());
        if (pPlayer->m_pVehicleSDK)
            pPlayer->m_pVehicleSDK->ResetDynamics();
        // the gap counts to a person closing the field: until every AI car is past the start
        // line, one of them is last
        if (pPlayer->m_pRaceStats->GetRank() != static_cast<int>(cars.size()) - 1)
            return;
        const float fLast = race.GetRemainingDistance(*pPlayer->m_pRaceStats);
        for (size_t i = 1; i < cars.size(); ++i) {
            const Va2Vehicle* pCar = cars[i];
            if (!pCar || !pCar->m_pRaceStats || pCar->m_pRaceStats->m_iCurrentLap < 1 || pCar->m_pRaceStats->IsFinished())
                continue;
            // the race applies the catch-up before the start line counts the lap in a frame
            if (m_counted.insert(pCar).second)
                continue;
            const float fGap = fLast - race.GetRemainingDistance(*pCar->m_pRaceStats);
            const float fExpected = ExpectedCatchUp(fGap, m_fTableShift);
            g_result.fWorstCatchUpError =
                std::max(g_result.fWorstCatchUpError, std::fabs(pCar->m_fCatchUpHandicap - fExpected));
            g_result.fMaxCatchUp = std::max(g_result.fMaxCatchUp, pCar->m_fCatchUpHandicap);
            g_result.fMinCatchUp = std::min(g_result.fMinCatchUp, pCar->m_fCatchUpHandicap);
            ++g_result.iCatchUpChecks;
            // the AI lets off once the car is 10 % over its cut target, and brakes beyond
            const float fCap = (1.f - pCar->GetTotalHandicap()) * 1.1f * pCar->GetTopSpeedKmh();
            if (pCar->m_fCatchUpHandicap >= 0.2f)
                g_result.fWorstSpeedOverCap = std::max(g_result.fWorstSpeedOverCap, pCar->GetForwardSpeedKmh() - fCap);
        }
        if (m_fRaceTime > 90.f)
            m_bQuit = true;
    }

    // Centre distances of every two cars that both collide with cars (a respawning car
    // ghosts through the others on purpose).
    void WatchGaps()
    {
        QorRace* pRace = Race();
        if (!pRace || pRace->GetState() != Va2Race::STATE_RACING)
            return;
        const std::vector<Va2Vehicle*> cars = RaceCars();
        for (size_t i = 0; i < cars.size(); ++i)
            for (size_t j = i + 1; j < cars.size(); ++j) {
                const Va2Vehicle* a = cars[i];
                const Va2Vehicle* b = cars[j];
                if (!a || !b || !Solid(*a) || !Solid(*b))
                    continue;
                const Math::Matrix34 ma = PoseOf(*a), mb = PoseOf(*b);
                const float d = (ma.translation - mb.translation).Length();
                if (BodiesOverlap(ma, mb) && g_result.sNote.empty()) {
                    char ac[256];
                    std::snprintf(ac, sizeof(ac), "cars %zu and %zu inside each other at (%.1f %.1f %.1f) and (%.1f %.1f %.1f), %.0f and %.0f km/h",
                                  i, j, ma.translation.x, ma.translation.y, ma.translation.z, mb.translation.x,
                                  mb.translation.y, mb.translation.z, a->GetForwardSpeedKmh(), b->GetForwardSpeedKmh());
                    g_result.sNote = ac;
                }
                g_result.fMinGap = std::min(g_result.fMinGap, d);
            }
    }

    // Whether the two chassis boxes (1.7 x 4 x 0.6 m), each shrunk by what a hard contact may
    // press into the other (0.25 m on the sides and ends, 0.1 m top and bottom), intersect:
    // separating-axis test over the 15 axes of two boxes.
    static bool BodiesOverlap(const Math::Matrix34& a, const Math::Matrix34& b)
    {
        const Vector3 half{0.85f - 0.25f, 2.f - 0.25f, 0.3f - 0.1f};
        const Vector3 axesA[3] = {a.xAxis, a.yAxis, a.zAxis};
        const Vector3 axesB[3] = {b.xAxis, b.yAxis, b.zAxis};
        const float h[3] = {half.x, half.y, half.z};
        const Vector3 t = b.translation - a.translation;
        auto separated = [&](const Vector3& axis) {
            const float fLength = axis.Length();
            if (fLength < 1e-5f)
                return false;
            const Vector3 n = axis / fLength;
            float ra = 0.f, rb = 0.f;
            for (int k = 0; k < 3; ++k) {
                ra += h[k] * std::fabs(axesA[k].Dot(n));
                rb += h[k] * std::fabs(axesB[k].Dot(n));
            }
            return std::fabs(t.Dot(n)) > ra + rb;
        };
        for (int k = 0; k < 3; ++k)
            if (separated(axesA[k]) || separated(axesB[k]))
                return false;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (separated(axesA[i].Cross(axesB[j])))
                    return false;
        return true;
    }

    static bool Solid(const Va2Vehicle& car)
    {
        return !car.GetState(3) && car.m_pRigidBody && car.m_pRigidBody->GetCollisionGroup() == 2 &&
               !car.m_pRigidBody->GetDisableCollision();
    }

    float m_fRaceTime = 0.f; // s since the race let the cars go
    bool m_bPerturbed = false;
    bool m_bWasRespawning = false;
    std::set<const Va2Vehicle*> m_finished; // seen over the line once
    Vector3 m_vLast;
    bool m_bHasLast = false;
    float m_fLastRespawnAt = -1.f;
    float m_fLastGrace = 0.f;
    bool m_bQuit = false;
    float m_fMark = 0.f;
    std::vector<std::pair<float, Vector3>> m_track; // race time, position while the pedal is held
    Math::Matrix34 m_waitPose;  // where the held car waits
    float m_fTableShift = 0.f;  // m the catch-up table was moved out by
    std::set<const Va2Vehicle*> m_counted; // cars whose lap counter was 1 on the frame before // m along the line where the last watch began
    float m_fLastAlong = 0.f;
};

Result RunScenario(Scenario scenario, unsigned uSeed, int iAiCars, bool bAiDrive, int iFrames, const char* pName)
{
    g_settings = {scenario, uSeed};
    g_result = Result();
    std::string sLog;
    const int iStatus =
        TestSupport::RunProbedScript<AiProbe>(pName, TestSupport::AiStageScript(iAiCars, bAiDrive), iFrames, &sLog);
    EXPECT_EQ(iStatus, 0) << pName;
    if (sLog.find("AI stage: no sample stage") != std::string::npos)
        ADD_FAILURE() << "the stage did not load";
    return g_result;
}

// The slowest stage time an AI driver may take: the stage's length, start line to finish,
// at 40 km/h. A rally car on a closed gravel stage averages well above that even in a
// cautious amateur's hands; an AI twice as slow as it should be is far beyond it.
int SlowestStageMs()
{
    constexpr double kSlowestAverage = 40.0 / 3.6; // m/s
    Va2CentreLine line;
    const std::string sLine = std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/fi_stage01.qline";
    if (line.Read(TestSupport::ReadWholeFile(sLine), "fi_stage01.qline") != 0 || !line.HasStart() || !line.HasFinish()) {
        ADD_FAILURE() << "no stage line";
        return 0;
    }
    const double fLength = line.GetFinish().m_fDistance - line.GetStart().m_fDistance; // m
    return static_cast<int>(fLength / kSlowestAverage * 1000.0);
}

std::string Clock(int iMs)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%d:%06.3f", iMs / 60000, (iMs % 60000) / 1000.0);
    return ac;
}

} // namespace

TEST(QorAiStage, TheAiDriverAloneFinishesTheStageFromTenStarts)
{
    int iClean = 0;
    std::string sTimes;
    const int iSlowestMs = SlowestStageMs();
    for (unsigned uSeed = 1; uSeed <= 10; ++uSeed) {
        // frames enough for twice the slowest time: a slow driver is told by its time
        const Result r = RunScenario(Scenario::Alone, uSeed, 0, true, 60 * (2 * iSlowestMs / 1000), "ai_alone");
        EXPECT_TRUE(r.bFinished) << "seed " << uSeed;
        if (r.bFinished) {
            EXPECT_LE(r.iStageMs, iSlowestMs) << "seed " << uSeed << ": " << Clock(r.iStageMs) << " is slower than "
                                              << Clock(iSlowestMs);
        }
        if (r.bFinished && r.iRespawns == 0)
            ++iClean;
        sTimes += " " + (r.bFinished ? Clock(r.iStageMs) : std::string("none")) + "/" + std::to_string(r.iRespawns);
    }
    std::printf("AI alone, stage time/respawns by seed:%s\n", sTimes.c_str());
    EXPECT_GE(iClean, 8) << "stage time/respawns by seed:" << sTimes;
}

TEST(QorAiStage, EightAiCarsAllFinishAndNoneDrivesThroughAnother)
{
    const Result r = RunScenario(Scenario::Eight, 0, 7, true, 60 * 600, "ai_eight");
    EXPECT_EQ(r.iCars, 8);
    EXPECT_EQ(r.iFinishedCars, 8);
    EXPECT_EQ(r.sNote, "") << "a car drove through another";
    if (r.bFinished) {
        EXPECT_LE(r.iStageMs, SlowestStageMs()) << "the player's car took " << Clock(r.iStageMs);
    }
    std::printf("eight AI cars: %d finished, closest two solid cars %.2f m apart, first car %s\n", r.iFinishedCars,
                r.fMinGap, Clock(r.iStageMs).c_str());
}

TEST(QorAiStage, ACarOnItsRoofTurnedRoundOrStuckRecoversByItsTimers)
{
    const Result r = RunScenario(Scenario::Recovery, 0, 0, true, 60 * 300, "ai_recovery");
    ASSERT_GE(r.fFlippedAt, 0.f);
    // on its roof it is slow and its body keeps touching the ground: the jam manoeuvre starts
    ASSERT_GE(r.fJamManoeuvreAt, 0.f) << "no jam manoeuvre on the roof";
    EXPECT_LE(r.fJamManoeuvreAt - r.fFlippedAt, 2.f);
    ASSERT_GE(r.fUprightAt, 0.f) << "the car never got back on its wheels";
    EXPECT_GT(r.fProgressAfterRoof, 100.f);
    // turned round: wrong way for 0.5 s starts the reverse manoeuvre, and the car points along
    // its line again and drives on
    ASSERT_GE(r.fReversedAt, 0.f);
    ASSERT_GE(r.fAntiReverseAt, 0.f) << "no reverse manoeuvre";
    EXPECT_LE(r.fAntiReverseAt - r.fReversedAt, 1.f);
    ASSERT_GE(r.fHeadingBackAt, 0.f) << "the turned car never pointed along its line again";
    EXPECT_LE(r.fHeadingBackAt - r.fReversedAt, 15.f);
    EXPECT_GT(r.fProgressAfterReverse, 100.f);
    // standing still with the pedal held off: five 3 s windows without progress, then the reset
    ASSERT_GE(r.fStoodAt, 0.f) << "the car did not come to a stand";
    ASSERT_GE(r.fResetAt, 0.f) << "the stuck car was never put back (pedal held off at " << r.fPedalHeldAt
                               << " s, stood at " << r.fStoodAt << " s)";
    EXPECT_GE(r.fResetAt - r.fPedalHeldAt, 15.f);
    // five windows of less than 30 m each
    EXPECT_GE(r.fMovedBeforeReset, 0.f);
    EXPECT_LT(r.fMovedBeforeReset, 150.f);
}

TEST(QorAiStage, ACarForcedOntoTheRailMovesOnAtASpeedThatOnlyGrows)
{
    const Result r = RunScenario(Scenario::Rail, 0, 0, true, 60 * 40, "ai_rail");
    ASSERT_GT(r.iRailFrames, 500);
    // it enters at its own chassis speed (the lead car is itself here, so it stays there)
    EXPECT_NEAR(r.fFirstRailSpeed, r.fChassisAtRail, 3.f);
    EXPECT_GT(r.fFirstRailSpeed, 5.f);
    EXPECT_FALSE(r.bRailSpeedFell);
    EXPECT_FALSE(r.bRailWentBack);
}

TEST(QorAiStage, WithThePlayerHeldAtTheStartTheAiCarsAheadSlowDown)
{
    const Result r = RunScenario(Scenario::CatchUp, 0, 3, false, 60 * 110, "ai_catchup");
    ASSERT_GT(r.iCatchUpChecks, 1000);
    EXPECT_LT(r.fWorstCatchUpError, 0.01f);
    // from a few metres ahead at the start to beyond the table's last gap
    EXPECT_LT(r.fMinCatchUp, 0.05f);
    EXPECT_NEAR(r.fMaxCatchUp, 0.4f, 1e-4f) << "the cars never got 500 m ahead";
    EXPECT_LT(r.fWorstSpeedOverCap, 3.f) << "km/h over the cut target";
}
