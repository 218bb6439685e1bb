// Whatever a screen starts ends when the screen closes, however fast: for each kind of work a
// screen can leave armed (a binding capture in its arming or running, a calibration waiting
// on its device, on a step prompt or between two steps, the platform's overlay, a room
// request answered later on the home menu, the quick race menu or a stage card), the screen
// goes and the frames run on: no input stays owned by what the player cannot see, no prompt
// comes back, no answer lands.
#include "tests/game/menu/settings/QorInputMenuTestFixture.h"

#include <fstream>
#include <functional>
#include <unistd.h>

#include "game/menu/frontend/QorLobby.h"
#include "game/network/QorNetworkManager.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/input/InputHandler.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "services/platformd/PlatformServer.h"

using namespace Brenmor;
using namespace InputMenuTesting;
using Step = QorAxisDetectionStep;

namespace {

constexpr int kBackspace = 14; // a keyboard Back that is neither Pause nor Exit
constexpr int kSteeringControl = 128;

// A screen of its own under the one being closed: it counts the Backs that reach it.
class Screen : public QMUMenuBase {
public:
    explicit Screen(const char* pName) { SetName(pName); }
    void Cancel() override { ++iBacks; }
    int iBacks = 0;
};

// A room service that answers when the test says so; the room it made is left once.
class RoomDriver : public Network::RaknetLobbyGeneric {
public:
    RoomDriver(Network::RaknetNetworkManager* pManager, int& iLeaves)
        : RaknetLobbyGeneric(pManager), m_iLeaves(iLeaves)
    {
    }
    bool IsInRoom() override { return bInRoom; }
    bool LeaveRoom() override
    {
        ++m_iLeaves;
        bInRoom = false;
        SetResultCode(33);
        return true;
    }
    bool bInRoom = false;

private:
    int& m_iLeaves;
};

class RequestManager : public QorNetworkManager {
public:
    using RaknetNetworkManager::RunStateHandler;
    using RaknetNetworkManager::SetLobbyDriver;
};

class PendingWorkTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_EQ(Input().RegisterDeviceInputBindings(), 0);
        QMUGuiManager::GetInstance()->OpenMenu(&m_below);
        Frames(1);
    }
    void TearDown() override
    {
        QMUGuiManager::GetInstance()->CloseAllMenus();
        Fixture::TearDown();
    }

    // The screen the player left for: the top again, with no prompt and no input holder.
    void ExpectBackOn(const Screen& screen, const char* pWhat)
    {
        SCOPED_TRACE(pWhat);
        EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &screen);
        EXPECT_EQ(TopBox(), "");
        EXPECT_FALSE(Input().IsCapturing());
        EXPECT_EQ(m_pBindings->GetCaptureState(), QorBindingManager::eCaptureIdle);
        const int iBacks = screen.iBacks;
        const Input::InputHandler* pHandler = Input::InputHandler::GetCurrentHandler();
        EXPECT_EQ(pHandler, static_cast<const Input::InputHandler*>(&screen))
            << "the inputs go to " << (pHandler ? typeid(*pHandler).name() : "nothing");
        Press(kKeyboard, kBackspace);
        EXPECT_EQ(screen.iBacks, iBacks + 1) << "the player's Back reaches the screen shown";
    }

    void OpenDetection()
    {
        Driver().RemoveAllControllers();
        Driver().Clear();
        ASSERT_EQ(Driver().AddController(kWheel, "Main wheel", 7), 7);
        OpenMenu();
        ASSERT_TRUE(SelectItem(QorInputMenu::eItemAxisDetection));
        m_pMenu->Validate();
        Frames(1);
        ASSERT_EQ(TopBox(), "StartAxisDetection");
    }
    // The wheel moved: the detection found it and asks for its left turn.
    void ReachFirstStep()
    {
        OpenDetection();
        Driver().SetControlValue(7, kSteeringControl, 20000);
        Frames(1);
        Driver().SetControlValue(7, kSteeringControl, 0);
        for (int i = 0; i < 20 && TopBox() != "SteeringDetectionLeft"; ++i)
            Frame();
        ASSERT_EQ(TopBox(), "SteeringDetectionLeft");
        ASSERT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(), 1);
    }

    Screen m_below{"the screen below"};
};

