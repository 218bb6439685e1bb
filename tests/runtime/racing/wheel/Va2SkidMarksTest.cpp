// Skid marks of a wheel: how strongly the tyre marks from the speed, the braking time and
// the slips; the strip of quads it lays (stretched to the quad length on the ground plane,
// reused in a ring, broken by a teleport, faded out, shifted by the offset to the outside of
// either wheel); and the shared renderer's vertex buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"

using namespace Brenmor;
using Va2Test::CarRig;
using Math::Vector3;

namespace {

constexpr float kDt = 0.1f; // s, one test frame
constexpr float kKmh = 1.f / 3.6f;

// A car on the world's origin (forward -Y, left +X) whose four wheels carry skid marks.
class SkidRig {
public:
    explicit SkidRig(int iPoolSize = 16, float fLength = 1.f, float fWidth = 0.1f)
    {
        m_pVehicle = CarRig::Add<Va2Vehicle>(*m_rig.m_pCar);
        m_pVehicle->m_pVehicleSDK = m_rig.m_pVehicleSDK;
        GameServices::CreationDesc desc;
        for (int i = 0; i < 4; ++i) {
            Va2SkidMarks* pMarks = CarRig::Add<Va2SkidMarks>(*m_rig.m_apWheelActors[i]);
            pMarks->SetPoolSize(iPoolSize);
            pMarks->SetQuadLength(fLength);
            pMarks->SetQuadWidth(fWidth);
            EXPECT_EQ(pMarks->PostObjectInit(desc), 0);
            EXPECT_EQ(pMarks->Start(QorTest::EditModeScope::Context()), 0);
            m_rig.m_apWheels[i]->m_stepResults.isInAir = false;
            m_apMarks[i] = pMarks;
        }
    }
    ~SkidRig()
    {
        for (Va2SkidMarks* pMarks : m_apMarks)
            pMarks->Stop(QorTest::EditModeScope::Context());
    }

    Va2SkidMarks& Marks(int i = 0) { return *m_apMarks[i]; }

    // One frame of wheel i sliding sideways at full strength with its contact at p.
    static void Slide(Va2SkidMarks& marks, const Vector3& p, float fSpeed = 20.f)
    {
        marks.m_fForwardSpeed = fSpeed;
        marks.m_fLateralSlip = 4.f / 3.f; // strength 1
        marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
        marks.m_vContactPoint = p;
        marks.Step(kDt);
    }
    // One frame rolling without slip: no mark, the strip ends.
    static void Roll(Va2SkidMarks& marks)
    {
        marks.m_fLateralSlip = 0.f;
        marks.Step(kDt);
    }

    CarRig m_rig;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2SkidMarks* m_apMarks[4] = {};
};

Vector3 Mid(const Vector3& a, const Vector3& b) { return (a + b) * 0.5f; }

int ActiveQuads(const Va2SkidMarks& marks)
{
    int n = 0;
    for (int i = 0; i < marks.m_iQuadCount; ++i)
        n += marks.m_pQuads[i].m_bActive;
    return n;
}

// Twice the signed area of triangle (0, 1, 2) seen from above: > 0 counter-clockwise.
float UpFacing(const Va2SkidMarkQuad& q)
{
    const Vector3 a = q.m_avCorners[1] - q.m_avCorners[0], b = q.m_avCorners[2] - q.m_avCorners[0];
    return a.x * b.y - a.y * b.x;
}

} // namespace

