// The game car's replay: its sample record and file form, the interpolation that snaps over
// teleports, goes straight across gaps and blends rotations on a spherical quadrangle, and
// its element on a built car (registration, recording, replay, ghost, controller and rest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleReplayElement.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "platform/files/MemoryFile.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/math/Half.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "support/ReplayManager.h"
#include "support/MemoryFiles.h"

using namespace Brenmor;
using namespace Brenmor::Core;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;
using Car = QorVehicleReplayable;
using Interp = QorVehicleReplayable::QorVehicleReplayableInterp;

namespace {

using TestSupport::Bytes;
using TestSupport::FileOver;

// Turns about one axis simply add and subtract, so the expected angles below can be worked out by
// hand.
Quaternion AboutZ(float fAngle)
{
    return Quaternion::FromAngleAxis(fAngle, Vector3(0.f, 0.f, 1.f));
}

// The same rotation: q and -q are one orientation.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float fTolerance = 1e-5f)
{
    // For unit quaternions this is the cosine of half the angle between the two rotations. The
    // default tolerance of 1e-5 therefore lets through about 0.009 rad.
    const float fDot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // The distance from 1 is tested on both sides, so a quaternion that is too long fails as well
    // as one that is turned.
    if (std::fabs(fDot - 1.f) <= fTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << "), |dot| " << fDot;
}

float Length(const Quaternion& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// A sample on the x axis with no damage, so a distance between two samples is the difference of
// their x values.
Car At(float x, float fAngle = 0.f, float fDirt = 0.f)
{
    return Car::Make(Vector3(x, 0.f, 0.f), AboutZ(fAngle), fDirt, 0.f);
}

// Blends between s[1] and s[2] at fraction f; s[0] and s[3] shape the curve and take part in the
// distance rules. The default times are evenly spaced.
Car Interpolate(const Car (&s)[4], float f, const float (&t)[4] = {0.f, 200.f, 400.f, 600.f})
{
    Car out;
    // The curve values worked out in the cases below divide their tangents by the same 6 that is
    // passed here last.
    Interp().Interpolate(s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3], &out, f, 6.f);
    return out;
}

} // namespace

TEST(QorVehicleReplayableTest, FileFormIsSevenFloatsThenTwoHalvesInEitherByteOrder)
{
    // Each number has an exact form both as a float and as a half, so the bytes and the values
    // read back can be compared for equality.
    const Car r = Car::Make(Vector3(1.f, 2.f, 3.f), Quaternion(0.f, 0.f, 0.f, 1.f), 0.5f, 0.25f);
    StrongPtr<VirtualFile> file(new MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // position 1, 2, 3
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // rotation x, y, z
        0x00, 0x00, 0x80, 0x3F,                                                 // rotation w
        0x00, 0x38, 0x00, 0x34};                                                // dirt 0.5, damage 0.25
    EXPECT_EQ(Bytes(file), expected);
    // with its 4-byte time a point takes 36 bytes of track storage
    EXPECT_EQ(QorVehicleReplayElement::kBytesPerPoint, 36);

    for (bool bSwap : {false, true}) {
        StrongPtr<VirtualFile> out(new MemoryFile());
        out->SetByteSwap(bSwap);
        ASSERT_EQ(r.Write(*out), 0);
        const std::vector<uint8_t> bytes = Bytes(out);
        // Byte 3 ends the first float, 1.0, whose bytes are 00 00 80 3F. Swapped they become 3F 80
        // 00 00, so the same place holds 00.
        EXPECT_EQ(bytes[3], bSwap ? 0x00 : 0x3F) << "swap " << bSwap;
        // The seven floats fill bytes 0 to 27, so 28 and 29 are the dirt. Its 00 38 turns into 38
        // 00 when swapped, which shows that halves are swapped as pairs and not in fours.
        EXPECT_EQ(bytes[29], bSwap ? 0x00 : 0x38) << "swap " << bSwap;
        Car back;
        // The reader has to use the byte order of the writer; the record itself holds no mark of
        // it.
        ASSERT_EQ(back.Read(*FileOver(bytes, bSwap)), 0) << "swap " << bSwap;
        EXPECT_EQ(back, r) << "swap " << bSwap;
    }
}

TEST(QorVehicleReplayableTest, DamagedRecordIsRefusedAndChangesNothing)
{
    const Car r = Car::Make(Vector3(1.f, 2.f, 3.f), Quaternion(0.f, 0.f, 0.f, 1.f), 0.5f, 0.25f);
    StrongPtr<VirtualFile> file(new MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    const std::vector<uint8_t> good = Bytes(file);
    struct Case {
        const char* pName;
        // Offsets follow the file form: rotation w is the seventh float, at 6 * 4 = 24, dirt is at
        // 28 and damage at 30.
        size_t uOffset; // where the damage goes; ignored for the cut record
        std::vector<uint8_t> patch;
    } cases[] = {
        {"cut inside the damage", 0, {}},
        {"position x not a number", 0, {0x00, 0x00, 0xC0, 0x7F}},
        {"rotation w infinite", 24, {0x00, 0x00, 0x80, 0x7F}},
        {"dirt infinite", 28, {0x00, 0x7C}},
        {"damage not a number", 30, {0x00, 0xFE}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // An empty patch stands for the cut record: one byte less leaves 31 of 32, so all but the
        // last field can be read in full.
        if (c.patch.empty())
            bytes.pop_back();
        else
            std::memcpy(bytes.data() + c.uOffset, c.patch.data(), c.patch.size());
        // Starts with a position, rotation and ratios unlike those in the file. A Read that stored
        // fields before it had checked them all would leave a mixture and fail the comparison.
        Car kept = Car::Make(Vector3(-4.f, 5.f, 6.f), AboutZ(0.5f), 0.125f, 0.75f);
        const Car before = kept;
        EXPECT_NE(kept.Read(*FileOver(bytes, false)), 0) << c.pName;
        EXPECT_EQ(kept, before) << c.pName;
    }
}

TEST(QorVehicleReplayableTest, RatiosComeBackExactOrAtTheNearestLowerHalf)
{
    struct Case {
        float fIn;
        float fOut;
    } cases[] = {
        {0.5f, 0.5f},
        {0.25f, 0.25f},
        {1.f / 3.f, 1365.f / 4096.f}, // binary16 0x3555; the next half up, 1366/4096, is above 1/3
        {1.f, 1.f},
        {0.f, 0.f},
    };
    for (const Case& c : cases) {
        // The same ratio goes into both fields, so dirt and damage are shown to round alike.
        const Car r = Car::Make({}, {}, c.fIn, c.fIn);
        EXPECT_EQ(r.Dirt(), c.fOut) << c.fIn;
        EXPECT_EQ(r.Damage(), c.fOut) << c.fIn;
    }
}

TEST(QorVehicleReplayableTest, DefaultIsTheOriginUnturned)
{
    const Car r;
    EXPECT_EQ(r.m_vPosition, Vector3(0.f, 0.f, 0.f));
    EXPECT_EQ(r.m_qRotation, Quaternion(0.f, 0.f, 0.f, 1.f)) << "the identity, stored (x, y, z, w)";
    // The stored 16 bits are compared here, not the ratio: zero bits are the half for 0.
    EXPECT_EQ(r.m_hDirt, 0);
    EXPECT_EQ(r.m_hDamage, 0);
}

TEST(QorVehicleReplayableTest, OperatorsBlendPositionAndRatiosAndKeepTheLeftRotation)
{
    const Car a = Car::Make(Vector3(1.f, 2.f, 3.f), AboutZ(0.5f), 0.5f, 0.25f);
    const Car b = Car::Make(Vector3(3.f, -2.f, 1.f), AboutZ(1.5f), 0.25f, 0.125f);
    // The ratios are sums of powers of two, so the results come out of the halves exactly, such as
    // 0.5 + 0.25 = 0.75.
    struct Case {
        const char* pName;
        Car result;
        Vector3 position;
        float fDirt, fDamage;
    } cases[] = {
        {"sum", a + b, Vector3(4.f, 0.f, 4.f), 0.75f, 0.375f},
        {"difference", a - b, Vector3(-2.f, 4.f, 2.f), 0.25f, 0.125f},
        {"scaling", a * 0.5f, Vector3(0.5f, 1.f, 1.5f), 0.25f, 0.125f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.m_vPosition, c.position) << c.pName;
        EXPECT_EQ(c.result.Dirt(), c.fDirt) << c.pName;
        EXPECT_EQ(c.result.Damage(), c.fDamage) << c.pName;
        // The operators leave rotation to the interpolator: the result carries that of the left
        // operand, unblended and also unscaled.
        EXPECT_EQ(c.result.m_qRotation, a.m_qRotation) << c.pName;
    }
}

TEST(QorVehicleReplayInterpTest, TeleportSnapsGapGoesStraightAndTheRestCurves)
{
    // Three rules are tried at their bounds. The car snaps when the next sample is over 25 m from
    // the current one or over 50 m from the previous one. It goes straight when the second next is
    // over 50 m from the current one. Otherwise it follows the curve. A distance equal to a bound
    // still curves.
    struct Case {
        const char* pName;
        float x[4]; // positions along x of the previous, current, next and second next samples
        float f;
        // 0 means that no exact value is given and the result must merely lie between the current
        // and the next sample.
        float fExpected;
    } cases[] = {
        {"30 m teleport snaps to the later sample", {0.f, 0.f, 30.f, 31.f}, 0.5f, 30.f},
        {"teleport snaps from its first moment", {0.f, 0.f, 30.f, 31.f}, 0.01f, 30.f},
        {"50 m from the previous sample snaps", {-25.5f, 0.f, 24.9f, 25.f}, 0.5f, 24.9f},
        {"20 m then 60 m beyond goes straight", {0.f, 0.f, 20.f, 80.f}, 0.25f, 5.f},
        // Bezier with tangents (10 - 0) / 6 and (0 - 20) / 6 at f = 0.5: 0.375 * (10/6 + 10 - 20/6) + 0.125 * 10
        {"close samples curve", {0.f, 0.f, 10.f, 20.f}, 0.5f, 4.375f},
        {"24.9 m with the next close curves", {0.f, 0.f, 24.9f, 26.f}, 0.5f, 0.f /* not the later sample */},
        // at each bound the curve still holds; just past it the rule takes over
        // (c1 = 25 / 6, c2 = 25 - 26 / 6: 0.375 * (c1 + c2) + 0.125 * 25)
        {"exactly 25 m to the next curves", {0.f, 0.f, 25.f, 26.f}, 0.5f, 12.4375f},
        {"just over 25 m to the next snaps", {0.f, 0.f, 25.1f, 26.f}, 0.5f, 25.1f},
        // c1 = 50 / 6, c2 = 25 - 26 / 6: 0.375 * (c1 + c2) + 0.125 * 25
        {"exactly 50 m from the previous curves", {-25.f, 0.f, 25.f, 26.f}, 0.5f, 14.f},
        // c1 = 20 / 6, c2 = 20 - 50 / 6: 0.421875 * c1 + 0.140625 * c2 + 0.015625 * 20
        {"second next exactly 50 m away curves", {0.f, 0.f, 20.f, 50.f}, 0.25f, 3.359375f},
        {"second next just over 50 m away goes straight", {0.f, 0.f, 20.f, 50.5f}, 0.25f, 5.f},
    };
    // The samples differ in position alone and have the same times throughout, so distance decides
    // the rule in each case.
    for (const Case& c : cases) {
        const Car s[4] = {At(c.x[0]), At(c.x[1]), At(c.x[2]), At(c.x[3])};
        const Car out = Interpolate(s, c.f);
        // Being strictly below the later sample is enough to show that the car did not snap to it.
        if (c.fExpected == 0.f) {
            EXPECT_GT(out.m_vPosition.x, 0.f) << c.pName;
            EXPECT_LT(out.m_vPosition.x, c.x[2]) << c.pName;
            continue;
        }
        EXPECT_NEAR(out.m_vPosition.x, c.fExpected, 1e-5f) << c.pName;
        EXPECT_EQ(out.m_vPosition.y, 0.f) << c.pName;
    }
}

TEST(QorVehicleReplayInterpTest, SnapTakesTheWholeLaterSampleAndGapBlendsTheRatiosLinearly)
{
    // Differs from its neighbours in position, turn, dirt and damage, so a field that was blended
    // instead of copied would show.
    const Car later = Car::Make(Vector3(30.f, 1.f, -2.f), AboutZ(2.f), 0.5f, 0.75f);
    const Car snap[4] = {At(0.f), At(0.f, 0.3f, 0.125f), later, At(31.f)};
    EXPECT_EQ(Interpolate(snap, 0.5f), later);

    // The second next sample is 80 m off, so the straight rule applies. Dirt goes from 0 to 0.5
    // and is 0.125 a quarter of the way; the 1 in the last sample must not pull it up.
    const Car gap[4] = {At(0.f), At(0.f, 0.f, 0.f), At(20.f, 0.f, 0.5f), At(80.f, 0.f, 1.f)};
    EXPECT_EQ(Interpolate(gap, 0.25f).Dirt(), 0.125f);
}

TEST(QorVehicleReplayInterpTest, GapRotationIsPlainSlerpAndCurveRotationIsSquad)
{
    // Turning 1 rad about z between samples that rest before and after: plain slerp turns
    // evenly (0.25 rad at f = 0.25); the quadrangle eases in: with inner points at -1/4 and
    // 5/4 rad, slerp(1/4, slerp(-1/4, 5/4, 1/4) = 1/8, 2 f (1 - f) = 3/8) = 1/4 - 3/64 = 13/64 rad.
    struct Case {
        const char* pName;
        float x2, x3; // positions of the next and second next samples
        float fExpectedAngle;
    } cases[] = {
        {"gap: plain slerp", 20.f, 80.f, 0.25f},
        {"curve: quadrangle", 10.f, 20.f, 13.f / 64.f},
    };
    for (const Case& c : cases) {
        // The turns are the same in both cases, so the x positions alone choose between slerp and
        // quadrangle. The two answers, 0.25 and about 0.203 rad, lie 0.047 rad apart, well beyond
        // the 0.009 rad that SameRotation lets through.
        const Car s[4] = {At(0.f, 0.f), At(0.f, 0.f), At(c.x2, 1.f), At(c.x3, 1.f)};
        EXPECT_TRUE(SameRotation(Interpolate(s, 0.25f).m_qRotation, AboutZ(c.fExpectedAngle))) << c.pName;
    }
}

// Runs turns of three kinds through the curve: it must pass through the two inner samples, stay at
// unit length between them, and give the same path when some samples are stored with the opposite
// sign.
TEST(QorVehicleReplayInterpTest, SquadMeetsBothSamplesStaysUnitAndIgnoresSigns)
{
    const Vector3 tilted = Vector3(1.f, 2.f, -0.5f).Normalized();
    struct Case {
        const char* pName;
        Quaternion q[4];
    } cases[] = {
        {"turning about z", {AboutZ(0.f), AboutZ(0.2f), AboutZ(0.9f), AboutZ(1.1f)}},
        {"rolling then turning",
         {Quaternion::FromAngleAxis(0.4f, Vector3(1.f, 0.f, 0.f)), AboutZ(0.f), AboutZ(0.6f),
          Quaternion::FromAngleAxis(1.2f, Vector3(0.f, 1.f, 0.f))}},
        {"about a tilted axis past half a turn",
         {Quaternion::FromAngleAxis(2.5f, tilted), Quaternion::FromAngleAxis(2.9f, tilted),
          Quaternion::FromAngleAxis(3.4f, tilted), Quaternion::FromAngleAxis(3.9f, tilted)}},
    };
    const auto negated = [](const Quaternion& q) { return Quaternion(-q.x, -q.y, -q.z, -q.w); };
    for (const Case& c : cases) {
        // The samples are 1 m apart, within the distance limits, so the quadrangle is used and not
        // the snap or the plain slerp.
        const Car s[4] = {Car::Make({}, c.q[0], 0.f, 0.f), Car::Make(Vector3(1.f, 0.f, 0.f), c.q[1], 0.f, 0.f),
                          Car::Make(Vector3(2.f, 0.f, 0.f), c.q[2], 0.f, 0.f),
                          Car::Make(Vector3(3.f, 0.f, 0.f), c.q[3], 0.f, 0.f)};
        // the same samples with every other quaternion's sign turned
        const Car flipped[4] = {Car::Make({}, negated(c.q[0]), 0.f, 0.f),
                                Car::Make(Vector3(1.f, 0.f, 0.f), c.q[1], 0.f, 0.f),
                                Car::Make(Vector3(2.f, 0.f, 0.f), negated(c.q[2]), 0.f, 0.f),
                                Car::Make(Vector3(3.f, 0.f, 0.f), c.q[3], 0.f, 0.f)};
        // f = 0 must give the current sample and f = 1 the next; otherwise the car would jerk
        // wherever one pair of samples hands over to the following pair.
        EXPECT_TRUE(SameRotation(Interpolate(s, 0.f).m_qRotation, c.q[1])) << c.pName;
        EXPECT_TRUE(SameRotation(Interpolate(s, 1.f).m_qRotation, c.q[2])) << c.pName;
        // 21 steps from 0 to 1. The sign is tested along the whole way because a blend between
        // opposite signs would take the long way round, and its ends alone could hide that.
        for (int i = 0; i <= 20; ++i) {
            const float f = 0.05f * static_cast<float>(i);
            const Quaternion q = Interpolate(s, f).m_qRotation;
            EXPECT_NEAR(Length(q), 1.f, 1e-5f) << c.pName << " f " << f;
            EXPECT_TRUE(SameRotation(Interpolate(flipped, f).m_qRotation, q)) << c.pName << " f " << f;
        }
    }
}

TEST(QorVehicleReplayInterpTest, QuadranglePointOfAnEvenTurnIsTheSampleItself)
{
    // neighbours turned evenly either side: their logarithms cancel
    const Quaternion q = AboutZ(0.7f);
    // The neighbours lie 0.5 rad before and 0.5 rad after 0.7, so their logarithms are opposite
    // and sum to zero, which leaves the sample unchanged.
    EXPECT_TRUE(SameRotation(Interp::QuadranglePoint(AboutZ(0.2f), q, AboutZ(1.2f)), q));
    // a neighbour given with the other sign is the same neighbour
    const Quaternion n = AboutZ(1.2f);
    EXPECT_TRUE(SameRotation(Interp::QuadranglePoint(AboutZ(0.2f), q, Quaternion(-n.x, -n.y, -n.z, -n.w)), q));
}

namespace {

// Cameras of the test: a manager whose target and current mode the test sets, and a mode
// that counts its resets.
class TestCameraModeMgr : public Va2CameraModeMgr {
public:
    using Va2CameraModeMgr::Va2CameraModeMgr;
    // Fills the manager's fields directly, so no camera has to be set up. A null mode gives index
    // -1, which stands for having no current mode.
    void Follow(Va2Vehicle* pCar, Va2CameraMode* pMode)
    {
        m_pTargetVehicle = pCar;
        m_apModes[MODE_CHASE] = pMode;
        m_iCurrentMode = pMode ? MODE_CHASE : -1;
    }
};

class CountingCameraMode : public Va2CameraMode {
public:
    CountingCameraMode() : Va2CameraMode("Chase", nullptr) {}
    // Stands in for the real reset, so the count shows both that a reset was asked for and how
    // often.
    void Reset() override { ++m_iResets; }
    int m_iResets = 0;
};

class VehicleReplayElementTest : public ::testing::Test {
protected:
    // Prepares the car without calling QorVehicle's own Start, which would start the replay
    // element as well; the tests start it themselves once the car is set up as they need. The
    // manager is created here because the element registers with it when it starts.
    VehicleReplayElementTest() : m_car("TestCar")
    {
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        GameServices::CreationDesc carDesc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(carDesc));
        m_pManager = TestSupport::CreateReplayManager();
        EXPECT_NE(m_pManager.Get(), nullptr);
        QMUFadeToColor::Reset();
    }
    ~VehicleReplayElementTest() override
    {
        // Stops the element while the manager it registered with is still reachable. Some tests
        // have stopped it already, so a second Stop must do no harm.
        Element().Stop();
        // Cleared by hand so that the next test does not find the manager of this one.
        QorReplayManager::s_pSingletonInstance = nullptr;
        QMUFadeToColor::Reset();
    }

    QorVehicleReplayElement& Element() { return m_pVehicle->GetReplayElement(); }

    // Started, with room for 16 points and an empty track that does not wrap around.
    void StartElement()
    {
        // A failing ASSERT here leaves this helper only, not the test that called it. The order
        // matters: storage is reserved on a started element, and the track is cleared once it has
        // room.
        ASSERT_EQ(Element().Start(), 0);
        Element().ReserveStorage(&m_pool, 16);
        Element().ClearTracks();
    }

    // Moves the physics chassis, which is where the element's recorded pose comes from and where
    // the replayed one goes.
    void Place(const Vector3& position, const Quaternion& rotation)
    {
        m_car.Chassis()->SetGlobalPose(rotation, position);
    }

    // One physics step recorded with the chassis at x (m) turned by fAngle about z.
    void RecordAt(float fTimeMs, float x, float fAngle, float fDirt = 0.f, float fDamage = 0.f)
    {
        // Height and y are fixed at values other than 0, so a replay that lost them would be seen.
        Place(Vector3(x, 2.f, 1.f), AboutZ(fAngle));
        // The ratios are set on the car before the step, as recording picks them up from there and
        // takes just the time as its argument.
        m_pVehicle->m_fDirtRatio = fDirt;
        m_pVehicle->m_fDamageRatio = fDamage;
        Element().RecordPhysicsStep(fTimeMs);
    }

    // Declared before the pool and the car, so it is destroyed after them: the element's track
    // lies in this memory. 16 points of 36 bytes take 576 bytes, so there is room for several
    // reservations in one test.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(64 * 1024);
    Memory::LinearAllocator m_pool{m_buffer.data(), static_cast<uint32_t>(m_buffer.size())};
    Va2Test::BuiltCar m_car;
    QorVehicle* m_pVehicle = nullptr;
    StrongPtr<QorReplayManager> m_pManager;
};

} // namespace

TEST_F(VehicleReplayElementTest, StartRegistersTheCarUnderItsTypeNameAndTheGhostInTheExtraList)
{
    for (bool bGhost : {false, true}) {
        // Set before Start, because registration is when the element goes into one list or the
        // other.
        m_pVehicle->m_bGhost = bGhost;
        ASSERT_EQ(Element().Start(), 0);
        // The two lists trade places for the ghost, so the same checks cover being listed in the
        // right one and missing from the other.
        const auto& listed = bGhost ? m_pManager->GetExtraList() : m_pManager->GetRecordedList();
        const auto& other = bGhost ? m_pManager->GetRecordedList() : m_pManager->GetExtraList();
        ASSERT_EQ(listed.size(), 1u) << "ghost " << bGhost;
        EXPECT_EQ(listed[0].pElement, &Element()) << "ghost " << bGhost;
        EXPECT_TRUE(other.empty()) << "ghost " << bGhost;
        EXPECT_EQ(Element().GetName(), "QorVehicle");
        EXPECT_EQ(Element().GetOwnerId(), static_cast<int32_t>(m_car.m_pCar->GetUID()));
        EXPECT_EQ(Element().GetPriority(), 12);
        EXPECT_TRUE(Element().IsActive());
        ASSERT_EQ(Element().GetTracks().size(), 1u);
        // The interpolator holds the car it works for, which it needs in order to raise the fade
        // and the jump flag on a teleport.
        EXPECT_EQ(Element().GetTracks()[0].GetInterp().m_pVehicle, m_pVehicle);
        // Stopping takes the element out of its list, and the second round depends on that to find
        // exactly one entry again.
        Element().Stop();
        EXPECT_TRUE(m_pManager->GetRecordedList().empty());
        EXPECT_TRUE(m_pManager->GetExtraList().empty());
    }
}

TEST_F(VehicleReplayElementTest, CarStartsItsElementFirstAndStopsItFirst)
{
    Game::GameContext& context = QorTest::EditModeScope::Context();
    QorTest::EditModeScope::Set(true); // the car returns right after its element in the editor
    EXPECT_EQ(m_pVehicle->Start(context), 0);
    // ASSERT, because the next line reads the first entry of the list.
    ASSERT_EQ(m_pManager->GetRecordedList().size(), 1u);
    EXPECT_EQ(m_pManager->GetRecordedList()[0].pElement, &Element());
    EXPECT_EQ(m_pVehicle->Stop(context), 0);
    EXPECT_TRUE(m_pManager->GetRecordedList().empty());
    // Edit mode is shared with the other tests and is set back for them.
    QorTest::EditModeScope::Set(false);
}

TEST_F(VehicleReplayElementTest, RecordedPoseAndRatiosReplayOntoTheChassis)
{
    StartElement();
    RecordAt(0.f, 0.f, 0.f, 0.f, 0.f);
    RecordAt(10.f, 0.5f, 0.25f, 0.25f, 0.5f);
    RecordAt(20.f, 1.f, 0.5f, 1.f / 3.f, 0.5f);
    ASSERT_EQ(Element().GetTracks()[0].GetNbPoints(), 3);

    // Pose and ratios are moved well away from the recording, so a match below can come from the
    // replay alone.
    Place(Vector3(40.f, -3.f, 5.f), AboutZ(2.f));
    m_pVehicle->m_fDirtRatio = 0.9f;
    m_pVehicle->m_fDamageRatio = 0.9f;
    struct Case {
        float fTimeMs;
        // The times jump to the end and back to the start, so replay is shown not to depend on
        // going forward. The dirt of 1/3 comes back as 1365/4096, the nearest value a half can
        // hold.
        float x, fAngle, fDirt, fDamage;
    } cases[] = {
        {10.f, 0.5f, 0.25f, 0.25f, 0.5f},
        {20.f, 1.f, 0.5f, 1365.f / 4096.f, 0.5f},
        {0.f, 0.f, 0.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        Element().ReplayPhysicsStep(c.fTimeMs, 20.f);
        const Vector3 p = m_car.Chassis()->GetGlobalPosition();
        EXPECT_NEAR(p.x, c.x, 1e-5f) << c.fTimeMs;
        EXPECT_NEAR(p.y, 2.f, 1e-5f) << c.fTimeMs;
        EXPECT_NEAR(p.z, 1.f, 1e-5f) << c.fTimeMs;
        EXPECT_TRUE(SameRotation(m_car.Chassis()->GetGlobalOrientation(), AboutZ(c.fAngle))) << c.fTimeMs;
        EXPECT_EQ(m_pVehicle->m_fDirtRatio, c.fDirt) << c.fTimeMs;
        EXPECT_EQ(m_pVehicle->m_fDamageRatio, c.fDamage) << c.fTimeMs;
    }
}

TEST_F(VehicleReplayElementTest, RecordedTeleportSnapsWithOneFadeAndAGhostSnapsWithout)
{
    QMUFadeToColor::Reset();
    for (bool bGhost : {false, true}) {
        m_pVehicle->m_bGhost = bGhost;
        // Cleared for each round, as the flag set by the first car would otherwise still be there
        // for the ghost.
        m_pVehicle->m_bReplayJump = false;
        QMUFadeToColor::Reset();
        StartElement();
        RecordAt(0.f, 0.f, 0.f);
        RecordAt(10.f, 0.1f, 0.f);
        RecordAt(20.f, 30.1f, 1.f); // respawned 30 m on
        RecordAt(30.f, 30.2f, 1.f);
        // All three times fall between the samples at 10 and 20 ms, which are 30 m apart and so
        // over the 25 m limit. The car has to be at the later sample in each of them, while the
        // fade is started once and not three times.
        for (float t : {12.f, 15.f, 19.f}) {
            Element().ReplayPhysicsStep(t, 30.f);
            EXPECT_NEAR(m_car.Chassis()->GetGlobalPosition().x, 30.1f, 1e-5f) << "ghost " << bGhost << " t " << t;
            EXPECT_TRUE(SameRotation(m_car.Chassis()->GetGlobalOrientation(), AboutZ(1.f)))
                << "ghost " << bGhost << " t " << t;
        }
        EXPECT_EQ(QMUFadeToColor::GetActivationCount(), bGhost ? 0 : 1) << "ghost " << bGhost;
        // The flag is still set after the last step inside the jump; a ghost raises neither flag
        // nor fade, since the player's view does not jump with it.
        EXPECT_EQ(m_pVehicle->m_bReplayJump, !bGhost) << "ghost " << bGhost;
        if (!bGhost) {
            EXPECT_EQ(QMUFadeToColor::GetKind(), QMUFadeToColor::FADE_FROM_COLOR);
            EXPECT_EQ(QMUFadeToColor::GetColor().r, 0.f);
            EXPECT_EQ(QMUFadeToColor::GetColor().g, 0.f);
            EXPECT_EQ(QMUFadeToColor::GetColor().b, 0.f);
        }
        Element().Stop();
    }
}

TEST_F(VehicleReplayElementTest, CarFlaggedNotReplayedNeitherRecordsNorMoves)
{
    StartElement();
    RecordAt(0.f, 0.f, 0.f, 0.5f, 0.5f);
    RecordAt(10.f, 1.f, 0.f, 0.5f, 0.5f);
    // Set after two recorded steps, so the test can tell a step that was left out from a track
    // that never recorded.
    m_car.m_pCar->AddFlags(QorVehicleReplayElement::kActorFlagNotReplayed);
    RecordAt(20.f, 2.f, 0.f);
    EXPECT_EQ(Element().GetTracks()[0].GetNbPoints(), 2);

    // The replay time of 10 ms has a recorded sample at x = 1, so a car still at x = 7 was left
    // alone and did not lack data.
    Place(Vector3(7.f, 8.f, 9.f), AboutZ(1.f));
    m_pVehicle->m_fDirtRatio = 0.75f;
    m_pVehicle->m_fDamageRatio = 0.125f;
    Element().ReplayPhysicsStep(10.f, 10.f);
    EXPECT_EQ(m_car.Chassis()->GetGlobalPosition(), Vector3(7.f, 8.f, 9.f));
    EXPECT_EQ(m_pVehicle->m_fDirtRatio, 0.75f);
    EXPECT_EQ(m_pVehicle->m_fDamageRatio, 0.125f);
}

// A replay or ghost with nothing recorded puts the car at the origin standing on its wheels:
// its up axis stays up, whatever way it was turned before.
TEST_F(VehicleReplayElementTest, EmptyTrackOrZeroLengthPlacesTheCarUprightAtTheOrigin)
{
    StartElement();
    // The empty track comes first, since the other round fills it. That round has a sample at x =
    // 3 but a replay length of 0, which must be treated like having nothing recorded.
    for (bool bEmpty : {true, false}) {
        if (!bEmpty)
            RecordAt(0.f, 3.f, 0.f, 0.5f, 0.5f);
        Place(Vector3(7.f, 8.f, 9.f), AboutZ(1.f));
        // Dirt starts off non-zero because the ratios, too, must fall back to those of a default
        // sample.
        m_pVehicle->m_fDirtRatio = 0.75f;
        Element().ReplayPhysicsStep(0.f, bEmpty ? 100.f : 0.f);
        EXPECT_EQ(m_car.Chassis()->GetGlobalPosition(), Vector3(0.f, 0.f, 0.f)) << "empty " << bEmpty;
        const Quaternion q = m_car.Chassis()->GetGlobalOrientation();
        EXPECT_TRUE(SameRotation(q, Quaternion())) << "empty " << bEmpty;
        EXPECT_NEAR(q.Rotate(Vector3(0.f, 0.f, 1.f)).z, 1.f, 1e-5f) << "upright, empty " << bEmpty;
        EXPECT_EQ(m_pVehicle->m_fDirtRatio, 0.f) << "empty " << bEmpty;
    }
}

TEST_F(VehicleReplayElementTest, BlockReadsBackEqualInBothByteOrdersAndRefusesAnotherName)
{
    StartElement();
    RecordAt(0.f, 0.f, 0.f, 0.f, 0.f);
    RecordAt(200.f, 3.f, 0.4f, 0.25f, 1.f / 3.f);
    RecordAt(400.f, 7.f, 0.9f, 0.5f, 0.5f);
    for (bool bSwap : {false, true}) {
        StrongPtr<VirtualFile> out(new MemoryFile());
        out->SetByteSwap(bSwap);
        // The second argument chooses the direction: false writes the block, true reads one.
        ASSERT_EQ(Element().Serialize(out, false), 0);
        const std::vector<uint8_t> bytes = Bytes(out);
        // name length, "QorVehicle", divisor, loop, count, three points of 36 bytes
        EXPECT_EQ(bytes.size(), 4u + 10u + 4u + 1u + 4u + 3u * 36u) << "swap " << bSwap;

        // A second element on the same car with a track of its own, so the points compared below
        // come from the file and not from the recording.
        QorVehicleReplayElement reader(*m_pVehicle);
        ASSERT_EQ(reader.Start(), 0);
        reader.ReserveStorage(&m_pool, 16);
        StrongPtr<VirtualFile> in = FileOver(bytes, bSwap);
        ASSERT_EQ(reader.Serialize(in, true), 0) << "swap " << bSwap;
        ASSERT_EQ(reader.GetTracks()[0].GetNbPoints(), 3) << "swap " << bSwap;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reader.GetTracks()[0].GetPoint(i), Element().GetTracks()[0].GetPoint(i)) << i;
            // The steps were recorded 200 ms apart from 0, so point i has the time 200 * i.
            EXPECT_EQ(reader.GetTracks()[0].GetTime(i), 200.f * static_cast<float>(i)) << i;
        }

        // the same block under another name of the same length is refused
        std::vector<uint8_t> renamed = bytes;
        // Offset 4 skips the length in front of the name. The new name is also 10 characters long,
        // so everything after it stays in place and the name alone causes the refusal.
        std::memcpy(renamed.data() + 4, "QorVehicla", 10);
        StrongPtr<VirtualFile> wrong = FileOver(renamed, bSwap);
        EXPECT_EQ(reader.Serialize(wrong, true), 0x10000) << "swap " << bSwap;
        // The reader goes at the end of this round and must leave the manager's list before that.
        reader.Stop();
    }
}

TEST_F(VehicleReplayElementTest, ReplaySilencesTheControllerAndRestsTheCarThenGivesControlBack)
{
    auto* pHuman = m_car.AddToCar<Va2HumanController>();
    // Both starting values are tried, because the controller must return to what it was and not
    // simply be switched on.
    struct Case {
        bool bEnabledBefore;
    } cases[] = {{true}, {false}};
    StartElement();
    for (const Case& c : cases) {
        pHuman->m_bControlEnabled = c.bEnabledBefore;
        m_car.Chassis()->SetLinearVelocity(Vector3(0.f, -20.f, 0.f));
        Element().OnStartReplay();
        EXPECT_FALSE(pHuman->IsControlEnabled()) << c.bEnabledBefore;
        EXPECT_EQ(m_car.Chassis()->GetLinearVelocity(), Vector3(0.f, 0.f, 0.f)) << c.bEnabledBefore;
        EXPECT_TRUE(Element().IsFirstReplayStep());

        // Given speed again, so that OnStopReplay has to bring the car to rest by itself and
        // cannot profit from the stop at the start.
        m_car.Chassis()->SetLinearVelocity(Vector3(0.f, -20.f, 0.f));
        Element().OnStopReplay();
        EXPECT_EQ(pHuman->IsControlEnabled(), c.bEnabledBefore);
        EXPECT_EQ(m_car.Chassis()->GetLinearVelocity(), Vector3(0.f, 0.f, 0.f)) << c.bEnabledBefore;
    }
}

// Unlike the controller's setting, the damage switch is not remembered: the end of a replay turns
// it on whatever it was before.
TEST_F(VehicleReplayElementTest, BreakableDamageIsOffDuringTheReplayAndOnAfterIt)
{
    auto* pBreakables = m_car.AddToCar<Va2VehicleBreakables>();
    StartElement();
    pBreakables->m_bActivateBreakable = true;
    Element().OnStartReplay();
    EXPECT_FALSE(pBreakables->m_bActivateBreakable);
    Element().OnStopReplay();
    EXPECT_TRUE(pBreakables->m_bActivateBreakable);
    // damage switched off before the replay is on after it
    pBreakables->m_bActivateBreakable = false;
    Element().OnStartReplay();
    EXPECT_FALSE(pBreakables->m_bActivateBreakable);
    Element().OnStopReplay();
    EXPECT_TRUE(pBreakables->m_bActivateBreakable);
}

TEST_F(VehicleReplayElementTest, FirstReplayedStepResetsTheCameraFollowingThisCarOnce)
{
    GameServices::CreationDesc desc;
    GameServices::Actor* pCameraActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Cameras"));
    auto* pModes = new TestCameraModeMgr(*pCameraActor, desc);
    pCameraActor->AddComponent(pModes);
    // Lives on the stack, so the manager must let go of it before the test ends.
    CountingCameraMode mode;
    StartElement();
    RecordAt(0.f, 0.f, 0.f);

    // The camera is reset when the manager both follows this car and has a current mode; each of
    // the first two cases lacks one of these.
    struct Case {
        const char* pName;
        bool bFollowsThisCar;
        bool bHasMode;
        int iResets;
    } cases[] = {
        {"another car followed", false, true, 0},
        {"no current mode", true, false, 0},
        {"this car followed", true, true, 1},
    };
    GameServices::Actor* pOtherCar = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("OtherCar"));
    Va2Vehicle* pOther = QorTest::AddComponent<Va2Vehicle>(*pOtherCar);
    for (const Case& c : cases) {
        mode.m_iResets = 0;
        pModes->Follow(c.bFollowsThisCar ? static_cast<Va2Vehicle*>(m_pVehicle) : pOther, c.bHasMode ? &mode : nullptr);
        // Marks the next step as the first one again, so each case starts afresh.
        Element().OnStartReplay();
        Element().ReplayPhysicsStep(0.f, 10.f);
        // The second step shows that the reset is not repeated.
        Element().ReplayPhysicsStep(0.f, 10.f);
        EXPECT_EQ(mode.m_iResets, c.iResets) << c.pName;
        // The mark goes when a camera has really been reset. In the other cases it stays through
        // both steps, so a camera that turns to this car later still gets its reset.
        EXPECT_EQ(Element().IsFirstReplayStep(), c.iResets == 0) << c.pName;
    }
    // Drops the pointers to the local mode and the other car before either is gone.
    pModes->Follow(nullptr, nullptr);
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pOtherCar);
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pCameraActor);
}
