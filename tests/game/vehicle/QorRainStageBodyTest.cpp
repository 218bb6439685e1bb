// The rainy quick stage (data/scripts/rain_stage.lua) as the game runs it: the level load's
// weather reaches the player's car, whose wipers sweep and whose body, glass and paint
// materials carry the rain while it races.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/BaseObject.h"
#include "platform/render/Material.h"
#include "platform/render/SceneGraph.h"
#include "platform/render/WeatherRenderer.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 45;

struct Seen {
    int iRacingFrames = 0;
    float fLevelRain = -1.f;     // the weather renderer's rain while racing
    float fBodyRain = 0.f;       // largest |rain| of "RainParam" on the paint, generic and glass materials
    int iBodyMaterials = 0;      // materials of those groups seen
    float fWiperTravel = 0.f;    // largest turn of the left wiper from its rest angle (rad)
    int iWiperMoves = 0;         // frames whose left wiper angle differs from the frame before
    float fLastAngle = 0.f;
    bool bWipers = false;
};
Seen g_seen;

float WiperAngle(const Graphics::GraphNode* pWiper)
{
    const Math::Vector3& x = pWiper->GetLocalMatrix().xAxis;
    return std::atan2(x.y, x.x);
}

class RainProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar || !pCar->m_pShaders || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        ++g_seen.iRacingFrames;
        if (const Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance())
            g_seen.fLevelRain = pWeather->GetRainAmount();
        const QorVehicleShaders& shaders = *pCar->m_pShaders;
        g_seen.iBodyMaterials = 0;
        for (const QorMaterialGroup* pGroup :
             {static_cast<const QorMaterialGroup*>(&shaders.m_effectGroups[QorVehicleShaders::EFFECT_PAINT]),
              static_cast<const QorMaterialGroup*>(&shaders.m_effectGroups[QorVehicleShaders::EFFECT_GENERIC]),
              static_cast<const QorMaterialGroup*>(&shaders.m_glassGroup)})
            for (const StrongPtr<Graphics::Material>& p : pGroup->m_materials) {
                ++g_seen.iBodyMaterials;
                Math::Vector4 v;
                if (p->GetDefinition().GetVector(StringId("RainParam"), v))
                    g_seen.fBodyRain = std::max(g_seen.fBodyRain, std::fabs(v.y));
            }
        if (shaders.m_pWiperLeft) {
            const float fAngle = WiperAngle(shaders.m_pWiperLeft);
            if (g_seen.bWipers && fAngle != g_seen.fLastAngle)
                ++g_seen.iWiperMoves;
            g_seen.bWipers = true;
            g_seen.fLastAngle = fAngle;
            g_seen.fWiperTravel = std::max(g_seen.fWiperTravel, std::fabs(fAngle - shaders.m_vWiperLimits.x));
        }
        return 0;
    }
};

TEST(QorRainStageBody, TheLevelsRainReachesTheCarsBodyAndSweepsItsWipers)
{
    g_seen = Seen();
    const std::string sScript = "dofile('" + kData + "/scripts/rain_stage.lua')\n";
    std::string sLog;
    const int iResult = TestSupport::RunProbedScript<RainProbe>("qor_rain_stage_body", sScript, kFrames, &sLog);
    ASSERT_EQ(iResult, 0) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_GT(g_seen.iRacingFrames, 60 * 10) << "the car raced";
    EXPECT_EQ(g_seen.fLevelRain, 1.f) << "strong precipitations: the heaviest rain";
    ASSERT_GT(g_seen.iBodyMaterials, 0);
    EXPECT_EQ(g_seen.fBodyRain, 1.f) << "the body's materials carry the rain (outside the cockpit, as -1)";
    ASSERT_TRUE(g_seen.bWipers) << "the sample car has wipers";
    EXPECT_GT(g_seen.fWiperTravel, 1.f) << "the blades sweep out towards their end angle";
    EXPECT_GT(g_seen.iWiperMoves, g_seen.iRacingFrames / 2) << "and keep sweeping";
}

} // namespace
