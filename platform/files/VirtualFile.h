#pragma once
// An open file of the engine: a byte stream with a position, read and written in 8-,
// 16- and 32-bit units. A file keeps a byte-swap setting: while it is on, every 16- and
// 32-bit unit is swapped as it is read or written (files written on a machine of the
// other byte order read back right after the reader flips the setting).
//
// Reads are bounds-checked: a read asking for more bytes than remain fails with
// 0x10000, reads nothing, leaves the buffer and the position unchanged and reports 0
// bytes read. Shared through StrongPtr<VirtualFile>; the file closes with its last
// reference.
#include "platform/core/Intrusive.h"

#include <cstdint>
#include <string>

namespace Brenmor::Core {

class VirtualFile : public Reference {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    // Longest string the string read accepts, so a damaged length cannot make us allocate
    // gigabytes.
    static constexpr uint32_t kMaxStringLength = 1u << 20;

    size_t SizeOf() const override { return sizeof(VirtualFile); }

    // Raw bytes, no swapping. pRead / pWritten may be null.
    int Read8(void* pBuffer, uint32_t uByteCount, uint32_t* pRead = nullptr);
    int Write8(const void* pBuffer, uint32_t uByteCount, uint32_t* pWritten = nullptr);
    // uByteCount must be a multiple of 2 (4): the buffer holds that many 16-bit (32-bit)
    // units, swapped one by one when the swap setting is on.
    int Read16(void* pBuffer, uint32_t uByteCount, uint32_t* pRead = nullptr);
    int Write16(const void* pBuffer, uint32_t uByteCount, uint32_t* pWritten = nullptr);
    int Read32(void* pBuffer, uint32_t uByteCount, uint32_t* pRead = nullptr);
    int Write32(const void* pBuffer, uint32_t uByteCount, uint32_t* pWritten = nullptr);

    // Single values.
    int Read(uint8_t& value) { return Read8(&value, 1); }
    int Read(int8_t& value) { return Read8(&value, 1); }
    int Read(bool& value);
    int Read(uint16_t& value) { return Read16(&value, 2); }
    int Read(int16_t& value) { return Read16(&value, 2); }
    int Read(uint32_t& value) { return Read32(&value, 4); }
    int Read(int32_t& value) { return Read32(&value, 4); }
    int Read(float& value) { return Read32(&value, 4); }
    int Write(uint8_t value) { return Write8(&value, 1); }
    int Write(int8_t value) { return Write8(&value, 1); }
    int Write(bool value);
    int Write(uint16_t value) { return Write16(&value, 2); }
    int Write(int16_t value) { return Write16(&value, 2); }
    int Write(uint32_t value) { return Write32(&value, 4); }
    int Write(int32_t value) { return Write32(&value, 4); }
    int Write(float value) { return Write32(&value, 4); }

    // Engine string: a 32-bit length (swapped like any 32-bit unit) then the bytes, no
    // terminator. A length above kMaxStringLength or beyond the end of the file fails and
    // leaves the string and the position unchanged.
    int Read(std::string& sText);
    int Write(const std::string& sText);
    int Write(const char* pText) { return Write(std::string(pText ? pText : "")); }

    void SetByteSwap(bool bSwap) { m_bByteSwap = bSwap; }
    bool GetByteSwap() const { return m_bByteSwap; }
    void FlipByteSwap() { m_bByteSwap = !m_bByteSwap; }

    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetSize() const = 0;
    // Moves the position; a position beyond the end fails and leaves it unchanged.
    virtual int Seek(uint64_t uPosition) = 0;
    bool IsAtEnd() const { return GetPosition() >= GetSize(); }
    uint64_t GetRemaining() const { return GetSize() - GetPosition(); }
    virtual bool CanWrite() const = 0;
    // Pushes buffered bytes to the medium; 0 when everything is stored.
    virtual int Flush() { return kOk; }

protected:
    // Read exactly uCount bytes or fail without moving; write all of them or fail.
    virtual int ReadRaw(void* pBuffer, uint32_t uCount) = 0;
    virtual int WriteRaw(const void* pBuffer, uint32_t uCount) = 0;

private:
    int ReadUnits(void* pBuffer, uint32_t uByteCount, uint32_t uUnit, uint32_t* pRead);
    int WriteUnits(const void* pBuffer, uint32_t uByteCount, uint32_t uUnit, uint32_t* pWritten);

    bool m_bByteSwap = false;
};

} // namespace Brenmor::Core
