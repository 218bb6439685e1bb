#include <gtest/gtest.h>

#include <filesystem>

#include "tests/game/profile/ProfileTestSupport.h"

using ProfileTest::RecordingEngine;

namespace {

class QorProfilePersistence : public ProfileTest::Fixture {};

} // namespace

// Statistics, progress and best times of one run come back in the next one, through the
// engine's own save tasks and files.
TEST_F(QorProfilePersistence, StatisticsAndBestTimesSurviveARestart)
{
    MakeRaceManager();
    {
        RecordingEngine engine;
        QorProfile* pProfile = MakeProfile(&engine);
        ASSERT_EQ(pProfile->Create(), 0);
        ASSERT_EQ(pProfile->SignInUser(0, u"Player"), 0); // no save yet: a fresh record
        pProfile->FlushTasks();
        ASSERT_EQ(pProfile->GetUserState(0), 2);
        engine.GetPlayerStats().AddStageWin(1);
        engine.GetPlayerStats().SetStageCompleted(3, 2);
        engine.GetProgressBytes()[10] = 0x11;
        QorProfile::CountOnlineRace(engine.GetOnlineRaceCounter());
        QorProfile::UpdateBestStageTime(pProfile->GetRecord().m_auBestTimes, 2, 5, 123456);
        ASSERT_EQ(pProfile->AutoSave(0, true), 0);
        pProfile->FlushTasks();
        EXPECT_TRUE(std::filesystem::exists(m_folder / "Save.sav"));
    }
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    EXPECT_EQ(engine.GetPlayerStats().GetStageWins(1), 0u); // a new run starts from zero
    ASSERT_EQ(pProfile->Create(), 0);
    ASSERT_EQ(pProfile->SignInUser(0, u"Player"), 0);
    pProfile->FlushTasks();
    ASSERT_EQ(pProfile->GetUserState(0), 2);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save.sav.bad")); // the save was usable
    EXPECT_EQ(engine.GetPlayerStats().GetStageWins(1), 1u);
    EXPECT_EQ(engine.GetPlayerStats().GetStageCompletedCount(), 1u);
    EXPECT_EQ(engine.GetProgressBytes()[10], 0x11);
    EXPECT_EQ(engine.GetOnlineRaceCounter(), 1u);
    EXPECT_EQ(pProfile->GetRecord().m_auBestTimes[5][2], 123456u);
}

// A save the game cannot use is reset by the engine and kept aside, not lost.
TEST_F(QorProfilePersistence, AnUnusableSaveIsKeptAsideAndTheDataReset)
{
    MakeRaceManager();
    {
        RecordingEngine engine;
        QorProfile* pProfile = MakeProfile(&engine);
        pProfile->SignInUser(0, u"Player");
        pProfile->FlushTasks();
        pProfile->GetRecord().m_Career.m_uState = 3; // a state no save may hold
        pProfile->GetRecord().m_auBestTimes[0][0] = 1000;
        pProfile->AutoSave(0, true);
        pProfile->FlushTasks();
    }
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    pProfile->SignInUser(0, u"Player");
    pProfile->FlushTasks();
    EXPECT_EQ(pProfile->GetUserState(0), 2);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Save.sav.bad"));
    EXPECT_EQ(pProfile->GetRecord().m_auBestTimes[0][0], 0u);
    EXPECT_EQ(pProfile->GetRecord().m_Career.m_uState, 0);
}
