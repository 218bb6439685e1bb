/*
 * Keeps one process-wide list of input handlers and routes each frame's inputs to a single current
 * one. Pushing, popping and destroying a handler edit the list and then call RefreshCurrent, which
 * picks the winner by priority and swaps the active handler. DispatchInputs then offers typed text
 * and presses to that handler through dynamic casts, so a handler gets just the kinds of input its
 * type supports. The list holds plain pointers and does not own the handlers.
 */
#include "platform/input/InputHandler.h"

#include <algorithm>

#include "platform/input/GenericInputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/input/TextInput.h"

namespace Brenmor::Input {
namespace {

struct HandlerStack {
    std::vector<InputHandler*> aHandlers;  // push order
    InputHandler* pCurrent = nullptr;
};

HandlerStack& Stack()
{
    static HandlerStack s_stack;
    return s_stack;
}

} // namespace

InputHandler::~InputHandler()
{
    HandlerStack& stack = Stack();
    auto it = std::find(stack.aHandlers.begin(), stack.aHandlers.end(), this);
    if (it == stack.aHandlers.end())
        return;
    // The entry goes before RefreshCurrent runs, because that calls the virtual GetPriority and
    // the derived part of this object is already gone.
    stack.aHandlers.erase(it);
    if (stack.pCurrent == this)
        stack.pCurrent = nullptr; // too late to deactivate a handler that is being destroyed
    RefreshCurrent();
}

void InputHandler::PushCurrentHandler(InputHandler* pHandler)
{
    if (!pHandler)
        return;
    HandlerStack& stack = Stack();
    auto it = std::find(stack.aHandlers.begin(), stack.aHandlers.end(), pHandler);
    if (it != stack.aHandlers.end())
        stack.aHandlers.erase(it);
    // Both steps finish before RefreshCurrent, so pushing the current handler again does not
    // deactivate and reactivate it.
    stack.aHandlers.push_back(pHandler);
    RefreshCurrent();
}

void InputHandler::PopCurrentHandler(InputHandler* pHandler)
{
    HandlerStack& stack = Stack();
    if (!pHandler)
        pHandler = stack.pCurrent;
    if (pHandler)
        Remove(pHandler);
}

bool InputHandler::IsHandlerExistInList(const InputHandler* pHandler)
{
    const HandlerStack& stack = Stack();
    return std::find(stack.aHandlers.begin(), stack.aHandlers.end(), pHandler) != stack.aHandlers.end();
}

InputHandler* InputHandler::GetCurrentHandler() { return Stack().pCurrent; }

int InputHandler::GetCurrentPriority()
{
    const InputHandler* pCurrent = Stack().pCurrent;
    return pCurrent ? pCurrent->GetPriority() : -1;
}

size_t InputHandler::GetHandlerCount() { return Stack().aHandlers.size(); }

void InputHandler::ClearHandlers()
{
    HandlerStack& stack = Stack();
    stack.aHandlers.clear();
    stack.pCurrent = nullptr;
}

void InputHandler::Remove(InputHandler* pHandler)
{
    HandlerStack& stack = Stack();
    auto it = std::find(stack.aHandlers.begin(), stack.aHandlers.end(), pHandler);
    if (it == stack.aHandlers.end())
        return;
    stack.aHandlers.erase(it);
    RefreshCurrent();
}

void InputHandler::RefreshCurrent()
{
    HandlerStack& stack = Stack();
    InputHandler* pBest = nullptr;
    int iBest = 0;
    for (InputHandler* pHandler : stack.aHandlers) {
        const int iPriority = pHandler->GetPriority();
        // The null test lets the first handler in whatever its priority: a lone handler at -3 is
        // chosen although iBest starts at 0.
        if (!pBest || iPriority >= iBest) { // later pushes win ties
            pBest = pHandler;
            iBest = iPriority;
        }
    }
    InputHandler* pOld = stack.pCurrent;
    if (pOld == pBest)
        return;
    // Stored before the callbacks, so a push or pop made inside Deactivate compares against the
    // new current handler.
    stack.pCurrent = pBest;
    if (pOld && pOld->m_bActive)
        pOld->Deactivate();
    // Deactivate may have changed the stack; activate only a handler that is still current.
    if (pBest && stack.pCurrent == pBest && !pBest->m_bActive)
        pBest->Activate();
}

void InputHandler::DispatchInputs(const InputManager& manager)
{
    // text typed in the frame goes before the frame's presses: typing a name then
    // validating on one frame keeps the name
    if (!manager.GetTypedText().empty())
        if (auto* pTyping = dynamic_cast<TextInputTarget*>(Stack().pCurrent))
            for (char16_t c : manager.GetTypedText())
                pTyping->OnCharacter(c);
    // Read again because OnCharacter may have changed the current handler; a null current handler
    // fails the cast and gets nothing.
    if (auto* pGeneric = dynamic_cast<GenericInputHandler*>(Stack().pCurrent))
        pGeneric->ProcessInputs(manager);
}

} // namespace Brenmor::Input
