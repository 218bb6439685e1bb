// The career's page of the developer debug menu: what each entry accepts, writes and saves.
#include <gtest/gtest.h>

#include <algorithm>

#include "QorCareerManagerTestFixture.h"
#include "game/career/QorCareerDebugMenu.h"
#include "platform/debug/MenuDebug.h"

using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

namespace {

// The entries work on mirrors of the career record. SyncDebugMenu brings the mirrors up to date
// with the record, and changing an entry either writes the record or puts the old value back. A
// test that sets a record field directly therefore has to sync before it uses the entry of that
// field.
class QorCareerDebugMenuTest : public CareerTest::Fixture {
protected:
    MenuDebugEntry& Entry(const char* pDirectory, const char* pName)
    {
        MenuDebugEntry* pEntry = MenuDebug::FindEntry({"QOR", pDirectory, pName});
        EXPECT_NE(pEntry, nullptr) << pDirectory << "/" << pName;
        return *pEntry;
    }
    // A player of the first junior team at the headquarters of rally iRally, mirrors refreshed.
    void AtHeadQuarters(int iRally = 0)
    {
        m_iTeam = FirstTeamOf(QorChampionships::JQOR);
        // The record has to be in place before the sync, which takes its values from it.
        CareerRecord(m_iTeam, QorCareerState::HeadQuarters, static_cast<uint8_t>(iRally));
        m_career.SyncDebugMenu();
    }
    int m_iTeam = 0;
};

TEST_F(QorCareerDebugMenuTest, LocationMovesOnlyToANeighbouringStateAndSaves)
{
    AtHeadQuarters();
    MenuDebugEntry& location = Entry("Career", "Location");
    EXPECT_STREQ(location.GetEnumName(), "HeadQuarters");
    const uint32_t uSaves = m_career.GetAutoSaveCount();

    // The cases run in order on one record, each starting from the state the one before left. The
    // refused jump stays at 6, which is why the last case can step back to 5.
    struct Case { int iTo; int iExpected; bool bSaved; } const kCases[] = {
        {QorCareerState::MotorHome, QorCareerState::MotorHome, true},       // 5 -> 6
        {QorCareerState::Special, QorCareerState::MotorHome, false},        // 6 -> 8 is a jump
        {QorCareerState::HeadQuarters, QorCareerState::HeadQuarters, true}, // 6 -> 5
    };
    uint32_t uExpectedSaves = uSaves;
    for (const Case& c : kCases) {
        location.SetEnumIndex(static_cast<uint32_t>(c.iTo));
        uExpectedSaves += c.bSaved ? 1 : 0;
        EXPECT_EQ(Career().m_uState, c.iExpected) << "to " << c.iTo;
        // After a refusal the entry has to show the record's state again, not the one asked for.
        EXPECT_EQ(location.GetEnumName(), std::string(QorCareerState::GetName(c.iExpected)));
        EXPECT_EQ(m_career.GetAutoSaveCount(), uExpectedSaves);
    }
}

TEST_F(QorCareerDebugMenuTest, CurrentRallyStepsToTheTeamsNextRallyWithALevel)
{
    AtHeadQuarters();
    // the rally the calendar would drive next: the team takes part and it has a level
    int iExpected = -1;
    // The search starts at 1 because the record is at rally 0. Rallies without a level or without
    // the team are passed over, so a single step may raise the index by more than one.
    for (int i = 1; i < static_cast<int>(m_pRaceManager->GetRallyCount()) && iExpected < 0; ++i)
        if (!Rally(i).m_sLevel.empty() && TeamData::TakesPartInRally(i, Team(m_iTeam)))
            iExpected = i;
    ASSERT_GT(iExpected, 0) << "the sample junior team drives a second rally";
    // Neither value is 0, so that the step can be seen to clear both.
    Career().m_uCurrentSpecial = 1;
    Career().m_uRestartsUsed = 2;

    Entry("Career", "Current Rally").Step(+1);
    EXPECT_EQ(Career().m_uCurrentRally, iExpected);
    EXPECT_EQ(Career().m_uCurrentSpecial, 0);
    EXPECT_EQ(Career().m_uRestartsUsed, 0);

    // nothing before the first rally: the value goes back
    m_career.SyncDebugMenu();
    Career().m_uCurrentRally = 0;
    m_career.SyncDebugMenu();
    const uint32_t uSaves = m_career.GetAutoSaveCount();
    Entry("Career", "Current Rally").SetEnumIndex(2); // a jump of two
    EXPECT_EQ(Career().m_uCurrentRally, 0);
    // The entry's own value has to return to 0 as well, or the menu would show a rally the record
    // is not at.
    EXPECT_EQ(Entry("Career", "Current Rally").GetEnumPointer()->GetIntValue(), 0);
    EXPECT_EQ(m_career.GetAutoSaveCount(), uSaves);
}

TEST_F(QorCareerDebugMenuTest, CurrentSpecialStaysWithinThePlaylist)
{
    AtHeadQuarters();
    const int iSpecials = static_cast<int>(Rally(0).m_aPlaylist.size());
    // Special 1 has to exist for the first change below to be legal.
    ASSERT_GE(iSpecials, 2);
    Career().m_uRestartsUsed = 1;
    MenuDebugEntry& special = Entry("Career", "Current Special");
    special.SetInt(1);
    EXPECT_EQ(Career().m_uCurrentSpecial, 1);
    EXPECT_EQ(Career().m_uRestartsUsed, 0);
    special.SetInt(3); // two at once
    EXPECT_EQ(Career().m_uCurrentSpecial, 1);
    EXPECT_EQ(special.GetInt(), 1);
    // Puts the record on the last special. With a playlist of two that is index 1, and the attempt
    // to set 2 must leave it there.
    Career().m_uCurrentSpecial = static_cast<uint8_t>(iSpecials - 1);
    m_career.SyncDebugMenu();
    special.SetInt(iSpecials); // past the playlist
    EXPECT_EQ(Career().m_uCurrentSpecial, iSpecials - 1);
}

TEST_F(QorCareerDebugMenuTest, TeamEntriesSignTheTeamWithTheChosenCrew)
{
    AtHeadQuarters();
    const int iOther = FirstTeamOf(QorChampionships::QOR2);
    // The morale and the crew are chosen first, because picking the team at the end signs a
    // contract that takes them over.
    Entry("Team", "Morale").SetInt(33);
    Entry("Team", "Team Mentality").SetEnumIndex(QorMentality::Reliable);
    Entry("Team", "Copilot Mentality").SetEnumIndex(QorMentality::Aggressive);
    Entry("Team", "Mechanic Skill").SetEnumIndex(QorSkillLevel::Expert);
    Entry("Team", "Player Team").SetEnumIndex(static_cast<uint32_t>(iOther));
    const QorContractTeam& contract = Career().m_Contract;
    EXPECT_EQ(contract.m_uTeamIndex, iOther);
    EXPECT_EQ(contract.m_uMorale, 33); // not the 70 of a fresh contract
    EXPECT_EQ(contract.m_ChiefMechanic.m_uMentality, QorMentality::Reliable);
    EXPECT_EQ(contract.m_CoDriver.m_uMentality, QorMentality::Aggressive);
    EXPECT_EQ(contract.m_ChiefMechanic.m_uSkill, QorSkillLevel::Expert);
}

TEST_F(QorCareerDebugMenuTest, DamagesStartAtAFifthAndWriteTheRecord)
{
    // Checked before AtHeadQuarters, whose sync would refresh the mirrors from the record.
    for (int i = 0; i < QorCareerDebugMirrors::kPartCount; ++i)
        EXPECT_FLOAT_EQ(m_career.GetDebugMirrors().m_afDamages[i], 0.2f);
    AtHeadQuarters();
    Entry("Damage", "Gearbox").SetFloat(0.7f);
    EXPECT_FLOAT_EQ(Career().m_Contract.m_CarState.m_afPartDamages[2], 0.7f);
    Entry("Damage", "Randomize").Activate();
    // The values are random, so only their range can be checked.
    for (float fDamage : Career().m_Contract.m_CarState.m_afPartDamages) {
        EXPECT_GE(fDamage, 0.f);
        EXPECT_LE(fDamage, 1.f);
    }
}

TEST_F(QorCareerDebugMenuTest, RecordValuesShowOnlyFromTheHeadQuartersOn)
{
    const int iTeam = FirstTeamOf(QorChampionships::JQOR);
    // In this state the sync still shows the location, but the morale stays 0 although the record
    // holds 55.
    CareerRecord(iTeam, QorCareerState::ChooseContract);
    Career().m_Contract.m_uMorale = 55;
    m_career.SyncDebugMenu();
    EXPECT_STREQ(Entry("Career", "Location").GetEnumName(), "ChooseContract");
    EXPECT_EQ(Entry("Team", "Morale").GetInt(), 0);
    Career().m_uState = QorCareerState::HeadQuarters;
    m_career.SyncDebugMenu();
    EXPECT_EQ(Entry("Team", "Morale").GetInt(), 55);
}

TEST_F(QorCareerDebugMenuTest, UnlockAllLessonsOpensEveryLesson)
{
    Entry("RallySchool", "Unlock all lessons").Activate();
    EXPECT_EQ(Save().m_uLessonsUnlocked, 255);
}

TEST_F(QorCareerDebugMenuTest, PlayerFirstSeasonTimesWinEverySpecialByASecond)
{
    AtHeadQuarters();
    Entry("Career", "Generate Season Times Player first").Activate();
    int iSpecialsChecked = 0;
    // A team's results hold 13 rallies, so the loop stops there even if the data has more.
    for (int iRally = 0; iRally < static_cast<int>(m_pRaceManager->GetRallyCount()) && iRally < 13; ++iRally) {
        for (int iSpecial = 0; iSpecial < static_cast<int>(Rally(iRally).m_aPlaylist.size()); ++iSpecial) {
            const auto classification =
                Career().BuildSpecialClassification(iRally, iSpecial, QorCareerData::kAllChampionships);
            std::vector<uint32_t> rivals;
            uint32_t uPlayer = 0;
            // Rivals with a key of 0 are left out, since a 0 would otherwise be taken for the
            // fastest time.
            for (const auto& entry : classification) {
                if (entry.iSlot == QorCareerData::kPlayerSlot)
                    uPlayer = entry.uKey;
                else if (entry.uKey > 0)
                    rivals.push_back(entry.uKey);
            }
            if (rivals.empty())
                continue;
            // Times are in milliseconds: if the best rival needs 184000, the player must have
            // 183000.
            EXPECT_EQ(uPlayer + 1000, *std::min_element(rivals.begin(), rivals.end())) << iRally << "/" << iSpecial;
            ++iSpecialsChecked;
        }
    }
    // Guards against a pass in which every special was skipped for lack of rivals.
    EXPECT_GT(iSpecialsChecked, 0);
}

} // namespace
