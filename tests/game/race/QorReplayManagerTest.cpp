// The replay manager's clocks over a few counting elements: when samples are taken and
// stamped, the recording limit, the replay and ghost clocks, checkpoint rewinds, the
// track memory and the developer debug file names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableInterface.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/input/InputManager.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "support/MakeRaceManager.h"

using Brenmor::Core::LogCapture;
using Brenmor::Game::GameContext;
using Brenmor::Memory::LinearAllocator;

namespace {

// What an element was told, in order.
struct Call {
    // Replay calls carry a time and a track length, while record calls and cuts leave fLength at
    // 0. CLEAR entries carry no time either, so their fTime stays 0.
    enum Kind { RECORD_FRAME, RECORD_STEP, REPLAY_FRAME, REPLAY_STEP, CUT, CLEAR } eKind;
    float fTime = 0.f;
    float fLength = 0.f;
    unsigned uStepCounter = 0; // the manager's step counter at the call
};

// Counts every call and keeps the times; its storage is uBytesPerPoint per sample.
class FakeElement : public QorReplayableInterface {
public:
    explicit FakeElement(int iBytesPerPoint = 8) : m_iBytesPerPoint(iBytesPerPoint) {}

    int Register(const std::string&, int32_t, bool) override { return 0; }
    void SetTrackCount(int) override {}
    // Logs the time after which samples should go, so a test can check both the cut time and that
    // the ghost list received no cut.
    int CutAt(float fTimeMs) override
    {
        Log(Call::CUT, fTimeMs);
        return 1;
    }
    void ClearTracks() override
    {
        ++m_iClears;
        Log(Call::CLEAR, 0.f);
    }
    int Start() override { return 0; }
    int Stop() override { return 0; }
    void RecordFrame(float fTimeMs) override { Log(Call::RECORD_FRAME, fTimeMs); }
    void RecordPhysicsStep(float fTimeMs) override { Log(Call::RECORD_STEP, fTimeMs); }
    void ReplayFrame(float fTimeMs, float fLengthMs) override { Log(Call::REPLAY_FRAME, fTimeMs, fLengthMs); }
    void ReplayPhysicsStep(float fTimeMs, float fLengthMs) override { Log(Call::REPLAY_STEP, fTimeMs, fLengthMs); }
    void OnStartRecord() override { ++m_iStartRecords; }
    void OnStopRecord() override { ++m_iStopRecords; }
    void OnStartReplay() override { ++m_iStartReplays; }
    void OnStopReplay() override { ++m_iStopReplays; }
    int Serialize(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>&, bool) override { return 0; }
    int SkipSerialized(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>&) override { return 0; }
    std::string GetName() const override { return "Fake"; }
    // Free takes no block, so the generation noted at reservation decides whether this element may
    // still call it. If the pool has moved on to another generation, the element just drops its
    // pointer and leaves the newer contents alone. Calling this with nothing reserved is counted
    // but frees nothing.
    void ReleaseStorage() override
    {
        ++m_iReleases;
        if (m_pPool && m_pBlock && m_pPool->GetGeneration() == m_uGeneration)
            m_pPool->Free();
        m_pBlock = nullptr;
    }
    void ReserveStorage(LinearAllocator*, int) override {}
    void ReserveStorageForDuration(LinearAllocator* pPool, float fPeriodSeconds, float fDurationSeconds) override
    {
        // The request is noted before the allocation, so m_reserves shows the period and duration
        // the manager asked for. The GetStorageSize call below also adds an entry to m_sizes.
        m_reserves.push_back({fPeriodSeconds, fDurationSeconds});
        m_pPool = pPool;
        m_uGeneration = pPool->GetGeneration();
        m_pBlock = pPool->Allocate(static_cast<uint32_t>(GetStorageSize(fPeriodSeconds, fDurationSeconds)));
    }
    int GetStorageSize(float fPeriodSeconds, float fDurationSeconds) override
    {
        m_sizes.push_back({fPeriodSeconds, fDurationSeconds});
        // A part of a period still needs a whole sample, hence the rounding up. With 8 bytes per
        // point, 6 s at a 0.2 s period gives 30 points and 240 bytes; 600 s gives 3000 points and
        // 24000 bytes.
        return static_cast<int>(std::ceil(fDurationSeconds / fPeriodSeconds)) * m_iBytesPerPoint;
    }
    int GetUsedStorage() override { return 0; }
    int GetPriority() override { return 0; }

    // Filters the log by kind and keeps call order, so whole vectors can be compared and an empty
    // result means that no such call came.
    std::vector<float> Times(Call::Kind eKind) const
    {
        std::vector<float> times;
        for (const Call& call : m_calls)
            if (call.eKind == eKind)
                times.push_back(call.fTime);
        return times;
    }
    // Runs parallel to Times for the same kind: entry i of both belongs to the same call.
    std::vector<unsigned> Steps(Call::Kind eKind) const
    {
        std::vector<unsigned> steps;
        for (const Call& call : m_calls)
            if (call.eKind == eKind)
                steps.push_back(call.uStepCounter);
        return steps;
    }
    // Searches from the newest entry back and gives null when there is none. The pointer reaches
    // into m_calls, so another logged call or a clear of the list may leave it dangling.
    const Call* Last(Call::Kind eKind) const
    {
        for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
            if (it->eKind == eKind)
                return &*it;
        return nullptr;
    }

    std::vector<Call> m_calls;
    std::vector<std::pair<float, float>> m_reserves; // period s, duration s
    std::vector<std::pair<float, float>> m_sizes;
    // Null when no storage is held, which lets tests see whether a reservation was made or given
    // back.
    void* m_pBlock = nullptr;
    int m_iStartRecords = 0, m_iStopRecords = 0, m_iStartReplays = 0, m_iStopReplays = 0;
    int m_iClears = 0, m_iReleases = 0;

private:
    void Log(Call::Kind eKind, float fTime, float fLength = 0.f)
    {
        // The counter is read while the manager is still inside its hook. The first physics sample
        // therefore logs step 0, not 1, and a frame that follows two steps logs 2. Without a
        // singleton the entry gets 0.
        const QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance;
        m_calls.push_back({eKind, fTime, fLength, pManager ? pManager->GetStepCounter() : 0u});
    }

