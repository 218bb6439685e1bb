// The game's skid marks: the recorded sample and its file form (damaged records refused),
// where the four wheels register and in which order they are written, the ghost's wheels
// left out, and a replay laying marks from the recorded inputs: blended between samples
// with the normal kept unit, nothing from an empty track, the strip kept across a teleport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorSkidMarks.h"
#include "game/vehicle/fx/QorSkidMarksReplayable.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Half.h"
#include "platform/memory/LinearAllocator.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "support/MemoryFiles.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Math::Vector3;
using Rec = QorSkidMarksReplayable;
using TestSupport::Bytes;
using TestSupport::FileOver;
using Va2Test::CarRig;

namespace {

// A game car whose four wheels carry skid marks, with a replay manager and recording memory.
class SkidCar {
public:
    explicit SkidCar(bool bGhost = false)
    {
        m_pManager = TestSupport::CreateReplayManager();
        m_pCar = CarRig::Add<QorVehicle>(*m_rig.m_pCar);
        m_pCar->m_pVehicleSDK = m_rig.m_pVehicleSDK;
        m_pCar->m_bGhost = bGhost;
        GameServices::CreationDesc desc;
        for (int i = 0; i < 4; ++i) {
            QorSkidMarks* pMarks = CarRig::Add<QorSkidMarks>(*m_rig.m_apWheelActors[i]);
            pMarks->SetPoolSize(8);
            pMarks->SetQuadLength(1.f);
            pMarks->SetQuadWidth(0.1f);
            EXPECT_EQ(pMarks->PostObjectInit(desc), 0);
            EXPECT_EQ(pMarks->Start(QorTest::EditModeScope::Context()), 0);
            pMarks->ReserveStorage(&m_pool, 16);
            m_rig.m_apWheels[i]->m_stepResults.isInAir = false;
            m_apMarks[i] = pMarks;
        }
    }
    ~SkidCar()
    {
        for (QorSkidMarks* pMarks : m_apMarks)
            pMarks->Stop(QorTest::EditModeScope::Context());
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager = nullptr;
    }

    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(16 * 1024);
    Memory::LinearAllocator m_pool{m_buffer.data(), static_cast<uint32_t>(m_buffer.size())};
    StrongPtr<QorReplayManager> m_pManager;
    CarRig m_rig;
    QorVehicle* m_pCar = nullptr;
    QorSkidMarks* m_apMarks[4] = {};
};

int ActiveQuads(const Va2SkidMarks& marks)
{
    int n = 0;
    for (int i = 0; i < marks.m_iQuadCount; ++i)
        n += marks.m_pQuads[i].m_bActive;
    return n;
}

} // namespace

TEST(QorSkidMarksReplayable, FileFormIsEightHalvesThenThreeFloats)
{
    const Rec r = Rec::Make(2.f, -1.f, 0.5f, 0.25f, 4.f, Vector3(0.f, 0.f, 1.f), Vector3(1.f, -2.f, 0.5f));
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    const std::vector<uint8_t> expected = {
        0x00, 0x40, 0x00, 0xBC, 0x00, 0x38, 0x00, 0x34, 0x00, 0x44, // 2, -1, 0.5, 0.25, 4
        0x00, 0x00, 0x00, 0x00, 0x00, 0x3C,                         // normal 0, 0, 1
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F}; // point 1, -2, 0.5
    EXPECT_EQ(Bytes(file), expected);
    for (bool bSwap : {false, true}) {
        StrongPtr<Core::VirtualFile> out(new Core::MemoryFile());
        out->SetByteSwap(bSwap);
        ASSERT_EQ(r.Write(*out), 0);
        Rec back;
        ASSERT_EQ(back.Read(*FileOver(Bytes(out), bSwap)), 0) << "swap " << bSwap;
        EXPECT_EQ(back, r) << "swap " << bSwap;
    }
    // the default record: no speed, the normal up
    const Rec none;
    EXPECT_EQ(none.ForwardSpeed(), 0.f);
    EXPECT_EQ(none.Normal().z, 1.f);
    // values beyond a half are kept finite, a value that is not a number is recorded as 0
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const Rec wild = Rec::Make(1e9f, fNaN, 0.f, 0.f, 0.f, Vector3(), Vector3(fNaN, 0.f, 0.f));
    EXPECT_EQ(wild.ForwardSpeed(), 65504.f);
    EXPECT_EQ(wild.DriveInput(), 0.f);
    EXPECT_EQ(wild.Point().x, 0.f);
}

