// The HUD's replay element: where and when it registers, the dashboard sample and its file
// form, the values a replay gives back to the HUD at and between the recorded times, damaged
// records and blocks read from elsewhere, and its block in a bin replay beside a car's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "fuzz/BinReplayCar.h"
#include "game/hud/QorHUD.h"
#include "game/hud/QorHUDReplayable.h"
#include "game/hud/QorHUDReplayableElement.h"
#include "game/race/QorReplayManager.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/MemoryFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using namespace Brenmor::Core;
using Brenmor::Memory::LinearAllocator;
using Dash = QorHUDReplayable;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const StrongPtr<VirtualFile>& file)
{
    const auto* pMemory = static_cast<const MemoryFile*>(file.Get());
    return Bytes(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
}

StrongPtr<VirtualFile> FileOver(const Bytes& bytes, bool bSwap = false)
{
    StrongPtr<VirtualFile> file(new MemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file->SetByteSwap(bSwap);
    return file;
}

struct Sample {
    float fTime;  // ms
    float fSpeed; // m/s
    float fRpm;
    int iGear;
};

// Pulling away in first, second from 400 ms, third from 800 ms; every value a half exactly.
constexpr Sample kRun[] = {
    {0.f, 0.f, 900.f, 2}, {200.f, 10.5f, 3000.f, 2}, {400.f, 20.25f, 5500.f, 3},
    {600.f, 27.75f, 4000.f, 3}, {800.f, 30.f, 4500.f, 4},
};
constexpr float kRunLengthMs = 800.f;

// An engine whose current level is set by hand.
class LevelEngine : public QMUGameEngine {
public:
    explicit LevelEngine(const std::string& sLevelPath) { m_sLevelPath = sLevelPath; }
};

class HUDReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pManager = TestSupport::CreateReplayManager();
        ASSERT_NE(m_pManager.Get(), nullptr);
        m_pActor = m_factory.CreateActor(StringId("Hud"));
        m_pHud = new QorHUD(*m_pActor, m_desc);
        m_pActor->AddComponent(m_pHud);
    }
    void TearDown() override
    {
        m_factory.DestroyAllActors(); // the HUD leaves the manager before the manager goes
        m_pManager = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    QorHUDReplayableElement& Element() { return m_pHud->m_replayElement; }
    Va2ScenePath<Dash>& Track() { return Element().GetTracks()[0]; }

    // Started and its storage reserved, as when the level is ready.
    void StartLevel()
    {
        ASSERT_EQ(m_pHud->Start(Context()), 0);
        m_pManager->AllocateRecordingMemory();
    }
    void SetDash(float fSpeed, float fRpm, int iGear)
    {
        m_pHud->m_fSpeed = fSpeed;
        m_pHud->m_fEngineSpeed = fRpm;
        m_pHud->m_iGear = iGear;
    }
    // As a recording starts: the track emptied (and no longer looping), then the run.
    void RecordRun()
    {
        Element().ClearTracks();
        for (const Sample& s : kRun) {
            SetDash(s.fSpeed, s.fRpm, s.iGear);
            Element().RecordFrame(s.fTime);
        }
    }
    bool Listed() const
    {
        for (const QorReplayManager::ElementEntry& entry : m_pManager->GetRecordedList())
            if (entry.pElement == &m_pHud->m_replayElement)
                return true;
        return false;
    }

    QorTest::EditModeScope m_editMode;
    StrongPtr<QorReplayManager> m_pManager;
    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pActor = nullptr;
    QorHUD* m_pHud = nullptr;
};

} // namespace

