// The online lobby menu over the sample data and a session of the game's network manager on
// a loopback peer: the waiting line of a lone ready player, the stage only the host edits,
// back during the countdown, the player lines (a nameless slot drawn free, a spectator's car
// picture kept), the default stage and weather draw, the junior class's garage refusal, the
// player list's invitation legend and the item rules.
#include "game/menu/frontend/QorLobby.h"
#include "game/career/QorCareerManager.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/race/data/TeamData.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/Random.h"
#include "runtime/online/NetworkEnums.h"
#include "tests/game/menu/frontend/QorFrontEndMenuTestFixture.h"
#include "tests/game/network/QorNetworkManagerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>

using namespace Brenmor;

namespace {

// The test's session: the peer runs on loopback so the ready events and the host answer
// are the session manager's own.
class LobbyNetwork : public NetworkManagerTest::TestManager {
public:
    using RaknetNetworkManager::CreateReadyEvents;
    using RaknetNetworkManager::SetReadyEvent;
    bool Start()
    {
        SetLan(true);
        const uint16_t uFirst = static_cast<uint16_t>(26000 + (getpid() % 1000) * 8);
        SetPortRange(uFirst, static_cast<uint16_t>(uFirst + 7));
        if (NetworkInit() != 1)
            return false;
        CreateReadyEvents(Network::NRE_LobbyReady, Network::NRE_RacingEnding);
        return true;
    }
};

// The tests run with the text ids but no language: a text reads as its key.
std::u16string Localised(int iId) { return Core::LocaleManager::GetInstance()->GetString16(iId).c_str(); }

std::u16string LabelText(Graphics::HudNode* pNode, const char* pPath)
{
    const auto* pLabel = pNode ? dynamic_cast<Graphics::HudTextLabel*>(pNode->GetChild(pPath)) : nullptr;
    return pLabel ? pLabel->GetText() : std::u16string();
}

class LobbyTest : public FrontEndMenuFixture<QorLobby> {
protected:
    void SetUp() override
    {
        FrontEndMenuFixture::SetUp();
        ASSERT_TRUE(m_network.Start());
        m_network.bActive = true;
        m_pMenu->SetNetworkManager(&m_network);
        ASSERT_EQ(m_pMenu->Create(QorLobby::kDeclarationTable, QorLobby::kDeclarationFile), 0);
    }
    void TearDown() override
    {
        m_pMenu->SetNetworkManager(nullptr);
        FrontEndMenuFixture::TearDown();
    }
    // The local player in iLocal, the host in iHost; more players in the others given.
    void Room(int iLocal, int iHost, std::initializer_list<int> others = {})
    {
        m_network.Place(iLocal, false, u"Me");
        m_network.iLocal = iLocal;
        if (iHost != iLocal)
            m_network.Place(iHost, false, u"Host");
        for (int i : others)
            m_network.Place(i, false, u"Other");
        m_network.SetHostSlotIndex(static_cast<uint8_t>(iHost));
        m_network.SetState(Network::NS_InLobby);
    }
    void OpenMenu()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
    }
    std::vector<bool> Actions() const
    {
        std::vector<bool> abActions;
        for (int i = 0; i < m_pMenu->GetItemCount(); ++i)
            abActions.push_back(static_cast<bool>(m_pMenu->GetItem(i)->m_pCallback));
        return abActions;
    }

    LobbyNetwork m_network;
};

TEST_F(LobbyTest, DeclarationGivesTheFourItemsTheirLobbyFunctions)
{
    ASSERT_EQ(m_pMenu->GetSavedItems().size(), 4u);
    for (const QorNavigationMenuItem& item : m_pMenu->GetSavedItems())
        EXPECT_TRUE(item.m_pCallback);
}