TEST(QorSkidMarksReplayable, DamagedRecordsAreRefusedAndChangeNothing)
{
    const Rec r = Rec::Make(2.f, -1.f, 0.5f, 0.25f, 4.f, Vector3(0.f, 0.f, 1.f), Vector3(1.f, -2.f, 0.5f));
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    const std::vector<uint8_t> good = Bytes(file);
    struct Case {
        const char* pName;
        size_t uOffset; // byte changed
        uint8_t uValue;
        size_t uLength; // bytes kept
    } cases[] = {
        {"cut inside the halves", 0, 0x00, 9},
        {"cut inside the point", 0, 0x00, 27},
        {"an infinite speed", 1, 0x7C, 28},
        {"a normal that is not a number", 15, 0x7E, 28},
        {"a point that is not a number", 27, 0x7F, 28},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.uLength));
        if (c.uOffset < bytes.size() && c.uLength == good.size()) {
            bytes[c.uOffset] = c.uValue;
            if (c.uOffset == 27)
                bytes[26] = 0xC0; // 0x7FC00000
        }
        Rec kept = Rec::Make(7.f, 0.f, 0.f, 0.f, 0.f, Vector3(0.f, 1.f, 0.f), Vector3(3.f, 3.f, 3.f));
        const Rec before = kept;
        EXPECT_NE(kept.Read(*FileOver(bytes)), 0) << c.pName;
        EXPECT_EQ(kept, before) << c.pName;
    }
}

TEST(QorSkidMarksElement, FourWheelsWrittenInWheelOrderAndTheGhostsNever)
{
    struct Case {
        bool bGhost;
        size_t uListed;
    } cases[] = {{false, 4}, {true, 0}};
    for (const Case& c : cases) {
        SkidCar car(c.bGhost);
        const int kPriorities[4] = {2, 3, 4, 5};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(car.m_apMarks[i]->m_iWheelIndex, i);
            EXPECT_EQ(car.m_apMarks[i]->GetPriority(), kPriorities[i]);
        }
        EXPECT_EQ(car.m_pManager->GetRecordedList().size(), c.uListed) << "ghost " << c.bGhost;
        EXPECT_TRUE(car.m_pManager->GetExtraList().empty());
        if (c.bGhost)
            continue;
        // the front right's block comes after the front left's, whatever order they listed in:
        // each wheel records its index in its contact point, found in the file in wheel order
        for (int i : {1, 0}) {
            car.m_apMarks[i]->Start();
            car.m_apMarks[i]->ReserveStorage(&car.m_pool, 16);
        }
        for (int i = 0; i < 4; ++i) {
            car.m_apMarks[i]->m_vContactPoint = Vector3(100.f + static_cast<float>(i), 0.f, 0.f);
            car.m_apMarks[i]->RecordFrame(0.f);
        }
        StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
        ASSERT_EQ(car.m_pManager->Serialize(file, false), 0);
        const std::vector<uint8_t> bytes = Bytes(file);
        size_t uPrevious = 0;
        for (int i = 0; i < 4; ++i) {
            const float fX = 100.f + static_cast<float>(i);
            uint8_t pattern[4];
            std::memcpy(pattern, &fX, 4);
            const auto it = std::search(bytes.begin(), bytes.end(), pattern, pattern + 4);
            ASSERT_NE(it, bytes.end()) << "wheel " << i;
            const size_t uAt = static_cast<size_t>(it - bytes.begin());
            EXPECT_GT(uAt, uPrevious) << "wheel " << i;
            uPrevious = uAt;
        }
        EXPECT_EQ(car.m_pManager->GetRecordedList()[0].pElement->GetName(), "QorSkidMarks");
    }
}