    // Lets a test register an element with larger samples and so force the track block to grow.
    int m_iBytesPerPoint;
    LinearAllocator* m_pPool = nullptr;
    // The pool's generation when the block was reserved; ReleaseStorage compares it before
    // freeing.
    uint32_t m_uGeneration = 0;
};

class ReplayManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pManager = new QorReplayManager();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorReplayManager");
        // Creation has to come before the two registrations below, because Create returns 0x10000
        // while any element is listed.
        ASSERT_EQ(m_pManager->Create(nullptr, &desc), 0);
        // The flag picks the list: false puts the car among the recorded elements, true puts the
        // ghost in the extra list, which is driven by the ghost clocks.
        m_pManager->RegisterElement(&m_car, false);
        m_pManager->RegisterElement(&m_ghost, true);
    }
    void TearDown() override
    {
        // The elements are taken out before the manager reference is dropped, since Destroy
        // refuses while elements are listed. Unregistering one that a test or a level unload
        // already removed does nothing.
        m_pManager->UnregisterElement(&m_car);
        m_pManager->UnregisterElement(&m_ghost);
        m_pManager = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        // Replays change the game time factor on the context, so it is put back to 1 for whatever
        // runs next.
        Context().SetTimeFactor(1.f);
    }

    static GameContext& Context() { return QorTest::EditModeScope::Context(); }
    QorReplayManager& Manager() { return *m_pManager; }

    // One frame of fStep seconds (game time: the step times the game time factor).
    void Frame(float fStep)
    {
        // The context must begin the frame first, because the manager's hooks work with the step
        // it scales. At a game time factor of 1.5, a step of 0.1 s moves the replay frame clock by
        // 150 ms.
        Context().BeginFrame(fStep);
        Manager().OnPostManage(&Context());
        Manager().OnPostUpdate(&Context());
    }
    // Physics steps alone, with no frame between them. Each stands for 10 ms and advances the step
    // counter while recording, but the record clock waits for a frame.
    void Steps(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Manager().OnAfterPhysicsStep(&Context());
    }
    // Runs iSteps physics steps, a frame of fFrame seconds after every second one.
    void Record(int iSteps, float fFrame = 0.02f)
    {
        for (int i = 0; i < iSteps; ++i) {
            // The step comes before its frame, and the frame follows odd indices, so 42 steps
            // bring 21 frames. At the default 20 ms a frame covers two steps of 10 ms and the
            // record clock agrees with the steps after every pair.
            Steps(1);
            if (i % 2 == 1)
                Frame(fFrame);
        }
    }

    QorTest::EditModeScope m_editMode;
    // Declared after the edit mode scope, so it is destroyed before it. The elements below go even
    // earlier, which is why TearDown must unregister them while they still exist.
    Brenmor::StrongPtr<QorReplayManager> m_pManager;
    FakeElement m_car;   // in the recorded list
    FakeElement m_ghost; // in the extra list
};

} // namespace

TEST_F(ReplayManagerTest, FirstFrameSampleIsStampedZeroAndTheRecordClockWaitsForTheFirstStep)
{
    Manager().StartRecord();
    EXPECT_EQ(Manager().GetState(), QorReplayManager::STATE_RECORD);
    EXPECT_EQ(m_car.m_iStartRecords, 1);
    // Two frames before any physics step show that the first one takes a sample and the second
    // neither takes another nor moves the clock.
    Frame(0.05f); // no physics step yet
    Frame(0.05f);
    EXPECT_EQ(m_car.Times(Call::RECORD_FRAME), std::vector<float>{0.f}) << "one frame sample, stamped 0";
    EXPECT_EQ(Manager().GetRecordTime(), 0.f);

    Steps(1);
    // Here the opening frame sample was already taken, so the physics sample of step 0 asks for
    // none. When a step comes before any frame, as in the next test, the first frame sample
    // follows that step instead.
    Frame(0.05f);
    EXPECT_EQ(m_car.Times(Call::RECORD_STEP), std::vector<float>{0.f});
    EXPECT_FLOAT_EQ(Manager().GetRecordTime(), 0.05f) << "the clock runs from the first physics step";
    EXPECT_EQ(m_car.Times(Call::RECORD_FRAME).size(), 1u) << "the sample of step 0 asks no second frame sample";
    EXPECT_TRUE(m_ghost.Times(Call::RECORD_FRAME).empty()) << "the ghost is not recorded";
}

TEST_F(ReplayManagerTest, PhysicsSamplesEveryTwentyStepsEachFollowedByOneFrameSample)
{
    // Twenty steps of 10 ms make the 200 ms sample period, the same 0.2 s that the elements are
    // later asked to reserve for.
    EXPECT_EQ(Manager().GetStepsPerSample(), 20);
    Manager().StartRecord();
    Record(42); // steps 0..41, a frame of 20 ms after every odd step
    struct Sample {
        unsigned uStep;     // step counter when the physics sample is taken
        float fStepTime;    // ms
        unsigned uFrameAt;  // step counter at the frame sample that follows it
        float fFrameTime;   // ms, frames of 20 ms summed since the first step
    };
    // The sample of step 20 is taken at counter 20 and stamped 200 ms. Step 21 follows, then the
    // eleventh frame, which sees counter 22 and a clock of 11 x 20 = 220 ms. Step 40 goes the same
    // way: 21 frames, 420 ms at counter 42.
    const Sample kSamples[] = {{0, 0.f, 2, 20.f}, {20, 200.f, 22, 220.f}, {40, 400.f, 42, 420.f}};
    const std::vector<float> stepTimes = m_car.Times(Call::RECORD_STEP);
    const std::vector<unsigned> stepAt = m_car.Steps(Call::RECORD_STEP);
    const std::vector<float> frameTimes = m_car.Times(Call::RECORD_FRAME);
    const std::vector<unsigned> frameAt = m_car.Steps(Call::RECORD_FRAME);
    ASSERT_EQ(stepTimes.size(), std::size(kSamples));
    ASSERT_EQ(frameTimes.size(), std::size(kSamples));
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        EXPECT_EQ(stepAt[i], kSamples[i].uStep) << "sample " << i;
        EXPECT_EQ(stepTimes[i], kSamples[i].fStepTime) << "sample " << i;
        EXPECT_EQ(frameAt[i], kSamples[i].uFrameAt) << "sample " << i;
        // Frame times are sums of float steps and need a tolerance, while the step times are
        // compared exactly.
        EXPECT_NEAR(frameTimes[i], kSamples[i].fFrameTime, 1e-3f) << "sample " << i;
    }
    // The length is the stamp of the last physics sample, not the 420 ms the steps have covered.
    EXPECT_EQ(Manager().GetRecordedLength(), 400.f);
}