TEST_F(LobbyTest, AReadyPlayerAloneSeesTheWaitingLineNotWithTwoPlayers)
{
    struct Case {
        std::initializer_list<int> others;
        bool bWaitingLine;
    };
    const Case cases[] = {{{}, true}, {{3}, false}};
    for (const Case& c : cases) {
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            m_network.ClearSlot(i);
        Room(0, 0, c.others);
        m_network.SetReadyEvent(Network::NRE_LobbyReady, false);
        OpenMenu();
        m_network.SetReadyEvent(Network::NRE_LobbyReady, true);
        m_pMenu->Manage();
        EXPECT_TRUE(m_pMenu->IsReady());
        EXPECT_EQ(m_pMenu->GetItemCount(), 0); // a ready player has no actions
        const std::u16string sInfo = LabelText(QorNavigationMenu::GetNavigationInfo(), "TXT_Info");
        EXPECT_EQ(sInfo == u"MENU_ONMULTI_WAITING_PLAYERS", c.bWaitingLine) << c.others.size();
        // only back is offered
        EXPECT_EQ(m_pMenu->GetLobbyLegend(), u"%%Cancel%% GUI_BACK");
    }
}

TEST_F(LobbyTest, OnlyTheHostEditsTheStage)
{
    struct Case {
        int iLocal;
        bool bOpens;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            m_network.ClearSlot(i);
        Room(c.iLocal, 0, {c.iLocal == 0 ? 1 : 0});
        OpenMenu();
        const QorRaceSelection before = m_pMenu->GetSelection();
        m_pMenu->EditSpecial();
        Settle();
        EXPECT_EQ(m_pMenu->GetActiveSubmenu() == &m_pMenu->GetRaceSelection(), c.bOpens) << c.iLocal;
        // a client's headless stage choice is refused and changes nothing
        const QorRaceSelection other{1, 0, 0, 0};
        EXPECT_EQ(m_pMenu->ChooseSpecial(other), c.bOpens);
        if (!c.bOpens) {
            EXPECT_EQ(m_pRaces->m_iRallyIndex, before.m_iRally);
            EXPECT_EQ(m_pRaces->m_iSpecialIndex, before.m_iSpecial);
        }
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(LobbyTest, TheHostsStageChoiceTakesTheStoredSetupOfItsTyreAndAnnouncesTheSlot)
{
    Room(0, 0, {1});
    OpenMenu();
    QorCarSetup stored = QorCarSetup::Neutral(0);
    stored.m_auLevels[0] = 7;
    Record().m_aTyreSetups = {stored, QorCarSetup::Neutral(1), QorCarSetup::Neutral(2)};
    m_network.pRpc->sent.clear();
    // rally 0's first stage: find its tyre from the data, then choose it
    ASSERT_TRUE(m_pMenu->ChooseSpecial({0, 0, 1, 0}));
    const SpecialData* pStage = m_pRaces->GetCurrentSpecialData();
    ASSERT_NE(pStage, nullptr);
    EXPECT_EQ(m_pRaces->m_iRallyIndex, 0);
    const int eTyre = Record().m_CurrentSetup.m_uTyreType;
    ASSERT_LT(eTyre, 3); // a real tyre: the stored block of the stage's tyre
    EXPECT_EQ(Record().m_CurrentSetup.m_auLevels[0], eTyre == 0 ? 7 : 4);
    EXPECT_EQ(Record().m_CurrentSetup, Record().m_aTyreSetups[static_cast<size_t>(eTyre)]);
    ASSERT_FALSE(m_network.pRpc->sent.empty());
    EXPECT_EQ(m_network.pRpc->sent.back().sWhat, "LobbySlots"); // the host announces to all
}

TEST_F(LobbyTest, AClientTakesTheStoredSetupOfTheHostsStageAndAnnouncesItsSlot)
{
    Room(1, 0);
    OpenMenu();
    // Finland's first special is a gravel stage (tyre 1); tarmac has never been set up
    int iFinland = -1;
    for (uint32_t i = 0; i < m_pRaces->GetRallyCount(); ++i)
        if (m_pRaces->GetRallyDataByIndex(static_cast<int>(i))->m_sLevel == "DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM")
            iFinland = static_cast<int>(i);
    ASSERT_GE(iFinland, 0);
    QorCarSetup gravel = QorCarSetup::Neutral(1);
    gravel.m_auLevels[0] = 7;
    QorCarSetup unset = QorCarSetup::Neutral(0);
    unset.m_uTyreType = 15; // a block never written
    Record().m_aTyreSetups = {unset, gravel, QorCarSetup::Neutral(2)};
    Record().m_CurrentSetup = QorCarSetup::Neutral(2);
    m_network.pRpc->sent.clear();
    m_pRaces->SetRaceSelection(iFinland, 0, 0, 0); // as the host's stage message does
    m_network.ApplyTrackCarSetup();
    EXPECT_EQ(Record().m_CurrentSetup, gravel);
    ASSERT_FALSE(m_network.pRpc->sent.empty());
    EXPECT_EQ(m_network.pRpc->sent.back().sWhat, "LobbySlot"); // to the host
}

TEST_F(LobbyTest, BackDuringTheCountdownCancelsOnlyWithMoreThanASecondLeft)
{
    struct Case {
        float fLeft; // s
        int iStateAfter;
    };
    const Case cases[] = {{0.5f, Network::NS_EveryoneReady},
                          {1.0f, Network::NS_EveryoneReady},
                          {2.5f, Network::NS_InLobby}};
    Room(0, 0, {1});
    OpenMenu();
    for (const Case& c : cases) {
        m_network.SetState(Network::NS_EveryoneReady);
        m_network.SetTimeOutRemaining(c.fLeft);
        m_pMenu->Cancel();
        EXPECT_EQ(m_network.GetState(), c.iStateAfter) << c.fLeft;
        EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("Network_LeaveLobby")));
    }
    // in the lobby back asks before leaving
    m_network.SetState(Network::NS_InLobby);
    m_pMenu->Cancel();
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("Network_LeaveLobby")));
}

