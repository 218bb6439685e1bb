// The quick stage run at the hour and in the weather a script chooses (QuickStage.TimeOfDay and
// QuickStage.Weather, the run of tools/run-game.sh with them set): a probe among the game
// managers looks at the player's car two seconds into the race. In the evening of the sample
// rally (a night rally) the stage's clock reads 18:00, the car's beam level is 4 and its low and
// high beams and their light sources are lit, and the road is dry. At noon in strong
// precipitations the clock reads 12:29, the road is soaked: the tyre grips carry wetness 1, the
// friction table's tarmac entries are lowered by the wet tarmac factor, and the tyre sound on
// tarmac takes the wetness; the rain lights the low beams only. A clear noon leaves the lamps dark.
#include <gtest/gtest.h>

#include <string>

#include "game/race/QorRace.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "game/world/QorStageClock.h"
#include "platform/audio/AudioDriver.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/render/Lights.h"
#include "platform/vehicle/VehicleSimData.h"
#include "platform/world/DayTime.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/world/Va2WorldPhysic.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using C = QorVehicleOpticsController;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 60;         // a bound: the probe ends the run once it has looked
constexpr int kRaceMsBeforeLooking = 2000;
constexpr int kTarmac = 0;               // QorSurfaceTypes::TARMAC
constexpr float kWetTarmacFactor = 0.95f; // a tyre grip's grip on wet tarmac

struct Seen {
    bool bLooked = false;
    int iHours = -1, iMinutes = -1;
    int iBeamLevel = -1;
    bool bLowOn = false, bHighOn = false;
    float fLowSpot = -1.f;              // the left low-beam spot's intensity
    float fGripWetness = -1.f;          // the front-left tyre grip's
    float fTarmacRatio = -1.f;          // tarmac entry / (surface friction x tyre friction x (1 - wear))
    float fAsphaltWetness = -1.f;       // "Wetness" of the asphalt tyre sound, last heard
};
Seen g_seen;

float LowSpotIntensity(const C& lights)
{
    const Va2FrontOptic* pUnit = lights.m_FrontLeft.m_units.empty() ? nullptr : &lights.m_FrontLeft.m_units.front();
    return pUnit && pUnit->m_pLowSpot ? pUnit->m_pLowSpot->GetIntensity() : -1.f;
}

class NightAndRainProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        if (const auto* pSnd = GameServices::GetComponent<QorVehicleSnd>(pCar->GetOwner());
            pSnd && pSnd->m_iCurrentSurfaceEvent == QorVehicleSnd::SLOT_TIRES_ASPHALT) {
            const Audio::AudioInstanceInfo* pInfo = Audio::AudioDriver::GetInstance()->GetInstanceInfo(
                pSnd->m_auEventInstances[QorVehicleSnd::SLOT_TIRES_ASPHALT]);
            if (pInfo && pInfo->parameters.count("Wetness"))
                g_seen.fAsphaltWetness = pInfo->parameters.at("Wetness");
        }
        if (g_seen.bLooked || pRace->GetRaceTime() < kRaceMsBeforeLooking)
            return 0;
        g_seen.bLooked = true;
        if (const GameServices::DayTime* pClock = QorStageClock::FindLevelClock()) {
            g_seen.iHours = pClock->GetHours();
            g_seen.iMinutes = pClock->GetMinutes();
        }
        g_seen.iBeamLevel = pCar->m_iBeamLevel;
        if (const C* pLights = GameServices::GetComponent<C>(pCar->GetOwner())) {
            g_seen.bLowOn = pLights->m_FrontLeft.m_abOn[C::FRONT_LOW];
            g_seen.bHighOn = pLights->m_FrontLeft.m_abOn[C::FRONT_HIGH];
            g_seen.fLowSpot = LowSpotIntensity(*pLights);
        }
        const VA2VehicleSDK* pSDK = pCar->m_pVehicleSDK;
        const auto* pGrip = pSDK ? dynamic_cast<const QorTyreGrip*>(pSDK->m_apTyreGrips[0]) : nullptr;
        const Va2WorldPhysic* pWorld = Va2WorldPhysic::s_pInstance;
        if (pGrip && pWorld && pSDK->m_pFrictionPairs) {
            g_seen.fGripWetness = pGrip->m_fWetness;
            // the front-left wheel's tarmac tyre: entry 0 of the table's first block
            const float fDry = pWorld->GetSurfaceFriction(kTarmac) * pGrip->GetFriction(0, kTarmac) *
                               (1.f - pGrip->GetWear(0, kTarmac));
            if (fDry > 0.f)
                g_seen.fTarmacRatio = pSDK->m_pFrictionPairs->getTypePairFriction(kTarmac, 0) / fDry;
        }
        m_iQuitAt = m_iFrame + 30;
        return 0;
    }
    int OnPostUpdate(Game::GameContext*) override
    {
        if (m_iQuitAt > 0 && m_iFrame >= m_iQuitAt)
            Game::GameEngine::s_pInstance->RequestQuit();
        return 0;
    }

