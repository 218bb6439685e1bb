// The game wheel's replay: its sample record and file form, the spin-angle interpolation
// across the wrap of the angle range, and its element read back from a damaged block.
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorPhysicWheel.h"
#include "game/vehicle/QorPhysicWheelReplayElement.h"
#include "game/vehicle/QorPhysicWheelReplayable.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Half.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/ReplayManager.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;
using Brenmor::Memory::LinearAllocator;
using Wheel = QorPhysicWheelReplayable;

namespace {

using TestSupport::Bytes;
using TestSupport::FileOver;

// SetUp creates the replay manager before the wheel, because a started element registers with the
// manager. The actor and its wheel live through the whole test, and each test starts the wheel's
// own replay element itself, mostly through Record.
class PhysicWheelReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pManager = TestSupport::CreateReplayManager();
        ASSERT_NE(m_pManager.Get(), nullptr);
        m_pActor = m_factory.CreateActor("front_left_wheel");
        m_pWheel = new QorPhysicWheel(*m_pActor, m_desc);
        m_pActor->AddComponent(m_pWheel);
    }
    void TearDown() override
    {
        // The static pointer is cleared before the last step drops the reference, so that nothing
        // finds a manager that is gone. The other members are destroyed only after TearDown, when
        // no manager is left.
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager = nullptr;
    }

    // A started element of a wheel with three recorded frames.
    void Record(QorPhysicWheelReplayElement& element)
    {
        element.Start();
        // Room for eight points is taken from the pool, and three are recorded at times 0, 10 and
        // 20.
        element.ReserveStorage(&m_pool, 8);
        const float aSpin[3] = {0.5f, 1.25f, 2.f};
        for (int i = 0; i < 3; ++i) {
            // The values are sums of a few powers of two, so they survive the 16-bit float form
            // unchanged and the tests can compare them exactly.
            m_pWheel->m_vLastOffset = Math::Vector3(0.75f, -1.5f, 0.25f * static_cast<float>(i));
            m_pWheel->m_vLastRotation = Math::Vector3(aSpin[i], 0.f, -0.125f);
            element.RecordPhysicsStep(10.f * static_cast<float>(i));
        }
    }

    StrongPtr<QorReplayManager> m_pManager;
    // The buffer must be declared before the pool, because members are initialised in declaration
    // order and the pool takes the buffer's address and size.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(64 * 1024);
    LinearAllocator m_pool{m_buffer.data(), static_cast<uint32_t>(m_buffer.size())};
    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pActor = nullptr;
    QorPhysicWheel* m_pWheel = nullptr;
};

} // namespace

