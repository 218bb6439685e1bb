#pragma once
// The event picture cache kept in the player's save record, so that an online event's
// picture is downloaded once: up to eight pictures packed in a fixed 4 MiB data area.
// Layout of the block (little-endian, docs/profile-save.md): entry count (0..8), eight
// entries of 136 bytes (length, offset into the data area, 128-byte zero-padded name), then
// the data area. Entries 0..count-1 are in use in the order they were added, each one's bytes
// right behind the previous one's; unused entries are zero.
//
// The class is a view over the record's three fields; it owns nothing. A cache read from a
// save is outside input: CheckLoaded empties one that breaks any rule of the layout before
// anything else reads it, and every read is bounded by the block anyway.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct QorEventPicture;
class QorSaveRecord;

class QorEventImageCache {
public:
    static constexpr int kMaxEntries = 8;
    static constexpr int kEntryBytes = 136;
    static constexpr int kNameBytes = 128; // at most 127 characters and a zero
    static constexpr int kIndexBytes = kMaxEntries * kEntryBytes;   // 1,088
    static constexpr int kDataBytes = 4 * 1024 * 1024;              // 4,194,304
    static constexpr int kBlockBytes = 4 + kIndexBytes + kDataBytes; // 4,195,396

    struct Entry {
        int32_t iLength = 0; // bytes, 0 = unused
        int32_t iOffset = 0; // into the data area
        std::string sName;   // up to the first zero byte
    };

    QorEventImageCache(int32_t& iCount, std::array<uint8_t, kIndexBytes>& auIndex, std::vector<uint8_t>& auData);
    explicit QorEventImageCache(QorSaveRecord& record);

    // Entries in use (0..8 once checked).
    int GetCount() const { return m_iCount; }
    // Entry i as stored; a zero entry for i outside 0..7.
    Entry GetEntry(int i) const;
    // Where entry i's bytes would start: 0 for the first, else the end of entry i - 1's.
    int32_t NextOffset() const;
    // Bytes left in the data area behind the last entry.
    int32_t GetFreeBytes() const { return kDataBytes - NextOffset(); }

    // The first entry in use of that name (byte comparison), or -1.
    int Find(std::string_view sName) const;
    // Gives the picture a copy of its cached bytes when the cache has a non-empty entry of
    // its name; otherwise nothing changes.
    void CopyTo(QorEventPicture& picture) const;
    // Stores the picture as the next entry; true when stored. Not stored: a full cache (the
    // picture is used this time only), a picture without bytes or with a name that is not a
    // plain file name, or bytes that do not fit the rest of the data area (logged).
    bool Add(const QorEventPicture& picture);
    // Deletes entry i and closes the gap: later bytes move down by its length, later entries
    // up one place. Nothing for an entry out of range or unused.
    void Remove(int i);
    // Zero count, zero entries, zero data (a profile reset).
    void Clear();

    // Checks a cache read from a save: count 0..8; each entry in use 1..4 MiB long, at the
    // offset where the previous one ends and inside the data area, named with a plain file
    // name, its bytes starting like a PNG or JPEG file; the unused entries zero. A cache that
    // fails is emptied and logged; true when it passed.
    bool CheckLoaded();

    // A name the picture store can serve and the cache can hold: 1..127 of A-Z a-z 0-9 . _ -,
    // not starting with a dot (so never a path).
    static bool IsPlainFileName(std::string_view sName);
    // The bytes begin with a PNG or JPEG file's magic numbers.
    static bool HasImageMagic(const uint8_t* pBytes, size_t uLength);

private:
    void WriteEntry(int i, const Entry& entry);

    int32_t& m_iCount;
    std::array<uint8_t, kIndexBytes>& m_auIndex;
    std::vector<uint8_t>& m_auData; // kDataBytes
};
