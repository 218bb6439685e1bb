// The skid marks' set of active quads: the fade and the shared renderer visit only the
// quads of set bits, so the set must follow every quad that is laid or fades out, over
// pools of one word of bits, exactly one, and several; and a pool handed in with its set
// must fill the buffer exactly as one whose every quad is looked at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/object/Actor.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

using namespace Brenmor;
using Math::Vector3;
using Va2Test::CarRig;

namespace {

constexpr float kDt = 0.1f; // s, one test frame

bool BitOf(const Va2SkidMarks& marks, int i)
{
    return ((marks.m_pActiveBits[static_cast<size_t>(i / 64)] >> (i % 64)) & 1u) != 0;
}

// A renderer made for the occasion lays the pools from nothing, reading every quad.
void ExpectSameAsAFullRebuild(const Va2SkidMarksRenderer& renderer, const std::vector<const Va2SkidMarks*>& marks,
                              int iFrame)
{
    Va2SkidMarksRenderer reference;
    ASSERT_EQ(reference.CreateGeometry(), 0);
    for (const Va2SkidMarks* pMarks : marks)
        reference.RegisterPool(pMarks->m_pQuads.get(), pMarks->m_iQuadCount);
    reference.RebuildVertices();
    ASSERT_EQ(renderer.GetVertexCount(), reference.GetVertexCount()) << "frame " << iFrame;
    for (uint32_t i = 0; i < reference.GetVertexCount(); ++i) {
        const Va2SkidMarkVertex& a = renderer.GetVertices()[i];
        const Va2SkidMarkVertex& b = reference.GetVertices()[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v && a.uColor == b.uColor)
            << "frame " << iFrame << " vertex " << i;
    }
}

} // namespace

TEST(Va2SkidMarksActiveSet, TheSetFollowsEveryQuadLaidOrFadedAndTheBufferMatchesAFullRebuild)
{
    // Pool sizes around one word of bits; short quads and a short fade, so the ring wraps
    // and quads come back to life many times.
    for (const int iPoolSize : {16, 64, 65, 150}) {
        SCOPED_TRACE("pool of " + std::to_string(iPoolSize));
        CarRig rig;
        Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
        pVehicle->m_pVehicleSDK = rig.m_pVehicleSDK;
        GameServices::CreationDesc desc;
        Va2SkidMarks* apMarks[4] = {};
        for (int i = 0; i < 4; ++i) {
            apMarks[i] = CarRig::Add<Va2SkidMarks>(*rig.m_apWheelActors[i]);
            apMarks[i]->SetPoolSize(iPoolSize);
            apMarks[i]->SetQuadLength(0.3f);
            apMarks[i]->SetQuadWidth(0.1f);
            apMarks[i]->m_fFadeOutTime = 1.5f;
            ASSERT_EQ(apMarks[i]->PostObjectInit(desc), 0);
            ASSERT_EQ(apMarks[i]->Start(QorTest::EditModeScope::Context()), 0);
            rig.m_apWheels[i]->m_stepResults.isInAir = false;
        }
        Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
        ASSERT_NE(pRenderer, nullptr);
        std::srand(static_cast<unsigned>(iPoolSize));
        float afY[4] = {};
        for (int iFrame = 0; iFrame < 400 && !HasFatalFailure(); ++iFrame) {
            std::vector<const Va2SkidMarks*> stepped;
            for (int w = 0; w < 4; ++w) {
                const int iRoll = std::rand() % 10;
                if (iRoll == 0)
                    continue; // this wheel's component did not run this frame
                Va2SkidMarks& marks = *apMarks[w];
                afY[w] -= 0.1f + 0.05f * static_cast<float>(std::rand() % 10);
                marks.m_fForwardSpeed = 20.f;
                marks.m_fLateralSlip = iRoll < 4 ? 0.f : 0.3f + 0.1f * static_cast<float>(std::rand() % 10);
                marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
                marks.m_vContactPoint = Vector3(static_cast<float>(w), afY[w], 0.f);
                marks.Step(kDt);
                stepped.push_back(&marks);
                for (int i = 0; i < marks.m_iQuadCount; ++i)
                    ASSERT_EQ(BitOf(marks, i), marks.m_pQuads[i].m_bActive)
                        << "frame " << iFrame << " wheel " << w << " quad " << i;
            }
            pRenderer->RebuildVertices();
            ExpectSameAsAFullRebuild(*pRenderer, stepped, iFrame);
        }
        for (Va2SkidMarks* pMarks : apMarks)
            pMarks->Stop(QorTest::EditModeScope::Context());
    }
}

TEST(Va2SkidMarksActiveSet, APoolHandedInWithItsSetFillsTheBufferAsOneReadWhole)
{
    // Quads 3, 63, 64 and 129 of a pool of 130 are active; the renderer that is handed the
    // set lays the same vertices, in the same order, as one that reads every quad.
    std::vector<Va2SkidMarkQuad> pool(130);
    uint64_t auBits[3] = {};
    for (int i = 0; i < 130; ++i)
        for (int k = 0; k < 4; ++k)
            pool[static_cast<size_t>(i)].m_avCorners[k] = Vector3(static_cast<float>(i), static_cast<float>(k), 0.f);
    for (const int i : {3, 63, 64, 129}) {
        pool[static_cast<size_t>(i)].m_bActive = true;
        pool[static_cast<size_t>(i)].m_fAlpha = 0.01f * static_cast<float>(i);
        auBits[i / 64] |= uint64_t{1} << (i % 64);
    }
    Va2SkidMarksRenderer withSet, whole;
    ASSERT_EQ(withSet.CreateGeometry(), 0);
    ASSERT_EQ(whole.CreateGeometry(), 0);
    withSet.RegisterPool(pool.data(), 130, auBits);
    whole.RegisterPool(pool.data(), 130);
    withSet.RebuildVertices();
    whole.RebuildVertices();
    ASSERT_EQ(withSet.GetVertexCount(), 24u);
    ASSERT_EQ(whole.GetVertexCount(), 24u);
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(withSet.GetVertices()[i].x, whole.GetVertices()[i].x) << "vertex " << i;
        EXPECT_EQ(withSet.GetVertices()[i].y, whole.GetVertices()[i].y) << "vertex " << i;
        EXPECT_EQ(withSet.GetVertices()[i].uColor, whole.GetVertices()[i].uColor) << "vertex " << i;
    }
    EXPECT_EQ(withSet.GetVertices()[18].x, 129.f) << "the last quad of the third word";
}