TEST(PhysicWheelReplayableTest, FileFormIsSevenWordsInOrder)
{
    // The seven words are the offset's x, y and z, the rotation's x, y and z, and the spin speed.
    // Each component but one has its own value, so a swapped pair of words would show in the
    // bytes.
    const Wheel r = Wheel::Make(Math::Vector3(1.f, 2.f, -2.f), Math::Vector3(0.5f, 0.f, 0.25f), -4.f);
    StrongPtr<VirtualFile> file(new MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    // binary16 of 1, 2, -2, 0.5, 0, 0.25, -4, little-endian
    const std::vector<uint8_t> expected = {0x00, 0x3C, 0x00, 0x40, 0x00, 0xC0, 0x00, 0x38,
                                           0x00, 0x00, 0x00, 0x34, 0x00, 0xC4};
    EXPECT_EQ(Bytes(file), expected);

    // The word for 1 is 0x3C00. Unswapped it is written as 00 3C, swapped as 3C 00, so the second
    // byte tells the orders apart. The reader must be given the same swap setting as the writer.
    for (bool bSwap : {false, true}) {
        StrongPtr<VirtualFile> out(new MemoryFile());
        out->SetByteSwap(bSwap);
        ASSERT_EQ(r.Write(*out), 0);
        const std::vector<uint8_t> bytes = Bytes(out);
        EXPECT_EQ(bytes[1], bSwap ? 0x00 : 0x3C) << "swap " << bSwap;
        Wheel back;
        ASSERT_EQ(back.Read(*FileOver(bytes, bSwap)), 0) << "swap " << bSwap;
        EXPECT_EQ(back, r) << "swap " << bSwap;
    }

    // a record cut short is refused and leaves the record as it was
    Wheel kept = r;
    // Thirteen of the fourteen bytes are given, so six words can be read whole and the failure
    // comes at the seventh.
    EXPECT_NE(kept.Read(*FileOver(std::vector<uint8_t>(expected.begin(), expected.end() - 1), false)), 0);
    EXPECT_EQ(kept, r);
}

TEST(PhysicWheelReplayableTest, SmallAnglesAreRecordedAsZero)
{
    // An angle of 0.01 rad or less, of either sign, is stored as zero. The kept values 0.015625 (2
    // to the power -6) and -0.5 are exact as 16-bit floats, which allows the equality checks
    // below.
    struct Case {
        float fAngle;
        float fStored;
    } cases[] = {{0.01f, 0.f}, {-0.01f, 0.f}, {0.005f, 0.f}, {0.015625f, 0.015625f}, {-0.5f, -0.5f}};
    for (const Case& c : cases) {
        const Wheel r = Wheel::Make({}, Math::Vector3(c.fAngle, c.fAngle, c.fAngle), 0.f);
        const Math::Vector3 v = r.Rotation();
        EXPECT_EQ(v.x, c.fStored) << c.fAngle;
        EXPECT_EQ(v.y, c.fStored) << c.fAngle;
        EXPECT_EQ(v.z, c.fStored) << c.fAngle;
    }
}

TEST(PhysicWheelReplayableTest, SpinAngleFollowsTheSpinAcrossTheWrap)
{
    // The three w values are spin speeds, a and b the angles of the two samples, and f the
    // fraction of the way from a to b. The speeds' sign decides which way round the range the
    // angle travels, not which of a and b is larger.
    struct Case {
        const char* pName;
        float w0, w1, w2, a, b, f;
        float fExpected;
    } cases[] = {
        {"forwards", 10.f, 10.f, 10.f, 1.f, 3.f, 0.5f, 2.f},
        {"backwards", -10.f, -10.f, -10.f, 3.f, 1.f, 0.25f, 2.5f},
        {"forwards through the top", 10.f, 10.f, 10.f, 31.f, 0.5f, 0.5f, 0.05f},
        {"forwards before the top", 10.f, 10.f, 10.f, 31.f, 0.5f, 0.25f, 31.225f},
        {"backwards through zero", -10.f, -10.f, -10.f, 0.5f, 31.f, 0.5f, 0.05f},
        {"backwards below zero", -10.f, -10.f, -10.f, 0.2f, 31.f, 0.5f, 31.3f},
        {"still at 1.5", 1.5f, 1.5f, 1.5f, 1.f, 3.f, 0.5f, 1.f},
        {"still at -1.5", -1.5f, -1.5f, -1.5f, 3.f, 1.f, 0.5f, 3.f},
        {"one reversed sample", 10.f, -10.f, 10.f, 1.f, 3.f, 0.5f, 1.f},
        {"equal within 0.01", 10.f, 10.f, 10.f, 1.f, 1.005f, 0.5f, 1.f},
    };
    // The wrapped rows follow from a range of 31.4. Forwards from 31 to 0.5 is 0.4 + 0.5 = 0.9, so
    // halfway is 31.45, which wraps to 0.05. Backwards from 0.2 to 31 is 0.6, so halfway is -0.1,
    // which becomes 31.3. Speeds of size 1.5, a sample of the opposite direction, or angles closer
    // than 0.01 give a unchanged.
    for (const Case& c : cases) {
        EXPECT_NEAR(Wheel::QorPhysicWheelReplayableInterp::SpinAngle(c.w0, c.w1, c.w2, c.a, c.b, c.f), c.fExpected,
                    1e-4f)
            << c.pName;
    }
}

TEST_F(PhysicWheelReplayTest, RecordedFramesReadBackEqualInBothByteOrders)
{
    QorPhysicWheelReplayElement& element = m_pWheel->GetReplayElement();
    Record(element);
    ASSERT_EQ(element.GetTracks()[0].GetNbPoints(), 3);
    for (bool bSwap : {false, true}) {
        StrongPtr<VirtualFile> out(new MemoryFile());
        out->SetByteSwap(bSwap);
        // The second argument picks the direction: false writes the element to the file, true
        // fills it from the file.
        ASSERT_EQ(element.Serialize(out, false), 0);

        // A second element on the same wheel does the reading, so its points can only come from
        // the file. It needs its own Start and its own storage from the shared pool.
        QorPhysicWheelReplayElement reader(*m_pWheel);
        reader.Start();
        reader.ReserveStorage(&m_pool, 8);
        StrongPtr<VirtualFile> in = FileOver(Bytes(out), bSwap);
        ASSERT_EQ(reader.Serialize(in, true), 0) << "swap " << bSwap;
        ASSERT_EQ(reader.GetTracks()[0].GetNbPoints(), 3) << "swap " << bSwap;
        for (int i = 0; i < 3; ++i) {
            const Wheel& a = element.GetTracks()[0].GetPoint(i);
            const Wheel& b = reader.GetTracks()[0].GetPoint(i);
            EXPECT_EQ(a, b) << "point " << i << " swap " << bSwap;
            EXPECT_EQ(reader.GetTracks()[0].GetTime(i), 10.f * static_cast<float>(i));
            EXPECT_EQ(b.Offset().z, 0.25f * static_cast<float>(i));
        }
        // Start put this local element on the manager's list, so it must be taken off before it is
        // destroyed at the end of the pass.
        reader.Stop();
    }
}

TEST_F(PhysicWheelReplayTest, DamagedBlockIsRefusedAndLeavesNoPoint)
{
    QorPhysicWheelReplayElement& element = m_pWheel->GetReplayElement();
    Record(element);
    StrongPtr<VirtualFile> out(new MemoryFile());
    ASSERT_EQ(element.Serialize(out, false), 0);
    const std::vector<uint8_t> whole = Bytes(out);

    // cut inside the last point's record
    QorPhysicWheelReplayElement reader(*m_pWheel);
    reader.Start();
    reader.ReserveStorage(&m_pool, 8);
    StrongPtr<VirtualFile> cut = FileOver(std::vector<uint8_t>(whole.begin(), whole.end() - 3), false);
    EXPECT_NE(reader.Serialize(cut, true), 0);
    // Two points are still whole in the cut block, yet none may remain: a block is accepted
    // complete or not at all.
    EXPECT_EQ(reader.GetTracks()[0].GetNbPoints(), 0);
    reader.Stop();
}

TEST_F(PhysicWheelReplayTest, ReplayShowsTheRecordedPlacementNotTheLiveOne)
{
    QorPhysicWheelReplayElement& element = m_pWheel->GetReplayElement();
    Record(element);
    // From here until OnStopReplay the replay owns the actor's placement. SetPosition still stores
    // its argument in m_vLastOffset but leaves the actor's transform alone.
    element.OnStartReplay();
    // the live car keeps moving the wheel, but only its arguments are kept
    m_pWheel->SetPosition(Math::Vector3(5.f, 5.f, 5.f));
    EXPECT_EQ(m_pActor->GetLocalTransform().translation.x, 0.f);
    EXPECT_EQ(m_pWheel->m_vLastOffset.x, 5.f);
    // Time 10 is that of the second recorded frame. The x and y checked below are the same in all
    // three frames, so they do not depend on how the step picks between them.
    element.ReplayPhysicsStep(10.f, 10.f);
    EXPECT_FLOAT_EQ(m_pActor->GetLocalTransform().translation.x, 0.75f);
    EXPECT_FLOAT_EQ(m_pActor->GetLocalTransform().translation.y, -1.5f);
    element.OnStopReplay();
    // The same call that was held back during the replay moves the actor again, which shows that
    // the live placement is restored.
    m_pWheel->SetPosition(Math::Vector3(5.f, 5.f, 5.f));
    EXPECT_EQ(m_pActor->GetLocalTransform().translation.x, 5.f);
}

TEST_F(PhysicWheelReplayTest, WheelIndexSetsPriorityAndUnsetIndexRecordsNoSpin)
{
    QorPhysicWheelReplayElement& element = m_pWheel->GetReplayElement();
    const int aExpected[] = {6, 7, 8, 9, 10};
    // The priority is the wheel index plus seven, so the unset index -1 gives 6 and wheel 3 gives
    // 10. The array is read at i + 1 because the loop starts at -1.
    for (int i = -1; i <= 3; ++i) {
        m_pWheel->m_iWheelIndex = i;
        EXPECT_EQ(element.GetPriority(), aExpected[i + 1]) << i;
    }
    m_pWheel->m_iWheelIndex = -1;
    // Without an index there is no wheel to take a spin speed for, so the sample carries 0.
    EXPECT_EQ(element.MakeSample().SpinSpeed(), 0.f);
}

TEST_F(PhysicWheelReplayTest, StartRegistersUnderTheWheelTypeAndStopUnregisters)
{
    QorPhysicWheelReplayElement& element = m_pWheel->GetReplayElement();
    element.Start();
    ASSERT_EQ(m_pManager->GetRecordedList().size(), 1u);
    // The list holds a pointer to the element itself, not a copy, so an element has to be stopped
    // before it goes away.
    EXPECT_EQ(m_pManager->GetRecordedList()[0].pElement, &element);
    // The name is that of the wheel type and not "front_left_wheel", the name of the actor it sits
    // on.
    EXPECT_EQ(element.GetName(), "QorPhysicWheel");
    EXPECT_EQ(element.GetTracks().size(), 1u);
    element.Stop();
    EXPECT_EQ(m_pManager->GetRecordedList().size(), 0u);
}
