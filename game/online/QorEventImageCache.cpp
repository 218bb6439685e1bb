/*
 * Packs downloaded picture files one behind another into a fixed byte area of the save record and
 * finds them again by name. An index of fixed-size entries, serialised by hand, says where each
 * file lies; Add appends behind the last entry, and Remove closes the gap so that the packing
 * stays unbroken. NextOffset depends on that packing, since it derives the free space from the
 * last entry alone. The object holds references into the record, so views made one after another
 * over the same record see each other's changes.
 */
#include "game/online/QorEventImageCache.h"

#include <algorithm>
#include <cstring>

#include "game/online/QorEventPicture.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/core/Log.h"

// The view indexes the record's fields with its own constants, so a size changed on one side alone
// must not compile.
static_assert(QorEventImageCache::kIndexBytes == static_cast<int>(QorSaveRecord::kPictureCacheIndexBytes));
static_assert(QorEventImageCache::kDataBytes == static_cast<int>(QorSaveRecord::kPictureCacheDataBytes));
// Pins the size of the saved block: 4 + 8 * 136 + 4,194,304.
static_assert(QorEventImageCache::kBlockBytes == 4195396);

namespace {

constexpr const char* kLogFunction = "QorEventImageCache";
// Byte positions inside one entry: length in 0..3, offset in 4..7, name in 8..135.
constexpr int kLengthField = 0;
constexpr int kOffsetField = 4;
constexpr int kNameField = 8;

// Builds the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters. The bytes 10 27 00 00 (hex) give 10000. The shifts are done unsigned because the top
// byte may reach the sign bit; a damaged field can therefore come out negative.
int32_t ReadI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void WriteI32(uint8_t* p, int32_t iValue)
{
    const auto u = static_cast<uint32_t>(iValue);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJpegMagic[] = {0xFF, 0xD8, 0xFF};

} // namespace

// The references are kept, so the three fields must outlive the view. Resizing can move the
// vector's storage, which makes older pointers into it invalid.
QorEventImageCache::QorEventImageCache(int32_t& iCount, std::array<uint8_t, kIndexBytes>& auIndex,
                                       std::vector<uint8_t>& auData)
    : m_iCount(iCount), m_auIndex(auIndex), m_auData(auData)
{
    // the data area always has its full size, whatever the holder made
    if (m_auData.size() != static_cast<size_t>(kDataBytes))
        m_auData.resize(kDataBytes, 0);
}

QorEventImageCache::QorEventImageCache(QorSaveRecord& record)
    : QorEventImageCache(record.m_iPictureCacheCount, record.m_auPictureCacheIndex, record.m_auPictureCacheData)
{
}

// Returns a decoded copy without judging it: length and offset may be negative or out of bounds
// until CheckLoaded has passed, so callers test them before touching the data.
QorEventImageCache::Entry QorEventImageCache::GetEntry(int i) const
{
    Entry entry;
    if (i < 0 || i >= kMaxEntries)
        return entry;
    const uint8_t* p = m_auIndex.data() + static_cast<size_t>(i) * kEntryBytes;
    entry.iLength = ReadI32(p + kLengthField);
    entry.iOffset = ReadI32(p + kOffsetField);
    const auto* pName = reinterpret_cast<const char*>(p + kNameField);
    // A name field without a zero byte gives 128 characters here instead of running on into the
    // next entry.
    entry.sName.assign(pName, strnlen(pName, kNameBytes));
    return entry;
}

// Does not check i; callers pass 0..7.
void QorEventImageCache::WriteEntry(int i, const Entry& entry)
{
    uint8_t* p = m_auIndex.data() + static_cast<size_t>(i) * kEntryBytes;
    WriteI32(p + kLengthField, entry.iLength);
    WriteI32(p + kOffsetField, entry.iOffset);
    // Clearing the whole field first removes the rest of a longer old name, and since at most 127
    // characters are copied, the last byte stays zero.
    std::memset(p + kNameField, 0, kNameBytes);
    std::memcpy(p + kNameField, entry.sName.data(), std::min<size_t>(entry.sName.size(), kNameBytes - 1));
}

// With a last entry at offset 1000 and length 500 the answer is 1500. An empty cache, or a count
// out of range, gives 0.
int32_t QorEventImageCache::NextOffset() const
{
    if (m_iCount <= 0 || m_iCount > kMaxEntries)
        return 0;
    const Entry last = GetEntry(m_iCount - 1);
    // Added in 64 bits because two damaged 32-bit fields could overflow; the clamp then keeps
    // GetFreeBytes from going negative.
    const int64_t iEnd = static_cast<int64_t>(last.iOffset) + last.iLength;
    return static_cast<int32_t>(std::clamp<int64_t>(iEnd, 0, kDataBytes));
}

int QorEventImageCache::Find(std::string_view sName) const
{
    // A damaged count must not lead the search past the eight entries.
    const int iCount = std::clamp(m_iCount, 0, kMaxEntries);
    for (int i = 0; i < iCount; ++i)
        if (GetEntry(i).sName == sName)
            return i;
    return -1;
}

// A miss is silent, so the caller can tell only by the picture's bytes. SetBytes copies them, so a
// later Remove or Clear does not disturb the picture.
void QorEventImageCache::CopyTo(QorEventPicture& picture) const
{
    const int i = Find(picture.sName);
    if (i < 0)
        return;
    const Entry entry = GetEntry(i);
    // bounded by the data area even for a cache nobody checked
    if (entry.iLength < 1 || entry.iOffset < 0 || static_cast<int64_t>(entry.iOffset) + entry.iLength > kDataBytes)
        return;
    picture.SetBytes(entry.iLength, m_auData.data() + entry.iOffset);
}

// Does not look for an entry of the same name; Start sends a request only after Find has missed.
bool QorEventImageCache::Add(const QorEventPicture& picture)
{
    if (m_iCount < 0 || m_iCount >= kMaxEntries)
        return false;
    const int iLength = picture.GetLength();
    if (iLength < 1 || !IsPlainFileName(picture.sName))
        return false;
    const int32_t iOffset = NextOffset();
    // iOffset lies in 0..kDataBytes, so the subtraction cannot go negative. At offset 4,000,000
    // there are 194,304 bytes left, and a picture of 200,000 is turned away.
    if (iLength > kDataBytes - iOffset) {
        // kept out rather than evicting: the pictures of the event shown stay cached
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kLogFunction,
                   "Picture %s (%d bytes) does not fit the %d bytes left in the cache: not cached",
                   picture.sName.c_str(), iLength, kDataBytes - iOffset);
        return false;
    }
    std::memcpy(m_auData.data() + iOffset, picture.aBytes.data(), static_cast<size_t>(iLength));
    WriteEntry(m_iCount, Entry{iLength, iOffset, picture.sName});
    // Find and NextOffset look only at entries below the count, so the new entry starts to count
    // here, once its bytes and index are in place.
    ++m_iCount;
    return true;
}

