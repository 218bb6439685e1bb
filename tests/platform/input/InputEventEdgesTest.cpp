// The edges the input manager reports (pressed, released) for each player slot and for any
// player, over scripted sequences of controls and injected events: the frame a button goes
// down it is pressed, while it is held it is neither pressed nor released, the frame it comes
// up it is released; a layer held by player 1 reaches player 1 and "any player" only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input/InputManager.h"
#include "platform/input/QMUInputManager.h"

using namespace Brenmor::Input;

namespace {

class InputEdgesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputManager::ResetInstance();
        m_pManager = QMUInputManager::GetInstance();
    }
    void TearDown() override { InputManager::ResetInstance(); }
    QMUInputManager* m_pManager = nullptr;
};

// What a frame shows of an event: 'P' pressed, 'R' released, '-' neither; one letter for
// each of players 0..3 and then any player.
std::string Edges(const InputManager& manager, uint32_t uEvent)
{
    std::string s;
    for (int iPlayer = 0; iPlayer <= kMaxPlayers; ++iPlayer) {
        const bool bPressed = manager.IsEventPressed(uEvent, iPlayer);
        const bool bReleased = manager.IsEventReleased(uEvent, iPlayer);
        s += bPressed ? (bReleased ? '?' : 'P') : (bReleased ? 'R' : '-');
    }
    return s;
}

} // namespace

TEST_F(InputEdgesTest, PressHoldReleaseOnTwoPlayersLayers)
{
    // Pad 0 drives layer 0 (player 0), pad 1 drives layer 1 (player 1); both bind event 113
    // to their button 17.
    InputDriver& driver = m_pManager->GetDriver();
    const int iPad0 = driver.AddController(DEVICE_FAMILY_PAD, "Pad 0");
    ASSERT_GE(iPad0, 0);
    ASSERT_EQ(m_pManager->BindEvent(113, &g_oTriggerButtonDown, DEVICE_FAMILY_PAD, 17, 0), 0);
    ASSERT_EQ(m_pManager->BindEvent(114, &g_oTriggerButtonDown, DEVICE_FAMILY_KEYBOARD, 30, 1), 0);
    ASSERT_EQ(m_pManager->BindDevice(0, 0), 0);
    ASSERT_EQ(m_pManager->BindDevice(1, 1), 0);

    struct Frame {
        int32_t iPadButton;  // pad 0's button 17
        int32_t iKey;        // keyboard key 30 (layer 1, player 1)
        const char* pEvent113; // edges of event 113, players 0..3 then any
        const char* pEvent114;
        int32_t iState113Player0;
        int32_t iState114Player1;
    };
    const Frame aFrames[] = {
        {0, 0, "-----", "-----", 0, 0},
        {kEventScale, 0, "P---P", "-----", kEventScale, 0},           // press
        {kEventScale, 0, "-----", "-----", kEventScale, 0},           // hold
        {kEventScale, kEventScale, "-----", "-P--P", kEventScale, kEventScale}, // second player presses
        {0, kEventScale, "R---R", "-----", 0, kEventScale},           // first releases, second holds
        {0, 0, "-----", "-R--R", 0, 0},                               // second releases
        {kEventScale / 4, 0, "-----", "-----", 0, 0},                 // a light touch is no press
        {kEventScale, 0, "P---P", "-----", kEventScale, 0},           // pressed again
    };
    for (size_t i = 0; i < std::size(aFrames); ++i) {
        const Frame& f = aFrames[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        m_pManager->InjectControl(DEVICE_FAMILY_PAD, 17, f.iPadButton, iPad0);
        m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, 30, f.iKey);
        m_pManager->Update();
        EXPECT_EQ(Edges(*m_pManager, 113), f.pEvent113);
        EXPECT_EQ(Edges(*m_pManager, 114), f.pEvent114);
        EXPECT_EQ(m_pManager->GetEventState(113, 0), f.iState113Player0);
        EXPECT_EQ(m_pManager->GetEventState(114, 1), f.iState114Player1);
        EXPECT_EQ(m_pManager->GetEventState(114, 0), 0) << "player 1's layer does not reach player 0";
    }
}

