// The press-start screen over the sample data: its logo and prompt, and the way out, which
// is only the player's first input (the screen's own validate does nothing).
#include <gtest/gtest.h>

#include "game/app/QorGameEngine.h"
#include "game/menu/frontend/QorPressStartMenu.h"
#include "game/network/QorNetworkManager.h"
#include "platform/online/SteamWrapper.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudList3D.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/QMUInputManager.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"

using namespace Brenmor;

namespace {

class PressStartTest : public ::testing::Test {
protected:
    void SetUp() override { m_pRaces = TestSupport::MakeMenuServicesOnSampleData(); }
    void TearDown() override
    {
        m_menu.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<QorPressStartMenu> m_menu = std::make_unique<QorPressStartMenu>();
};

bool IsListed(const Graphics::HudNode* pList)
{
    const Graphics::HudItemList* pLists = QMUGuiManager::GetInstance()->GetHudItemList(0);
    for (const auto& pListed : pLists->Get3DLists())
        if (pListed.Get() == pList)
            return true;
    return false;
}

} // namespace

TEST_F(PressStartTest, TheLogoShowsThePromptOnTheScreensOwn3dList)
{
    ASSERT_EQ(m_menu->Create(), 0);
    Graphics::FlashRenderer* pLogo = m_menu->GetLogoScene();
    ASSERT_NE(pLogo, nullptr);
    EXPECT_EQ(pLogo->GetParent(), m_menu->GetList());
    auto* pPrompt = dynamic_cast<Graphics::HudTextLabel*>(pLogo->GetChild("TXT_PressStart"));
    ASSERT_NE(pPrompt, nullptr);
    EXPECT_EQ(pPrompt->GetTextUtf8(), "FIRSTSCREEN_PC"); // the menu tests load ids, not the texts
    EXPECT_EQ(m_menu->GetDepthLevel(), 1);
    EXPECT_TRUE(m_menu->GetWantedCamera().IsEmpty());
}

TEST_F(PressStartTest, OnlyThePlayersFirstInputLeavesTheScreen)
{
    ASSERT_EQ(m_menu->Create(), 0);
    int iLeft = 0;
    m_menu->SetLeaveCallback(CallbackPtr(new TestSupport::CountingCallback(iLeft)));
    QMUGuiManager::GetInstance()->OpenMenu(m_menu.get());
    EXPECT_TRUE(IsListed(m_menu->GetList()));

    m_menu->Validate();
    EXPECT_EQ(iLeft, 0);
    EXPECT_TRUE(m_menu->IsOpen());

    QMUInputManager* pInput = QMUInputManager::GetInstance();
    pInput->Update(); // nothing pressed yet
    EXPECT_EQ(iLeft, 0);
    pInput->PulseEvent(38);
    pInput->Update();
    EXPECT_EQ(iLeft, 1);

    // once closed, the screen leaves on nothing: a later first press is not its own
    QMUGuiManager::GetInstance()->CloseAllMenus();
    EXPECT_FALSE(IsListed(m_menu->GetList()));
    QMUGuiManager::GetInstance()->OpenMenu(m_menu.get());
    QMUGuiManager::GetInstance()->CloseAllMenus();
    for (int i = 0; i < 3; ++i) {
        pInput->Update();
        pInput->PulseEvent(38);
        pInput->Update();
    }
    EXPECT_EQ(iLeft, 1);
}

// The menu the first input leads to, counting the validates it is given.
class CountingMenu : public QMUMenuBase {
public:
    void Validate() override { ++m_iValidates; }
    int m_iValidates = 0;
};

// Opens a menu when the player's first input leaves the press-start screen.
class OpenMenuCallback : public CallbackBase {
public:
    explicit OpenMenuCallback(QMUMenuBase& menu) : m_menu(menu) {}
    int Invoke() override
    {
        QMUGuiManager::GetInstance()->OpenMenu(&m_menu);
        return 0;
    }
    QMUMenuBase& m_menu;
};

TEST_F(PressStartTest, ThePressThatLeavesTheScreenIsNotAlsoTheNextMenus)
{
    ASSERT_EQ(m_menu->Create(), 0);
    CountingMenu home;
    m_menu->SetLeaveCallback(CallbackPtr(new OpenMenuCallback(home)));
    QMUGuiManager::GetInstance()->OpenMenu(m_menu.get());

    QMUInputManager* pInput = QMUInputManager::GetInstance();
    pInput->PulseEvent(Input::INPUT_MENU_VALIDATE);
    pInput->Update();
    ASSERT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &home);
    EXPECT_EQ(home.m_iValidates, 0);

