#pragma once
// Fixed-capacity array whose storage comes from a LinearAllocator. The owner sets the
// allocator, the capacity and size 0, then reserves at once; an owner without an
// allocator sets capacity 0 and reserves nothing. The array remembers the allocator's
// generation at reserve time so that a clear after the allocator itself was cleared
// does not free a block twice.
#include "platform/core/Log.h"
#include "platform/memory/LinearAllocator.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Brenmor::Core {

namespace Detail {

// Name of T as the compiler spells it ("float", "Brenmor::Math::Vector3"), for log lines.
template <class T>
constexpr std::string_view ElementTypeName()
{
    constexpr std::string_view sig = __PRETTY_FUNCTION__;
    constexpr std::string_view key = "T = ";
    constexpr size_t start = sig.find(key) + key.size();
    constexpr size_t end = sig.find_first_of(";]", start);
    return sig.substr(start, end - start);
}

} // namespace Detail

template <class T>
class FixedArrayCustomAllocator {
public:
    FixedArrayCustomAllocator() = default;
    FixedArrayCustomAllocator(const FixedArrayCustomAllocator&) = delete;
    FixedArrayCustomAllocator& operator=(const FixedArrayCustomAllocator&) = delete;

    void SetAllocator(Memory::LinearAllocator* pAllocator) { m_pAllocator = pAllocator; }
    void SetCapacity(uint32_t uCapacity) { m_uCapacity = uCapacity; }
    // Elements in use; the owner keeps it within the capacity.
    void SetSize(uint32_t uSize) { m_uSize = uSize <= m_uCapacity ? uSize : m_uCapacity; }

    // Takes capacity x sizeof(T) bytes from the allocator. On failure the data stays null
    // (the allocator has logged its error) and the array adds a warning; size and capacity
    // stay as the owner set them.
    void Reserve()
    {
        m_pData = m_pAllocator ? static_cast<T*>(m_pAllocator->AllocateArray(m_uCapacity, sizeof(T))) : nullptr;
        m_uStamp = m_pAllocator ? m_pAllocator->GetGeneration() : 0;
        if (!m_pData) {
            const std::string sFunction = FunctionName("Reserve");
            QMU_LOG_FN(LOG_WARNING, 0, sFunction.c_str(),
                       "CustomAllocatorFixedArray::Reserve : Could not allocate memory");
        }
    }

    // Gives the storage back: frees the block when the allocator still is in the
    // generation it was taken from; otherwise the allocator was cleared meanwhile and is
    // left alone. Does nothing when no storage is held.
    void Clear()
    {
        if (!m_pAllocator || !m_pData)
            return;
        m_uCapacity = 0;
        m_uSize = 0;
        if (m_uStamp == m_pAllocator->GetGeneration()) {
            m_pAllocator->Free();
        } else {
            const std::string sFunction = FunctionName("Clear");
            QMU_LOG_FN(LOG_WARNING, 0, sFunction.c_str(),
                       "CustomAllocatorFixedArray::Clear : Trying to free memory when the allocator already freed it");
        }
        m_pAllocator = nullptr;
        m_pData = nullptr;
    }

    // Appends one element; false when the array is full or holds no storage.
    bool Add(const T& value)
    {
        if (!m_pData || m_uSize >= m_uCapacity)
            return false;
        m_pData[m_uSize++] = value;
        return true;
    }

    // Unchecked access: the caller keeps the index below GetSize().
    T& operator[](uint32_t uIndex) { return m_pData[uIndex]; }
    const T& operator[](uint32_t uIndex) const { return m_pData[uIndex]; }

    Memory::LinearAllocator* GetAllocator() const { return m_pAllocator; }
    T* GetData() const { return m_pData; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    uint32_t GetSize() const { return m_uSize; }
    uint32_t GetStamp() const { return m_uStamp; }

private:
    static std::string FunctionName(const char* pOperation)
    {
        std::string sName = "Brenmor::Core::FixedArrayCustomAllocator<";
        sName += Detail::ElementTypeName<T>();
        sName += ">::";
        sName += pOperation;
        return sName;
    }

    Memory::LinearAllocator* m_pAllocator = nullptr;
    T* m_pData = nullptr;
    uint32_t m_uCapacity = 0; // elements
    uint32_t m_uSize = 0;     // elements in use
    uint32_t m_uStamp = 0;    // allocator generation when the storage was taken
};

} // namespace Brenmor::Core