TEST(Va2SkidMarksStrength, SpeedBrakingAndSlipsGiveTheStrength)
{
    struct Case {
        const char* pName;
        float fSpeedKmh;
        float fDriveInput;
        float fBrakeSeconds; // frames of kDt with these inputs
        float fAverageLateral; // as the inputs hold it: 0 off known ground
        float fLateral;
        float fLongitudinal;
        float fExpected;
    } cases[] = {
        {"10 km/h marks nothing whatever the slip", 10.f, 0.f, kDt, 1.f, 1.f, 3.f, 0.f},
        {"lateral slip 0.4 at 30 km/h", 30.f, 0.f, kDt, 0.f, 0.4f, 0.f, 0.3f},
        {"at 20 km/h half of it", 20.f, 0.f, kDt, 0.f, 0.4f, 0.f, 0.15f},
        {"above 30 km/h no more", 90.f, 0.f, kDt, 0.f, 0.4f, 0.f, 0.3f},
        {"longitudinal slip 0.7 adds nothing", 50.f, 0.f, kDt, 0.f, 0.f, 0.7f, 0.f},
        {"longitudinal slip 0.8 gives 0.8", 50.f, 0.f, kDt, 0.f, 0.f, 0.8f, 0.8f},
        {"the car's mean slip", 50.f, 0.f, kDt, 0.2f, 0.f, 0.f, 0.2f},
        {"braking 0.2 s marks nothing yet", 50.f, -1.f, 0.2f, 0.f, 0.f, 0.f, 0.f},
        {"braking 1 s gives 0.5", 50.f, -1.f, 1.f, 0.f, 0.f, 0.f, 0.5f},
        {"braking 2.5 s gives 1", 50.f, -1.f, 2.5f, 0.f, 0.f, 0.f, 1.f},
        {"braking 1 s while reversing nothing", -50.f, -1.f, 1.f, 0.f, 0.f, 0.f, 0.f},
        {"accelerating 1 s nothing", 50.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f},
    };
    SkidRig rig;
    Va2SkidMarks& marks = rig.Marks();
    for (const Case& c : cases) {
        marks.m_fBrakeTimer = 0.f;
        marks.m_fForwardSpeed = c.fSpeedKmh * kKmh;
        marks.m_fDriveInput = c.fDriveInput;
        marks.m_fAverageLateralSlip = c.fAverageLateral;
        marks.m_fLateralSlip = c.fLateral;
        marks.m_fLongitudinalSlip = c.fLongitudinal;
        float fStrength = -1.f;
        for (int i = 0; i < static_cast<int>(std::lround(c.fBrakeSeconds / kDt)); ++i)
            fStrength = marks.ComputeIntensity(kDt);
        EXPECT_NEAR(fStrength, c.fExpected, 1e-4f) << c.pName;
    }
    // the global factor scales whatever gives the strength
    marks.m_fGlobalAlphaFactor = 0.5f;
    marks.m_fForwardSpeed = 50.f * kKmh;
    marks.m_fDriveInput = 0.f;
    marks.m_fLateralSlip = 0.4f;
    marks.m_fLongitudinalSlip = 0.f;
    EXPECT_NEAR(marks.ComputeIntensity(kDt), 0.15f, 1e-4f);
}

// The car's mean lateral slip is an input only while a wheel is down on ground of a known
// material: it is judged with the other inputs, so that inputs fed back (a replay) need
// nothing more of the car to give the same strength.
TEST(Va2SkidMarksStrength, TheCarsMeanSlipCountsOnKnownGroundWithAWheelDown)
{
    struct Case {
        const char* pName;
        uint32_t uGroundMask;
        bool bAllInAir;
        float fAverage; // the input taken
    } const cases[] = {
        {"on known ground", 0x400000, false, 0.3f},
        {"on ground of no known material", 0, false, 0.f},
        {"every wheel in the air", 0x800000, true, 0.f},
    };
    SkidRig rig;
    Va2SkidMarks& marks = rig.Marks(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // this wheel rolls straight, the three others slide: the car's mean slip is 0.3
        for (int i = 0; i < 4; ++i) {
            rig.m_rig.m_apWheels[i]->m_stepResults.lateralSlip = i == 0 ? 0.f : -0.4f;
            rig.m_rig.m_apWheels[i]->m_stepResults.isInAir = c.bAllInAir;
        }
        rig.m_rig.m_pVehicleSDK->m_groundContact.uMaterialMask = c.uGroundMask;
        marks.UpdateWheelData();
        EXPECT_NEAR(marks.m_fAverageLateralSlip, c.fAverage, 1e-5f);
        marks.m_fForwardSpeed = 50.f * kKmh; // the rig's car has no drive to give a speed
        // the car's ground turns the other way once the inputs are taken: the strength keeps to them
        rig.m_rig.m_pVehicleSDK->m_groundContact.uMaterialMask = c.uGroundMask != 0 ? 0u : 0x400000u;
        EXPECT_NEAR(marks.ComputeIntensity(kDt), c.fAverage, 1e-5f);
    }
    for (Va2PhysicWheel* pWheel : rig.m_rig.m_apWheels)
        pWheel->m_stepResults.isInAir = false;
}

