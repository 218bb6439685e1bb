/*
 * Turns a frame's presses into slot calls and callbacks, with ProcessInputs driving the rest. Menu
 * inputs go through the virtual slots, whose default bodies run the binding of the same input;
 * other bound inputs go straight to InvokeBinding. BindInput keeps one binding per input id.
 * Callbacks may change the bindings or the current handler, so ProcessInputs works from copied ids
 * and stops once this handler is no longer current.
 */
#include "platform/input/GenericInputHandler.h"

#include <algorithm>

#include "platform/input/InputManager.h"
#include "platform/input/MenuPressQueue.h"

namespace Brenmor::Input {

// A class that overrides a slot replaces its binding: the bound callback then runs only if the
// override calls the base slot or InvokeBinding. With nothing bound, a default slot does nothing.
void GenericInputHandler::MoveUp() { InvokeBinding(INPUT_MENU_UP); }
void GenericInputHandler::MoveDown() { InvokeBinding(INPUT_MENU_DOWN); }
void GenericInputHandler::MoveLeft() { InvokeBinding(INPUT_MENU_LEFT); }
void GenericInputHandler::MoveRight() { InvokeBinding(INPUT_MENU_RIGHT); }
void GenericInputHandler::Validate() { InvokeBinding(INPUT_MENU_VALIDATE); }
void GenericInputHandler::Cancel() { InvokeBinding(INPUT_MENU_CANCEL); }
void GenericInputHandler::Secondary() { InvokeBinding(INPUT_MENU_SECONDARY); }

void GenericInputHandler::BindValidate(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_VALIDATE, std::move(pCallback), sLegend);
}
void GenericInputHandler::BindCancel(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_CANCEL, std::move(pCallback), sLegend);
}
void GenericInputHandler::BindSecondary(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_SECONDARY, std::move(pCallback), sLegend);
}
void GenericInputHandler::BindMoveUp(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_UP, std::move(pCallback), sLegend);
}
void GenericInputHandler::BindMoveDown(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_DOWN, std::move(pCallback), sLegend);
}
void GenericInputHandler::BindMoveLeft(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_LEFT, std::move(pCallback), sLegend);
}
void GenericInputHandler::BindMoveRight(CallbackPtr pCallback, const std::u16string& sLegend)
{
    BindInput(INPUT_MENU_RIGHT, std::move(pCallback), sLegend);
}

// Binding an id again replaces its callback and legend in place. The order of first binding
// therefore stays, and with it the order of the legends in QMUMenuBase::GenerateInputStack and of
// the callbacks in ProcessInputs.
void GenericInputHandler::BindInput(uint32_t uInputId, CallbackPtr pCallback, const std::u16string& sLegend)
{
    for (InputBinding& binding : m_aBindings) {
        if (binding.uInputId == uInputId) {
            binding.pCallback = std::move(pCallback);
            binding.sLegend = sLegend;
            return;
        }
    }
    m_aBindings.push_back(InputBinding{uInputId, std::move(pCallback), sLegend});
}

void GenericInputHandler::UnbindInput(uint32_t uInputId)
{
    m_aBindings.erase(std::remove_if(m_aBindings.begin(), m_aBindings.end(),
                                     [uInputId](const InputBinding& b) { return b.uInputId == uInputId; }),
                      m_aBindings.end());
}

void GenericInputHandler::ClearBindings() { m_aBindings.clear(); }

// The pointer leads into the vector, so it holds only until the next bind, unbind or clear.
const InputBinding* GenericInputHandler::FindBinding(uint32_t uInputId) const
{
    for (const InputBinding& binding : m_aBindings) {
        if (binding.uInputId == uInputId)
            return &binding;
    }
    return nullptr;
}

// Answers the callback's result, or 0 when the input has no binding, so a 0 does not tell the two
// apart.
int GenericInputHandler::InvokeBinding(uint32_t uInputId)
{
    const InputBinding* pBinding = FindBinding(uInputId);
    if (!pBinding)
        return 0;
    CallbackPtr pCallback = pBinding->pCallback; // the callback may rebind or clear the list
    return InvokeCallback(pCallback);
}

void GenericInputHandler::ProcessInputs(const InputManager& manager)
{
    struct Slot {
        uint32_t uEvent;
        void (GenericInputHandler::*pSlot)();
    };
    // Calls through these member pointers are virtual, so a menu's own Validate or Cancel is the
    // one that runs.
    static const Slot s_aSlots[] = {
        {INPUT_MENU_UP, &GenericInputHandler::MoveUp},
        {INPUT_MENU_DOWN, &GenericInputHandler::MoveDown},
        {INPUT_MENU_LEFT, &GenericInputHandler::MoveLeft},
        {INPUT_MENU_RIGHT, &GenericInputHandler::MoveRight},
        {INPUT_MENU_VALIDATE, &GenericInputHandler::Validate},
        {INPUT_MENU_CANCEL, &GenericInputHandler::Cancel},
        {INPUT_MENU_SECONDARY, &GenericInputHandler::Secondary},
    };
    // Asked after each call, since a slot or callback may open or close a menu; the rest of the
    // frame's inputs must then not act on this one. It compares addresses only and reads no member
    // of this handler.
    auto stillCurrent = [this] { return InputHandler::GetCurrentHandler() == this; };

    // The menu inputs: the one press the menus take this frame (the others wait their turn in
    // the queue, in order, for the frames after).
    const MenuPressQueue& presses = MenuPressQueue::Get();
    for (const Slot& slot : s_aSlots) {
        if (presses.IsPressed(slot.uEvent)) {
            (this->*slot.pSlot)();
            if (!stillCurrent())
                return;
        }
    }
    // Other bound inputs: snapshot the ids first, a callback may change the list.
    std::vector<uint32_t> aIds;
    for (const InputBinding& binding : m_aBindings) {
        // Menu inputs are left out here because their slots have already handled them; otherwise a
        // callback bound to Validate could run twice, and without waiting its turn in the queue.
        const bool bMenuSlot = std::any_of(std::begin(s_aSlots), std::end(s_aSlots),
                                           [&](const Slot& s) { return s.uEvent == binding.uInputId; });
        if (!bMenuSlot && manager.IsEventPressed(binding.uInputId))
            aIds.push_back(binding.uInputId);
    }
    // Each id is looked up again when its turn comes: one unbound by an earlier callback does
    // nothing, and one bound during this loop waits for a later frame.
    for (uint32_t uId : aIds) {
        InvokeBinding(uId);
        if (!stillCurrent())
            return;
    }
    // Reached only if this handler was still current after every slot and callback that ran.
    UpdateInputs();
}

} // namespace Brenmor::Input