// A replay judges the car's mean slip by the ground the run drove on, not by what the
// replayed car's ground holds then (it may differ: the car's pose is blended between samples,
// and the last ground stays while not every wheel touches).
TEST(QorSkidMarksElement, AReplayJudgesTheGroundAsTheRunDid)
{
    struct Case {
        const char* pWhat;
        uint32_t uRunMask, uReplayMask; // the car's ground material mask in the run, in the replay
        float fStrength;                // of the run and of its replay alike
    } const cases[] = {
        {"run on known ground, the replayed car on none", 0x400000, 0, 0.3f},
        {"run on no known ground, the replayed car on some", 0, 0x400000, 0.f},
        {"both on known ground", 0x400000, 0x800000, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        SkidCar car;
        QorSkidMarks& marks = *car.m_apMarks[0];
        // this wheel rolls straight, the three others slide: the car's mean slip is 0.3
        for (int i = 0; i < 4; ++i)
            car.m_rig.m_apWheels[i]->m_stepResults.lateralSlip = i == 0 ? 0.f : 0.4f;
        car.m_rig.m_pVehicleSDK->m_groundContact.uMaterialMask = c.uRunMask;
        marks.UpdateWheelData();
        marks.m_fForwardSpeed = 20.f; // the rig's car has no drive to give a speed
        EXPECT_NEAR(marks.ComputeIntensity(0.1f), c.fStrength, 1e-3f) << "the run";
        marks.RecordFrame(0.f);
        marks.RecordFrame(200.f);

        car.m_pManager->SetState(QorReplayManager::STATE_REPLAY);
        car.m_rig.m_pVehicleSDK->m_groundContact.uMaterialMask = c.uReplayMask;
        marks.ReplayFrame(100.f, 200.f);
        marks.UpdateWheelData(); // kept: the replayed inputs stay
        EXPECT_NEAR(marks.ComputeIntensity(0.1f), c.fStrength, 1e-3f) << "the replay";
    }
}

TEST(QorSkidMarksElement, AReplayLaysMarksFromTheRecordedInputs)
{
    SkidCar car;
    QorSkidMarks& marks = *car.m_apMarks[0];
    // two recorded samples 200 ms apart: sliding at 20 then 30 m/s, the contact 2 m on
    marks.m_fForwardSpeed = 20.f;
    marks.m_fLateralSlip = 1.f;
    marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
    marks.m_vContactPoint = Vector3(0.f, 0.f, 0.f);
    marks.RecordFrame(0.f);
    marks.m_fForwardSpeed = 30.f;
    marks.m_vContactNormal = Vector3(0.f, 0.6f, 0.8f);
    marks.m_vContactPoint = Vector3(0.f, -2.f, 0.f);
    marks.RecordFrame(200.f);
    ASSERT_EQ(marks.GetTracks()[0].GetNbPoints(), 2);

    car.m_pManager->SetState(QorReplayManager::STATE_REPLAY);
    marks.ReplayFrame(100.f, 200.f);
    // halfway: the blend of the two samples, the normal unit again
    EXPECT_NEAR(marks.m_fForwardSpeed, 25.f, 0.05f);
    EXPECT_NEAR(marks.m_vContactPoint.y, -1.f, 1e-3f);
    EXPECT_NEAR(marks.m_vContactNormal.Length(), 1.f, 1e-3f);
    EXPECT_GT(marks.m_vContactNormal.y, 0.f);
    // the frame update keeps the replayed inputs instead of reading the wheel
    marks.UpdateWheelData();
    EXPECT_NEAR(marks.m_fForwardSpeed, 25.f, 0.05f);
    marks.Step(0.1f);
    EXPECT_EQ(ActiveQuads(marks), 1) << "the replayed slide lays a mark";

    // a teleport of the replayed car does not break the replayed strip
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_TELEPORTED;
    car.m_pCar->NotifyListeners(event, car.m_pCar);
    EXPECT_TRUE(marks.m_bStripActive);

    // nothing to replay: the default record, no speed, no mark
    QorSkidMarks& other = *car.m_apMarks[1];
    other.ReplayFrame(100.f, 200.f);
    EXPECT_EQ(other.m_fForwardSpeed, 0.f);
    EXPECT_EQ(other.m_vContactNormal.z, 1.f);
    other.Step(0.1f);
    EXPECT_EQ(ActiveQuads(other), 0);

    // live again, a teleport breaks the strip
    car.m_pManager->SetState(QorReplayManager::STATE_IDLE);
    car.m_pCar->NotifyListeners(event, car.m_pCar);
    EXPECT_FALSE(marks.m_bStripActive);
}