TEST_F(ReplayManagerTest, ReachingTheRecordingLimitStopsTheRecordingAndKeepsIt)
{
    struct Case {
        unsigned uSteps;
        bool bStopped;
        float fLength; // ms afterwards
    };
    // Steps count from 0. After 59999 of them the last index is 59998 and the last multiple of 20
    // is 59980, so 599800 ms are recorded. After 60001 the index 60000 has been sampled at 600000
    // ms, which is the limit.
    const Case kCases[] = {{59999, false, 599800.f}, {60001, true, 600000.f}};
    for (const Case& c : kCases) {
        // A new capture for each case, so the first one can prove that no warning was written
        // below the limit.
        LogCapture log;
        Manager().StartRecord();
        // Both counts are read after StartRecord, which may itself touch them: the second case
        // starts while the first is still recording. The differences below then belong to the run
        // to the limit alone.
        const int iStops = m_car.m_iStopRecords;
        const int iClears = m_car.m_iClears;
        Steps(static_cast<int>(c.uSteps));
        // A single frame after the whole run of steps is enough for the manager to notice the
        // limit and go idle. The step counter still shows the full number of steps.
        Frame(0.02f);
        EXPECT_EQ(Manager().GetState(), c.bStopped ? QorReplayManager::STATE_IDLE : QorReplayManager::STATE_RECORD)
            << c.uSteps;
        EXPECT_EQ(Manager().GetRecordedLength(), c.fLength) << c.uSteps;
        EXPECT_EQ(m_car.m_iStopRecords - iStops, c.bStopped ? 1 : 0) << c.uSteps;
        EXPECT_EQ(m_car.m_iClears - iClears, 0) << "the tracks are kept, " << c.uSteps;
        EXPECT_EQ(Manager().GetStepCounter(), c.uSteps) << c.uSteps;
        EXPECT_EQ(log.Contains("QorReplayManager::Record_PostUpdate : MAX_RECORDING_TIME_MS (600000) reached - "
                               "record stopped, the first 600000 ms kept",
                               Brenmor::Core::LOG_WARNING),
                  c.bStopped)
            << c.uSteps;
        if (c.bStopped) {
            // what was kept plays back to its end
            Manager().StartReplay();
            EXPECT_EQ(Manager().GetState(), QorReplayManager::STATE_REPLAY);
            Manager().StopReplay();
        }
    }
}

TEST_F(ReplayManagerTest, ReplayFrameClockClampsAtBothEndsAndHoldsTheFactorAtTheEnd)
{
    Manager().StartRecord();
    Record(100); // samples up to step 80: 800 ms
    Manager().StopRecord();
    ASSERT_EQ(Manager().GetRecordedLength(), 800.f);
    Manager().StartReplay();
    m_ghost.m_calls.clear(); // the ghost clock ran while recording
    // The first physics step after StartReplay releases the frame clock without moving the physics
    // clock. Without it the first frame of the table would be lost and row 0 would end at 300 ms
    // instead of 450.
    Steps(1); // the skipped first advance
    struct Row {
        float fSetFactor; // NaN: leave the factor as it is
        int iFrames;      // of 100 ms
        float fTime;      // ms
        bool bEnded;
        bool bAtStart;
        float fFactor;
        float fSaved;
        float fGameFactor; // the game time factor afterwards
    };
    // NaN marks a row that leaves the factor alone, since 0 and negative values are real factors.
    // It has to be tested with isnan because it compares unequal to itself.
    const float kKeep = NAN;
    // Row 0 runs 3 x 150 = 450 ms. Row 1 goes on through 600 and 750 to 900, which is clamped to
    // 800; the factor drops to 0 and 1.5 is saved. Row 2 runs back 2 x 200 to 400, and row 3
    // reaches 0 after two more frames and stays. The game factor is the size of the replay factor
    // without its sign.
    const Row kRows[] = {
        {1.5f, 3, 450.f, false, false, 1.5f, 1.f, 1.5f},
        {kKeep, 10, 800.f, true, false, 0.f, 1.5f, 0.f}, // 900 clamped; the end holds the replay
        {-2.f, 2, 400.f, false, false, -2.f, 0.f, 2.f},  // backwards at twice the speed
        {kKeep, 5, 0.f, false, true, -2.f, 0.f, 2.f},    // stops at the start and stays
    };
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& r = kRows[i];
        if (!std::isnan(r.fSetFactor))
            Manager().SetTimeFactor(r.fSetFactor);
        for (int f = 0; f < r.iFrames; ++f)
            Frame(0.1f);
        // The rows build on each other: clocks and factors carry over, so a row cannot be moved or
        // removed without new expected values in those after it.
        EXPECT_NEAR(Manager().GetReplayTime(), r.fTime, 1e-3f) << "row " << i;
        EXPECT_EQ(Manager().IsReplayEnded(), r.bEnded) << "row " << i;
        EXPECT_EQ(Manager().IsReplayAtStart(), r.bAtStart) << "row " << i;
        EXPECT_EQ(Manager().GetTimeFactor(), r.fFactor) << "row " << i;
        EXPECT_EQ(Manager().GetSavedTimeFactor(), r.fSaved) << "row " << i;
        EXPECT_EQ(Context().GetTimeFactor(), r.fGameFactor) << "row " << i;
        // The element must receive the clamped time as well, together with the recorded length,
        // not just the manager's getter.
        const Call* pLast = m_car.Last(Call::REPLAY_FRAME);
        ASSERT_NE(pLast, nullptr);
        EXPECT_NEAR(pLast->fTime, r.fTime, 1e-3f) << "row " << i;
        EXPECT_EQ(pLast->fLength, 800.f) << "row " << i;
    }
    EXPECT_TRUE(m_ghost.Times(Call::REPLAY_FRAME).empty()) << "the ghost is not driven by a replay";
}

