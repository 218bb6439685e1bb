// The quick stage with seven AI cars and the player's car handed to its AI driver, run by
// data/scripts/quick_stage.lua as a player's run goes (stage card, pause, camera button): the
// player's gearbox wears out as the race starts (its parts' whole life used, as a crowd's
// knocks or a long career use it), and then holds third gear while its driver presses the
// throttle and neutral off it. The AI driver's throttle counts as the
// player's pedal would: the car drives on in third instead of sitting in neutral with its
// engine stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "game/vehicle/wear/QorWearAndTearData.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 80;

struct Seen {
    int iAiFrames = 0;          // racing frames with the player's car in its AI driver's hands
    int iBrokenFrames = 0;      // ... with its gearbox broken
    int iStalledRun = 0;        // current run of frames in neutral at 0 rpm under the AI's throttle
    int iLongestStall = 0;
    int iThirdUnderThrottle = 0; // broken-gearbox frames in third under the AI's throttle
    int iCheckpoints = 0;       // validated by the player's car
};
Seen g_seen;

class GearboxProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
        // the player's car is the first the race manager spawned
        const Va2Vehicle* pCar = pManager && !pManager->m_aVehicles.empty() ? pManager->m_aVehicles.front() : nullptr;
        const VA2VehicleSDK* pSDK = pCar ? pCar->m_pVehicleSDK : nullptr;
        if (!pRace || !pSDK || !pSDK->m_pVehicle || !pCar->m_pRaceStats || pRace->GetState() != Va2Race::STATE_RACING ||
            pCar->GetControl().GetIntValue() != Va2ControlKind::AI)
            return 0;
        g_seen.iCheckpoints = pCar->m_pRaceStats->m_iNbCheckPointValidated;
        if (g_seen.iAiFrames++ == 0) {
            // the gearbox's parts worn out: the wear manager fails the gearbox from its parts
            if (auto* pWear = GameServices::GetComponent<QorWearAndTearManager>(pCar->GetOwner())) {
                auto& parts = pWear->m_MechaPartLifeFactory;
                for (uint32_t u = 0; u < parts.GetCount(); ++u) {
                    MechaPartLife* pPart = parts.GetElementAt(u);
                    if (pPart && std::find(pPart->m_DynaModifiers.begin(), pPart->m_DynaModifiers.end(),
                                           QorWatCarModifiers::kGearboxSwitchTime) != pPart->m_DynaModifiers.end()) {
                        pPart->m_fUsedLife = pPart->m_fLife;
                        pPart->m_bBroken = true;
                    }
                }
            }
        }
        auto* pAI = GameServices::GetComponent<Va2VirtualController>(pCar->GetOwner());
        const bool bThrottle = pAI && pAI->GetThrottleBrake() >= 1.f;
        const auto& drive = pSDK->m_pVehicle->mDriveDynData;
        if (pSDK->m_bHoldGear) {
            ++g_seen.iBrokenFrames;
            if (bThrottle && drive.getCurrentGear() == Vehicle::eTHIRD)
                ++g_seen.iThirdUnderThrottle;
        }
        const bool bStalled =
            bThrottle && drive.getCurrentGear() == Vehicle::eNEUTRAL && drive.getEngineRotationSpeed() == 0.f;
        g_seen.iStalledRun = bStalled ? g_seen.iStalledRun + 1 : 0;
        g_seen.iLongestStall = std::max(g_seen.iLongestStall, g_seen.iStalledRun);
        return 0;
    }
};

TEST(QorAiBrokenGearboxStage, ThePlayersCarInItsAiDriversHandsDrivesOnWithABrokenGearbox)
{
    g_seen = Seen();
    const std::string sScript = "QuickStage = {AiDrive = true, AiCars = 7}\n"
                                "dofile('" + kData + "/scripts/quick_stage.lua')\n";
    std::string sLog;
    const int iResult =
        TestSupport::RunProbedScript<GearboxProbe>("qor_ai_broken_gearbox", sScript, kFrames, &sLog);
    ASSERT_EQ(iResult, 0) << sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0);
    ASSERT_GT(g_seen.iAiFrames, 60 * 40) << "the AI driver drove the player's car";
    ASSERT_GT(g_seen.iBrokenFrames, 60 * 20) << "the worn gearbox failed early in the stage";
    EXPECT_GT(g_seen.iThirdUnderThrottle, 60 * 5) << "third gear while the AI presses the throttle";
    EXPECT_LT(g_seen.iLongestStall, 10) << "never stuck in neutral with the engine stopped under throttle";
    EXPECT_GE(g_seen.iCheckpoints, 2) << "the car drives on along the stage";
}

} // namespace
