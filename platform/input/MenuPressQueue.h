#pragma once
// The menus' presses. Every press of a menu input (the four moves, Validate, Cancel,
// Secondary: a control or an injected value going down, or a press a script queues) joins one
// queue, and the menus take one press per frame, oldest first. So presses that come faster
// than the frames (two on consecutive frames are two, not one held; several in one frame are
// several) are all kept, in order, and each acts on the screen the press before it left,
// whatever animates meanwhile. The queue keeps kMaxQueued presses; a press past that is
// dropped and logged. One queue for the program, beside the input manager.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace Brenmor::Input {

class InputManager;

class MenuPressQueue {
public:
    static constexpr size_t kMaxQueued = 32;
    static MenuPressQueue& Get();
    static bool IsMenuInput(uint32_t uEvent);

    // A press of its own for the menus (other inputs are ignored).
    void Queue(uint32_t uEvent);
    // From the input manager's update, once the frame's edges are known: the edges of the
    // menu inputs join the queue, then the menus' press of the frame is taken.
    void TakeFramePress(const InputManager& manager);
    // The press taken this frame (0: none), and whether it is that input.
    uint32_t GetPress() const { return m_uPress; }
    bool IsPressed(uint32_t uEvent) const { return m_uPress != 0 && m_uPress == uEvent; }
    size_t GetQueuedCount() const { return m_queued.size(); }
    void Clear();

private:
    std::deque<uint32_t> m_queued; // oldest first
    uint32_t m_uPress = 0;
};

} // namespace Brenmor::Input