// Example: A at 0 with 100 bytes, B at 100 with 50, C at 150 with 200. Removing B moves C's bytes
// down to 100, rewrites C as entry 1 with offset 100 and leaves a count of 2.
void QorEventImageCache::Remove(int i)
{
    if (m_iCount <= 0 || m_iCount > kMaxEntries || i < 0 || i >= m_iCount)
        return;
    const Entry removed = GetEntry(i);
    // Testing the offset's sign first keeps the subtraction from overflowing, and the bound keeps
    // uFrom inside the data area.
    if (removed.iLength <= 0 || removed.iOffset < 0 || removed.iLength > kDataBytes - removed.iOffset)
        return;
    if (i < m_iCount - 1) {
        // the later pictures' bytes move down over the removed ones (the ranges overlap)
        const size_t uFrom = static_cast<size_t>(removed.iOffset) + static_cast<size_t>(removed.iLength);
        std::memmove(m_auData.data() + removed.iOffset, m_auData.data() + uFrom, kDataBytes - uFrom);
        for (int j = i + 1; j < kMaxEntries; ++j) {
            Entry moved = GetEntry(j);
            // An unused entry keeps offset 0; lowering it would make it non-zero, and CheckLoaded
            // would empty the cache at the next load.
            if (moved.iLength != 0)
                moved.iOffset -= removed.iLength;
            WriteEntry(j - 1, moved);
        }
    }
    // The last place still holds its old entry when the last one is removed or when all eight were
    // in use. Unused entries must be zero; the data bytes behind the last picture need not be.
    WriteEntry(m_iCount - 1, Entry{});
    --m_iCount;
}

