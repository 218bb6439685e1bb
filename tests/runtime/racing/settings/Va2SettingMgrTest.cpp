#include "runtime/racing/settings/Va2SettingMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/Crc32.h"
#include "platform/core/Log.h"
#include "platform/input/InputManager.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/settings/Va2SettingListener.h"

namespace {

class SettingTreeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Va2SettingMgr::Create(), 0); }
    void TearDown() override { Va2SettingMgr::Destroy(); }
    Va2SettingMgr& Mgr() { return *Va2SettingMgr::GetInstance(); }
};

struct CountingListener : Va2SettingListener {
    void UpdateSettingValue(uint32_t uId) override
    {
        ids.push_back(uId);
        if (onUpdate)
            onUpdate(uId);
    }
    std::vector<uint32_t> ids;
    std::function<void(uint32_t)> onUpdate;
};

} // namespace

TEST_F(SettingTreeTest, CreateAndDestroyAnswerFailureWhenAlreadyDone)
{
    EXPECT_EQ(Va2SettingMgr::Create(), 0x10000);
    EXPECT_EQ(Va2SettingMgr::Destroy(), 0);
    EXPECT_EQ(Va2SettingMgr::Destroy(), 0x10000);
    EXPECT_EQ(Va2SettingMgr::Create(), 0);
    EXPECT_EQ(Mgr().GetTopNode()->GetName(), "Settings");
    EXPECT_TRUE(Mgr().GetTopNode()->IsCollapsed());
}

TEST_F(SettingTreeTest, DeclaringSiblingsCreatesSharedGroupsOnce)
{
    ASSERT_NE(Mgr().AddSetting("A.B.C", Va2SettingValue::TYPE_FLOAT, 1.f, 0.1f, 0.f, 2.f), nullptr);
    ASSERT_NE(Mgr().AddSetting("A.B.D", Va2SettingValue::TYPE_INT, 3.9f, 1.f, 0.f, 10.f), nullptr);

    Va2SettingGroup* pTop = Mgr().GetTopNode();
    ASSERT_EQ(pTop->GetChildCount(), 1u);
    Va2SettingNode* pA = pTop->GetChild(0);
    EXPECT_EQ(pA->GetName(), "A");
    ASSERT_EQ(pA->GetChildCount(), 1u);
    Va2SettingNode* pB = pA->GetChild(0);
    EXPECT_EQ(pB->GetId(), Brenmor::Core::Crc32StringCompute("A.B"));
    ASSERT_EQ(pB->GetChildCount(), 2u);
    EXPECT_EQ(pB->GetChild(0)->GetName(), "C");
    EXPECT_EQ(pB->GetChild(1)->GetName(), "D");
    EXPECT_EQ(pTop->FindChild("A.B.D"), pB->GetChild(1));
    EXPECT_EQ(pTop->FindChild("A.X"), nullptr);

    const uint32_t uId = Mgr().GetID("A.B.D");
    EXPECT_EQ(uId, Brenmor::Core::Crc32StringCompute("A.B.D"));
    EXPECT_EQ(Mgr().GetInt(uId), 3); // integer default truncated
    EXPECT_EQ(static_cast<Va2SettingValue*>(pB->GetChild(1))->GetFullPath(), "A.B.D");
}

TEST_F(SettingTreeTest, RedeclarationResetsDefaultUnlessKeepValues)
{
    Mgr().AddSetting("Car.Torque", Va2SettingValue::TYPE_FLOAT, 1.f, 0.1f, 0.f, 2.f);
    const uint32_t uId = Mgr().GetID("Car.Torque");
    CountingListener listener;
    Mgr().AddListener(uId, &listener);
    Mgr().SetFloat(uId, 1.5f);
    ASSERT_EQ(listener.ids.size(), 1u);

    // Re-declared with another default and other bounds: value reset, bounds kept.
    EXPECT_EQ(Mgr().AddSetting("Car.Torque", Va2SettingValue::TYPE_FLOAT, 0.25f, 5.f, -9.f, 9.f), nullptr);
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uId), 0.25f);
    EXPECT_EQ(listener.ids.size(), 2u);
    const Va2SettingValue* pSetting = Mgr().FindSetting(uId);
    EXPECT_FLOAT_EQ(pSetting->GetMin(), 0.f);
    EXPECT_FLOAT_EQ(pSetting->GetMax(), 2.f);
    EXPECT_FLOAT_EQ(pSetting->GetStep(), 0.1f);

    Mgr().SetKeepValues(true);
    Mgr().SetFloat(uId, 1.75f);
    EXPECT_EQ(Mgr().AddSetting("Car.Torque", Va2SettingValue::TYPE_FLOAT, 0.5f, 0.1f, 0.f, 2.f), nullptr);
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uId), 1.75f);
    EXPECT_EQ(listener.ids.size(), 3u); // only the explicit set notified
}

