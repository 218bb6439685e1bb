// The team selection on the sample teams: categories, teams (or makers) and crews listed by
// championship, content locks and cars not yet installed, the crew the owner receives, the
// car the preview is asked for and the crew panel.
#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"
#include "support/SubmenuOwner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Brenmor;
using TestSupport::CountingCallback;

namespace {

using TestOwner = TestSupport::SubmenuOwner;

// The owner's validate callback: what it reads from the submenu when it runs.
class ChosenCrew : public CallbackBase {
public:
    ChosenCrew(const QorTeamSelectionSubmenu& submenu, const TeamData*& pChosen) : m_submenu(submenu), m_pChosen(pChosen) {}
    size_t SizeOf() const override { return sizeof(ChosenCrew); }
    int Invoke() override
    {
        m_pChosen = m_submenu.GetSelectedCrew();
        return 0;
    }

private:
    const QorTeamSelectionSubmenu& m_submenu;
    const TeamData*& m_pChosen;
};

class TeamSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        m_pScene = new Graphics::FlashRenderer();
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/paged_submenu.fls", "TeamList"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
        m_pPreview = std::make_unique<QorMenuCarPreview>();
        m_submenu.SetCarPreview(m_pPreview.get());
    }
    void TearDown() override
    {
        m_submenu.SetCarPreview(nullptr);
        m_pPreview.reset();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Core::LuaScript::ResetInstance();
        TestSupport::ReleaseMenuServices(m_pRaces);
    }

    void Create()
    {
        ASSERT_EQ(m_submenu.Create(&m_owner, m_pScene.Get()), 0);
        m_submenu.SetCallbacks(CallbackPtr(new ChosenCrew(m_submenu, m_pChosen)), nullptr, nullptr, nullptr);
    }
    // Content locks from a settings text, as the application reads them at start-up.
    static void Locks(const char* pSettings)
    {
        Core::LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
        Core::LuaScript* pLua = Core::LuaScript::GetInstance();
        ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
        ASSERT_EQ(pLua->DoString(pSettings, "=settings"), 0);
        ASSERT_EQ(QorContentLockManager::Create(), 0);
    }
    const TeamData* Team(const char* pName) const
    {
        const TeamData* pTeam = m_pRaces->GetTeamFactory().Find(StringId(pName));
        EXPECT_NE(pTeam, nullptr) << pName;
        return pTeam;
    }
    void Open()
    {
        m_owner.SetActiveSubmenu(&m_submenu);
        Frames(30);
        m_uSoundsBefore = Audio::AudioDriver::GetInstance()->GetStartedEvents().size();
    }
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            QMUGuiManager::GetInstance()->Update(1.f / 30.f);
            if (QorMenuSoundPlayer::s_pInstance)
                QorMenuSoundPlayer::s_pInstance->StopAll();
        }
    }
    size_t SoundsSinceOpen() const
    {
        return Audio::AudioDriver::GetInstance()->GetStartedEvents().size() - m_uSoundsBefore;
    }
    int Choice(int iLine) const { return m_submenu.GetLine(iLine)->m_iSelectedChoice; }
    std::vector<std::string> Championships() const
    {
        std::vector<std::string> names;
        for (const auto& category : m_submenu.GetCategories())
            names.push_back(category.sShortName);
        return names;
    }
    std::string PanelText(const char* pPath) const
    {
        auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(m_submenu.GetInfoPanel()->GetChild(pPath));
        return pLabel ? pLabel->GetTextUtf8() : "<missing>";
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_soundPlayer;
    TestOwner m_owner;
    QorTeamSelectionSubmenu m_submenu;
    Graphics::FlashRendererPtr m_pScene;
    std::unique_ptr<QorMenuCarPreview> m_pPreview;
    const TeamData* m_pChosen = nullptr;
    size_t m_uSoundsBefore = 0;
};

} // namespace

