// The voice-chat indicator: a microphone per session slot opens while its player talks, holds
// its pose until the next look finds the player quiet, marks a player who dropped out for at
// least four seconds, works only in the session states of a race (or the lobby of the engine's
// mode 0), and moves to the other corner for a spectator of a running race.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "game/hud/QorMultiTalkOverlay.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/online/NetworkManager.h"
#include "support/SlotSession.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;

namespace {

class TalkSession : public TestSupport::SlotSession {
public:
    int GetNetworkState() const override { return m_iState; }
    bool IsSlotTalking(int iIndex) const override { return m_talking.count(iIndex) != 0; }

    int m_iState = 13;
    std::set<int> m_talking;
};

class MultiTalkOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        auto pOwned = std::make_unique<TalkSession>();
        m_pSession = pOwned.get();
        m_engine.SetNetworkManager(std::move(pOwned));
        m_pSession->m_slots = {{0, {0, false, "Local"}}, {1, {0, false, "Ana"}}, {2, {0, false, "Bo\xC3\xAB"}}};
        m_pOverlay.reset(QorMultiTalkOverlay::Create());
        m_pOverlay->RefreshPlayers();
    }

    void TearDown() override
    {
        if (m_pOverlay)
            m_pOverlay->Release();
        m_pOverlay.reset();
        QMUGuiManager::ResetInstance();
        Graphics::ResetResourceManagers();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    // One frame of dt seconds: the overlay's hook, then the GUI's animations.
    void Frame(float fSeconds)
    {
        m_engine.GetContext().BeginFrame(fSeconds);
        m_pOverlay->Update();
        QMUGuiManager::GetInstance()->Update(fSeconds);
    }
    // One look at the session (the 0.8 s period), with time for the animations to end.
    void Look() { Frame(QorMultiTalkOverlay::kUpdatePeriod); }

    Graphics::FlashRenderer* Symbol(int iSlot) const { return m_pOverlay->GetTalker(iSlot)->pSymbol; }
    Graphics::FlashRenderer* Mic(int iSlot) const { return Symbol(iSlot)->GetSymbol("Element_Mic"); }
    std::u16string Name(int iSlot) const
    {
        const auto* pLabel = dynamic_cast<const Graphics::HudTextLabel*>(Symbol(iSlot)->GetChild("TXT_Name"));
        return pLabel ? std::u16string(pLabel->GetText()) : u"<none>";
    }
    bool AtTalkEnd(int iSlot) const
    {
        return !Symbol(iSlot)->IsStopped() &&
               Symbol(iSlot)->GetCurrentFrame() == Symbol(iSlot)->GetLabelFrame("talk_end");
    }

    QMUGameEngine m_engine;
    TalkSession* m_pSession = nullptr;
    std::unique_ptr<QorMultiTalkOverlay> m_pOverlay;
};

// The scene hangs under the GUI's overlay root at the top right with its eight microphones,
// all hidden until someone talks.
TEST_F(MultiTalkOverlayTest, BuildsEightHiddenMicrophonesOnTheOverlayRoot)
{
    Graphics::FlashRenderer* pNode = m_pOverlay->GetNode();
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetName(), "MULTITALK");
    EXPECT_EQ(pNode->GetParent(), QMUGuiManager::GetInstance()->GetOverlayRootNode());
    EXPECT_EQ(pNode->GetAnchor(), Graphics::PIVOT_TOP_RIGHT);
    EXPECT_EQ(pNode->GetPivot(), Graphics::PIVOT_TOP_RIGHT);
    for (int i = 0; i < QorMultiTalkOverlay::kTalkerCount; ++i) {
        ASSERT_NE(Symbol(i), nullptr) << "slot " << i;
        EXPECT_EQ(Symbol(i)->GetName(), "Mic_Player_" + std::to_string(i + 1));
        EXPECT_TRUE(Symbol(i)->IsStopped()) << "slot " << i;
    }
    EXPECT_EQ(m_pOverlay->GetTalker(8), nullptr);
    EXPECT_EQ(m_pOverlay->GetTalker(-1), nullptr);
}

