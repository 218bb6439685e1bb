#pragma once
// Intrusive reference counting for engine objects, resources and callbacks.
// A new object starts at count 0; the first StrongPtr takes it to 1 and the object is
// deleted when the last StrongPtr lets go (count back to 0).
#include <atomic>
#include <cstddef>
#include <utility>

namespace Brenmor::Core {

struct TYPE_INFO;

class Intrusive {
public:
    Intrusive() = default;
    Intrusive(const Intrusive&) : m_iRefCount(0) {} // a copy is a new object with its own count
    Intrusive& operator=(const Intrusive&) { return *this; }
    virtual ~Intrusive() = default;

    virtual const TYPE_INFO* GetTypeInfo() const { return nullptr; }
    virtual size_t SizeOf() const { return sizeof(Intrusive); }

    int GetRefCount() const { return m_iRefCount.load(); }
    void AddRef() { m_iRefCount.fetch_add(1); }
    // Returns true when the object was deleted.
    bool Release()
    {
        if (m_iRefCount.fetch_sub(1) == 1) {
            delete this;
            return true;
        }
        return false;
    }

private:
    std::atomic<int> m_iRefCount{0};
};

// Base of engine objects that are shared by reference (managers, resources).
class Reference : public Intrusive {
public:
    size_t SizeOf() const override { return sizeof(Reference); }
};

inline void StrongPtr_AddRef(Intrusive* p)
{
    if (p)
        p->AddRef();
}
inline void StrongPtr_Release(Intrusive* p)
{
    if (p)
        p->Release();
}

template <typename T>
class StrongPtr {
public:
    StrongPtr() = default;
    StrongPtr(std::nullptr_t) {}
    StrongPtr(T* p) : m_p(p) { StrongPtr_AddRef(m_p); }
    StrongPtr(const StrongPtr& other) : m_p(other.m_p) { StrongPtr_AddRef(m_p); }
    StrongPtr(StrongPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <typename U>
    StrongPtr(const StrongPtr<U>& other) : m_p(other.Get()) { StrongPtr_AddRef(m_p); }
    ~StrongPtr() { StrongPtr_Release(m_p); }

    StrongPtr& operator=(const StrongPtr& other)
    {
        Reset(other.m_p);
        return *this;
    }
    StrongPtr& operator=(StrongPtr&& other) noexcept
    {
        if (this != &other) {
            T* pOld = m_p;
            m_p = std::exchange(other.m_p, nullptr);
            StrongPtr_Release(pOld);
        }
        return *this;
    }
    StrongPtr& operator=(T* p)
    {
        Reset(p);
        return *this;
    }

    void Reset(T* p = nullptr)
    {
        StrongPtr_AddRef(p); // before the release: p may be the object we hold
        T* pOld = m_p;
        m_p = p;
        StrongPtr_Release(pOld);
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const StrongPtr& other) const { return m_p == other.m_p; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace Brenmor::Core

namespace Brenmor {
using Core::StrongPtr;
}