TEST_F(LobbyTest, AUsedSlotWithoutANameIsDrawnFree)
{
    Room(0, 0, {1});
    m_network.Place(2, false, u"");
    OpenMenu();
    m_pMenu->Manage();
    QorLobbyPanel& panel = m_pMenu->GetPanel();
    EXPECT_EQ(m_pMenu->GetShownName(1), u"Other");
    EXPECT_EQ(panel.GetLineAnimation(1), "idle");
    EXPECT_EQ(m_pMenu->GetShownName(2), u"");
    EXPECT_EQ(panel.GetLineAnimation(2), "empty");
    EXPECT_EQ(panel.GetLineText(2, "TXT_EmptySlot"), u"ONLINEMULTIPLAYER_LOBBY_SLOT");
    EXPECT_EQ(panel.GetLineText(2, "TXT_AddPlayer"), u"ONLINEMULTIPLAYER_LOBBY_ADD");
    EXPECT_EQ(m_pMenu->GetShownStage().sHost, u"Me");
}

TEST_F(LobbyTest, ASpectatorsTeamChangeRenamesTheCarButKeepsItsPicture)
{
    Room(0, 0, {1});
    const TeamData* pFirst = m_pRaces->GetTeamDataByIndex(0);
    const TeamData* pSecond = nullptr;
    uint32_t uSecond = 1;
    for (; uSecond < m_pRaces->GetTeamCount(); ++uSecond) {
        pSecond = m_pRaces->GetTeamDataByIndex(uSecond);
        if (pSecond->m_pCar && pFirst->m_pCar && pSecond->m_pCar->m_sSkin != pFirst->m_pCar->m_sSkin)
            break;
    }
    ASSERT_LT(uSecond, m_pRaces->GetTeamCount());
    OpenMenu();
    Graphics::HudNode* pLine = m_pMenu->GetPanel().GetScene()->GetChild("Player_2");
    auto CarPicture = [&] {
        Graphics::HudNode* pDummy = pLine->GetChild("Voiture");
        const auto* pSkin = pDummy && !pDummy->GetChildren().empty()
                                ? dynamic_cast<const Graphics::HudPanel*>(pDummy->GetChildren().back().Get())
                                : nullptr;
        return pSkin ? pSkin->GetSkinName() : std::string();
    };
    m_network.GetLobbySlot(1).uTeam = 0;
    m_pMenu->Manage();
    EXPECT_EQ(CarPicture(), pFirst->m_pCar->m_sSkin);
    EXPECT_EQ(m_pMenu->GetPanel().GetLineText(1, "TXT_Car"), Localised(pFirst->m_pCar->m_iNameId));

    m_network.GetLobbySlot(1).bSpectator = true;
    m_network.GetLobbySlot(1).uTeam = static_cast<uint8_t>(uSecond);
    m_pMenu->Manage();
    EXPECT_EQ(m_pMenu->GetPanel().GetLineAnimation(1), "spectator");
    EXPECT_EQ(m_pMenu->GetPanel().GetLineText(1, "TXT_Car"), Localised(pSecond->m_pCar->m_iNameId));
    EXPECT_EQ(CarPicture(), pFirst->m_pCar->m_sSkin);
}

