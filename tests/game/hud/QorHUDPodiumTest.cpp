// The podium screens over the HUD root scene, a career record of our own and the sample game
// data: the rally podium's title by morale and its place animation, the season podium's
// title lines and its row of rally plates.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "support/MakeRaceManager.h"

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudTextLabel;

namespace {

// Each test writes a career record into the active profile, calls one of the static podium calls
// of QorHUD, then reads labels, animations and plates back from the scene. Profile, race manager
// and locale are shared state that SetUp installs before the HUD is built, because the static
// calls take no arguments and must find them there. Records and played labels carry over between
// the cases of one test, so a case sets or clears what it depends on. The texts below word each
// title differently, so the title on screen shows which key was picked.
constexpr const char* kTexts = "RALLY_END_GOOD_MORAL = Good morale after %ls, next %ls\n"
                               "RALLY_END_BAD_MORAL = Bad morale after %ls, next %ls\n"
                               "RALLY_END_GOOD_MORAL_LAST = Good morale, the season ends at %ls\n"
                               "RALLY_END_BAD_MORAL_LAST = Bad morale, the season ends at %ls\n"
                               "SEASON_END_CHAMPION_CATEGORY = Champion of %ls\n"
                               "SEASON_END_PODIUM_CATEGORY = On the podium of %ls\n"
                               "SEASON_END_CHAMPION_MANUFACTURER = Manufacturers' champion of %ls\n"
                               "SEASON_END_CHAMPION_TEAM = Teams' champion of %ls\n"
                               "SEASON_END_PODIUM_MANUFACTURER = Manufacturers' podium of %ls\n"
                               "SEASON_END_PODIUM_TEAM = Teams' podium of %ls\n"
                               "CATEGORIES_LONG_QOR1 = Q1\n"
                               "CATEGORIES_LONG_QOR2 = Q2\n"
                               "CATEGORIES_LONG_JQOR = JQ\n";

// The HUD is held by m_pHud itself and is not added to its actor as a component, so resetting that
// pointer is what destroys it. The actor comes from the fixture's own factory, which is declared
// before m_pHud and so outlives it.
class QorHUDPodiumTest : public ::testing::Test {
protected:
    // The order matters: the sample data comes first, the race manager must exist before its mode
    // is set, and the root scene is loaded before BuildPodium works on it. A failed ASSERT here
    // skips the test body, while TearDown still runs.
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        Brenmor::Core::LocaleManager::ResetInstance();
        ASSERT_EQ(Brenmor::Core::LocaleManager::GetInstance()->ParseText(kTexts, "podium texts"), 0);
        QMUGuiManager::ResetInstance();
        m_pRaceManager = TestSupport::MakeRaceManager();
        m_pRaceManager->m_GameMode = QorGameMode::MODE_CAREER;
        m_engine.SetProfile(std::make_unique<QorProfile>());
        m_pHud = std::make_unique<QorHUD>(*m_factory.CreateActor(Brenmor::StringId("Hud")), m_desc);
        m_pHud->m_pHudRoot = new FlashRenderer();
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile("DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS", "Hud"), 0);
        ASSERT_EQ(m_pHud->BuildPodium(), 0);
    }
    void TearDown() override
    {
        // The HUD goes first, so that its scene nodes are released while the race manager, the GUI
        // manager and the resource managers still exist.
        m_pHud.reset();
        m_pRaceManager.Reset();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    int Team(const char* pName) const
    {
        // An unknown name is reported with EXPECT, since gtest's ASSERT macros cannot be used in a
        // function that returns a value; the test then goes on with the negative index.
        const int iTeam = m_pRaceManager->GetTeamFactory().IndexOfName(pName);
        EXPECT_GE(iTeam, 0) << pName;
        return iTeam;
    }
    // A valid career record of a player who drives for the team, at the start of rally 2.
    QorCareerData& Record(int iTeam, uint8_t uState)
    {
        // This is a reference into the profile, not a copy, and only the fields below are written.
        // Results and manufacturer totals from an earlier call stay in place, so a test that must
        // not see them assigns a new QorCareerData first.
        QorCareerData& record = QorProfile::Get()->GetRecord().m_Career;
        record.m_uState = uState;
        record.m_PlayerInfo.m_uNationality = 23;
        record.m_PlayerInfo.m_uReservedSelector = 0;
        // With 2 as the current rally, the last one played is index 1, which is where the place
        // test puts its stage times.
        record.m_uCurrentRally = 2;
        record.m_uCurrentSpecial = 0;
        record.m_Contract.m_uTeamIndex = static_cast<uint8_t>(iTeam);
        record.m_Contract.m_uMorale = 50;
        record.m_Contract.m_CarState.m_uCarIndex = 0;
        for (QorCareerPerson* pPerson : {&record.m_Contract.m_CoDriver, &record.m_Contract.m_ChiefMechanic}) {
            pPerson->m_uFirstNameIndex = 1;
            pPerson->m_uLastNameIndex = 1;
            pPerson->m_uNationality = 23;
            pPerson->m_uIsWoman = 0;
            pPerson->m_uMentality = 1;
            pPerson->m_uSkill = 1;
        }
        // The check runs with morale 50; callers that change morale or results do so on the
        // returned reference, after it.
        EXPECT_TRUE(record.IsValid());
        return record;
    }
    std::string Text(const char* pPath) const
    {
        // A missing node and a node that is not a label both end as a null pointer here, so a
        // wrong path shows up as "<missing>" in the failed comparison instead of crashing the
        // test.
        const auto* pLabel = dynamic_cast<const HudTextLabel*>(m_pHud->m_pHudRoot->GetChild(pPath));
        return pLabel ? pLabel->GetTextUtf8() : "<missing>";
    }
    FlashRenderer* Podium() const { return m_pHud->m_pHudRoot->GetSymbol("Element_Podium"); }

    Brenmor::Game::GameEngine m_engine;
    QorCareerManager m_career;
    Brenmor::GameServices::ObjectFactory m_factory;
    Brenmor::GameServices::CreationDesc m_desc;
    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
    std::unique_ptr<QorHUD> m_pHud;
};

} // namespace

