// The event picture cache in the save record: pictures packed in the order they came, the gap
// closed when one goes, a full cache or a full data area keeping new pictures out, and a
// cache read from a damaged save emptied before anything reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/online/QorEventImageCache.h"
#include "game/online/QorEventPicture.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/core/Log.h"
#include "tests/game/online/PictureTestSupport.h"

using PictureTest::PngBytes;

namespace {

// "p<i>.png"
std::string NumberedName(int i)
{
    // Eight tests fill the cache with names from here, so each number must give a plain file name
    // that differs from the others: 8 gives "p8.png".
    std::string sName = "p";
    sName += std::to_string(i);
    sName += ".png";
    return sName;
}

// The tests work out their borders from this number, and the layout test compares it with the
// cache's own constant, so a changed area size shows up there first.
constexpr int kArea = 4194304; // bytes of the data area

// The bytes are taken by value and moved on, so a picture of nearly 4 MiB made in the call is not
// copied a second time.
QorEventPicture Picture(const std::string& sName, std::vector<uint8_t> aBytes)
{
    QorEventPicture picture;
    picture.sName = sName;
    picture.aBytes = std::move(aBytes);
    return picture;
}

// Little-endian 32-bit value inside the entry table (entry i's field at byte iField).
void PokeEntry(QorSaveRecord& record, int i, int iField, int32_t iValue)
{
    // An entry is 136 bytes: the length at byte 0, the offset at byte 4 and the name from byte 8,
    // which leaves 128 bytes for the name with its zero. Entry 2's offset is therefore at 136 * 2
    // + 4 = 276. Nothing here checks i or iField, so they must stay inside the table of eight
    // entries.
    uint8_t* p = record.m_auPictureCacheIndex.data() + 136 * i + iField;
    // The value is shifted as unsigned, so a negative one gives its two's complement bytes: -5 is
    // written as FB FF FF FF.
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(static_cast<uint32_t>(iValue) >> (8 * k));
}

class QorEventImageCacheTest : public ::testing::Test {
protected:
    // Three pictures of 30, 20 and 10 bytes.
    void AddThree()
    {
        // PngBytes gives 24 bytes plus the extra ones asked for, so the lengths are 30, 39 and 24.
        // Packed without gaps they start at 0, 30 and 69 and end at 93, and the tests below rely
        // on these numbers.
        ASSERT_TRUE(Cache().Add(Picture("a.png", PngBytes(1, 1, 30 - 24, 0xA1))));
        ASSERT_TRUE(Cache().Add(Picture("b.jpg", PictureTest::JpegBytes(2, 2))));
        ASSERT_TRUE(Cache().Add(Picture("c.png", PngBytes(3, 3, 0, 0))));
    }
    // Each call makes a new cache object over the same record. What one call adds the next one
    // sees, so the state has to be in the record and not in the cache object.
    QorEventImageCache Cache() { return QorEventImageCache(*m_pRecord); }
    // The test framework builds a new fixture for each test, so each starts with its own record
    // and an empty cache.
    std::unique_ptr<QorSaveRecord> m_pRecord = std::make_unique<QorSaveRecord>();
};

} // namespace

TEST(QorEventImageCacheLayout, TheBlockHasItsFixedSize)
{
    // 1088 is 8 entries of 136 bytes. Index and data area together make 4195392, and the block is
    // 4 bytes more. A save already written depends on these sizes, so a change in them has to fail
    // here.
    EXPECT_EQ(QorEventImageCache::kIndexBytes, 1088);
    EXPECT_EQ(QorEventImageCache::kDataBytes, kArea);
    EXPECT_EQ(QorEventImageCache::kBlockBytes, 4195396);
}

