// Ghost blobs: the current format's header bytes, the format tests, building from the replay
// manager's recording and loading back as a replay and as the ghost car, the legacy path
// readers, and damaged or hostile blobs. With QOR_GHOST_SEED_DIR set the round-trip test
// writes the ghost_replay fuzz seeds there.
#include "fuzz/BinReplayCar.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "platform/core/Compression.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Brenmor;
using Bytes = std::vector<uint8_t>;
using T = QorLeaderboardTable;

namespace {

uint32_t U32(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}
uint64_t U64(const Bytes& b, size_t at)
{
    return static_cast<uint64_t>(U32(b, at)) | static_cast<uint64_t>(U32(b, at + 4)) << 32;
}
void Put32(Bytes& b, size_t at, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}
void PutF(Bytes& b, size_t at, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, at, u);
}
std::string Text(const Bytes& b, size_t at, size_t n)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// iSamples samples of the chassis, 0.2 s apart, recorded through the manager.
void Record(BinReplayCar& car, int iSamples)
{
    QorReplayManager& manager = car.Manager();
    manager.StartRecord();
    for (int iStep = 0; iStep <= (iSamples - 1) * manager.GetStepsPerSample(); ++iStep) {
        manager.Record_AfterPhysicsStep();
        if (iStep % manager.GetStepsPerSample() == 0) {
            const float f = static_cast<float>(iStep) * 0.01f;
            car.m_chassis.GetTracks()[0].AddPoint(
                QorVehicleReplayable::Make(Math::Vector3(3.f * f, 0.1f * f, -2.f * f),
                                           Math::Quaternion(0.f, std::sin(f / 4), 0.f, std::cos(f / 4)), 0.01f * f, 0.f),
                manager.GetRecordedLength());
        }
    }
    manager.StopRecord();
}

Bytes BlobOf(const QorGhostData& ghost)
{
    return ghost.GetSize() > 0 ? Bytes(ghost.GetData(), ghost.GetData() + ghost.GetSize()) : Bytes();
}

QorGhostData Holding(const Bytes& bytes)
{
    QorGhostData ghost;
    EXPECT_EQ(ghost.SetData(bytes.data(), bytes.size()), 0);
    return ghost;
}

// A legacy blob: iCount samples (the count written as given), sample i at time 100 i ms and
// position (i, 2i, 3i), rotation (0, 0, 0.1 i, 1).
Bytes Legacy(int32_t iCount, float fTime = 45678.f, int32_t iCar = 5)
{
    Bytes b(QorGhostData::kLegacySize, 0);
    std::memcpy(b.data(), "QORS", 4);
    Put32(b, 4, 1);
    Put32(b, 8, static_cast<uint32_t>(iCount));
    PutF(b, 12, fTime);
    Put32(b, 16, static_cast<uint32_t>(iCar));
    for (int32_t i = 0; i < 6000 && i < iCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        Put32(b, 20 + 4 * k, static_cast<uint32_t>(100 * i));
        PutF(b, 24020 + 12 * k, static_cast<float>(i));
        PutF(b, 24020 + 12 * k + 4, 2.f * static_cast<float>(i));
        PutF(b, 24020 + 12 * k + 8, 3.f * static_cast<float>(i));
        PutF(b, 96020 + 16 * k + 8, 0.1f * static_cast<float>(i));
        PutF(b, 96020 + 16 * k + 12, 1.f);
    }
    std::memcpy(b.data() + 192020, "QORE", 4);
    return b;
}

QorGhostHeader SampleHeader()
{
    QorGhostHeader h;
    h.fStageTimeMs = 123456.5f;
    h.iCarIndex = 3;
    h.iRacePlayerValue = -2;
    for (size_t i = 0; i < QorGhostHeader::kSetupBytes; ++i)
        h.auCarSetup[i] = static_cast<uint8_t>(i == 0 ? 1 : i % 9);
    const uint8_t aids[9] = {1, 0, 0, 0, 2, 0, 0, 0, 1};
    std::memcpy(h.auDrivingAids, aids, 9);
    h.SetPlayerName("QOR5 PC");
    h.iCreationTime = 1765771200; // 2025-12-15 04:00:00 UTC
    h.iLapNumber = 2;
    h.uRaceStatA = 0x12;
    h.uRaceStatB = 0xFF;
    h.eGameMode = 7;
    return h;
}

} // namespace

