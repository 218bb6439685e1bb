// The sample car's exhaust flames and driver through the whole quick stage (the run of
// tools/run-game.sh): a probe among the game managers watches them every frame. It checks
// that back-fire bursts start on the drive's gear changes and again in the replay, that the
// driver's steering follows the drive's and the turn animation its side, that the hand plays
// on gear changes, and that the replay gives the driver back the recorded steering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "game/vehicle/anim/QorPilotAnim.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/render/Lights.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 660;

struct Seen {
    // live, first run, racing
    int iRacingFrames = 0;
    int iGearChanges = 0;           // forward gear changes seen (into second or above)
    int iBursts = 0;                // bursts started
    int iBurstsOnAGearChange = 0;   // ... on a frame whose gear differs from the last frame's
    int iLitFlameFrames = 0;        // frames with the flame shown
    int iLitFlameWithLight = 0;     // ... and its light on
    int iSteeringFrames = 0;        // driver's steering equal to the drive's steer input
    int iTurnFrames = 0;            // clearly steering, turn animation settled
    int iTurnOnItsSide = 0;         // ... on the steering's side
    int iGearHandStarts = 0;        // hand animations started
    std::map<int, float> liveSteering; // record time (whole ms) -> the driver's steering
    // replay
    int iReplayFrames = 0;
    int iReplayBursts = 0;
    std::vector<float> replaySteeringErrors;
    bool bFoundParts = false;
};
Seen g_seen;

QorVehicleMuzzle* FindMuzzle(const QorVehicle& car)
{
    for (GameServices::Actor* pChild : car.GetOwner()->GetChildren())
        if (auto* p = GameServices::GetComponent<QorVehicleMuzzle>(pChild))
            return p;
    return nullptr;
}

QorPilotAnim* FindPilot(const QorVehicle& car)
{
    GameServices::Actor* pGroup = car.GetOwner()->FindChild(StringId("ANIMATIONS"));
    for (GameServices::Actor* pCrew : pGroup ? pGroup->GetChildren() : std::vector<GameServices::Actor*>())
        if (auto* p = GameServices::GetComponent<QorPilotAnim>(pCrew))
            return p;
    return nullptr;
}

class BodyProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit(); // a stuck run still ends with what it saw
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        if (!pRace || !pCar || !pReplay)
            return 0;
        QorVehicleMuzzle* pMuzzle = FindMuzzle(*pCar);
        QorPilotAnim* pPilot = FindPilot(*pCar);
        if (!pMuzzle || !pPilot || !pPilot->m_pDriverAutomate)
            return 0;
        g_seen.bFoundParts = true;
        const int iState = pRace->GetState();
        if (iState == Va2Race::STATE_PRESTART && m_iPreviousState != Va2Race::STATE_PRESTART)
            ++m_iRun;
        const bool bBurstStarted = pMuzzle->m_uFlashesShown != m_uFlashes && m_iPreviousPending == 0;
        if (m_iRun == 1 && iState == Va2Race::STATE_RACING && m_iPreviousState == Va2Race::STATE_RACING)
            WatchRacing(*pCar, *pMuzzle, *pPilot, *pReplay, bBurstStarted);
        if (iState == QorRace::STATE_REPLAY && pReplay->IsReplaying())
            WatchReplay(*pPilot, *pReplay, bBurstStarted);
        m_uFlashes = pMuzzle->m_uFlashesShown;
        m_iPreviousPending = pMuzzle->m_iPendingFlashes;
        m_iPreviousGear = pCar->GetCurrentGear();
        m_fPreviousDirection = pPilot->m_fGearAnimDirection;
        m_iPreviousState = iState;
        return 0;
    }