// The sample data: QOR teams by team name, the lower championships by car maker, each in the
// race manager's order, which is the factory's: the crews' element names in byte order
// ("Team_03" < "Team_40" < "Team_JQOR_01" < "Team_QOR2_01" < "Team_QOR_01"), not the file's.
TEST_F(TeamSelectionTest, CategoriesListTeamsAndMakersInTheFactoryOrder)
{
    Create();
    ASSERT_EQ(Championships(), (std::vector<std::string>{"QOR", "QOR2", "JQOR"}));
    const auto& categories = m_submenu.GetCategories();
    EXPECT_EQ(categories[0].sTeamLineTitleKey, "QOR_TEAM");
    EXPECT_EQ(categories[1].sTeamLineTitleKey, "CARWORDS_MANUFACTURER");
    // Team_03 is the first QOR crew by name: its team TEAM_PRIVATE02 comes first, holding
    // Team_03 and Team_QOR_03; TEAM_PRIVATE01 (Team_QOR_01, Team_QOR_02) is eighth.
    ASSERT_EQ(categories[0].aGroups.size(), 9u);
    EXPECT_EQ(categories[0].aTeamChoices[0].m_sTexture, "TEAM_PRIVATE02");
    EXPECT_EQ(categories[0].aGroups[0].aCrews, (std::vector<const TeamData*>{Team("Team_03"), Team("Team_QOR_03")}));
    EXPECT_EQ(categories[0].aTeamChoices[7].m_sTexture, "TEAM_PRIVATE01");
    EXPECT_EQ(categories[0].aGroups[7].aCrews,
              (std::vector<const TeamData*>{Team("Team_QOR_01"), Team("Team_QOR_02")}));
    // QOR2: Subaru first (its first crew, Team_20, comes first), then the Mini.
    ASSERT_EQ(categories[1].aTeamChoices.size(), 2u);
    EXPECT_EQ(categories[1].aTeamChoices[0].m_sTexture, "LOGO_SUBARU");
    EXPECT_EQ(categories[1].aTeamChoices[1].m_sTexture, "LOGO_BMW_MINI");
    EXPECT_EQ(categories[2].aTeamChoices[0].m_sTexture, "LOGO_CITROEN");
    EXPECT_EQ(categories[2].aTeamChoices[1].m_sTexture, "LOGO_RENAULT");
    // A crew's choice carries its team value and its driver's button: the first Renault
    // crew is Team_41 (team value 41).
    const QorPagedSubmenu::Choice& crew = categories[2].aGroups[1].aCrewChoices[0];
    EXPECT_EQ(categories[2].aGroups[1].aCrews[0], Team("Team_41"));
    EXPECT_EQ(crew.m_iValue, 41);
    EXPECT_EQ(crew.m_sSkinset, QorTeamSelectionSubmenu::kCrewButtons);
}

// Paging the category wraps; the team and crew lines follow the category each time.
TEST_F(TeamSelectionTest, PagingCategoriesWrapsAndRefillsTeamsAndCrews)
{
    Create();
    m_submenu.SelectTeam(Team("Team_JQOR_02"));
    Open();
    EXPECT_EQ(Choice(0), 2);
    EXPECT_EQ(Choice(1), 1); // Renault
    EXPECT_EQ(m_submenu.GetSelectedCrew(), Team("Team_JQOR_02"));

    m_submenu.MoveRight(); // JQOR -> QOR: wraps
    EXPECT_EQ(Choice(0), 0);
    EXPECT_EQ(Choice(1), 0);
    EXPECT_EQ(Choice(2), 0);
    EXPECT_EQ(m_submenu.GetSelectedCrew(), Team("Team_03")); // first crew of the first team
    EXPECT_EQ(m_submenu.GetLine(1)->m_aChoices.size(), m_submenu.GetCategories()[0].aGroups.size());

    m_submenu.MoveLeft(); // QOR -> JQOR: wraps back
    EXPECT_EQ(Choice(0), 2);
    EXPECT_EQ(m_submenu.GetSelectedCrew(), Team("Team_40")); // first Citroen crew
    EXPECT_EQ(SoundsSinceOpen(), 2u);
}

// The crew on the cursor is what the owner's validate callback reads; the preview is asked
// for that crew's car and the panel shows the crew and its car's figures.
TEST_F(TeamSelectionTest, ValidatedCrewIsTheOneShownAndPreviewed)
{
    Create();
    const TeamData* pTeam = Team("Team_QOR2_01");
    m_submenu.SelectTeam(pTeam);
    Open();
    EXPECT_EQ(Choice(0), 1);
    EXPECT_EQ(Choice(1), 0); // Subaru
    EXPECT_EQ(m_pPreview->GetPendingCar().pCar, pTeam->m_pCar);
    EXPECT_FALSE(m_pPreview->IsUnavailable());
    EXPECT_EQ(PanelText("Information_Equipe_Pilote.TXT_Pilote_Info"), "Celyn Marrow");
    EXPECT_EQ(PanelText("Information_Equipe_Vehicule.TXT_Puissance_Info"), "300");
    EXPECT_EQ(PanelText("Information_Equipe_Vehicule.TXT_Couple_Info").rfind("400 nm (4000 ", 0), 0u);

    m_submenu.MoveDown();
    m_submenu.MoveDown(); // the crew line
    m_submenu.MoveRight();
    Frames(30);
    const TeamData* pNext = m_submenu.GetSelectedCrew();
    ASSERT_NE(pNext, nullptr);
    EXPECT_NE(pNext, pTeam);
    EXPECT_EQ(m_pPreview->GetPendingCar().sDriverLastName, pNext->m_sDriverLastName);

    m_submenu.Validate();
    Frames(30);
    EXPECT_EQ(m_pChosen, pNext);
    EXPECT_FALSE(m_submenu.IsOpen());
}