TEST_F(LobbyTest, OpeningWithoutAStageChoosesTheFirstAtNoonAndDrawsTheWeather)
{
    Room(0, 0);
    // the first rally the installation can load
    int iFirstDrivable = -1;
    for (uint32_t i = 0; i < m_pRaces->GetRallyCount() && iFirstDrivable < 0; ++i)
        if (QorCareerManager::IsDrivable(m_pRaces->GetRallyDataByIndex(static_cast<int>(i))))
            iFirstDrivable = static_cast<int>(i);
    ASSERT_GE(iFirstDrivable, 0);
    int aiWeather[3] = {0, 0, 0};
    constexpr int kDraws = 400;
    for (int iSeed = 0; iSeed < kDraws; ++iSeed) {
        m_pRaces->m_iRallyIndex = -1;
        Math::SeedEngineRandom(static_cast<uint64_t>(iSeed) * 7919u + 1u);
        OpenMenu();
        ASSERT_EQ(m_pRaces->m_iRallyIndex, iFirstDrivable);
        ASSERT_EQ(m_pRaces->m_iSpecialIndex, 0);
        ASSERT_EQ(m_pRaces->m_TimeOfDay, 1); // Noon
        ASSERT_GE(m_pRaces->m_Weather, 0);
        ASSERT_LE(m_pRaces->m_Weather, 2);
        ++aiWeather[m_pRaces->m_Weather];
        EXPECT_EQ(m_pMenu->GetSelection().m_eWeather, m_pRaces->m_Weather);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
    // half Clear, a quarter each Cloudy and StrongPrecipitations (within about 4 deviations)
    EXPECT_NEAR(aiWeather[0], kDraws / 2, 40);
    EXPECT_NEAR(aiWeather[1], kDraws / 4, 35);
    EXPECT_NEAR(aiWeather[2], kDraws / 4, 35);

    // a stage already chosen is kept
    m_pRaces->SetRaceSelection(1, 2, 0, 1);
    OpenMenu();
    EXPECT_EQ(m_pRaces->m_iRallyIndex, 1);
    EXPECT_EQ(m_pRaces->m_iSpecialIndex, 2);
}

TEST_F(LobbyTest, AJuniorClassTeamCannotOpenTheGarage)
{
    Room(0, 0, {1});
    int iJunior = -1, iTop = -1;
    for (uint32_t u = 0; u < m_pRaces->GetTeamCount(); ++u) {
        const int eCategory = m_pRaces->GetTeamDataByIndex(u)->m_eCategory;
        if (eCategory == 2 && iJunior < 0)
            iJunior = static_cast<int>(u);
        if (eCategory == 0 && iTop < 0)
            iTop = static_cast<int>(u);
    }
    ASSERT_GE(iJunior, 0);
    ASSERT_GE(iTop, 0);
    struct Case {
        int iTeam;
        bool bRefused;
    };
    for (const Case c : {Case{iJunior, true}, Case{iTop, false}}) {
        OpenMenu();
        m_pMenu->SetTeam(static_cast<uint32_t>(c.iTeam));
        m_pMenu->OpenGarage();
        Settle();
        EXPECT_EQ(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("JQORNoSetup")), c.bRefused);
        EXPECT_EQ(m_pMenu->GetActiveSubmenu() == &m_pMenu->GetSetupSubmenu(), !c.bRefused);
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(LobbyTest, TheGarageStaysShutDuringTheCountdown)
{
    Room(0, 0, {1});
    OpenMenu();
    m_network.SetState(Network::NS_EveryoneReady);
    m_pMenu->OpenGarage();
    m_pMenu->OpenTeamSubmenu();
    Settle();
    EXPECT_EQ(m_pMenu->GetActiveSubmenu(), nullptr);
}

TEST_F(LobbyTest, ThePlayerListOffersAFriendInviteOnAFreeLineAndAProfileOnAPlayer)
{
    Room(0, 0, {1});
    OpenMenu();
    m_pMenu->EnterPlayerList();
    Settle();
    ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetPlayerListSubmenu());
    EXPECT_EQ(m_pMenu->GetPanel().GetSelectedLine(), 0); // the local slot's line
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), &m_pMenu->GetPanel());

    struct Case {
        int iLine;
        const char16_t* pLegend;
    };
    const Case cases[] = {{1, u"%%Validate%% USER_SHOW_GAMERCARD_PC"}, {4, u"%%Validate%% ONLINE_INVITE_FRIEND_PC"}};
    for (const Case& c : cases) {
        m_pMenu->GetPanel().SetSelectedLine(c.iLine);
        m_pMenu->Manage();
        const std::u16string& sLegend = m_pMenu->GetLobbyLegend();
        EXPECT_NE(sLegend.find(c.pLegend), std::u16string::npos) << c.iLine;
        EXPECT_EQ(sLegend.find(u"ONLINE_INVITE_LIVE_PARTY_PC"), std::u16string::npos);
        EXPECT_NE(m_pMenu->GetPanel().FindBinding(Input::INPUT_MENU_VALIDATE), nullptr);
    }
    // nobody talks with the default platform hooks
    for (int i : {0, 1})
        EXPECT_EQ(m_pMenu->GetPanel().GetLineAnimation(i, "Mic").rfind("idle", 0), 0u) << i;
    // down moves the selected line, never past the last
    for (int k = 0; k < 10; ++k)
        m_pMenu->GetPanel().MoveDown();
    EXPECT_EQ(m_pMenu->GetPanel().GetSelectedLine(), QorLobbyPanel::kLineCount - 1);

    // back leaves the list
    m_pMenu->OnLeavePlayerList();
    Settle();
    EXPECT_EQ(m_pMenu->GetPanel().GetSelectedLine(), -1);
    EXPECT_NE(Input::InputHandler::GetCurrentHandler(), &m_pMenu->GetPanel());
}