TEST(QorGhostHeader, DefaultHasBothMarkersVersionThreeAndTheNeutralSetup)
{
    const QorGhostHeader h;
    Bytes b(QorGhostHeader::kSize, 0xCC);
    h.Write(b.data());
    EXPECT_EQ(Text(b, 0, 4), "REPB");
    EXPECT_EQ(U32(b, 4), 3u);
    EXPECT_EQ(Text(b, 136, 4), "REPE");
    EXPECT_EQ(b[20], 15);
    for (size_t i = 21; i < 36; ++i)
        EXPECT_EQ(b[i], 4) << i;
    for (size_t i = 0; i < b.size(); ++i)
        if (!(i < 8 || (i >= 20 && i < 36) || (i >= 136 && i < 140))) {
            EXPECT_EQ(b[i], 0) << "byte " << i;
        }
}

// Every field at its offset, little-endian, the reserved bytes 0.
TEST(QorGhostHeader, ABuiltBlobHasEveryFieldAtItsOffset)
{
    BinReplayCar car;
    Record(car, 6);
    QorGhostData ghost;
    ASSERT_EQ(ghost.BuildFromReplay(car.Manager(), SampleHeader()), 0);
    const Bytes b = BlobOf(ghost);
    ASSERT_GT(b.size(), QorGhostHeader::kSize);
    float fTime;
    std::memcpy(&fTime, b.data() + 8, 4);
    EXPECT_EQ(Text(b, 0, 4), "REPB");
    EXPECT_EQ(U32(b, 4), 3u);
    EXPECT_EQ(U32(b, 8), 0x47F12040u) << "123456.5 as a little-endian float";
    EXPECT_EQ(fTime, 123456.5f);
    EXPECT_EQ(U32(b, 12), 3u);
    EXPECT_EQ(U32(b, 16), 0xFFFFFFFEu);
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(b[35], 15 % 9);
    EXPECT_EQ(b[36], 1);
    EXPECT_EQ(b[40], 2);
    EXPECT_EQ(b[44], 1);
    EXPECT_EQ(Text(b, 45, 8), std::string("QOR5 PC", 8));
    for (size_t i = 53; i < 112; ++i)
        EXPECT_EQ(b[i], 0) << "the name's end and the reserved bytes, " << i;
    EXPECT_EQ(U64(b, 112), 1765771200u);
    EXPECT_EQ(U64(b, 120), 2u);
    EXPECT_EQ(b[128], 0x12);
    EXPECT_EQ(b[129], 0xFF);
    EXPECT_EQ(b[130], 0);
    EXPECT_EQ(b[131], 0);
    EXPECT_EQ(U32(b, 132), 7u);
    EXPECT_EQ(Text(b, 136, 4), "REPE");
    EXPECT_EQ(U32(b, 140), 0u);
    EXPECT_EQ(b[144] & 0x0F, 8) << "a zlib stream follows";
    EXPECT_FLOAT_EQ(ghost.GetGhostTime(), 123456.5f);
    EXPECT_EQ(ghost.GetGhostCarIndex(), 3);
}

TEST(QorGhostHeader, ALongNameIsCutTo63BytesAndAlwaysEnds)
{
    const std::string sLong(70, 'N');
    QorGhostHeader h;
    std::memset(h.acPlayerName, 'X', sizeof(h.acPlayerName)); // no end of its own
    h.SetPlayerName(sLong.c_str());
    EXPECT_EQ(std::strlen(h.acPlayerName), 63u);
    EXPECT_EQ(h.acPlayerName[63], '\0');
    Bytes b(QorGhostHeader::kSize);
    std::memset(h.acPlayerName + 63, 'X', 1); // even a name damaged in memory is written ended
    h.Write(b.data());
    EXPECT_EQ(Text(b, 45, 63), std::string(63, 'N'));
    EXPECT_EQ(b[108], 0);
    // and one read from a blob whose name has no end
    std::memset(b.data() + 45, 'Z', 64);
    const QorGhostHeader read = QorGhostHeader::Read(b.data());
    EXPECT_EQ(std::strlen(read.acPlayerName), 63u);
}

