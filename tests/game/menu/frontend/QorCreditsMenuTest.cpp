// The credits roll over the sample credits, run frame by frame through the GUI manager: the
// fade in, the scroll, the end and the menu popping itself, pause, fast forward, rewind at
// the top, both shoulders held, and a roll reopened after being left midway.
#include <gtest/gtest.h>

#include <memory>

#include "game/menu/frontend/QorCreditsMenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "support/MenuServices.h"

using namespace Brenmor;

namespace {

constexpr float kStep = 1.f / 30.f;
constexpr int kPadFamily = 4; // one of the families of the shoulder controls' mask 12

class CreditsMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        m_pPreviousContext = Game::GameContext::s_pInstance;
        Game::GameContext::s_pInstance = &m_context;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pMenu = std::make_unique<QorCreditsMenu>();
        ASSERT_EQ(m_pMenu->Create(nullptr, nullptr), 0);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        ASSERT_TRUE(m_pMenu->IsOpen());
    }
    void TearDown() override
    {
        m_pMenu.reset();
        QorNavigationMenu::ReleaseFlashResources();
        Game::GameContext::s_pInstance = m_pPreviousContext;
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    void Frame()
    {
        m_context.BeginFrame(kStep);
        Input::InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(kStep);
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame();
    }
    void HoldShoulder(int iControl, bool bHeld)
    {
        Input::InputManager::GetInstance()->InjectControl(kPadFamily, iControl, bHeld ? 1000 : 0);
    }

    StrongPtr<QorRaceManager> m_pRaces;
    Game::GameContext m_context;
    Game::GameContext* m_pPreviousContext = nullptr;
    std::unique_ptr<QorCreditsMenu> m_pMenu;
};

TEST_F(CreditsMenuTest, TheTextComesFromTheCreditsFile)
{
    ASSERT_NE(m_pMenu->GetTextLabel(), nullptr);
    const auto& lines = m_pMenu->GetTextLabel()->GetLines();
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines.front(), u"DIRECTION");
    EXPECT_GT(m_pMenu->GetTextLabel()->GetHeight(), 0.f);
}

TEST_F(CreditsMenuTest, FadesInRollsOutFadesOutAndPopsItself)
{
    // the backdrop reaches its 0.4 within half a second and then the roll runs
    Frames(15);
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_ROLLING);
    EXPECT_NEAR(m_pMenu->GetBackdropAlpha(), 0.4f, 0.04f);
    EXPECT_LT(m_pMenu->GetScrollOffset(), 0.f);

    // the text has to travel its height plus a screen at 150 units a second
    const float fTravel = m_pMenu->GetTextLabel()->GetHeight() + 1080.f;
    const float fExpectedSeconds = fTravel / 150.f;
    int iFrames = 15;
    while (m_pMenu->GetRollState() == QorCreditsMenu::ROLL_ROLLING && iFrames < 10000) {
        Frame();
        ++iFrames;
    }
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_FADE_OUT);
    EXPECT_NEAR(iFrames * kStep, fExpectedSeconds, 0.5f);
    EXPECT_LT(m_pMenu->GetScrollOffset(), -fTravel);
    EXPECT_FLOAT_EQ(m_pMenu->GetSpeed(), 0.f);
    EXPECT_TRUE(m_pMenu->IsOpen());
    Frames(6); // half way down from 0.4 at one per second
    EXPECT_NEAR(m_pMenu->GetBackdropAlpha(), 0.2f, 0.04f);
    EXPECT_TRUE(m_pMenu->IsOpen());
    Frames(8);
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_DONE);
    EXPECT_FLOAT_EQ(m_pMenu->GetBackdropAlpha(), 0.f);
    EXPECT_FALSE(m_pMenu->IsOpen());
}

TEST_F(CreditsMenuTest, RewindingAtTheTopKeepsTheTextWhereItStarts)
{
    for (int i = 0; i < 60; ++i) {
        HoldShoulder(QorCreditsMenu::kRewindControl, true);
        Frame();
        EXPECT_LE(m_pMenu->GetScrollOffset(), 0.f);
    }
    EXPECT_FLOAT_EQ(m_pMenu->GetScrollOffset(), 0.f);
    EXPECT_GT(m_pMenu->GetSpeed(), 600.f); // eased towards +750
}