TEST_F(LobbyTest, ItemActionsFollowHostAndSpectator)
{
    struct Case {
        bool bHost;
        bool bSpectator;
        std::vector<bool> expected; // team, stage, car setup, players
    };
    const Case cases[] = {
        {true, false, {true, true, true, true}},
        {false, false, {true, false, true, true}},
        {true, true, {true, true, false, false}},
        {false, true, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            m_network.ClearSlot(i);
        Room(c.bHost ? 0 : 1, 0, {c.bHost ? 1 : 0});
        m_network.GetLobbySlot(m_network.iLocal).bSpectator = c.bSpectator;
        OpenMenu();
        EXPECT_EQ(Actions(), c.expected) << c.bHost << c.bSpectator;
        m_pMenu->Manage();
        EXPECT_EQ(Actions(), c.expected) << c.bHost << c.bSpectator;
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(LobbyTest, ReadyOpensTheReadySubmenuAndItsBackMakesThePlayerUnready)
{
    Room(0, 0, {1});
    OpenMenu();
    m_pMenu->ToggleReady();
    Settle();
    EXPECT_TRUE(m_network.IsSlotReady(0));
    EXPECT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetReadySubmenu());
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), &m_pMenu->GetReadySubmenu());
    m_pMenu->Manage();
    EXPECT_EQ(m_pMenu->GetItemCount(), 0);

    m_pMenu->GetReadySubmenu().Cancel();
    Settle();
    EXPECT_FALSE(m_network.IsSlotReady(0));
    m_pMenu->Manage();
    Settle();
    EXPECT_FALSE(m_pMenu->IsReady());
    EXPECT_EQ(m_pMenu->GetItemCount(), 4);
    EXPECT_FALSE(m_pMenu->GetReadySubmenu().IsOpen());
}