TEST(Va2SkidMarksStrip, AQuadStretchesToTheQuadLengthOnTheGroundPlane)
{
    struct Case {
        const char* pName;
        float fClimbPerFrame; // m of height gained per frame (a slope)
    } cases[] = {{"flat", 0.f}, {"steep climb", 1.f}};
    for (const Case& c : cases) {
        SkidRig rig(16, 1.f, 0.1f);
        Va2SkidMarks& marks = rig.Marks(0); // front left
        // driving forward (-Y) 0.25 m a frame: the quad is rewritten until it is longer than 1 m
        for (int i = 0; i <= 5; ++i)
            SkidRig::Slide(marks, Vector3(0.f, -0.25f * i, c.fClimbPerFrame * i));
        EXPECT_EQ(marks.m_iCurrentQuad, 1) << c.pName << ": the first quad ended after 1.25 m";
        const Va2SkidMarkQuad& q = marks.m_pQuads[0];
        EXPECT_TRUE(q.m_bActive);
        // it runs from the first contact to the one 1.25 m on, 0.2 m wide across the travel
        const Vector3 vStart = Mid(q.m_avCorners[0], q.m_avCorners[1]);
        const Vector3 vEnd = Mid(q.m_avCorners[2], q.m_avCorners[3]);
        const Vector3 vAt0 = Vector3(0.f, 0.f, 0.f), vAt5 = Vector3(0.f, -1.25f, c.fClimbPerFrame * 5);
        const bool bStartFirst = (vStart - vAt0).Length() < 1e-4f;
        EXPECT_TRUE(bStartFirst ? (vEnd - vAt5).Length() < 1e-4f : (vStart - vAt5).Length() < 1e-4f &&
                                                                        (vEnd - vAt0).Length() < 1e-4f)
            << c.pName;
        EXPECT_NEAR((q.m_avCorners[1] - q.m_avCorners[0]).Length(), 0.2f, 1e-5f) << c.pName;
        EXPECT_NEAR(std::fabs(q.m_avCorners[1].x - q.m_avCorners[0].x), 0.2f, 1e-5f) << c.pName << ": across is X";
        // the texture runs one unit per metre on the ground, whatever the climb
        float fVMax = 0.f;
        for (const Math::Vector2& uv : q.m_avUVs)
            fVMax = std::max(fVMax, uv.y);
        EXPECT_NEAR(fVMax, 1.25f, 1e-5f) << c.pName;
        // the next quad starts where the first ended
        SkidRig::Slide(marks, Vector3(0.f, -1.5f, c.fClimbPerFrame * 6));
        const Va2SkidMarkQuad& next = marks.m_pQuads[1];
        const Vector3 a = Mid(next.m_avCorners[0], next.m_avCorners[1]);
        const Vector3 b = Mid(next.m_avCorners[2], next.m_avCorners[3]);
        EXPECT_LT(std::min((a - vAt5).Length(), (b - vAt5).Length()), 1e-4f) << c.pName;
    }
}

TEST(Va2SkidMarksStrip, QuadsFaceUpWhicheverWayTheCarRolls)
{
    for (float fStep : {-0.5f, 0.5f}) { // forward (-Y), backward
        SkidRig rig;
        Va2SkidMarks& marks = rig.Marks(0);
        for (int i = 0; i <= 3; ++i)
            SkidRig::Slide(marks, Vector3(0.f, fStep * i, 0.f));
        EXPECT_GT(UpFacing(marks.m_pQuads[0]), 0.f) << "step " << fStep;
    }
}