TEST_F(QorEventImageCacheTest, PicturesArePackedInTheOrderTheyCame)
{
    AddThree();
    const std::vector<uint8_t> aJpeg = PictureTest::JpegBytes(2, 2);
    ASSERT_EQ(aJpeg.size(), 39u);
    // Each offset is the sum of the lengths before it: 0, then 30, then 30 + 39 = 69.
    const struct {
        const char* pName;
        int iLength;
        int iOffset;
    } expected[] = {{"a.png", 30, 0}, {"b.jpg", 39, 30}, {"c.png", 24, 69}};
    EXPECT_EQ(Cache().GetCount(), 3);
    EXPECT_EQ(m_pRecord->m_iPictureCacheCount, 3);
    for (int i = 0; i < 3; ++i) {
        const auto entry = Cache().GetEntry(i);
        EXPECT_EQ(entry.sName, expected[i].pName);
        EXPECT_EQ(entry.iLength, expected[i].iLength);
        EXPECT_EQ(entry.iOffset, expected[i].iOffset);
        EXPECT_EQ(Cache().Find(expected[i].pName), i);
    }
    EXPECT_EQ(std::memcmp(m_pRecord->m_auPictureCacheData.data() + 30, aJpeg.data(), aJpeg.size()), 0);
    EXPECT_EQ(Cache().Find("d.png"), -1);
    // Index 3 is the first unused entry, which reads as an empty one and not as an error.
    EXPECT_EQ(Cache().GetEntry(3).iLength, 0);

    // CopyTo looks the picture up by its name and fills in the bytes, so only the name is given.
    QorEventPicture copy = Picture("b.jpg", {});
    Cache().CopyTo(copy);
    EXPECT_EQ(copy.aBytes, aJpeg);
    // The two bytes are put there first so that a CopyTo which clears the picture before it looks
    // for the name would be noticed.
    QorEventPicture missing = Picture("d.png", {1, 2});
    Cache().CopyTo(missing);
    EXPECT_EQ(missing.aBytes, (std::vector<uint8_t>{1, 2})) << "not cached: unchanged";
}

TEST_F(QorEventImageCacheTest, RemovingEntry0Of3MovesTheOthersUpAndTheirBytesDown)
{
    AddThree();
    const std::vector<uint8_t> aJpeg = PictureTest::JpegBytes(2, 2);
    Cache().Remove(0);
    EXPECT_EQ(Cache().GetCount(), 2);
    const auto first = Cache().GetEntry(0);
    const auto second = Cache().GetEntry(1);
    EXPECT_EQ(first.sName, "b.jpg");
    EXPECT_EQ(first.iOffset, 0);  // 30 - 30
    EXPECT_EQ(second.sName, "c.png");
    EXPECT_EQ(second.iOffset, 39); // 69 - 30
    // After the two others moved up, the last used entry must be wiped, or c.png would be listed
    // twice and the loaded check would find an unused entry that is not empty.
    EXPECT_EQ(Cache().GetEntry(2).iLength, 0);
    EXPECT_EQ(Cache().GetEntry(2).sName, "");
    EXPECT_EQ(std::memcmp(m_pRecord->m_auPictureCacheData.data(), aJpeg.data(), aJpeg.size()), 0);
    // The check also looks at the stored bytes, so it would notice if the offsets had been lowered
    // by 30 and the pictures had not moved with them.
    EXPECT_TRUE(Cache().CheckLoaded()) << "the layout still holds";
}

