/*
 * Samples a car's physics state and writes it to the log. Update takes a sample per frame through
 * ReadState, keeps it as the last state and logs a rounded line when a new whole second is
 * reached. LogFinalState later prints that kept state through ExactText, without rounding its
 * floats. The clock origin and the last logged second restart when a car reappears, but the kept
 * state outlives the car's loss.
 */
#include "game/race/QorCarMonitor.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/physics/PhysicActor.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// 60 / (2 * pi), about 9.55, so 100 rad/s is logged as 955 rpm.
constexpr float kRpmPerRadPerSecond = 60.f / 6.2831853f;

// %a prints the binary value in hexadecimal digits, so two texts match just when the floats do,
// which a rounded decimal could not promise. The leading space is left out for the first number.
void AppendExact(std::string& out, float f)
{
    char acText[40];
    std::snprintf(acText, sizeof(acText), out.empty() ? "%a" : " %a", static_cast<double>(f));
    out += acText;
}

} // namespace

bool QorCarMonitor::ReadState(const VA2VehicleSDK& car, QorCarState& state)
{
    const Vehicle::PxVehicleDrive4W* pVehicle = car.m_pVehicle;
    const Physics::PhysicActor* pChassis = car.m_pChassis;
    // Tested before the first write to state, which keeps the caller's state unchanged on failure.
    if (!pVehicle || !pChassis)
        return false;
    state.vPosition = pChassis->GetGlobalPosition();
    state.rotation = pChassis->GetGlobalOrientation();
    state.vLinearVelocity = pChassis->GetLinearVelocity();
    state.vAngularVelocity = pChassis->GetAngularVelocity();
    state.iWheelsOnGround = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        state.afWheelSpeeds[i] = pVehicle->mWheelsDynData.getWheelRotationSpeed(i);
        if (car.m_raycastResults[i].hasBlock)
            ++state.iWheelsOnGround;
    }
    state.uGear = pVehicle->mDriveDynData.getCurrentGear();
    state.fEngineSpeed = pVehicle->mDriveDynData.getEngineRotationSpeed();
    state.fForwardSpeed = car.GetForwardSpeed();
    return true;
}

std::string QorCarMonitor::GearName(uint32_t uGear)
{
    if (uGear == Vehicle::eREVERSE)
        return "R";
    if (uGear == Vehicle::eNEUTRAL)
        return "N";
    // Forward gears count from neutral, so drive gear 2 gives "1".
    return std::to_string(uGear - Vehicle::eNEUTRAL);
}

// The time and the wheel count are not part of this text; LogFinalState prints the time
// separately, to three decimals.
std::string QorCarMonitor::ExactText(const QorCarState& s)
{
    std::string out;
    for (float f : {s.vPosition.x, s.vPosition.y, s.vPosition.z, s.rotation.x, s.rotation.y, s.rotation.z,
                    s.rotation.w, s.vLinearVelocity.x, s.vLinearVelocity.y, s.vLinearVelocity.z,
                    s.vAngularVelocity.x, s.vAngularVelocity.y, s.vAngularVelocity.z, s.afWheelSpeeds[0],
                    s.afWheelSpeeds[1], s.afWheelSpeeds[2], s.afWheelSpeeds[3], s.fEngineSpeed, s.fForwardSpeed})
        AppendExact(out, f);
    out += " gear " + std::to_string(s.uGear);
    return out;
}

void QorCarMonitor::Update(const VA2VehicleSDK* pCar, double dClock)
{
    QorCarState state;
    if (!pCar || !ReadState(*pCar, state)) {
        // Just the tracking ends here: m_lastState and m_bHasState stay, so the final line can
        // still report a car that has gone.
        m_bTracking = false;
        return;
    }
    if (!m_bTracking) {
        m_bTracking = true;
        m_dFirstClock = dClock;
        // Below any real second, so second 0 is logged on the first frame with a car.
        m_iLoggedSecond = -1;
    }
    state.dTime = dClock - m_dFirstClock;
    m_lastState = state;
    m_bHasState = true;
    // a second is logged on the first frame that reaches it (the clock is in whole frames)
    const int64_t iSecond = static_cast<int64_t>(std::floor(state.dTime + 1e-6));
    // The 1e-6 above lets a clock at 2.9999999 count as 3. A frame that jumps from 1.9 to 4.1 logs
    // second 4 alone; 2 and 3 are not made up.
    if (iSecond <= m_iLoggedSecond)
        return;
    m_iLoggedSecond = iSecond;
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorCarMonitor", "car %lld s: %.1f km/h, gear %s, %.0f rpm, at %.2f %.2f %.2f, %d wheels down",
               static_cast<long long>(iSecond), static_cast<double>(state.fForwardSpeed * 3.6f),
               GearName(state.uGear).c_str(), static_cast<double>(state.fEngineSpeed * kRpmPerRadPerSecond),
               static_cast<double>(state.vPosition.x), static_cast<double>(state.vPosition.y),
               static_cast<double>(state.vPosition.z), state.iWheelsOnGround);
}

void QorCarMonitor::LogFinalState()
{
    if (!m_bHasState)
        return;
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorCarMonitor", "car final state at %.3f s: %s", m_lastState.dTime,
               ExactText(m_lastState).c_str());
    // A second call logs nothing until Update has seen a car again.
    m_bHasState = false;
}
