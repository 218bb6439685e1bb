// The sample car heard through the whole quick stage (the run of tools/run-game.sh): a probe
// among the game managers reads the headless audio driver's record every frame while the car
// races. The engine's speed and load follow the car's engine, the gear clunks play on the
// frames the gearbox shifts, the brake sounds while the car brakes and only then, the tyres
// squeal in the corners, the tyre sound changes from tarmac to gravel to snow where the road
// does, and the landing of the crest jump or a knock plays its event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/AudioDriver.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/BaseObject.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using Brenmor::Audio::AudioDriver;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 660;
const std::string kCarFolder = "FX/Cars/SampleRallyCar/";

// What the probe heard.
struct Heard {
    int iRacingFrames = 0;
    int iEngineFrames = 0;          // frames with the engine loop fed
    float fMaxRpmError = 0.f;       // |"EngineRPM" - engine speed ratio| / ratio, beyond the slip wobble
    float fMaxLoadError = 0.f;      // |"EngineLoad" - (throttle - revs / 4)| in gear
    float fMinRpm = 10.f, fMaxRpm = 0.f;
    int iShiftsUp = 0, iShiftsDown = 0;
    int iShiftMismatches = 0;       // a shift without its clunk, or a clunk without a shift
    int iBrakingFrames = 0, iSilentBrakeFrames = 0; // braking hard at speed; of them, the brake silent
    int iBrakeWithoutBraking = 0;   // the brake heard with neither pedal nor handbrake
    int iSlidingFrames = 0, iSilentSlideFrames = 0; // tyres sliding sideways; of them, no slip heard
    float fMaxLateralSlip = 0.f;    // rad, largest wheel slip angle seen
    std::vector<int32_t> surfaces;  // tyre sound slots in the order they came, while racing
    std::set<std::string> impacts;  // impact and plate-hit events started
    int iWindFrames = 0;
    float fMaxWindError = 0.f;      // |"CameraSpeed" - forward speed / top speed|
};

Heard g_heard;

// An instance the car started in this frame's updates: the driver has not advanced it yet.
bool JustStarted(uint32_t uInstance)
{
    const Audio::AudioInstanceInfo* pInfo = AudioDriver::GetInstance()->GetInstanceInfo(uInstance);
    return pInfo && pInfo->iState == Audio::AUDIO_STATE_PLAYING && pInfo->fElapsed == 0.f;
}

float Parameter(uint32_t uInstance, const char* pName, float fDefault = -1.f)
{
    const Audio::AudioInstanceInfo* pInfo = AudioDriver::GetInstance()->GetInstanceInfo(uInstance);
    if (!pInfo)
        return fDefault;
    auto it = pInfo->parameters.find(pName);
    return it != pInfo->parameters.end() ? it->second : fDefault;
}

class SoundProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit(); // a stuck run still ends with what it heard
        AudioDriver* pAudio = AudioDriver::GetInstance();
        WatchStarts(*pAudio);
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar || !pCar->m_pSnd || pRace->GetState() != Va2Race::STATE_RACING ||
            !pCar->m_pVehicleSDK->m_pVehicle) {
            m_iLastGear = -1;
            return 0;
        }
        ++g_heard.iRacingFrames;
        const QorVehicleSnd& snd = *pCar->m_pSnd;
        const VA2VehicleSDK& sdk = *pCar->m_pVehicleSDK;
        const Vehicle::PxVehicleDrive4W& drive = *sdk.m_pVehicle;
        const Vehicle::PxVehicleDriveDynData& dyn = drive.mDriveDynData;
        const float fRevs = dyn.mEnginespeed / drive.mDriveSimData.getEngineData().mMaxOmega;
        const float fThrottle = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_ACCEL);
        const float fBrake = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_BRAKE);
        const float fHandbrake = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE);
        const int iGear = static_cast<int>(dyn.getCurrentGear());
        const float fSpeed = sdk.GetForwardSpeed();

        // engine: speed within the slip wobble (5 % at most, 20 % random on top), load exact in gear
        const uint32_t uEngine = snd.m_auEventInstances[Va2VehicleSnd::SLOT_ENGINE_FRONT];
        const float fRpm = Parameter(uEngine, "EngineRPM");
        if (fRpm >= 0.f) {
            ++g_heard.iEngineFrames;
            g_heard.fMinRpm = std::min(g_heard.fMinRpm, fRpm);
            g_heard.fMaxRpm = std::max(g_heard.fMaxRpm, fRpm);
            if (fRevs > 0.05f)
                g_heard.fMaxRpmError = std::max(g_heard.fMaxRpmError, std::fabs(fRpm - fRevs) / fRevs);
            if (iGear != 1)
                g_heard.fMaxLoadError =
                    std::max(g_heard.fMaxLoadError, std::fabs(Parameter(uEngine, "EngineLoad") - (fThrottle - 0.25f * fRevs)));
        }

        // shifts: a clunk on the frame the gearbox changes, never otherwise (neutral is no gear)
        if (iGear != 1) {
            const bool bUp = m_iLastGear >= 0 && iGear > m_iLastGear;
            const bool bDown = m_iLastGear >= 0 && iGear < m_iLastGear;
            g_heard.iShiftsUp += bUp ? 1 : 0;
            g_heard.iShiftsDown += bDown ? 1 : 0;
            const bool bUpHeard = JustStarted(snd.m_auEventInstances[Va2VehicleSnd::SLOT_GEAR_UP_FRONT]) &&
                                  JustStarted(snd.m_auEventInstances[Va2VehicleSnd::SLOT_GEAR_UP_EXHAUST]);
            const bool bDownHeard = JustStarted(snd.m_auEventInstances[Va2VehicleSnd::SLOT_GEAR_DOWN_FRONT]) &&
                                    JustStarted(snd.m_auEventInstances[Va2VehicleSnd::SLOT_GEAR_DOWN_EXHAUST]);
            if (m_iLastGear >= 0 && (bUp != bUpHeard || bDown != bDownHeard))
                ++g_heard.iShiftMismatches;
            m_iLastGear = iGear;
        }

        // brake
        const float fBrakeHeard = Parameter(snd.m_auEventInstances[Va2VehicleSnd::SLOT_BRAKE], "BrakeIntensity", 0.f);
        if (fBrake > 0.2f && fSpeed > 5.f) {
            ++g_heard.iBrakingFrames;
            g_heard.iSilentBrakeFrames += fBrakeHeard < 0.01f ? 1 : 0;
        }
        if (fBrake == 0.f && fHandbrake == 0.f && fBrakeHeard > 0.f)
            ++g_heard.iBrakeWithoutBraking;

        // tyres: the current surface sound and its slip
        const int32_t iSurface = snd.m_iCurrentSurfaceEvent;
        if (iSurface != Va2VehicleSnd::kNoSurfaceEvent && (g_heard.surfaces.empty() || g_heard.surfaces.back() != iSurface))
            g_heard.surfaces.push_back(iSurface);
        float fMaxLateral = 0.f;
        for (const Vehicle::PxWheelQueryResult& r : sdk.m_wheelQueryResults)
            fMaxLateral = std::max(fMaxLateral, std::fabs(r.lateralSlip));
        g_heard.fMaxLateralSlip = std::max(g_heard.fMaxLateralSlip, fMaxLateral);
        if (iSurface != Va2VehicleSnd::kNoSurfaceEvent && fMaxLateral > 0.02f && fSpeed > 10.f) {
            ++g_heard.iSlidingFrames;
            const float fSlip = Parameter(snd.m_auEventInstances[iSurface], "WheelLatSlip", 0.f);
            g_heard.iSilentSlideFrames += fSlip < 1e-3f ? 1 : 0;
        }

        // the camera wind of the followed car
        const uint32_t uWind = snd.m_auEventInstances[Va2VehicleSnd::SLOT_CAMERA_WIND];
        const float fWind = Parameter(uWind, "CameraSpeed");
        if (fWind >= 0.f && Parameter(uWind, "CameraType") != 2.f) {
            ++g_heard.iWindFrames;
            const float fExpected = std::clamp(fSpeed / sdk.GetTopSpeed(), 0.f, 1.f);
            // in the ford the sound heard the speed before the water's drag took s / 500 m/s off
            const float fBeforeDrag = std::clamp((fSpeed + fSpeed * 3.6f / 500.f) / sdk.GetTopSpeed(), 0.f, 1.f);
            g_heard.fMaxWindError = std::max(
                g_heard.fMaxWindError, std::min(std::fabs(fWind - fExpected), std::fabs(fWind - fBeforeDrag)));
        }
        return 0;
    }

