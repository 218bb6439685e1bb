// GUI transitions: each has an owner and an id, and none outlives what it waits for (its
// end callback run or dropped, its menu closed or deleted, a level change's next level).
#include "GuiTestSupport.h"

#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUMenuBase.h"

#include <functional>
#include <memory>
#include <string>

using namespace Brenmor;

namespace {

class PlainMenu : public QMUMenuBase {};

QMUGuiManager* Gui() { return QMUGuiManager::GetInstance(); }

} // namespace

class GuiTransition : public GuiTest {};

TEST_F(GuiTransition, EachEndsByItsIdOnceAndALevelChangesByTheLatest)
{
    PlainMenu menu;
    const uint32_t uMenu = Gui()->StartTransition(&menu);
    const uint32_t uLevel = Gui()->StartTransition();
    EXPECT_NE(uMenu, 0u);
    EXPECT_NE(uMenu, uLevel);
    EXPECT_EQ(Gui()->GetTransitionCount(), 2u);
    Gui()->EndTransition(); // the level change's, not the menu's
    EXPECT_EQ(Gui()->GetTransitionCount(), 1u);
    Gui()->EndTransition(); // no level change left: nothing
    EXPECT_TRUE(Gui()->IsInTransition());
    Gui()->EndTransition(uLevel); // already ended: nothing
    EXPECT_TRUE(Gui()->IsInTransition());
    Gui()->EndTransition(uMenu);
    EXPECT_FALSE(Gui()->IsInTransition());
}

// However the wait of a menu's transition ends, the transition ends with it.
TEST_F(GuiTransition, AMenusTransitionEndsWithItsAnimationOrItsMenuWhicheverGoesFirst)
{
    struct Case {
        const char* pName;
        std::function<void(PlainMenu&, Graphics::FlashRenderer&)> end;
        int iRanAfter; // how often the callback behind it ran
    };
    const Case kCases[] = {
        {"the animation runs to its end", [](PlainMenu&, Graphics::FlashRenderer&) {
             for (int i = 0; i < 20; ++i)
                 Gui()->Update(0.1f);
         }, 1},
        {"the animation is stopped", [](PlainMenu&, Graphics::FlashRenderer& scene) { scene.Stop(); }, 0},
        {"another animation replaces it", [](PlainMenu&, Graphics::FlashRenderer& scene) { scene.AutoPlay(""); }, 0},
        {"its menu closes first", [](PlainMenu&, Graphics::FlashRenderer&) { Gui()->CloseCurrentMenu(); }, 0},
        {"its menu is opened over", [](PlainMenu&, Graphics::FlashRenderer&) {
             static PlainMenu s_other;
             Gui()->OpenMenu(&s_other);
             Gui()->CloseAllMenus();
         }, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        PlainMenu menu;
        Gui()->OpenMenu(&menu);
        Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
        ASSERT_EQ(pScene->CreateFromFile("GUITEST:/menu_scene.fls"), 0);
        CountingCallback* pThen = new CountingCallback();
        CallbackPtr pKeep(pThen);
        pScene->AutoPlay("", Gui()->StartTransitionUntil(&menu, pKeep));
        EXPECT_TRUE(Gui()->IsInTransition());
        c.end(menu, *pScene);
        EXPECT_FALSE(Gui()->IsInTransition());
        for (int i = 0; i < 20; ++i)
            Gui()->Update(0.1f);
        EXPECT_EQ(pThen->m_iCalls, c.iRanAfter);
        EXPECT_FALSE(Gui()->IsInTransition());
        Gui()->CloseAllMenus();
    }
}

TEST_F(GuiTransition, ADeletedMenusTransitionsEndAndOthersStay)
{
    PlainMenu kept;
    const uint32_t uKept = Gui()->StartTransition(&kept);
    {
        PlainMenu gone;
        Gui()->StartTransition(&gone);
        Gui()->StartTransition(&gone);
        EXPECT_EQ(Gui()->GetTransitionCount(), 3u);
    }
    EXPECT_EQ(Gui()->GetTransitionCount(), 1u);
    Gui()->EndTransition(uKept);
    EXPECT_FALSE(Gui()->IsInTransition());
}
