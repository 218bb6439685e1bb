/*
 * Logs where the cars are and how often their states arrive while a networked race is running, so
 * that the logs of several games on one machine can be compared. Update is called with the frame
 * time and drives two timers, one for positions and one for receive rates. The first racing frame
 * records a start time and the receive counters, which the rates are later measured against;
 * leaving NS_RacePlaying ends the trace until the next race.
 */
#include "game/network/QorNetworkPoseTrace.h"

#include <chrono>

#include "game/network/QorNetworkManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/math/Vector.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/NetworkSlot.h"
#include "runtime/online/RaknetRPC.h"
#include "runtime/online/VehicleStateHistory.h"

using namespace Brenmor;

namespace {

// The machine's monotonic clock: the same for every process, unlike the peers' own clocks.
uint64_t MonotonicMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

void QorNetworkPoseTrace::Update(QorNetworkManager& manager, float fFrameTime)
{
    const bool bRacing = manager.GetState() == Network::NS_RacePlaying;
    if (!bRacing) {
        // Forgetting the race here makes the next racing frame take fresh start values.
        m_bRacing = false;
        return;
    }
    const uint64_t uNow = MonotonicMs();
    if (!m_bRacing) {
        // a new race: the rate window starts now
        m_bRacing = true;
        // Starting with a full period logs the positions in the very first racing frame, while the
        // rates wait for a whole period of data.
        m_fSincePoses = kPosePeriod;
        m_fSinceRates = 0.f;
        m_uRateStartMs = uNow;
        if (Network::RaknetRPC* pRpc = manager.GetRpc())
            for (int i = 0; i < Network::kNetworkSlotCount; ++i)
                m_auReceivedAtStart[i] = pRpc->GetHistory(i).uReceived;
    }
    m_fSincePoses += fFrameTime;
    m_fSinceRates += fFrameTime;
    if (m_fSincePoses >= kPosePeriod) {
        // The timer restarts from zero and drops any overshoot, so the spacing is one period
        // rounded up to the next frame.
        m_fSincePoses = 0.f;
        LogPoses(manager, uNow);
    }
    if (m_fSinceRates >= kRatePeriod) {
        m_fSinceRates = 0.f;
        LogRates(manager, uNow);
    }
}

void QorNetworkPoseTrace::LogPoses(QorNetworkManager& manager, uint64_t uNowMs) const
{
    const int iLocal = manager.GetLocalSlotIndex();
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        QorVehicle* pCar = QorNetworkManager::FindSlotCar(i);
        // A slot without a car or without a physics body has no position and is skipped.
        Physics::PhysicActor* pBody =
            pCar && pCar->m_pRigidBody ? pCar->m_pRigidBody->GetPhysicActor(0) : nullptr;
        if (!pBody)
            continue;
        const Math::Vector3 p = pBody->GetGlobalPosition();
        const std::string sName = Core::WideToUtf8(manager.GetRaceSlot(i).sName);
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkPoseTrace",
                   "[*** Network ***] pose: slot %d %s %s %llu %.2f %.2f %.2f", i, sName.c_str(),
                   i == iLocal ? "local" : "remote", static_cast<unsigned long long>(uNowMs), p.x, p.y, p.z);
    }
}

void QorNetworkPoseTrace::LogRates(QorNetworkManager& manager, uint64_t uNowMs)
{
    Network::RaknetRPC* pRpc = manager.GetRpc();
    // With no time elapsed the division below would be by zero, and an earlier time would wrap the
    // unsigned difference.
    if (!pRpc || uNowMs <= m_uRateStartMs)
        return;
    // Measured from the start of the race and not from the last log line, so the rate is an
    // average over the race so far.
    const double dSeconds = static_cast<double>(uNowMs - m_uRateStartMs) / 1000.0;
    const int iLocal = manager.GetLocalSlotIndex();
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        if (i == iLocal || !manager.IsSlotUsedRaw(i))
            continue;
        // The history keeps a running total, so the count at the start is taken off: 1200 now and
        // 200 at the start give 1000 states, which over 50 seconds is 20 Hz.
        const uint32_t uReceived = pRpc->GetHistory(i).uReceived - m_auReceivedAtStart[i];
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorNetworkPoseTrace",
                   "[*** Network ***] car states: slot %d received %u in %.1f s, %.1f Hz", i, uReceived, dSeconds,
                   uReceived / dSeconds);
    }
}
