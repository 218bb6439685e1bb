#pragma once
// Entry points of the vehicle layer: suspension raycasts before the physics step, the
// vehicle update after it, and the sprung-mass split used when a car is built.
//
// A frame of a car, per fixed 10 ms physics step:
//   PxVehicleSuspensionRaycasts  (before the step; each wheel remembers its hit)
//   PhysicsScene::Simulate        (the chassis moves with its velocities)
//   write the analog inputs, then PxVehicleUpdates (after the step)
// The update runs the wheels' sub-steps (PxVehicleWheelsSimData::setSubStepCount): the
// suspension follows the chassis against each wheel's hit plane, tyres build their force
// through a tread deflection that relaxes over kRelaxationLength of travel (so a stopped,
// braked car holds on a slope and slips need no division by speed), the drive train is
// solved implicitly, and the chassis velocities change. The vehicle integrates the
// chassis's gravity itself (the scene leaves it out for a chassis in use).
//
// Conventions: wheel spin positive rolling forward; longitudinal slip positive when the
// wheel turns faster than the ground passes (drive), -1 for a locked wheel sliding;
// lateral slip (rad) positive while the contact patch slides towards the wheel's right;
// steer angles positive to the right; analog input 5 above 0.5 opens the clutch.
#include <cstdint>

#include "platform/physics/PhysicsScene.h"
#include "platform/vehicle/VehicleDrive4W.h"

namespace Brenmor::Vehicle {

// The layer keeps no global state: these exist for callers that bracket its use. The
// car frame is fixed (Z up, forward -Y) and updates always change velocities; other
// settings are refused with a warning.
bool PxInitVehicleSDK();
void PxCloseVehicleSDK();
void PxVehicleSetBasisVectors(const Math::Vector3& up, const Math::Vector3& forward);
enum class PxVehicleUpdateMode { eVELOCITY_CHANGE = 0, eACCELERATION = 1 };
void PxVehicleSetUpdateMode(PxVehicleUpdateMode mode);

// Query flag bits of the suspension raycasts.
enum PxQueryFlag : uint32_t { eSTATIC = 1u, eDYNAMIC = 2u, ePREFILTER = 4u };

// Pre-filter of the suspension rays: called with the wheel's ray filter data and the
// tested shape's query filter data; true lets the shape block the ray.
using PxBatchQueryPreFilterShader = bool (*)(const Physics::FilterData& rayFilter,
                                             const Physics::FilterData& shapeFilter);

// The scene the suspension rays are cast into, with its pre-filter.
class PxBatchQuery {
public:
    static PxBatchQuery* create(Physics::PhysicsScene* pScene, PxBatchQueryPreFilterShader preFilter = nullptr);
    void release();
    Physics::PhysicsScene* getScene() const { return m_pScene; }
    PxBatchQueryPreFilterShader getPreFilter() const { return m_pPreFilter; }

private:
    PxBatchQuery() = default;
    Physics::PhysicsScene* m_pScene = nullptr;
    PxBatchQueryPreFilterShader m_pPreFilter = nullptr;
};

// Casts each wheel's suspension ray against the scene (the car's own chassis is never
// hit) and writes nbVehicles x 4 results in vehicle order; each vehicle keeps its hits
// for its next update. queryFlags: eSTATIC and/or eDYNAMIC actors, ePREFILTER to run
// the batch query's pre-filter.
void PxVehicleSuspensionRaycasts(PxBatchQuery* pBatchQuery, uint32_t nbVehicles, PxVehicleDrive4W** vehicles,
                                 uint32_t nbSceneQueryResults, PxRaycastQueryResult* results,
                                 uint32_t queryFlags = eSTATIC | eDYNAMIC | ePREFILTER);

// Advances each vehicle by dt: suspension, tyres, drive train; changes the chassis
// velocities. vehicleWheelQueryResults may be null, or one record per vehicle.
void PxVehicleUpdates(float dt, const Math::Vector3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, uint32_t nbVehicles,
                      PxVehicleDrive4W** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults);

// Splits totalMass over the given points (offsets in the car frame) so that they carry
// it with its centre at centreOfMass; gravityDirection is the up axis (0 x, 1 y, 2 z).
// Among all splits the one closest to equal is chosen.
void PxVehicleComputeSprungMasses(uint32_t nbSprungMasses, const Math::Vector3* sprungMassCoordinates,
                                  const Math::Vector3& centreOfMass, float totalMass, uint32_t gravityDirection,
                                  float* sprungMasses);

} // namespace Brenmor::Vehicle