TEST_F(ReplayManagerTest, ReplayPhysicsClockClampsAtBothEnds)
{
    Manager().StartRecord();
    Record(100);
    Manager().StopRecord();
    Manager().StartReplay();
    struct Row {
        float fSetFactor; // NaN: leave it
        int iSteps;
        float fTime; // ms
        bool bEnded;
        bool bAtStart;
    };
    const float kKeep = NAN;
    // Traced from 0: the skipped step leaves 0, five steps give 50, two backwards give 30, four
    // more would give -10 and stop at 0, and a hundred forwards would give 1000 and stop at 800.
    // No frame runs here, so both end flags follow from the physics clock alone.
    const Row kRows[] = {
        {kKeep, 1, 0.f, false, true},    // the first step is skipped
        {kKeep, 5, 50.f, false, false},  // 10 ms a step
        // at twice the speed the game's steps come twice as often, so a step still moves one
        // step's time: the physics clock keeps pace with the frame clock
        {-2.f, 2, 30.f, false, false},   // 10 ms back a step
        {kKeep, 4, 0.f, false, true},    // never below 0
        {2.f, 100, 800.f, true, false},  // never past the end
    };
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& r = kRows[i];
        if (!std::isnan(r.fSetFactor))
            Manager().SetTimeFactor(r.fSetFactor);
        Steps(r.iSteps);
        EXPECT_NEAR(Manager().GetReplayPhysicsTime(), r.fTime, 1e-3f) << "row " << i;
        EXPECT_EQ(Manager().IsReplayEnded(), r.bEnded) << "row " << i;
        EXPECT_EQ(Manager().IsReplayAtStart(), r.bAtStart) << "row " << i;
        const Call* pLast = m_car.Last(Call::REPLAY_STEP);
        ASSERT_NE(pLast, nullptr);
        EXPECT_NEAR(pLast->fTime, r.fTime, 1e-3f) << "row " << i;
        EXPECT_EQ(pLast->fLength, 800.f) << "row " << i;
    }
}

TEST_F(ReplayManagerTest, FirstClockAdvanceAfterAReplayOrGhostStartsIsSkipped)
{
    struct Case {
        const char* pName;
        bool bGhost;
    };
    // a second replay skips its first advance too
    for (const Case& c : {Case{"replay", false}, Case{"replay again", false}, Case{"ghost", true}}) {
        // The second pass arrives here with the replay of the first still running; clearing also
        // ends that replay and returns the manager to idle before the new recording.
        Manager().ClearRecording();
        m_car.m_calls.clear();
        m_ghost.m_calls.clear();
        Manager().StartRecord();
        Record(100);
        FakeElement* pPlayed = &m_car;
        if (c.bGhost) {
            // The ghost is played while the recording goes on, whereas the other branch must stop
            // recording before the replay. Its 5000 ms length is far enough away that the clock is
            // not clamped in this test.
            Manager().SetGhostLength(5000.f);
            Manager().StartGhostPlayback();
            pPlayed = &m_ghost;
            EXPECT_EQ(m_ghost.m_iStartReplays, 1);
        } else {
            const int iStarts = m_car.m_iStartReplays;
            Manager().StopRecord();
            Manager().StartReplay();
            EXPECT_EQ(m_car.m_iStartReplays, iStarts + 1);
        }
        // Drops what was logged while recording and starting, so the first entries below are the
        // first advances of the playback.
        pPlayed->m_calls.clear();
        Frame(0.1f); // before the first physics step: the frame clock waits
        Steps(2);
        Frame(0.1f);
        const float fFrameTime = c.bGhost ? Manager().GetGhostTime() : Manager().GetReplayTime();
        // Two steps are needed to see the rule: the first is played at 0, and the second moves the
        // clock by 10 ms. The frame before them is also played at 0, and the frame after them
        // moves by its full 100 ms.
        EXPECT_EQ(pPlayed->Times(Call::REPLAY_STEP), (std::vector<float>{0.f, 10.f})) << c.pName;
        EXPECT_EQ(pPlayed->Times(Call::REPLAY_FRAME).front(), 0.f) << c.pName;
        EXPECT_NEAR(fFrameTime, 100.f, 1e-3f) << c.pName;
    }
}

TEST_F(ReplayManagerTest, GhostClocksRunWhileRecordingUpToTheGhostLength)
{
    Manager().StartRecord();
    Manager().SetGhostLength(1000.f);
    Manager().StartGhostPlayback();
    Steps(1); // the skipped first advance
    struct Row {
        int iFrames; // of 100 ms
        int iSteps;
        float fFrameTime;   // ms
        float fPhysicsTime; // ms
        bool bEnded;
    };
    // Frames and steps are deliberately out of proportion, because the two ghost clocks run
    // separately: 300 ms against 200 ms after row 0. Row 1 would reach 1300 and 1200 ms, and both
    // stop at the ghost length of 1000, which ends the ghost.
    const Row kRows[] = {{3, 20, 300.f, 200.f, false}, {10, 100, 1000.f, 1000.f, true}};
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& r = kRows[i];
        for (int f = 0; f < r.iFrames; ++f)
            Frame(0.1f);
        Steps(r.iSteps);
        EXPECT_NEAR(Manager().GetGhostTime(), r.fFrameTime, 1e-3f) << "row " << i;
        EXPECT_NEAR(Manager().GetGhostPhysicsTime(), r.fPhysicsTime, 1e-3f) << "row " << i;
        EXPECT_EQ(Manager().IsGhostEnded(), r.bEnded) << "row " << i;
        const Call* pLast = m_ghost.Last(Call::REPLAY_FRAME);
        ASSERT_NE(pLast, nullptr);
        EXPECT_NEAR(pLast->fTime, r.fFrameTime, 1e-3f) << "row " << i;
        EXPECT_EQ(pLast->fLength, 1000.f) << "row " << i;
    }
    // outside a recording the ghost is not driven
    Manager().StopRecord();
    // Counted after StopRecord, so anything the stop itself might log does not matter; a frame and
    // a step must then add nothing.
    const size_t uCalls = m_ghost.m_calls.size();
    Frame(0.1f);
    Steps(1);
    EXPECT_EQ(m_ghost.m_calls.size(), uCalls);
}

