// What one run leaves in the input manager (held events, pulses, control values, the
// scripted input, the frame count) is gone after ResetState; bindings stay.
#include <gtest/gtest.h>

#include "platform/input/QMUInputManager.h"

using namespace Brenmor::Input;

namespace {

constexpr uint32_t kInjected = 100; // held by InjectEvent
constexpr uint32_t kScripted = 101; // held by a script line from frame 2
constexpr uint32_t kBound = 113;    // a pad button bound to it, held down
constexpr uint32_t kPulsed = 114;   // pulsed on the last frame
constexpr uint32_t kQueued = 116;   // pulsed after it, not yet delivered
constexpr uint32_t kPressed = 115;  // the same button's press: one frame when it goes down
constexpr int kButton = 17;

class InputResetState : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputManager::ResetInstance();
        m_pManager = QMUInputManager::GetInstance();
        m_iPad = m_pManager->GetDriver().AddController(DEVICE_FAMILY_PAD, "Pad");
        ASSERT_GE(m_iPad, 0);
        ASSERT_EQ(m_pManager->BindEvent(kBound, &g_oTriggerButtonDown, DEVICE_FAMILY_PAD, kButton, 0), 0);
        ASSERT_EQ(m_pManager->BindEvent(kPressed, &g_oTriggerButtonPress, DEVICE_FAMILY_PAD, kButton, 0), 0);
    }
    void TearDown() override { InputManager::ResetInstance(); }

    // A run's worth of input: every kind held at its last frame, and a pulse queued for
    // the frame after.
    void HoldEverything()
    {
        ASSERT_EQ(m_pManager->GetScript().Parse("2 101 32768\n", "held.txt"), 0);
        m_pManager->InjectEvent(kInjected, 32768);
        m_pManager->InjectControl(DEVICE_FAMILY_PAD, kButton, 32768, m_iPad);
        for (uint32_t uFrame = 0; uFrame <= 5; ++uFrame) {
            if (uFrame == 5)
                m_pManager->PulseEvent(kPulsed);
            m_pManager->Update(uFrame);
        }
        for (uint32_t uEvent : {kInjected, kScripted, kBound, kPulsed}) {
            ASSERT_EQ(m_pManager->GetEventState(uEvent, 0), 32768) << uEvent;
            ASSERT_EQ(m_pManager->GetEventState(uEvent, 0, 0), uEvent == kBound ? 32768 : 0) << uEvent;
        }
        m_pManager->PulseEvent(kQueued);
    }
    static constexpr uint32_t kAll[] = {kInjected, kScripted, kBound, kPulsed, kQueued};

    QMUInputManager* m_pManager = nullptr;
    int m_iPad = -1;
};

} // namespace

TEST_F(InputResetState, NothingIsHeldAfterTheResetNorOnTheFramesAfter)
{
    HoldEverything();
    m_pManager->ResetState();
    EXPECT_EQ(m_pManager->GetFrame(), 0u);
    EXPECT_TRUE(m_pManager->GetScript().IsEmpty());
    EXPECT_EQ(m_pManager->GetDriver().GetControlValue(m_iPad, kButton), 0);
    for (uint32_t uEvent : kAll) {
        EXPECT_EQ(m_pManager->GetEventState(uEvent, 0), 0) << "right after the reset: " << uEvent;
        EXPECT_EQ(m_pManager->GetEventState(uEvent, 0, 0), 0) << "on the pad's layer: " << uEvent;
        EXPECT_FALSE(m_pManager->IsEventReleased(uEvent)) << "right after the reset: " << uEvent;
    }
    // the next run counts its frames from 0 again; the old script's frame 2 brings nothing
    for (uint32_t uFrame = 0; uFrame <= 3; ++uFrame) {
        m_pManager->Update(); // the frame after the last one, or 0 for the first
        ASSERT_EQ(m_pManager->GetFrame(), uFrame);
        for (uint32_t uEvent : kAll) {
            EXPECT_EQ(m_pManager->GetEventState(uEvent, 0), 0) << "frame " << uFrame << ", event " << uEvent;
            EXPECT_FALSE(m_pManager->IsEventReleased(uEvent)) << "frame " << uFrame << ", event " << uEvent;
        }
    }
}

TEST_F(InputResetState, BindingsAndControllersStayAndAPressIsANewPress)
{
    HoldEverything();
    m_pManager->ResetState();
    EXPECT_TRUE(m_pManager->GetDriver().IsConnected(m_iPad));
    // pressed again on the new run's first frame
    m_pManager->InjectControl(DEVICE_FAMILY_PAD, kButton, 32768, m_iPad);
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetEventState(kBound, 0), 32768) << "the binding is kept";
    EXPECT_TRUE(m_pManager->IsEventPressed(kBound));
    EXPECT_EQ(m_pManager->GetEventState(kPressed, 0), 32768) << "the button held in the last run is not still down";
}
