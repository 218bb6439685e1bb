// The shared skid-mark buffer moves the vertices of quads that neither were laid anew nor
// changed colour instead of writing them again. Whatever happens to the marks, after every
// frame the buffer must hold, bit for bit, what laying every active quad of the pools
// handed in from nothing gives: marks laid, extended and broken, faded out at different
// strengths, rings wrapping round, wheels left out of a frame or handing their pool in
// twice, pools handed in in another order, a pool reset, a new buffer, every mark gone,
// and more quads than the buffer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

constexpr float kDt = 1.f / 60.f; // s, one game frame

// The buffer as the renderer laid it before it moved anything: every active quad of every
// pool, pools in hand-in order and quads in pool order, six vertices each (triangles
// (0, 1, 2) and (0, 2, 3)), while the buffer has room.
std::vector<Va2SkidMarkVertex> FullRebuild(const std::vector<const Va2SkidMarks*>& handedIn)
{
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    std::vector<Va2SkidMarkVertex> vertices;
    vertices.reserve(Va2SkidMarksRenderer::kMaxVertices);
    for (const Va2SkidMarks* pMarks : handedIn) {
        for (int i = 0; i < pMarks->m_iQuadCount; ++i) {
            const Va2SkidMarkQuad& quad = pMarks->m_pQuads[i];
            if (!quad.m_bActive || vertices.size() + 6 > Va2SkidMarksRenderer::kMaxVertices)
                continue;
            const float fByte = quad.m_fAlpha * 255.f;
            const uint32_t uAlpha = fByte >= 255.f ? 255u : (fByte > 0.f ? static_cast<uint32_t>(fByte) : 0u);
            const uint32_t uColor = (uAlpha << 24) | 0x00FF0000u | 0x0000B400u | 0x00000032u;
            for (const int k : kOrder) {
                Va2SkidMarkVertex v;
                v.x = quad.m_avCorners[k].x;
                v.y = quad.m_avCorners[k].y;
                v.z = quad.m_avCorners[k].z;
                v.u = quad.m_avUVs[k].x;
                v.v = quad.m_avUVs[k].y;
                v.uColor = uColor;
                vertices.push_back(v);
            }
        }
    }
    return vertices;
}

// Wheels of two cars laying marks through the one shared renderer, and the order their
// pools were handed in since the last rebuild.
class TwoCars {
public:
    TwoCars(int iPoolSize, float fLength, float fFadeOutTime)
    {
        GameServices::CreationDesc desc;
        for (int c = 0; c < 2; ++c) {
            Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*m_aRigs[c].m_pCar);
            pVehicle->m_pVehicleSDK = m_aRigs[c].m_pVehicleSDK;
            for (int i = 0; i < 4; ++i) {
                Va2SkidMarks* pMarks = CarRig::Add<Va2SkidMarks>(*m_aRigs[c].m_apWheelActors[i]);
                pMarks->SetPoolSize(iPoolSize);
                pMarks->SetQuadLength(fLength);
                pMarks->SetQuadWidth(0.09f);
                pMarks->m_fFadeOutTime = fFadeOutTime;
                EXPECT_EQ(pMarks->PostObjectInit(desc), 0);
                EXPECT_EQ(pMarks->Start(QorTest::EditModeScope::Context()), 0);
                m_aRigs[c].m_apWheels[i]->m_stepResults.isInAir = false;
                m_apMarks[c * 4 + i] = pMarks;
            }
        }
    }
    ~TwoCars()
    {
        for (Va2SkidMarks* pMarks : m_apMarks)
            pMarks->Stop(QorTest::EditModeScope::Context());
    }

    // One frame of wheel w: a mark of that strength (0: none) with the contact at y.
    void Step(int w, float fStrength, float fY)
    {
        Va2SkidMarks& marks = *m_apMarks[w];
        marks.m_fForwardSpeed = 20.f;
        marks.m_fLateralSlip = fStrength / 0.75f;
        marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
        marks.m_vContactPoint = Vector3(static_cast<float>(w), fY, 0.01f * static_cast<float>(w));
        marks.Step(kDt);
        if (std::find(m_handedIn.begin(), m_handedIn.end(), &marks) == m_handedIn.end())
            m_handedIn.push_back(&marks);
    }
    // Stops and starts wheel w again: its pool is taken out of the renderer and made anew.
    void Reset(int w)
    {
        m_apMarks[w]->Stop(QorTest::EditModeScope::Context());
        m_handedIn.erase(std::remove(m_handedIn.begin(), m_handedIn.end(), m_apMarks[w]), m_handedIn.end());
        ASSERT_EQ(m_apMarks[w]->Start(QorTest::EditModeScope::Context()), 0);
    }

    CarRig m_aRigs[2];
    Va2SkidMarks* m_apMarks[8] = {};
    std::vector<const Va2SkidMarks*> m_handedIn;
};

struct Scenario {
    const char* pName;
    int iPoolSize;
    float fLength;      // m, quad length
    float fFadeOutTime; // s
    int iFrames;
    bool bEvents;       // resets, a new buffer, another hand-in order
    bool bFills;        // more active quads than the buffer holds
};

} // namespace