// Locks listing teams of the two lower championships only: two categories, a QOR2 crew
// sits in category 0; a maker whose crews are all locked is not offered.
TEST_F(TeamSelectionTest, ContentLocksLeaveOutChampionshipsAndMakers)
{
    // Team value 20 is named eTeamQorPromoter in the enumeration.
    Locks("ContentLocks = { AvailableTeams = { QorTeamDriversId.eTeam12, QorTeamDriversId.eTeamQorPromoter,\n"
          "  QorTeamDriversId.eTeam30 } }");
    Create();
    ASSERT_EQ(Championships(), (std::vector<std::string>{"QOR2", "JQOR"}));
    m_submenu.SelectTeam(Team("Team_20"));
    EXPECT_EQ(Choice(0), 0);
    EXPECT_EQ(m_submenu.GetSelectedCrew(), Team("Team_20"));
    // QOR2 keeps only Subaru crews (12 and 20); the Mini has none left.
    ASSERT_EQ(m_submenu.GetCategories()[0].aTeamChoices.size(), 1u);
    EXPECT_EQ(m_submenu.GetCategories()[0].aTeamChoices[0].m_sTexture, "LOGO_SUBARU");
    EXPECT_EQ(m_submenu.GetCategories()[0].aGroups[0].aCrews.size(), 2u);
}

// A team whose cars are not installed is listed locked and skipped; moving onto it shows the
// unavailable text and validating does nothing, without a sound.
TEST_F(TeamSelectionTest, NotInstalledTeamIsLockedUnavailableAndRefused)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    // TEAM_PRIVATE02, the first team, drives the Hyundai and the Citroen DS3 only.
    QorInstallationManager::s_pInstance->MarkNotInstalled("HYUNDAI_I20");
    QorInstallationManager::s_pInstance->MarkNotInstalled("CITROEN_DS3");
    Create();
    m_submenu.SelectTeam(Team("Team_04")); // TEAM_PRIVATE03: a Polo among its cars
    Open();
    const QorPagedSubmenu::Line& teams = *m_submenu.GetLine(1);
    ASSERT_FALSE(teams.m_abLocked.empty());
    EXPECT_TRUE(teams.m_abLocked[0]);
    EXPECT_FALSE(teams.m_abLocked[1]);

    m_submenu.MoveDown(); // the team line
    m_submenu.MoveLeft(); // TEAM_PRIVATE03 -> TEAM_PRIVATE02
    Frames(30);
    EXPECT_EQ(Choice(1), 0);
    EXPECT_TRUE(m_pPreview->IsUnavailable());
    const size_t uSounds = SoundsSinceOpen();
    m_submenu.Validate();
    Frames(30);
    EXPECT_EQ(m_pChosen, nullptr);
    EXPECT_TRUE(m_submenu.IsOpen());
    EXPECT_EQ(SoundsSinceOpen(), uSounds);

    // Moving the category line away and back selects the first installed team again.
    m_submenu.MoveUp();
    m_submenu.MoveRight();
    m_submenu.MoveLeft();
    EXPECT_EQ(Choice(1), 1);
}

// The show car is never offered in the top category; a crew that is not listed leaves the
// lines where the category put them and stops the panel; no crew only stops the panel.
TEST_F(TeamSelectionTest, ConceptCarAndCrewsNotListed)
{
    CarData showCar;
    showCar.m_Name = StringId(QorTeamSelectionSubmenu::kConceptCarName);
    TeamData crew;
    crew.m_pCar = &showCar;
    EXPECT_FALSE(QorTeamSelectionSubmenu::IsTeamShown(crew));
    showCar.m_Name = StringId("Volkswagen_Polo_R");
    EXPECT_TRUE(QorTeamSelectionSubmenu::IsTeamShown(crew));

    Create();
    crew.m_eCategory = 1;
    m_submenu.SelectTeam(&crew);
    EXPECT_EQ(Choice(0), 1);
    EXPECT_EQ(Choice(1), 0);
    EXPECT_TRUE(m_submenu.GetInfoPanel()->IsStopped());
    m_submenu.SelectTeam(nullptr);
    EXPECT_TRUE(m_submenu.GetInfoPanel()->IsStopped());
}

// Without game data nothing is offered: paging and validating do nothing and the preview
// shows the unavailable text.
TEST_F(TeamSelectionTest, NoTeamsOffersNothingAndRefusesValidate)
{
    StrongPtr<QorRaceManager> pKept = m_pRaces;
    QorRaceManager::s_pSingletonInstance = nullptr;
    Create();
    QorRaceManager::s_pSingletonInstance = pKept.Get();
    EXPECT_TRUE(m_submenu.GetCategories().empty());
    Open();
    m_submenu.MoveRight();
    m_submenu.MoveDown();
    m_submenu.MoveLeft();
    m_submenu.Validate();
    EXPECT_EQ(m_pChosen, nullptr);
    EXPECT_EQ(m_submenu.GetSelectedCrew(), nullptr);
    EXPECT_TRUE(m_pPreview->IsUnavailable());
}
