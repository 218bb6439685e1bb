#pragma once
// Little-endian byte writer and reader for the save record. Both offer the same calls so
// one field list (a Transfer template over the stream) describes a record's layout for
// saving and for loading: the writer takes const fields and appends them, the reader
// fills them. The reader is bounded: reading past the end leaves the field at 0 and marks
// the stream failed, so a short buffer can never be read past.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class QorByteWriter {
public:
    explicit QorByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void U8(const uint8_t& u) { m_out.push_back(u); }
    void I8(const int8_t& i) { m_out.push_back(static_cast<uint8_t>(i)); }
    void U16(const char16_t& c) { PutLE(static_cast<uint16_t>(c), 2); }
    void U32(const uint32_t& u) { PutLE(u, 4); }
    void I32(const int32_t& i) { PutLE(static_cast<uint32_t>(i), 4); }
    void F32(const float& f)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, 4);
        PutLE(u, 4);
    }
    void Bytes(const uint8_t* pBytes, size_t uCount) { m_out.insert(m_out.end(), pBytes, pBytes + uCount); }
    // Padding and reserved bytes carry no data: they are written as zeros.
    void Pad(size_t uCount) { m_out.insert(m_out.end(), uCount, 0); }

    size_t GetPosition() const { return m_out.size(); }

private:
    void PutLE(uint32_t u, int iBytes)
    {
        for (int i = 0; i < iBytes; ++i)
            m_out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }

    std::vector<uint8_t>& m_out;
};

class QorByteReader {
public:
    QorByteReader(const uint8_t* pData, size_t uSize) : m_pData(pData), m_uSize(pData ? uSize : 0) {}

    void U8(uint8_t& u) { u = static_cast<uint8_t>(GetLE(1)); }
    void I8(int8_t& i) { i = static_cast<int8_t>(GetLE(1)); }
    void U16(char16_t& c) { c = static_cast<char16_t>(GetLE(2)); }
    void U32(uint32_t& u) { u = GetLE(4); }
    void I32(int32_t& i) { i = static_cast<int32_t>(GetLE(4)); }
    void F32(float& f)
    {
        const uint32_t u = GetLE(4);
        std::memcpy(&f, &u, 4);
    }
    void Bytes(uint8_t* pBytes, size_t uCount)
    {
        if (!Take(uCount)) {
            std::memset(pBytes, 0, uCount);
            return;
        }
        std::memcpy(pBytes, m_pData + m_uPosition - uCount, uCount);
    }
    void Pad(size_t uCount) { Take(uCount); }

    // No read went past the end.
    bool IsGood() const { return !m_bFailed; }
    // A field held values its record cannot take (its reader logged which): the record
    // read is not to be used.
    void MarkDamaged() { m_bDamaged = true; }
    bool IsDamaged() const { return m_bDamaged; }
    size_t GetPosition() const { return m_uPosition; }
    size_t GetSize() const { return m_uSize; }

private:
    bool Take(size_t uCount)
    {
        if (m_bFailed || uCount > m_uSize - m_uPosition) {
            m_bFailed = true;
            return false;
        }
        m_uPosition += uCount;
        return true;
    }
    uint32_t GetLE(int iBytes)
    {
        if (!Take(static_cast<size_t>(iBytes)))
            return 0;
        const uint8_t* p = m_pData + m_uPosition - iBytes;
        uint32_t u = 0;
        for (int i = 0; i < iBytes; ++i)
            u |= static_cast<uint32_t>(p[i]) << (8 * i);
        return u;
    }

    const uint8_t* m_pData;
    size_t m_uSize;
    size_t m_uPosition = 0;
    bool m_bFailed = false;
    bool m_bDamaged = false;
};
