// A recorded sample of the surface effects' inputs: what it keeps of the component, its file
// form (and that of version-3 replays), damaged records, and the operators of the blend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/vehicle/fx/QorVehicleSurfaceFxReplayable.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Half.h"
#include "support/MemoryFiles.h"

namespace {

using Record = QorVehicleSurfaceFxReplayable;
using Brenmor::StrongPtr;
using Brenmor::Core::MemoryFile;
using Brenmor::Core::VirtualFile;
using Brenmor::Math::Vector3;

// The tests fill a surface effects component, turn it into a record with Make, and then either
// apply the record to a component or send it through a memory file. Scalar inputs are held as
// 16-bit halves, while the two directions stay full floats and the booleans share one byte with
// the wear level. In the version 4 file that gives 17 halves in bytes 0-33, the flags in byte 34,
// the velocity direction from byte 35 and the forward direction from byte 47, 59 bytes in all.
// Values and flags are applied by two separate calls, so a full replay needs both.
class QorVehicleSurfaceFxReplayableTest : public ::testing::Test {
protected:
    QorVehicleSurfaceFxReplayableTest() : m_actor("FxCar") { m_pFx = QorTest::AddComponent<QorVehicleSurfaceFx>(*m_actor); }

    // The scalars are sums of a few powers of two, so they survive the trip through a half
    // unchanged and can be compared with EXPECT_EQ. The -0.6 and 0.8 have no exact half, but
    // directions are kept as floats.
    void FillInputs()
    {
        QorVehicleSurfaceFx& fx = *m_pFx;
        fx.m_fSpeedKmh = 72.5f;
        fx.m_fSimulationValue = -0.75f;
        for (int i = 0; i < 4; ++i) {
            fx.m_afLateralSlip[i] = 0.125f * static_cast<float>(i + 1);
            fx.m_afLongitudinalSlip[i] = -0.25f * static_cast<float>(i + 1);
            fx.m_afWheelGroundSpeed[i] = 20.f + static_cast<float>(i);
        }
        fx.m_fMeanLateralSlip = 0.3125f;
        fx.m_fAverageLateralSlip = 0.4375f;
        fx.m_fReservedValue = -0.5f;
        fx.m_vVelocityDir = {0.f, -0.6f, 0.8f};
        fx.m_vForwardDir = {0.f, -1.f, 0.f};
        fx.m_bAnyWheelOnGround = true;
        fx.m_bBraking = true;
        fx.m_iEngineWearLevel = 2;
    }