// Morale 49 is bad, 50 good; more rallies to come name the next one, the last does not.
TEST_F(QorHUDPodiumTest, RallyPodiumTitleByMorale)
{
    // Both sides of the morale limit are tried in both states. Each expected text stops where the
    // first %ls would be filled in, so the cases do not depend on rally names.
    const struct {
        uint8_t uState;
        uint8_t uMorale;
        const char* pStart;
    } cases[] = {
        {QorCareerData::Podium, 49, "Bad morale after "},
        {QorCareerData::Podium, 50, "Good morale after "},
        {QorCareerData::SeasonPodium, 49, "Bad morale, the season ends at "},
        {QorCareerData::SeasonPodium, 50, "Good morale, the season ends at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.uState) + " morale " + std::to_string(c.uMorale));
        Record(Team("Team_QOR_01"), c.uState).m_Contract.m_uMorale = c.uMorale;
        QorHUD::ShowRallyPodium();
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // "starts with" test; a title containing the words further on would fail.
        EXPECT_EQ(Text("TXT_Podium").rfind(c.pStart, 0), 0u) << Text("TXT_Podium");
        EXPECT_EQ(m_pHud->m_pHudRoot->GetCurrentLabel(), "podium");
        EXPECT_EQ(m_pHud->m_pHudRoot->GetParent(), QMUGuiManager::GetInstance()->GetHudRootNode());
    }
}

// The place in the last rally played picks the place animation; the plates are that rally's.
TEST_F(QorHUDPodiumTest, RallyPodiumPlaceAnimation)
{
    const int iPlayerTeam = Team("Team_QOR_01");
    QorCareerData& record = Record(iPlayerTeam, QorCareerData::Podium);
    const int iRally = 1; // the rally before the record's current one, any rally for a QOR team
    // every other QOR rival of the season drives the rally in 200 s + 1 s per rival
    uint32_t uTime = 200000;
    int iRivals = 0;
    // The count is cast to int before 4 is taken off, so a small count gives a negative bound and
    // no passes, where unsigned arithmetic would wrap to a huge one.
    for (int iTeam = 0; iTeam < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4; ++iTeam) {
        const TeamData* pTeam = m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        if (pTeam->m_eCategory != 0 || !TeamData::TakesPartInRally(iRally, *pTeam))
            continue;
        // Only the first special gets a time, for the rivals here and for the player below, so the
        // ranking rests on that single stage.
        record.m_aTeamResults[iTeam].m_aRallies[iRally].m_aSpecials[0].m_uTime = uTime;
        uTime += 1000;
        ++iRivals;
    }
    // Place 4 needs three faster times, 200000, 201000 and 202000; the fourth, 203000, keeps the
    // player from simply being last.
    ASSERT_GE(iRivals, 4);
    // Against rival times of 200000, 201000 and 202000, a player at 200500 has one ahead and is
    // second. At 201000 the equal rival counts as ahead too, which gives third, and 202500 has
    // three ahead, which gives fourth.
    const struct {
        uint32_t uPlayerTime;
        const char* pPlace;
        const char* pAnimation;
    } cases[] = {
        {199000, "1", "place_first"},
        {200500, "2", "place_second"},
        {201000, "3", "place_third"}, // a tie goes to the rival
        {202500, "4", "place_others"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pPlace);
        // The player's own results are in the last slot, apart from those indexed by team, and
        // each case overwrites the time of the one before.
        record.m_aTeamResults[QorCareerData::kSlotCount - 1].m_aRallies[iRally].m_aSpecials[0].m_uTime = c.uPlayerTime;
        QorHUD::ShowRallyPodium();
        EXPECT_EQ(Text("Element_Podium.TXT_Place"), c.pPlace);
        ASSERT_NE(Podium(), nullptr);
        EXPECT_EQ(Podium()->GetCurrentLabel(), c.pAnimation);
        const auto& played = Podium()->GetPlayedLabels();
        ASSERT_GE(played.size(), 2u);
        // The played labels pile up over the cases, so only the last two matter: "idle_start" has
        // to come directly before the place animation on every showing. The size check above keeps
        // the subtraction from wrapping.
        EXPECT_EQ(played[played.size() - 2], "idle_start");
    }
    const auto* pPlate = dynamic_cast<const Brenmor::Graphics::HudPanel*>(
        m_pHud->m_pHudRoot->GetChild("PlatesL")->GetChildren().at(0).Get());
    ASSERT_NE(pPlate, nullptr);
    std::string sRally = std::string(m_pRaceManager->GetRallyDataByIndex(iRally)->GetName().c_str()) + ".ptx";
    std::string sPath = pPlate->GetTexturePath();
    // Both names are lowered because the rally's name and the texture path may differ in case. The
    // cast to unsigned char is needed since tolower is undefined for negative char values.
    for (std::string* pText : {&sRally, &sPath})
        for (char& ch : *pText)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The leading slash ties the match to the whole file name, so a longer name that merely ends
    // the same way does not pass.
    EXPECT_NE(sPath.find("/" + sRally), std::string::npos) << sPath;
}

// The season podium's title: the drivers' line, then for QOR and QOR2 the manufacturers' line.
TEST_F(QorHUDPodiumTest, SeasonPodiumTitleLines)
{
    const struct {
        const char* pCase;
        const char* pTeam;
        uint32_t uPlayerPoints;   // the other drivers have none
        bool bManufacturerFirst;  // the team's maker leads the manufacturers
        const char* pTitle;
        const char* pPlace;
    } cases[] = {
        {"category 2: no manufacturer line", "Team_JQOR_01", 25, true, "Champion of JQ", "1"},
        {"QOR champion and manufacturers' champion", "Team_QOR_01", 25, true,
         "Champion of Q1\n\nManufacturers' champion of Q1", "1"},
        {"QOR2 champion and teams' champion", "Team_QOR2_01", 25, true, "Champion of Q2\n\nTeams' champion of Q2", "1"},
        {"fourth, first of the manufacturers: only that line", "Team_QOR_01", 0, true,
         "Manufacturers' champion of Q1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pCase);
        // Starting from an empty record removes the points and manufacturer totals of the previous
        // case, which Record would leave standing and which would change who leads.
        QorProfile::Get()->GetRecord().m_Career = QorCareerData();
        const int iTeam = Team(c.pTeam);
        QorCareerData& record = Record(iTeam, QorCareerData::SeasonPodium);
        record.m_aTeamResults[QorCareerData::kSlotCount - 1].m_aRallies[0].m_uPoints = c.uPlayerPoints;
        // With 0 points against three rivals on 10, the player is fourth and earns no drivers'
        // line, so the manufacturers' line has to stand alone.
        if (c.uPlayerPoints == 0) {
            // three rivals of the championship ahead of the player
            int iAhead = 0;
            const int eCategory = m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam))->m_eCategory;
            for (int i = 0; i < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4 && iAhead < 3; ++i)
                if (m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(i))->m_eCategory == eCategory) {
                    record.m_aTeamResults[i].m_aRallies[0].m_uPoints = 10;
                    ++iAhead;
                }
            ASSERT_EQ(iAhead, 3);
        }
        const TeamData* pTeam = m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
        const int iGroup = m_pRaceManager->GetTeamGroupIndex(pTeam->m_eCategory, pTeam);
        // A negative group index must not reach the array. The other totals are zero in the fresh
        // record, so 43 is enough to lead.
        if (c.bManufacturerFirst && iGroup >= 0)
            record.m_aManufacturers[pTeam->m_eCategory][iGroup].m_uTotal = 43;
        QorHUD::ShowSeasonPodium();
        EXPECT_EQ(Text("TXT_Podium"), c.pTitle);
        if (c.pPlace)
            EXPECT_EQ(Text("Element_Podium.TXT_Place"), c.pPlace);
        else
            EXPECT_EQ(Podium()->GetCurrentLabel(), "place_others");
    }
}