TEST_F(SettingTreeTest, ClampingOnTheNodeButNotThroughTheManager)
{
    Va2SettingValue* pFloat = Mgr().AddSetting("G.F", Va2SettingValue::TYPE_FLOAT, 0.5f, 0.1f, 0.f, 1.f);
    Va2SettingValue* pInt = Mgr().AddSetting("G.I", Va2SettingValue::TYPE_INT, 5.f, 1.f, 0.f, 10.f);
    const uint32_t uFloat = pFloat->GetId();
    const uint32_t uInt = pInt->GetId();

    struct Case {
        float fValue;
        float fExpected;
    };
    for (const Case& c : {Case{-1.f, 0.f}, Case{2.f, 1.f}, Case{0.25f, 0.25f}, Case{std::nanf(""), 0.f}}) {
        pFloat->SetFloat(c.fValue);
        EXPECT_FLOAT_EQ(Mgr().GetFloat(uFloat), c.fExpected) << c.fValue;
    }
    pInt->SetInt(42);
    EXPECT_EQ(Mgr().GetInt(uInt), 10);
    pInt->SetInt(-3);
    EXPECT_EQ(Mgr().GetInt(uInt), 0);

    Mgr().SetFloat(uFloat, 7.f); // the manager does not clamp
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uFloat), 7.f);

    // A float set on an integer setting keeps its text; the int cache truncates.
    Mgr().SetFloat(uInt, 3.5f);
    EXPECT_EQ(pInt->GetText(), "3.500000");
    EXPECT_EQ(pInt->GetIntCache(), 3);
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uInt), 3.5f);

    pFloat->SetFloat(0.5f);
    pFloat->StepUp();
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uFloat), 0.6f);
    pFloat->Double();
    pFloat->Double();
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uFloat), 1.f);
    pInt->SetInt(5);
    pInt->Halve();
    EXPECT_EQ(Mgr().GetInt(uInt), 2);
}

TEST_F(SettingTreeTest, MissingSettingAndGroupAreReported)
{
    Brenmor::Core::LogCapture capture;
    const uint32_t uId = Mgr().GetID("No.Such.Setting");
    EXPECT_EQ(uId, Brenmor::Core::Crc32StringCompute("No.Such.Setting"));
    EXPECT_TRUE(capture.Contains("Missing setting No.Such.Setting", Brenmor::Core::LOG_WARNING));
    EXPECT_EQ(Mgr().GetFloat(uId), 0.f);
    EXPECT_EQ(Mgr().GetInt(uId), 0);
    Mgr().SetFloat(uId, 1.f); // nothing happens
    EXPECT_EQ(Mgr().GetGroup(12345u), nullptr);
    EXPECT_TRUE(capture.Contains("Missing group", Brenmor::Core::LOG_WARNING));
    // A setting whose parent group is missing hangs under the top node.
    Va2SettingNode* pNode = Mgr().AddSettingNode("Loose", "Ghost.Group");
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetParent(), Mgr().GetTopNode());
    EXPECT_EQ(Mgr().AddNode("x", nullptr, "NOPE"), nullptr);
}