// The room is left while the lobby's work is under way (the player list sliding away with the
// ready list due after it, or the ready list up): the lobby leaves the stack and nothing it
// started comes back, no list of it keeps the inputs, and no Back can bring it up again.
TEST_F(LobbyTest, ALobbyLeftForGoodLeavesNothingBehind)
{
    for (const bool bSettled : {false, true}) {
        SCOPED_TRACE(bSettled ? "the ready list up" : "the player list sliding away");
        Room(0, 0, {1});
        OpenMenu();
        m_pMenu->EnterPlayerList();
        Settle();
        m_pMenu->ToggleReady();
        if (bSettled)
            Settle();
        QMUGuiManager* pGui = QMUGuiManager::GetInstance();
        while (pGui->IsMenuInStack(m_pMenu.get()))
            pGui->CloseCurrentMenu(); // the room's end takes the lobby off the stack
        m_network.SetState(Network::NS_None);
        Settle();
        EXPECT_FALSE(m_pMenu->GetReadySubmenu().IsOpen());
        EXPECT_FALSE(m_pMenu->GetPlayerListSubmenu().IsOpen());
        const Input::InputHandler* pHandler = Input::InputHandler::GetCurrentHandler();
        for (const Input::InputHandler* pPart : std::initializer_list<const Input::InputHandler*>{
                 &m_pMenu->GetPanel(), &m_pMenu->GetReadySubmenu(), &m_pMenu->GetPlayerListSubmenu()})
            EXPECT_NE(pHandler, pPart) << "a list of the closed lobby keeps the inputs";
        m_pMenu->GetReadySubmenu().Cancel();
        Settle();
        EXPECT_FALSE(pGui->IsMenuInStack(m_pMenu.get())) << "Back brought the lobby of a room left back";
        pGui->CloseAllMenus();
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            m_network.ClearSlot(i);
    }
}