void QorEventImageCache::Clear()
{
    // The data vector is zeroed but keeps its full size, which the other methods rely on.
    m_iCount = 0;
    m_auIndex.fill(0);
    std::fill(m_auData.begin(), m_auData.end(), uint8_t{0});
}

bool QorEventImageCache::CheckLoaded()
{
    // Stays -1 when the count itself is at fault; otherwise it ends as the number of the failing
    // entry, because the loop stops at the first fault.
    const char* pFault = nullptr;
    int iFaultEntry = -1;
    if (m_iCount < 0 || m_iCount > kMaxEntries) {
        pFault = "entry count out of 0..8";
    } else {
        // Running sum of the lengths so far: lengths 100 and 50 require offsets 0 and 100, and 150
        // for a third entry. This rules out both gaps and overlaps.
        int64_t iExpectedOffset = 0;
        for (int i = 0; i < kMaxEntries && !pFault; ++i) {
            const Entry entry = GetEntry(i);
            iFaultEntry = i;
            if (i >= m_iCount) {
                const uint8_t* p = m_auIndex.data() + static_cast<size_t>(i) * kEntryBytes;
                if (std::any_of(p, p + kEntryBytes, [](uint8_t u) { return u != 0; }))
                    pFault = "an unused entry is not empty";
                continue;
            }
            const uint8_t* pNameField = m_auIndex.data() + static_cast<size_t>(i) * kEntryBytes + kNameField;
            // The order matters: the length and offset tests come before HasImageMagic, which
            // reads the data area at that offset.
            if (entry.iLength < 1 || entry.iLength > kDataBytes)
                pFault = "length out of range";
            else if (entry.iOffset != iExpectedOffset)
                pFault = "offset not right behind the previous picture";
            else if (iExpectedOffset + entry.iLength > kDataBytes)
                pFault = "bytes past the data area";
            else if (std::memchr(pNameField, 0, kNameBytes) == nullptr || !IsPlainFileName(entry.sName))
                pFault = "name is not a plain file name";
            else if (!HasImageMagic(m_auData.data() + entry.iOffset, static_cast<size_t>(entry.iLength)))
                pFault = "bytes are not a PNG or JPEG picture";
            iExpectedOffset += entry.iLength;
        }
    }
    if (!pFault)
        return true;
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLogFunction, "Saved picture cache emptied (entry %d: %s)", iFaultEntry,
               pFault);
    Clear();
    return false;
}

// The ranges are spelled out in ASCII, so the locale plays no part. Slash, colon, percent sign and
// space are refused, as is "..", by its leading dot; "a..b" passes.
bool QorEventImageCache::IsPlainFileName(std::string_view sName)
{
    if (sName.empty() || sName.size() > static_cast<size_t>(kNameBytes - 1) || sName.front() == '.')
        return false;
    return std::all_of(sName.begin(), sName.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// Looks at the first 8 or 3 bytes only; a match does not mean that the rest of the picture can be
// decoded.
bool QorEventImageCache::HasImageMagic(const uint8_t* pBytes, size_t uLength)
{
    if (!pBytes)
        return false;
    if (uLength >= sizeof(kPngMagic) && std::memcmp(pBytes, kPngMagic, sizeof(kPngMagic)) == 0)
        return true;
    return uLength >= sizeof(kJpegMagic) && std::memcmp(pBytes, kJpegMagic, sizeof(kJpegMagic)) == 0;
}
