// The in-game (pause) menu as the frame loop opens it: the pause input (Escape or the pad's
// Start) over a running level with no menu opens the GUI manager's pause menu and the game
// stands still (no physics step, the game clock held) until that menu leaves the stack; it
// does not open while blocked, over a menu or a prompt, nor without a pause menu.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"

using namespace Brenmor;
using Game::FrameLoop;

namespace {

constexpr float kFrame = 1.f / 60.f;

// A menu whose Cancel closes it, as the pause menu's does.
class ClosingMenu : public QMUMenuBase {
public:
    void Cancel() override
    {
        ++m_iCancels;
        QMUGuiManager::GetInstance()->CloseCurrentMenu();
    }
    int m_iCancels = 0;
};

class InGameMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
        QMUGuiManager::ResetInstance();
        Game::MessageBoxManager::ResetInstance();
        Input::InputManager::ResetInstance();
        m_pEngine = std::make_unique<QMUGameEngine>();
        FrameLoop::Reset();
        m_pEngine->SetNextLevel("DATA:/LEVELS/EMPTY.PLM");
        for (int i = 0; i < 10 && !m_pEngine->IsLevelRunning(); ++i)
            Frame();
        ASSERT_TRUE(m_pEngine->IsLevelRunning());
        Gui()->SetPauseMenu(&m_pause);
    }
    void TearDown() override
    {
        Gui()->CloseAllMenus();
        m_pEngine->UnloadLevel();
        m_pEngine.reset();
        Game::MessageBoxManager::ResetInstance();
        QMUGuiManager::ResetInstance();
        Input::InputManager::ResetInstance();
        Core::FileSystemController::ResetInstance();
    }

    static QMUGuiManager* Gui() { return QMUGuiManager::GetInstance(); }
    static Input::InputManager* Inputs() { return Input::InputManager::GetInstance(); }
    void Frame() { FrameLoop::RunFrame(*m_pEngine, kFrame); }
    // A press of a control: down for one frame, then up.
    void PressControl(int iFamily, int iControl)
    {
        Inputs()->InjectControl(iFamily, iControl, Input::kEventScale);
        Frame();
        Inputs()->InjectControl(iFamily, iControl, 0);
        Frame();
    }
    bool IsPaused() const { return m_pEngine->GetContext().IsPaused(); }

    std::unique_ptr<QMUGameEngine> m_pEngine;
    ClosingMenu m_pause;
};

} // namespace

TEST_F(InGameMenu, EscapeOrStartPausesTheRunningLevelUntilThePauseMenuCloses)
{
    struct Case {
        const char* pName;
        int iFamily;
        int iControl;
    };
    const Case cases[] = {{"Escape", Input::DEVICE_FAMILY_KEYBOARD, 1}, {"pad Start", Input::DEVICE_FAMILY_PAD, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        ASSERT_FALSE(IsPaused());
        const uint64_t uSteps = FrameLoop::GetPhysicsStepCount();
        const double dClock = m_pEngine->GetContext().GetClock();
        // the frame the menu opens in already runs no step
        PressControl(c.iFamily, c.iControl);
        ASSERT_EQ(Gui()->GetTopMenu(), &m_pause) << "the pause input opened the pause menu";
        ASSERT_TRUE(IsPaused());

        // The game stands still: no physics step and no game time, whatever the frames run.
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(FrameLoop::GetPhysicsStepCount(), uSteps);
        EXPECT_DOUBLE_EQ(m_pEngine->GetContext().GetClock(), dClock);
        EXPECT_EQ(Gui()->GetTopMenu(), &m_pause) << "the menu stays until it is answered";

        // Resume: the menu leaves the stack, the next frame runs the game again.
        Gui()->CloseCurrentMenu();
        for (int i = 0; i < 6; ++i)
            Frame();
        EXPECT_FALSE(IsPaused());
        EXPECT_GT(FrameLoop::GetPhysicsStepCount(), uSteps) << "physics runs again after the resume";
    }
}

TEST_F(InGameMenu, EscapeInThePauseMenuResumesWithoutOpeningItAgain)
{
    PressControl(Input::DEVICE_FAMILY_KEYBOARD, 1);
    ASSERT_EQ(Gui()->GetTopMenu(), &m_pause);
    // The same Escape is the menu's Cancel (it closes) and a pause input: the pause belongs to
    // the menu the frame began in, so nothing opens again.
    PressControl(Input::DEVICE_FAMILY_KEYBOARD, 1);
    EXPECT_EQ(m_pause.m_iCancels, 1);
    EXPECT_EQ(Gui()->GetTopMenu(), nullptr);
    Frame();
    EXPECT_FALSE(IsPaused());
}

TEST_F(InGameMenu, ThePauseInputOpensNothingWhenTheGameMayNotPause)
{
    ClosingMenu other;
    struct Case {
        const char* pName;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"blocked (countdown, results)", [] { Gui()->SetBlockInGameMenu(true); }},
        {"another menu is open", [&other] { Gui()->OpenMenu(&other); }},
        {"a prompt is shown", [] { Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("PromptCancel")); }},
        {"no pause menu", [] { Gui()->SetPauseMenu(nullptr); }},
        {"a transition runs", [] { Gui()->StartTransition(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        c.setUp();
        Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
        Frame();
        Frame();
        EXPECT_FALSE(Gui()->IsMenuInStack(&m_pause));
        EXPECT_FALSE(IsPaused());
        // back to a level that may pause
        Gui()->SetBlockInGameMenu(false);
        Gui()->CloseAllMenus();
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        Gui()->SetPauseMenu(&m_pause);
        Gui()->EndTransition();
    }
    Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
    Frame();
    EXPECT_EQ(Gui()->GetTopMenu(), &m_pause) << "the same press opens it once nothing holds it back";
}

TEST_F(InGameMenu, APauseMenuDeletedWhileOpenEmptiesTheSlotAndTheGameRunsAgain)
{
    auto pMenu = std::make_unique<ClosingMenu>();
    Gui()->SetPauseMenu(pMenu.get());
    Inputs()->PulseEvent(Input::INPUT_MENU_PAUSE);
    Frame();
    ASSERT_TRUE(IsPaused());
    pMenu.reset(); // the level's race went with its menus
    EXPECT_EQ(Gui()->GetPauseMenu(), nullptr);
    Frame();
    EXPECT_FALSE(IsPaused());
}
