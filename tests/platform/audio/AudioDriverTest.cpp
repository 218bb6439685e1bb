/*
 * Checks the audio driver through its public calls: events and their instances, the record of
 * calls, banks and streams. Time passes by the seconds handed to Update, so a test declares
 * lengths, starts sounds, advances in chosen steps and then queries states; loading results,
 * listener notices and end callbacks come with an update too. Each test starts on a fresh shared
 * driver, which the fixture resets before and after. Handles are plain numbers, and 0 from a call
 * that makes or finds something means that it did not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/AudioDriver.h"

using namespace Brenmor::Audio;

namespace {

// The reset comes before the fetch, because it replaces the shared driver: a test that resets
// again must not go on using m_pDriver.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioDriver::ResetInstance();
        m_pDriver = AudioDriver::GetInstance();
    }
    void TearDown() override { AudioDriver::ResetInstance(); }
    AudioDriver* m_pDriver = nullptr;
};

// Keeps the handles in the order of the notices, so a test can check order and repetition as well
// as arrival.
class Listener : public IAudioEventListener {
public:
    void OnInstanceStarted(uint32_t uInstance) override { aStarted.push_back(uInstance); }
    void OnInstanceEnded(uint32_t uInstance) override { aEnded.push_back(uInstance); }
    std::vector<uint32_t> aStarted, aEnded;
};

// Counts into the test's own int, so the result can be read without the object: the tests hand a
// new Counter to PlayStream and neither touch nor delete it afterwards.
class Counter : public Brenmor::CallbackBase {
public:
    explicit Counter(int* pCount) : m_pCount(pCount) {}
    int Invoke() override { return ++*m_pCount, 0; }

private:
    int* m_pCount;
};

} // namespace

// Sends a few calls and reads them back from the queries and the record. GUI/Valid is not
// declared: by default the driver accepts unknown event paths, which SetUnknownEventsExist(false)
// turns off.
TEST_F(AudioTest, EveryCallIsRecordedAndQueryable)
{
    ASSERT_EQ(GetAudioDriver(), m_pDriver);
    EventStartParams params;
    const uint32_t uInstance = m_pDriver->PlayEvent("GUI/Valid", nullptr, &params, 0);
    ASSERT_NE(uInstance, 0u);
    const float fRpm = 3500.f;
    EXPECT_EQ(m_pDriver->ControlInstance(const_cast<uint32_t*>(&uInstance), AUDIO_CMD_SET_PARAMETER, "RPM", &fRpm), 0);
    const Brenmor::Math::Vector3 position(1.f, 2.f, 3.f);
    uint32_t uHandle = uInstance;
    EXPECT_EQ(m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &position), 0);
    EXPECT_EQ(m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_CUE, "KeyOff", nullptr), 0);
    m_pDriver->SetBusVolume("VEHICLE", 0.5f);
    m_pDriver->SetMasterVolume(0.8f);
    m_pDriver->SetMusicVolume(0.3f);
    m_pDriver->SetPlaybackRate(1, 0.25f);

    const AudioInstanceInfo* pInfo = m_pDriver->GetInstanceInfo(uInstance);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->sPath, "GUI/Valid");
    EXPECT_EQ(pInfo->iState, AUDIO_STATE_PLAYING);
    EXPECT_FLOAT_EQ(pInfo->parameters.at("RPM"), 3500.f);
    EXPECT_TRUE(pInfo->bPositioned);
    EXPECT_EQ(pInfo->position, position);
    EXPECT_EQ(pInfo->aCues, std::vector<std::string>{"KeyOff"});
    EXPECT_FLOAT_EQ(pInfo->params.fMaxDistance, 500.f);
    EXPECT_FLOAT_EQ(m_pDriver->GetBusVolume("VEHICLE"), 0.5f);
    EXPECT_FLOAT_EQ(m_pDriver->GetBusVolume("VOICE"), 1.f); // never set
    EXPECT_FLOAT_EQ(m_pDriver->GetMasterVolume(), 0.8f);
    EXPECT_FLOAT_EQ(m_pDriver->GetMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(m_pDriver->GetPlaybackRate(1), 0.25f);
    EXPECT_EQ(m_pDriver->GetStartedEvents(), std::vector<std::string>{"GUI/Valid"});
    EXPECT_EQ(m_pDriver->CountCalls("ControlInstance"), 3u);
    // Four calls follow the last command to the instance: bus, master, music and playback rate.
    // The queries add nothing to the record, so the fourth from the end is the bus.
    const AudioCall& bus = m_pDriver->GetCalls().at(m_pDriver->GetCalls().size() - 4);
    EXPECT_EQ(bus.sOperation, "SetBusVolume");
    EXPECT_EQ(bus.sText, "VEHICLE");

    // Unknown handles and commands are refused, and still recorded.
    uint32_t uBogus = 999;
    EXPECT_EQ(m_pDriver->ControlInstance(&uBogus, AUDIO_CMD_START, nullptr, nullptr), 0x10000);
    EXPECT_EQ(m_pDriver->ControlInstance(&uHandle, 42, nullptr, nullptr), 0x10000);
    EXPECT_EQ(m_pDriver->ControlInstance(nullptr, AUDIO_CMD_START, nullptr, nullptr), 0x10000);
    EXPECT_EQ(m_pDriver->CountCalls("ControlInstance"), 6u);
}

// A long session must not grow the driver: each case repeats one frame's worth of a call
// many times; its record keeps a bounded tail that still ends with the latest entries in order.
TEST_F(AudioTest, RecordsStayBoundedOverALongSession)
{
    constexpr int kFrames = 30000;
    constexpr size_t kMaxHeld = 5000; // far below one entry per frame
    constexpr int kTail = 100;         // latest entries a query must still see
    m_pDriver->DeclareEvent("ENGINE/Idle", 0); // loops until stopped
    uint32_t uEngine = m_pDriver->PlayEvent("ENGINE/Idle", nullptr, nullptr, 0);
    ASSERT_NE(uEngine, 0u);
    auto info = [&] { return m_pDriver->GetInstanceInfo(uEngine); };

    // frame makes the calls of one frame, held tells how many entries remain, and fromBack reads
    // one counted from the end, as a cut at the front moves the indexes.
    struct Case {
        const char* pName;
        std::function<void(int)> frame;
        std::function<size_t()> held;
        // Value of the entry iBack places before the newest (0: the newest).
        std::function<float(size_t)> fromBack;
    };
    const Case cases[] = {
        {"calls",
         [&](int i) { m_pDriver->SetCameraFactor(static_cast<float>(i)); },
         [&] { return m_pDriver->GetCalls().size(); },
         [&](size_t iBack) { return m_pDriver->GetCalls()[m_pDriver->GetCalls().size() - 1 - iBack].fValue; }},
        {"started events",
         [&](int i) {
             // The stop lets the sound start afresh, adding one path per frame; the case therefore
             // sends two commands each time.
             m_pDriver->ControlInstance(&uEngine, AUDIO_CMD_STOP, nullptr, nullptr);
             m_pDriver->ControlInstance(&uEngine, AUDIO_CMD_START, nullptr, nullptr);
         },
         [&] { return m_pDriver->GetStartedEvents().size(); },
         [&](size_t iBack) {
             const std::vector<std::string> a = m_pDriver->GetStartedEvents();
             return a[a.size() - 1 - iBack] == "ENGINE/Idle" ? 1.f : 0.f;
         }},
        {"instance commands",
         [&](int i) {
             const float fRpm = static_cast<float>(i);
             // Odd frames set a parameter and even ones send a cue, so that the alternation shows
             // whether the order survived the cuts.
             m_pDriver->ControlInstance(&uEngine, i % 2 ? AUDIO_CMD_SET_PARAMETER : AUDIO_CMD_CUE, "RPM", &fRpm);
         },
         [&] { return info()->aCommands.size(); },
         [&](size_t iBack) {
             const std::vector<int>& a = info()->aCommands;
             return static_cast<float>(a[a.size() - 1 - iBack]);
         }},
        {"instance cues",
         [&](int i) { m_pDriver->ControlInstance(&uEngine, AUDIO_CMD_CUE, std::to_string(i).c_str(), nullptr); },
         [&] { return info()->aCues.size(); },
         [&](size_t iBack) {
             const std::vector<std::string>& a = info()->aCues;
             return std::stof(a[a.size() - 1 - iBack]);
         }},
    };
    // What each case's fromBack must give for the frame iFrame.
    const std::function<float(int)> expected[] = {
        [](int iFrame) { return static_cast<float>(iFrame); },
        [](int) { return 1.f; },
        [](int iFrame) { return static_cast<float>(iFrame % 2 ? AUDIO_CMD_SET_PARAMETER : AUDIO_CMD_CUE); },
        [](int iFrame) { return static_cast<float>(iFrame); },
    };

    // Pairs each case with the entry of expected at the same index, so both lists need the same
    // order. The driver is not cleared between cases, which the totals at the end rely on.
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& test = cases[c];
        SCOPED_TRACE(test.pName);
        size_t uMostHeld = 0;
        size_t uLeastHeld = kFrames; // once warm: a trim must never drop the latest entries
        for (int i = 0; i < kFrames; ++i) {
            test.frame(i);
            uMostHeld = std::max(uMostHeld, test.held());
            if (i >= kTail)
                uLeastHeld = std::min(uLeastHeld, test.held());
        }
        EXPECT_LE(uMostHeld, kMaxHeld);
        // Has to stop the test: with fewer than 100 entries, size() - 1 - iBack would wrap below 0
        // for the oldest ones read.
        ASSERT_GE(uLeastHeld, static_cast<size_t>(kTail));
        // The newest entry belongs to frame 29999, and iBack = 99 to frame 29900.
        for (int iBack = 0; iBack < kTail; ++iBack)
            ASSERT_EQ(test.fromBack(iBack), expected[c](kFrames - 1 - iBack)) << iBack << " before the newest";
    }
    // Counting still sees every call, trimmed ones included.
    EXPECT_EQ(m_pDriver->CountCalls("SetCameraFactor"), static_cast<size_t>(kFrames));
    // Per frame, two commands from the stop and start case and one each from the commands and cues
    // cases: 4 * 30000 = 120000.
    EXPECT_EQ(m_pDriver->CountCalls("ControlInstance"), static_cast<size_t>(4 * kFrames));
    m_pDriver->ClearCalls();
    EXPECT_EQ(m_pDriver->CountCalls("ControlInstance"), 0u);
    EXPECT_TRUE(m_pDriver->GetCalls().empty());
}

TEST_F(AudioTest, EventsEndAfterTheirLength)
{
    m_pDriver->DeclareEvent("GUI/Back", 250);
    m_pDriver->DeclareEvent("GUI/X-Ray", 0); // loops
    Listener listener;
    EventStartParams params;
    params.pListener = &listener;
    const uint32_t uShort = m_pDriver->PlayEvent("GUI/Back", nullptr, &params, 0);
    const uint32_t uLoop = m_pDriver->PlayEvent("GUI/X-Ray", nullptr, &params, 0);
    EXPECT_EQ(m_pDriver->GetEventLength(m_pDriver->GetEvent("GUI/Back")), 250);
    EXPECT_TRUE(listener.aStarted.empty()); // notices come from Update, never from the call

    // 0.2 s in all, short of the 250 ms; the third update brings it to 0.3 s and ends the sound.
    m_pDriver->Update(0.1f);
    m_pDriver->Update(0.1f);
    EXPECT_EQ(listener.aStarted, (std::vector<uint32_t>{uShort, uLoop}));
    EXPECT_TRUE(m_pDriver->IsInstancePlaying(uShort));
    m_pDriver->Update(0.1f);
    // Stopped and not invalid, as nothing has released it; that is why the same handle can be
    // started again further down.
    EXPECT_EQ(m_pDriver->GetInstanceState(uShort), AUDIO_STATE_STOPPED);
    EXPECT_EQ(listener.aEnded, std::vector<uint32_t>{uShort});
    for (int i = 0; i < 100; ++i)
        m_pDriver->Update(0.1f);
    EXPECT_TRUE(m_pDriver->IsInstancePlaying(uLoop));

    uint32_t uHandle = uLoop;
    m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_STOP, nullptr, nullptr);
    EXPECT_EQ(m_pDriver->GetInstanceState(uLoop), AUDIO_STATE_STOPPED);
    m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_START, nullptr, nullptr); // 5 keeps it for a restart
    EXPECT_TRUE(m_pDriver->IsInstancePlaying(uLoop));

    // Paused: time does not run.
    m_pDriver->SetPaused(true);
    // The sound starts while paused and counts as playing. The first full second does not use up
    // its 250 ms; the same second after the pause does.
    uHandle = uShort;
    m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_START, nullptr, nullptr);
    m_pDriver->Update(1.f);
    EXPECT_TRUE(m_pDriver->IsInstancePlaying(uShort));
    m_pDriver->SetPaused(false);
    m_pDriver->Update(1.f);
    EXPECT_FALSE(m_pDriver->IsInstancePlaying(uShort));
}

TEST_F(AudioTest, ReleaseAndHeldInstances)
{
    m_pDriver->DeclareEvent("VOICE/EN/Pace notes/Male/V01/Left3", 500);
    const uint32_t uEvent = m_pDriver->GetEvent("VOICE/EN/Pace notes/Male/V01/Left3");
    uint32_t uHeld = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, true);
    EXPECT_EQ(m_pDriver->GetInstanceState(uHeld), AUDIO_STATE_CREATED);
    // Twice the event's 500 ms, yet nothing ends, because the length runs from the start command.
    m_pDriver->Update(1.f);
    EXPECT_EQ(m_pDriver->GetInstanceState(uHeld), AUDIO_STATE_CREATED); // waits for command 4
    m_pDriver->ControlInstance(&uHeld, AUDIO_CMD_START_HELD, nullptr, nullptr);
    EXPECT_TRUE(m_pDriver->IsInstancePlaying(uHeld));

    // Release lets it finish, then the handle is dead.
    m_pDriver->ControlInstance(&uHeld, AUDIO_CMD_RELEASE, nullptr, nullptr);
    EXPECT_TRUE(m_pDriver->IsInstancePlaying(uHeld));
    // Past the 500 ms, so the released sound ends and its handle turns invalid; without the
    // release it would be stopped and could be restarted.
    m_pDriver->Update(0.6f);
    EXPECT_EQ(m_pDriver->GetInstanceState(uHeld), AUDIO_STATE_INVALID);

    uint32_t uNow = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
    m_pDriver->ControlInstance(&uNow, AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    EXPECT_EQ(m_pDriver->GetInstanceState(uNow), AUDIO_STATE_INVALID);

    EXPECT_EQ(m_pDriver->CreateInstance(12345, nullptr, nullptr, false), 0u);
    // Paths that were not declared now give 0, both when asked for and when played; the declared
    // one is still found.
    m_pDriver->SetUnknownEventsExist(false);
    EXPECT_EQ(m_pDriver->GetEvent("VOICE/EN/Pace notes/Female/Left3"), 0u);
    EXPECT_EQ(m_pDriver->PlayEvent("GUI/Nowhere", nullptr, nullptr, 0), 0u);
    EXPECT_NE(m_pDriver->GetEvent("VOICE/EN/Pace notes/Male/V01/Left3"), 0u);
}

TEST_F(AudioTest, ListenerThatGoesAwayIsNotCalled)
{
    auto pListener = std::make_unique<Listener>();
    EventStartParams params;
    params.pListener = pListener.get();
    m_pDriver->DeclareEvent("GUI/Valid", 100);
    m_pDriver->PlayEvent("GUI/Valid", nullptr, &params, 0);
    // No Update has run yet, so both notices are still to come; the 0.5 s below pass the 100 ms
    // length and would bring the started and the ended one. Getting through that update is the
    // test.
    pListener.reset();
    m_pDriver->Update(0.5f); // would call a dead listener
    SUCCEED();
}

TEST_F(AudioTest, BanksLoadOnTheNextUpdate)
{
    m_pDriver->SetBankFails("DATA:/SOUNDS/Broken.bank");
    EXPECT_EQ(m_pDriver->LoadPlugin("fmod_distance_filter"), 0);
    uint32_t uGui = m_pDriver->LoadBank("DATA:/SOUNDS/GUI.bank");
    const uint32_t uBroken = m_pDriver->LoadBank("DATA:/SOUNDS/Broken.bank");
    EXPECT_EQ(m_pDriver->LoadBank(""), 0u);
    EXPECT_EQ(m_pDriver->GetBankLoadingState(uGui), AUDIO_BANK_LOADING);
    EXPECT_TRUE(m_pDriver->IsBusy());
    EXPECT_FALSE(m_pDriver->IsBankLoaded(uGui));

    // No time passes: it is the call that finishes the loading, not the seconds.
    m_pDriver->Update(0.f);
    EXPECT_EQ(m_pDriver->GetBankLoadingState(uGui), AUDIO_BANK_LOADED);
    EXPECT_EQ(m_pDriver->GetBankLoadingState(uBroken), AUDIO_BANK_ERROR);
    EXPECT_FALSE(m_pDriver->IsBusy());
    EXPECT_EQ(m_pDriver->GetLoadedBanks(), std::vector<std::string>{"DATA:/SOUNDS/GUI.bank"});
    EXPECT_EQ(m_pDriver->GetPlugins(), std::vector<std::string>{"fmod_distance_filter"});

    m_pDriver->UnloadBank(&uGui);
    EXPECT_EQ(uGui, 0u);
    EXPECT_TRUE(m_pDriver->GetLoadedBanks().empty());
    // A number no bank has answers with the same state as a failed load.
    EXPECT_EQ(m_pDriver->GetBankLoadingState(12345), AUDIO_BANK_ERROR);
}

// A stream is the sound and a channel one playing of it: further down, one stream feeds two
// channels at once, each with its own callback.
TEST_F(AudioTest, StreamEndCallbackRunsOnceAtTheEnd)
{
    m_pDriver->SetStreamLength("DATA:/Sounds/Music/SlowMotion.PAF", 1.0f);
    uint32_t uStream = m_pDriver->CreateStream("DATA:/Sounds/Music/SlowMotion.PAF");
    int iEnded = 0;
    const uint32_t uChannel = m_pDriver->PlayStream(uStream, 1.f, 50.f, 500.f, new Counter(&iEnded));
    ASSERT_NE(uChannel, 0u);
    EXPECT_EQ(m_pDriver->GetStreamPath(uChannel), "DATA:/Sounds/Music/SlowMotion.PAF");

    m_pDriver->ControlStream(uChannel, AUDIO_STREAM_PAUSE);
    m_pDriver->Update(5.f); // paused: no progress
    EXPECT_TRUE(m_pDriver->IsStreamPlaying(uChannel));
    EXPECT_TRUE(m_pDriver->IsStreamPaused(uChannel));
    m_pDriver->ControlStream(uChannel, AUDIO_STREAM_RESUME);
    // The 5 s in the pause do not count: 0.6 s played leaves the 1 s stream running, 1.2 s ends it
    // and runs the callback.
    m_pDriver->Update(0.6f);
    EXPECT_EQ(iEnded, 0);
    m_pDriver->Update(0.6f);
    EXPECT_EQ(iEnded, 1);
    EXPECT_FALSE(m_pDriver->IsStreamPlaying(uChannel));
    m_pDriver->Update(5.f);
    EXPECT_EQ(iEnded, 1);

    // An explicit stop or fade runs no end callback.
    const uint32_t uStopped = m_pDriver->PlayStream(uStream, 1.f, 50.f, 500.f, new Counter(&iEnded));
    const uint32_t uFaded = m_pDriver->PlayStream(uStream, 1.f, 50.f, 500.f, new Counter(&iEnded));
    EXPECT_EQ(m_pDriver->ControlStream(uStopped, AUDIO_STREAM_STOP), 0);
    EXPECT_EQ(m_pDriver->ControlStream(uFaded, AUDIO_STREAM_FADE_OUT), 0);
    EXPECT_TRUE(m_pDriver->IsStreamPlaying(uFaded));
    // Ends the fade and also passes the 1 s length, so a callback left in place would have run by
    // now.
    m_pDriver->Update(5.f);
    EXPECT_FALSE(m_pDriver->IsStreamPlaying(uFaded));
    EXPECT_EQ(iEnded, 1);
    EXPECT_EQ(m_pDriver->ControlStream(uStopped, AUDIO_STREAM_RESUME), 0x10000);

    const uint32_t uLast = m_pDriver->PlayStream(uStream, 1.f, 50.f, 500.f);
    // Releasing the stream also ends the channel that still plays it, and sets the caller's handle
    // to 0.
    m_pDriver->ReleaseStream(&uStream);
    EXPECT_EQ(uStream, 0u);
    EXPECT_FALSE(m_pDriver->IsStreamPlaying(uLast));
    EXPECT_EQ(m_pDriver->PlayStream(12345, 1.f, 50.f, 500.f), 0u);
}

// Goes through GetAudioDriver instead of m_pDriver, since the first reset leaves no driver at all;
// TearDown resets once more for the next test.
TEST_F(AudioTest, EngineWithoutDriver)
{
    AudioDriver::ResetInstance(false);
    EXPECT_EQ(GetAudioDriver(), nullptr);
    AudioDriver::ResetInstance(true);
    EXPECT_NE(GetAudioDriver(), nullptr);
}

// A sound lasts its event's length as it is when the sound plays: a length declared after the
// sound was made (a bank's description read later) counts, and each sound keeps its own event's.
TEST_F(AudioTest, ASoundEndsAtItsEventsLengthDeclaredSinceItWasMade)
{
    // Applies to the three paths not declared before their sounds are made: FX/Later, FX/Default
    // and FX/Loop.
    m_pDriver->SetDefaultEventLength(1000);
    m_pDriver->DeclareEvent("FX/Short", 350);
    const uint32_t uRedeclared = m_pDriver->CreateInstance(m_pDriver->GetEvent("FX/Later"), nullptr, nullptr, false);
    const uint32_t uShort = m_pDriver->CreateInstance(m_pDriver->GetEvent("FX/Short"), nullptr, nullptr, false);
    const uint32_t uDefault = m_pDriver->CreateInstance(m_pDriver->GetEvent("FX/Default"), nullptr, nullptr, false);
    const uint32_t uLoop = m_pDriver->CreateInstance(m_pDriver->GetEvent("FX/Loop"), nullptr, nullptr, false);
    m_pDriver->DeclareEvent("FX/Later", 230); // made at a second, now a quarter of one
    m_pDriver->DeclareEvent("FX/Loop", 0);    // made at a second, now looping
    // the update (0.1 s) after which each has ended; 0: still playing at the end
    const struct {
        uint32_t uInstance;
        int iEndsAfter;
    } aExpected[] = {{uRedeclared, 3}, {uShort, 4}, {uDefault, 10}, {uLoop, 0}};
    // 1.5 s in all, past the default second, so the looping sound would have ended had it kept the
    // length it was made with. The others end at the first step that reaches their length: 230 ms
    // at 0.3 s, 350 ms at 0.4 s, 1000 ms at 1.0 s.
    for (int iUpdate = 1; iUpdate <= 15; ++iUpdate) {
        m_pDriver->Update(0.1f);
        for (const auto& expected : aExpected) {
            const bool bEnded = expected.iEndsAfter != 0 && iUpdate >= expected.iEndsAfter;
            EXPECT_EQ(m_pDriver->IsInstancePlaying(expected.uInstance), !bEnded)
                << "instance " << expected.uInstance << " after update " << iUpdate;
        }
    }
}
