// The sample car braking on the sample stage's own road (data/levels/fi_stage01): a probe
// places the player's car on a straight of each surface, lets it settle, sends it along the
// road at 80 km/h with its wheels rolling and holds the brake pedal through the input events
// until it stops (the brake pedal is let go before the next placing). Loose and snowy roads
// give less grip than tarmac, so the same stop takes visibly longer on the gravel and longer
// again on the snow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/vehicle/QorVehicle.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicActor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
const std::string kLine = kData + "/levels/fi_stage01/fi_stage01.qline";

constexpr float kStep = 0.01f;       // s, the physics step
constexpr uint64_t kReadyStep = 150; // the level is loaded by then
constexpr float kCarHeight = 0.75f;  // m from the road to the car's origin with its wheels down
constexpr float kSettle = 0.5f;      // s standing on the brake before the run
constexpr float kSpeed = 80.f / 3.6f;
constexpr float kWheelRadius = 0.33f; // the sample car's
constexpr uint32_t kBrake = 101;      // input event of the brake pedal

// Straights of the stage (docs/stage.md), level within a few per cent over 60 m.
struct Stretch {
    const char* pSurface;
    float fS; // m along the centre line
};
const Stretch kStretches[] = {{"tarmac", 240.f}, {"gravel", 1900.f}, {"snow", 3760.f}};

std::vector<Va2CentreLine::Point> g_points;
std::map<std::string, float> g_distance; // surface -> m from 80 km/h to a stop (< 0: none)

void At(float fS, Vector3& position, Vector3& direction)
{
    size_t i = 1;
    while (i + 1 < g_points.size() && g_points[i].m_fDistance < fS)
        ++i;
    const Va2CentreLine::Point &a = g_points[i - 1], &b = g_points[i];
    const float t = std::clamp((fS - a.m_fDistance) / (b.m_fDistance - a.m_fDistance), 0.f, 1.f);
    position = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * t;
    direction = b.m_vPosition - a.m_vPosition;
    direction.z = 0.f;
    direction = direction.Normalized();
}

void Brake(float fValue)
{
    Input::InputManager::GetInstance()->InjectEvent(kBrake, static_cast<int32_t>(fValue * Input::kEventScale));
}

class BrakingProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        TestSupport::StartStageRaceNow();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pCar || ++m_uSteps < kReadyStep || m_iStretch >= static_cast<int>(std::size(kStretches)))
            return 0;
        const Stretch& stretch = kStretches[m_iStretch];
        VA2VehicleSDK& sdk = *pCar->m_pVehicleSDK;
        if (m_eStage == Stage::Place) {
            Vector3 road;
            At(stretch.fS, road, m_direction);
            const float fHeading = std::atan2(m_direction.x, -m_direction.y); // the car faces its local -Y
            pCar->Teleport(road + Vector3{0.f, 0.f, kCarHeight},
                           Math::Quaternion::FromAngleAxis(fHeading, {0.f, 0.f, 1.f}));
            sdk.ResetDynamics();
            // off the pedals while it settles: the brake held at a standstill would engage reverse
            Brake(0.f);
            m_eStage = Stage::Settle;
            m_uStageSteps = 0;
            return 0;
        }
        ++m_uStageSteps;
        if (m_eStage == Stage::Settle) {
            if (static_cast<float>(m_uStageSteps) * kStep < kSettle)
                return 0;
            // away at 80 km/h along the road, every wheel rolling with it, and the brake full on
            sdk.m_pChassis->SetLinearVelocity(m_direction * kSpeed);
            sdk.m_pChassis->SetAngularVelocity({0.f, 0.f, 0.f});
            for (float& fWheel : sdk.m_pVehicle->mWheelsDynData.mWheelSpeeds)
                fWheel = kSpeed / kWheelRadius;
            m_start = sdk.m_pChassis->GetGlobalPosition();
            Brake(1.f);
            m_eStage = Stage::Stop;
            m_uStageSteps = 0;
            return 0;
        }
        // brakes full on until the car stands (or 10 s, which no stop from 80 km/h needs)
        const Vector3 velocity = sdk.m_pChassis->GetLinearVelocity();
        const bool bStopped = std::hypot(velocity.x, velocity.y) < 0.1f;
        if (bStopped || static_cast<float>(m_uStageSteps) * kStep > 10.f) {
            const Vector3 p = sdk.m_pChassis->GetGlobalPosition();
            g_distance[stretch.pSurface] = bStopped ? std::hypot(p.x - m_start.x, p.y - m_start.y) : -1.f;
            Brake(0.f);
            ++m_iStretch;
            m_eStage = Stage::Place;
        }
        return 0;
    }

private:
    enum class Stage { Place, Settle, Stop };
    uint64_t m_uSteps = 0;
    uint64_t m_uStageSteps = 0;
    int m_iStretch = 0;
    Stage m_eStage = Stage::Place;
    Vector3 m_direction;
    Vector3 m_start;
};

void RunBraking()
{
    g_distance.clear();
    std::ifstream file(kLine, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Va2CentreLine line;
    ASSERT_EQ(line.Read(text.str(), kLine.c_str()), 0);
    g_points = line.GetPoints();

    const std::filesystem::path user = TestSupport::TempFolder() / "qor_stage_braking_user";
    std::filesystem::create_directories(user);
    const int iFrames = static_cast<int>((kReadyStep * kStep + 3 * (kSettle + 10.f)) * 60.f);
    const int iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<BrakingProbe>>(
        {"--user", user.string(), "--log", (TestSupport::TempFolder() / "qor_stage_braking.log").string(), "--frames",
         std::to_string(iFrames), "--seed", "7", "--level", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"});
    ASSERT_EQ(iResult, 0);
}

} // namespace

TEST(QorStageBraking, TheSameStopFrom80KmhTakesLongerOnGravelAndLongerStillOnSnow)
{
    RunBraking();
    ASSERT_EQ(g_distance.size(), std::size(kStretches)) << "every stretch was driven";
    const float fTarmac = g_distance["tarmac"], fGravel = g_distance["gravel"], fSnow = g_distance["snow"];
    std::printf("80-0 km/h on the stage: tarmac %.1f m, gravel %.1f m, snow %.1f m\n", fTarmac, fGravel, fSnow);
    // A rally car on dry tarmac stops from 80 km/h in about 21-28 m (1.2-0.9 g); loose gravel
    // gives a good third less grip than tarmac, packed snow less again.
    EXPECT_GT(fTarmac, 19.f);
    EXPECT_LT(fTarmac, 30.f);
    EXPECT_GT(fGravel, 1.25f * fTarmac);
    EXPECT_GT(fSnow, 1.25f * fTarmac);
    EXPECT_GT(fSnow, fGravel);
    EXPECT_LT(fSnow, 60.f);
}
