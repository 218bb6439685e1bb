/*
 * Pins the byte layout that QorSaveRecord writes and the errors Parse reports. FilledRecord builds
 * a sample, Bytes serialises it, and the tests look at the result at fixed offsets, through a
 * round trip, and with one thing wrong at a time. The offsets are literal numbers, so a moved or
 * resized field fails here even when Write and Parse still agree with each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/profile/QorSaveRecord.h"
#include "tests/game/profile/ProfileTestSupport.h"

using ProfileTest::U32At;

namespace {

std::vector<uint8_t> Bytes(const QorSaveRecord& record)
{
    std::vector<uint8_t> aBytes;
    record.Write(aBytes);
    return aBytes;
}

// A record with a distinct value in fields spread over the whole layout.
std::unique_ptr<QorSaveRecord> FilledRecord()
{
    auto pRecord = std::make_unique<QorSaveRecord>();
    QorSaveRecord& r = *pRecord;
    r.m_uRally = 2;
    r.m_uSpecial = 3;
    r.m_uTimeOfDay = 1;
    r.m_uWeather = 2;
    r.m_uTeam = 0x0A0B0C0D;
    r.m_Career.m_PlayerInfo.m_uNationality = 21;
    r.m_Season.m_PlayerInfo.m_uNationality = 22;
    // Index 7 is the last of eight ids: the mask that follows sits 32 bytes after the array's
    // start. Setting last elements makes a change of array length show up as a shifted offset.
    r.m_auHotSeatPlayers[7] = 0x11223344;
    r.m_uHotSeatMask = 0x81;
    r.m_auSeasonRallies = {4, 5, 6, 255};
    r.m_uDrivingStyle = 4;
    r.m_CustomAids = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    r.m_uInputFamily = 32;
    r.m_uParLevel = 3;
    r.m_iPaceNoteDistance = 4;
    r.m_CurrentSetup.m_auLevels[14] = 8;
    r.m_aSlots[5].m_uTyreType = 2;
    r.m_aacSlotNames[5] = {u'M', u'y'};
    r.m_auSlotNumbers[5] = 6;
    r.m_uProfileNumber = 0xDEADBEEF;
    r.m_iCameraView = 3;
    r.m_uLessonBits = 0x5;
    r.m_uLessonsUnlocked = 255;
    r.m_auVoiceOverPlayed[12] = 1;
    r.m_uOnlineRaceCounter = 9;
    r.m_auRallyProgress[64] = 0x11;
    r.m_Stats.AddStageWin(1);
    r.m_iPictureCacheCount = 77;
    r.m_auPictureCacheIndex[1087] = 5;
    r.m_auPictureCacheData[QorSaveRecord::kPictureCacheDataBytes - 1] = 6;
    r.m_auBestTimes[12][6] = 123456;
    r.m_Options.m_aBindings[65] = {32, 7};
    r.m_Options.m_afTuning[2][11] = 0.75f;
    r.m_Options.m_uHudMask = 5;
    r.m_Options.m_aiVolumes[4] = 42;
    return pRecord;
}

} // namespace

TEST(QorSaveRecord, HasItsFixedSizeAndOffsets)
{
    const auto pRecord = FilledRecord();
    const std::vector<uint8_t> a = Bytes(*pRecord);
    // Fatal on a mismatch, because the checks below index the vector without a bounds check.
    ASSERT_EQ(a.size(), 5078860u);
    EXPECT_EQ(std::memcmp(a.data(), "QORS", 4), 0);
    EXPECT_EQ(U32At(a, 4), 18u);
    EXPECT_EQ(a[8], 2);
    EXPECT_EQ(a[11], 2);
    EXPECT_EQ(U32At(a, 12), 0x0A0B0C0Du);
    EXPECT_EQ(a[20], 21);          // career block
    EXPECT_EQ(a[440400], 22);      // season block
    EXPECT_EQ(U32At(a, 880780 + 28), 0x11223344u);
    EXPECT_EQ(a[880812], 0x81);
    EXPECT_EQ(a[880813], 4);
    EXPECT_EQ(a[880826], 4);       // driving style
    EXPECT_EQ(a[880827 + 8], 9);   // custom aids
    EXPECT_EQ(a[880836], 32);
    EXPECT_EQ(a[880837], 3);
    EXPECT_EQ(U32At(a, 880840), 4u);
    EXPECT_EQ(a[880844], 1);
    EXPECT_EQ(a[880845], 0);       // current setup: tarmac
    // A setup takes 16 bytes, the tyre type and then 15 levels, so level 14 is at 1 + 14 = 15.
    EXPECT_EQ(a[880845 + 15], 8);
    // FilledRecord leaves the per-tyre setups alone, so this 1 is a value the record supplies
    // itself. It is the first byte of the second 16-byte setup.
    EXPECT_EQ(a[880861 + 16], 1);  // per-tyre setup 1
    EXPECT_EQ(a[880910 + 5 * 16], 2);
    EXPECT_EQ(a[881006 + 5 * 30], 'M');
    EXPECT_EQ(a[881186 + 5], 6);
    EXPECT_EQ(U32At(a, 881192), 0xDEADBEEFu);
    EXPECT_EQ(U32At(a, 881196), 3u);
    EXPECT_EQ(U32At(a, 881200), 5u);
    EXPECT_EQ(a[881204], 255);
    EXPECT_EQ(a[881208 + 12], 1);
    EXPECT_EQ(U32At(a, 881224), 9u);
    EXPECT_EQ(a[881228 + 64], 0x11);
    EXPECT_EQ(U32At(a, 881296 + 4 * 30), 1u);  // stage wins of QOR2
    EXPECT_EQ(U32At(a, 882124), 77u);
    EXPECT_EQ(a[882128 + 1087], 5);
    EXPECT_EQ(a[883216 + 4194303], 6);
    // Thirteen rows of seven 4-byte times: entry [12][6] is number 90, at byte 360, and the
    // options block starts right after it at 364.
    EXPECT_EQ(U32At(a, 5077524 + (12 * 7 + 6) * 4), 123456u);
    EXPECT_EQ(U32At(a, 5077888 + 65 * 12 + 4), 32u);  // binding cell 65: family
    EXPECT_EQ(U32At(a, 5077888 + 65 * 12 + 8), 7u);   // and binding
    // The tuning rows follow 66 binding cells of 12 bytes: 792 + 2 * 48 = 888 for row 2, and 11 *
    // 4 = 44 for its last float.
    EXPECT_EQ(U32At(a, 5077888 + 888 + 44), 0x3F400000u); // wheel rotation 0.75
    EXPECT_EQ(U32At(a, 5077888 + 936), 5u);
    EXPECT_EQ(U32At(a, 5077888 + 964), 42u);
    EXPECT_EQ(std::memcmp(a.data() + 5078856, "QORE", 4), 0);
}

TEST(QorSaveRecord, ReadsBackWhatItWrote)
{
    const std::vector<uint8_t> a = Bytes(*FilledRecord());
    auto pCopy = std::make_unique<QorSaveRecord>();
    ASSERT_EQ(pCopy->Parse(a.data(), a.size()), QorSaveRecord::ParseResult::Ok);
    // Comparing bytes covers the whole record without naming fields. A field that Parse skips
    // shows up only if FilledRecord gave it a value other than its default.
    EXPECT_EQ(Bytes(*pCopy), a);
}

TEST(QorSaveRecord, RefusesDamagedRecordsBeforeReadingThem)
{
    struct Case {
        const char* pName;
        size_t uSize;       // bytes handed over
        size_t uPoke;       // byte changed (past the size: none)
        uint8_t uValue;
        QorSaveRecord::ParseResult eExpected;
    };
    const size_t kSize = QorSaveRecord::kByteSize;
    const Case aCases[] = {
        {"truncated", kSize - 1, kSize, 0, QorSaveRecord::ParseResult::WrongSize},
        {"empty", 0, kSize, 0, QorSaveRecord::ParseResult::WrongSize},
        {"one byte too many", kSize + 1, kSize + 1, 0, QorSaveRecord::ParseResult::WrongSize},
        {"start marker", kSize, 3, 'X', QorSaveRecord::ParseResult::WrongStartMarker},
        {"version 19", kSize, 4, 19, QorSaveRecord::ParseResult::WrongVersion},
        {"version high byte", kSize, 7, 1, QorSaveRecord::ParseResult::WrongVersion},
        {"end marker, one byte", kSize, kSize - 1, 'F', QorSaveRecord::ParseResult::WrongEndMarker},
    };
    std::vector<uint8_t> good = Bytes(QorSaveRecord());
    good.push_back(0); // room for the over-long case
    for (const Case& c : aCases) {
        std::vector<uint8_t> a = good;
        // The spare byte makes the vector kSize + 1 long. A poke at kSize only rewrites that spare
        // zero, and one at kSize + 1 is skipped, so the wrong-size cases keep their contents
        // intact.
        if (c.uPoke < a.size())
            a[c.uPoke] = c.uValue;
        QorSaveRecord record;
        EXPECT_EQ(record.Parse(a.data(), c.uSize), c.eExpected) << c.pName;
    }
}
