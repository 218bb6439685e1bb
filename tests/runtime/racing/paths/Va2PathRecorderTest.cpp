// The path recorder: its sampling rule (at most one point per frame, once more than the
// step has gone by), the recording switched by its setting and handed to the recorded-path
// store, and the store itself.
#include <gtest/gtest.h>

#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/engine/GameContext.h"
#include "runtime/racing/paths/Va2PathRecorder.h"
#include "runtime/racing/paths/Va2RecordedPathStore.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

// The recorded-path store for the test, made when none exists and then freed again.
class StoreScope {
public:
    // The status is kept rather than dropped because it decides ownership: 0 means this scope made
    // the store, while 0x10000 comes back when one already exists.
    StoreScope() : m_iCreateStatus(Va2RecordedPathStore::Create()) {}
    ~StoreScope()
    {
        // Only the scope that made the store frees it, so a store that was there before the test
        // keeps its paths for whoever made it.
        if (m_iCreateStatus == 0)
            Va2RecordedPathStore::Destroy();
    }
    // A copy would carry the same status of 0, and both destructors would then destroy the one
    // store.
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;
    // Dereferences the instance without a check, so call it only while a store exists, normally
    // inside the lifetime of a StoreScope.
    static Va2RecordedPathStore& Store() { return *Va2RecordedPathStore::s_pInstance; }

private:
    int m_iCreateStatus;
};

// Runs one frame of fStep seconds with the actor moved to x = iFrame first, so each point
// tells the frame it was taken at.
void RunFrame(Va2PathRecorder& recorder, Game::GameContext& context, int iFrame, float fStep)
{
    // The move has to come before Manage, which records the actor's position during the call;
    // moved afterwards, each point would carry the previous frame's number.
    recorder.GetOwner()->SetPos(Vector3{static_cast<float>(iFrame), 0.f, 0.f});
    // The context turns fStep into the frame's step before the recorder runs, so a pushed time
    // factor scales what Manage sees.
    context.BeginFrame(fStep);
    recorder.Manage(context);
}

std::vector<int> FramesOf(const std::vector<Vector3>& points)
{
    // Frame numbers are small whole floats, so the cast back to int loses nothing and the lists
    // can be compared exactly.
    std::vector<int> frames;
    for (const Vector3& p : points)
        frames.push_back(static_cast<int>(p.x));
    return frames;
}

// Settings are looked up by an id computed from the full path, written here as actor name,
// component name and property name joined by dots.
uint32_t IdOf(const char* pPath) { return Va2SettingMgr::ComputeId(pPath); }

} // namespace

TEST(Va2PathRecorder, SamplesOncePastTheStepAtMostOncePerFrame)
{
    QorTest::EditModeScope editMode;
    Game::GameContext& context = QorTest::EditModeScope::Context();
    QorTest::ActorScope actor("SamplingCar");
    auto* pRecorder = QorTest::AddComponent<Va2PathRecorder>(*actor);
    // 0.5 and 0.25 are exact in binary, so the sums carry no rounding and the case where the time
    // equals the step is really tested.
    pRecorder->SetSampling(0.5f);
    pRecorder->SetRecording(true);

    struct Frame {
        int iFrame;
        float fAccumulated; // after the frame
    };
    // 0.25 s frames with a 0.5 s step: reaching exactly the step takes no sample.
    const Frame kFrames[] = {{1, 0.25f}, {2, 0.5f}, {3, 0.25f}, {4, 0.5f}, {5, 0.25f}, {6, 0.5f}, {7, 0.25f}};
    // Frame 3 brings the time to 0.75, which is past 0.5, so a point is taken and one step is
    // subtracted, leaving 0.25. The remainder carries over, which is why later points come every
    // second frame, at 5 and 7.
    for (const Frame& f : kFrames) {
        RunFrame(*pRecorder, context, f.iFrame, 0.25f);
        EXPECT_FLOAT_EQ(pRecorder->GetSinceLastSample(), f.fAccumulated) << "frame " << f.iFrame;
    }
    EXPECT_EQ(FramesOf(pRecorder->GetPoints()), (std::vector<int>{3, 5, 7}));

    // A long frame still takes one point only.
    RunFrame(*pRecorder, context, 8, 2.f);
    EXPECT_EQ(FramesOf(pRecorder->GetPoints()), (std::vector<int>{3, 5, 7, 8}));
    EXPECT_FLOAT_EQ(pRecorder->GetSinceLastSample(), 1.75f) << "0.25 + 2 less one step";
}

