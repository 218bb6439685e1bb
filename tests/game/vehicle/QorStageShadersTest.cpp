// The sample car's body shaders through the whole quick stage (the run of tools/run-game.sh):
// a probe among the game managers watches the player's car every frame. The car paints with
// its own copy of the paint file; the paint's dirt coat follows the car's dirt as it gathers
// on the stage's gravel; the stage's grass leaves the placeholder dirt textures; the camera
// button's mounted views hide the cabin driver's head in the cockpit view only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "game/enums/QorMenuEnums.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/render/Material.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 90; // the first run's first minute and a half, camera presses included
constexpr float kHalfPi = 1.57079633f;

struct Seen {
    bool bOwnPaint = false;          // the body holds a copy, not the shared file's material
    bool bPlaceholders = false;      // the grass stage kept the FAKE dirt textures
    size_t uTyres = 0;               // tyre materials of the front left wheel
    int iRacingFrames = 0;
    int iCoatFrames = 0;             // the paint's coat is sin(dirt x pi/2) of this or the last frame's dirt
    float fMostDirt = 0.f;
    int iCockpitFrames = 0, iCockpitHeadHidden = 0;
    int iOtherFrames = 0, iOtherHeadShown = 0;
    std::set<int> views;
};
Seen g_seen;

class ShadersProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        QorVehicleShaders* pShaders = pCar ? pCar->m_pShaders : nullptr;
        if (!pRace || !pShaders || !pShaders->m_pBodyMesh || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        const Graphics::Material* pPaint = pShaders->m_pBodyMesh->GetMaterial(0);
        if (g_seen.iRacingFrames++ == 0) {
            const StrongPtr<Graphics::Material> pShared =
                Graphics::LoadSharedMaterial("models/cars/materials/sample_body_paint.pma");
            g_seen.bOwnPaint = pPaint && pShared && pPaint != pShared.Get() &&
                               pPaint->GetEffectName() == StringId("VEHICULEPAINTMASK");
            const Graphics::MaterialTextureSlot* pSlot = pPaint ? pPaint->FindTextureSlot(StringId("DirtMap")) : nullptr;
            g_seen.bPlaceholders = pSlot && pSlot->sPath.find("FAKE") != std::string::npos;
            g_seen.uTyres = pShaders->m_wheelGroups[0].m_materials.size();
        }
        Math::Vector4 param;
        if (pPaint && pPaint->GetDefinition().GetVector(StringId("ColorParam"), param)) {
            const float fDirt = std::clamp(pCar->m_fDirtRatio, 0.f, 1.f);
            // the probe may run before or after the car's frame: either dirt value will do
            if (std::fabs(param.z - std::sin(fDirt * kHalfPi)) < 1e-5f ||
                std::fabs(param.z - std::sin(m_fLastDirt * kHalfPi)) < 1e-5f)
                ++g_seen.iCoatFrames;
            g_seen.fMostDirt = std::max(g_seen.fMostDirt, fDirt);
            m_fLastDirt = fDirt;
        }
        const int iView = pShaders->GetCameraView();
        g_seen.views.insert(iView);
        if (pShaders->m_pDriverHead) {
            const bool bShown = pShaders->m_pDriverHead->IsVisible();
            if (iView == QorGameCameraViewId::Cockpit) {
                ++g_seen.iCockpitFrames;
                g_seen.iCockpitHeadHidden += bShown ? 0 : 1;
            } else {
                ++g_seen.iOtherFrames;
                g_seen.iOtherHeadShown += bShown ? 1 : 0;
            }
        }
        return 0;
    }

private:
    int m_iFrame = 0;
    float m_fLastDirt = 0.f;
};

} // namespace

TEST(QorStageShaders, TheSampleCarsPaintFollowsItsDirtAndItsViewsOnTheQuickStage)
{
    g_seen = Seen();
    std::string sLog;
    const int iResult = TestSupport::RunProbedScript<ShadersProbe>(
        "qor_stage_shaders", "dofile('" + kData + "/scripts/quick_stage.lua')\n", kFrames, &sLog);
    ASSERT_EQ(0, iResult) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    SCOPED_TRACE("racing " + std::to_string(g_seen.iRacingFrames) + ", coat " + std::to_string(g_seen.iCoatFrames) +
                 ", most dirt " + std::to_string(g_seen.fMostDirt) + ", cockpit " +
                 std::to_string(g_seen.iCockpitFrames) + " (head hidden " + std::to_string(g_seen.iCockpitHeadHidden) +
                 "), other views " + std::to_string(g_seen.iOtherFrames) + " (head shown " +
                 std::to_string(g_seen.iOtherHeadShown) + "), views " + std::to_string(g_seen.views.size()));
    ASSERT_GT(g_seen.iRacingFrames, 1200);
    EXPECT_TRUE(g_seen.bOwnPaint);
    EXPECT_TRUE(g_seen.bPlaceholders);
    EXPECT_EQ(1u, g_seen.uTyres);
    // the car gathers dirt on the gravel, and the paint's coat follows it every frame
    EXPECT_GT(g_seen.fMostDirt, 0.05f);
    EXPECT_EQ(g_seen.iRacingFrames, g_seen.iCoatFrames);
    // the camera button steps through the mounted views; the cabin driver's head goes only in the cockpit
    EXPECT_GE(g_seen.views.size(), 3u);
    EXPECT_GT(g_seen.iCockpitFrames, 30);
    EXPECT_EQ(g_seen.iCockpitFrames, g_seen.iCockpitHeadHidden);
    EXPECT_EQ(g_seen.iOtherFrames, g_seen.iOtherHeadShown);
}