private:
    // Impact and plate-hit starts since the last frame (the record keeps its latest entries).
    void WatchStarts(const AudioDriver& audio)
    {
        const std::vector<std::string> started = audio.GetStartedEvents();
        const size_t uFrom = started.size() >= m_uSeen ? m_uSeen : 0; // shrunk: the record dropped its oldest half
        for (size_t i = uFrom; i < started.size(); ++i)
            if (started[i].rfind("FX/Common/Impact/Impact", 0) == 0 || started[i] == "FX/Common/Plate/PlateHit")
                g_heard.impacts.insert(started[i]);
        m_uSeen = started.size();
    }

    int m_iFrame = 0;
    int m_iLastGear = -1;
    size_t m_uSeen = 0;
};

class QorStageCarSound : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_heard = Heard();
        const std::string sScript = "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<SoundProbe>("qor_stage_car_sound", sScript, kFrames, &s_sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageCarSound, TheCarIsHeardAsItDrivesThroughTheQuickStage)
{
    ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    ASSERT_NE(s_sLog.find("quick stage: back in the menus; done"), std::string::npos)
        << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    EXPECT_NE(s_sLog.find("QorVehicleSnd: Loading DATA:/SOUNDS/SampleRallyCar.bank"), std::string::npos);
    std::printf("racing %d frames; engine %d frames, rpm %.3f..%.3f, rpm error <= %.3f, load error <= %.4f; shifts up "
                "%d down %d, mismatches %d; braking %d (silent %d), brake without braking %d; sliding %d (silent %d); "
                "max slip angle %.3f; wind %d frames, error <= %.4f; surfaces",
                g_heard.iRacingFrames, g_heard.iEngineFrames, g_heard.fMinRpm, g_heard.fMaxRpm, g_heard.fMaxRpmError,
                g_heard.fMaxLoadError, g_heard.iShiftsUp, g_heard.iShiftsDown, g_heard.iShiftMismatches,
                g_heard.iBrakingFrames, g_heard.iSilentBrakeFrames, g_heard.iBrakeWithoutBraking,
                g_heard.iSlidingFrames, g_heard.iSilentSlideFrames, g_heard.fMaxLateralSlip, g_heard.iWindFrames, g_heard.fMaxWindError);
    for (int32_t i : g_heard.surfaces)
        std::printf(" %d", i);
    std::printf("; impacts");
    for (const std::string& s : g_heard.impacts)
        std::printf(" %s", s.c_str());
    std::printf("\n");

    // two runs of about four minutes
    EXPECT_GT(g_heard.iRacingFrames, 20000);
    EXPECT_GT(g_heard.iEngineFrames, g_heard.iRacingFrames - 10) << "the engine is heard all the way";
    EXPECT_LT(g_heard.fMinRpm, 0.3f);
    EXPECT_GT(g_heard.fMaxRpm, 0.6f) << "the engine revs up and down";
    EXPECT_LE(g_heard.fMaxRpmError, 0.05f * 1.2f + 1e-3f);
    EXPECT_LE(g_heard.fMaxLoadError, 1e-4f);

    EXPECT_GE(g_heard.iShiftsUp, 6) << "first to fourth, twice";
    EXPECT_GE(g_heard.iShiftsDown, 2);
    EXPECT_EQ(g_heard.iShiftMismatches, 0);

    EXPECT_GT(g_heard.iBrakingFrames, 0) << "the drive brakes for the bends";
    EXPECT_EQ(g_heard.iSilentBrakeFrames, 0);
    EXPECT_EQ(g_heard.iBrakeWithoutBraking, 0);
    EXPECT_GT(g_heard.iSlidingFrames, 60) << "the tyres slide in the bends";
    EXPECT_EQ(g_heard.iSilentSlideFrames, 0);

    // the road's surfaces in order in each run (a wheel may touch another ground at an edge)
    const std::vector<int32_t> kRoad = {Va2VehicleSnd::SLOT_TIRES_ASPHALT, Va2VehicleSnd::SLOT_TIRES_GRAVEL,
                                        Va2VehicleSnd::SLOT_TIRES_SNOW};
    size_t uNext = 0;
    int iRuns = 0;
    for (int32_t iSurface : g_heard.surfaces) {
        if (iSurface == kRoad[uNext] && ++uNext == kRoad.size()) {
            ++iRuns;
            uNext = 0;
        }
    }
    EXPECT_EQ(iRuns, 2) << "tarmac, gravel and snow in both runs";

    EXPECT_FALSE(g_heard.impacts.empty()) << "a landing or a knock is heard";
    EXPECT_GT(g_heard.iWindFrames, 20000) << "the followed car's wind";
    EXPECT_LE(g_heard.fMaxWindError, 1e-4f);
}
