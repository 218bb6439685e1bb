// The car's tyre friction table: every surface of the level's world physics against every
// tyre type, front tyres first, then the rear ones. An entry is the surface's friction times
// the grip factor of the axle's left tyre grip, so rain and tyre wear reach the tyres when
// the table is refilled.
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
    // Only the left wheel of each axle is asked: the editor keeps the axle's two grips equal.
    const bool bFront = iTableTyreType < m_iNbTyreTypes;
    Va2TyreGrip* pGrip = m_apTyreGrips[bFront ? 0 : 2];
    if (!pGrip)
        return 1.f;
    return pGrip->GetGripFactor(bFront ? iTableTyreType : iTableTyreType - m_iNbTyreTypes, iSurface);
}

void VA2VehicleSDK::BuildFrictionTable()
{
    if (m_pFrictionPairs) {
        m_pFrictionPairs->release();
        m_pFrictionPairs = nullptr;
    }
    const Va2WorldPhysic* pWorld = Va2WorldPhysic::s_pInstance;
    if (!pWorld) {
        // One surface without material and a front and a rear tyre type, all at 1.
        m_iNbTyreTypes = 1;
        m_iNbSurfaces = 1;
        m_pFrictionPairs = Vehicle::PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 1);
        const Physics::PhysicalMaterial* materials[1] = {nullptr};
        const uint32_t types[1] = {0};
        m_pFrictionPairs->setup(2, 1, materials, types);
        for (uint32_t i = 0; i < 2; ++i)
            m_pFrictionPairs->setTypePairFriction(0, i, 1.f);
        return;
    }
    // clamp: a world may claim more surfaces than a table holds, or none at all
    m_iNbTyreTypes = std::clamp(pWorld->GetTyreTypeCount(), 1, 32);
    m_iNbSurfaces = std::clamp(pWorld->GetSurfaceCount(), 1, static_cast<int>(Vehicle::kMaxSurfaceTypes));
    const Physics::PhysicalMaterial* materials[Vehicle::kMaxSurfaceTypes] = {};
    uint32_t types[Vehicle::kMaxSurfaceTypes] = {};
    for (int j = 0; j < m_iNbSurfaces; ++j) {
        materials[j] = pWorld->GetSurfaceMaterial(j);
        types[j] = static_cast<uint32_t>(j);
    }
    const uint32_t uTyreTypes = static_cast<uint32_t>(2 * m_iNbTyreTypes);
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
    for (int i = 0; i < 2 * m_iNbTyreTypes; ++i)
        for (int j = 0; j < iSurfaces; ++j)
            m_pFrictionPairs->setTypePairFriction(static_cast<uint32_t>(j), static_cast<uint32_t>(i),
                                                  pWorld->GetSurfaceFriction(j) * GetTableGripFactor(i, j));
}
