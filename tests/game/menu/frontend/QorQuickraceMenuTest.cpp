// The quick race menu over the sample data with a signed-in profile: the launch hands the
// chosen stage, time, weather, team, setup and driving aids to the race manager in
// MODE_QUICKRACE; where the menu was opened from sets the race manager's leaderboard flags
// and whether the stage can change; a saved team that names no team opens on the first
// allowed one, written back; a leaderboard stage that names no rally is refused. The car view
// (Secondary) puts its handler on the input stack, shows its legend, brings the showroom's orbit
// camera back to where it stood when the front end started, kept within the showroom's limits,
// and makes it re-enter with the car-view blend; Back from it undoes all of that.
#include "game/enums/QorEnumerations.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorQuickraceMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/gui/HudWidgets.h"
#include "platform/input/InputHandler.h"
#include "runtime/racing/showroom/Va2Showroom.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/menu/frontend/QorFrontEndMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Brenmor;

namespace {

class QuickraceMenuTest : public FrontEndMenuFixture<QorQuickraceMenu> {
protected:
    void SetUp() override
    {
        FrontEndMenuFixture::SetUp();
        ASSERT_EQ(m_pMenu->Create(QorQuickraceMenu::kDeclarationTable, QorQuickraceMenu::kDeclarationFile), 0);
        QMUGuiManager::GetInstance()->OpenMenu(&m_home);
    }
    void OpenMenu()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
    }

    QorNavigationMenu m_home;
};

TEST_F(QuickraceMenuTest, TheLaunchHandsTheChosenStageTeamSetupAndAidsToTheRaceManager)
{
    Record().m_uRally = 0;
    Record().m_uSpecial = 0;
    Record().m_uTimeOfDay = QorTimeofDay::Dawn;
    Record().m_uWeather = QorWeather::Cloudy;
    Record().m_uTeam = 4;
    Record().m_uDrivingStyle = 0; // the Amateur preset: 9, 0, 0, 1, 1, 0, 0, 0, 0
    OpenMenu();
    ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);

    EXPECT_EQ(m_pRaces->m_iRallyIndex, 0);
    EXPECT_EQ(m_pRaces->m_iSpecialIndex, 0);
    EXPECT_EQ(m_pRaces->m_TimeOfDay, QorTimeofDay::Dawn);
    EXPECT_EQ(m_pRaces->m_Weather, QorWeather::Cloudy);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_QUICKRACE);
    EXPECT_EQ(m_pProfile->GetGameMode(), QorGameMode::MODE_QUICKRACE);
    ASSERT_EQ(m_pRaces->m_aRacePlayers.size(), 1u);
    const QorRacePlayer& player = m_pRaces->m_aRacePlayers[0];
    EXPECT_EQ(player.m_iKey, 0);
    EXPECT_EQ(player.m_iTeamIndex, 4);
    EXPECT_EQ(player.m_pCar, m_pRaces->GetTeamDataByIndex(4)->m_pCar);
    const QorCarSetup& setup = Record().m_CurrentSetup;
    EXPECT_EQ(player.m_uTyreType, setup.m_uTyreType);
    EXPECT_TRUE(std::equal(setup.m_auLevels.begin(), setup.m_auLevels.end(), player.m_auSetupLevels));
    const uint8_t auAmateur[9] = {9, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(auAmateur), std::end(auAmateur), player.m_auDrivingAids));
}

TEST_F(QuickraceMenuTest, TheOriginSetsTheLeaderboardFlagsAndWhetherTheStageCanChange)
{
    struct Case {
        QorQuickRaceOrigin eOrigin;
        bool bFromLeaderboard;
        bool bAgainstGhost;
        bool bStageEditable;
    };
    const Case cases[] = {
        {QorQuickRaceOrigin::MainMenu, false, false, true},
        {QorQuickRaceOrigin::Leaderboard, true, false, true},
        {QorQuickRaceOrigin::PlayAgainstGhost, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.eOrigin));
        m_pRaces->m_bFromLeaderboard = false;
        m_pRaces->m_bPlayAgainstGhost = false;
        m_pMenu->m_eOrigin = QorQuickRaceOrigin::MainMenu;
        OpenMenu();
        m_pMenu->ApplyRaceSettings({QorRaceSelection{0, 1, QorTimeofDay::Noon, QorWeather::Clear}, c.eOrigin});
        EXPECT_EQ(m_pMenu->GetSelection().m_iSpecial, 1);
        EXPECT_EQ(m_pMenu->GetItem(QorQuickraceMenu::kStageItem)->m_pCallback != nullptr, c.bStageEditable);
        ASSERT_EQ(m_pMenu->LaunchSpecial(), 0);
        EXPECT_EQ(m_pRaces->m_bFromLeaderboard, c.bFromLeaderboard);
        EXPECT_EQ(m_pRaces->m_bPlayAgainstGhost, c.bAgainstGhost);
        EXPECT_EQ(m_pRaces->m_iSpecialIndex, 1);
        QMUGuiManager::GetInstance()->PopBack();
    }
}

