// Eight AI cars on the sample stage, driven twice: once with the shared runner's work all on
// the main thread, once spread over three workers. The AI manager's frame does every
// driver's line search, border search and path following side by side when it can; each
// driver's every output (pedal, steering, handbrake), its aim, its place on its line, its
// modes and timers and its forecast's pushes must come out, frame after frame, bit for bit
// the same both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/race/QorRace.h"
#include "platform/core/ParallelRunner.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2AiPid.h"
#include "runtime/racing/ai/Va2ForeCaster.h"
#include "runtime/racing/ai/Va2ForecastEntity.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "tests/support/AiStageScript.h"

using namespace Brenmor;

namespace {

// One frame of every driver, as raw bits, with the name of each value for the failure message.
struct Frame {
    std::vector<uint32_t> values;
    std::vector<std::string> names;
};

struct Drive {
    std::vector<Frame> frames; // the racing frames, in order
    int iDriversMax = 0;
    int iPedalOnFrames = 0;    // driver-frames with the pedal down
    int iSteeringFrames = 0;   // driver-frames with the wheel turned
    int iPushedFrames = 0;     // driver-frames whose forecast was pushed sideways
};
Drive g_drive;

class DriverProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        const Va2AiMgr* pAi = Va2AiMgr::s_pInstance;
        if (!pRace || !pAi || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        const Va2ForeCaster* pForeCaster = pAi->GetForeCaster();
        Frame frame;
        g_drive.iDriversMax = std::max(g_drive.iDriversMax, pAi->GetDriverCount());
        for (int i = 0; i < pAi->GetDriverCount(); ++i) {
            const Va2AiDriver* pDriver = pAi->GetDriver(i);
            const Va2VirtualController* pController = pDriver ? pDriver->GetController() : nullptr;
            const Va2Vehicle* pVehicle = pDriver ? pDriver->GetVehicle() : nullptr;
            if (!pController || !pVehicle || !pVehicle->GetOwner())
                continue;
            const std::string sDriver = "driver " + std::to_string(i) + ": ";
            const auto add = [&](const char* pName, const auto& value) {
                static_assert(sizeof(value) % sizeof(uint32_t) == 0);
                uint32_t au[sizeof(value) / sizeof(uint32_t)];
                std::memcpy(au, &value, sizeof(value));
                for (uint32_t u : au) {
                    frame.values.push_back(u);
                    frame.names.push_back(sDriver + pName);
                }
            };
            add("pedal", pController->m_fThrottleBrake);
            add("steering", pController->m_fSteering);
            add("handbrake", pController->m_fHandbrake);
            add("car position", pVehicle->GetOwner()->GetWorldTransform().translation);
            add("distance along its line", pDriver->m_projection.m_fDistanceAlong);
            add("nearest point on its line", pDriver->m_projection.m_vNearestPoint);
            add("segment of its line", pDriver->m_projection.m_iSegment);
            add("aim point", pDriver->m_vAimPoint);
            add("aim direction", pDriver->m_vAimDirection);
            add("mode", pDriver->m_iMode);
            add("previous mode", pDriver->m_iPreviousMode);
            add("jam time", pDriver->m_fJamTime);
            add("wrong-way time", pDriver->m_fWrongWayTime);
            add("big-jam time", pDriver->m_fBigJamTime);
            add("anti-jam timer", pDriver->m_fAntiJamTimer);
            add("anti-reverse timer", pDriver->m_fAntiReverseTimer);
            const float fPid = pDriver->GetPid() ? pDriver->GetPid()->GetOutput() : 0.f;
            add("PID output", fPid);
            if (const Va2DriverForecast* pForecast =
                    pForeCaster ? pForeCaster->GetDriverForecast(pDriver->m_iForecastIndex) : nullptr) {
                add("attraction side", pForecast->m_fAttractionSide);
                add("avoidance side", pForecast->m_fAvoidanceSide);
                add("avoidance", pForecast->m_fAvoidance);
                add("left border place", pForecast->m_leftProjection.m_fDistanceAlong);
                add("right border place", pForecast->m_rightProjection.m_fDistanceAlong);
                add("forecast centre", pForecast->m_vForecastCentre);
                if (pForecast->m_fAvoidanceSide != 0.f)
                    ++g_drive.iPushedFrames;
            }
            if (pController->m_fThrottleBrake > 0.f)
                ++g_drive.iPedalOnFrames;
            if (pController->m_fSteering != 0.f)
                ++g_drive.iSteeringFrames;
        }
        g_drive.frames.push_back(std::move(frame));
        return 0;
    }
};

// The drive's racing frames with the shared runner at uWorkers workers.
Drive DriveWith(unsigned uWorkers)
{
    Core::ParallelRunner& runner = Core::ParallelRunner::Shared();
    const unsigned uBefore = runner.GetWorkerCount();
    runner.SetWorkerCount(uWorkers);
    g_drive = Drive();
    // the countdown, then about thirty-five seconds of racing
    const int iStatus = TestSupport::RunProbedScript<DriverProbe>("ai_apart_" + std::to_string(uWorkers),
                                                                  TestSupport::AiStageScript(7, true), 60 * 45);
    runner.SetWorkerCount(uBefore);
    EXPECT_EQ(iStatus, 0);
    return g_drive;
}

} // namespace

TEST(QorAiDriversApart, EveryDriverDrivesAlikeWithTheWorkOnOneThreadOrSpread)
{
    const Drive alone = DriveWith(0);
    const Drive spread = DriveWith(3);
    // a real race: every car driven, on the pedal, steering, pushed off the borders and each other
    ASSERT_EQ(alone.iDriversMax, 8);
    ASSERT_GT(alone.frames.size(), 60u * 30u);
    EXPECT_GT(alone.iPedalOnFrames, 8 * 60 * 20);
    EXPECT_GT(alone.iSteeringFrames, 8 * 60 * 20);
    EXPECT_GT(alone.iPushedFrames, 200);

    ASSERT_EQ(spread.frames.size(), alone.frames.size());
    int iMismatches = 0;
    std::string sFirst;
    for (size_t f = 0; f < alone.frames.size(); ++f) {
        const Frame& a = alone.frames[f];
        const Frame& b = spread.frames[f];
        if (a.values.size() != b.values.size()) {
            ++iMismatches;
            if (sFirst.empty())
                sFirst = "the drivers at racing frame " + std::to_string(f);
            continue;
        }
        for (size_t v = 0; v < a.values.size(); ++v) {
            if (a.values[v] == b.values[v])
                continue;
            ++iMismatches;
            if (sFirst.empty())
                sFirst = a.names[v] + " at racing frame " + std::to_string(f);
        }
    }
    EXPECT_EQ(iMismatches, 0) << "first: " << sFirst;
}