TEST(Va2SkidMarksStrip, TheRingReusesTheOldestQuad)
{
    SkidRig rig(3, 0.5f);
    Va2SkidMarks& marks = rig.Marks(0);
    // 1 m a frame: after the strip's first frame every frame completes a quad
    for (int i = 0; i <= 4; ++i)
        SkidRig::Slide(marks, Vector3(0.f, -1.f * i, 0.f));
    EXPECT_EQ(ActiveQuads(marks), 3);
    // the fourth quad (from 3 m to 4 m) took the place of the first (0 m to 1 m)
    const Va2SkidMarkQuad& q = marks.m_pQuads[0];
    float fMinY = 0.f, fMaxY = -100.f;
    for (const Vector3& c : q.m_avCorners) {
        fMinY = std::min(fMinY, c.y);
        fMaxY = std::max(fMaxY, c.y);
    }
    EXPECT_FLOAT_EQ(fMinY, -4.f);
    EXPECT_FLOAT_EQ(fMaxY, -3.f);
    for (int i = 0; i < 3; ++i)
        for (const Vector3& c : marks.m_pQuads[i].m_avCorners)
            EXPECT_LT(c.y, -0.5f) << "no quad covers the first metre any more";
}

TEST(Va2SkidMarksStrip, ATeleportStartsANewStrip)
{
    for (bool bTeleport : {false, true}) {
        SkidRig rig;
        Va2SkidMarks& marks = rig.Marks(0);
        SkidRig::Slide(marks, Vector3(0.f, 0.f, 0.f));
        SkidRig::Slide(marks, Vector3(0.f, -0.5f, 0.f));
        if (bTeleport) {
            Va2VehicleEvent event;
            event.iKind = VA2_VEHICLE_EVENT_TELEPORTED;
            rig.m_pVehicle->NotifyListeners(event, rig.m_pVehicle);
        }
        SkidRig::Slide(marks, Vector3(0.f, -50.f, 0.f));
        // the quad just written: joined to the old strip, or a new strip starting at the new place
        const Va2SkidMarkQuad& q = marks.m_pQuads[0];
        float fMaxY = -100.f;
        for (const Vector3& c : q.m_avCorners)
            fMaxY = std::max(fMaxY, c.y);
        EXPECT_FLOAT_EQ(fMaxY, bTeleport ? -50.f : 0.f) << "teleport " << bTeleport;
    }
}

TEST(Va2SkidMarksStrip, NoMarkInTheAirWhileSuppressedOrWithoutAPool)
{
    struct Case {
        const char* pName;
        bool bInAir;
        bool bSuppressed;
        int iPoolSize; // 0: the property never set
    } cases[] = {
        {"on the ground", false, false, 4},
        {"in the air", true, false, 4},
        {"suppressed", false, true, 4},
        {"no pool", false, false, 0},
    };
    for (const Case& c : cases) {
        SkidRig rig(4);
        Va2SkidMarks& marks = rig.Marks(0);
        if (c.iPoolSize == 0) {
            marks.m_iPoolSize = 0;
            marks.Start(QorTest::EditModeScope::Context());
        }
        rig.m_rig.m_apWheels[0]->m_stepResults.isInAir = c.bInAir;
        marks.m_bSuppressed = c.bSuppressed;
        SkidRig::Slide(marks, Vector3(0.f, 0.f, 0.f));
        SkidRig::Slide(marks, Vector3(0.f, -0.5f, 0.f));
        const bool bMarks = !c.bInAir && !c.bSuppressed && c.iPoolSize > 0;
        EXPECT_EQ(ActiveQuads(marks), bMarks ? 1 : 0) << c.pName;
        EXPECT_EQ(marks.m_bStripActive, bMarks) << c.pName;
        // a wheel without a pool hands the shared renderer nothing to draw
        ASSERT_NE(Va2SkidMarks::GetSharedRenderer(), nullptr);
        EXPECT_EQ(Va2SkidMarks::GetSharedRenderer()->GetPoolCount(), c.iPoolSize > 0 ? 1u : 0u) << c.pName;
    }
}