    QorTest::ActorScope m_actor;
    QorVehicleSurfaceFx* m_pFx = nullptr;
};

// The level sits in bits 3 and 4 of the flags, so 2 becomes 2 << 3 = 0x10. Two bits hold 0 to 3,
// the whole range tested here.
TEST_F(QorVehicleSurfaceFxReplayableTest, TheEngineWearLevelTravelsInTwoFlagBits)
{
    struct Case {
        int iLevel;
        uint8_t uBits;
        int iBack;
    };
    const Case kCases[] = {{0, 0x00, 0}, {1, 0x08, 1}, {2, 0x10, 2}, {3, 0x18, 3}};
    for (const Case& c : kCases) {
        m_pFx->m_iEngineWearLevel = c.iLevel;
        const Record r = Record::Make(*m_pFx);
        EXPECT_EQ(r.m_uFlags & 0x18, c.uBits) << c.iLevel;
        // Overwritten with a value no record can give back, so the level seen afterwards must come
        // from ApplyFlagsTo.
        m_pFx->m_iEngineWearLevel = -1;
        r.ApplyFlagsTo(*m_pFx);
        EXPECT_EQ(m_pFx->m_iEngineWearLevel, c.iBack) << c.iLevel;
    }
}

TEST_F(QorVehicleSurfaceFxReplayableTest, ARecordGivesTheInputsBackAndADirectionThatWasNotValidAsNone)
{
    FillInputs();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    m_pFx->m_vVelocityDir = {kNaN, kNaN, kNaN}; // a car at rest normalised its zero velocity
    const Record r = Record::Make(*m_pFx);
    EXPECT_EQ(r.m_uFlags, 0x02 | 0x04 | 0x10);
    // A kept NaN would fail this comparison, since NaN equals nothing; the invalid direction has
    // to be stored as zeros.
    EXPECT_EQ(r.m_vVelocityDir, (Vector3{0.f, 0.f, 0.f}));

    // A second car with a fresh component, so no value checked below can be left over from
    // FillInputs.
    QorTest::ActorScope other("Replayed");
    auto* pBack = QorTest::AddComponent<QorVehicleSurfaceFx>(*other);
    r.ApplyValuesTo(*pBack);
    r.ApplyFlagsTo(*pBack);
    EXPECT_EQ(pBack->m_fSpeedKmh, 72.5f);
    EXPECT_EQ(pBack->m_fSimulationValue, -0.75f);
    EXPECT_EQ(pBack->m_fReservedValue, -0.5f);
    EXPECT_EQ(pBack->m_fMeanLateralSlip, 0.3125f);
    EXPECT_EQ(pBack->m_fAverageLateralSlip, 0.4375f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pBack->m_afLateralSlip[i], 0.125f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(pBack->m_afLongitudinalSlip[i], -0.25f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(pBack->m_afWheelGroundSpeed[i], 20.f + static_cast<float>(i)) << i;
    }
    EXPECT_EQ(pBack->m_vVelocityDir, (Vector3{0.f, 0.f, 0.f}));
    EXPECT_EQ(pBack->m_vForwardDir, (Vector3{0.f, -1.f, 0.f}));
    EXPECT_TRUE(pBack->m_bAnyWheelOnGround);
    EXPECT_TRUE(pBack->m_bBraking);
    EXPECT_FALSE(pBack->m_bMaterialDiffers);
    EXPECT_EQ(pBack->m_iEngineWearLevel, 2);
}

// A value beyond the half range becomes the largest finite half, 65504, and NaN becomes 0. Both
// matter for the file form, because Read refuses a record holding an infinite half or one that is
// not a number.
TEST_F(QorVehicleSurfaceFxReplayableTest, AValueIsCutTowardsZeroToAHalf)
{
    struct Case {
        float fIn, fStored;
    };
    // 0.1 lies between the halves 0.0999755859375 and 0.10003662109375
    const Case kCases[] = {{0.1f, 0.0999755859375f}, {-0.1f, -0.0999755859375f}, {1e6f, 65504.f},
                           {std::numeric_limits<float>::quiet_NaN(), 0.f}};
    for (const Case& c : kCases) {
        m_pFx->m_fSpeedKmh = c.fIn;
        EXPECT_EQ(Record::Make(*m_pFx).Get(Record::SPEED), c.fStored) << c.fIn;
    }
}

TEST_F(QorVehicleSurfaceFxReplayableTest, TheFileFormTakes59BytesAndVersion3HoldsSixteenHalves)
{
    FillInputs();
    const Record r = Record::Make(*m_pFx);
    StrongPtr<VirtualFile> file(new MemoryFile());
    ASSERT_EQ(0, r.Write(*file));
    const std::vector<uint8_t> bytes = TestSupport::Bytes(file);
    ASSERT_EQ(bytes.size(), 59u);
    uint16_t uSpeed = 0;
    std::memcpy(&uSpeed, bytes.data(), 2);
    EXPECT_EQ(Brenmor::Math::HalfToFloat(uSpeed), 72.5f);
    EXPECT_EQ(bytes[34], 0x02 | 0x04 | 0x10); // the flags after the 17 halves
    float fVelocityY = 0.f;
    // The y of the velocity direction is the second float after the flags, at byte 39. That
    // address is not aligned for a float, hence the memcpy.
    std::memcpy(&fVelocityY, bytes.data() + 35 + 4, 4);
    EXPECT_EQ(fVelocityY, -0.6f);

    Record back;
    ASSERT_EQ(0, back.Read(*TestSupport::FileOver(bytes), 4));
    EXPECT_EQ(back.Get(Record::RESERVED), -0.5f);
    EXPECT_EQ(back.m_vForwardDir, (Vector3{0.f, -1.f, 0.f}));

    // version 3: the same record without its 17th half (bytes 32-33)
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 32);
    // Appends the flags and both directions, giving 32 + 25 = 57 bytes. Read must be told version
    // 3 to look for the flags at byte 32 instead of 34.
    old.insert(old.end(), bytes.begin() + 34, bytes.end());
    Record fromOld;
    ASSERT_EQ(0, fromOld.Read(*TestSupport::FileOver(old), 3));
    // The old form has no place for this value, so it reads as 0 although the source record held
    // -0.5.
    EXPECT_EQ(fromOld.Get(Record::RESERVED), 0.f);
    EXPECT_EQ(fromOld.Get(Record::AVERAGE_LATERAL), 0.4375f);
    EXPECT_EQ(fromOld.m_uFlags, 0x02 | 0x04 | 0x10);
    EXPECT_EQ(fromOld.m_vVelocityDir, (Vector3{0.f, -0.6f, 0.8f}));
}

TEST_F(QorVehicleSurfaceFxReplayableTest, ADamagedRecordIsRefusedAndChangesNothing)
{
    FillInputs();
    StrongPtr<VirtualFile> file(new MemoryFile());
    ASSERT_EQ(0, Record::Make(*m_pFx).Write(*file));
    const std::vector<uint8_t> good = TestSupport::Bytes(file);
    struct Case {
        const char* pName;
        size_t uSize;
        size_t uOffset;
        std::vector<uint8_t> patch;
    };
    // An offset of 100 lies past the end and means no patch, so the first two cases are only
    // shortened. Byte 34 holds the flags, and byte 47 starts the forward direction, which is the
    // last thing in the record.
    const Case kCases[] = {
        {"cut in the halves", 20, 100, {}},
        {"cut in the directions", 50, 100, {}},
        {"a half that is infinite", 59, 0, {0x00, 0x7C}},
        {"a half that is not a number", 59, 10, {0x01, 0xFE}},
        {"a direction that is not a number", 59, 47, {0x00, 0x00, 0xC0, 0x7F}},
        {"a flag bit above the wear bits", 59, 34, {0x20}},
    };
    for (const Case& c : kCases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.uSize));
        if (c.uOffset < c.uSize)
            std::memcpy(bytes.data() + c.uOffset, c.patch.data(), c.patch.size());
        Record r;
        // Marker values that differ from the good record's 72.5 and 0x16, so even a partial read
        // would show. The damage at byte 47 comes after valid halves and flags, so Read may store
        // nothing until the whole record has been checked.
        r.Set(Record::SPEED, 5.f);
        r.m_uFlags = 0x01;
        EXPECT_NE(0, r.Read(*TestSupport::FileOver(bytes), 4)) << c.pName;
        EXPECT_EQ(r.Get(Record::SPEED), 5.f) << c.pName;
        EXPECT_EQ(r.m_uFlags, 0x01) << c.pName;
        EXPECT_EQ(r.m_vForwardDir, (Vector3{0.f, 0.f, 0.f})) << c.pName;
    }
}

