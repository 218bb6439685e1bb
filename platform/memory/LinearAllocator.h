#pragma once
// Bump allocator over a buffer its owner provides. Blocks are handed out back to back
// with no alignment added; freeing only counts (the bytes come back when the owner
// clears the allocator, which also starts a new generation so that arrays still holding
// blocks of the old one can tell).
#include "platform/core/Log.h"

#include <cstdint>

namespace Brenmor::Memory {

class LinearAllocator {
public:
    LinearAllocator() = default;
    LinearAllocator(void* pBuffer, uint32_t uCapacity) { SetBuffer(pBuffer, uCapacity); }
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    // Gives the allocator its buffer (not owned) and empties it.
    void SetBuffer(void* pBuffer, uint32_t uCapacity)
    {
        m_pBuffer = static_cast<uint8_t*>(pBuffer);
        m_uCapacity = uCapacity;
        Clear();
    }

    // Returns the next uSize bytes, or null (logged) when they do not fit. A block that
    // ends exactly at the capacity is granted.
    void* Allocate(uint32_t uSize)
    {
        // Compare against the room left rather than used + size: the sum can wrap past
        // 32 bits and would then look like it fits.
        if (uSize > m_uCapacity - m_uUsed) {
            LogOutOfMemory();
            return nullptr;
        }
        void* pBlock = m_pBuffer + m_uUsed;
        m_uUsed += uSize;
        ++m_iLiveCount;
        return pBlock;
    }

    // Allocates uCount elements of uElementSize bytes; a product beyond 32 bits is refused
    // like any other request that does not fit.
    void* AllocateArray(uint32_t uCount, uint32_t uElementSize)
    {
        const uint64_t uBytes = static_cast<uint64_t>(uCount) * uElementSize;
        if (uBytes > UINT32_MAX) {
            LogOutOfMemory();
            return nullptr;
        }
        return Allocate(static_cast<uint32_t>(uBytes));
    }

    // One block fewer in use. Bytes are not given back.
    void Free()
    {
        --m_iLiveCount;
        if (m_iLiveCount < 0) {
            QMU_LOG_FN(Core::LOG_WARNING, 0, "Brenmor::Memory::LinearAllocator::Free",
                       "LinearAllocator::Free : freeing more pointers than pointers allocated");
            m_iLiveCount = 0;
        }
    }

    // Frees every block at once and starts a new generation. Blocks still counted as live
    // are reported: their arrays will find the generation changed and not free them again.
    void Clear()
    {
        WarnLiveBlocks("Brenmor::Memory::LinearAllocator::Clear");
        ++m_uGeneration;
        m_uUsed = 0;
        m_iLiveCount = 0;
    }

    // As Clear, and lets go of the buffer (the owner frees it): nothing more can be allocated
    // until SetBuffer gives a new one.
    void ForceClear()
    {
        WarnLiveBlocks("Brenmor::Memory::LinearAllocator::ForceClear");
        ++m_uGeneration;
        m_pBuffer = nullptr;
        m_uCapacity = 0;
        m_uUsed = 0;
        m_iLiveCount = 0;
    }

    uint8_t* GetBuffer() const { return m_pBuffer; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    uint32_t GetUsed() const { return m_uUsed; }
    int32_t GetLiveCount() const { return m_iLiveCount; }
    uint32_t GetGeneration() const { return m_uGeneration; }

private:
    void WarnLiveBlocks(const char* pFunction) const
    {
        if (m_iLiveCount > 0)
            QMU_LOG_FN(Core::LOG_WARNING, 0, pFunction,
                       "LinearAllocator::Clear : Clearing memory whithout freeing every allocation");
    }

    static void LogOutOfMemory()
    {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Memory::LinearAllocator::Allocate",
                   "LinearAllocator::Allocate : Can't allocate more memory");
    }

    uint8_t* m_pBuffer = nullptr;
    uint32_t m_uCapacity = 0;  // bytes
    uint32_t m_uUsed = 0;      // bytes handed out since the last clear, <= capacity
    int32_t m_iLiveCount = 0;  // blocks handed out and not yet freed, >= 0
    uint32_t m_uGeneration = 0;
};

} // namespace Brenmor::Memory