// A strength at the level of rounding noise lays nothing (a replay's recorded inputs lose it,
// so it could never be replayed); a faint mark that can show is laid.
TEST(Va2SkidMarksStrip, OnlyAStrengthAboveRoundingNoiseLaysAMark)
{
    struct Case {
        float fMeanSlip;
        bool bMarks;
    } cases[] = {{1e-8f, false}, {5e-5f, false}, {1e-3f, true}, {0.02f, true}};
    for (const Case& c : cases) {
        SkidRig rig(4);
        Va2SkidMarks& marks = rig.Marks(0);
        for (const float fY : {0.f, -0.5f}) {
            marks.m_fForwardSpeed = 20.f;
            marks.m_fAverageLateralSlip = c.fMeanSlip;
            marks.m_fLateralSlip = 0.f;
            marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
            marks.m_vContactPoint = Vector3(0.f, fY, 0.f);
            marks.Step(kDt);
        }
        EXPECT_EQ(ActiveQuads(marks), c.bMarks ? 1 : 0) << c.fMeanSlip;
        EXPECT_EQ(marks.m_bStripActive, c.bMarks) << c.fMeanSlip;
    }
}

TEST(Va2SkidMarksFade, AFullMarkFadesOutInTheFadeTimeOnceTheStripMovesOn)
{
    SkidRig rig(8, 10.f);
    Va2SkidMarks& marks = rig.Marks(0);
    marks.m_fFadeOutTime = 4.f;
    SkidRig::Slide(marks, Vector3(0.f, 0.f, 0.f));
    SkidRig::Slide(marks, Vector3(0.f, -1.f, 0.f));
    const Va2SkidMarkQuad& q = marks.m_pQuads[0];
    EXPECT_FLOAT_EQ(q.m_fAlpha, 0.5f) << "a full-strength mark starts half opaque";
    // paused frames fade nothing
    marks.m_fLateralSlip = 0.f;
    for (int i = 0; i < 10; ++i)
        marks.Step(0.f);
    EXPECT_FLOAT_EQ(q.m_fAlpha, 0.5f);
    // half the fade time: half the alpha
    for (int i = 0; i < 20; ++i)
        SkidRig::Roll(marks);
    EXPECT_NEAR(q.m_fAlpha, 0.25f, 1e-4f);
    EXPECT_TRUE(q.m_bActive);
    for (int i = 0; i < 21; ++i)
        SkidRig::Roll(marks);
    EXPECT_FALSE(q.m_bActive) << "gone after the fade time";

    // a fade time of 0 takes the quad away at the next frame, never leaving a quad of NaN alpha
    marks.m_fFadeOutTime = 0.f;
    SkidRig::Slide(marks, Vector3(0.f, -5.f, 0.f));
    EXPECT_EQ(ActiveQuads(marks), 1);
    marks.Step(0.f);
    SkidRig::Roll(marks);
    EXPECT_EQ(ActiveQuads(marks), 0);
}

TEST(Va2SkidMarksOffset, TheLateralOffsetPushesEitherWheelsMarkOutwards)
{
    struct Case {
        int iWheel;
        float fExpectedX; // the car's left is +X
    } cases[] = {{0, 0.1f}, {1, -0.1f}, {2, 0.1f}, {3, -0.1f}};
    for (const Case& c : cases) {
        SkidRig rig(4, 1.f, 0.f); // a strip of no width: the corners are the mark's centre line
        Va2SkidMarks& marks = rig.Marks(c.iWheel);
        marks.m_vOffset = Vector3(0.1f, 0.f, 0.02f);
        SkidRig::Slide(marks, Vector3(0.f, 0.f, 0.f));
        SkidRig::Slide(marks, Vector3(0.f, -0.5f, 0.f));
        for (const Vector3& corner : marks.m_pQuads[0].m_avCorners) {
            EXPECT_FLOAT_EQ(corner.x, c.fExpectedX) << "wheel " << c.iWheel;
            EXPECT_FLOAT_EQ(corner.z, 0.02f) << "wheel " << c.iWheel << ": lifted along the normal";
        }
    }
}