private:
    void WatchRacing(QorVehicle& car, QorVehicleMuzzle& muzzle, QorPilotAnim& pilot, const QorReplayManager& replay,
                     bool bBurstStarted)
    {
        ++g_seen.iRacingFrames;
        const int iGear = car.GetCurrentGear();
        if (iGear != m_iPreviousGear && iGear > 2 && m_iPreviousGear > 1)
            ++g_seen.iGearChanges;
        if (bBurstStarted) {
            ++g_seen.iBursts;
            g_seen.iBurstsOnAGearChange += iGear != m_iPreviousGear ? 1 : 0;
        }
        if (muzzle.IsFlameVisible()) {
            ++g_seen.iLitFlameFrames;
            g_seen.iLitFlameWithLight += muzzle.m_pLight && muzzle.m_pLight->GetIntensity() > 0.f ? 1 : 0;
        }
        // the driver follows the car's controller, turned the other way (its post-manage read
        // it in this frame or, before this check ran, in the last one)
        Va2Controller* pController = GetComponent<Va2Controller>(car.GetOwner());
        const float fInput = pController ? -pController->GetSteering() : 0.f;
        g_seen.iSteeringFrames += pilot.m_fSteering == fInput || pilot.m_fSteering == m_fPreviousInput ? 1 : 0;
        m_fPreviousInput = fInput;
        const Anim::Automate::Order* pBody = pilot.m_pDriverAutomate->GetAutomate()->GetCurrentOrder(0);
        if (std::fabs(pilot.m_fSteering) > 0.3f && pBody && m_iSteadySide == (pilot.m_fSteering > 0.f ? 1 : -1)) {
            ++g_seen.iTurnFrames;
            const char* pSide = pilot.m_fSteering > 0.f ? "TURN_LEFT" : "TURN_RIGHT";
            g_seen.iTurnOnItsSide += pBody->GetState() == StringId(pSide) ? 1 : 0;
        }
        // the side counts as steady after half a second on it (the other turn unwinds first)
        const int iSide = pilot.m_fSteering > 0.3f ? 1 : (pilot.m_fSteering < -0.3f ? -1 : 0);
        m_iSideFrames = iSide == m_iLastSide ? m_iSideFrames + 1 : 0;
        m_iLastSide = iSide;
        m_iSteadySide = m_iSideFrames >= 30 ? iSide : 0;
        if (pilot.m_fGearAnimDirection != 0.f && m_fPreviousDirection != pilot.m_fGearAnimDirection)
            ++g_seen.iGearHandStarts;
        if (replay.GetState() == QorReplayManager::STATE_RECORD)
            g_seen.liveSteering[static_cast<int>(std::lround(replay.GetRecordTime() * 1000.f))] = pilot.m_fSteering;
    }

    void WatchReplay(QorPilotAnim& pilot, const QorReplayManager& replay, bool bBurstStarted)
    {
        ++g_seen.iReplayFrames;
        g_seen.iReplayBursts += bBurstStarted ? 1 : 0;
        // the live steering around the replay's time
        const int iTime = static_cast<int>(std::lround(replay.GetReplayTime()));
        auto it = g_seen.liveSteering.upper_bound(iTime);
        if (it == g_seen.liveSteering.begin() || it == g_seen.liveSteering.end())
            return;
        const float fAfter = it->second;
        const float fBefore = std::prev(it)->second;
        const float fLo = std::min(fBefore, fAfter) - 0.005f, fHi = std::max(fBefore, fAfter) + 0.005f;
        const float fValue = pilot.m_fSteering;
        g_seen.replaySteeringErrors.push_back(fValue < fLo ? fLo - fValue : (fValue > fHi ? fValue - fHi : 0.f));
    }

    int m_iFrame = 0;
    int m_iRun = 0;
    int m_iPreviousState = -1;
    int m_iPreviousGear = 1;
    int m_iPreviousPending = 0;
    uint32_t m_uFlashes = 0;
    float m_fPreviousDirection = 0.f;
    int m_iLastSide = 0, m_iSideFrames = 0, m_iSteadySide = 0;
    float m_fPreviousInput = 0.f;
};

class QorStageBody : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        s_iResult = TestSupport::RunProbedScript<BodyProbe>(
            "qor_stage_body", "dofile('" + kData + "/scripts/quick_stage.lua')\n", kFrames, &s_sLog);
    }
    static void ExpectRan()
    {
        ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
        ASSERT_TRUE(g_seen.bFoundParts) << "the sample car carries an exhaust and a driver";
        ASSERT_GT(g_seen.iRacingFrames, 600);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageBody, BackFireBurstsStartOnTheDrivesGearChangesAndAgainInTheReplay)
{
    ExpectRan();
    EXPECT_GE(g_seen.iGearChanges, 3);
    EXPECT_GE(g_seen.iBursts, 1);
    EXPECT_EQ(g_seen.iBurstsOnAGearChange, g_seen.iBursts) << "a burst starts only on a gear change";
    EXPECT_LE(g_seen.iBursts, g_seen.iGearChanges);
    EXPECT_GT(g_seen.iLitFlameFrames, 0);
    EXPECT_EQ(g_seen.iLitFlameWithLight, g_seen.iLitFlameFrames) << "a shown flame lights its light";
    ASSERT_GT(g_seen.iReplayFrames, 600);
    EXPECT_GE(g_seen.iReplayBursts, 1) << "the replay flashes again from the recorded gear changes";
}

TEST_F(QorStageBody, TheDriverSteersWithTheCarShiftsWithItAndTheReplayGivesTheSteeringBack)
{
    ExpectRan();
    // (the first racing frame compares with the countdown's last input)
    EXPECT_GE(g_seen.iSteeringFrames, g_seen.iRacingFrames - 1) << "the driver's steering is minus the controller's";
    ASSERT_GT(g_seen.iTurnFrames, 60) << "the scripted drive steers clearly for a while";
    EXPECT_GE(g_seen.iTurnOnItsSide, g_seen.iTurnFrames * 95 / 100);
    EXPECT_GE(g_seen.iGearHandStarts, 2);
    ASSERT_GT(g_seen.replaySteeringErrors.size(), 600u);
    std::vector<float> errors = g_seen.replaySteeringErrors;
    std::sort(errors.begin(), errors.end());
    EXPECT_LE(errors[errors.size() / 2], 0.002f);
    EXPECT_LE(errors[errors.size() * 95 / 100], 0.05f);
}
