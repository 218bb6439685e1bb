// The car's surface drag against the way it was first worked out (a count per surface
// type, the most common type first found): every layout of the four wheels over a set of
// surfaces, out-of-range ones included, gives the same coefficient bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;

namespace {

// A drag for every surface type, some of them below zero.
class EverySurfaceWorld : public Va2WorldPhysic {
public:
    using Va2WorldPhysic::Va2WorldPhysic;
    int GetSurfaceCount() const override { return static_cast<int>(Vehicle::kMaxSurfaceTypes); }
    float GetSurfaceRollingDamping(int i) const override
    {
        return i >= 0 && i < static_cast<int>(Vehicle::kMaxSurfaceTypes) ? 0.37f * static_cast<float>(i) - 1.1f : 0.f;
    }
};

// The first way: a count for each surface type, the first type with the highest count.
float ReferenceDrag(const Va2WorldPhysic& world, const int (&aiSurface)[4])
{
    int aiCount[Vehicle::kMaxSurfaceTypes] = {};
    for (int iSurface : aiSurface) {
        if (iSurface < 0 || iSurface >= static_cast<int>(Vehicle::kMaxSurfaceTypes))
            return 0.f;
        ++aiCount[iSurface];
    }
    int iBest = 0;
    for (int j = 1; j < static_cast<int>(Vehicle::kMaxSurfaceTypes); ++j)
        if (aiCount[j] > aiCount[iBest])
            iBest = j;
    if (aiCount[iBest] >= 3)
        return world.GetSurfaceRollingDamping(iBest);
    float fSum = 0.f;
    for (int iSurface : aiSurface)
        fSum += std::max(world.GetSurfaceRollingDamping(iSurface), 0.f);
    return fSum * 0.25f;
}

} // namespace

TEST(Va2SurfaceDrag, EveryWheelLayoutDragsAsTheCountPerSurfaceDid)
{
    Va2Test::BuiltCar car;
    QorTest::ActorScope worldActor("World");
    EverySurfaceWorld* pWorld = QorTest::AddComponent<EverySurfaceWorld>(*worldActor);
    ASSERT_EQ(car.Start(), 0);
    const int aiSurfaces[] = {-1, 0, 2, 5, 7, 31, 32};
    constexpr int kCount = static_cast<int>(sizeof(aiSurfaces) / sizeof(aiSurfaces[0]));
    int iWholeDrag = 0; // layouts where three or four wheels share a surface
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b)
            for (int c = 0; c < kCount; ++c)
                for (int d = 0; d < kCount; ++d) {
                    const int aiWheel[4] = {aiSurfaces[a], aiSurfaces[b], aiSurfaces[c], aiSurfaces[d]};
                    for (int i = 0; i < 4; ++i)
                        car.m_pSDK->m_wheelQueryResults[i].tireSurfaceType = aiWheel[i];
                    car.m_pSDK->m_fSurfaceDragCoefficient = 123.f;
                    car.m_pSDK->UpdateSurfaceDrag();
                    const float fExpected = ReferenceDrag(*pWorld, aiWheel);
                    const float fGot = car.m_pSDK->m_fSurfaceDragCoefficient;
                    EXPECT_EQ(0, std::memcmp(&fExpected, &fGot, sizeof(float)))
                        << aiWheel[0] << " " << aiWheel[1] << " " << aiWheel[2] << " " << aiWheel[3] << ": "
                        << fExpected << " against " << fGot;
                    iWholeDrag += (a == b) + (a == c) + (a == d) >= 2 || (b == c && b == d) ? 1 : 0;
                }
    EXPECT_GT(iWholeDrag, 100);
}