TEST_F(QorEventImageCacheTest, RemoveKeepsTheLayoutWhateverTheIndex)
{
    // Removing the middle and the last entry covers a move of one picture and of none. The other
    // indices are the first unused entry, one below the table and one past its eight entries, and
    // none of them may change anything.
    const struct {
        int iRemove;
        int iCount;
        std::vector<std::string> aNames;
    } cases[] = {
        {1, 2, {"a.png", "c.png"}},
        {2, 2, {"a.png", "b.jpg"}},
        {3, 3, {"a.png", "b.jpg", "c.png"}}, // unused entry: nothing
        {-1, 3, {"a.png", "b.jpg", "c.png"}},
        {8, 3, {"a.png", "b.jpg", "c.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iRemove);
        Cache().Clear();
        // An ASSERT that fails inside AddThree only leaves AddThree, so the count compared below
        // is what stops the test then.
        AddThree();
        Cache().Remove(c.iRemove);
        ASSERT_EQ(Cache().GetCount(), c.iCount);
        for (int i = 0; i < c.iCount; ++i)
            EXPECT_EQ(Cache().GetEntry(i).sName, c.aNames[i]);
        EXPECT_TRUE(Cache().CheckLoaded());
    }
    Cache().Clear();
    Cache().Remove(0); // an empty cache: nothing
    EXPECT_EQ(Cache().GetCount(), 0);
}

TEST_F(QorEventImageCacheTest, ANinthPictureIsNotCached)
{
    // Eight pictures of 40 bytes take only 320 bytes of the data area, so it is the number of
    // entries that keeps the ninth out.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Cache().Add(Picture(NumberedName(i), PngBytes(1, 1))));
    EXPECT_FALSE(Cache().Add(Picture("p8.png", PngBytes(1, 1))));
    EXPECT_EQ(Cache().GetCount(), 8);
    EXPECT_EQ(Cache().Find("p8.png"), -1);
}

TEST_F(QorEventImageCacheTest, APictureThatDoesNotFitTheDataAreaIsNotCached)
{
    // 24 + (4194304 - 24 - 40) makes a picture of 4194264 bytes, which leaves exactly 40 free.
    ASSERT_TRUE(Cache().Add(Picture("big.png", PngBytes(1, 1, kArea - 24 - 40))));
    EXPECT_EQ(Cache().GetFreeBytes(), 40);
    Brenmor::Core::LogCapture log;
    // 41 bytes, one more than is left. The refusal must leave the count as it was.
    EXPECT_FALSE(Cache().Add(Picture("over.png", PngBytes(1, 1, 41 - 24))));
    EXPECT_TRUE(log.Contains("does not fit"));
    EXPECT_EQ(Cache().GetCount(), 1);
    // The border itself is allowed: 4194264 + 40 is exactly 4194304.
    EXPECT_TRUE(Cache().Add(Picture("exact.png", PngBytes(1, 1, 40 - 24)))) << "exactly the bytes left";
    EXPECT_EQ(Cache().GetEntry(1).iOffset, kArea - 40);
    EXPECT_EQ(Cache().GetFreeBytes(), 0);
    EXPECT_TRUE(Cache().CheckLoaded());
}

TEST_F(QorEventImageCacheTest, OnlyPlainNamesAndRealBytesAreCached)
{
    // The name field has 128 bytes, so 127 characters and the zero just fit. The odd characters
    // are the neighbours of the allowed ranges in ASCII: @ and [ around A to Z, ` and { around a
    // to z, and : after 9. No file extension is needed, as the name of 127 letters shows.
    const struct {
        std::string sName;
        bool bPlain;
    } cases[] = {
        {"weekly_banner.png", true},
        {"A-b.9.JPG", true},
        {"AZaz09.png", true}, // each range's ends, and the characters just outside them
        {"a@.png", false},
        {"a[.png", false},
        {"a`.png", false},
        {"a{.png", false},
        {"a:.png", false},
        {std::string(127, 'x'), true},
        {std::string(128, 'x'), false}, // no room for the terminating zero
        {"", false},
        {".hidden.png", false},
        {"../save.png", false},
        {"dir/a.png", false},
        {"dir\\a.png", false},
        {"a b.png", false},
        {"a%2e.png", false},
        {"a\n.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        // The name check and Add have to agree, since Add is what keeps a path out of the save.
        EXPECT_EQ(QorEventImageCache::IsPlainFileName(c.sName), c.bPlain);
        // Emptied each time, so that only the name decides and not what an earlier case left
        // behind.
        Cache().Clear();
        EXPECT_EQ(Cache().Add(Picture(c.sName, PngBytes(1, 1))), c.bPlain);
    }
    // The name is a plain one here, so it is the missing bytes that are refused. An entry of
    // length 0 would count as damage when the save is loaded.
    EXPECT_FALSE(Cache().Add(Picture("empty.png", {}))) << "no bytes";
}

TEST_F(QorEventImageCacheTest, ADamagedLoadedCacheIsEmptied)
{
    using Damage = std::function<void(QorSaveRecord&)>;
    // Each case breaks one rule of an otherwise intact cache. The borders are exact: c.png at
    // offset 69 with length 4194236 ends at 4194305, one byte past the area, and offset 70 leaves
    // a gap of one byte. With offset 0x7FFFFFF0 adding the length of 39 goes past the largest
    // 32-bit int, so a check must not depend on that sum. Byte 30 of the data is the first byte of
    // b.jpg.
    const struct {
        const char* pName;
        Damage damage;
    } cases[] = {
        {"count 9", [](QorSaveRecord& r) { r.m_iPictureCacheCount = 9; }},
        {"count -1", [](QorSaveRecord& r) { r.m_iPictureCacheCount = -1; }},
        {"length 0 in use", [](QorSaveRecord& r) { PokeEntry(r, 1, 0, 0); }},
        {"length negative", [](QorSaveRecord& r) { PokeEntry(r, 2, 0, -5); }},
        {"length past the area", [](QorSaveRecord& r) { PokeEntry(r, 0, 0, kArea + 1); }},
        {"first offset not 0", [](QorSaveRecord& r) { PokeEntry(r, 0, 4, 1); }},
        {"gap between pictures", [](QorSaveRecord& r) { PokeEntry(r, 2, 4, 70); }},
        {"offset far out", [](QorSaveRecord& r) { PokeEntry(r, 1, 4, 0x7FFFFFF0); }},
        {"last bytes past the area",
         [](QorSaveRecord& r) { PokeEntry(r, 2, 0, kArea - 69 + 1); }},
        {"name not terminated",
         [](QorSaveRecord& r) { std::memset(r.m_auPictureCacheIndex.data() + 136 + 8, 'n', 128); }},
        {"name a path", [](QorSaveRecord& r) { std::memcpy(r.m_auPictureCacheIndex.data() + 8, "../x", 4); }},
        {"name empty", [](QorSaveRecord& r) { r.m_auPictureCacheIndex[136 * 2 + 8] = 0; }},
        {"bytes not a picture", [](QorSaveRecord& r) { r.m_auPictureCacheData[30] = 0; }},
        {"unused entry not empty", [](QorSaveRecord& r) { PokeEntry(r, 5, 0, 10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // Clear removes the damage of the case before, including what was written into entries
        // AddThree does not use.
        Cache().Clear();
        AddThree();
        c.damage(*m_pRecord);
        Brenmor::Core::LogCapture log;
        EXPECT_FALSE(Cache().CheckLoaded());
        EXPECT_TRUE(log.Contains("Saved picture cache emptied", Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(m_pRecord->m_iPictureCacheCount, 0);
        EXPECT_EQ(Cache().Find("a.png"), -1);
        // One bad entry empties the whole table, the intact ones too, so no entry is left pointing
        // into the zeroed data.
        for (uint8_t u : m_pRecord->m_auPictureCacheIndex)
            ASSERT_EQ(u, 0);
        // This byte was the first of a.png's PNG signature and so not zero before the check.
        ASSERT_EQ(m_pRecord->m_auPictureCacheData[0], 0) << "the data area is zeroed too";
    }
    Cache().Clear();
    AddThree();
    // A new capture, so the messages of the damaged cases are not counted against the intact
    // cache.
    Brenmor::Core::LogCapture log;
    EXPECT_TRUE(Cache().CheckLoaded()) << "an intact cache stays";
    EXPECT_EQ(Cache().GetCount(), 3);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(QorEventImageCacheTest, AnUncheckedDamagedCacheIsNeverReadOutOfRange)
{
    AddThree();
    // CheckLoaded is left out on purpose in this test. The count claims 200 entries where the
    // table has 8, and entry 0 claims to end at 4194303 + 4194304 = 8388607, about twice the size
    // of the area.
    m_pRecord->m_iPictureCacheCount = 200;
    PokeEntry(*m_pRecord, 0, 0, kArea);
    PokeEntry(*m_pRecord, 0, 4, kArea - 1);
    QorEventPicture picture = Picture("a.png", {});
    Cache().CopyTo(picture);
    EXPECT_TRUE(picture.aBytes.empty());
    // Remove has no result to compare. It is called so that moving entries and bytes also runs
    // with the bad count and the bad length.
    Cache().Remove(0);
    EXPECT_FALSE(Cache().Add(Picture("d.png", PngBytes(1, 1))));
}
