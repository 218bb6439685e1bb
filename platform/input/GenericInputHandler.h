#pragma once
// An input handler with the engine's menu slots (moves, validate, cancel, secondary)
// and a list of bound inputs. Each bound input has a callback, run once per press of
// its event while the handler is current, and a legend text that menus show. The
// default slot operations run the callback bound to the matching menu input; menus
// override them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputTypes.h"

namespace Brenmor::Input {

struct InputBinding {
    uint32_t uInputId = 0;
    CallbackPtr pCallback;  // may be null: a legend-only binding
    std::u16string sLegend;
};

class GenericInputHandler : public InputHandler {
public:
    virtual void MoveUp();
    virtual void MoveDown();
    virtual void MoveLeft();
    virtual void MoveRight();
    virtual void Validate();
    virtual void Cancel();
    virtual void Secondary();
    // Called once per frame while current, after the slot operations of the frame.
    virtual void UpdateInputs() {}

    void BindValidate(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void BindCancel(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void BindSecondary(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void BindMoveUp(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void BindMoveDown(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void BindMoveLeft(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void BindMoveRight(CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    // Binding an input again replaces its callback and legend in place.
    void BindInput(uint32_t uInputId, CallbackPtr pCallback, const std::u16string& sLegend = std::u16string());
    void UnbindInput(uint32_t uInputId);
    void ClearBindings();

    // Bindings in the order they were first made (menus build legends from them).
    const std::vector<InputBinding>& GetBindings() const { return m_aBindings; }
    const InputBinding* FindBinding(uint32_t uInputId) const;

    // Runs the slot operations and bound callbacks for the events pressed this frame.
    // Stops as soon as the handler is no longer current (a callback closed it).
    void ProcessInputs(const InputManager& manager);

protected:
    // Runs the callback bound to an input; 0 when none.
    int InvokeBinding(uint32_t uInputId);

private:
    std::vector<InputBinding> m_aBindings;
};

} // namespace Brenmor::Input