TEST_F(ReplayManagerTest, RewindToCheckpointCutsTheSamplesAfterItAndPutsTheGhostBack)
{
    struct Case {
        const char* pName;
        float fFrame;          // s, a frame every second step
        bool bRecording;       // still recording when rewinding
        float fCut;            // ms: the smaller of record time and steps x 10
        float fGhostTime;      // ms afterwards, ghost speed 0.5
        float fGhostPhysics;   // ms afterwards
    };
    // At the save the steps stand at 30 x 10 = 300 ms, and the record clock at 15 x 30 = 450 or 15
    // x 10 = 150 ms. The smaller is the cut, so neither frame nor step samples past the checkpoint
    // remain. At half speed the ghost clocks return to 225 or 75 ms for frames and 150 ms for
    // steps.
    const Case kCases[] = {
        // 30 steps, 15 frames: the record clock at 450 ms, the steps at 300 ms
        {"fast frames", 0.03f, true, 300.f, 225.f, 150.f},
        // the record clock at 150 ms, behind the steps
        {"slow frames", 0.01f, true, 150.f, 75.f, 150.f},
        // not recording: the ghost is left where it is (its clock never ran)
        {"stopped", 0.03f, false, 300.f, 0.f, 0.f},
    };
    for (const Case& c : kCases) {
        Manager().ClearRecording();
        Manager().SetGhostTimeFactor(0.5f);
        Manager().StartRecord();
        Record(30, c.fFrame);
        Manager().SaveCheckpointState();
        // Another 30 steps carry the counters and clocks past the saved moment, so the checks
        // below can tell restored values from untouched ones.
        Record(30, c.fFrame);
        if (!c.bRecording) {
            Manager().StopRecord();
            // Puts the ghost clocks at 0 after the recording. A rewind that wrongly restored them
            // would show as 225 and 150 ms.
            Manager().ResetGhostClock();
        }
        m_car.m_calls.clear();
        Manager().RewindToCheckpoint();
        const std::vector<float> cuts = m_car.Times(Call::CUT);
        ASSERT_EQ(cuts.size(), 1u) << c.pName;
        EXPECT_NEAR(cuts[0], c.fCut, 1e-3f) << c.pName;
        EXPECT_TRUE(m_ghost.Times(Call::CUT).empty()) << c.pName;
        // The step counter returns to its saved value even when the recording was stopped. The
        // same holds for the record time, which this getter gives in seconds.
        EXPECT_EQ(Manager().GetStepCounter(), 30u) << c.pName;
        EXPECT_NEAR(Manager().GetRecordTime(), 15 * c.fFrame, 1e-5f) << c.pName;
        EXPECT_NEAR(Manager().GetGhostTime(), c.fGhostTime, 1e-2f) << c.pName;
        EXPECT_NEAR(Manager().GetGhostPhysicsTime(), c.fGhostPhysics, 1e-2f) << c.pName;
    }
}

TEST_F(ReplayManagerTest, TrackMemoryIsSizedForTenMinutesAndTheGhostPlusOneSecond)
{
    struct Case {
        float fGhostLength; // ms as the race sets it
        uint32_t uRequired; // 3000 car points + ghost points, 8 bytes each
    };
    // The car needs 600 / 0.2 = 3000 points, 24000 bytes. A 5 s ghost adds (5 + 1) / 0.2 = 30
    // points, 240 bytes. Negative and NaN lengths count as 0 and still add the one second, 40
    // bytes. The huge length is held to 600 s, so 601 s give 3005 points and 24040 bytes more.
    const Case kCases[] = {
        {0.f, 24040},     // no ghost: 1 s, 5 points
        {5000.f, 24240},  // 6 s, 30 points
        {-5.f, 24040},    // damaged lengths mean no ghost
        {NAN, 24040},
        {1e12f, 48040},   // longer than any recording: sized as one (601 s)
    };
    for (const Case& c : kCases) {
        Manager().SetGhostLength(c.fGhostLength);
        EXPECT_EQ(Manager().ComputeRequiredMemory(), c.uRequired) << c.fGhostLength;
    }
    EXPECT_EQ(m_car.m_sizes.back(), std::make_pair(0.2f, 600.f));
}

TEST_F(ReplayManagerTest, TrackBlockIsMadeOnceAndGrownOnlyWhenTooSmall)
{
    Manager().SetGhostLength(5000.f);
    Manager().AllocateRecordingMemory();
    const LinearAllocator& memory = Manager().GetTrackMemory();
    // The address is remembered to tell a block that is used again from one that was made anew.
    const uint8_t* pFirst = memory.GetBuffer();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(memory.GetCapacity(), 24240u);
    EXPECT_EQ(memory.GetUsed(), 24240u);
    EXPECT_EQ(m_car.m_reserves, (std::vector<std::pair<float, float>>{{0.2f, 600.f}}));
    EXPECT_EQ(m_ghost.m_reserves, (std::vector<std::pair<float, float>>{{0.2f, 6.f}}));

    // a level ready again: storage released, the block kept and used again
    Manager().SetGhostLength(0.f);
    EXPECT_EQ(Manager().OnLevelReady(&Context()), 0);
    EXPECT_EQ(m_car.m_iReleases, 1);
    // Without a ghost 24040 bytes are required, which fits in the 24240 already held, so neither
    // address nor capacity changes.
    EXPECT_EQ(memory.GetBuffer(), pFirst);
    EXPECT_EQ(memory.GetCapacity(), 24240u);
    // The requirement counts one second for the ghost even at length 0, but nothing is reserved
    // for it, so 40 of the required bytes stay unused.
    EXPECT_EQ(memory.GetUsed(), 24000u);
    EXPECT_EQ(m_car.m_reserves.size(), 2u);
    EXPECT_EQ(m_ghost.m_reserves.size(), 1u) << "no ghost length: the ghost reserves nothing";

    // one more element: the block no longer fits and is made again
    FakeElement wheel(16);
    // At 16 bytes per point the new element needs 48000 bytes. With the car's 24000 and the
    // ghost's one second of 40, the requirement is 72040, well over the old capacity.
    Manager().RegisterElement(&wheel, false);
    Manager().ClearRecording();
    Manager().AllocateRecordingMemory();
    EXPECT_EQ(memory.GetCapacity(), 72040u);
    EXPECT_EQ(memory.GetUsed(), 72000u);
    EXPECT_NE(wheel.m_pBlock, nullptr);

    // unloading the level empties everything
    Manager().SetGhostLength(5000.f);
    EXPECT_EQ(Manager().OnLevelUnLoaded(&Context()), 0);
    EXPECT_EQ(memory.GetBuffer(), nullptr);
    EXPECT_EQ(memory.GetCapacity(), 0u);
    // Emptying the lists matters here because wheel is local to the test; a pointer left in the
    // manager would outlive it.
    EXPECT_TRUE(Manager().GetRecordedList().empty());
    EXPECT_TRUE(Manager().GetExtraList().empty());
    EXPECT_EQ(Manager().GetGhostLength(), 0.f);
    EXPECT_EQ(wheel.m_pBlock, nullptr);

    // nothing listed: nothing required, no block
    Manager().AllocateRecordingMemory();
    EXPECT_EQ(memory.GetBuffer(), nullptr);
}