TEST_F(PendingWorkTest, AScreenClosedWhileItsWorkIsArmedLeavesNothingBehind)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    struct Case {
        const char* pWork;
        std::function<void()> arm;   // starts the work on the controls screen
        bool bBackInstead;           // Back on the screen instead of the screen closing
    };
    const Case kCases[] = {
        {"a capture in its 0.2 s arming",
         [&] {
             OpenBindingList(QorInputMenu::eItemKeyboard);
             m_pMenu->Validate();
             ASSERT_EQ(m_pBindings->GetCaptureState(), QorBindingManager::eCaptureArmed);
         },
         false},
        {"a capture armed as a page's late callback takes the list away",
         [&] {
             OpenBindingList(QorInputMenu::eItemKeyboard);
             m_pMenu->Validate();
             // the parameters page's cancel, run once its closing animation ended, brings
             // the device list back over the capture the player asked meanwhile
             m_pMenu->OnParametersCancel();
             ASSERT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
         },
         false},
        {"a running capture",
         [&] {
             OpenBindingList(QorInputMenu::eItemKeyboard);
             m_pMenu->Validate();
             Frames(3);
             ASSERT_TRUE(Input().IsCapturing());
         },
         false},
        {"a calibration waiting for its device after its first prompt's yes",
         [&] {
             OpenDetection();
             ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
             Frames(2);
             ASSERT_EQ(TopBox(), "");
             ASSERT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_START);
         },
         true},
        {"a calibration on a step prompt",
         [&] { ReachFirstStep(); },
         false},
        {"a calibration between two steps (the next prompt due)",
         [&] {
             ReachFirstStep();
             ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
             Frame();
             ASSERT_GT(m_pMenu->GetStepDelay(), 0.f);
         },
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWork);
        c.arm();
        if (HasFatalFailure())
            return;
        if (c.bBackInstead) {
            m_pMenu->Cancel(); // the screen's Back: the detection ends, the device list shows
            EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
            m_pMenu->Cancel();
        } else {
            // the screen goes at once (a Back above it, the race resumed, the level left)
            while (pGui->GetTopMenu() != &m_below)
                pGui->PopBack();
        }
        Frames(12); // past the arming, the step delay and any prompt's return
        ExpectBackOn(m_below, c.pWork);
        EXPECT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_NONE);
        EXPECT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(), 0) << "a calibration left unfinished keeps nothing";
        EXPECT_FALSE(m_pMenu->GetAxisDetectionPanel() && m_pMenu->GetAxisDetectionPanel()->IsVisible());
    }
}

// The platform's overlay (the invitations' friends page) has no window: Back closes it, the
// screen that opened it going closes it, and the game is never left paused by it.
TEST_F(PendingWorkTest, TheOverlayClosesOnBackAndWithItsScreen)
{
    QorPlatformd::ServerOptions options;
    options.uNewAccountsPerMinute = 1000000;
    QorPlatformd::PlatformServer server(options);
    ASSERT_TRUE(server.Start());
    Platform::PlatformSettings settings;
    settings.sServiceUrl = server.GetBaseUrl();
    settings.sUserName = "alice";
    settings.fRequestTimeout = 30.f;
    settings.sSecretFile = ::testing::TempDir() + "pending_work_secret_" + std::to_string(::getpid());
    Platform::SetPlatformSettings(settings);
    {
        SteamWrapperWin32 wrapper;
        ASSERT_TRUE(wrapper.IsStarted());
        QMUGameEngine* pEngine = QMUGameEngine::GetInstance();
        ASSERT_NE(pEngine, nullptr);
        Screen online("the online page");
        QMUGuiManager* pGui = QMUGuiManager::GetInstance();
        for (bool bBack : {true, false}) {
            SCOPED_TRACE(bBack ? "Back" : "the screen closed");
            pGui->OpenMenu(&online);
            SteamFriends()->ActivateGameOverlay("Friends");
            wrapper.RunCallbacks();
            ASSERT_TRUE(SteamFriends()->IsOverlayActive());
            EXPECT_TRUE(pEngine->GetContext().IsPaused());
            EXPECT_TRUE(wrapper.IsOverlayTakingInputs());
            if (bBack) {
                Press(kKeyboard, kBackspace);
                EXPECT_EQ(online.iBacks, 0) << "the overlay took the Back";
            } else {
                pGui->PopBack();
            }
            for (int i = 0; i < 3; ++i) {
                wrapper.RunCallbacks();
                Frame();
            }
            EXPECT_FALSE(SteamFriends()->IsOverlayActive());
            EXPECT_FALSE(pEngine->GetContext().IsPaused());
            EXPECT_FALSE(wrapper.IsOverlayTakingInputs());
            if (bBack)
                pGui->PopBack();
            ExpectBackOn(m_below, "after the overlay");
        }
    }
    std::remove(settings.sSecretFile.c_str());
    Platform::SetPlatformSettings({});
}

