// GUI transitions: each has an owner and an id, and none outlives what it waits for (its
// end callback run or dropped, its menu closed or deleted, a level change's next level).
#include "GuiTestSupport.h"

#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/gui/QMUMenuBase.h"

#include <functional>
#include <string>

using namespace Brenmor;

namespace {

class PlainMenu : public QMUMenuBase {};

QMUGuiManager* Gui() { return QMUGuiManager::GetInstance(); }

} // namespace

class GuiTransition : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Gui(); // the manager the transitions count on
    }
};

TEST_F(GuiTransition, EachEndsByItsIdOnceAndALevelChangeByTheLatest)
{
    PlainMenu menu;
    const uint32_t uMenu = QMUGuiTransitions::Start(&menu);
    const uint32_t uLevel = QMUGuiTransitions::StartLevelChange();
    EXPECT_NE(uMenu, 0u);
    EXPECT_NE(uMenu, uLevel);
    EXPECT_EQ(QMUGuiTransitions::GetCount(), 2u);
    EXPECT_TRUE(Gui()->IsInTransition());
    QMUGuiTransitions::EndLatestLevelChange(); // the level change's, not the menu's
    EXPECT_EQ(QMUGuiTransitions::GetCount(), 1u);
    QMUGuiTransitions::EndLatestLevelChange(); // no level change left: nothing
    QMUGuiTransitions::End(uLevel);            // already ended: nothing
    EXPECT_TRUE(Gui()->IsInTransition());
    QMUGuiTransitions::End(uMenu);
    EXPECT_FALSE(Gui()->IsInTransition());
    EXPECT_EQ(QMUGuiTransitions::GetCount(), 0u);
}

TEST_F(GuiTransition, EveryLevelChangeEndsWhenALoadEnds)
{
    PlainMenu menu;
    const uint32_t uMenu = QMUGuiTransitions::Start(&menu);
    QMUGuiTransitions::StartLevelChange();
    QMUGuiTransitions::StartLevelChange();
    QMUGuiTransitions::EndLevelChanges();
    EXPECT_EQ(QMUGuiTransitions::GetCount(), 1u);
    QMUGuiTransitions::End(uMenu);
    EXPECT_FALSE(Gui()->IsInTransition());
}

// However the wait of a menu's transition ends, the transition ends with it.
TEST_F(GuiTransition, AMenusTransitionEndsWithItsAnimationOrItsMenuWhicheverGoesFirst)
{
    struct Case {
        const char* pName;
        std::function<void(Graphics::FlashRenderer&)> end;
        int iRanAfter; // how often the callback behind it ran (a menu's closing stops no animation)
    };
    static PlainMenu s_other;
    const Case kCases[] = {
        {"the animation runs to its end",
         [](Graphics::FlashRenderer&) {
             for (int i = 0; i < 40; ++i)
                 Gui()->Update(0.1f);
         },
         1},
        {"the animation is stopped", [](Graphics::FlashRenderer& scene) { scene.Stop(); }, 0},
        {"another animation replaces it", [](Graphics::FlashRenderer& scene) { scene.AutoPlay(""); }, 0},
        {"its menu closes first", [](Graphics::FlashRenderer&) { Gui()->CloseCurrentMenu(); }, 1},
        {"its menu is opened over", [](Graphics::FlashRenderer&) { Gui()->OpenMenu(&s_other); }, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        PlainMenu menu;
        Gui()->OpenMenu(&menu);
        Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
        ASSERT_EQ(pScene->CreateFromFile("GUITEST:/menu_scene.fls"), 0);
        auto* pThen = new CountingCallback();
        CallbackPtr pKeep(pThen);
        pScene->AutoPlay("", QMUGuiTransitions::StartUntil(&menu, pKeep));
        EXPECT_TRUE(Gui()->IsInTransition());
        c.end(*pScene);
        EXPECT_FALSE(Gui()->IsInTransition());
        for (int i = 0; i < 40; ++i)
            Gui()->Update(0.1f);
        EXPECT_EQ(pThen->m_iCalls, c.iRanAfter);
        EXPECT_FALSE(Gui()->IsInTransition());
        Gui()->CloseAllMenus();
    }
}

TEST_F(GuiTransition, ADeletedMenusTransitionsEndAndOthersStay)
{
    PlainMenu kept;
    const uint32_t uKept = QMUGuiTransitions::Start(&kept);
    {
        PlainMenu gone;
        QMUGuiTransitions::Start(&gone);
        QMUGuiTransitions::Start(&gone);
        EXPECT_EQ(QMUGuiTransitions::GetCount(), 3u);
    }
    EXPECT_EQ(QMUGuiTransitions::GetCount(), 1u);
    QMUGuiTransitions::End(uKept);
    EXPECT_FALSE(Gui()->IsInTransition());
}

TEST_F(GuiTransition, ANewGuiManagerStartsWithNone)
{
    PlainMenu menu;
    QMUGuiTransitions::Start(&menu);
    QMUGuiManager::ResetInstance();
    EXPECT_EQ(QMUGuiTransitions::GetCount(), 0u);
    EXPECT_FALSE(Gui()->IsInTransition());
}
