// The voice-over player: each of the thirteen voice-overs is heard once per profile and only
// the one asked for; a number outside the profile's thirteen flags does nothing; the flags are
// saved with the profile; the microphone shows while a voice-over speaks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiResources.h"
#include "tests/game/profile/ProfileTestSupport.h"

using Brenmor::Audio::AudioDriver;
using ProfileTest::RecordingEngine;

namespace {

// Adds the voice-over player to the profile fixture. The player is a single shared instance that
// each test creates for itself, so it is destroyed on both sides of a test; otherwise one left
// behind would make the next Create report that a player already exists.
class QorVoiceOverTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        Brenmor::Graphics::ResetResourceManagers();
        QorVoiceOver::Destroy();
    }
    void TearDown() override
    {
        // The player goes before the base fixture takes down what it set up.
        QorVoiceOver::Destroy();
        ProfileTest::Fixture::TearDown();
    }

    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }
    // The voice-over as a player hears it: the voice bank's language, then the file's number.
    static std::string Expected(const RecordingEngine& engine, const char* pSuffix)
    {
        // For language "EN" and the first voice-over this gives "VOICE/EN/Voice
        // over/VOICEOVER_01".
        return "VOICE/" + engine.GetVoiceLanguage() + "/Voice over/" + pSuffix;
    }
    static QorVoiceOver* Player() { return QorVoiceOver::s_pInstance; }
};

// Callers count from 0 and the files from 01, so number 7 is VOICEOVER_08 and the last number, 12,
// is VOICEOVER_13.
const char* const kSuffixes[QorVoiceOver::kVoiceOverCount] = {
    "VOICEOVER_01", "VOICEOVER_02", "VOICEOVER_03", "VOICEOVER_04", "VOICEOVER_05",
    "VOICEOVER_06", "VOICEOVER_07", "VOICEOVER_08", "VOICEOVER_09", "VOICEOVER_10",
    "VOICEOVER_11", "VOICEOVER_12", "VOICEOVER_13",
};

} // namespace

TEST_F(QorVoiceOverTest, EachVoiceOverPlaysOncePerProfileAndOnlyItself)
{
    RecordingEngine engine;
    ASSERT_EQ(engine.LoadAudioBanks(), 0);
    ASSERT_FALSE(engine.GetVoiceLanguage().empty());
    QorProfile* pProfile = MakeProfile(&engine);
    ASSERT_EQ(QorVoiceOver::Create(), 0);
    for (int n = 0; n < QorVoiceOver::kVoiceOverCount; ++n) {
        SCOPED_TRACE(n);
        // Clears the flags of the earlier rounds, so flag n must be the one set afterwards. Stop
        // then makes the player idle, so a voice-over still playing cannot block this one.
        pProfile->ResetGameData();
        Player()->Stop();
        Audio().ClearCalls();
        const size_t uStartedBefore = Audio().GetStartedEvents().size();

        QorVoiceOver::Play(Player(), n);
        const std::vector<std::string> started = Audio().GetStartedEvents();
        ASSERT_EQ(started.size(), uStartedBefore + 1);
        EXPECT_EQ(started.back(), Expected(engine, kSuffixes[n]));
        // The state doubles as the number of the voice-over being played.
        EXPECT_EQ(Player()->GetState(), n);
        const auto& flags = pProfile->GetRecord().m_auVoiceOverPlayed;
        for (int k = 0; k < QorVoiceOver::kVoiceOverCount; ++k)
            EXPECT_EQ(flags[k], k == n ? 1 : 0) << "flag " << k;

        // heard once: after it stops, asking again plays nothing
        Player()->Stop();
        // The player is idle here, so the refusal comes from the played flag and not from the rule
        // against restarting the current voice-over.
        QorVoiceOver::Play(Player(), n);
        EXPECT_EQ(Audio().GetStartedEvents().size(), uStartedBefore + 1);
        EXPECT_EQ(Player()->GetState(), QorVoiceOver::kStateIdle);
    }
    // a reset profile hears them again
    pProfile->ResetGameData();
    QorVoiceOver::Play(Player(), 7);
    EXPECT_EQ(Audio().GetStartedEvents().back(), Expected(engine, kSuffixes[7]));
}