TEST(Va2PathRecorder, RecordsNothingWhenOffInEditModeOrOnAStillFrame)
{
    QorTest::EditModeScope editMode;
    Game::GameContext& context = QorTest::EditModeScope::Context();
    QorTest::ActorScope actor("IdleCar");
    auto* pRecorder = QorTest::AddComponent<Va2PathRecorder>(*actor);
    // The step is shorter than one frame, so any frame wrongly counted below would leave a point
    // at once.
    pRecorder->SetSampling(0.1f);

    RunFrame(*pRecorder, context, 1, 0.25f); // not recording
    EXPECT_FLOAT_EQ(pRecorder->GetSinceLastSample(), 0.f);

    pRecorder->SetRecording(true);
    QorTest::EditModeScope::Set(true);
    RunFrame(*pRecorder, context, 2, 0.25f); // edit mode
    QorTest::EditModeScope::Set(false);
    EXPECT_FLOAT_EQ(pRecorder->GetSinceLastSample(), 0.f);

    // The factor must be popped again before frame 4, or that frame would have no step either and
    // take no point.
    context.PushTimeFactor(0.f); // a paused game: the frame's step is 0
    RunFrame(*pRecorder, context, 3, 0.25f);
    context.PopTimeFactor();
    EXPECT_FLOAT_EQ(pRecorder->GetSinceLastSample(), 0.f);
    EXPECT_TRUE(pRecorder->GetPoints().empty());

    // 0.25 is past 0.1, so the first frame that counts gives a point; the list holding only 4
    // shows that frames 1 to 3 left nothing behind.
    RunFrame(*pRecorder, context, 4, 0.25f);
    EXPECT_EQ(FramesOf(pRecorder->GetPoints()), (std::vector<int>{4}));
}

TEST(Va2PathRecorder, RecordingSettingStartsAndStopsARecordingHandedToTheStore)
{
    QorTest::EditModeScope editMode;
    QorTest::SettingTreeScope tree;
    StoreScope store;
    ASSERT_EQ(Va2RecordedPathStore::Create(), 0x10000) << "a second store is refused";
    Game::GameContext& context = QorTest::EditModeScope::Context();
    QorTest::ActorScope actor("RecordCar");
    actor.Get()->SetUID(4242);
    auto* pRecorder = QorTest::AddComponent<Va2PathRecorder>(*actor);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pRecorder->PostObjectInit(desc), 0);
    ASSERT_TRUE(pRecorder->AreSettingsDeclared());
    Va2SettingMgr& settings = QorTest::SettingTreeScope::Tree();
    // Set after PostObjectInit has declared the settings and before Start, so the value checked
    // below can only have been picked up by Start.
    settings.SetFloat(IdOf("RecordCar.Va2PathRecorder.Sampling"), 0.5f);
    ASSERT_EQ(pRecorder->Start(context), 0);
    EXPECT_FLOAT_EQ(pRecorder->GetSampling(), 0.5f) << "read at start";
    EXPECT_FALSE(pRecorder->GetRecording());

    // The store may already hold paths from before the test, so counts are relative; uBefore is
    // also the index the next added path will get.
    const size_t uBefore = StoreScope::Store().GetPathCount();
    // No frame runs between this and the check, so the recorder reacts to the change itself and
    // not at its next Manage.
    settings.SetInt(IdOf("RecordCar.Va2PathRecorder.Recording"), 1);
    EXPECT_TRUE(pRecorder->GetRecording());
    for (int iFrame = 1; iFrame <= 5; ++iFrame)
        RunFrame(*pRecorder, context, iFrame, 0.25f);
    // Switching on again keeps the points gathered so far.
    settings.SetInt(IdOf("RecordCar.Va2PathRecorder.Recording"), 1);
    // Frames 3 and 5 were sampled, as 0.75 passes 0.5 both times. A restart on the repeated 1
    // would have emptied the list.
    EXPECT_EQ(pRecorder->GetPoints().size(), 2u);
    settings.SetFloat(IdOf("RecordCar.Va2PathRecorder.Sampling"), 0.25f);
    EXPECT_FLOAT_EQ(pRecorder->GetSampling(), 0.25f);

    // Going from 1 to 0 ends the recording: the points go to the store as one path under the
    // actor's UID, and the recorder's own list is emptied.
    settings.SetInt(IdOf("RecordCar.Va2PathRecorder.Recording"), 0);
    EXPECT_FALSE(pRecorder->GetRecording());
    EXPECT_TRUE(pRecorder->GetPoints().empty());
    const Va2RecordedPathStore& s = StoreScope::Store();
    ASSERT_EQ(s.GetPathCount(), uBefore + 1);
    EXPECT_EQ(s.GetActorId(uBefore), 4242);
    ASSERT_EQ(s.GetPointCount(uBefore), 2);
    ASSERT_NE(s.GetPoints(uBefore), nullptr);
    EXPECT_FLOAT_EQ(s.GetPoints(uBefore)[0].x, 3.f);
    EXPECT_FLOAT_EQ(s.GetPoints(uBefore)[1].x, 5.f);

    // A second 0 without a recording in between adds nothing.
    settings.SetInt(IdOf("RecordCar.Va2PathRecorder.Recording"), 0);
    EXPECT_EQ(s.GetPathCount(), uBefore + 1);

    // After the stop the recorder no longer follows its setting.
    ASSERT_EQ(pRecorder->Stop(context), 0);
    settings.SetInt(IdOf("RecordCar.Va2PathRecorder.Recording"), 1);
    EXPECT_FALSE(pRecorder->GetRecording());
}

