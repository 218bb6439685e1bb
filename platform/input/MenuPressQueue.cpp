/*
 * Gathers menu presses from the input manager's edges and from direct Queue calls into one
 * first-in, first-out list. Once per frame TakeFramePress moves the oldest into m_uPress, which
 * the menus read until the next call replaces it.
 */
#include "platform/input/MenuPressQueue.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"

namespace Brenmor::Input {
namespace {

// The menu inputs, in the order the edges of one frame join the queue.
constexpr uint32_t kMenuInputs[] = {INPUT_MENU_UP,       INPUT_MENU_DOWN,   INPUT_MENU_LEFT,     INPUT_MENU_RIGHT,
                                    INPUT_MENU_VALIDATE, INPUT_MENU_CANCEL, INPUT_MENU_SECONDARY};

} // namespace

MenuPressQueue& MenuPressQueue::Get()
{
    static MenuPressQueue s_queue;
    return s_queue;
}

bool MenuPressQueue::IsMenuInput(uint32_t uEvent)
{
    return std::find(std::begin(kMenuInputs), std::end(kMenuInputs), uEvent) != std::end(kMenuInputs);
}

void MenuPressQueue::Queue(uint32_t uEvent)
{
    if (!IsMenuInput(uEvent))
        return;
    if (m_queued.size() >= kMaxQueued) {
        QMU_LOG(Core::LOG_WARNING, 0, "Input: %zu menu presses wait already; the press of input %u is dropped",
                m_queued.size(), static_cast<unsigned>(uEvent));
        return;
    }
    m_queued.push_back(uEvent);
}

void MenuPressQueue::TakeFramePress(const InputManager& manager)
{
    // Edges join before the pop below, so with nothing waiting a press is taken on the very frame
    // it happens.
    for (uint32_t uEvent : kMenuInputs)
        if (manager.IsEventPressed(uEvent, kAnyPlayer))
            Queue(uEvent);
    // Reset first, so a press lasts one frame even when nothing follows it.
    m_uPress = 0;
    if (!m_queued.empty()) {
        m_uPress = m_queued.front();
        m_queued.pop_front();
    }
}

void MenuPressQueue::Clear()
{
    // The press already taken goes too; otherwise IsPressed would still report it until the next
    // TakeFramePress.
    m_queued.clear();
    m_uPress = 0;
}

} // namespace Brenmor::Input