TEST(Va2SkidMarksBuffer, AfterEveryFrameTheBufferIsBitForBitWhatLayingEveryQuadAnewGives)
{
    const Scenario kScenarios[] = {
        // short rings wrapping round many times; quads die in the middle of the pools
        {"short rings", 16, 0.3f, 1.5f, 1500, true, false},
        {"one word", 64, 0.3f, 2.f, 1500, true, false},
        {"one word and one quad", 65, 0.2f, 3.f, 1500, true, false},
        // the sample car's strips: 1.5 m quads fading over 20 s
        {"sample car", 200, 1.5f, 20.f, 2500, true, false},
        // 8 pools of 1300 quads that hardly fade: the buffer fills up and the last quads are left out
        {"full buffer", 1300, 0.f, 1000.f, 1400, false, true},
    };
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.pName);
        TwoCars cars(s.iPoolSize, s.fLength, s.fFadeOutTime);
        Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
        ASSERT_NE(pRenderer, nullptr);
        std::srand(static_cast<unsigned>(s.iPoolSize));
        float afY[8] = {};
        float afStrength[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        uint64_t uMoved = 0;
        uint32_t uMostVertices = 0;
        for (int iFrame = 0; iFrame < s.iFrames && !HasFatalFailure(); ++iFrame) {
            const int iRoll = std::rand() % 100;
            if (s.bEvents && iRoll == 1) {
                ASSERT_EQ(pRenderer->CreateGeometry(), 0); // a new buffer, holding no quad
            }
            const bool bQuiet = s.bEvents && (iFrame / 250) % 4 == 3; // every mark fades out
            const bool bReversed = s.bEvents && iRoll < 3;            // the wheels run in another order
            for (int k = 0; k < 8; ++k) {
                const int w = bReversed ? 7 - k : k;
                if (s.bEvents && k == 4 && iFrame % 300 == 299)
                    cars.Reset(std::rand() % 8); // a wheel's pool starts again from nothing
                if (s.bEvents && std::rand() % 12 == 0)
                    continue; // this wheel's component did not run this frame
                if (s.bEvents && std::rand() % 40 == 0) // another strength, or none: the strip breaks
                    afStrength[w] = std::rand() % 3 == 0 ? 0.f : 0.05f * static_cast<float>(1 + std::rand() % 20);
                afY[w] -= 20.f * kDt * (0.5f + 0.1f * static_cast<float>(std::rand() % 10));
                cars.Step(w, bQuiet ? 0.f : afStrength[w], afY[w]);
                if (s.bEvents && std::rand() % 50 == 0)
                    cars.Step(w, bQuiet ? 0.f : afStrength[w], afY[w]); // a second step before the rebuild
            }
            pRenderer->RebuildVertices();
            uMoved += pRenderer->GetMovedVertexCount();
            uMostVertices = std::max(uMostVertices, pRenderer->GetVertexCount());
            const std::vector<Va2SkidMarkVertex> expected = FullRebuild(cars.m_handedIn);
            cars.m_handedIn.clear();
            ASSERT_EQ(pRenderer->GetVertexCount(), expected.size()) << "frame " << iFrame;
            ASSERT_EQ(std::memcmp(pRenderer->GetVertices().data(), expected.data(),
                                  expected.size() * sizeof(Va2SkidMarkVertex)),
                      0)
                << "frame " << iFrame;
        }
        EXPECT_GT(uMoved, 0u) << "vertices were moved, not all written again";
        if (s.bFills) {
            EXPECT_EQ(uMostVertices, Va2SkidMarksRenderer::kMaxVertices);
        }
    }
}

TEST(Va2SkidMarksBuffer, AMarkIsGoneOnceItsAlphaReachesZeroExactly)
{
    // A mark laid at strength I starts at alpha I / 2 and loses 0.5 / (fade time) a second:
    // it is gone after I x (fade time) seconds, on the very frame its alpha reaches 0, faint
    // (below one step of the colour's alpha byte) or not.
    struct Case {
        float fStrength, fFadeOutTime, fDt;
        int iFramesToGo;
    };
    const Case kCases[] = {
        {1.f, 1.f, 0.25f, 4},
        {1.f / 256.f, 1.f, 1.f / 256.f, 1},
        {1.f / 256.f, 1.f, 1.f / 512.f, 2},
        {1.f / 256.f, 2.f, 1.f / 512.f, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("strength " + std::to_string(c.fStrength) + ", dt " + std::to_string(c.fDt));
        TwoCars cars(16, 1.f, c.fFadeOutTime);
        Va2SkidMarks& marks = *cars.m_apMarks[0];
        Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
        ASSERT_NE(pRenderer, nullptr);
        marks.m_fForwardSpeed = 20.f;
        marks.m_fAverageLateralSlip = c.fStrength;
        marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
        marks.Step(c.fDt);
        pRenderer->RebuildVertices();
        ASSERT_EQ(pRenderer->GetVertexCount(), 6u);
        marks.m_fAverageLateralSlip = 0.f;
        for (int iFrame = 1; iFrame <= c.iFramesToGo; ++iFrame) {
            marks.Step(c.fDt);
            pRenderer->RebuildVertices();
            EXPECT_EQ(marks.m_pQuads[0].m_bActive, iFrame < c.iFramesToGo) << "frame " << iFrame;
            EXPECT_EQ(pRenderer->GetVertexCount(), iFrame < c.iFramesToGo ? 6u : 0u) << "frame " << iFrame;
        }
    }
}
