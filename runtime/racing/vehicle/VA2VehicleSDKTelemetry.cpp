// Debug views of the car's drive: the telemetry groups a value-tracker view plots (inputs,
// turbo, engine, chassis motion, brake forces) and the two tuning graphs (engine torque
// curve, gear ratios) drawn each frame while their draw flag is on.
#include "platform/core/ValueTracker.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

using Reader = Core::ValueTracker::Reader;

// Reads a value of the built vehicle; 0 while there is none (between a stop and a start).
template <typename F>
Reader FromVehicle(const VA2VehicleSDK* pSDK, F read)
{
    return [pSDK, read]() { return pSDK->m_pVehicle ? read(*pSDK->m_pVehicle) : 0.f; };
}

Reader AnalogInput(const VA2VehicleSDK* pSDK, uint32_t uInput)
{
    return FromVehicle(pSDK, [uInput](const Vehicle::PxVehicleDrive4W& v) {
        return v.mDriveDynData.getAnalogInput(uInput);
    });
}

// "Speed X" .. "Accel Z" of one chassis motion kept by the vehicle in the car's frame.
void AddMotion(uint32_t uGroup, const VA2VehicleSDK* pSDK, Math::Vector3 Vehicle::PxVehicleDrive4W::*pSpeed,
               Math::Vector3 Vehicle::PxVehicleDrive4W::*pAccel)
{
    struct Axis {
        const char* pSpeed;
        const char* pAccel;
        float Math::Vector3::*pComponent;
    } const axes[3] = {{"Speed X", "Accel X", &Math::Vector3::x},
                       {"Speed Y", "Accel Y", &Math::Vector3::y},
                       {"Speed Z", "Accel Z", &Math::Vector3::z}};
    for (const Axis& a : axes)
        Core::ValueTracker::AddVariable(uGroup, a.pSpeed, FromVehicle(pSDK, [pSpeed, a](const Vehicle::PxVehicleDrive4W& v) {
                                            return (v.*pSpeed).*(a.pComponent);
                                        }));
    for (const Axis& a : axes)
        Core::ValueTracker::AddVariable(uGroup, a.pAccel, FromVehicle(pSDK, [pAccel, a](const Vehicle::PxVehicleDrive4W& v) {
                                            return (v.*pAccel).*(a.pComponent);
                                        }));
}

} // namespace

void VA2VehicleSDK::CreateTelemetry()
{
    DestroyTelemetry(); // a second build must not leave the first set behind
    using Core::ValueTracker;
    for (int i = 0; i < kTelemetryGroupCount; ++i)
        m_auTelemetryGroups[i] = ValueTracker::CreateGroup(kTelemetryGroupNames[i], kTelemetryFrequency);
    const VA2VehicleSDK* pSDK = this;

    const uint32_t uInputs = m_auTelemetryGroups[0];
    ValueTracker::AddVariable(uInputs, "Steer", AnalogInput(pSDK, Vehicle::eANALOG_INPUT_STEER_RIGHT));
    ValueTracker::AddVariable(uInputs, "Accel", AnalogInput(pSDK, Vehicle::eANALOG_INPUT_ACCEL));
    ValueTracker::AddVariable(uInputs, "Brake", AnalogInput(pSDK, Vehicle::eANALOG_INPUT_BRAKE));
    ValueTracker::AddVariable(uInputs, "Handbrake", AnalogInput(pSDK, Vehicle::eANALOG_INPUT_HANDBRAKE));

    const uint32_t uTurbo = m_auTelemetryGroups[1];
    ValueTracker::AddVariable(uTurbo, "TurboRPM", FromVehicle(pSDK, [](const Vehicle::PxVehicleDrive4W& v) {
                                  return v.mDriveDynData.mTurboSpeed;
                              }));
    ValueTracker::AddVariable(uTurbo, "Dump valve flow rate", FromVehicle(pSDK, [](const Vehicle::PxVehicleDrive4W& v) {
                                  return v.mDriveDynData.mDumpValveFlowRate;
                              }));

    const uint32_t uEngine = m_auTelemetryGroups[2];
    ValueTracker::AddVariable(uEngine, "Engine Speed(Rad/s)", FromVehicle(pSDK, [](const Vehicle::PxVehicleDrive4W& v) {
                                  return v.mDriveDynData.getEngineRotationSpeed();
                              }));
    ValueTracker::AddVariable(uEngine, "Engine Torque(N/M)", FromVehicle(pSDK, [](const Vehicle::PxVehicleDrive4W& v) {
                                  return v.mDriveDynData.mEngineTorque;
                              }));

    AddMotion(m_auTelemetryGroups[3], pSDK, &Vehicle::PxVehicleDrive4W::m_vLocalAngularVelocity,
              &Vehicle::PxVehicleDrive4W::m_vLocalAngularAcceleration);
    AddMotion(m_auTelemetryGroups[4], pSDK, &Vehicle::PxVehicleDrive4W::m_vLocalLinearVelocity,
              &Vehicle::PxVehicleDrive4W::m_vLocalLinearAcceleration);

    static constexpr const char* kBrakeNames[kWheelCount] = {"Brake force Front Left", "Brake force Front Right",
                                                             "Brake force Rear Left", "Brake force Rear Right"};
    for (int i = 0; i < kWheelCount; ++i)
        ValueTracker::AddVariable(m_auTelemetryGroups[5], kBrakeNames[i],
                                  [pSDK, i]() { return pSDK->m_afBrakeForce[i]; });
}

void VA2VehicleSDK::DestroyTelemetry()
{
    for (uint32_t& uGroup : m_auTelemetryGroups) {
        Core::ValueTracker::DestroyGroup(uGroup);
        uGroup = 0;
    }
}

void VA2VehicleSDK::DrawCurves()
{
    // Each graph draws on its own flag, so switching on the torque curve alone shows it.
    if (m_torqueCurveGraph.IsDrawCurve()) {
        for (int i = 0; i < 3; ++i) {
            const Math::Vector2 p = GetTorqueCurvePoint(i);
            m_torqueCurveGraph.AddPoint(p.x, p.y);
        }
        m_torqueCurveGraph.Draw();
        m_torqueCurveGraph.ClearPoints();
    }
    if (m_gearRatiosGraph.IsDrawCurve()) {
        const std::vector<float> ratios = GetGearboxRatios();
        for (size_t i = 0; i < ratios.size(); ++i)
            m_gearRatiosGraph.AddPoint(static_cast<float>(i), ratios[i]);
        m_gearRatiosGraph.Draw();
        m_gearRatiosGraph.ClearPoints();
    }
}