TEST(Va2SkidMarksRenderer, TheBufferHoldsEveryActiveQuadOfThePoolsHandedIn)
{
    Va2SkidMarkQuad aPoolA[3], aPoolB[2];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) {
            aPoolA[i].m_avCorners[k] = Vector3(static_cast<float>(i), static_cast<float>(k), 0.f);
            aPoolA[i].m_avUVs[k] = Math::Vector2(static_cast<float>(k), 0.5f);
        }
    aPoolA[0].m_bActive = true;
    aPoolA[0].m_fAlpha = 0.5f;
    aPoolA[2].m_bActive = true;
    aPoolA[2].m_fAlpha = 3.f; // a strong mark: opaque, never wrapped round
    aPoolB[1].m_bActive = true;
    aPoolB[1].m_fAlpha = 1.f;

    Va2SkidMarksRenderer renderer;
    ASSERT_EQ(renderer.CreateGeometry(), 0);
    EXPECT_EQ(renderer.GetMaxVertices(), 60000u);
    renderer.RegisterPool(aPoolA, 3);
    renderer.RegisterPool(aPoolB, 1);
    renderer.RegisterPool(aPoolB, 2); // the same pool again: its count changes, no second entry
    EXPECT_EQ(renderer.GetPoolCount(), 2u);
    EXPECT_TRUE(renderer.PrepareRender(7));
    ASSERT_EQ(renderer.GetVertexCount(), 18u);
    EXPECT_EQ(renderer.GetPrimitiveCount(), 6u);
    const std::vector<Va2SkidMarkVertex>& v = renderer.GetVertices();
    // triangles (0, 1, 2) and (0, 2, 3) of each quad, pools in order
    const int kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(v[j].x, 0.f);
        EXPECT_EQ(v[j].y, static_cast<float>(kCorners[j]));
        EXPECT_EQ(v[j].u, static_cast<float>(kCorners[j]));
        EXPECT_EQ(v[j].uColor, 0x7FFFB432u); // alpha 0.5: byte 127
        EXPECT_EQ(v[6 + j].x, 2.f);
        EXPECT_EQ(v[6 + j].uColor, 0xFFFFB432u);
        EXPECT_EQ(v[12 + j].uColor, 0xFFFFB432u);
    }
    // the pools were used up: nothing handed in again, nothing drawn next frame
    EXPECT_EQ(renderer.GetPoolCount(), 0u);
    EXPECT_TRUE(renderer.PrepareRender(7)) << "the same frame is not rebuilt for a second view";
    EXPECT_FALSE(renderer.PrepareRender(8));
    EXPECT_EQ(renderer.GetVertexCount(), 0u);

    // a pool taken out is not drawn; the others keep their order
    renderer.RegisterPool(aPoolA, 3);
    renderer.RegisterPool(aPoolB, 2);
    renderer.UnregisterPool(aPoolA);
    renderer.UnregisterPool(aPoolA);
    renderer.RebuildVertices();
    EXPECT_EQ(renderer.GetVertexCount(), 6u);
}

TEST(Va2SkidMarksRenderer, QuadsBeyondTheBufferAreLeftOutFirstPoolsFirst)
{
    std::vector<Va2SkidMarkQuad> first(9000), second(2000);
    for (Va2SkidMarkQuad& q : first)
        q.m_bActive = true;
    for (Va2SkidMarkQuad& q : second) {
        q.m_bActive = true;
        q.m_avCorners[0].x = 1.f;
    }
    Va2SkidMarksRenderer renderer;
    ASSERT_EQ(renderer.CreateGeometry(), 0);
    renderer.RegisterPool(first.data(), 9000);
    renderer.RegisterPool(second.data(), 2000);
    renderer.RebuildVertices();
    EXPECT_EQ(renderer.GetVertexCount(), 60000u);
    EXPECT_EQ(renderer.GetVertices()[9000 * 6].x, 1.f) << "the second pool fills what is left";
}