TEST_F(SettingTreeTest, ListenersNotifiedOncePerChangeAndSafelyRemoved)
{
    Mgr().AddSetting("L.A", Va2SettingValue::TYPE_INT, 0.f, 1.f, 0.f, 100.f);
    Mgr().AddSetting("L.B", Va2SettingValue::TYPE_INT, 0.f, 1.f, 0.f, 100.f);
    const uint32_t uA = Mgr().GetID("L.A");
    const uint32_t uB = Mgr().GetID("L.B");

    // A listener that sets another setting from its callback (nested notification).
    CountingListener chaining;
    chaining.onUpdate = [&](uint32_t uId) {
        if (uId == uA)
            Mgr().SetInt(uB, Mgr().GetInt(uA) * 2);
    };
    CountingListener watcher;
    Mgr().AddListener(uA, &chaining);
    Mgr().AddListener(uB, &watcher);
    Mgr().SetInt(uA, 4);
    EXPECT_EQ(chaining.ids, std::vector<uint32_t>{uA});
    EXPECT_EQ(watcher.ids, std::vector<uint32_t>{uB});
    EXPECT_EQ(Mgr().GetInt(uB), 8);

    // A listener that removes itself while being notified.
    CountingListener selfRemoving;
    selfRemoving.onUpdate = [&](uint32_t) { Mgr().RemoveListener(&selfRemoving); };
    Mgr().AddListener(uA, &selfRemoving);
    Mgr().SetInt(uA, 1);
    Mgr().SetInt(uA, 2);
    EXPECT_EQ(selfRemoving.ids.size(), 1u);

    // Added twice, removed once: no slot may keep calling it afterwards.
    {
        CountingListener twice;
        Mgr().AddListener(uB, &twice);
        Mgr().AddListener(uB, &twice);
        Mgr().SetInt(uB, 3);
        EXPECT_EQ(twice.ids.size(), 2u);
        Mgr().RemoveListener(&twice);
        EXPECT_EQ(Mgr().FindSetting(uB)->CountListeners(), 1); // the watcher only
    }
    Mgr().SetInt(uB, 5); // would call a destroyed listener if a slot were left behind
    EXPECT_EQ(watcher.ids.size(), 5u); // 3 through the chain, 2 direct sets
}

TEST_F(SettingTreeTest, AtMostThirtyTwoListenersPerSetting)
{
    Mgr().AddSetting("M.X", Va2SettingValue::TYPE_INT, 0.f, 1.f, 0.f, 100.f);
    const uint32_t uId = Mgr().GetID("M.X");
    std::vector<CountingListener> listeners(33);
    for (auto& listener : listeners)
        Mgr().AddListener(uId, &listener);
    Mgr().SetInt(uId, 1);
    EXPECT_EQ(listeners[31].ids.size(), 1u);
    EXPECT_TRUE(listeners[32].ids.empty());
}

// Names longer than a node keeps (47 characters) are cut in the tree, but the setting is
// still found under the path it was declared with.
TEST_F(SettingTreeTest, LongNamesAreCutButFoundUnderTheirDeclaredPath)
{
    const std::string sActor(60, 'A');
    const std::string sLeaf = "Leaf" + std::string(50, 'x');
    const std::string sPath = sActor + ".Group." + sLeaf;
    ASSERT_NE(Mgr().AddSetting(sPath, Va2SettingValue::TYPE_FLOAT, 2.5f, 0.1f, 0.f, 10.f), nullptr);
    Brenmor::Core::LogCapture capture;
    const uint32_t uId = Mgr().GetID(sPath);
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_WARNING), 0u);
    EXPECT_EQ(uId, Brenmor::Core::Crc32StringCompute(sPath.c_str()));
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uId), 2.5f);
    const Va2SettingValue* pSetting = Mgr().FindSetting(uId);
    ASSERT_NE(pSetting, nullptr);
    EXPECT_EQ(pSetting->GetName(), sLeaf.substr(0, 47));
    EXPECT_EQ(pSetting->GetParent()->GetParent()->GetName(), sActor.substr(0, 47));
    // 47 characters are kept whole
    const std::string sFull(47, 'B');
    ASSERT_NE(Mgr().AddSetting(sFull + ".Leaf", Va2SettingValue::TYPE_FLOAT, 1.f, 0.1f, 0.f, 10.f), nullptr);
    const Va2SettingValue* pFull = Mgr().FindSetting(Mgr().GetID(sFull + ".Leaf"));
    ASSERT_NE(pFull, nullptr);
    EXPECT_EQ(pFull->GetParent()->GetName(), sFull);
    // Declared again: the same node, the default re-applied, no second group chain.
    EXPECT_EQ(Mgr().AddSetting(sPath, Va2SettingValue::TYPE_FLOAT, 1.f, 0.1f, 0.f, 10.f), nullptr);
    EXPECT_FLOAT_EQ(Mgr().GetFloat(uId), 1.f);
    EXPECT_EQ(Mgr().GetTopNode()->GetChildCount(), 2u); // the long actor and the 47-character one
}