// The lobby is made once and opened for every room of the run: a room after one the player
// left takes the team, stage and ready choices as the first did, through the lists' own
// buttons, and Back on the ready list makes the player unready again.
TEST_F(LobbyTest, EveryRoomOfARunTakesTheListsChoicesAsTheFirst)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    for (int iRoom = 1; iRoom <= 3; ++iRoom) {
        SCOPED_TRACE("room " + std::to_string(iRoom));
        Room(0, 0, {1});
        OpenMenu();
        // the team list: the next team, validated
        const uint32_t uTeamBefore = m_pMenu->GetTeamIndex();
        m_pMenu->OpenTeamSubmenu();
        Settle();
        ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetTeamSelection());
        m_pMenu->GetTeamSelection().MoveDown(); // the team's line
        m_pMenu->GetTeamSelection().MoveRight();
        const TeamData* pChosen = m_pMenu->GetTeamSelection().GetSelectedCrew();
        ASSERT_NE(pChosen, nullptr);
        const int iChosen = m_pRaces->GetTeamIndex(pChosen);
        ASSERT_NE(static_cast<uint32_t>(iChosen), uTeamBefore);
        m_network.pRpc->sent.clear();
        m_pMenu->GetTeamSelection().Validate();
        Settle();
        EXPECT_EQ(m_pMenu->GetTeamIndex(), static_cast<uint32_t>(iChosen));
        EXPECT_EQ(m_network.GetLobbySlot(0).uTeam, iChosen) << "the others never see the team";
        EXPECT_FALSE(m_network.pRpc->sent.empty());

        // the stage list: another stage, validated
        m_pMenu->EditSpecial();
        Settle();
        ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetRaceSelection());
        const QorRaceSelection before{m_pRaces->m_iRallyIndex, m_pRaces->m_iSpecialIndex, m_pRaces->m_TimeOfDay,
                                      m_pRaces->m_Weather};
        m_pMenu->GetRaceSelection().MoveDown();
        m_pMenu->GetRaceSelection().MoveRight();
        const QorRaceSelection wanted = m_pMenu->GetRaceSelection().m_CurrentSelection;
        ASSERT_FALSE(wanted.m_iRally == before.m_iRally && wanted.m_iSpecial == before.m_iSpecial &&
                     wanted.m_eTimeOfDay == before.m_eTimeOfDay && wanted.m_eWeather == before.m_eWeather);
        m_pMenu->GetRaceSelection().Validate();
        Settle();
        EXPECT_EQ(m_pRaces->m_iRallyIndex, wanted.m_iRally);
        EXPECT_EQ(m_pRaces->m_iSpecialIndex, wanted.m_iSpecial);
        EXPECT_EQ(m_pRaces->m_TimeOfDay, wanted.m_eTimeOfDay);
        EXPECT_EQ(m_pRaces->m_Weather, wanted.m_eWeather);

        // ready, then Back on the ready list
        m_pMenu->ToggleReady();
        Settle();
        ASSERT_EQ(m_pMenu->GetActiveSubmenu(), &m_pMenu->GetReadySubmenu());
        EXPECT_TRUE(m_network.IsSlotReady(0));
        m_pMenu->GetReadySubmenu().Cancel();
        Settle();
        m_pMenu->Manage();
        EXPECT_FALSE(m_network.IsSlotReady(0)) << "Back on the ready list did nothing";
        EXPECT_FALSE(m_pMenu->GetReadySubmenu().IsOpen());
        EXPECT_EQ(pGui->GetTopMenu(), m_pMenu.get());

        // the room is left: the lobby goes off the stack until the next room
        while (pGui->IsMenuInStack(m_pMenu.get()))
            pGui->CloseCurrentMenu();
        Settle();
        pGui->CloseAllMenus();
        for (int i = 0; i < Network::kNetworkSlotCount; ++i)
            m_network.ClearSlot(i);
    }
}

// A long wait in the lobby costs nothing: its lines, legend, ready state and stage are looked
// at every frame, and nothing of it is kept per frame (the bound, well under a byte a frame,
// leaves room for the allocator's own ups and downs).
TEST_F(LobbyTest, ALongWaitInTheLobbyKeepsAFlatHeap)
{
    constexpr int kFrames = 216000; // an hour at 60 frames a second
    constexpr double kBytesPerFrame = 0.5;
    auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
    };
    Room(0, 0, {1, 2});
    OpenMenu();
    for (const bool bReady : {false, true}) {
        SCOPED_TRACE(bReady ? "ready" : "not ready");
        m_network.SetReadyEvent(Network::NRE_LobbyReady, bReady);
        for (int i = 0; i < 600; ++i)
            QMUGuiManager::GetInstance()->Update(1.f / 60.f);
        const double dBefore = heap();
        for (int i = 0; i < kFrames; ++i)
            QMUGuiManager::GetInstance()->Update(1.f / 60.f);
        const double dGrowth = heap() - dBefore;
        std::printf("lobby heap over %d frames (%s): %+.0f bytes\n", kFrames, bReady ? "ready" : "not ready", dGrowth);
        EXPECT_LT(dGrowth, kFrames * kBytesPerFrame);
        EXPECT_EQ(m_pMenu->IsReady(), bReady);
    }
}

} // namespace