TEST_F(ReplayManagerTest, CreateAndDestroyRefuseWhileElementsAreListed)
{
    Brenmor::StrongPtr<QorReplayManager> pOther(new QorReplayManager());
    FakeElement element;
    pOther->RegisterElement(&element, true);
    Brenmor::Game::BaseObject::Desc desc;
    // Both refusals return 0x10000 and leave the singleton pointer in place. That pointer already
    // names the second manager, although the fixture's own manager still exists.
    EXPECT_EQ(pOther->Create(nullptr, &desc), 0x10000);
    EXPECT_EQ(pOther->Destroy(), 0x10000);
    EXPECT_EQ(QorReplayManager::s_pSingletonInstance, pOther.Get());

    FakeElement stranger;
    pOther->UnregisterElement(&stranger); // in neither list: nothing
    EXPECT_EQ(pOther->GetExtraList().size(), 1u);
    EXPECT_EQ(stranger.m_iReleases, 0);
    // Unregistering releases the element's storage once, which the untouched stranger above does
    // not get. With both lists empty, Destroy then succeeds and clears the singleton pointer.
    pOther->UnregisterElement(&element);
    EXPECT_EQ(element.m_iReleases, 1);
    EXPECT_EQ(pOther->Destroy(), 0);
    EXPECT_EQ(QorReplayManager::s_pSingletonInstance, nullptr);
}

TEST_F(ReplayManagerTest, ReplayFlagsTheRaceAndStoppingRestoresTheGameSpeed)
{
    QorTest::ActorScope actor("Race");
    QorRace* pRace = QorTest::AddComponent<QorRace>(*actor);
    QorRaceManager raceManager;
    // The race manager lives on the stack and is installed by hand, so the test must take both the
    // race and the singleton pointer away again before it returns.
    QorRaceManager::s_pSingletonInstance = &raceManager;
    raceManager.SetCurrentRace(pRace);

    Manager().StartRecord();
    Record(100);
    Manager().StopRecord();
    Manager().StartReplay();
    EXPECT_TRUE(Manager().IsReplaying());
    EXPECT_TRUE(pRace->IsInReplay());
    Steps(1);
    Manager().SetTimeFactor(2.f);
    Frame(0.1f);
    EXPECT_EQ(Context().GetTimeFactor(), 2.f);

    m_car.m_calls.clear();
    // One call moves both clocks to the end and drives the element straight away, without a frame
    // or a step in between.
    Manager().SeekReplayToEnd();
    const Call* pFrame = m_car.Last(Call::REPLAY_FRAME);
    const Call* pStep = m_car.Last(Call::REPLAY_STEP);
    ASSERT_TRUE(pFrame && pStep);
    EXPECT_EQ(pFrame->fTime, 800.f);
    EXPECT_EQ(pStep->fTime, 800.f);
    EXPECT_EQ(Manager().GetReplayTime(), 800.f);

    Manager().StopReplay();
    EXPECT_FALSE(Manager().IsReplaying());
    EXPECT_FALSE(pRace->IsInReplay());
    // Stopping after the seek leaves the clocks at the end, so the replay still counts as ended
    // while the state is no longer replaying.
    EXPECT_TRUE(Manager().IsReplayEnded());
    EXPECT_EQ(m_car.m_iStopReplays, 1);
    EXPECT_EQ(Context().GetTimeFactor(), 1.f);

    // clearing the recording also takes the race out of its replay
    Manager().StartReplay();
    Manager().ClearRecording();
    EXPECT_FALSE(pRace->IsInReplay());
    EXPECT_EQ(Manager().GetState(), QorReplayManager::STATE_IDLE);

    raceManager.SetCurrentRace(nullptr);
    QorRaceManager::s_pSingletonInstance = nullptr;
}

TEST_F(ReplayManagerTest, HooksStayQuietInEditModeAndWithoutAContext)
{
    Manager().StartRecord();
    // A missing context is not an error for the hook: it returns 0 and leaves the step counter
    // alone.
    EXPECT_EQ(Manager().OnAfterPhysicsStep(nullptr), 0);
    EXPECT_EQ(Manager().GetStepCounter(), 0u) << "no step without a context";
    QorTest::EditModeScope::Set(true);
    Frame(0.05f);
    QorTest::EditModeScope::Set(false);
    EXPECT_TRUE(m_car.Times(Call::RECORD_FRAME).empty()) << "editing records nothing";
    // The opening sample was not used up by the frame in edit mode; the first frame outside it
    // still takes one.
    Frame(0.05f);
    EXPECT_EQ(m_car.Times(Call::RECORD_FRAME).size(), 1u);
}

