// The car's tyre friction table: every surface of the level's world physics against every
// tyre type of every wheel, one block of tyre types per wheel in wheel order (front left,
// front right, rear left, rear right). An entry is the surface's friction times the grip
// factor of that wheel's own tyre grip, so rain and tyre wear reach each tyre when the table
// is refilled.
#include <algorithm>

#include "platform/object/Actor.h"
#include "platform/vehicle/VehicleSimData.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;

namespace {

// Actors taken out of play (0x10) or without weather (0x20) keep the table they have.
constexpr uint32_t kActorFlagNoRecord = 0x10;
constexpr uint32_t kActorFlagNoWeather = 0x20;

} // namespace

float VA2VehicleSDK::GetTableGripFactor(int iTableTyreType, int iSurface) const
{
    // each wheel asks its own grip: a tyre worn on one side only grips less on that side
    const int iWheel = iTableTyreType / m_iNbTyreTypes;
    Va2TyreGrip* pGrip = iWheel >= 0 && iWheel < kWheelCount ? m_apTyreGrips[iWheel] : nullptr;
    if (!pGrip)
        return 1.f;
    return pGrip->GetGripFactor(iTableTyreType % m_iNbTyreTypes, iSurface);
}

void VA2VehicleSDK::BuildFrictionTable()
{
    if (m_pFrictionPairs) {
        m_pFrictionPairs->release();
        m_pFrictionPairs = nullptr;
    }
    const Va2WorldPhysic* pWorld = Va2WorldPhysic::s_pInstance;
    if (!pWorld) {
        // One surface without material and one tyre type per wheel, all at 1.
        m_iNbTyreTypes = 1;
        m_iNbSurfaces = 1;
        m_pFrictionPairs = Vehicle::PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(kWheelCount, 1);
        const Physics::PhysicalMaterial* materials[1] = {nullptr};
        const uint32_t types[1] = {0};
        m_pFrictionPairs->setup(kWheelCount, 1, materials, types);
        for (uint32_t i = 0; i < static_cast<uint32_t>(kWheelCount); ++i)
            m_pFrictionPairs->setTypePairFriction(0, i, 1.f);
        return;
    }
    // clamp: a world may claim more tyre types or surfaces than a table holds (its 64 tyre
    // types are 16 for each wheel), or none at all
    m_iNbTyreTypes = std::clamp(pWorld->GetTyreTypeCount(), 1, kMaxTableTyreTypes / kWheelCount);
    m_iNbSurfaces = std::clamp(pWorld->GetSurfaceCount(), 1, static_cast<int>(Vehicle::kMaxSurfaceTypes));
    const Physics::PhysicalMaterial* materials[Vehicle::kMaxSurfaceTypes] = {};
    uint32_t types[Vehicle::kMaxSurfaceTypes] = {};
    for (int j = 0; j < m_iNbSurfaces; ++j) {
        materials[j] = pWorld->GetSurfaceMaterial(j);
        types[j] = static_cast<uint32_t>(j);
    }
    const uint32_t uTyreTypes = static_cast<uint32_t>(kWheelCount * m_iNbTyreTypes);
    const uint32_t uSurfaces = static_cast<uint32_t>(m_iNbSurfaces);
    m_pFrictionPairs = Vehicle::PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(uTyreTypes, uSurfaces);
    m_pFrictionPairs->setup(uTyreTypes, uSurfaces, materials, types);
    for (uint32_t i = 0; i < uTyreTypes; ++i)
        for (uint32_t j = 0; j < uSurfaces; ++j)
            m_pFrictionPairs->setTypePairFriction(
                j, i, pWorld->GetSurfaceFriction(static_cast<int>(j)) * GetTableGripFactor(static_cast<int>(i), j));
}

void VA2VehicleSDK::UpdateTireFrictionPairs()
{
    const GameServices::Actor* pOwner = GetOwner();
    if (pOwner && (pOwner->GetFlags() & (kActorFlagNoRecord | kActorFlagNoWeather)) != 0)
        return;
    const Va2WorldPhysic* pWorld = Va2WorldPhysic::s_pInstance;
    if (!pWorld || !m_pFrictionPairs)
        return;
    // The table keeps the shape it was built with: a world that gained surfaces since the
    // start fills only the ones the table holds.
    const int iSurfaces = std::min(pWorld->GetSurfaceCount(), m_iNbSurfaces);
    for (int i = 0; i < kWheelCount * m_iNbTyreTypes; ++i)
        for (int j = 0; j < iSurfaces; ++j)
            m_pFrictionPairs->setTypePairFriction(static_cast<uint32_t>(j), static_cast<uint32_t>(i),
                                                  pWorld->GetSurfaceFriction(j) * GetTableGripFactor(i, j));
}