// The season's row: a plate per rally the team drove, each with the player's place; in a
// career a QOR team gets every rally of the factory.
TEST_F(QorHUDPodiumTest, SeasonRowOfRallyPlates)
{
    const struct {
        const char* pTeam;
        uint32_t uRallyMask; // 0: the team's own
        size_t uPlates;
    } cases[] = {
        {"Team_QOR_01", 0, m_pRaceManager->GetRallyCount()},
        {"Team_QOR_01", 0x7, m_pRaceManager->GetRallyCount()}, // a career QOR team drives every rally
        {"Team_JQOR_01", 0, 8},                                // its rallies in TEAMS.CFG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pTeam) + " mask " + std::to_string(c.uRallyMask));
        // The mask is changed in the race manager's own team data, hence the const_cast, and it is
        // put back at the end of the pass so that later passes read the team's own value.
        auto* pTeam = const_cast<TeamData*>(m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(Team(c.pTeam))));
        const uint32_t uOwnMask = pTeam->m_uRallyMask;
        if (c.uRallyMask)
            pTeam->m_uRallyMask = c.uRallyMask;
        Record(Team(c.pTeam), QorCareerData::SeasonPodium);
        QorHUD::ShowSeasonPodium();
        Brenmor::Graphics::HudStack* pStack = m_pHud->m_podium.pSeasonStack.Get();
        ASSERT_NE(pStack, nullptr);
        EXPECT_EQ(pStack->GetChildren().size(), c.uPlates);
        EXPECT_EQ(pStack->GetParent(), m_pHud->m_pHudRoot->GetChild("Stripe"));
        ASSERT_FALSE(pStack->GetChildren().empty());
        const auto* pPosition = dynamic_cast<const HudTextLabel*>(pStack->GetChildren().front()->GetChild("TXT_Position"));
        ASSERT_NE(pPosition, nullptr);
        EXPECT_FALSE(pPosition->GetTextUtf8().empty());
        pTeam->m_uRallyMask = uOwnMask;
    }

    // the row runs left and starts over once it is out of the screen
    Brenmor::Graphics::HudStack* pStack = m_pHud->m_podium.pSeasonStack.Get();
    // Half a second moves the row by 50, a speed of 100 units per second to the left, and the
    // height of 10 must not change.
    m_pHud->ScrollSeasonRallies(0.5f);
    EXPECT_FLOAT_EQ(pStack->GetPosition().vOffset.x, -50.f);
    EXPECT_FLOAT_EQ(pStack->GetPosition().vOffset.y, 10.f);
    const float fWidth = pStack->Layout();
    ASSERT_GT(fWidth, 0.f);
    // The row is already at -50, so the step covers the rest of the way to -1920 - fWidth / 2. For
    // a width of 800 that is 22.7 s, or 2270 units, ending at -2320.
    m_pHud->ScrollSeasonRallies((1920.f + fWidth / 2.f - 50.f) / 100.f);
    EXPECT_NEAR(pStack->GetPosition().vOffset.x, -1920.f - fWidth / 2.f, 0.01f) << "its end is still on the screen";
    // Another full width would take the row to -1920 - 1.5 * fWidth, beyond the point where it
    // restarts, so the offset returns to exactly 0.
    m_pHud->ScrollSeasonRallies(fWidth / 100.f);
    EXPECT_FLOAT_EQ(pStack->GetPosition().vOffset.x, 0.f);

    m_pHud->HidePodium();
    EXPECT_EQ(pStack->GetParent(), nullptr);
    // If the detached row still moved, this second would take it to -100.
    m_pHud->ScrollSeasonRallies(1.f);
    EXPECT_FLOAT_EQ(pStack->GetPosition().vOffset.x, 0.f) << "a row off the screen stays still";
}