TEST_F(QorVehicleSurfaceFxReplayableTest, TheBlendActsOnValuesAndDirectionsAndKeepsTheLeftFlags)
{
    Record a, b;
    a.Set(Record::SPEED, 10.f);
    b.Set(Record::SPEED, 4.f);
    a.Set(Record::RESERVED, 0.5f);
    b.Set(Record::RESERVED, -0.25f);
    a.m_vVelocityDir = {1.f, 2.f, 3.f};
    b.m_vVelocityDir = {0.5f, 0.5f, 0.5f};
    // The two flag bytes share no bit, so mixing them would show: combining 0x06 and 0x19 would
    // give 0x1F instead of the left operand's 0x06.
    a.m_uFlags = 0x06;
    b.m_uFlags = 0x19;
    const Record sum = a + b, diff = a - b, scaled = a * 0.5f;
    EXPECT_EQ(sum.Get(Record::SPEED), 14.f);
    EXPECT_EQ(diff.Get(Record::SPEED), 6.f);
    EXPECT_EQ(scaled.Get(Record::SPEED), 5.f);
    EXPECT_EQ(sum.Get(Record::RESERVED), 0.25f);
    EXPECT_EQ(diff.Get(Record::RESERVED), 0.75f);
    EXPECT_EQ(sum.m_vVelocityDir, (Vector3{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(diff.m_vVelocityDir, (Vector3{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(scaled.m_vVelocityDir, (Vector3{0.5f, 1.f, 1.5f}));
    EXPECT_EQ(sum.m_uFlags, 0x06);
    EXPECT_EQ(diff.m_uFlags, 0x06);
    EXPECT_EQ((b * 2.f).m_uFlags, 0x19);
}

} // namespace
