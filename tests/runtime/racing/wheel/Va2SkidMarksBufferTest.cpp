// The skid marks' shared vertex buffer over a long drive: wheels of several cars lay strips
// whose strength rises and falls, break in the air, run backwards, skip frames, wrap their
// rings round and fade out at every age, with frames of any length, paused ones, frames
// drawn twice or not at all, fade times changed and wheels restarted on the way. After
// every rebuild the buffer the renderer leaves must hold, bit for bit, what the original
// way of laying it wrote: every active quad of the pools handed in, in order, each as two
// triangles (0, 1, 2) (0, 2, 3) of its corners and texture coordinates, in the colour its
// alpha gives, until the buffer is full. And every mark must fade, frame after frame, to
// the alpha bits the original fade gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

using namespace Brenmor;
using Math::Vector3;
using Va2Test::CarRig;

namespace {

constexpr float kDt = 1.f / 60.f; // s, the game's frame

// The colour as it was first written: the alpha byte over white with 0xB4 and 0x32 below.
uint32_t ReferenceColor(float fAlpha)
{
    const float fByte = fAlpha * 255.f;
    const uint32_t uAlpha = fByte >= 255.f ? 255u : (fByte > 0.f ? static_cast<uint32_t>(fByte) : 0u);
    return (uAlpha << 24) | 0x00FFB432u;
}

// The buffer laid from nothing, field by field, as the renderer first did it; the count of
// vertices laid.
uint32_t LayReference(const std::vector<Va2SkidMarks*>& pools, std::vector<Va2SkidMarkVertex>& vertices)
{
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    uint32_t n = 0;
    for (const Va2SkidMarks* pMarks : pools) {
        for (int i = 0; i < pMarks->m_iQuadCount; ++i) {
            const Va2SkidMarkQuad& quad = pMarks->m_pQuads[i];
            if (!quad.m_bActive || n + 6 > vertices.size())
                continue;
            for (const int k : kOrder) {
                Va2SkidMarkVertex& v = vertices[n++];
                v.x = quad.m_avCorners[k].x;
                v.y = quad.m_avCorners[k].y;
                v.z = quad.m_avCorners[k].z;
                v.u = quad.m_avUVs[k].x;
                v.v = quad.m_avUVs[k].y;
                v.uColor = ReferenceColor(quad.m_fAlpha);
            }
        }
    }
    return n;
}

struct Wheel {
    GameServices::Actor* pActor = nullptr;
    Va2PhysicWheel* pWheel = nullptr;
    Va2SkidMarks* pMarks = nullptr;
    Vector3 vPos;
    float fHeading = 0.f;
};

struct DriveCase {
    const char* pName;
    int iWheels;
    int aiPoolSizes[4]; // taken in turn by the wheels
    float fQuadLength;  // m
    float fFadeOutTime; // s
    int iFrames;
    bool bFillsTheBuffer; // the drive must reach the buffer's end
};

} // namespace