// Holds the given input events for the developer controls; released when it goes.
class HeldEvents {
public:
    // The events stay injected for the life of the object, so the code that reads them must run
    // inside the same scope.
    explicit HeldEvents(const std::vector<uint32_t>& events)
    {
        for (uint32_t uEvent : events)
            Brenmor::Input::InputManager::GetInstance()->InjectEvent(uEvent, 1);
    }
    // Clears every injected event, not just this object's own, so two of these must not overlap.
    ~HeldEvents() { Brenmor::Input::InputManager::GetInstance()->ClearInjectedEvents(); }
};

TEST_F(ReplayManagerTest, DebugSpeedKeysSetTheReplaySpeedInTheirOrder)
{
    struct Case {
        std::vector<uint32_t> held;
        float fFactor;
    };
    // The pairs list the keys against their priority to show that the order of injection does not
    // count: 7 with 6 gives -2 and 6 with 5 gives 2. With no key held the speed goes back to 1
    // instead of keeping its last value.
    const Case kCases[] = {
        {{}, 1.f},      {{5}, 0.2f},   {{6}, 2.f},      {{7}, -2.f},      {{4}, 0.f},
        {{4, 7}, 0.f},  {{7, 6}, -2.f}, {{6, 5}, 2.f}, // hold first, then rewind, fast, slow
    };
    for (const Case& c : kCases) {
        // None of the cases expects 0.5, so a call that failed to write the factor would be
        // noticed.
        Manager().SetTimeFactor(0.5f);
        {
            HeldEvents held(c.held);
            Manager().ReadDebugReplaySpeed();
        }
        EXPECT_EQ(Manager().GetTimeFactor(), c.fFactor) << c.held.size() << " keys, first "
                                                          << (c.held.empty() ? 0u : c.held[0]);
    }
}

TEST_F(ReplayManagerTest, DebugHotKeysRecordPauseAndStop)
{
    // Pausing pushes a time factor on the context's stack, so depths are compared with the one
    // found at the start rather than with a fixed number.
    const size_t uDepth = Context().GetTimeFactorDepth();
    struct Step {
        const char* pName;
        std::vector<uint32_t> held;
        bool bStartReplayFirst;
        QorReplayManager::State eState; // afterwards
        bool bPaused;
        size_t uPushed; // game time factors pushed
    };
    // The steps form one sequence, each starting in the state the last one left. The third shows
    // that A has no effect on a running replay and hides Y. The seventh shows that stopping a
    // paused replay also pops the pushed factor; otherwise the game would stay frozen at 0.
    const Step kSteps[] = {
        {"A starts a recording", {10}, false, QorReplayManager::STATE_RECORD, false, 0},
        {"A stops it", {10}, false, QorReplayManager::STATE_IDLE, false, 0},
        {"with A held Y is not read", {10, 9}, true, QorReplayManager::STATE_REPLAY, false, 0},
        {"pause key pauses a replay", {84}, false, QorReplayManager::STATE_REPLAY, true, 1},
        {"pause key resumes it", {84}, false, QorReplayManager::STATE_REPLAY, false, 0},
        {"pause again", {84}, false, QorReplayManager::STATE_REPLAY, true, 1},
        {"Y stops the paused replay", {9}, false, QorReplayManager::STATE_IDLE, false, 0},
        {"pause key does nothing when idle", {84}, false, QorReplayManager::STATE_IDLE, false, 0},
    };
    for (const Step& step : kSteps) {
        // No step or frame runs in this test, so the recording made above holds no samples, and
        // the replay still starts.
        if (step.bStartReplayFirst)
            Manager().StartReplay();
        {
            HeldEvents held(step.held);
            EXPECT_EQ(Manager().HandleDebugKeys(), 0) << step.pName;
        }
        EXPECT_EQ(Manager().GetState(), step.eState) << step.pName;
        EXPECT_EQ(Manager().IsPaused(), step.bPaused) << step.pName;
        EXPECT_EQ(Context().GetTimeFactorDepth(), uDepth + step.uPushed) << step.pName;
        EXPECT_EQ(Context().GetTimeFactor(), step.bPaused ? 0.f : 1.f) << step.pName;
    }
    EXPECT_EQ(m_car.m_iStartRecords, 1);
    EXPECT_EQ(m_car.m_iStopRecords, 1);
    EXPECT_EQ(m_car.m_iStopReplays, 1);
}

TEST_F(ReplayManagerTest, DebugOverlayShowsTheStateAndItsKeys)
{
    using Brenmor::Graphics::RenderUtils::GetTexts;
    Manager().StartRecord();
    Record(42); // 400 ms recorded
    struct Line {
        float fY;
        std::string sText;
    };
    struct Case {
        QorReplayManager::State eState;
        std::vector<Line> lines;
    };
    // The lines start at y 160 and lie 20 apart. The element count is 1 although two are
    // registered, because the ghost sits in the extra list. The length is the last sample's 400 ms
    // of the 600000 allowed.
    const Case kCases[] = {
        {QorReplayManager::STATE_IDLE,
         {{160.f, "QorReplayManager:: STATE_IDLE"}, {180.f, "[A] Start Record / [Y] Start Replay"}}},
        {QorReplayManager::STATE_RECORD,
         {{160.f, "QorReplayManager:: STATE_RECORD"},
          {180.f, "[A] Stop Record"},
          {200.f, "QorReplayManager:: registered elements = 1"},
          {220.f, "QorReplayManager:: PathLength = 400 / 600000"}}},
        {QorReplayManager::STATE_REPLAY, {{160.f, "QorReplayManager:: STATE_REPLAY"}, {180.f, "[Y] Stop Replay"}}},
    };
    for (const Case& c : kCases) {
        // Texts gather until cleared, so without this the count below would include those of the
        // case before.
        Brenmor::Graphics::RenderUtils::ClearFrame();
        // Sets the state directly, without the start and stop calls, so the 400 ms recorded above
        // are still there when the record overlay is drawn.
        Manager().SetState(c.eState);
        Manager().DrawDebugOverlay();
        ASSERT_EQ(GetTexts().size(), c.lines.size()) << c.eState;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(GetTexts()[i].position.x, 10.f) << c.eState;
            EXPECT_EQ(GetTexts()[i].position.y, c.lines[i].fY) << c.eState;
            EXPECT_EQ(GetTexts()[i].sText, c.lines[i].sText) << c.eState;
        }
    }
    Brenmor::Graphics::RenderUtils::ClearFrame();
}

