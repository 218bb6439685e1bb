/*
 * Steps a batch of cars in two passes that share state kept in the vehicles. The raycast pass
 * casts one ray per wheel, stores the hits in the vehicle, marks them fresh and notes where the
 * chassis's centre of mass was; the update pass then hands each vehicle its time step, gravity,
 * friction table and optional result record. Both passes tolerate null entries in the vehicle
 * array. The sprung-mass split stands apart as plain arithmetic on its arguments.
 */
#include "platform/vehicle/VehicleUpdate.h"

#include <cmath>

#include "platform/core/Log.h"

namespace Brenmor::Vehicle {

bool PxInitVehicleSDK() { return true; }

void PxCloseVehicleSDK() {}

void PxVehicleSetBasisVectors(const Math::Vector3& up, const Math::Vector3& forward)
{
    // The tolerance of 1e-3 lets slightly rounded vectors pass; nothing is stored either way.
    if ((up - Math::Vector3(0.f, 0.f, 1.f)).Length() > 1e-3f || (forward - Math::Vector3(0.f, -1.f, 0.f)).Length() > 1e-3f)
        QMU_LOG(Core::LOG_WARNING, 0, "vehicle basis is fixed at up (0, 0, 1), forward (0, -1, 0); other vectors ignored");
}

void PxVehicleSetUpdateMode(PxVehicleUpdateMode mode)
{
    if (mode != PxVehicleUpdateMode::eVELOCITY_CHANGE)
        QMU_LOG(Core::LOG_WARNING, 0, "vehicle updates always change velocities; the mode is ignored");
}

PxBatchQuery* PxBatchQuery::create(Physics::PhysicsScene* pScene, PxBatchQueryPreFilterShader preFilter)
{
    // No query is made without a scene, so the raycasts use getScene() unchecked. The caller gives
    // the object back through release(), which leaves the scene alone.
    if (!pScene)
        return nullptr;
    auto* p = new PxBatchQuery();
    p->m_pScene = pScene;
    p->m_pPreFilter = preFilter;
    return p;
}

void PxBatchQuery::release()
{
    delete this;
}

namespace {

struct PreFilterContext {
    PxBatchQueryPreFilterShader fn;
    const Physics::FilterData* rayFilter;
};

bool RunPreFilter(const Physics::FilterData& shapeFilter, const void* pData)
{
    const auto* c = static_cast<const PreFilterContext*>(pData);
    return c->fn(*c->rayFilter, shapeFilter);
}

} // namespace

void PxVehicleSuspensionRaycasts(PxBatchQuery* pBatchQuery, uint32_t nbVehicles, PxVehicleDrive4W** vehicles,
                                 uint32_t nbSceneQueryResults, PxRaycastQueryResult* results, uint32_t queryFlags)
{
    if (!pBatchQuery || !vehicles)
        return;
    Physics::PhysicsScene* pScene = pBatchQuery->getScene();
    uint32_t uResult = 0;
    for (uint32_t v = 0; v < nbVehicles; ++v) {
        PxVehicleDrive4W* pVehicle = vehicles[v];
        if (!pVehicle || !pVehicle->getRigidDynamicActor()) {
            // keep the results in vehicle order: this one's four slots say "no hit"
            for (uint32_t i = 0; i < kWheelCount; ++i, ++uResult)
                if (results && uResult < nbSceneQueryResults)
                    results[uResult] = PxRaycastQueryResult();
            continue;
        }
        // the four wheels' rays lie within the car's length: one broadphase walk for all
        Physics::PhysicsScene::RayQuery rays[kWheelCount];
        // The rays point into filters, and filters into contexts, so these arrays must stay in
        // place until RaycastGroup has returned.
        Physics::QueryFilter filters[kWheelCount];
        PreFilterContext contexts[kWheelCount];
        Physics::RaycastHit hits[kWheelCount];
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            pVehicle->ComputeSuspensionRay(i, rays[i].origin, rays[i].dir, rays[i].fMaxDistance);
            Physics::QueryFilter& filter = filters[i];
            // The mask drops ePREFILTER, so a caller that passes just that bit (4 & 3 = 0) ends up
            // with both static and dynamic actors.
            filter.word1 = queryFlags & (eSTATIC | eDYNAMIC);
            if (filter.word1 == 0)
                filter.word1 = eSTATIC | eDYNAMIC;
            filter.pIgnore = pVehicle->getRigidDynamicActor();
            filter.bFrontFacesOnly = true;
            contexts[i] = PreFilterContext{pBatchQuery->getPreFilter(), &pVehicle->mWheelsSimData.getSceneQueryFilterData(i)};
            if ((queryFlags & ePREFILTER) && contexts[i].fn) {
                filter.pShapeFilter = &RunPreFilter;
                filter.pShapeFilterData = &contexts[i];
            }
            rays[i].pFilter = &filter;
        }
        pScene->RaycastGroup(rays, kWheelCount, hits);
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            PxRaycastQueryResult& hit = pVehicle->m_hits[i];
            hit.block = hits[i];
            hit.hasBlock = hits[i].valid;
            if (results && uResult < nbSceneQueryResults)
                results[uResult] = hit;
            ++uResult;
        }
        pVehicle->m_bHitsFresh = true;
        // Records the centre of mass at cast time, as the physics step moves the chassis before
        // the update runs.
        pVehicle->m_vRaycastCentreOfMass = Physics::FromBt(pVehicle->getRigidDynamicActor()->GetBtBody()->getCenterOfMassPosition());
    }
}

