// The menus' presses: one queue of presses, taken one per frame in the order they came, so
// presses faster than the frames act one after the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/GenericInputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/input/MenuPressQueue.h"

using namespace Brenmor::Input;

namespace {

// Records the menu slots it is asked for.
class RecordingHandler : public GenericInputHandler {
public:
    void MoveLeft() override { m_log += "L"; }
    void MoveRight() override { m_log += "R"; }
    void Validate() override { m_log += "V"; }
    void Cancel() override { m_log += "C"; }
    std::string m_log;
};

class MenuPresses : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputManager::ResetInstance();
        m_pInput = InputManager::GetInstance();
        InputHandler::PushCurrentHandler(&m_handler);
    }
    void TearDown() override { InputManager::ResetInstance(); }
    // One frame: the presses named are given first ("R" queued, "r" pulsed), then the update.
    void Frame(const std::string& sGiven = "")
    {
        for (char c : sGiven) {
            if (c == 'R')
                MenuPressQueue::Get().Queue(INPUT_MENU_RIGHT);
            else if (c == 'V')
                MenuPressQueue::Get().Queue(INPUT_MENU_VALIDATE);
            else if (c == 'C')
                MenuPressQueue::Get().Queue(INPUT_MENU_CANCEL);
            else if (c == 'r')
                m_pInput->PulseEvent(INPUT_MENU_RIGHT);
            else if (c == 'v')
                m_pInput->PulseEvent(INPUT_MENU_VALIDATE);
        }
        m_pInput->Update();
    }
    InputManager* m_pInput = nullptr;
    RecordingHandler m_handler;
};

} // namespace

TEST_F(MenuPresses, PressesOnConsecutiveFramesAreEachAPressInTheirOrder)
{
    struct Case {
        const char* pName;
        std::vector<std::string> frames; // what each frame gives
        std::string sExpected;           // the slots run, in order, over those frames and 10 more
    };
    const Case kCases[] = {
        {"queued, one a frame", {"R", "R", "R", "V"}, "RRRV"},
        {"queued, all in one frame", {"RRRV"}, "RRRV"},
        {"pulsed, one a frame (a control down on each)", {"r", "", "r", "", "v"}, "RRV"},
        {"pulsed and queued alike", {"r", "R", "", "V"}, "RRV"},
        {"Validate then Cancel", {"V", "C"}, "VC"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        m_handler.m_log.clear();
        for (const std::string& sFrame : c.frames)
            Frame(sFrame);
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(m_handler.m_log, c.sExpected);
        EXPECT_EQ(MenuPressQueue::Get().GetQueuedCount(), 0u);
    }
}

TEST_F(MenuPresses, TheQueueKeepsItsBoundAndOnlyMenuInputs)
{
    for (size_t i = 0; i < MenuPressQueue::kMaxQueued + 5; ++i)
        MenuPressQueue::Get().Queue(INPUT_MENU_RIGHT);
    MenuPressQueue::Get().Queue(INPUT_MENU_PAUSE); // not a menu press: the pause input pulses
    EXPECT_EQ(MenuPressQueue::Get().GetQueuedCount(), MenuPressQueue::kMaxQueued);
    m_pInput->ResetState();
    EXPECT_EQ(MenuPressQueue::Get().GetQueuedCount(), 0u);
}