TEST_F(CreditsMenuTest, ShouldersSetTheSpeedAndBothTogetherKeepTheNormalSpeed)
{
    struct Case {
        bool bForward;
        bool bRewind;
        float fSpeed; // after two seconds of easing
    };
    const Case kCases[] = {
        {true, false, -750.f},
        {false, true, 750.f},
        {true, true, -150.f},
        {false, false, -150.f},
    };
    for (const Case& c : kCases) {
        m_pMenu->Open(); // from the top at the normal speed
        for (int i = 0; i < 60; ++i) {
            HoldShoulder(QorCreditsMenu::kFastForwardControl, c.bForward);
            HoldShoulder(QorCreditsMenu::kRewindControl, c.bRewind);
            Frame();
        }
        EXPECT_NEAR(m_pMenu->GetSpeed(), c.fSpeed, 5.f) << c.bForward << c.bRewind;
    }
    HoldShoulder(QorCreditsMenu::kFastForwardControl, false);
    HoldShoulder(QorCreditsMenu::kRewindControl, false);
}

TEST_F(CreditsMenuTest, PauseEasesToAStopAndBack)
{
    Frames(30);
    m_pMenu->TogglePause();
    Frame();
    // eased, not jumped: one frame removes a fifth of the speed
    EXPECT_NEAR(m_pMenu->GetSpeed(), -150.f * 0.8f, 1.f);
    Frames(90);
    EXPECT_NEAR(m_pMenu->GetSpeed(), 0.f, 0.5f);
    const float fStopped = m_pMenu->GetScrollOffset();
    Frames(10);
    EXPECT_NEAR(m_pMenu->GetScrollOffset(), fStopped, 0.5f);
    m_pMenu->TogglePause();
    Frames(90);
    EXPECT_NEAR(m_pMenu->GetSpeed(), -150.f, 0.5f);
}

TEST_F(CreditsMenuTest, AReopenedRollStartsFromTheTopWithAClearBackdrop)
{
    Frames(90);
    ASSERT_LT(m_pMenu->GetScrollOffset(), -100.f);
    QMUGuiManager::GetInstance()->PopBack(); // the player leaves midway
    EXPECT_FALSE(m_pMenu->IsOpen());
    EXPECT_FALSE(m_pMenu->GetBackdrop()->IsVisible());
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_FLOAT_EQ(m_pMenu->GetScrollOffset(), 0.f);
    EXPECT_FLOAT_EQ(m_pMenu->GetBackdropAlpha(), 0.f);
    EXPECT_FLOAT_EQ(m_pMenu->GetBackdrop()->GetColor().a, 0.f);
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_FADE_IN);
    EXPECT_TRUE(m_pMenu->GetBackdrop()->IsVisible());
}

TEST_F(CreditsMenuTest, WithoutABackdropTheRollStartsAtOnceAndEndsWithoutAFade)
{
    m_pMenu->DropBackdrop();
    Frame();
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_ROLLING);
    const float fTravel = m_pMenu->GetTextLabel()->GetHeight() + 1080.f;
    Frames(static_cast<int>(fTravel / 150.f / kStep) + 10);
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_DONE);
    EXPECT_FALSE(m_pMenu->IsOpen());
}

TEST_F(CreditsMenuTest, TinyFrameStepsStillFinishTheFade)
{
    // a 1 ms frame adds less alpha than the panel's 8-bit colour can hold
    for (int i = 0; i < 500 && m_pMenu->GetRollState() == QorCreditsMenu::ROLL_FADE_IN; ++i) {
        m_context.BeginFrame(0.001f);
        QMUGuiManager::GetInstance()->Update(0.001f);
    }
    EXPECT_EQ(m_pMenu->GetRollState(), QorCreditsMenu::ROLL_ROLLING);
}

} // namespace