TEST_F(HUDReplayTest, RegistersOnceAsTheHudOutsideTheRallySchoolAndTheEditor)
{
    struct Case {
        const char* pName;
        const char* pLevel; // null: no game engine
        bool bEditMode;
        bool bRegistered;
    } cases[] = {
        {"a stage", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", false, true},
        {"no game engine", nullptr, false, true},
        {"the rally school", "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", false, false},
        {"the editor", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        std::unique_ptr<LevelEngine> pEngine(c.pLevel ? new LevelEngine(c.pLevel) : nullptr);
        QorTest::EditModeScope::Set(c.bEditMode);
        EXPECT_EQ(m_pHud->Start(Context()), 0);
        QorTest::EditModeScope::Set(false);
        EXPECT_EQ(Listed(), c.bRegistered);
        EXPECT_EQ(Element().IsActive(), c.bRegistered);
        EXPECT_EQ(Element().GetTracks().size(), c.bRegistered ? 1u : 0u);
        if (c.bRegistered) {
            EXPECT_EQ(Element().GetName(), "QorHUD");
            EXPECT_EQ(Element().GetPriority(), 11);
            EXPECT_EQ(m_pManager->GetRecordedList().size(), 1u);
            EXPECT_TRUE(m_pManager->GetExtraList().empty());
        }
        // the HUD's stop takes it out again
        EXPECT_EQ(m_pHud->Stop(Context()), 0);
        EXPECT_FALSE(Listed());
        Element().SetTrackCount(0);
    }
}

TEST_F(HUDReplayTest, SampleTakesTenBytesOfRecordingMemory)
{
    StartLevel();
    // 600 s at 0.2 s: 3000 samples of 6 bytes and their 4-byte times
    EXPECT_EQ(Element().GetStorageSize(0.2f, 600.f), 30000);
    EXPECT_EQ(Track().Capacity(), 3000u);
    RecordRun();
    EXPECT_EQ(Track().GetNbPoints(), 5);
    EXPECT_EQ(Element().GetUsedStorage(), 50);
}

TEST(HUDReplayableTest, DashboardValuesAreCutToHalvesAndTheGearToItsLowByte)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case {
        float fSpeed, fRpm;
        int iGear;
        float fStoredSpeed, fStoredRpm;
        uint8_t uStoredGear;
    } cases[] = {
        {60.01f, 7777.7f, 3, 60.f, 7776.f, 3},           // 1/32 steps near 60 m/s, 4 rpm steps above 4096
        {27.3f, 900.f, 2, 27.296875f, 900.f, 2},         // 1/64 steps between 16 and 32
        {-3.51f, 0.f, 0, -3.509765625f, 0.f, 0},         // reverse: cut towards zero
        {70000.f, -70000.f, 1, 65504.f, -65504.f, 1},    // beyond a half: its largest, not infinity
        {fInf, fNaN, 258, 65504.f, 0.f, 2},
        {fNaN, -fInf, -1, 0.f, -65504.f, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fSpeed << " m/s " << c.fRpm << " rpm gear " << c.iGear);
        const Dash r = Dash::Make(c.fSpeed, c.fRpm, c.iGear);
        EXPECT_EQ(r.Speed(), c.fStoredSpeed);
        EXPECT_EQ(r.EngineSpeed(), c.fStoredRpm);
        EXPECT_EQ(r.m_uGear, c.uStoredGear);
    }
}

TEST(HUDReplayableTest, FileFormIsSpeedEngineSpeedGearAndDamagedRecordsChangeNothing)
{
    const Dash r = Dash::Make(1.f, 2.f, 3);
    for (bool bSwap : {false, true}) {
        SCOPED_TRACE(bSwap ? "swapped" : "native");
        StrongPtr<VirtualFile> out(new MemoryFile());
        out->SetByteSwap(bSwap);
        ASSERT_EQ(r.Write(*out), 0);
        // binary16 of 1 and 2, then the gear byte: five bytes, the padding never written
        const Bytes expected = bSwap ? Bytes{0x3C, 0x00, 0x40, 0x00, 0x03} : Bytes{0x00, 0x3C, 0x00, 0x40, 0x03};
        EXPECT_EQ(BytesOf(out), expected);
        Dash back;
        ASSERT_EQ(back.Read(*FileOver(expected, bSwap)), 0);
        EXPECT_EQ(back, r);
    }

    struct Case {
        const char* pName;
        Bytes bytes;
    } damaged[] = {
        {"cut inside the gear", {0x00, 0x3C, 0x00, 0x40}},
        {"cut inside the engine speed", {0x00, 0x3C, 0x00}},
        {"infinite speed", {0x00, 0x7C, 0x00, 0x40, 0x03}},
        {"negative infinite speed", {0x00, 0xFC, 0x00, 0x40, 0x03}},
        {"engine speed not a number", {0x00, 0x3C, 0x01, 0x7E, 0x03}},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.pName);
        Dash kept = Dash::Make(5.f, 6.f, 7);
        EXPECT_NE(kept.Read(*FileOver(c.bytes)), 0);
        EXPECT_EQ(kept, Dash::Make(5.f, 6.f, 7));
    }
}

