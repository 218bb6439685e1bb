/*
 * Drives the menu sound player against the shared audio driver and judges it by what the driver
 * recorded: started events, instance data and calls. Each test starts from a freshly reset driver,
 * declares the events it needs with a length in milliseconds, and plays sounds by enum value. Time
 * moves when a test calls the driver's Update, so an instance ends at a moment the test chooses.
 */
#include "game/sound/QorMenuSoundPlayer.h"

#include "platform/audio/AudioDriver.h"

#include <gtest/gtest.h>

using namespace Brenmor::Audio;

class MenuSoundPlayer : public ::testing::Test {
protected:
    // The driver outlives a single test, and one test below drops it with ResetInstance(false).
    // Resetting with true on both sides gives the next test a working driver whatever ran before.
    void SetUp() override { AudioDriver::ResetInstance(true); }
    void TearDown() override { AudioDriver::ResetInstance(true); }
};

TEST_F(MenuSoundPlayer, PlaysTheNamedEventAndHandsFinishedInstancesBackNextFrame)
{
    AudioDriver* pDriver = AudioDriver::GetInstance();
    pDriver->DeclareEvent("GUI/SecondaryMove", 50);
    pDriver->DeclareEvent("GUI/Valid", 50);
    QorMenuSoundPlayer player;

    const int iMove = QorMenuSoundPlayer::Play(&player, QorGuiSound::SecondaryMove);
    const int iValid = QorMenuSoundPlayer::Play(&player, QorGuiSound::Valid);
    ASSERT_NE(iMove, 0);
    ASSERT_NE(iValid, 0);
    EXPECT_EQ(pDriver->GetStartedEvents(), (std::vector<std::string>{"GUI/SecondaryMove", "GUI/Valid"}));
    const AudioInstanceInfo* pInfo = pDriver->GetInstanceInfo(static_cast<uint32_t>(iMove));
    ASSERT_NE(pInfo, nullptr);
    // A menu sound has no place in the world. The player is the listener, which is how it learns
    // that an instance has ended.
    EXPECT_FALSE(pInfo->bPositioned);
    EXPECT_EQ(pInfo->params.pListener, &player);
    EXPECT_FLOAT_EQ(pInfo->params.fMaxDistance, 500.f);

    // 0.1 s is 100 ms, past both 50 ms lengths, so one update ends both and the player records
    // their handles in play order.
    pDriver->Update(0.1f); // both have finished; the driver reports them
    ASSERT_EQ(player.GetRecordedInstances(),
              (std::vector<uint32_t>{static_cast<uint32_t>(iMove), static_cast<uint32_t>(iValid)}));
    // Empties the log so that the stop commands gathered below come from StopAll.
    pDriver->ClearCalls();
    player.StopAll();
    EXPECT_EQ(player.GetEventCount(), 0u);
    std::vector<uint32_t> stopped;
    for (const AudioCall& call : pDriver->GetCalls())
        if (call.sOperation == "ControlInstance" && call.iCode == AUDIO_CMD_STOP_AND_RELEASE)
            stopped.push_back(call.uHandle);
    EXPECT_EQ(stopped, (std::vector<uint32_t>{static_cast<uint32_t>(iMove), static_cast<uint32_t>(iValid)}));
}

TEST_F(MenuSoundPlayer, TheEndPlaysNothingAndStopAllToleratesAMissingDriver)
{
    QorMenuSoundPlayer player;
    AudioDriver::GetInstance()->ClearCalls();
    EXPECT_EQ(QorMenuSoundPlayer::Play(&player, QorGuiSound(10)), 0);
    EXPECT_EQ(QorMenuSoundPlayer::Play(&player, QorGuiSound(57)), 0);
    EXPECT_TRUE(AudioDriver::GetInstance()->GetStartedEvents().empty());

    // The held looping sound keeps playing until its owner ends it.
    AudioDriver::GetInstance()->DeclareEvent("GUI/X-Ray", 0);
    // A declared length of 0 gives the event no end of its own, so it is still playing after the 5
    // second update.
    player.m_uHeldInstance = static_cast<uint32_t>(QorMenuSoundPlayer::Play(&player, QorGuiSound::XRay));
    AudioDriver::GetInstance()->Update(5.f);
    player.StopAll();
    EXPECT_TRUE(AudioDriver::GetInstance()->IsInstancePlaying(player.m_uHeldInstance));

    QorMenuSoundPlayer other;
    // Puts a handle in the list directly, so StopAll has something to clear when the driver is
    // gone.
    other.OnInstanceEnded(42);
    AudioDriver::ResetInstance(false);
    other.StopAll();
    EXPECT_EQ(other.GetEventCount(), 0u);
    EXPECT_EQ(QorMenuSoundPlayer::Play(&other, QorGuiSound::Valid), 0);
}

// Every sound up to "GUI/321Go" (9) plays the event of its name; "The end" (10) and past it
// play nothing.
TEST_F(MenuSoundPlayer, EachSoundPlaysItsOwnEventUpToTheCountdown)
{
    AudioDriver* pDriver = AudioDriver::GetInstance();
    // The index is the enum value: apPaths[3] is the path for QorGuiSound(3).
    const char* apPaths[] = {"GUI/Start", "GUI/MainMoveHorizontal", "GUI/MainMoveVertical", "GUI/SecondaryMove",
                             "GUI/Valid", "GUI/Back",  "GUI/X-Ray", "GUI/Tweak", "GUI/Set", "GUI/321Go"};
    for (const char* pPath : apPaths)
        pDriver->DeclareEvent(pPath, 50);
    pDriver->DeclareEvent("The end", 50); // were it played, the driver could start it
    QorMenuSoundPlayer player;
    for (int iValue = 0; iValue <= 11; ++iValue) {
        SCOPED_TRACE(iValue);
        pDriver->ClearCalls();
        // Taken just before Play, so the checks measure growth: one more entry up to value 9, none
        // for 10 and 11.
        const size_t uStarted = pDriver->GetStartedEvents().size();
        const int iInstance = QorMenuSoundPlayer::Play(&player, QorGuiSound(iValue));
        const std::vector<std::string>& started = pDriver->GetStartedEvents();
        if (iValue <= 9) {
            EXPECT_NE(iInstance, 0);
            ASSERT_EQ(started.size(), uStarted + 1);
            EXPECT_EQ(started.back(), apPaths[iValue]);
        } else {
            EXPECT_EQ(iInstance, 0);
            EXPECT_EQ(started.size(), uStarted);
        }
    }
}