// The two formats, told apart by size, markers and version; time and car read from each.
TEST(QorGhostData, TellsTheFormatsApart)
{
    Bytes header(QorGhostHeader::kSize);
    SampleHeader().Write(header.data());
    Bytes wrongEnd = Legacy(10);
    std::memcpy(wrongEnd.data() + 192020, "QORX", 4);
    Bytes legacyV2 = Legacy(10);
    Put32(legacyV2, 4, 2);
    Bytes currentV2 = header;
    Put32(currentV2, 4, 2);
    Bytes noEndMarker = header;
    std::memcpy(noEndMarker.data() + 136, "XXXX", 4);
    Bytes legacyLonger = Legacy(10);
    legacyLonger.push_back(0);
    const struct {
        const char* pWhat;
        Bytes bytes;
        bool bCurrent, bLegacy;
        float fTime;
        int32_t iCar;
    } cases[] = {
        {"legacy", Legacy(10), false, true, 45678.f, 5},
        {"legacy with another end marker", wrongEnd, false, false, 0.f, 0},
        {"legacy of version 2", legacyV2, false, false, 0.f, 0},
        {"legacy one byte longer", legacyLonger, false, false, 0.f, 0},
        {"current, header only", header, true, false, 123456.5f, 3},
        {"current without its end marker", noEndMarker, true, false, 123456.5f, 3},
        {"current of version 2", currentV2, false, false, 0.f, 0},
        {"one byte short of a header", Bytes(header.begin(), header.end() - 1), false, false, 0.f, 0},
        {"nothing", {}, false, false, 0.f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const QorGhostData ghost = Holding(c.bytes);
        EXPECT_EQ(ghost.IsCurrentFormat(), c.bCurrent);
        EXPECT_EQ(ghost.IsLegacyFormat(), c.bLegacy);
        EXPECT_EQ(ghost.IsValid(), c.bCurrent || c.bLegacy);
        EXPECT_EQ(ghost.GetGhostTime(), c.fTime);
        EXPECT_EQ(ghost.GetGhostCarIndex(), c.iCar);
    }
}

// A valid header with nothing behind it is a current ghost, but loading fails in the
// decompression and loads nothing.
TEST(QorGhostData, AHeaderAloneFailsToLoad)
{
    Bytes header(QorGhostHeader::kSize);
    QorGhostHeader().Write(header.data());
    const QorGhostData ghost = Holding(header);
    ASSERT_TRUE(ghost.IsCurrentFormat());
    BinReplayCar car;
    QorGhostHeader out = SampleHeader();
    Core::LogCapture log;
    EXPECT_EQ(ghost.LoadAsReplay(car.Manager(), out), 0x10000);
    EXPECT_EQ(ghost.LoadAsGhost(car.Manager(), out), 0x10000);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 2u);
    EXPECT_EQ(out.iCarIndex, 3) << "the caller's header is left as it was";
    EXPECT_EQ(car.RecordedPoints(), 0);
    EXPECT_EQ(car.m_ghost.Points(), 0);
}

// A second build drops the first ghost: the blob is the second one only.
TEST(QorGhostData, BuildingTwiceKeepsOnlyTheSecond)
{
    BinReplayCar first, second;
    Record(first, 30);
    Record(second, 4);
    QorGhostHeader a = SampleHeader(), b = SampleHeader();
    a.iCarIndex = 1;
    b.iCarIndex = 2;
    b.fStageTimeMs = second.Manager().GetRecordedLength();
    QorGhostData ghost;
    ASSERT_EQ(ghost.BuildFromReplay(first.Manager(), a), 0);
    const int32_t iFirstSize = ghost.GetSize();
    ASSERT_EQ(ghost.BuildFromReplay(second.Manager(), b), 0);
    QorGhostData alone;
    ASSERT_EQ(alone.BuildFromReplay(second.Manager(), b), 0);
    EXPECT_EQ(BlobOf(ghost), BlobOf(alone));
    EXPECT_NE(ghost.GetSize(), iFirstSize);
    EXPECT_EQ(ghost.GetGhostCarIndex(), 2);
}