void PxVehicleUpdates(float dt, const Math::Vector3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, uint32_t nbVehicles,
                      PxVehicleDrive4W** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults)
{
    if (!vehicles)
        return;
    for (uint32_t v = 0; v < nbVehicles; ++v) {
        if (!vehicles[v])
            continue;
        PxWheelQueryResult* pResults = nullptr;
        uint32_t uCount = 0;
        if (vehicleWheelQueryResults) {
            // Records go by array position, so a null vehicle still takes one up.
            pResults = vehicleWheelQueryResults[v].wheelQueryResults;
            uCount = vehicleWheelQueryResults[v].nbWheelQueryResults;
        }
        vehicles[v]->Update(dt, gravity, frictionPairs, pResults, uCount);
    }
}

void PxVehicleComputeSprungMasses(uint32_t n, const Math::Vector3* coords, const Math::Vector3& cm, float totalMass,
                                  uint32_t gravityDirection, float* sprungMasses)
{
    if (!coords || !sprungMasses || n == 0)
        return;
    // A total that is not finite or not positive counts as 0, and all shares then come out 0.
    const float mass = std::isfinite(totalMass) && totalMass > 0.f ? totalMass : 0.f;
    // The two horizontal axes.
    const int a0 = gravityDirection == 0 ? 1 : 0;
    const int a1 = gravityDirection == 2 ? 1 : 2;
    // Minimum-norm split: m = A^T (A A^T)^-1 [M, 0, 0] with the rows of A being
    // 1, the offsets along a0 and along a1 from the centre of mass.
    double s[3][3] = {};
    // Sums the symmetric matrix S = A A^T. Take four points at a0 = -1 and 1, one pair at a1 = -1
    // and the other at a1 = 2: the rows of S are (4, 0, 2), (0, 4, 0) and (2, 0, 10).
    for (uint32_t i = 0; i < n; ++i) {
        const double row[3] = {1.0, coords[i][a0] - cm[a0], coords[i][a1] - cm[a1]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                s[r][c] += row[r] * row[c];
    }
    // Solve S y = [M, 0, 0] by Cramer's rule; a degenerate layout (points on a line, one
    // point) falls back to sharing the mass equally.
    const double det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                       s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                       s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    if (std::fabs(det) < 1e-9) {
        for (uint32_t i = 0; i < n; ++i)
            sprungMasses[i] = mass / static_cast<float>(n);
        return;
    }
    // For that layout and a mass of 1200, det is 144, y0 = 333.3, y1 = 0 and y2 = -66.7. The
    // points at a1 = -1 get 400 each and those at a1 = 2 get 200, so the moments 800 * 1 and 400 *
    // 2 balance.
    const double y0 = mass * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) / det;
    const double y1 = -mass * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) / det;
    const double y2 = mass * (s[1][0] * s[2][1] - s[1][1] * s[2][0]) / det;
    for (uint32_t i = 0; i < n; ++i) {
        const double m = y0 + y1 * (coords[i][a0] - cm[a0]) + y2 * (coords[i][a1] - cm[a1]);
        // The solution can turn negative for a point when the centre of mass lies far to the other
        // side; that point gets 0.
        sprungMasses[i] = static_cast<float>(m > 0.0 ? m : 0.0);
    }
}

} // namespace Brenmor::Vehicle