TEST_F(InputEdgesTest, InjectedAndPulsedEventsComeAndGo)
{
    // Events that no control is bound to: an injected value holds until taken back, a pulse
    // lasts one update; events appear and disappear between frames.
    struct Step {
        enum Kind { INJECT, PULSE, NOTHING } eKind;
        uint32_t uEvent;
        int32_t iValue;
        int iPlayer;
        const char* pEdges200; // edges of event 200 after the update
        const char* pEdges201;
    };
    const Step aSteps[] = {
        {Step::INJECT, 200, kEventScale, 2, "--P-P", "-----"},
        {Step::NOTHING, 0, 0, 0, "-----", "-----"},
        {Step::PULSE, 201, kEventScale, 0, "-----", "P---P"},
        {Step::NOTHING, 0, 0, 0, "-----", "R---R"}, // the pulse is over
        {Step::INJECT, 200, 0, 2, "--R-R", "-----"},
        {Step::INJECT, 200, -kEventScale, 3, "---PP", "-----"}, // a full negative value is down too
        {Step::PULSE, 201, kEventScale, 3, "-----", "---PP"},
        {Step::NOTHING, 0, 0, 0, "-----", "---RR"},
    };
    for (size_t i = 0; i < std::size(aSteps); ++i) {
        const Step& s = aSteps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.eKind == Step::INJECT)
            m_pManager->InjectEvent(s.uEvent, s.iValue, s.iPlayer);
        else if (s.eKind == Step::PULSE)
            m_pManager->PulseEvent(s.uEvent, s.iValue, s.iPlayer);
        m_pManager->Update();
        EXPECT_EQ(Edges(*m_pManager, 200), s.pEdges200);
        EXPECT_EQ(Edges(*m_pManager, 201), s.pEdges201);
    }
}

TEST_F(InputEdgesTest, EdgesFollowTheEventStatesOverALongRandomRun)
{
    // Whatever changes from frame to frame (controls, injections, pulses, bindings added and
    // taken away, layers handed between players), an event is pressed for a player exactly
    // when its state for that player crosses half deflection upwards, released when it
    // crosses downwards.
    InputDriver& driver = m_pManager->GetDriver();
    const int iPad = driver.AddController(DEVICE_FAMILY_PAD, "Pad");
    ASSERT_GE(iPad, 0);
    const uint32_t aEvents[] = {60, 61, 62, 63, 64};
    const InputTrigger* apTriggers[] = {&g_oTriggerStickMove, &g_oTriggerButtonDown, &g_oTriggerButtonPress};
    std::srand(7);
    auto pick = [](int n) { return std::rand() % n; };
    int32_t aBefore[std::size(aEvents)][kMaxPlayers + 1] = {};
    for (int iFrame = 0; iFrame < 3000; ++iFrame) {
        switch (pick(8)) {
        case 0:
            m_pManager->BindEvent(aEvents[pick(5)], apTriggers[pick(3)], DEVICE_FAMILY_PAD, pick(4), pick(3));
            break;
        case 1:
            m_pManager->UnbindEvent(aEvents[pick(5)], pick(3));
            break;
        case 2:
            m_pManager->InjectEvent(aEvents[pick(5)], (pick(5) - 2) * kEventScale / 2, pick(kMaxPlayers));
            break;
        case 3:
            m_pManager->PulseEvent(aEvents[pick(5)], (pick(3) - 1) * kEventScale, pick(kMaxPlayers));
            break;
        case 4:
            m_pManager->BindDevice(pick(3), pick(kMaxPlayers));
            break;
        case 5:
            m_pManager->ClearDeviceBindings(pick(3));
            break;
        default:
            m_pManager->InjectControl(DEVICE_FAMILY_PAD, pick(4), (pick(5) - 2) * kEventScale / 2, iPad);
            break;
        }
        m_pManager->Update();
        for (size_t e = 0; e < std::size(aEvents); ++e) {
            for (int p = 0; p <= kMaxPlayers; ++p) {
                const int32_t iNow = m_pManager->GetEventState(aEvents[e], p);
                const bool bDown = std::abs(iNow) >= kPressThreshold;
                const bool bWasDown = std::abs(aBefore[e][p]) >= kPressThreshold;
                ASSERT_EQ(m_pManager->IsEventPressed(aEvents[e], p), bDown && !bWasDown)
                    << "frame " << iFrame << " event " << aEvents[e] << " player " << p;
                ASSERT_EQ(m_pManager->IsEventReleased(aEvents[e], p), !bDown && bWasDown)
                    << "frame " << iFrame << " event " << aEvents[e] << " player " << p;
                aBefore[e][p] = iNow;
            }
        }
    }
}
