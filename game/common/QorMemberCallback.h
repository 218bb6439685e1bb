#pragma once
// The game's callbacks that call one member function on one object. Engine facilities
// (prompt buttons, input bindings, timed events, animation ends) hold them through a
// Brenmor::CallbackPtr and call Invoke when their event fires.
//
// The callback never keeps its target alive: the owner of the target hides its prompts and
// clears its bindings before the target goes, so a callback that is merely released after
// its target died is harmless (release does not touch the target).
#include "platform/core/Callback.h"

#include <cstdint>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

// Calls a member function without argument; the function's result is ignored.
template <typename T, typename R = void>
class QorMemberCallback : public Brenmor::CallbackBase {
public:
    using Function = R (T::*)();

    QorMemberCallback(Function pFunction, T* pTarget) : m_pFunction(pFunction), m_pTarget(pTarget) {}

    // Builds the callback in memory the caller allocated (placement construction).
    static QorMemberCallback* Init(void* pMemory, Function pFunction, T* pTarget)
    {
        return new (pMemory) QorMemberCallback(pFunction, pTarget);
    }

    size_t SizeOf() const override { return sizeof(QorMemberCallback); }
    int Invoke() override
    {
        if (m_pFunction && m_pTarget)
            (m_pTarget->*m_pFunction)();
        return 0;
    }

private:
    Function m_pFunction;
    T* m_pTarget; // not owned
};

// Calls a member function and hands its result back to the facility.
template <typename T>
class QorMemberCallbackResult : public Brenmor::CallbackBase {
public:
    using Function = int (T::*)();

    QorMemberCallbackResult(Function pFunction, T* pTarget) : m_pFunction(pFunction), m_pTarget(pTarget) {}
    size_t SizeOf() const override { return sizeof(QorMemberCallbackResult); }
    int Invoke() override { return (m_pFunction && m_pTarget) ? (m_pTarget->*m_pFunction)() : 0; }

private:
    Function m_pFunction;
    T* m_pTarget;
};

// Calls a member function with a bound argument, handed over as stored at each call.
template <typename T, typename Arg>
class QorMemberCallbackBound : public Brenmor::CallbackBase {
public:
    using Function = void (T::*)(Arg);

    QorMemberCallbackBound(Function pFunction, T* pTarget, Arg value)
        : m_pFunction(pFunction), m_pTarget(pTarget), m_value(std::move(value))
    {
    }
    size_t SizeOf() const override { return sizeof(QorMemberCallbackBound); }
    int Invoke() override
    {
        if (m_pFunction && m_pTarget)
            (m_pTarget->*m_pFunction)(m_value);
        return 0;
    }

private:
    Function m_pFunction;
    T* m_pTarget;
    Arg m_value;
};

// Calls a member function with a bound flag.
template <typename T>
using QorMemberCallbackBool = QorMemberCallbackBound<T, bool>;

// Calls a member function with a bound integer.
template <typename T>
using QorMemberCallbackInt = QorMemberCallbackBound<T, int32_t>;

// Calls a member function with a new reference to another callback (for example: close a
// submenu, then run its owner's callback). Releasing this callback releases the stored one.
template <typename T>
using QorMemberCallbackRef = QorMemberCallbackBound<T, Brenmor::CallbackPtr>;

// The menus' deferred calls: a member function with one bound argument, an int or a
// callback reference (held, and released with this callback).
template <typename T, typename Arg>
using QorMemberCallbackArg = QorMemberCallbackBound<T, Arg>;

// Calls a member function of a base class reached through multiple inheritance: the object
// pointer is moved by a byte offset before the call.
template <typename Base>
class QorMemberCallbackAdjusted : public Brenmor::CallbackBase {
public:
    using Function = void (Base::*)();

    QorMemberCallbackAdjusted(Function pFunction, int32_t iAdjustment, void* pObject)
        : m_pFunction(pFunction), m_iAdjustment(iAdjustment), m_pObject(pObject)
    {
    }
    // Builds the adjustment from a derived object.
    template <typename Derived>
    static QorMemberCallbackAdjusted* Create(Function pFunction, Derived* pObject)
    {
        Base* pBase = static_cast<Base*>(pObject);
        const int32_t iAdjustment =
            static_cast<int32_t>(reinterpret_cast<char*>(pBase) - reinterpret_cast<char*>(pObject));
        return new QorMemberCallbackAdjusted(pFunction, iAdjustment, pObject);
    }
    size_t SizeOf() const override { return sizeof(QorMemberCallbackAdjusted); }
    int Invoke() override
    {
        if (m_pFunction && m_pObject) {
            Base* pBase = reinterpret_cast<Base*>(static_cast<char*>(m_pObject) + m_iAdjustment);
            (pBase->*m_pFunction)();
        }
        return 0;
    }

private:
    Function m_pFunction;
    int32_t m_iAdjustment; // bytes
    void* m_pObject;
};

// Shorthand: a callback pointer calling pTarget->*pFunction().
template <typename T, typename R>
Brenmor::CallbackPtr QorMakeMemberCallback(T* pTarget, R (T::*pFunction)())
{
    return Brenmor::CallbackPtr(new QorMemberCallback<T, R>(pFunction, pTarget));
}

// A callback for later (an animation's end, a prompt's answer) whose target may be gone by
// then: the target keeps a life token and the callback only a weak reference to it, so a
// call that comes after the target died does nothing.
using QorLifeToken = std::shared_ptr<const int>;
inline QorLifeToken QorMakeLifeToken() { return std::make_shared<const int>(0); }

template <typename T, typename... Args>
class QorGuardedCallback : public Brenmor::CallbackBase {
public:
    using Function = void (T::*)(Args...);

    QorGuardedCallback(const QorLifeToken& pLife, Function pFunction, T* pTarget, Args... args)
        : m_pLife(pLife), m_pFunction(pFunction), m_pTarget(pTarget), m_args(std::move(args)...)
    {
    }
    size_t SizeOf() const override { return sizeof(QorGuardedCallback); }
    int Invoke() override
    {
        if (m_pFunction && m_pTarget && !m_pLife.expired())
            std::apply([this](auto&... args) { (m_pTarget->*m_pFunction)(args...); }, m_args);
        return 0;
    }

private:
    std::weak_ptr<const int> m_pLife;
    Function m_pFunction;
    T* m_pTarget;
    std::tuple<Args...> m_args;
};

template <typename T, typename... Args>
Brenmor::CallbackPtr QorMakeGuardedCallback(const QorLifeToken& pLife, void (T::*pFunction)(Args...), T* pTarget,
                                            Args... args)
{
    return Brenmor::CallbackPtr(new QorGuardedCallback<T, Args...>(pLife, pFunction, pTarget, std::move(args)...));
}