TEST_F(SettingTreeTest, GroupNamedSettingsIsLeftOutOfPaths)
{
    Va2SettingNode* pGroup = Mgr().AddGroupNode("Car", "");
    Va2SettingNode* pInner = Mgr().AddNode("Settings", pGroup, "GROUP");
    Va2SettingNode* pLeaf = Mgr().AddNode("Speed", pInner, "SETTING");
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_EQ(pLeaf->GetId(), Brenmor::Core::Crc32StringCompute("Car.Speed"));
    EXPECT_EQ(static_cast<Va2SettingValue*>(pLeaf)->GetFullPath(), "Car.Speed");
}

TEST_F(SettingTreeTest, BrowserDrawsTwentyLinesAroundTheCursorAndSteps)
{
    for (int i = 0; i < 30; ++i)
        Mgr().AddSetting("Browse.S" + std::to_string(i), Va2SettingValue::TYPE_INT, static_cast<float>(i), 1.f, 0.f,
                         100.f);
    Va2SettingMgr::BrowserInput input;
    input.bToggle = true;
    Mgr().ManageBrowser(input); // visible; one collapsed line
    EXPECT_TRUE(Mgr().IsBrowserVisible());
    input = {};
    input.keys.bExpand = true; // expand "Settings"
    Mgr().ManageBrowser(input);
    Mgr().SetCursor(1);
    Mgr().ManageBrowser(input); // expand "Browse"

    namespace RenderUtils = Brenmor::Graphics::RenderUtils;
    RenderUtils::ClearFrame();
    Mgr().SetCursor(25);
    input = {};
    Mgr().ManageBrowser(input);
    const auto& texts = RenderUtils::GetTexts();
    ASSERT_EQ(texts.size(), 20u);
    // Line 25 of the tree (setting S23) is the last line on screen, selected.
    EXPECT_EQ(texts.back().sText, "> S23 : 23 ");
    EXPECT_EQ(texts.back().position.y, 19 * 20.f);
    EXPECT_EQ(texts.front().sText, "  S4 : 4 ");

    input.keys.bStepUp = true;
    Mgr().ManageBrowser(input);
    EXPECT_EQ(Mgr().GetInt(Mgr().GetID("Browse.S23")), 24);

    input = {};
    input.bDown = true;
    for (int i = 0; i < 40; ++i)
        Mgr().ManageBrowser(input);
    EXPECT_EQ(Mgr().GetCursor(), 31); // clamped to the last line
}

// The browser's keys come from the input events of any player: the toggle shows or hides it
// (every frame it is held), and its other keys act only while it is shown.
TEST_F(SettingTreeTest, ManageTakesTheBrowserKeysFromInputOnlyWhileShown)
{
    using Brenmor::Input::InputManager;
    InputManager::ResetInstance();
    InputManager* pInput = InputManager::GetInstance();
    struct Frame {
        const char* pWhat;
        bool bToggle, bExpand, bCollapse;
        bool bVisible, bCollapsed; // afterwards
    };
    const Frame frames[] = {
        {"expand held while hidden", false, true, false, false, true},
        {"the toggle with it", true, true, false, true, false},
        {"the toggle held on", true, false, false, false, false},
        {"collapse held while hidden", false, false, true, false, false},
        {"the toggle with it", true, false, true, true, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.pWhat);
        pInput->InjectEvent(Va2SettingMgr::EVENT_TOGGLE, f.bToggle ? Brenmor::Input::kEventScale : 0, 1);
        pInput->InjectEvent(Va2SettingMgr::EVENT_EXPAND, f.bExpand ? Brenmor::Input::kEventScale : 0, 1);
        pInput->InjectEvent(Va2SettingMgr::EVENT_COLLAPSE, f.bCollapse ? Brenmor::Input::kEventScale : 0, 1);
        pInput->Update();
        Mgr().Manage();
        EXPECT_EQ(Mgr().IsBrowserVisible(), f.bVisible);
        EXPECT_EQ(Mgr().GetTopNode()->IsCollapsed(), f.bCollapsed);
    }
    InputManager::ResetInstance();
}