TEST_F(HUDReplayTest, ReplayGivesBackTheRecordedValuesAtTheSampleTimes)
{
    StartLevel();
    RecordRun();
    SetDash(99.f, 9999.f, 9);
    // played forwards, then backwards
    for (const Sample& s : kRun) {
        SCOPED_TRACE(testing::Message() << "forwards at " << s.fTime);
        Element().ReplayFrame(s.fTime, kRunLengthMs);
        EXPECT_EQ(m_pHud->m_fSpeed, s.fSpeed);
        EXPECT_EQ(m_pHud->m_fEngineSpeed, s.fRpm);
        EXPECT_EQ(m_pHud->m_iGear, s.iGear);
    }
    for (int i = static_cast<int>(std::size(kRun)) - 1; i >= 0; --i) {
        const Sample& s = kRun[i];
        SCOPED_TRACE(testing::Message() << "backwards at " << s.fTime);
        Element().ReplayFrame(s.fTime, kRunLengthMs);
        EXPECT_EQ(m_pHud->m_fSpeed, s.fSpeed);
        EXPECT_EQ(m_pHud->m_fEngineSpeed, s.fRpm);
        EXPECT_EQ(m_pHud->m_iGear, s.iGear);
    }
}

TEST_F(HUDReplayTest, BetweenSamplesSpeedsBlendAndTheGearWaitsForTheNextSample)
{
    StartLevel();
    RecordRun();
    // the cubic through the two samples around, its tangents a sixth of the neighbours'
    // difference (a twelfth at either end, where a sample is its own neighbour)
    struct Case {
        float fTime;
        float fSpeed, fRpm;
        int iGear;
    } cases[] = {
        {100.f, 4.3125f, 1728.125f, 2},
        {300.f, 15.5625f, 4475.f, 2},
        {399.f, 20.207f, 5497.4f, 2}, // the first gear until the next sample's time
        {401.f, 20.293f, 5502.4f, 3},
        {500.f, 24.46875f, 4875.f, 3},
        {799.f, 29.997f, 4499.3f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.fTime);
        Element().ReplayFrame(c.fTime, kRunLengthMs);
        EXPECT_NEAR(m_pHud->m_fSpeed, c.fSpeed, 0.1f);
        EXPECT_NEAR(m_pHud->m_fEngineSpeed, c.fRpm, 16.f);
        EXPECT_EQ(m_pHud->m_iGear, c.iGear);
    }
}

TEST_F(HUDReplayTest, ReplayKeepsTheSpeedsSignButNeverANegativeEngineSpeed)
{
    StartLevel();
    SetDash(-3.5f, -250.f, 0);
    Element().RecordFrame(0.f);
    Element().RecordFrame(200.f);
    SetDash(99.f, 9999.f, 9);
    Element().ReplayFrame(100.f, 200.f);
    EXPECT_EQ(m_pHud->m_fSpeed, -3.5f);
    EXPECT_EQ(m_pHud->m_fEngineSpeed, 0.f);
    EXPECT_EQ(m_pHud->m_iGear, 0);
}