TEST(QorReplayManagerDebugFiles, FirstFreeIndexFromTheStoredOneAndNoneWhenAllExist)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "qor_replay_debug_files";
    // Clears away anything an earlier, interrupted run left in the temporary folder, since
    // leftover files would shift the free indices.
    fs::remove_all(root);
    fs::create_directories(root / "Replay" / "SS01");
    Brenmor::Core::FileSystemController::GetInstance()->Mount("COMMON:/", root.string());
    // Makes the files of an inclusive range of indices, padded to two digits as the manager names
    // them. With an end of -1 the loop does not run and the folder stays empty.
    auto touch = [&root](int iFrom, int iTo) {
        for (int i = iFrom; i <= iTo; ++i) {
            char acName[32];
            std::snprintf(acName, sizeof(acName), "SS01_%02d.BIN", i);
            std::ofstream(root / "Replay" / "SS01" / acName) << "x";
        }
    };
    // Building a name does not look at the disk: no such file exists yet.
    EXPECT_EQ(QorReplayManager::MakeDebugFileName("SS01", 7), "COMMON:/Replay/SS01/SS01_07.BIN");

    struct Case {
        int iPresentTo;    // files 0..this exist (-1: none)
        int iStart;        // the stored index
        const char* pName; // expected, empty: none
        int iIndex;        // stored index afterwards
    };
    // The search goes upwards from the stored index: with 0 to 4 present, starting at 0 or at 2
    // gives 5. Index 98 is the last one tried, so when 0 to 98 exist the name is empty and the
    // stored index keeps its old value, whether that was 0 or 50.
    const Case kCases[] = {
        {-1, 0, "COMMON:/Replay/SS01/SS01_00.BIN", 0},
        {-1, 7, "COMMON:/Replay/SS01/SS01_07.BIN", 7},
        {4, 0, "COMMON:/Replay/SS01/SS01_05.BIN", 5},
        {4, 2, "COMMON:/Replay/SS01/SS01_05.BIN", 5},
        {97, 0, "COMMON:/Replay/SS01/SS01_98.BIN", 98},
        {98, 0, "", 0}, // every index up to 98 taken
        {98, 50, "", 50},
    };
    for (const Case& c : kCases) {
        fs::remove_all(root / "Replay" / "SS01");
        fs::create_directories(root / "Replay" / "SS01");
        touch(0, c.iPresentTo);
        // A copy, because the function writes the index it found back through its argument.
        int iIndex = c.iStart;
        EXPECT_EQ(QorReplayManager::FindFreeDebugFileName("SS01", iIndex), c.pName) << c.iPresentTo << " " << c.iStart;
        EXPECT_EQ(iIndex, c.iIndex) << c.iPresentTo << " " << c.iStart;
    }

    LogCapture log;
    // Relies on the last table row, which left files 0 to 98 in place: 98 is found, and 99 gives
    // an empty name and a log line.
    EXPECT_EQ(QorReplayManager::FindExistingDebugFileName("SS01", 98), "COMMON:/Replay/SS01/SS01_98.BIN");
    EXPECT_TRUE(log.Contains("QorReplayManager::Replay file : COMMON:/Replay/SS01/SS01_98.BIN"));
    EXPECT_EQ(QorReplayManager::FindExistingDebugFileName("SS01", 99), "");
    EXPECT_TRUE(log.Contains("QorReplayManager:: Can not find file COMMON:/Replay/SS01/SS01_99.BIN"));

    // The mount points into the temporary folder, so the file system instance is reset before that
    // folder is removed.
    Brenmor::Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}

TEST_F(ReplayManagerTest, RewindGivesTheGhostCarBackItsCheckpointCountOfTheSavedMoment)
{
    // The data root is set before the race manager is made, as the manager's setup comes after it
    // in this test and the instance is reset at the end.
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    Brenmor::StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager();
    ASSERT_EQ(QorRaceManager::s_pSingletonInstance, pRaces.Get());
    QorTest::ActorScope actor("GhostCar");
    auto* pGhost = QorTest::AddComponent<QorVehicle>(*actor);
    auto* pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*actor);
    // The vehicle and its statistics are separate components on one actor and are linked by hand
    // here, so the count can be reached through the ghost car.
    pGhost->m_pRaceStats = pStats;
    pStats->m_iCheckPointCount = 10;
    struct Case {
        const char* pName;
        bool bGhostCar;   // the race manager holds the ghost car
        int iAtSave;      // the ghost car's validated checkpoints when the player validated one
        bool bRecording;  // still recording when the player is put back
        int iAfter;       // the ghost car's count once the player is put back (7 before)
    };
    // The saved count comes back in the first two cases, and 0 is as valid as 3. A saved 10 equals
    // the checkpoint count set above and is already out of range, so the 7 stays. It also stays
    // when the recording has stopped or the race manager holds no ghost car.
    const Case kCases[] = {
        {"the ghost car goes back with the player", true, 3, true, 3},
        {"none validated yet", true, 0, true, 0},
        {"not recording: the ghost stays", true, 3, false, 7},
        {"a count beyond the stage's checkpoints is not put back", true, 10, true, 7},
        {"no ghost car", false, 3, true, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        pRaces->m_pGhostCar = c.bGhostCar ? pGhost : nullptr;
        Manager().ClearRecording();
        Manager().StartRecord();
        Record(10);
        pStats->m_iNbCheckPointValidated = c.iAtSave;
        Manager().SaveCheckpointState();
        Record(10);
        // Lets the ghost car get ahead after the save. No case saves a 7, so this value afterwards
        // means the count was not put back.
        pStats->m_iNbCheckPointValidated = 7;
        if (!c.bRecording)
            Manager().StopRecord();
        Manager().RewindToCheckpoint();
        EXPECT_EQ(pStats->m_iNbCheckPointValidated, c.iAfter);
    }
    // The actor is destroyed before the race manager, as it was declared later, so the manager
    // must not keep a pointer to its vehicle.
    pRaces->m_pGhostCar = nullptr;
    Brenmor::Core::FileSystemController::ResetInstance();
}