TEST(Va2SkidMarksBuffer, OverALongDriveTheBufferIsTheOriginalLayingBitForBit)
{
    const DriveCase cases[] = {
        // the sample car's rings (200 quads of 1.5 m fading in 20 s) beside small and odd
        // ones, on twelve wheels: rings wrap round, faint marks die young amid strong ones
        {"twelve wheels", 12, {200, 60, 65, 1}, 1.5f, 20.f, 6000, false},
        // long rings of short quads that never fade in time: the buffer fills up
        {"a full buffer", 12, {1000, 1000, 900, 1100}, 0.05f, 1000.f, 3000, true},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.pName);
        CarRig rig;
        Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
        pVehicle->m_pVehicleSDK = rig.m_pVehicleSDK;
        GameServices::CreationDesc desc;
        std::vector<Wheel> wheels(static_cast<size_t>(c.iWheels));
        for (int w = 0; w < c.iWheels; ++w) {
            Wheel& wheel = wheels[static_cast<size_t>(w)];
            if (w < 4) {
                wheel.pActor = rig.m_apWheelActors[w];
                wheel.pWheel = rig.m_apWheels[w];
            } else {
                // more wheels under the same car stand for the other cars' wheels
                const std::string sName = "ExtraWheel" + std::to_string(w);
                wheel.pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(sName.c_str()), 0,
                                                                                      rig.m_pCar);
                wheel.pWheel = CarRig::Add<Va2PhysicWheel>(*wheel.pActor);
                wheel.pWheel->PostObjectInit(desc);
            }
            wheel.pWheel->m_iRightSide = w % 2;
            wheel.pMarks = CarRig::Add<Va2SkidMarks>(*wheel.pActor);
            wheel.pMarks->SetPoolSize(c.aiPoolSizes[w % 4]);
            wheel.pMarks->SetQuadLength(c.fQuadLength);
            wheel.pMarks->SetQuadWidth(0.09f);
            wheel.pMarks->m_fFadeOutTime = w % 3 == 2 ? 0.2f * c.fFadeOutTime : c.fFadeOutTime;
            ASSERT_EQ(wheel.pMarks->PostObjectInit(desc), 0);
            ASSERT_EQ(wheel.pMarks->Start(QorTest::EditModeScope::Context()), 0);
            wheel.vPos = Vector3(3.f * static_cast<float>(w), 0.f, 0.f);
            wheel.fHeading = 0.4f * static_cast<float>(w);
        }
        Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
        ASSERT_NE(pRenderer, nullptr);
        ASSERT_TRUE(pRenderer->HasGeometry());
        std::srand(7);
        std::vector<Va2SkidMarkVertex> reference(pRenderer->GetMaxVertices());
        uint32_t uMostVertices = 0;
        int iWrites = 0, iDeaths = 0, iWraps = 0;
        std::vector<Va2SkidMarks*> stepped; // handed in since the last rebuild, in order
        float t = 0.f;
        for (int iFrame = 0; iFrame < c.iFrames && !HasFatalFailure(); ++iFrame) {
            // frames of 1/120 s to 1/30 s, now and then a paused one
            const float dt = iFrame % 211 == 0 ? 0.f : kDt * (0.5f + 0.25f * static_cast<float>(std::rand() % 7));
            t += dt;
            if (iFrame == c.iFrames / 3) {
                // the fade time changes under quads laid with the old one
                for (int w = 0; w < c.iWheels; w += 2)
                    wheels[static_cast<size_t>(w)].pMarks->m_fFadeOutTime *= 0.5f;
            }
            if (!c.bFillsTheBuffer && iFrame % 701 == 350) {
                // a wheel restarts: its pool is made again, its marks are gone
                Va2SkidMarks& marks = *wheels[static_cast<size_t>(iFrame % c.iWheels)].pMarks;
                marks.Stop(QorTest::EditModeScope::Context());
                ASSERT_EQ(marks.Start(QorTest::EditModeScope::Context()), 0);
                stepped.erase(std::remove(stepped.begin(), stepped.end(), &marks), stepped.end());
            }
            for (int w = 0; w < c.iWheels; ++w) {
                Wheel& wheel = wheels[static_cast<size_t>(w)];
                Va2SkidMarks& marks = *wheel.pMarks;
                if (std::rand() % 50 == 0)
                    continue; // this wheel's component did not run this frame
                const float fw = static_cast<float>(w);
                // mostly forward at 5 to 35 m/s; now and then a short run backwards
                float fSpeed = 20.f + 15.f * std::sin(0.3f * t + fw);
                if (std::sin(0.05f * t + 2.f * fw) > 0.97f)
                    fSpeed = -4.f;
                wheel.fHeading += 0.01f * std::sin(0.2f * t + fw);
                wheel.vPos = wheel.vPos + Vector3(std::cos(wheel.fHeading), std::sin(wheel.fHeading), 0.f) * (fSpeed * dt);
                wheel.vPos.z = 2.f * std::sin(0.01f * wheel.vPos.x) + std::cos(0.013f * wheel.vPos.y);
                // the slide swells and dies away, with noise: strong, faint and no marks
                const float fSlide = std::sin(0.7f * t + 1.3f * fw);
                const float fNoise = 0.2f * static_cast<float>(std::rand() % 8);
                marks.m_fForwardSpeed = fSpeed;
                marks.m_fDriveInput = std::sin(0.11f * t + fw) > 0.8f ? -1.f : 1.f;
                marks.m_fLateralSlip = fSlide > 0.f ? fSlide * (0.1f + fNoise) : 0.f;
                marks.m_fLongitudinalSlip = std::rand() % 40 == 0 ? 0.9f : 0.1f;
                marks.m_vContactNormal = Vector3(0.05f * std::sin(t + fw), 0.03f, 1.f).Normalized();
                marks.m_vContactPoint = wheel.vPos;
                wheel.pWheel->m_stepResults.isInAir = std::sin(0.13f * t + 3.f * fw) > 0.95f;
                const int iBefore = marks.m_iCurrentQuad;
                // the fade as first written, on a copy: every quad not laid this frame must
                // come out of the step with these very alpha bits and activity
                std::vector<Va2SkidMarkQuad> faded(marks.m_pQuads.get(), marks.m_pQuads.get() + marks.m_iQuadCount);
                int iActiveBefore = 0;
                for (Va2SkidMarkQuad& quad : faded) {
                    iActiveBefore += quad.m_bActive;
                    if (!quad.m_bActive || !(dt > 0.f))
                        continue;
                    quad.m_fAlpha -= dt * quad.m_fFadeRate;
                    if (!(quad.m_fAlpha > 0.f))
                        quad.m_bActive = false;
                }
                marks.Step(dt);
                int iActiveAfter = 0;
                for (int i = 0; i < marks.m_iQuadCount; ++i) {
                    const Va2SkidMarkQuad& quad = marks.m_pQuads[i];
                    const Va2SkidMarkQuad& expected = faded[static_cast<size_t>(i)];
                    iActiveAfter += quad.m_bActive;
                    const bool bBit = ((marks.m_pActiveBits[static_cast<size_t>(i / 64)] >> (i % 64)) & 1u) != 0;
                    ASSERT_EQ(bBit, quad.m_bActive) << "frame " << iFrame << " wheel " << w << " quad " << i;
                    if (quad.m_uRevision != expected.m_uRevision)
                        continue; // laid this frame
                    ASSERT_EQ(quad.m_bActive, expected.m_bActive) << "frame " << iFrame << " wheel " << w << " quad " << i;
                    if (quad.m_bActive) {
                        ASSERT_EQ(std::memcmp(&quad.m_fAlpha, &expected.m_fAlpha, sizeof(float)), 0)
                            << "frame " << iFrame << " wheel " << w << " quad " << i;
                    }
                }
                iDeaths += iActiveAfter < iActiveBefore;
                iWraps += marks.m_iCurrentQuad < iBefore;
                if (std::find(stepped.begin(), stepped.end(), &marks) == stepped.end())
                    stepped.push_back(&marks);
            }
            if (iFrame % 17 == 5)
                continue; // not drawn: the next rebuild takes two frames' changes
            pRenderer->RebuildVertices();
            iWrites += pRenderer->GetWrittenVertexCount() > 0;
            const uint32_t uCount = LayReference(stepped, reference);
            stepped.clear();
            ASSERT_EQ(pRenderer->GetVertexCount(), uCount) << "frame " << iFrame;
            uMostVertices = std::max(uMostVertices, uCount);
            if (std::memcmp(pRenderer->GetVertices().data(), reference.data(), uCount * sizeof(Va2SkidMarkVertex)) != 0) {
                for (uint32_t i = 0; i < uCount; ++i)
                    ASSERT_EQ(std::memcmp(&pRenderer->GetVertices()[i], &reference[i], sizeof(Va2SkidMarkVertex)), 0)
                        << "frame " << iFrame << " vertex " << i << ": " << pRenderer->GetVertices()[i].x << " "
                        << pRenderer->GetVertices()[i].u << " " << std::hex << pRenderer->GetVertices()[i].uColor
                        << " against " << reference[i].x << " " << reference[i].u << " " << reference[i].uColor;
            }
            if (iFrame % 29 == 7) {
                // drawn twice: the second rebuild has no pool handed in and draws nothing
                pRenderer->RebuildVertices();
                ASSERT_EQ(pRenderer->GetVertexCount(), 0u) << "frame " << iFrame;
            }
        }
        // the drive went through what it is for
        EXPECT_GE(iWraps, c.iWheels);
        EXPECT_GT(iDeaths, 100);
        EXPECT_GT(iWrites, c.iFrames / 3);
        if (c.bFillsTheBuffer)
            EXPECT_GT(uMostVertices + 6, pRenderer->GetMaxVertices());
        else
            EXPECT_GT(uMostVertices, 2000u);
        for (Wheel& wheel : wheels)
            wheel.pMarks->Stop(QorTest::EditModeScope::Context());
    }
}