TEST_F(QorVoiceOverTest, ANumberOutsideTheThirteenPlaysNothingAndWritesNothing)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    ASSERT_EQ(QorVoiceOver::Create(), 0);
    // Something has to be playing, so that the loop can show a bad number does not disturb it.
    QorVoiceOver::Play(Player(), 2);
    const uint32_t uPlaying = Player()->GetInstance();
    ASSERT_NE(uPlaying, 0u);
    const QorSaveRecord& record = pProfile->GetRecord();
    // A copy of the whole record, not just the flags: an index such as 13 could otherwise change a
    // neighbouring field unnoticed.
    std::vector<unsigned char> before(sizeof(QorSaveRecord));
    std::memcpy(before.data(), &record, sizeof(QorSaveRecord));
    const size_t uStartedBefore = Audio().GetStartedEvents().size();

    // -1 and 13 are the nearest numbers outside the range; the two limits of int cover arithmetic
    // on n that could overflow.
    for (const int n : {-1, -2, -13, 13, 14, 255, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(n);
        Brenmor::Core::LogCapture log;
        QorVoiceOver::Play(Player(), n);
        // the line names the thirteen numbers a caller may give
        EXPECT_TRUE(log.Contains("No voice-over " + std::to_string(n) + " (0 to 12)", Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(std::memcmp(before.data(), &record, sizeof(QorSaveRecord)), 0) << "the record is untouched";
        EXPECT_EQ(Audio().GetStartedEvents().size(), uStartedBefore);
        // the voice-over playing goes on
        EXPECT_EQ(Player()->GetState(), 2);
        EXPECT_EQ(Player()->GetInstance(), uPlaying);
        EXPECT_TRUE(Audio().IsInstancePlaying(uPlaying));
    }
    // The path lookup keeps the same range and answers with an empty string outside it.
    EXPECT_EQ(QorVoiceOver::GetEventPath("EN", 13), "");
    EXPECT_EQ(QorVoiceOver::GetEventPath("EN", -1), "");
}

TEST_F(QorVoiceOverTest, TheFlagsSurviveASaveAndAReload)
{
    MakeRaceManager();
    {
        // This engine and its profile end with the block, so the flags read further down have to
        // come from the save.
        RecordingEngine engine;
        QorProfile* pProfile = MakeProfile(&engine);
        ASSERT_EQ(pProfile->SignInUser(0, u"Player"), 0);
        // Sign-in and saving leave work in a queue. Flushing finishes it, so the profile is ready
        // before the next step and the save is complete before the block ends.
        pProfile->FlushTasks();
        ASSERT_EQ(QorVoiceOver::Create(), 0);
        QorVoiceOver::Play(Player(), 3);
        QorVoiceOver::Play(Player(), 11);
        ASSERT_EQ(pProfile->AutoSave(0, true), 0);
        pProfile->FlushTasks();
        QorVoiceOver::Destroy();
    }
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    ASSERT_EQ(pProfile->SignInUser(0, u"Player"), 0);
    pProfile->FlushTasks();
    ASSERT_EQ(pProfile->GetUserState(0), 2);
    const auto& flags = pProfile->GetRecord().m_auVoiceOverPlayed;
    for (int k = 0; k < QorVoiceOver::kVoiceOverCount; ++k)
        EXPECT_EQ(flags[k], k == 3 || k == 11 ? 1 : 0) << "flag " << k;

    ASSERT_EQ(QorVoiceOver::Create(), 0);
    const size_t uStartedBefore = Audio().GetStartedEvents().size();
    QorVoiceOver::Play(Player(), 3);
    QorVoiceOver::Play(Player(), 11);
    EXPECT_EQ(Audio().GetStartedEvents().size(), uStartedBefore) << "heard in the earlier run";
    // A voice-over not heard before does play, which shows that the silence for 3 and 11 comes
    // from their flags and not from a player that no longer works.
    QorVoiceOver::Play(Player(), 4);
    EXPECT_EQ(Audio().GetStartedEvents().size(), uStartedBefore + 1);
}

TEST_F(QorVoiceOverTest, TheMicrophoneShowsWhileAVoiceOverSpeaksAndHidesAfter)
{
    ASSERT_EQ(QorVoiceOver::Create(), 0);
    // Create makes the microphone together with the player, stopped until something is played.
    Brenmor::Graphics::FlashRenderer* pMic = Player()->GetMicrophone();
    ASSERT_NE(pMic, nullptr);
    // bottom-right corner, 150 to the left and 110 above it, in front of everything
    EXPECT_EQ(pMic->GetName(), "VoiceMic");
    EXPECT_EQ(pMic->GetDepth(), -10000);
    EXPECT_EQ(pMic->GetAnchor(), Brenmor::Graphics::PIVOT_BOTTOM_RIGHT);
    EXPECT_EQ(pMic->GetPivot(), Brenmor::Graphics::PIVOT_BOTTOM_RIGHT);
    EXPECT_EQ(pMic->GetPosition().vOffset.x, -150.f);
    EXPECT_EQ(pMic->GetPosition().vOffset.y, -110.f);
    EXPECT_TRUE(pMic->IsStopped()) << "nothing shows before a voice-over";

    // With a length of 2000 ms, the first update stops short of the end at 1.5 s and the second
    // passes it at 1.5 + 1.0 = 2.5 s.
    Audio().DeclareEvent(QorVoiceOver::GetEventPath("", 0), 2000);
    QorVoiceOver::Play(Player(), 0);
    EXPECT_FALSE(pMic->IsStopped());
    EXPECT_EQ(pMic->GetCurrentLabel(), "speak_selection");
    Audio().Update(1.5f);
    // The driver is advanced first, then the player looks at its instance and decides whether the
    // microphone stays.
    Player()->Update();
    EXPECT_FALSE(pMic->IsStopped()) << "still speaking";
    Audio().Update(1.f);
    Player()->Update();
    EXPECT_TRUE(pMic->IsStopped()) << "the voice-over has ended";

    // stopped from a menu: silent at once, the microphone goes at the next update
    QorVoiceOver::Play(Player(), 1);
    const uint32_t uInstance = Player()->GetInstance();
    ASSERT_TRUE(Audio().IsInstancePlaying(uInstance));
    EXPECT_FALSE(pMic->IsStopped());
    QorVoiceOver::Stop(Player());
    EXPECT_FALSE(Audio().IsInstancePlaying(uInstance));
    EXPECT_EQ(Player()->GetState(), QorVoiceOver::kStateIdle);
    Player()->Update();
    EXPECT_TRUE(pMic->IsStopped());
}

TEST_F(QorVoiceOverTest, OneVoiceOverAtATimeAndTheWelcomeIsNotCutByTheWeeklyHint)
{
    // no profile loaded: nothing is marked, every voice-over can play
    ASSERT_EQ(QorVoiceOver::Create(), 0);
    Audio().DeclareEvent(QorVoiceOver::GetEventPath("", 0), 3000);
    QorVoiceOver::Play(Player(), 0);
    const uint32_t uWelcome = Player()->GetInstance();
    const size_t uStarted = Audio().GetStartedEvents().size();
    // Without a profile there is no flag to refuse this, so the refusal has to come from the
    // voice-over already playing.
    QorVoiceOver::Play(Player(), 0);
    EXPECT_EQ(Audio().GetStartedEvents().size(), uStarted) << "the current one is not restarted";
    QorVoiceOver::Play(Player(), 5);
    EXPECT_EQ(Audio().GetStartedEvents().size(), uStarted) << "the welcome is still audible";
    EXPECT_EQ(Player()->GetInstance(), uWelcome);
    // 3.5 s is past the welcome's 3000 ms. The player's own Update is not run in between, so Play
    // must accept number 5 without it.
    Audio().Update(3.5f);
    QorVoiceOver::Play(Player(), 5);
    ASSERT_EQ(Audio().GetStartedEvents().size(), uStarted + 1) << "the welcome has ended";
    EXPECT_EQ(Player()->GetState(), 5);

    // another voice-over cuts the one playing
    const uint32_t uWeekly = Player()->GetInstance();
    ASSERT_TRUE(Audio().IsInstancePlaying(uWeekly));
    // The protection covers 5 asked for during 0. Here 9 is asked for during 5, which ends the old
    // instance and starts the new one.
    QorVoiceOver::Play(Player(), 9);
    EXPECT_FALSE(Audio().IsInstancePlaying(uWeekly));
    EXPECT_TRUE(Audio().IsInstancePlaying(Player()->GetInstance()));
    EXPECT_EQ(Player()->GetState(), 9);

    // with a profile, the ignored weekly hint is not marked as heard
    RecordingEngine engine;
    // The profile appears after the player was created and is still used, so the player does not
    // depend on one existing at Create.
    QorProfile* pProfile = MakeProfile(&engine);
    QorVoiceOver::Stop(Player());
    QorVoiceOver::Play(Player(), 0);
    QorVoiceOver::Play(Player(), 5);
    // An ignored request must not use up the voice-over: its flag stays 0, so it can still be
    // heard later.
    EXPECT_EQ(pProfile->GetRecord().m_auVoiceOverPlayed[5], 0);
    EXPECT_EQ(pProfile->GetRecord().m_auVoiceOverPlayed[0], 1);
}

TEST_F(QorVoiceOverTest, CreatedOnceAndDestroyedOnce)
{
    // Destroy without a player and Create with one already there both return 0x10000; a call that
    // does its work returns 0.
    EXPECT_EQ(QorVoiceOver::Destroy(), 0x10000);
    ASSERT_EQ(QorVoiceOver::Create(), 0);
    EXPECT_EQ(QorVoiceOver::Create(), 0x10000);
    QorVoiceOver::Play(Player(), 6);
    // The handle is taken now because Player() is null once Destroy has run.
    const uint32_t uInstance = Player()->GetInstance();
    ASSERT_TRUE(Audio().IsInstancePlaying(uInstance));
    EXPECT_EQ(QorVoiceOver::Destroy(), 0);
    EXPECT_EQ(QorVoiceOver::s_pInstance, nullptr);
    EXPECT_FALSE(Audio().IsInstancePlaying(uInstance)) << "destroying the player ends its voice-over";
}