TEST(Va2SkidMarksRenderer, OneSharedRendererLivesAsLongAsTheSkidMarks)
{
    ASSERT_EQ(Va2SkidMarks::GetSharedRenderer(), nullptr);
    {
        SkidRig rig;
        Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
        ASSERT_NE(pRenderer, nullptr);
        EXPECT_EQ(pRenderer->GetParentNode(), Graphics::Scene::GetInstance().GetSceneGraph());
        EXPECT_EQ(pRenderer->GetName(), StringId("SkidMarkRenderer"));
        ASSERT_NE(pRenderer->GetMaterial(), nullptr);
        EXPECT_EQ(pRenderer->GetMaterial()->GetName(), "SKIDMARKS");
        EXPECT_EQ(pRenderer->GetDiffuseMap(), "Data:/Textures/FX/SkidMark.PTX");
        // every wheel that lays a mark hands its pool in
        for (int i = 0; i < 4; ++i)
            SkidRig::Slide(rig.Marks(i), Vector3(static_cast<float>(i), 0.f, 0.f));
        EXPECT_EQ(pRenderer->GetPoolCount(), 4u);
        // a stopped wheel takes its pool back at once
        rig.Marks(3).Stop(QorTest::EditModeScope::Context());
        EXPECT_EQ(pRenderer->GetPoolCount(), 3u);
    }
    EXPECT_EQ(Va2SkidMarks::GetSharedRenderer(), nullptr) << "released with the last skid marks";
    EXPECT_EQ(Graphics::Scene::GetInstance().GetSceneGraph()->FindChildNode(StringId("SkidMarkRenderer")), nullptr);
}

namespace {

// The reference: a renderer made for the occasion lays the pools from nothing.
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

TEST(Va2SkidMarksRenderer, FrameAfterFrameTheBufferIsWhatAFullRebuildWrites)
{
    // Four wheels lay, extend, break, fade and reuse their strips over many frames; some
    // frames a wheel is left out. Each frame the shared renderer's buffer must hold exactly
    // what a renderer laying the same pools from nothing writes.
    SkidRig rig(16, 0.5f);
    Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
    ASSERT_NE(pRenderer, nullptr);
    ASSERT_TRUE(pRenderer->HasGeometry());
    std::srand(11);
    float afY[4] = {};
    for (int iFrame = 0; iFrame < 600; ++iFrame) {
        std::vector<const Va2SkidMarks*> stepped;
        for (int w = 0; w < 4; ++w) {
            const int iRoll = std::rand() % 10;
            if (iRoll == 0)
                continue; // this wheel's component did not run this frame
            Va2SkidMarks& marks = rig.Marks(w);
            if (iRoll < 3) {
                SkidRig::Roll(marks);
            } else {
                afY[w] -= 0.1f + 0.05f * static_cast<float>(std::rand() % 10);
                marks.m_fLateralSlip = 0.5f + 0.1f * static_cast<float>(std::rand() % 8);
                marks.m_fForwardSpeed = 20.f;
                marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
                marks.m_vContactPoint = Vector3(static_cast<float>(w), afY[w], 0.f);
                marks.Step(kDt);
            }
            stepped.push_back(&marks);
        }
        pRenderer->RebuildVertices();
        ExpectSameAsAFullRebuild(*pRenderer, stepped, iFrame);
        if (HasFatalFailure())
            return;
    }
}

TEST(Va2SkidMarksRenderer, OnlyQuadsThatChangedAreWrittenAgain)
{
    SkidRig rig(16, 0.5f);
    Va2SkidMarksRenderer* pRenderer = Va2SkidMarks::GetSharedRenderer();
    ASSERT_NE(pRenderer, nullptr);
    Va2SkidMarks& marks = rig.Marks(0);
    for (int i = 0; i < 6; ++i) {
        SkidRig::Slide(marks, Vector3(0.f, -0.6f * static_cast<float>(i), 0.f));
        pRenderer->RebuildVertices();
    }
    const int iQuads = ActiveQuads(marks);
    ASSERT_GE(iQuads, 4);
    ASSERT_EQ(pRenderer->GetVertexCount(), static_cast<uint32_t>(6 * iQuads));
    // A frame that lays nothing: the quads only fade, at most their colours are written.
    SkidRig::Roll(marks);
    pRenderer->RebuildVertices();
    EXPECT_EQ(pRenderer->GetWrittenVertexCount(), 0u);
    EXPECT_EQ(pRenderer->GetVertexCount(), static_cast<uint32_t>(6 * iQuads));
    // The strip goes on: the quad under the wheel is the one written.
    SkidRig::Slide(marks, Vector3(0.f, -4.f, 0.f));
    pRenderer->RebuildVertices();
    EXPECT_EQ(pRenderer->GetWrittenVertexCount(), 6u);
}