// The blob is finished while the game goes on: what the recording held when the build was
// asked for is what the blob holds, whatever the manager records or clears next, and what a
// reader sees first is always the finished blob of the last build (or none after a clear).
TEST(QorGhostData, ABlobIsTheRecordingAsItWasWhenBuilt)
{
    BinReplayCar car, other;
    Record(car, 30);
    Record(other, 5);
    const QorGhostHeader header = SampleHeader();
    QorGhostData settled;
    ASSERT_EQ(settled.BuildFromReplay(car.Manager(), header), 0);
    const Bytes expected = BlobOf(settled);
    ASSERT_GT(expected.size(), QorGhostHeader::kSize);

    // built, then the recording replaced before any read
    QorGhostData ghost;
    ASSERT_EQ(ghost.BuildFromReplay(car.Manager(), header), 0);
    car.Manager().ClearRecording();
    Record(car, 3);
    EXPECT_EQ(BlobOf(ghost), expected);

    // built twice without a read between: the second build's blob only
    QorGhostData twice;
    ASSERT_EQ(twice.BuildFromReplay(other.Manager(), header), 0);
    BinReplayCar again;
    Record(again, 30);
    ASSERT_EQ(twice.BuildFromReplay(again.Manager(), header), 0);
    EXPECT_EQ(BlobOf(twice), expected);

    // moved before a read: the new holder has the blob
    QorGhostData source;
    ASSERT_EQ(source.BuildFromReplay(again.Manager(), header), 0);
    const QorGhostData moved = std::move(source);
    EXPECT_EQ(BlobOf(moved), expected);

    // cleared before a read: nothing is held, then or later
    QorGhostData cleared;
    ASSERT_EQ(cleared.BuildFromReplay(again.Manager(), header), 0);
    cleared.Clear();
    EXPECT_EQ(cleared.GetSize(), 0);
    EXPECT_FALSE(cleared.IsValid());
    EXPECT_EQ(cleared.GetData(), nullptr);
}

