// The sample car's surface particles through the quick stage's scripted drive in the rain:
// the car's component starts with the game's effect pool, the tarmac start throws spray
// behind the wheels and smokes where the car brakes hard, the gravel raises its dust trail
// and stones, and the snow its smoke and trail. Every running effect hangs under the car.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/render/ParticleEffects.h"
#include "platform/render/WeatherRenderer.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 330;
constexpr uint32_t kTarmac = 0x400000;
constexpr uint32_t kGravel = 0x800000;
constexpr uint32_t kSnow = 0x1000000;

struct Seen {
    bool bComponent = false;       // the player's car carries the surface effects
    bool bLaidOut = false;         // its start found the wheels and the pool
    bool bPoolLoaded = false;
    bool bDryWeatherAtStart = false; // the level's weather renderer, dry under the clear sky
    bool bFinished = false;
    int iRacingFrames = 0;
    int iBrakeSmoke = 0;     // frames with brake smoke at a braking wheel on tarmac
    int iSpray = 0;          // frames with wet-road spray at a wheel on tarmac
    int iTarmacFrames = 0;   // frames with all four wheels on tarmac
    int iGravelFrames = 0;   // frames with both rear wheels on gravel
    int iGravelTrail = 0;    // ... with the dust trail behind
    int iGravelStones = 0;   // ... with stones thrown by a rear wheel
    int iSnowFrames = 0;     // frames with both rear wheels on snow
    int iSnowSmoke = 0;      // ... with rear wheel smoke
    int iSnowTrail = 0;
    int iStrayInstances = 0; // running slots not under the car's node
    int iBadPower = 0;       // "Power" not a finite number
    int iSlidingTurns = 0;   // frames with a drift burst on loose ground
};
Seen g_seen;

class SurfaceFxProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar)
            return 0;
        auto* pFx = GameServices::GetComponent<QorVehicleSurfaceFx>(pCar->GetOwner());
        g_seen.bComponent = pFx != nullptr;
        if (!pFx)
            return 0;
        if (pRace->GetState() == Va2Race::STATE_FINISHED)
            g_seen.bFinished = true;
        if (pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        if (g_seen.iRacingFrames++ == 0)
            StartTheRain(*pFx);

        const auto flags = [pFx](int w) { return pFx->GetContactFlags(w); };
        const bool bAllTarmac = (flags(0) & flags(1) & flags(2) & flags(3) & kTarmac) != 0;
        const bool bRearGravel = (flags(2) & flags(3) & kGravel) != 0;
        const bool bRearSnow = (flags(2) & flags(3) & kSnow) != 0;
        const auto running = [pFx](int iSlot) { return pFx->GetEmitter(iSlot) != nullptr; };

        for (int w = 0; w < 4; ++w)
            if (running(w) && pFx->m_bBraking && (flags(w) & kTarmac)) {
                ++g_seen.iBrakeSmoke;
                break;
            }
        if (bAllTarmac) {
            ++g_seen.iTarmacFrames;
            if (running(12) || running(13) || running(14) || running(15))
                ++g_seen.iSpray;
        }
        if (bRearGravel) {
            ++g_seen.iGravelFrames;
            g_seen.iGravelTrail += running(17) ? 1 : 0;
            g_seen.iGravelStones += running(23) || running(24) ? 1 : 0;
        }
        if (bRearSnow) {
            ++g_seen.iSnowFrames;
            g_seen.iSnowSmoke += running(19) || running(20) ? 1 : 0;
            g_seen.iSnowTrail += running(17) ? 1 : 0;
        }
        g_seen.iSlidingTurns += running(29) || running(27) ? 1 : 0;
        for (int i = 0; i < QorVehicleSurfaceFx::kEmitterCount; ++i) {
            const Graphics::HHParticleEffectInstance* p = pFx->m_apEmitters[i].Get();
            if (!p || !p->Running())
                continue;
            if (p->GetParentNode() != pCar->GetOwner()->GetNode())
                ++g_seen.iStrayInstances;
            if (!std::isfinite(p->GetAttribute("Power")))
                ++g_seen.iBadPower;
        }
        return 0;
    }

private:
    // The stage loaded under a clear sky; from the start on it rains hard.
    static void StartTheRain(QorVehicleSurfaceFx& fx)
    {
        g_seen.bLaidOut = fx.IsLaidOut();
        g_seen.bPoolLoaded = QorVehicleFxPool::s_pInstance && QorVehicleFxPool::s_pInstance->IsLoaded();
        Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance();
        g_seen.bDryWeatherAtStart = pWeather && pWeather->GetRainAmount() == 0.f && !QorVehicleSurfaceFx::IsWetWeather();
        if (pWeather)
            pWeather->SetRainAmount(1.f);
        QorRaceManager::s_pSingletonInstance->m_Weather = QorWeather::StrongPrecipitations;
    }

    int m_iFrame = 0;
};

class QorStageSurfaceFx : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<SurfaceFxProbe>("qor_stage_surface_fx", sScript, kFrames, &s_sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageSurfaceFx, TheDriveThrowsUpWhatEachGroundGives)
{
    ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    ASSERT_TRUE(g_seen.bFinished);
    ASSERT_TRUE(g_seen.bComponent) << "the sample car carries the surface effects";
    EXPECT_TRUE(g_seen.bPoolLoaded) << "the game made and loaded the effect pool";
    EXPECT_TRUE(g_seen.bLaidOut) << "the component found its wheels and the pool at its start";
    EXPECT_TRUE(g_seen.bDryWeatherAtStart) << "the level showed the race's clear weather";
    EXPECT_EQ(s_sLog.find("QorVehicleSurfaceFx"), std::string::npos) << "no error of the component";

    // tarmac start in the rain: spray most of the time, smoke where the brakes bite
    ASSERT_GT(g_seen.iTarmacFrames, 600);
    EXPECT_GT(g_seen.iSpray, g_seen.iTarmacFrames * 9 / 10);
    EXPECT_GT(g_seen.iBrakeSmoke, 0) << "the car brakes hard somewhere on the tarmac";
    // gravel: the dust trail and the stones nearly all the way
    ASSERT_GT(g_seen.iGravelFrames, 600);
    EXPECT_GT(g_seen.iGravelTrail, g_seen.iGravelFrames * 9 / 10);
    EXPECT_GT(g_seen.iGravelStones, g_seen.iGravelFrames * 9 / 10);
    // snow: wheel smoke and the trail
    ASSERT_GT(g_seen.iSnowFrames, 600);
    EXPECT_GT(g_seen.iSnowSmoke, g_seen.iSnowFrames * 9 / 10);
    EXPECT_GT(g_seen.iSnowTrail, g_seen.iSnowFrames * 9 / 10);

    EXPECT_EQ(g_seen.iStrayInstances, 0);
    EXPECT_EQ(g_seen.iBadPower, 0);
}