TEST_F(QuickraceMenuTest, ASavedTeamThatNamesNoTeamOpensOnTheFirstAllowedOne)
{
    Record().m_uTeam = 100000;
    OpenMenu();
    EXPECT_EQ(m_pMenu->GetTeamIndex(), 0);
    EXPECT_EQ(Record().m_uTeam, 0u);
}

TEST_F(QuickraceMenuTest, ALeaderboardStageThatNamesNoRallyIsRefusedAndChangesNothing)
{
    OpenMenu();
    m_pRaces->SetGameMode(QorGameMode::MODE_NONE);
    const int iRallyBefore = m_pRaces->m_iRallyIndex;
    m_pMenu->ApplyRaceSettings({QorRaceSelection{99, 0, QorTimeofDay::Noon, QorWeather::Clear},
                                QorQuickRaceOrigin::MainMenu});
    EXPECT_EQ(m_pMenu->LaunchSpecial(), 0x10000);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(QorQuickraceMenu::kNotInstalledBox)));
    EXPECT_EQ(m_pRaces->m_iRallyIndex, iRallyBefore);
    EXPECT_EQ(m_pRaces->GetGameMode(), QorGameMode::MODE_NONE);
}

// The menu level's showroom: its orbit camera on the main camera, as the level loader leaves it.
// Scripts reach the live menu through its table: a menu that goes away without having been
// made (it published no table) leaves the live one's table alone.
TEST_F(QuickraceMenuTest, AMenuNeverMadeLeavesTheLiveMenusScriptTable)
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    auto hasTable = [&] {
        const bool bOpen = pScript->OpenTable(QorQuickraceMenu::kLuaTable);
        if (bOpen)
            pScript->CloseTable();
        return bOpen;
    };
    ASSERT_TRUE(hasTable());
    std::make_unique<QorQuickraceMenu>().reset();
    EXPECT_TRUE(hasTable());
    m_pMenu.reset();
    EXPECT_FALSE(hasTable()) << "the live menu takes its table with it";
}

class QuickraceCarViewTest : public QuickraceMenuTest {
protected:
    void SetUp() override
    {
        QuickraceMenuTest::SetUp();
        m_pShowroom = QorTest::AddComponent<Va2Showroom>(*m_showroomActor);
        GameServices::CreationDesc desc;
        ASSERT_EQ(m_pShowroom->PostObjectInit(desc), 0);
        m_pOrbit = m_pShowroom->GetOrbitMode();
        ASSERT_NE(m_pOrbit, nullptr);
        ASSERT_EQ(m_pOrbit->GetCamera(), QMUCamera::GetInstance(0));
    }

    // The orbit camera stands at (radius, azimuth, elevation) when the front end starts.
    void StartFrontEndWithOrbitAt(float fRadius, float fAzimuth, float fElevation)
    {
        m_pOrbit->m_fRadius = fRadius;
        m_pOrbit->m_fAzimuth = fAzimuth;
        m_pOrbit->m_fElevation = fElevation;
        m_pMenu->OnStart();
        OpenMenu();
    }

    QorTest::ActorScope m_showroomActor{QorQuickraceMenu::kShowroomActor};
    Va2Showroom* m_pShowroom = nullptr;
    Va2ShowroomOrbitCamMode* m_pOrbit = nullptr;
};

TEST_F(QuickraceCarViewTest, TheLegendListsBackAndTheOrbitControlsAndWaitsHidden)
{
    Graphics::HudNode* pLegend = m_pMenu->GetCarViewLegend();
    ASSERT_NE(pLegend, nullptr);
    EXPECT_FALSE(pLegend->IsVisible());
    EXPECT_EQ(pLegend->GetParent(), QMUGuiManager::GetInstance()->GetRootNode());
    std::vector<std::u16string> texts;
    for (const auto& pPiece : pLegend->GetChildren())
        for (const auto& pChild : pPiece->GetChildren())
            if (const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(pChild.Get()))
                texts.push_back(pLabel->GetText());
    // Back and the four orbit controls, each with its input's picture
    ASSERT_EQ(texts.size(), 5u);
    for (const char* pText : {"GUI_BACK", "ORBIT_CAM_MOVE", "ORBIT_CAM_DEZOOM", "ORBIT_CAM_ZOOM", "ORBIT_CAM_DEMO"}) {
        const std::u16string sLegend = QorMenuText(pText);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::u16string& s) {
            return s.size() >= sLegend.size() && s.compare(s.size() - sLegend.size(), sLegend.size(), sLegend) == 0;
        })) << pText;
    }
}

