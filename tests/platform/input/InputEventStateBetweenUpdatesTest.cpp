// An event's value asked for between two updates: what a change made since the last update
// (an injected event set or withdrawn, the injected events cleared, a binding, a layer given
// to a player) is seen at once, and a frame with no change answers what the update found.
#include <gtest/gtest.h>

#include <functional>

#include "platform/input/QMUInputManager.h"

using namespace Brenmor::Input;

namespace {

constexpr uint32_t kEvent = 100;
constexpr int kKey = 200;
constexpr int kLayer = 2;

class InputEventStateBetweenUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputManager::ResetInstance();
        m_pManager = QMUInputManager::GetInstance();
        // the key is held: the event is bound on a layer nobody holds (player 0's)
        m_pManager->BindEvent(kEvent, &g_oTriggerButtonDown, DEVICE_FAMILY_KEYBOARD, kKey, kLayer);
        m_pManager->InjectControl(DEVICE_FAMILY_KEYBOARD, kKey, 32768);
        m_pManager->Update();
    }
    void TearDown() override { InputManager::ResetInstance(); }
    QMUInputManager* m_pManager = nullptr;
};

} // namespace

TEST_F(InputEventStateBetweenUpdatesTest, ChangesSinceTheUpdateAreSeenAtOnce)
{
    struct Case {
        const char* pWhat;
        std::function<void(InputManager&)> change;
        int32_t aExpected[3]; // players 0 and 1, any player
    };
    const Case aCases[] = {
        {"nothing changed", [](InputManager&) {}, {32768, 0, 32768}},
        {"the layer given to player 1", [](InputManager& m) { m.BindDevice(kLayer, 1); }, {0, 32768, 32768}},
        {"the binding removed", [](InputManager& m) { m.UnbindEvent(kEvent, kLayer); }, {0, 0, 0}},
        {"the layer's bindings cleared", [](InputManager& m) { m.ClearEventBindings(kLayer); }, {0, 0, 0}},
        {"player 1 injects the opposite", [](InputManager& m) { m.InjectEvent(kEvent, -32768, 1); },
         {32768, -32768, 32768}},
        {"player 0 injects a weaker value", [](InputManager& m) { m.InjectEvent(kEvent, 1000, 0); },
         {32768, 0, 32768}},
        {"player 1's injected value withdrawn",
         [](InputManager& m) {
             m.InjectEvent(kEvent, -32768, 1);
             m.Update();
             m.InjectEvent(kEvent, 0, 1);
         },
         {32768, 0, 32768}},
        {"every injected value cleared",
         [](InputManager& m) {
             m.InjectEvent(kEvent, -32768, 1);
             m.Update();
             m.ClearInjectedEvents();
         },
         {32768, 0, 32768}},
        {"player 1 injects the same value again",
         [](InputManager& m) {
             m.InjectEvent(kEvent, -32768, 1);
             m.Update();
             m.InjectEvent(kEvent, -32768, 1);
         },
         {32768, -32768, 32768}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pWhat);
        SetUp();
        c.change(*m_pManager);
        EXPECT_EQ(m_pManager->GetEventState(kEvent, 0), c.aExpected[0]);
        EXPECT_EQ(m_pManager->GetEventState(kEvent, 1), c.aExpected[1]);
        EXPECT_EQ(m_pManager->GetEventState(kEvent, kAnyPlayer), c.aExpected[2]);
    }
}

TEST_F(InputEventStateBetweenUpdatesTest, InjectedValueChangedInPlaceIsSeenAtOnce)
{
    m_pManager->InjectEvent(101, 12345, 1);
    m_pManager->Update();
    ASSERT_EQ(m_pManager->GetEventState(101, 1), 12345);
    // the same event again with another value: no event comes or goes, the value does
    m_pManager->InjectEvent(101, 777, 1);
    EXPECT_EQ(m_pManager->GetEventState(101, 1), 777);
    EXPECT_EQ(m_pManager->GetEventState(101, kAnyPlayer), 777);
    // and a layer released from its player goes back to player 0
    m_pManager->Update();
    m_pManager->BindDevice(kLayer, 3);
    m_pManager->Update();
    ASSERT_EQ(m_pManager->GetEventState(kEvent, 0), 0);
    m_pManager->ClearDeviceBindings(kLayer);
    EXPECT_EQ(m_pManager->GetEventState(kEvent, 0), 32768);
}