// A fast-scroll key moves the cursor only once it has been held more than 0.55 s, then one
// line per 0.05 s held beyond 0.5 s; letting go starts the count again.
TEST_F(SettingTreeTest, FastScrollStartsAfterMoreThanHalfASecondHeld)
{
    for (int i = 0; i < 30; ++i)
        Mgr().AddSetting("Fast.S" + std::to_string(i), Va2SettingValue::TYPE_INT, 0.f, 1.f, 0.f, 100.f);
    Va2SettingMgr::BrowserInput input;
    input.bToggle = true;
    Mgr().ManageBrowser(input);
    input = {};
    input.keys.bExpand = true;
    Mgr().ManageBrowser(input); // "Settings"
    Mgr().SetCursor(1);
    Mgr().ManageBrowser(input); // "Fast": 32 lines in all

    struct Frame {
        bool bDown, bUp;
        float fTime;
        int iCursor; // afterwards
    };
    const Frame frames[] = {
        {true, false, 0.5f, 10},   // held 0.5 s
        {true, false, 0.05f, 10},  // 0.55 s: not yet
        {true, false, 0.01f, 11},  // 0.56 s: one line, 0.51 s kept
        {true, false, 0.1f, 13},   // 0.61 s: two lines
        {false, false, 0.3f, 13},  // let go
        {true, false, 0.54f, 13},  // the count starts again
        {false, true, 0.3f, 13},   // the other key counts on its own
        {false, true, 0.3f, 11},   // 0.6 s up: two lines up
    };
    Mgr().SetCursor(10);
    int i = 0;
    for (const Frame& f : frames) {
        input = {};
        input.bFastDown = f.bDown;
        input.bFastUp = f.bUp;
        input.fFrameTime = f.fTime;
        Mgr().ManageBrowser(input);
        EXPECT_EQ(Mgr().GetCursor(), f.iCursor) << "frame " << i++;
    }
}

// The browser scrolls only once the cursor reaches the 21st line: up to line 19 the tree is
// drawn from its first line, from line 20 the selected line stays the last one on screen.
TEST_F(SettingTreeTest, BrowserScrollsFromTheTwentyFirstLine)
{
    for (int i = 0; i < 30; ++i)
        Mgr().AddSetting("Browse.S" + std::to_string(i), Va2SettingValue::TYPE_INT, static_cast<float>(i), 1.f, 0.f,
                         100.f);
    Va2SettingMgr::BrowserInput input;
    input.bToggle = true;
    Mgr().ManageBrowser(input);
    input = {};
    input.keys.bExpand = true;
    Mgr().ManageBrowser(input);
    Mgr().SetCursor(1);
    Mgr().ManageBrowser(input);

    namespace RenderUtils = Brenmor::Graphics::RenderUtils;
    struct Case {
        int iCursor;
        const char* pFirst;
        const char* pSelected;
        float fSelectedY;
    };
    const Case cases[] = {
        {18, " - Settings", "> S16 : 16 ", 18 * 20.f},
        {19, " - Settings", "> S17 : 17 ", 19 * 20.f},
        {20, " - Browse", "> S18 : 18 ", 19 * 20.f},
    };
    for (const Case& c : cases) {
        RenderUtils::ClearFrame();
        Mgr().SetCursor(c.iCursor);
        Mgr().ManageBrowser({});
        const auto& texts = RenderUtils::GetTexts();
        ASSERT_EQ(texts.size(), 20u) << c.iCursor;
        EXPECT_EQ(texts.front().sText, c.pFirst) << c.iCursor;
        bool bFound = false;
        for (const auto& text : texts)
            if (text.sText == c.pSelected) {
                bFound = true;
                EXPECT_EQ(text.position.y, c.fSelectedY) << c.iCursor;
            }
        EXPECT_TRUE(bFound) << c.iCursor;
    }
}
