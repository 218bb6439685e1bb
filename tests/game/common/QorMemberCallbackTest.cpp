/*
 * Checks the member-function callbacks that bind a target object, a method and sometimes an
 * argument behind one reference-counted CallbackPtr. Small target structs record what reached
 * them, so a test invokes a callback and then reads the target's fields. The tests go from plain
 * calls to pointer adjustment under multiple inheritance, shared ownership, null bindings and a
 * life token that cuts a callback off from its target. Where a callback has nothing to call,
 * Invoke must return 0 and leave the target's fields alone.
 */
#include "game/common/QorMemberCallback.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Counter {
    int iCalls = 0;
    int iLastInt = 0;
    bool bLastFlag = false;
    void Hit() { ++iCalls; }
    int HitAndAnswer() { return ++iCalls * 10; }
    void TakeInt(int i) { iLastInt = i; }
    void TakeFlag(bool b) { bLastFlag = b; }
    void TakeCallback(Brenmor::CallbackPtr p) { Brenmor::InvokeCallback(p); }
};

// The virtual destructor and the int give this struct storage of its own, so as the first base of
// Derived it pushes Base to a non-zero offset. Derived and Base pointers to one object then hold
// different addresses.
struct Other {
    virtual ~Other() = default;
    int iPadding = 7;
};
struct Base {
    int iHits = 0;
    void Hit() { ++iHits; }
};
struct Derived : Other, Base {};

} // namespace

TEST(QorMemberCallback, VariantsCallTheirTargetWithTheBoundArgument)
{
    Counter counter;
    Brenmor::CallbackPtr plain = QorMakeMemberCallback(&counter, &Counter::Hit);
    EXPECT_EQ(plain->Invoke(), 0);
    EXPECT_EQ(counter.iCalls, 1);

    Brenmor::CallbackPtr result(new QorMemberCallbackResult<Counter>(&Counter::HitAndAnswer, &counter));
    // Second call on the same counter: iCalls goes from 1 to 2, and the method's own answer, 2 *
    // 10 = 20, comes back through Invoke.
    EXPECT_EQ(result->Invoke(), 20);

    Brenmor::CallbackPtr withInt(new QorMemberCallbackInt<Counter>(&Counter::TakeInt, &counter, 42));
    withInt->Invoke();
    EXPECT_EQ(counter.iLastInt, 42);

    Brenmor::CallbackPtr withFlag(new QorMemberCallbackBool<Counter>(&Counter::TakeFlag, &counter, true));
    withFlag->Invoke();
    EXPECT_TRUE(counter.bLastFlag);

    Brenmor::CallbackPtr chained(new QorMemberCallbackRef<Counter>(&Counter::TakeCallback, &counter, plain));
    EXPECT_EQ(plain->GetRefCount(), 2); // the chained callback holds the stored one
    chained->Invoke();
    EXPECT_EQ(counter.iCalls, 3);
    chained = nullptr;
    EXPECT_EQ(plain->GetRefCount(), 1);
}

TEST(QorMemberCallback, AdjustedCallbackReachesTheBaseOfAMultiplyDerivedObject)
{
    Derived derived;
    Brenmor::CallbackPtr callback(QorMemberCallbackAdjusted<Base>::Create(&Base::Hit, &derived));
    callback->Invoke();
    EXPECT_EQ(derived.iHits, 1);
    // An unadjusted pointer would send Hit's increment into Other's part of the object.
    EXPECT_EQ(derived.iPadding, 7);
    // one bound to no object, or to no function, does nothing
    Brenmor::CallbackPtr noObject(QorMemberCallbackAdjusted<Base>::Create(&Base::Hit, static_cast<Derived*>(nullptr)));
    // A null Derived pointer has to stay null when it becomes a Base pointer. Adding the base
    // offset to it blindly would give a small non-null address that slips past a null check.
    EXPECT_EQ(noObject->Invoke(), 0);
    Brenmor::CallbackPtr noFunction(QorMemberCallbackAdjusted<Base>::Create(nullptr, &derived));
    EXPECT_EQ(noFunction->Invoke(), 0);
    EXPECT_EQ(derived.iHits, 1);
}

TEST(QorMemberCallback, SharedCallbackLivesUntilTheLastHolderAndNeverTouchesADeadTarget)
{
    auto pTarget = std::make_unique<Counter>();
    Brenmor::CallbackPtr first = QorMakeMemberCallback(pTarget.get(), &Counter::Hit);
    Brenmor::CallbackPtr second = first; // a second facility holds the same callback
    first->Invoke();
    second->Invoke();
    EXPECT_EQ(pTarget->iCalls, 2);
    pTarget.reset(); // the target goes first; releasing must not call it
    first = nullptr;
    EXPECT_EQ(second->GetRefCount(), 1);
    second = nullptr;

    Brenmor::CallbackPtr none; // a null binding is "no action"
    EXPECT_EQ(Brenmor::InvokeCallback(none), 0);
    // so is a callback bound to no target, or to no function
    Brenmor::CallbackPtr noTarget = QorMakeMemberCallback<Counter, void>(nullptr, &Counter::Hit);
    EXPECT_EQ(noTarget->Invoke(), 0);
    Counter counter;
    Brenmor::CallbackPtr noFunction = QorMakeMemberCallback<Counter, void>(&counter, nullptr);
    EXPECT_EQ(noFunction->Invoke(), 0);
    EXPECT_EQ(counter.iCalls, 0);
    // and one with a bound argument
    Brenmor::CallbackPtr intNoTarget(new QorMemberCallbackInt<Counter>(&Counter::TakeInt, nullptr, 5));
    EXPECT_EQ(intNoTarget->Invoke(), 0);
    Brenmor::CallbackPtr intNoFunction(new QorMemberCallbackInt<Counter>(nullptr, &counter, 5));
    EXPECT_EQ(intNoFunction->Invoke(), 0);
    EXPECT_EQ(counter.iLastInt, 0);
}

TEST(QorMemberCallback, GuardedCallbackCallsItsTargetOnlyWhileTheTargetsLifeTokenLasts)
{
    Counter counter;
    QorLifeToken pLife = QorMakeLifeToken();
    // The callback must not keep the token alive itself, or the reset below would change nothing.
    Brenmor::CallbackPtr callback = QorMakeGuardedCallback(pLife, &Counter::TakeInt, &counter, 42);
    EXPECT_EQ(callback->Invoke(), 0);
    EXPECT_EQ(counter.iLastInt, 42);
    // The counter outlives the token here, so a call that wrongly got through would show as 42
    // instead of touching freed memory.
    counter.iLastInt = 0;
    pLife.reset(); // the target is going: a late call must not reach it
    EXPECT_EQ(callback->Invoke(), 0);
    EXPECT_EQ(counter.iLastInt, 0);
}

#include "platform/gui/DummyCallback.h"

TEST(DummyCallback, SharedDummyDoesNothingAndStaysAlive)
{
    Brenmor::CallbackPtr held = Brenmor::DummyCallback::s_GlobalDummyCallback;
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Invoke(), 0);
    held = nullptr;
    // Dropping the local holder must leave the static pointer's own reference; other holders may
    // add to it, hence at least 1.
    EXPECT_GE(Brenmor::DummyCallback::s_GlobalDummyCallback->GetRefCount(), 1);
}