// The refresh takes each used slot's name (UTF-8 to wide) and marks it present; the others
// are emptied.
TEST_F(MultiTalkOverlayTest, RefreshTakesTheSessionsNames)
{
    const std::u16string names[] = {u"Local", u"Ana", u"Bo\u00EB", u""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_pOverlay->GetTalker(i)->sName, names[i]) << "slot " << i;
        EXPECT_EQ(m_pOverlay->GetTalker(i)->bPresent, i < 3) << "slot " << i;
    }
    m_pSession->m_slots.erase(1);
    m_pOverlay->RefreshPlayers();
    EXPECT_EQ(m_pOverlay->GetTalker(1)->sName, u"");
    EXPECT_FALSE(m_pOverlay->GetTalker(1)->bPresent);
}

// The session is looked at once per 0.8 s of unscaled time, not every frame.
TEST_F(MultiTalkOverlayTest, LooksAtTheSessionEveryEightTenthsOfASecond)
{
    m_pSession->m_talking = {1};
    Frame(0.5f);
    EXPECT_TRUE(Symbol(1)->IsStopped()) << "0.5 s: no look yet";
    Frame(0.5f);
    EXPECT_FALSE(Symbol(1)->IsStopped()) << "1.0 s: the first look";
    EXPECT_TRUE(m_pOverlay->IsTalking(1));
}

// A talker's microphone opens with the name and the talking pose, holds the talk_end pose
// while the player goes quiet until the next look, then closes back to rest.
TEST_F(MultiTalkOverlayTest, TalkerOpensHoldsThenClosesAtTheNextLook)
{
    m_pSession->m_talking = {2};
    Look();
    EXPECT_TRUE(m_pOverlay->IsTalking(2));
    EXPECT_EQ(Name(2), u"Bo\u00EB");
    EXPECT_EQ(Mic(2)->GetCurrentLabel(), "speak_selection");
    EXPECT_TRUE(AtTalkEnd(2)) << "the opening ends on the talk_end pose";
    EXPECT_TRUE(Symbol(1)->IsStopped()) << "a quiet player shows nothing";

    Look(); // still talking: the pose stays
    EXPECT_TRUE(AtTalkEnd(2));
    EXPECT_EQ(Symbol(2)->GetPlayedLabels().size(), 1u) << "not restarted while it talks";

    m_pSession->m_talking.clear();
    Frame(0.4f);
    EXPECT_TRUE(AtTalkEnd(2)) << "quiet, but no look yet";
    Frame(0.4f);
    EXPECT_FALSE(m_pOverlay->IsTalking(2));
    EXPECT_EQ(Symbol(2)->GetCurrentLabel(), "talk_end");
    EXPECT_EQ(Mic(2)->GetCurrentLabel(), "idle_selection");
    Frame(1.f);
    EXPECT_TRUE(Symbol(2)->IsStopped()) << "closed back to rest";
}

// A player who drops out is marked "deco" for at least four seconds, then closes; the slot is
// never shown talking again until the next refresh, even when a player takes it.
TEST_F(MultiTalkOverlayTest, LeaverIsMarkedForFourSecondsAndStaysSilentUntilRefresh)
{
    m_pSession->m_slots.erase(1);
    Look();
    const QorMultiTalkOverlay::Talker* pTalker = m_pOverlay->GetTalker(1);
    EXPECT_EQ(pTalker->iState, QorMultiTalkOverlay::TALK_DISCONNECTED);
    EXPECT_FALSE(pTalker->bPresent);
    EXPECT_EQ(Mic(1)->GetCurrentLabel(), "deco");
    EXPECT_EQ(Name(1), u"Ana");
    EXPECT_TRUE(AtTalkEnd(1));
    for (int i = 0; i < 4; ++i) {
        Look();
        EXPECT_TRUE(AtTalkEnd(1)) << "look " << i + 1 << " after the leave";
    }
    Look();
    Look();
    EXPECT_TRUE(Symbol(1)->IsStopped()) << "closed once the hold ran out";
    EXPECT_EQ(Mic(1)->GetCurrentLabel(), "deco") << "a leaver's microphone keeps its mark";

    m_pSession->m_slots[1] = {0, false, "Cy"};
    m_pSession->m_talking = {1};
    Look();
    EXPECT_TRUE(Symbol(1)->IsStopped()) << "no talking before the next refresh";
    m_pOverlay->RefreshPlayers();
    Look();
    EXPECT_TRUE(m_pOverlay->IsTalking(1));
    EXPECT_EQ(Name(1), u"Cy");
}