TEST_F(QuickraceCarViewTest, EnteringAndLeavingTheCarView)
{
    StartFrontEndWithOrbitAt(5.f, -60.f, 10.f);
    Input::InputHandler* pMenuHandler = Input::InputHandler::GetCurrentHandler();
    ASSERT_NE(pMenuHandler, &m_pMenu->GetCarViewHandler());
    // something else drives the camera meanwhile: the car view takes it back
    QMUCameraMode other("OtherMode");
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(pCamera->AddMode(&other), 0);
    ASSERT_EQ(pCamera->EnterMode(&other), 0);

    m_pMenu->Secondary();
    EXPECT_TRUE(m_pMenu->IsInCarView());
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), &m_pMenu->GetCarViewHandler());
    EXPECT_TRUE(m_pMenu->GetCarViewLegend()->IsVisible());
    EXPECT_EQ(m_pOrbit->m_fBlend, 10.f);
    EXPECT_EQ(pCamera->GetActiveMode(), m_pOrbit) << "the orbit mode entered again";

    // the player turns round the car; Back leaves the car view
    m_pOrbit->SetSphericalPosition(Math::Vector3(9.f, 120.f, -20.f));
    m_pMenu->GetCarViewHandler().Cancel();
    EXPECT_FALSE(m_pMenu->IsInCarView());
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), pMenuHandler);
    EXPECT_FALSE(Input::InputHandler::IsHandlerExistInList(&m_pMenu->GetCarViewHandler()));
    EXPECT_FALSE(m_pMenu->GetCarViewLegend()->IsVisible());
    EXPECT_EQ(m_pOrbit->m_fBlend, 0.f);
    EXPECT_EQ(pCamera->GetActiveMode(), m_pOrbit);

    // the next car view starts where the front end started again
    m_pMenu->Secondary();
    EXPECT_EQ(m_pOrbit->GetSphericalPosition().x, 5.f);
    EXPECT_EQ(m_pOrbit->GetSphericalPosition().y, -60.f);
    EXPECT_EQ(m_pOrbit->GetSphericalPosition().z, 10.f);
    // closing the menu in car view leaves it too
    QMUGuiManager::GetInstance()->PopBack();
    EXPECT_FALSE(m_pMenu->IsInCarView());
    EXPECT_FALSE(Input::InputHandler::IsHandlerExistInList(&m_pMenu->GetCarViewHandler()));
    EXPECT_FALSE(m_pMenu->GetCarViewLegend()->IsVisible());
    EXPECT_EQ(m_pOrbit->m_fBlend, 0.f);
    pCamera->RemoveMode(&other);
}

TEST_F(QuickraceCarViewTest, TheSavedOrbitComesBackWithinTheShowroomsLimits)
{
    // limits: radius 0.1 to 200 m, elevation -60 to 60 degrees; the azimuth has none
    const struct {
        float afSaved[3];
        float afExpected[3];
    } cases[] = {
        {{5.f, -60.f, 10.f}, {5.f, -60.f, 10.f}},
        {{250.f, 400.f, 75.f}, {200.f, 400.f, 60.f}},
        {{0.05f, -720.f, -89.f}, {0.1f, -720.f, -60.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.afSaved[0] << " " << c.afSaved[1] << " " << c.afSaved[2]);
        StartFrontEndWithOrbitAt(c.afSaved[0], c.afSaved[1], c.afSaved[2]);
        m_pOrbit->SetSphericalPosition(Math::Vector3(3.f, 0.f, 0.f)); // moved since
        m_pMenu->Secondary();
        const Math::Vector3 v = m_pOrbit->GetSphericalPosition();
        EXPECT_FLOAT_EQ(v.x, c.afExpected[0]);
        EXPECT_FLOAT_EQ(v.y, c.afExpected[1]);
        EXPECT_FLOAT_EQ(v.z, c.afExpected[2]);
        m_pMenu->ExitCarView();
        QMUGuiManager::GetInstance()->PopBack();
    }
}

} // namespace
