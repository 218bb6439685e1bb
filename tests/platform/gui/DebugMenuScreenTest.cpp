// The developer debug menu as a screen: opened only where the configuration allows it, driven
// by the menu inputs like every other screen, and safe when its entries change under it.
#include "GuiTestSupport.h"

#include "platform/debug/MenuDebug.h"
#include "platform/gui/QMUMenuData.h"
#include "platform/input/InputTypes.h"
#include "platform/lua/LuaScript.h"

#include <string>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Input;
using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

namespace {

int g_iRuns = 0;
void CountRun(MenuDebugEntry&, void*) { ++g_iRuns; }

class Home : public QMUMenuBase {
public:
    Home() { SetName("Home"); }
};

class DebugMenuScreen : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        MenuDebug::Reset();
        MenuDebug::SetEnable(false);
        g_iRuns = 0;
        // QOR / { Speed (float 0..1 step 0.25), FX / { Take (bool) }, Run () }
        MenuDebug::OpenDirectory("QOR");
        MenuDebug::AddFloat("Speed", &m_fSpeed, 0.f, 1.f, 0.25f);
        MenuDebug::OpenDirectory("FX");
        MenuDebug::AddBool("Take", &m_bTake);
        MenuDebug::CloseDirectory();
        MenuDebug::AddFunc("Run", &CountRun);
        MenuDebug::CloseDirectory();
        Allow(false);
    }
    void TearDown() override
    {
        MenuDebug::Reset();
        MenuDebug::SetEnable(false);
        Allow(false);
        GuiTest::TearDown();
    }
    static void Allow(bool bAllow)
    {
        Core::LuaScript::GetInstance()->DoString(bAllow ? "Engine = Engine or {}; Engine.AllowMenuDebug = true"
                                                        : "Engine = Engine or {}; Engine.AllowMenuDebug = false",
                                                 "=test");
    }
    static void Press(uint32_t uInput)
    {
        InputManager::GetInstance()->PulseEvent(uInput);
        Frame();
        QMUMenuData::OnFrameInputs(*InputManager::GetInstance()); // the frame loop's step
        Frame(); // released: the next press of the same input is a press again
    }
    static std::vector<std::string> Lines() { return QMUMenuData::GetDebugScreen().GetLines(); }

    float m_fSpeed = 0.5f;
    bool m_bTake = false;
};

} // namespace

TEST_F(DebugMenuScreen, StaysClosedUnlessTheConfigurationAllowsIt)
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    EXPECT_FALSE(QMUMenuData::Pop("Main", 4));
    EXPECT_EQ(pGui->GetTopMenu(), nullptr);
    EXPECT_FALSE(QMUMenuData::ToggleFromInput());
    EXPECT_EQ(pGui->GetTopMenu(), nullptr);

    Core::LuaScript::GetInstance()->DoString("Engine.AllowMenuDebug = 1", "=test"); // not a boolean
    EXPECT_FALSE(QMUMenuData::Pop("Main", 4));

    Allow(true);
    EXPECT_FALSE(QMUMenuData::Pop("Other", 4)); // no such engine menu
    EXPECT_EQ(pGui->GetTopMenu(), nullptr);
    EXPECT_TRUE(QMUMenuData::Pop("Main", 4));
    EXPECT_EQ(pGui->GetTopMenu(), &QMUMenuData::GetDebugScreen());
    EXPECT_EQ(pGui->GetTopMenu()->GetName(), "Debug");
    EXPECT_TRUE(MenuDebug::GetEnable()); // the cars' controllers stand aside meanwhile
    EXPECT_FALSE(QMUMenuData::Pop("Main", 4)); // once on the stack
    EXPECT_EQ(pGui->GetMenuCount(), 1u);
    pGui->PopBack();
    EXPECT_FALSE(MenuDebug::GetEnable());
}

TEST_F(DebugMenuScreen, MenuInputsWalkTheTreeChangeValuesAndReturnToTheScreenBelow)
{
    Allow(true);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    Home home;
    pGui->OpenMenu(&home);
    Press(INPUT_MENU_DEBUG); // the debug input opens it over the screen of the moment
    QMUMenuData& screen = QMUMenuData::GetDebugScreen();
    ASSERT_EQ(pGui->GetTopMenu(), &screen);
    EXPECT_EQ(screen.GetPathText(), "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"> QOR/"}));

    Press(INPUT_MENU_VALIDATE); // into QOR
    EXPECT_EQ(screen.GetPathText(), "QOR");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"> Speed: 0.500", "  FX/", "  Run()"}));
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_RIGHT); // clamped at the top of the range
    EXPECT_FLOAT_EQ(m_fSpeed, 1.f);
    Press(INPUT_MENU_LEFT);
    EXPECT_FLOAT_EQ(m_fSpeed, 0.75f);

    Press(INPUT_MENU_DOWN);
    Press(INPUT_MENU_DOWN);
    Press(INPUT_MENU_DOWN); // stays on the last line
    EXPECT_EQ(screen.GetSelected(), 2);
    Press(INPUT_MENU_VALIDATE);
    EXPECT_EQ(g_iRuns, 1);

    Press(INPUT_MENU_UP);
    Press(INPUT_MENU_VALIDATE); // into FX
    EXPECT_EQ(screen.GetPathText(), "QOR/FX");
    Press(INPUT_MENU_VALIDATE); // a switch toggles on Validate
    EXPECT_TRUE(m_bTake);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"> Take: On"}));

    Press(INPUT_MENU_CANCEL); // up to QOR, on the line it was opened from
    EXPECT_EQ(screen.GetPathText(), "QOR");
    EXPECT_EQ(screen.GetSelected(), 1);
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(screen.GetPathText(), "");
    EXPECT_EQ(pGui->GetTopMenu(), &screen);
    Press(INPUT_MENU_CANCEL); // at the top Cancel leaves: back where the player came from
    EXPECT_EQ(pGui->GetTopMenu(), &home);
    EXPECT_TRUE(home.IsOpen());
    EXPECT_FALSE(MenuDebug::GetEnable());

    QMUMenuData::Pop("Main", 4);
    Press(INPUT_MENU_DEBUG); // the debug input closes it too
    EXPECT_EQ(pGui->GetTopMenu(), &home);
}

TEST_F(DebugMenuScreen, EntriesRemovedUnderTheScreenSendItBackToWhatRemains)
{
    Allow(true);
    ASSERT_TRUE(QMUMenuData::Pop("Main", 4));
    Press(INPUT_MENU_VALIDATE);
    Press(INPUT_MENU_DOWN);
    Press(INPUT_MENU_VALIDATE);
    QMUMenuData& screen = QMUMenuData::GetDebugScreen();
    ASSERT_EQ(screen.GetPathText(), "QOR/FX");

    MenuDebug::RemoveEntry({"QOR", "FX"});
    EXPECT_EQ(screen.GetPathText(), "QOR");
    Press(INPUT_MENU_DOWN);
    Press(INPUT_MENU_VALIDATE); // the function, now the second line
    EXPECT_EQ(g_iRuns, 1);

    MenuDebug::Reset(); // nothing left at all
    EXPECT_TRUE(Lines().empty());
    Press(INPUT_MENU_VALIDATE);
    Press(INPUT_MENU_RIGHT);
    Press(INPUT_MENU_CANCEL);
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), nullptr);
}