// A room request the player backed out of (Back on its waiting prompt) is answered later,
// wherever the player went: the answer is dropped, the room it made left, the session ended.
TEST_F(PendingWorkTest, ACancelledRoomRequestsAnswerLandsNowhere)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    const char* const kScreens[] = {"the home menu", "the quick race menu", "a stage card"};
    for (const char* pScreen : kScreens) {
        SCOPED_TRACE(pScreen);
        int iLeaves = 0;
        RequestManager network;
        auto pDriver = std::make_unique<RoomDriver>(&network, iLeaves);
        RoomDriver* pRooms = pDriver.get();
        network.SetLobbyDriver(std::move(pDriver));
        network.SetState(Network::NS_RaknetInitialized);
        network.RunStateHandler();
        network.CreateMatch(false);
        network.RunStateHandler(); // creating the room
        network.RunStateHandler(); // the request sent, its waiting prompt up
        ASSERT_EQ(TopBox(), "Network_CreatingRoom_Wait");
        ASSERT_EQ(Boxes().AnswerTopMessageBox(true), 0);
        EXPECT_EQ(TopBox(), "Network_CreatingRoom_Wait") << "Validate waits on";
        ASSERT_EQ(Boxes().AnswerTopMessageBox(false), 0); // Back

        // the player goes on to another screen (the home menu stays where it was)
        Screen screen(pScreen);
        const bool bOpened = pScreen != kScreens[0];
        if (bOpened)
            pGui->OpenMenu(&screen);
        const QMUMenuBase* pShown = pGui->GetTopMenu();

        Core::LogCapture log;
        pRooms->bInRoom = true; // the service made the room
        pRooms->SetResultCode(13);
        network.RunStateHandler();
        pRooms->SetResultCode(15);
        for (int i = 0; i < 12 && network.GetState() != Network::NS_None; ++i)
            network.RunStateHandler();
        EXPECT_FALSE(log.Contains("lobby: entered"));
        EXPECT_EQ(pGui->GetTopMenu(), pShown) << "nothing opened over the screen";
        EXPECT_EQ(TopBox(), "") << "no prompt of the dropped request";
        EXPECT_EQ(iLeaves, 1) << "the room the request made is left";
        EXPECT_EQ(network.GetState(), Network::NS_None);
        EXPECT_FALSE(network.IsRoomRequestCancelled());
        if (bOpened)
            pGui->PopBack();
        ExpectBackOn(m_below, pScreen);
    }
}

// A room left (the leave prompt's yes, a failure, the connection lost) takes its lobby off the
// stack with whatever the lobby opened: the lobby of a room that is gone never comes back
// when the screens shown after it close.
TEST_F(PendingWorkTest, ALeftRoomsLobbyLeavesTheStack)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    for (const bool bOpenedAScreen : {false, true}) {
        SCOPED_TRACE(bOpenedAScreen ? "a screen the lobby opened on top" : "the lobby on top");
        QorLobby lobby;
        Screen list("the lobby's player list");
        pGui->OpenMenu(&lobby);
        if (bOpenedAScreen)
            pGui->OpenMenu(&list);
        Frames(1);
        RequestManager network;
        network.CBNetwork_LobbyRoom_Back();
        Frames(1);
        EXPECT_FALSE(pGui->IsMenuInStack(&lobby));
        EXPECT_FALSE(pGui->IsMenuInStack(&list));
        EXPECT_EQ(pGui->GetTopMenu(), &m_below);
        pGui->OpenMenu(&m_below); // the home menu's part (no front end here)
        ExpectBackOn(m_below, "back where the room was asked for");
    }
}

} // namespace