TEST(Va2PathRecorder, PropertyOffInEditModeMovesTheSettingAndStoresNothing)
{
    QorTest::EditModeScope editMode;
    QorTest::SettingTreeScope tree;
    StoreScope store;
    Game::GameContext& context = QorTest::EditModeScope::Context();
    QorTest::ActorScope actor("PropertyCar");
    auto* pRecorder = QorTest::AddComponent<Va2PathRecorder>(*actor);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pRecorder->PostObjectInit(desc), 0);
    ASSERT_EQ(pRecorder->Start(context), 0);
    Va2SettingMgr& settings = QorTest::SettingTreeScope::Tree();
    const uint32_t uRecording = IdOf("PropertyCar.Va2PathRecorder.Recording");
    settings.SetInt(uRecording, 1);
    settings.SetFloat(IdOf("PropertyCar.Va2PathRecorder.Sampling"), 0.1f);
    RunFrame(*pRecorder, context, 1, 0.25f);
    // There must be a point waiting here, otherwise an unchanged path count further down would
    // prove nothing.
    ASSERT_EQ(pRecorder->GetPoints().size(), 1u);

    const size_t uBefore = StoreScope::Store().GetPathCount();
    QorTest::EditModeScope::Set(true);
    // In edit mode the property writes 0 through to the setting and ends the recording, but the
    // gathered point is not handed over, unlike the switch-off by setting in normal mode.
    pRecorder->SetRecording(false);
    QorTest::EditModeScope::Set(false);
    EXPECT_EQ(settings.GetInt(uRecording), 0) << "the setting follows the property";
    EXPECT_FALSE(pRecorder->GetRecording());
    EXPECT_EQ(StoreScope::Store().GetPathCount(), uBefore);
    pRecorder->Stop(context);
}

TEST(Va2RecordedPathStore, AddPathKeepsItsOwnCopyInOrderOfArrival)
{
    StoreScope store;
    Va2RecordedPathStore& s = StoreScope::Store();
    const size_t uBefore = s.GetPathCount();
    std::vector<Vector3> points = {{1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}};
    s.AddPath(points, 7);
    // An empty list still takes an entry of its own, with its actor id and a point count of 0.
    s.AddPath({}, 8);
    points[0] = Vector3{9.f, 9.f, 9.f};
    ASSERT_EQ(s.GetPathCount(), uBefore + 2);
    EXPECT_EQ(s.GetActorId(uBefore), 7);
    EXPECT_EQ(s.GetPointCount(uBefore), 2);
    EXPECT_FLOAT_EQ(s.GetPoints(uBefore)[0].x, 1.f) << "a copy, not the caller's list";
    EXPECT_FLOAT_EQ(s.GetPoints(uBefore)[1].z, 6.f);
    EXPECT_EQ(s.GetActorId(uBefore + 1), 8);
    EXPECT_EQ(s.GetPointCount(uBefore + 1), 0);
    // uBefore + 2 is one past the last path, and an index out of range gives null instead of a
    // pointer.
    EXPECT_EQ(s.GetPoints(uBefore + 2), nullptr);
}

TEST(Va2PathRecorder, ActorWithoutSettingsIsSwitchedThroughItsPropertyOnly)
{
    QorTest::EditModeScope editMode;
    QorTest::SettingTreeScope tree;
    StoreScope store;
    Game::GameContext& context = QorTest::EditModeScope::Context();
    QorTest::ActorScope actor("QuietCar");
    // With this flag on the actor, PostObjectInit still succeeds but declares no settings, so it
    // has to be set before that call.
    actor.Get()->AddFlags(0x8);
    auto* pRecorder = QorTest::AddComponent<Va2PathRecorder>(*actor);
    GameServices::CreationDesc desc;
    ASSERT_EQ(pRecorder->PostObjectInit(desc), 0);
    EXPECT_FALSE(pRecorder->AreSettingsDeclared());
    Va2SettingMgr& settings = QorTest::SettingTreeScope::Tree();
    EXPECT_EQ(settings.FindSetting(IdOf("QuietCar.Va2PathRecorder.Recording")), nullptr);
    EXPECT_EQ(pRecorder->Start(context), 0) << "the missing settings are only reported";

    pRecorder->SetRecording(true);
    RunFrame(*pRecorder, context, 1, 0.25f);
    RunFrame(*pRecorder, context, 2, 0.25f);
    // The sampling step is left as the recorder starts with it, so the test only asks for some
    // point within 0.5 s and not for exact frames.
    EXPECT_FALSE(pRecorder->GetPoints().empty());
    // Switching through the property must not create the missing setting as a side effect.
    EXPECT_EQ(settings.FindSetting(IdOf("QuietCar.Va2PathRecorder.Recording")), nullptr);
    pRecorder->Stop(context);
}