TEST(Va2SkidMarksBuffer, PoolsHandedInKeepTheirFirstPlaceAndTheirLastCount)
{
    // Pools handed in, again with another count, taken out, over rebuilds, in numbers from a
    // few to more than the renderer's first table holds: the buffer lays them in the order
    // of their first hand-in since the last rebuild, each with the count it was last handed
    // in with, as a plain list kept by the same rules does.
    for (const int iPools : {3, 40, 200}) {
        SCOPED_TRACE(std::to_string(iPools) + " pools");
        // pool p: two quads, the first at x = p, the second at x = p + 0.5
        std::vector<Va2SkidMarkQuad> quads(static_cast<size_t>(2 * iPools));
        for (size_t q = 0; q < quads.size(); ++q) {
            quads[q].m_bActive = true;
            quads[q].m_fAlpha = 0.5f;
            for (Vector3& corner : quads[q].m_avCorners)
                corner = Vector3(0.5f * static_cast<float>(q), 0.f, 0.f);
        }
        struct Listed {
            int iPool;
            int iCount;
        };
        std::vector<Listed> list;
        Va2SkidMarksRenderer renderer;
        ASSERT_EQ(renderer.CreateGeometry(), 0);
        std::srand(static_cast<unsigned>(iPools));
        for (int iStep = 0; iStep < 20000 && !HasFatalFailure(); ++iStep) {
            const int iRoll = std::rand() % 100;
            const int iPool = std::rand() % iPools;
            const Va2SkidMarkQuad* pPool = &quads[static_cast<size_t>(2 * iPool)];
            auto it = std::find_if(list.begin(), list.end(), [iPool](const Listed& l) { return l.iPool == iPool; });
            if (iRoll < 3) {
                renderer.UnregisterPool(pPool);
                if (it != list.end())
                    list.erase(it);
            } else if (iRoll < 3 + 200 / iPools) {
                renderer.RebuildVertices();
                std::vector<float> expected;
                for (const Listed& l : list)
                    for (int q = 0; q < l.iCount; ++q)
                        expected.push_back(static_cast<float>(l.iPool) + 0.5f * static_cast<float>(q));
                ASSERT_EQ(renderer.GetVertexCount(), 6 * expected.size()) << "step " << iStep;
                for (size_t q = 0; q < expected.size(); ++q)
                    ASSERT_EQ(renderer.GetVertices()[6 * q].x, expected[q]) << "step " << iStep << " quad " << q;
                list.clear();
            } else {
                const int iCount = 1 + std::rand() % 2;
                renderer.RegisterPool(pPool, iCount);
                if (it != list.end())
                    it->iCount = iCount;
                else
                    list.push_back({iPool, iCount});
            }
            ASSERT_EQ(renderer.GetPoolCount(), list.size()) << "step " << iStep;
        }
    }
}
