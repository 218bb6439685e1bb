#pragma once
// The build data of a four-wheel car: per-wheel records and placement (wheels sim data),
// the drive records (drive sim data), and the friction table of surface type x tyre type.
#include <cstdint>

#include "platform/vehicle/VehicleData.h"

namespace Brenmor::Vehicle {

class PxVehicleWheelsSimData {
public:
    // A wheels record for nbWheels wheels (4 is the only count this layer drives).
    static PxVehicleWheelsSimData* allocate(uint32_t nbWheels);
    void free();
    PxVehicleWheelsSimData() = default;

    uint32_t getNbWheels() const { return kWheelCount; }

    void setWheelData(uint32_t i, const PxVehicleWheelData& d);
    // The brake torque alone (N m, as setWheelData would keep it): the ABS moves it every step.
    void setWheelMaxBrakeTorque(uint32_t i, float fTorque);
    const PxVehicleWheelData& getWheelData(uint32_t i) const { return m_wheels[Index(i)]; }
    void setTireData(uint32_t i, const PxVehicleTireData& d);
    const PxVehicleTireData& getTireData(uint32_t i) const { return m_tires[Index(i)]; }
    void setSuspensionData(uint32_t i, const PxVehicleSuspensionData& d);
    const PxVehicleSuspensionData& getSuspensionData(uint32_t i) const { return m_susp[Index(i)]; }
    // Direction the wheel moves when the spring extends, car frame (usually (0, 0, -1)).
    void setSuspTravelDirection(uint32_t i, const Vector3& dir);
    const Vector3& getSuspTravelDirection(uint32_t i) const { return m_travelDir[Index(i)]; }
    // Offsets from the centre of mass, car frame.
    void setWheelCentreOffset(uint32_t i, const Vector3& v) { m_wheelCentre[Index(i)] = v; }
    const Vector3& getWheelCentreOffset(uint32_t i) const { return m_wheelCentre[Index(i)]; }
    void setSuspForceAppPointOffset(uint32_t i, const Vector3& v) { m_suspForceApp[Index(i)] = v; }
    const Vector3& getSuspForceAppPointOffset(uint32_t i) const { return m_suspForceApp[Index(i)]; }
    void setTireForceAppPointOffset(uint32_t i, const Vector3& v) { m_tireForceApp[Index(i)] = v; }
    const Vector3& getTireForceAppPointOffset(uint32_t i) const { return m_tireForceApp[Index(i)]; }
    // Filter data of the wheel's suspension ray (kept for the caller's pre-filter).
    void setSceneQueryFilterData(uint32_t i, const Physics::FilterData& f) { m_queryFilter[Index(i)] = f; }
    const Physics::FilterData& getSceneQueryFilterData(uint32_t i) const { return m_queryFilter[Index(i)]; }
    // Shape of the chassis actor that shows the wheel, -1 for none.
    void setWheelShapeMapping(uint32_t i, int32_t iShape) { m_shapeMapping[Index(i)] = iShape; }
    int32_t getWheelShapeMapping(uint32_t i) const { return m_shapeMapping[Index(i)]; }

    // Sub-steps per update: below the threshold forward speed (m/s) lowCount, else
    // highCount. Counts are limited to 1..64.
    void setSubStepCount(float thresholdLongitudinalSpeed, uint32_t lowForwardSpeedSubStepCount,
                         uint32_t highForwardSpeedSubStepCount);
    float getSubStepThresholdSpeed() const { return m_fSubStepThreshold; }
    uint32_t getLowSpeedSubStepCount() const { return m_uLowSubSteps; }
    uint32_t getHighSpeedSubStepCount() const { return m_uHighSubSteps; }

    void setTireForceShaderFunction(PxVehicleComputeTireForce fn) { m_pTireShader = fn; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return m_pTireShader; }
    void setTireForceShaderData(uint32_t i, const void* p) { m_tireShaderData[Index(i)] = p; }
    const void* getTireForceShaderData(uint32_t i) const { return m_tireShaderData[Index(i)]; }
    // The tyre model for four wheels at once; when set, the update calls it instead of the
    // per-wheel function (which it must match wheel for wheel).
    void setTireForceBatchShaderFunction(PxVehicleComputeTireForceBatch fn) { m_pTireBatchShader = fn; }
    PxVehicleComputeTireForceBatch getTireForceBatchShaderFunction() const { return m_pTireBatchShader; }