// For every kind of table a ghost is made for, the blob goes out as the handler's ghost to
// upload and comes back whole: as a replay (every recorded element) and as the ghost car
// (the chassis only), the header copied out.
TEST(QorGhostData, RoundTripsAsReplayAndAsGhostForEveryTableKind)
{
    BinReplayCar recorded;
    Record(recorded, 16);
    const float fLength = recorded.Manager().GetRecordedLength();
    ASSERT_FLOAT_EQ(fLength, 3000.f);
    const struct {
        const char* pWhat;
        int32_t eTable, iType;
    } cases[] = {{"rally stage", T::eTableArgentina, 4},
                 {"rally overall", T::eTableArgentina, 6},
                 {"weekly", T::eWeeklyChallenge33, 0}};
    ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
    QorLeaderBoardHandler& boards = *QorLeaderBoardHandler::s_pInstance;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        QorGhostHeader header = SampleHeader();
        header.fStageTimeMs = fLength;
        ASSERT_EQ(boards.PrepareGhostToUpload(c.eTable, c.iType).BuildFromReplay(recorded.Manager(), header), 0);
        EXPECT_EQ(boards.GetGhostTable(), c.eTable);
        EXPECT_EQ(boards.GetGhostTableType(), c.iType);
        const Bytes blob = BlobOf(boards.GetGhostToUpload());

        // what another player downloads
        boards.ClearDownloadedGhost();
        ASSERT_EQ(boards.GetDownloadedGhost().SetData(blob.data(), blob.size()), 0);
        ASSERT_TRUE(boards.HasGhostData());
        EXPECT_EQ(boards.GetDownloadedGhost().GetGhostTime(), fLength);

        BinReplayCar watcher;
        QorGhostHeader out;
        ASSERT_EQ(boards.GetDownloadedGhost().LoadAsReplay(watcher.Manager(), out), 0);
        EXPECT_EQ(watcher.Manager().GetRecordedLength(), fLength);
        EXPECT_EQ(watcher.m_chassis.Points(), recorded.m_chassis.Points());
        EXPECT_EQ(watcher.m_ghost.Points(), 0);
        EXPECT_EQ(out.iCarIndex, 3);
        EXPECT_STREQ(out.acPlayerName, "QOR5 PC");
        EXPECT_EQ(out.iCreationTime, 1765771200);

        BinReplayCar racer;
        QorGhostHeader ghostOut;
        ASSERT_EQ(boards.GetDownloadedGhost().LoadAsGhost(racer.Manager(), ghostOut), 0);
        EXPECT_EQ(racer.m_ghost.Points(), recorded.m_chassis.Points());
        EXPECT_EQ(racer.RecordedPoints(), 0) << "only the ghost car takes the run";
        EXPECT_EQ(racer.Manager().GetGhostLength(), fLength);
        EXPECT_EQ(ghostOut.eGameMode, 7);

        if (const char* pOut = std::getenv("QOR_GHOST_SEED_DIR"); pOut && c.iType == 4) {
            const std::filesystem::path dir(pOut);
            std::filesystem::create_directories(dir);
            const std::pair<const char*, Bytes> seeds[] = {
                {"current_3s_drive.bin", blob}, {"legacy_10_samples.bin", Legacy(10)}, {"legacy_no_samples.bin", Legacy(-1)}};
            for (const auto& [pName, bytes] : seeds)
                std::ofstream(dir / pName, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    EXPECT_EQ(QorLeaderBoardHandler::Destroy(), 0);
}

// Damaged downloads: each fails to load, is logged, and leaves every track empty.
TEST(QorGhostData, ADamagedBlobLoadsNothing)
{
    BinReplayCar recorded;
    Record(recorded, 16);
    QorGhostData good;
    ASSERT_EQ(good.BuildFromReplay(recorded.Manager(), SampleHeader()), 0);
    const Bytes blob = BlobOf(good);
    const size_t h = QorGhostHeader::kSize;
    Bytes flipped = blob;
    flipped[h + (blob.size() - h) / 2] ^= 0x10;
    Bytes notAReplay(blob.begin(), blob.begin() + h);
    {
        Bytes text(400, 'q'), packed;
        ASSERT_EQ(Core::Compress(text.data(), text.size(), packed, 1), 0);
        notAReplay.insert(notAReplay.end(), packed.begin(), packed.end());
    }
    Bytes bomb(blob.begin(), blob.begin() + h); // far more than any recording, once uncompressed
    {
        Bytes zeros(64u << 20, 0), packed;
        ASSERT_EQ(Core::Compress(zeros.data(), zeros.size(), packed, 9), 0);
        ASSERT_LT(packed.size(), QorGhostData::kMaxBlobBytes);
        bomb.insert(bomb.end(), packed.begin(), packed.end());
    }
    const struct {
        const char* pWhat;
        Bytes bytes;
    } cases[] = {
        {"cut short", Bytes(blob.begin(), blob.end() - 20)},
        {"one bit changed", flipped},
        {"garbage behind the header", [&] {
             Bytes b(blob.begin(), blob.begin() + h);
             b.insert(b.end(), 200, 0xA5);
             return b;
         }()},
        {"a stream that is no replay", notAReplay},
        {"a stream that never ends growing", bomb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const QorGhostData ghost = Holding(c.bytes);
        ASSERT_TRUE(ghost.IsCurrentFormat());
        BinReplayCar car;
        QorGhostHeader out;
        Core::LogCapture log;
        EXPECT_NE(ghost.LoadAsReplay(car.Manager(), out), 0);
        EXPECT_NE(ghost.LoadAsGhost(car.Manager(), out), 0);
        EXPECT_GE(log.Count(Core::LOG_ERROR), 2u);
        EXPECT_EQ(car.RecordedPoints(), 0);
        EXPECT_EQ(car.m_ghost.Points(), 0);
        EXPECT_EQ(car.Manager().GetRecordedLength(), 0.f);
    }
}

// A download above 1 MiB is refused and the held ghost stays.
TEST(QorGhostData, AnOversizedDownloadIsRefused)
{
    QorGhostData ghost = Holding(Legacy(3));
    const Bytes big(QorGhostData::kMaxBlobBytes + 1, 0);
    Core::LogCapture log;
    EXPECT_EQ(ghost.SetData(big.data(), big.size()), 0x10000);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u);
    EXPECT_TRUE(ghost.IsLegacyFormat());
    EXPECT_EQ(ghost.GetSize(), static_cast<int32_t>(QorGhostData::kLegacySize));
    ghost.Clear();
    EXPECT_EQ(ghost.GetSize(), 0);
    EXPECT_EQ(ghost.GetData(), nullptr);
}

// The legacy path: a count of -1 leaves the caller's lists alone; a count past 6000 is refused
// the same way; otherwise the lists are replaced by the samples in order.
TEST(QorGhostData, ReadsTheLegacyPath)
{
    const struct {
        const char* pWhat;
        int32_t iCount;
        bool bReplaced;
        bool bError;
    } cases[] = {
        {"no samples", -1, false, false},
        {"a count past the arrays", 6001, false, true},
        {"a negative count", -7, false, true},
        {"none", 0, true, false},
        {"three", 3, true, false},
        {"every slot", 6000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const QorGhostData ghost = Holding(Legacy(c.iCount));
        ASSERT_TRUE(ghost.IsLegacyFormat());
        std::vector<QorGhostTransform> path(2);
        path[0].position = Math::Vector3(9.f, 9.f, 9.f);
        std::vector<int32_t> times = {77, 88};
        Core::LogCapture log;
        ghost.GetLegacyTransforms(path);
        ghost.GetLegacySampleTimes(times);
        EXPECT_EQ(log.Count(Core::LOG_ERROR) > 0, c.bError);
        if (!c.bReplaced) {
            ASSERT_EQ(path.size(), 2u);
            EXPECT_EQ(path[0].position.x, 9.f);
            EXPECT_EQ(times, (std::vector<int32_t>{77, 88}));
            continue;
        }
        ASSERT_EQ(path.size(), static_cast<size_t>(c.iCount));
        ASSERT_EQ(times.size(), static_cast<size_t>(c.iCount));
        for (int32_t i = 0; i < c.iCount; i += (c.iCount > 10 ? 997 : 1)) {
            const float f = static_cast<float>(i);
            EXPECT_EQ(times[static_cast<size_t>(i)], 100 * i);
            const QorGhostTransform& t = path[static_cast<size_t>(i)];
            EXPECT_EQ(t.position.x, f);
            EXPECT_EQ(t.position.y, 2.f * f);
            EXPECT_EQ(t.position.z, 3.f * f);
            EXPECT_EQ(t.rotation.x, 0.f);
            EXPECT_EQ(t.rotation.z, 0.1f * f);
            EXPECT_EQ(t.rotation.w, 1.f);
        }
    }
}

// A legacy ghost's path drives the ghost car: one point per sample at its time, the ghost as
// long as its last sample; a damaged path or none loads nothing and leaves the ghost as it was.
TEST(QorGhostData, ALegacyPathBecomesTheGhostCarsTrack)
{
    Bytes nan = Legacy(10);
    PutF(nan, 24020 + 12 * 4 + 4, std::nanf(""));
    Bytes backwards = Legacy(10);
    Put32(backwards, 20 + 4 * 6, 100);
    Bytes late = Legacy(10);
    Put32(late, 20 + 4 * 9, 600001);
    const struct {
        const char* pWhat;
        Bytes bytes;
        int iStatus;
        int iPoints;        // on the ghost car
        float fGhostLength; // ms
    } cases[] = {
        {"ten samples", Legacy(10), 0, 10, 900.f},
        {"no samples", Legacy(-1), 0x10000, 0, 0.f},
        {"an empty path", Legacy(0), 0x10000, 0, 0.f},
        {"a position that is no number", nan, 0x10000, 0, 0.f},
        {"a time going back", backwards, 0x10000, 0, 0.f},
        {"a time past the recording limit", late, 0x10000, 0, 0.f},
        {"not a legacy ghost", Bytes(200, 0), 0x10000, 0, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        BinReplayCar car;
        car.Manager().SetGhostLength(0.f);
        const QorGhostData ghost = Holding(c.bytes);
        Core::LogCapture log;
        EXPECT_EQ(ghost.LoadLegacyAsGhost(car.Manager()), c.iStatus);
        EXPECT_EQ(log.Count(Core::LOG_ERROR) > 0, c.iStatus != 0);
        EXPECT_EQ(car.m_ghost.Points(), c.iPoints);
        EXPECT_EQ(car.RecordedPoints(), 0);
        EXPECT_EQ(car.Manager().GetGhostLength(), c.fGhostLength);
        if (c.iPoints > 0) {
            const auto& track = car.m_ghost.GetTracks()[0];
            EXPECT_EQ(track.GetTime(3), 300.f);
            EXPECT_EQ(track.GetPoint(3).m_vPosition.y, 6.f);
            EXPECT_EQ(track.GetPoint(3).m_qRotation.z, 0.1f * 3.f);
        }
    }
    // a full path sampled more densely than the ghost's track keeps evenly spread samples, the
    // first and the last among them
    BinReplayCar car;
    const QorGhostData full = Holding(Legacy(6000));
    ASSERT_EQ(full.LoadLegacyAsGhost(car.Manager()), 0);
    const auto& track = car.m_ghost.GetTracks()[0];
    ASSERT_GT(track.GetNbPoints(), 1);
    EXPECT_LE(static_cast<uint32_t>(track.GetNbPoints()), track.Capacity());
    EXPECT_EQ(track.GetTime(0), 0.f);
    EXPECT_EQ(track.GetTime(track.GetNbPoints() - 1), 599900.f);
    EXPECT_TRUE(car.m_ghost.Sound());
}