TEST_F(HUDReplayTest, SamplesAcrossARestartGapAreNotBlended)
{
    StartLevel();
    const Sample run[] = {{0.f, 10.f, 2000.f, 2}, {200.f, 12.f, 2500.f, 2}, {2500.f, 0.f, 800.f, 1},
                          {2700.f, 2.f, 1200.f, 2}};
    for (const Sample& s : run) {
        SetDash(s.fSpeed, s.fRpm, s.iGear);
        Element().RecordFrame(s.fTime);
    }
    // halfway through the gap a blend would show about 6 m/s and 1650 rpm
    Element().ReplayFrame(1350.f, 2700.f);
    EXPECT_NEAR(m_pHud->m_fSpeed, 12.f, 0.25f);
    EXPECT_NEAR(m_pHud->m_fEngineSpeed, 2500.f, 50.f);
    EXPECT_EQ(m_pHud->m_iGear, 2);
}

TEST_F(HUDReplayTest, NothingToReplayShowsAStandingCarInReverse)
{
    StartLevel();
    struct Case {
        const char* pName;
        bool bRecord;
        float fLengthMs;
    } cases[] = {{"empty track", false, 800.f}, {"no length", true, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Element().ClearTracks();
        if (c.bRecord)
            RecordRun();
        SetDash(99.f, 9999.f, 9);
        Element().ReplayFrame(300.f, c.fLengthMs);
        EXPECT_EQ(m_pHud->m_fSpeed, 0.f);
        EXPECT_EQ(m_pHud->m_fEngineSpeed, 0.f);
        EXPECT_EQ(m_pHud->m_iGear, 0);
    }
}

TEST_F(HUDReplayTest, ActorFlaggedNotReplayedIsNeitherRecordedNorReplayed)
{
    StartLevel();
    m_pActor->SetFlags(m_pActor->GetFlags() | QorHUDReplayableElement::kActorFlagNotReplayed);
    RecordRun();
    EXPECT_EQ(Track().GetNbPoints(), 0);

    m_pActor->SetFlags(m_pActor->GetFlags() & ~QorHUDReplayableElement::kActorFlagNotReplayed);
    RecordRun();
    m_pActor->SetFlags(m_pActor->GetFlags() | QorHUDReplayableElement::kActorFlagNotReplayed);
    SetDash(1.f, 2.f, 3);
    Element().ReplayFrame(300.f, kRunLengthMs);
    EXPECT_EQ(m_pHud->m_fSpeed, 1.f);
    EXPECT_EQ(m_pHud->m_fEngineSpeed, 2.f);
    EXPECT_EQ(m_pHud->m_iGear, 3);
}

TEST_F(HUDReplayTest, BlockReadsBackEqualAndADamagedOneLeavesNoPointAndTheHudAlone)
{
    StartLevel();
    RecordRun();
    StrongPtr<VirtualFile> out(new MemoryFile());
    ASSERT_EQ(Element().Serialize(out, false), 0);
    const Bytes whole = BytesOf(out);
    // name (4 + 6), track header (4 + 1 + 4), five points of time (4) and record (5)
    ASSERT_EQ(whole.size(), 10u + 9u + 5u * 9u);
    EXPECT_EQ(std::string(whole.begin() + 4, whole.begin() + 10), "QorHUD");
    const size_t uPoint3Speed = 19 + 2 * 9 + 4;

    std::vector<uint8_t> buffer(4096);
    LinearAllocator pool(buffer.data(), static_cast<uint32_t>(buffer.size()));
    {
        QorHUDReplayableElement reader(*m_pHud);
        ASSERT_EQ(reader.Start(), 0);
        reader.ReserveStorage(&pool, 8);
        StrongPtr<VirtualFile> file = FileOver(whole);
        ASSERT_EQ(reader.Serialize(file, true), 0);
        ASSERT_EQ(reader.GetTracks()[0].GetNbPoints(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(reader.GetTracks()[0].GetTime(i), kRun[i].fTime);
            EXPECT_EQ(reader.GetTracks()[0].GetPoint(i), Dash::Make(kRun[i].fSpeed, kRun[i].fRpm, kRun[i].iGear));
        }
    }

    struct Case {
        const char* pName;
        Bytes bytes;
        int iReserved;
        const char* pLogged;
        int iPointsLeft; // a track fault empties the track; another name leaves it alone
    };
    Bytes cut(whole.begin(), whole.end() - 2);
    Bytes infinite = whole;
    infinite[uPoint3Speed] = 0x00;
    infinite[uPoint3Speed + 1] = 0x7C;
    Bytes otherName = whole;
    otherName[9] = 'E';
    const Case cases[] = {
        {"cut inside the last record", cut, 8, "Point 4 of 5 cannot be read", 0},
        {"an infinite speed", infinite, 8, "Point 2 of 5 cannot be read", 0},
        {"more points than reserved", whole, 4, "Not enough memory to read all points", 0},
        {"another element's block", otherName, 8, "The block belongs to \"QorHUE\", not \"QorHUD\"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        pool.Clear();
        QorHUDReplayableElement reader(*m_pHud);
        ASSERT_EQ(reader.Start(), 0);
        reader.ReserveStorage(&pool, c.iReserved);
        reader.GetTracks()[0].AddPoint(Dash::Make(1.f, 1.f, 1), 0.f);
        SetDash(7.f, 7000.f, 5);
        LogCapture log;
        StrongPtr<VirtualFile> file = FileOver(c.bytes);
        EXPECT_NE(reader.Serialize(file, true), 0);
        EXPECT_TRUE(log.Contains(c.pLogged)) << c.pLogged;
        EXPECT_EQ(reader.GetTracks()[0].GetNbPoints(), c.iPointsLeft);
        EXPECT_EQ(m_pHud->m_fSpeed, 7.f);
        EXPECT_EQ(m_pHud->m_fEngineSpeed, 7000.f);
        EXPECT_EQ(m_pHud->m_iGear, 5);
    }
}

namespace {

// The dashboard of a car pulling away, at a recording time in ms.
float SpeedAt(float t) { return 0.02f * t; }          // m/s
float RpmAt(float t) { return 1000.f + 4.f * t; }
int GearAt(float t) { return 2 + static_cast<int>(t / 400.f); }

// Where a block's name field (its 32-bit length, then the name) lies in a file.
size_t FindName(const Bytes& bytes, const std::string& sName, bool bLast)
{
    Bytes needle(4 + sName.size());
    const uint32_t uLength = static_cast<uint32_t>(sName.size());
    std::memcpy(needle.data(), &uLength, 4);
    std::memcpy(needle.data() + 4, sName.data(), sName.size());
    size_t uFound = std::string::npos;
    for (size_t i = 0; i + needle.size() <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, needle.data(), needle.size()) == 0) {
            uFound = i;
            if (!bLast)
                break;
        }
    }
    return uFound;
}

} // namespace

// A second of driving recorded through the replay manager's clocks by the HUD beside a small
// car: written, read back into a fresh level and replayed.
TEST(HUDReplayBinFile, HudBlockRoundTripsBetweenTheWheelsAndTheCarAndReplays)
{
    QorTest::EditModeScope editMode;
    Game::GameContext& context = QorTest::EditModeScope::Context();
    BinReplayCar car;
    car.Manager().UnregisterElement(&car.m_hud); // the real HUD takes the stand-in's place
    GameServices::ObjectFactory factory;          // goes first: the HUD leaves the manager
    GameServices::CreationDesc desc;
    GameServices::Actor* pActor = factory.CreateActor(StringId("Hud"));
    auto* pHud = new QorHUD(*pActor, desc);
    pActor->AddComponent(pHud);
    ASSERT_EQ(pHud->Start(context), 0);
    car.FreshLevel();
    QorReplayManager& manager = car.Manager();
    const auto& track = pHud->m_replayElement.GetTracks()[0];

    manager.StartRecord();
    for (int iStep = 0; iStep <= 100; ++iStep) {
        manager.Record_AfterPhysicsStep();
        if (iStep % manager.GetStepsPerSample() == 0)
            car.m_chassis.GetTracks()[0].AddPoint(QorVehicleReplayable::Make(Math::Vector3(0.1f * iStep, 0.f, 0.f),
                                                                                Math::Quaternion(0.f, 0.f, 0.f, 1.f),
                                                                                0.f, 0.f),
                                                  manager.GetRecordedLength());
        const float t = (manager.GetRecordTime() + 0.01f) * 1000.f; // the frame sample's stamp
        pHud->m_fSpeed = SpeedAt(t);
        pHud->m_fEngineSpeed = RpmAt(t);
        pHud->m_iGear = GearAt(t);
        context.BeginFrame(0.01f);
        manager.Record_PostUpdate(&context);
    }
    manager.StopRecord();
    ASSERT_EQ(track.GetNbPoints(), 6); // one frame sample after each physics sample
    std::vector<Dash> recorded;
    std::vector<float> times;
    for (int i = 0; i < track.GetNbPoints(); ++i) {
        recorded.push_back(track.GetPoint(i));
        times.push_back(track.GetTime(i));
    }

    StrongPtr<VirtualFile> out(new MemoryFile());
    ASSERT_EQ(manager.Serialize(out, false), 0);
    const Bytes bytes = BytesOf(out);
    const size_t uHud = FindName(bytes, "QorHUD", false);
    ASSERT_NE(uHud, std::string::npos);
    EXPECT_LT(FindName(bytes, "QorPhysicWheel", true), uHud);
    EXPECT_GT(FindName(bytes, "QorVehicle", false), uHud);

    car.FreshLevel();
    ASSERT_EQ(track.GetNbPoints(), 0);
    StrongPtr<VirtualFile> in = FileOver(bytes);
    ASSERT_EQ(manager.Serialize(in, true), 0);
    EXPECT_TRUE(in->IsAtEnd());
    EXPECT_EQ(car.m_chassis.Points(), 6);
    ASSERT_EQ(track.GetNbPoints(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(track.GetTime(i), times[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(track.GetPoint(i), recorded[static_cast<size_t>(i)]) << i;
    }

    // the replay drives the dashboard from the recording, whatever the HUD held
    pHud->m_fSpeed = 99.f;
    pHud->m_iGear = 9;
    manager.StartReplay();
    int iFrames = 0;
    while (!manager.IsReplayEnded() && iFrames++ < 200) {
        manager.Replay_AfterPhysicsStep();
        context.BeginFrame(0.015f);
        manager.Replay_PostManage(&context);
        const float t = manager.GetReplayTime();
        SCOPED_TRACE(testing::Message() << "replay at " << t);
        // the cubic follows a steady pull exactly between inner samples; the first and the
        // last sample are their own neighbours, which bends the curve a little
        const bool bInner = t >= times[1] && t <= times[4];
        EXPECT_NEAR(pHud->m_fSpeed, SpeedAt(t), bInner ? 0.1f : 0.5f);
        EXPECT_NEAR(pHud->m_fEngineSpeed, RpmAt(t), bInner ? 16.f : 100.f);
        int iLast = 0; // the last sample at or before the replay time
        while (iLast + 1 < 6 && times[static_cast<size_t>(iLast + 1)] <= t)
            ++iLast;
        EXPECT_EQ(pHud->m_iGear, recorded[static_cast<size_t>(iLast)].m_uGear);
    }
    EXPECT_TRUE(manager.IsReplayEnded());
    manager.StopReplay();
}