// Talkers show only in the race's session states, or in the lobby while the engine's mode is
// 0; leaving those states closes a microphone that stands open.
TEST_F(MultiTalkOverlayTest, WorksOnlyInRaceStatesOrTheLobbyOfModeZero)
{
    struct Case {
        int iState;
        int iMode;
        bool bActive;
    };
    const Case cases[] = {{0, 0, false},  {8, 0, false},  {9, 0, true},   {9, -1, false}, {10, 0, false},
                          {11, -1, true}, {12, -1, true}, {13, -1, true}, {14, -1, true}, {15, -1, true},
                          {16, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.iState << " mode " << c.iMode);
        m_pOverlay->RefreshPlayers();
        m_pSession->m_iState = 13;
        m_pSession->m_talking.clear();
        Look();
        Look(); // every microphone at rest

        m_pSession->m_iState = c.iState;
        m_engine.SetMode(c.iMode);
        m_pSession->m_talking = {0};
        Look();
        EXPECT_EQ(!Symbol(0)->IsStopped(), c.bActive);
    }

    m_pSession->m_iState = 13;
    m_pSession->m_talking = {0};
    Look();
    ASSERT_TRUE(AtTalkEnd(0));
    m_pSession->m_iState = 0;
    Look();
    EXPECT_TRUE(Symbol(0)->IsStopped()) << "the session ended: the open microphone closes";
}

// A spectator of a running race sees the overlay at the top left; everyone else at the top right.
TEST_F(MultiTalkOverlayTest, SpectatorOfARunningRaceSeesItTopLeft)
{
    struct Case {
        int iState;
        bool bSpectator;
        Graphics::Pivot ePivot;
    };
    const Case cases[] = {{13, true, Graphics::PIVOT_TOP_LEFT},   {14, true, Graphics::PIVOT_TOP_LEFT},
                          {15, true, Graphics::PIVOT_TOP_LEFT},   {12, true, Graphics::PIVOT_TOP_RIGHT},
                          {13, false, Graphics::PIVOT_TOP_RIGHT}, {0, true, Graphics::PIVOT_TOP_RIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.iState << " spectator " << c.bSpectator);
        m_pSession->m_iState = c.iState;
        m_pSession->m_slots[0].bSpectator = c.bSpectator;
        Look();
        EXPECT_EQ(m_pOverlay->GetNode()->GetAnchor(), c.ePivot);
        EXPECT_EQ(m_pOverlay->GetNode()->GetPivot(), c.ePivot);
    }
}

// Release unlinks the scene and empties the slots.
TEST_F(MultiTalkOverlayTest, ReleaseUnlinksAndEmptiesTheSlots)
{
    Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetOverlayRootNode();
    ASSERT_EQ(pRoot->GetChildren().size(), 1u);
    m_pOverlay->Release();
    EXPECT_TRUE(pRoot->GetChildren().empty());
    EXPECT_EQ(m_pOverlay->GetNode(), nullptr);
    for (int i = 0; i < QorMultiTalkOverlay::kTalkerCount; ++i) {
        EXPECT_EQ(m_pOverlay->GetTalker(i)->pSymbol, nullptr);
        EXPECT_TRUE(m_pOverlay->GetTalker(i)->sName.empty());
        EXPECT_FALSE(m_pOverlay->GetTalker(i)->bPresent);
    }
    Look(); // inert afterwards
}

// Without its scene the overlay has no node and its looks change nothing.
TEST(MultiTalkOverlayWithoutScene, StaysInert)
{
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "qor_multitalk_no_data";
    std::filesystem::create_directories(empty);
    Core::FileSystemController::ResetInstance();
    Core::FileSystemController::GetInstance()->SetDataRoot(empty.string());
    Graphics::ResetResourceManagers();
    {
        QMUGameEngine engine;
        auto pSession = std::make_unique<TalkSession>();
        pSession->m_slots = {{0, {0, false, "Local"}}};
        pSession->m_talking = {0};
        engine.SetNetworkManager(std::move(pSession));
        std::unique_ptr<QorMultiTalkOverlay> pOverlay(QorMultiTalkOverlay::Create());
        EXPECT_EQ(pOverlay->GetNode(), nullptr);
        pOverlay->RefreshPlayers();
        engine.GetContext().BeginFrame(1.f);
        pOverlay->Update();
        EXPECT_FALSE(pOverlay->IsTalking(0));
        EXPECT_TRUE(QMUGuiManager::GetInstance()->GetOverlayRootNode()->GetChildren().empty());
        pOverlay->Release();
    }
    QMUGuiManager::ResetInstance();
    Graphics::ResetResourceManagers();
    Core::FileSystemController::ResetInstance();
}

} // namespace
