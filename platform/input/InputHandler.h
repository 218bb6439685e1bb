#pragma once
// Input handlers and the engine's handler stack. Several handlers may be pushed at
// once; the one with the highest priority is current (among equal priorities the one
// pushed last) and is the only one that receives inputs. A handler is told when it
// becomes current (Activate) and when it stops being current (Deactivate).
#include <cstddef>
#include <vector>

namespace Brenmor::Input {

class InputManager;

class InputHandler {
public:
    InputHandler() = default;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;
    // A handler that goes away leaves the stack, so the stack never holds a dead one.
    virtual ~InputHandler();

    virtual void Activate() { m_bActive = true; }
    virtual void Deactivate() { m_bActive = false; }
    virtual int GetPriority() const { return 0; }

    // Set between Activate and Deactivate.
    bool IsActive() const { return m_bActive; }

    // Adds the handler to the stack (once; a second push moves it to the top of its
    // priority) and activates the new current handler when it changed.
    static void PushCurrentHandler(InputHandler* pHandler);
    // Removes pHandler, or the current handler when pHandler is null.
    static void PopCurrentHandler(InputHandler* pHandler = nullptr);
    static bool IsHandlerExistInList(const InputHandler* pHandler);
    static InputHandler* GetCurrentHandler();
    // Priority of the current handler, -1 when the stack is empty.
    static int GetCurrentPriority();
    static size_t GetHandlerCount();
    // Empties the stack without calling the handlers (tests, shutdown).
    static void ClearHandlers();

    // Sends this frame's inputs to the current handler (called by the input manager).
    static void DispatchInputs(const InputManager& manager);

private:
    static void Remove(InputHandler* pHandler);
    static void RefreshCurrent();

    bool m_bActive = false;
};

} // namespace Brenmor::Input
