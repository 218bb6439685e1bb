#pragma once
// Atomic operations on plain 32-bit words, for flags handed between the physics step and
// the main thread without a lock. The word stays an ordinary uint32_t/int32_t member;
// every access that may race must go through these calls. All are sequentially
// consistent.
#include <atomic>
#include <cstdint>

namespace Brenmor::Core {

inline uint32_t InterlockRead32(const volatile uint32_t* p)
{
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).load();
}
inline void InterlockWrite32(volatile uint32_t* p, uint32_t uiValue)
{
    std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).store(uiValue);
}
// Stores uiValue and returns the previous value.
inline uint32_t InterlockExchange32(volatile uint32_t* p, uint32_t uiValue)
{
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).exchange(uiValue);
}
// When *p equals uiComparand, stores uiExchange. Returns the value *p held before, so the
// swap happened exactly when the result equals uiComparand.
inline uint32_t InterlockCompareExchange32(volatile uint32_t* p, uint32_t uiExchange, uint32_t uiComparand)
{
    uint32_t expected = uiComparand;
    std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).compare_exchange_strong(expected, uiExchange);
    return expected;
}
// Return the new value.
inline uint32_t InterlockIncrement32(volatile uint32_t* p)
{
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).fetch_add(1) + 1;
}
inline uint32_t InterlockDecrement32(volatile uint32_t* p)
{
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(p)).fetch_sub(1) - 1;
}

// Signed forms of the same operations.
inline int32_t InterlockRead32(const volatile int32_t* p)
{
    return static_cast<int32_t>(InterlockRead32(reinterpret_cast<const volatile uint32_t*>(p)));
}
inline void InterlockWrite32(volatile int32_t* p, int32_t iValue)
{
    InterlockWrite32(reinterpret_cast<volatile uint32_t*>(p), static_cast<uint32_t>(iValue));
}
inline int32_t InterlockExchange32(volatile int32_t* p, int32_t iValue)
{
    return static_cast<int32_t>(InterlockExchange32(reinterpret_cast<volatile uint32_t*>(p), static_cast<uint32_t>(iValue)));
}
inline int32_t InterlockCompareExchange32(volatile int32_t* p, int32_t iExchange, int32_t iComparand)
{
    return static_cast<int32_t>(InterlockCompareExchange32(reinterpret_cast<volatile uint32_t*>(p),
                                                           static_cast<uint32_t>(iExchange),
                                                           static_cast<uint32_t>(iComparand)));
}
inline int32_t InterlockIncrement32(volatile int32_t* p)
{
    return static_cast<int32_t>(InterlockIncrement32(reinterpret_cast<volatile uint32_t*>(p)));
}
inline int32_t InterlockDecrement32(volatile int32_t* p)
{
    return static_cast<int32_t>(InterlockDecrement32(reinterpret_cast<volatile uint32_t*>(p)));
}

} // namespace Brenmor::Core