    // the next press is the home menu's own
    pInput->Update();
    pInput->PulseEvent(Input::INPUT_MENU_VALIDATE);
    pInput->Update();
    EXPECT_EQ(home.m_iValidates, 1);
    QMUGuiManager::GetInstance()->CloseAllMenus();
}

TEST_F(PressStartTest, AMissingLogoSceneIsReportedAndLeavesNothingAttached)
{
    Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/tests/fixtures/gui");
    EXPECT_NE(m_menu->Create(), 0);
    EXPECT_TRUE(m_menu->GetList()->GetChildren().empty());
}

namespace {

// A platform wrapper that says whether the platform service started.
class PlatformWrapper : public Game::SteamWrapper {
public:
    explicit PlatformWrapper(bool bStarted) : m_bStarted(bStarted) {}
    bool IsStarted() const override { return m_bStarted; }
    bool m_bStarted;
};

// The network manager, recording the rooms it is asked to join.
class JoinRecorder : public QorNetworkManager {
public:
    void Network_JoinInvitation(uint64_t uLobbyId) override { m_joined.push_back(uLobbyId); }
    std::vector<uint64_t> m_joined;
};

class PressStartInvitationTest : public PressStartTest {
protected:
    void SetUp() override
    {
        PressStartTest::SetUp();
        auto pNetwork = std::make_unique<JoinRecorder>();
        m_pNetwork = pNetwork.get();
        m_engine.SetGameNetworkManagerForTests(std::move(pNetwork));
        ASSERT_EQ(m_menu->Create(), 0);
    }
    void TearDown() override
    {
        QMUGuiManager::GetInstance()->CloseAllMenus();
        PressStartTest::TearDown();
    }
    void OpenScreen()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_menu.get());
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
    QorGameEngine m_engine;
    JoinRecorder* m_pNetwork = nullptr;
};

} // namespace

TEST_F(PressStartInvitationTest, AGameStartedFromAnInvitationJoinsItsRoomOnce)
{
    constexpr uint64_t kRoom = 0x0186000012345678ull; // a room id above 32 bits
    m_engine.SetSteamWrapper(std::make_unique<PlatformWrapper>(true));
    m_engine.SetPendingInvitationLobby(kRoom);
    OpenScreen();
    EXPECT_EQ(m_pNetwork->m_joined, std::vector<uint64_t>{kRoom});
    EXPECT_EQ(m_engine.GetPendingInvitationLobby(), 0u);
    // back on the screen (the home menu's back, a session's end): no second join
    OpenScreen();
    OpenScreen();
    EXPECT_EQ(m_pNetwork->m_joined, std::vector<uint64_t>{kRoom});
}

TEST_F(PressStartInvitationTest, WithoutAnInvitationTheNetworkIsLeftAlone)
{
    m_engine.SetSteamWrapper(std::make_unique<PlatformWrapper>(true));
    OpenScreen();
    EXPECT_TRUE(m_pNetwork->m_joined.empty());
    EXPECT_EQ(m_pNetwork->GetState(), Network::NS_None);
}

TEST_F(PressStartInvitationTest, WithThePlatformDownTheInvitationIsNotFollowed)
{
    m_engine.SetSteamWrapper(std::make_unique<PlatformWrapper>(false));
    m_engine.SetPendingInvitationLobby(77);
    OpenScreen();
    EXPECT_TRUE(m_pNetwork->m_joined.empty());
    EXPECT_EQ(m_pNetwork->GetState(), Network::NS_None);
}
