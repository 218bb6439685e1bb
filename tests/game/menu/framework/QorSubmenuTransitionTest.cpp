// A submenu's closing is a GUI transition (the pause menu waits for it, and so do the menu
// presses): it ends however the closing ends, the submenu's or its owner's first, and no
// order of presses leaves one open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/WString.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/input/MenuPressQueue.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"

using namespace Brenmor;
using Graphics::FlashRenderer;

namespace {

constexpr const char* kListScene = "DATA:/GUI_QOR5/FLASH/MENUS/NAVIGATION_LISTE.FLS";

CallbackPtr Counter(int& iCount) { return CallbackPtr(new TestSupport::CountingCallback(iCount)); }

// A plain list of three entries.
class ThreeLines : public QorNavigationSubmenu {
public:
    void FillItem(Graphics::HudNode*, int, bool) override {}
    int GetItemCount() const override { return 3; }
};

// A close hook that keeps the list from animating away.
class Refuse : public CallbackBase {
public:
    int Invoke() override { return 1; }
};

class SubmenuTransition : public ::testing::Test {
public: // the cases' steps reach into the fixture

    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_sounds;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_owner = std::make_unique<QorNavigationMenu>();
        m_list = std::make_unique<ThreeLines>();
        Graphics::FlashRendererPtr pScene(new FlashRenderer());
        ASSERT_EQ(pScene->CreateFromFile(kListScene), 0);
        Gui()->GetMenuRootNode()->AddNode(pScene.Get());
        m_pScene = pScene.Get();
        ASSERT_EQ(m_list->Create(m_owner.get(), m_pScene), 0);
        m_list->SetCallbacks(Counter(m_iValidated), nullptr, Counter(m_iCancelled), nullptr);
        Gui()->OpenMenu(m_owner.get());
        m_owner->PlayOpenAnimation(m_list.get());
        Frames(120);
    }
    void TearDown() override
    {
        Gui()->CloseAllMenus();
        m_list.reset();
        m_owner.reset();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        Audio::AudioDriver::ResetInstance(true);
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    static QMUGuiManager* Gui() { return QMUGuiManager::GetInstance(); }
    static Input::InputManager* Inputs() { return Input::InputManager::GetInstance(); }
    // Frames as the frame loop runs them: the input, then the GUI at 60 frames a second.
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            Inputs()->Update();
            Gui()->Update(1.f / 60.f);
        }
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_sounds;
    std::unique_ptr<QorNavigationMenu> m_owner;
    std::unique_ptr<ThreeLines> m_list;
    FlashRenderer* m_pScene = nullptr;
    int m_iValidated = 0, m_iCancelled = 0;
};

} // namespace

TEST_F(SubmenuTransition, TheClosingTransitionEndsWhicheverWayTheClosingEnds)
{
    struct Case {
        const char* pName;
        std::function<void(SubmenuTransition&)> after; // right after Validate closed the list
        bool bEndsAtOnce;                               // before any frame runs
    };
    const Case kCases[] = {
        {"the list's animation runs to its end", [](SubmenuTransition&) {}, false},
        {"the owner closes first", [](SubmenuTransition&) { Gui()->PopBack(); }, true},
        {"the owner closes first and its scenes stop the list's",
         [](SubmenuTransition& t) {
             Gui()->PopBack();
             t.m_pScene->Stop();
         },
         true},
        {"the list's scene is stopped", [](SubmenuTransition& t) { t.m_pScene->Stop(); }, true},
        {"the list opens again first", [](SubmenuTransition& t) { t.m_list->Open(); }, true},
        {"the owner opens again", [](SubmenuTransition& t) { t.m_owner->Open(); }, false},
        // its scene (not its own) plays on: the transition ends with the animation
        {"the list is deleted",
         [](SubmenuTransition& t) {
             t.m_list.reset();
             EXPECT_EQ(t.m_owner->GetActiveSubmenu(), nullptr) << "the owner would close a submenu that is gone";
         },
         false},
    };
    bool bFirst = true;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        if (!bFirst)
            SetUp();
        bFirst = false;
        ASSERT_TRUE(m_list->IsOpen());
        m_list->Validate();
        EXPECT_TRUE(Gui()->IsInTransition()) << "the list animates away";
        c.after(*this);
        if (c.bEndsAtOnce) {
            EXPECT_FALSE(Gui()->IsInTransition());
        }
        Frames(300);
        EXPECT_FALSE(Gui()->IsInTransition());
        TearDown();
    }
    SetUp(); // the fixture's own tear-down follows
}

TEST_F(SubmenuTransition, ACloseHookThatKeepsTheListStartsNoTransition)
{
    m_list->SetCallbacks(nullptr, nullptr, nullptr, CallbackPtr(new Refuse()));
    m_list->Validate();
    EXPECT_FALSE(Gui()->IsInTransition());
}

// Validate then Cancel on consecutive frames: the list closes with its choice while the Cancel
// takes the player back from the owner, which closes before the list's closing ends; nothing
// stays open, and the choice made is kept.
TEST_F(SubmenuTransition, ValidateThenCancelOnConsecutiveFramesEndsEverything)
{
    // the owner goes back as a screen over another does (alone, a menu without a cancel of
    // its own stays on Back)
    m_owner->m_pCancelCallback = CallbackPtr(new QorPopBackCallback());
    Input::MenuPressQueue::Get().Queue(Input::INPUT_MENU_VALIDATE);
    Frames(1);
    Input::MenuPressQueue::Get().Queue(Input::INPUT_MENU_CANCEL);
    Frames(1);
    EXPECT_FALSE(m_owner->IsOpen()) << "the owner closed while the list animated away";
    EXPECT_FALSE(Gui()->IsInTransition());
    Frames(300);
    EXPECT_EQ(m_iValidated, 1);
    EXPECT_EQ(m_iCancelled, 0);
    EXPECT_FALSE(Gui()->IsMenuInStack(m_owner.get())) << "Back on the owner went back";
    EXPECT_FALSE(Gui()->IsInTransition());
    EXPECT_EQ(Input::MenuPressQueue::Get().GetQueuedCount(), 0u);
}