    // Extra values of the game's cars, kept for their readers: wheel-mass simulation
    // switch, tyre contact threshold (m), chassis-to-road friction, a reserved value,
    // boost maximum speed (m/s).
    void setExtraData(bool bWheelMassSimulation, float fTireContactThreshold, float fChassisToRoadFriction,
                      float fReserved, float fBoostMaxSpeed);
    bool m_bWheelMassSimulation = false;
    float m_fTireContactThreshold = 0.04f;
    float m_fChassisToRoadFriction = 0.f;
    float m_fExtraReserved = 0.f;
    float m_fBoostMaxSpeed = 0.f;

private:
    static uint32_t Index(uint32_t i) { return i < kWheelCount ? i : kWheelCount - 1; }

    PxVehicleWheelData m_wheels[kWheelCount];
    PxVehicleTireData m_tires[kWheelCount];
    PxVehicleSuspensionData m_susp[kWheelCount];
    Vector3 m_travelDir[kWheelCount] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    Vector3 m_wheelCentre[kWheelCount];
    Vector3 m_suspForceApp[kWheelCount];
    Vector3 m_tireForceApp[kWheelCount];
    Physics::FilterData m_queryFilter[kWheelCount];
    int32_t m_shapeMapping[kWheelCount] = {-1, -1, -1, -1};
    const void* m_tireShaderData[kWheelCount] = {};
    PxVehicleComputeTireForce m_pTireShader = nullptr; // none: the layer's own tyre model
    PxVehicleComputeTireForceBatch m_pTireBatchShader = nullptr;
    float m_fSubStepThreshold = 5.f;
    uint32_t m_uLowSubSteps = 3;
    uint32_t m_uHighSubSteps = 1;
};

class PxVehicleDriveSimData4W {
public:
    void setEngineData(const PxVehicleEngineData& d);
    const PxVehicleEngineData& getEngineData() const { return m_engine; }
    void setGearsData(const PxVehicleGearsData& d);
    const PxVehicleGearsData& getGearsData() const { return m_gears; }
    void setClutchData(const PxVehicleClutchData& d);
    const PxVehicleClutchData& getClutchData() const { return m_clutch; }
    void setAutoBoxData(const PxVehicleAutoBoxData& d);
    const PxVehicleAutoBoxData& getAutoBoxData() const { return m_autoBox; }
    void setDiffData(const PxVehicleDifferential4WData& d);
    // The front/rear drive split alone (as setDiffData would keep it): the handbrake moves it.
    void setDiffFrontRearSplit(float fSplit);
    const PxVehicleDifferential4WData& getDiffData() const { return m_diff; }
    void setAckermannGeometryData(const PxVehicleAckermannGeometryData& d);
    const PxVehicleAckermannGeometryData& getAckermannGeometryData() const { return m_ackermann; }

private:
    PxVehicleEngineData m_engine;
    PxVehicleGearsData m_gears;
    PxVehicleClutchData m_clutch;
    PxVehicleAutoBoxData m_autoBox;
    PxVehicleDifferential4WData m_diff;
    PxVehicleAckermannGeometryData m_ackermann;
};

// Friction of each surface type against each tyre type. Surfaces are found by their
// physical material; a surface set up without material catches every material that no
// other surface names.
class PxVehicleDrivableSurfaceToTireFrictionPairs {
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(uint32_t maxNbTireTypes, uint32_t maxNbSurfaceTypes);
    void release();

    // Counts are limited to what was allocated; frictions start at 1.
    void setup(uint32_t nbTireTypes, uint32_t nbSurfaceTypes, const Physics::PhysicalMaterial* const* materials,
               const uint32_t* surfaceTypes);
    void setTypePairFriction(uint32_t surfaceType, uint32_t tireType, float friction);
    // Friction of a pair; 1 for an unknown surface or tyre type.
    float getTypePairFriction(int32_t surfaceType, uint32_t tireType) const;
    // Surface type of a material, -1 when no surface catches it.
    int32_t getSurfaceType(const Physics::PhysicalMaterial* pMaterial) const;
    uint32_t getNbTireTypes() const { return m_uNbTireTypes; }
    uint32_t getNbSurfaceTypes() const { return m_uNbSurfaces; }

private:
    PxVehicleDrivableSurfaceToTireFrictionPairs() = default;
    uint32_t m_uMaxTireTypes = 0;
    uint32_t m_uMaxSurfaces = 0;
    uint32_t m_uNbTireTypes = 0;
    uint32_t m_uNbSurfaces = 0;
    const Physics::PhysicalMaterial* m_materials[kMaxSurfaceTypes] = {};
    uint32_t m_surfaceTypes[kMaxSurfaceTypes] = {};
    float* m_pFrictions = nullptr; // [surface entry][tyre type]
};

} // namespace Brenmor::Vehicle