private:
    int m_iFrame = 0;
    int m_iQuitAt = 0;
};

Seen RunStage(const char* pTimeOfDay, const char* pWeather, std::string* pLog)
{
    g_seen = Seen();
    const std::string sScript = std::string("QuickStage = {DriveOnly = true, TimeOfDay = '") + pTimeOfDay +
                                "', Weather = '" + pWeather + "'}\n" + "dofile('" + kData +
                                "/scripts/quick_stage.lua')\n";
    const int iResult = TestSupport::RunProbedScript<NightAndRainProbe>(
        std::string("qor_night_rain_") + pTimeOfDay + pWeather, sScript, kFrames, pLog);
    EXPECT_EQ(0, iResult) << pLog->substr(pLog->size() > 3000 ? pLog->size() - 3000 : 0);
    return g_seen;
}

} // namespace

TEST(QorStageNightAndRain, AnEveningStageIsDarkAndDryItsHeadLampsLit)
{
    std::string sLog;
    const Seen seen = RunStage("Evening", "Clear", &sLog);
    ASSERT_TRUE(seen.bLooked) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    EXPECT_EQ(18, seen.iHours);
    EXPECT_EQ(0, seen.iMinutes);
    EXPECT_EQ(4, seen.iBeamLevel);
    EXPECT_TRUE(seen.bLowOn);
    EXPECT_TRUE(seen.bHighOn);
    EXPECT_GT(seen.fLowSpot, 0.f) << "the low-beam spot shines";
    EXPECT_EQ(0.f, seen.fGripWetness);
    EXPECT_FLOAT_EQ(1.f, seen.fTarmacRatio);
    EXPECT_EQ(0.f, seen.fAsphaltWetness);
}

TEST(QorStageNightAndRain, ARainyNoonSoaksTheRoadAndLightsTheLowBeams)
{
    std::string sLog;
    const Seen seen = RunStage("Noon", "StrongPrecipitations", &sLog);
    ASSERT_TRUE(seen.bLooked) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    EXPECT_EQ(12, seen.iHours);
    EXPECT_EQ(29, seen.iMinutes);
    EXPECT_EQ(3, seen.iBeamLevel);
    EXPECT_TRUE(seen.bLowOn);
    EXPECT_FALSE(seen.bHighOn);
    EXPECT_EQ(1.f, seen.fGripWetness);
    EXPECT_FLOAT_EQ(kWetTarmacFactor, seen.fTarmacRatio);
    EXPECT_EQ(1.f, seen.fAsphaltWetness);
}

TEST(QorStageNightAndRain, AClearNoonLeavesTheHeadLampsDark)
{
    std::string sLog;
    const Seen seen = RunStage("Noon", "Clear", &sLog);
    ASSERT_TRUE(seen.bLooked) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    EXPECT_EQ(12, seen.iHours);
    EXPECT_EQ(0, seen.iBeamLevel);
    EXPECT_FALSE(seen.bLowOn);
    EXPECT_FALSE(seen.bHighOn);
    EXPECT_EQ(0.f, seen.fLowSpot);
    EXPECT_EQ(0.f, seen.fGripWetness);
}
