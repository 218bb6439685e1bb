// Ghosts uploaded by a hostile player, loaded by another through the game's own loader: as the
// ghost car a race runs against (QorGhostData::LoadAsGhost) and as the replay a player watches
// (QorGhostData::LoadAsReplay), each with the stage's area set on the replay manager as the race
// sets it. Every hostile file is refused with a logged reason and leaves nothing to run: no
// point on any track, no ghost length, no recorded length. Each bound is tried at, just inside
// and just outside its value.
#include "fuzz/BinReplayCar.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/replay/QorReplayCheck.h"
#include "platform/core/Compression.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Brenmor;
using Bytes = std::vector<uint8_t>;

namespace {

// The stage: its cars start at kStart; its route runs from there to kStart + kRouteSpan.
const Math::Vector3 kStart(1200.f, 40.f, -3000.f);
const Math::Vector3 kRouteSpan(3000.f, 80.f, 1000.f);
constexpr int kSamples = 16; // 3 s of driving, 0.2 s apart
// A run's own time as its header says (ms), within 10 s of its board row.
constexpr float kRunTimeMs = 64321.f;

QorStageArea StageArea()
{
    QorStageArea area;
    area.SetStart(kStart);
    area.Add(kStart + kRouteSpan);
    return area;
}

// The run a player drove: from the start line along the route at about 32 m/s.
void RecordRun(BinReplayCar& car)
{
    QorReplayManager& manager = car.Manager();
    manager.StartRecord();
    for (int iStep = 0; iStep <= (kSamples - 1) * manager.GetStepsPerSample(); ++iStep) {
        manager.Record_AfterPhysicsStep();
        if (iStep % manager.GetStepsPerSample() == 0) {
            const float f = static_cast<float>(iStep / manager.GetStepsPerSample());
            car.m_chassis.GetTracks()[0].AddPoint(
                QorVehicleReplayable::Make(kStart + Math::Vector3(6.f * f, 0.5f * f, 2.f * f),
                                           Math::Quaternion(0.f, std::sin(f / 8), 0.f, std::cos(f / 8)), 0.02f * f, 0.f),
                manager.GetRecordedLength());
        }
    }
    manager.StopRecord();
}

Bytes SoundGhost()
{
    BinReplayCar car;
    RecordRun(car);
    QorGhostHeader header;
    header.fStageTimeMs = kRunTimeMs;
    header.SetPlayerName("mallory");
    QorGhostData ghost;
    EXPECT_EQ(ghost.BuildFromReplay(car.Manager(), header), 0);
    return ghost.GetSize() > 0 ? Bytes(ghost.GetData(), ghost.GetData() + ghost.GetSize()) : Bytes();
}

void PutF(Bytes& b, size_t at, float f)
{
    std::memcpy(b.data() + at, &f, 4); // the test machine writes little-endian, as the game does
}
float GetF(const Bytes& b, size_t at)
{
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}
void PutU32(Bytes& b, size_t at, uint32_t u) { std::memcpy(b.data() + at, &u, 4); }

// The ghost with its bin replay changed: uncompressed, edited, compressed again behind the
// same header.
Bytes WithReplay(const Bytes& blob, const std::function<void(Bytes&)>& edit)
{
    Bytes replay, packed;
    EXPECT_EQ(Core::Uncompress(blob.data() + QorGhostHeader::kSize, blob.size() - QorGhostHeader::kSize, replay,
                               64u << 20),
              0);
    edit(replay);
    EXPECT_EQ(Core::Compress(replay.data(), replay.size(), packed, 1), 0);
    Bytes out(blob.begin(), blob.begin() + QorGhostHeader::kSize);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// Where the chassis block's track header (divisor, loop flag, count) starts in a bin replay:
// after the name "QorVehicle" with its 4-byte length (10), which no other element's name has.
size_t ChassisTrack(const Bytes& replay)
{
    static const char kName[] = "\x0a\x00\x00\x00QorVehicle";
    const auto it = std::search(replay.begin(), replay.end(), kName, kName + 14);
    EXPECT_NE(it, replay.end());
    return static_cast<size_t>(it - replay.begin()) + 14;
}
// Point i of the chassis track: its time, then position x, y, z, rotation x, y, z, w, dirt and
// damage as halves.
size_t ChassisPoint(const Bytes& replay, int i) { return ChassisTrack(replay) + 9 + static_cast<size_t>(i) * 36; }
constexpr size_t kTime = 0, kX = 4, kY = 8, kZ = 12, kQx = 16, kQy = 20, kQz = 24, kQw = 28, kDamage = 34;

using Edit = std::function<void(Bytes&)>;
Edit EveryPoint(const std::function<void(Bytes&, size_t)>& fn)
{
    return [fn](Bytes& r) {
        for (int i = 0; i < kSamples; ++i)
            fn(r, ChassisPoint(r, i));
    };
}
Edit OnePoint(int i, size_t field, float f)
{
    return [=](Bytes& r) { PutF(r, ChassisPoint(r, i) + field, f); };
}
Edit Rotation(int i, float x, float y, float z, float w)
{
    return [=](Bytes& r) {
        const size_t at = ChassisPoint(r, i);
        PutF(r, at + kQx, x);
        PutF(r, at + kQy, y);
        PutF(r, at + kQz, z);
        PutF(r, at + kQw, w);
    };
}
Bytes HeaderTime(Bytes blob, float fMs)
{
    PutF(blob, 8, fMs);
    return blob;
}

struct Loaded {
    int iRace = -1, iWatch = -1;
    int iGhostPoints = 0, iWatchedPoints = 0;
    float fGhostLength = 0.f, fWatchedLength = 0.f;
    size_t uRaceErrors = 0, uWatchErrors = 0;
};

// The blob as another player's game takes it: once for the race (the ghost car), once to watch.
Loaded Load(const Bytes& blob)
{
    Loaded out;
    QorGhostData ghost;
    EXPECT_EQ(ghost.SetData(blob.data(), blob.size()), 0);
    QorGhostHeader header;
    {
        BinReplayCar racer;
        racer.Manager().SetGhostLength(0.f);
        racer.Manager().SetStageArea(StageArea());
        Core::LogCapture log;
        out.iRace = ghost.LoadAsGhost(racer.Manager(), header);
        out.uRaceErrors = log.Count(Core::LOG_ERROR);
        out.iGhostPoints = racer.m_ghost.Points() + racer.RecordedPoints();
        out.fGhostLength = racer.Manager().GetGhostLength();
    }
    {
        BinReplayCar watcher;
        watcher.Manager().SetStageArea(StageArea());
        Core::LogCapture log;
        out.iWatch = ghost.LoadAsReplay(watcher.Manager(), header);
        out.uWatchErrors = log.Count(Core::LOG_ERROR);
        out.iWatchedPoints = watcher.RecordedPoints() + watcher.m_ghost.Points();
        out.fWatchedLength = watcher.Manager().GetRecordedLength();
    }
    return out;
}

} // namespace

TEST(QorGhostHostile, EveryHostileGhostIsRefusedWithItsReasonAndLeavesNothingToRun)
{
    const Bytes sound = SoundGhost();
    ASSERT_GT(sound.size(), QorGhostHeader::kSize);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const float fTop = kStart.y + kRouteSpan.y; // the route's highest point
    const float fMargin = QorReplayCheck::kAreaMargin;
    const float fRadius = QorReplayCheck::kStartRadius;
    ASSERT_EQ(fMargin, 500.f);
    ASSERT_EQ(fRadius, 100.f);

    const struct {
        const char* pWhat;
        Bytes bytes;
        bool bAccepted;
    } cases[] = {
        {"a sound run", sound, true},
        // the file itself
        {"cut short", Bytes(sound.begin(), sound.end() - 20), false},
        {"no start marker", [&] { Bytes b = sound; b[0] = 'X'; return b; }(), false},
        {"another version", [&] { Bytes b = sound; PutU32(b, 4, 4); return b; }(), false},
        {"a header alone", Bytes(sound.begin(), sound.begin() + QorGhostHeader::kSize), false},
        {"a bin replay of another kind", WithReplay(sound, [](Bytes& r) { PutU32(r, 0, 0x01020304u); }), false},
        {"a bin replay of no length", WithReplay(sound, [](Bytes& r) { PutF(r, 8, 0.f); }), false},
        {"a bin replay of negative length", WithReplay(sound, [](Bytes& r) { PutF(r, 8, -3000.f); }), false},
        // the run's own time, which the results would set against the player's
        {"a run time of 0", HeaderTime(sound, 0.f), false},
        {"a negative run time", HeaderTime(sound, -1.f), false},
        {"a run time that is no number", HeaderTime(sound, kNaN), false},
        {"an infinite run time", HeaderTime(sound, kInf), false},
        {"an absurd run time", HeaderTime(sound, 1e30f), false},
        {"a run time just past the recording limit", HeaderTime(sound, 600001.f), false},
        {"a run time at the recording limit", HeaderTime(sound, 600000.f), true},
        {"a run time of 1 ms", HeaderTime(sound, 1.f), true},
        // the car's points
        {"a position that is no number", WithReplay(sound, OnePoint(5, kX, kNaN)), false},
        {"an infinite position", WithReplay(sound, OnePoint(5, kZ, kInf)), false},
        {"a position of 3e38", WithReplay(sound, OnePoint(5, kX, 3e38f)), false},
        {"every position at -3e38", WithReplay(sound, EveryPoint([](Bytes& r, size_t at) {
                                                    PutF(r, at + kX, -3e38f);
                                                    PutF(r, at + kY, -3e38f);
                                                })),
         false},
        {"the run moved 5 km away (another stage)",
         WithReplay(sound, EveryPoint([](Bytes& r, size_t at) { PutF(r, at + kX, GetF(r, at + kX) + 5000.f); })), false},
        {"a start 99 m from the start line",
         WithReplay(sound, EveryPoint([&](Bytes& r, size_t at) { PutF(r, at + kZ, GetF(r, at + kZ) - (fRadius - 1.f)); })),
         true},
        {"a start 101 m from the start line",
         WithReplay(sound, EveryPoint([&](Bytes& r, size_t at) { PutF(r, at + kZ, GetF(r, at + kZ) - (fRadius + 1.f)); })),
         false},
        {"a point 5 km above the stage", WithReplay(sound, OnePoint(8, kY, fTop + 5000.f)), false},
        {"a point 499 m above the route's top", WithReplay(sound, OnePoint(8, kY, fTop + fMargin - 1.f)), true},
        {"a point 500 m above the route's top", WithReplay(sound, OnePoint(8, kY, fTop + fMargin)), true},
        {"a point 501 m above the route's top", WithReplay(sound, OnePoint(8, kY, fTop + fMargin + 1.f)), false},
        {"a point 501 m before the route's west end",
         WithReplay(sound, OnePoint(8, kX, kStart.x - fMargin - 1.f)), false},
        {"a point 500 m past the route's low z edge", WithReplay(sound, OnePoint(8, kZ, kStart.z - fMargin)), true},
        {"a point 501 m past the route's low z edge", WithReplay(sound, OnePoint(8, kZ, kStart.z - fMargin - 1.f)),
         false},
        {"a rotation of no length", WithReplay(sound, Rotation(3, 0.f, 0.f, 0.f, 0.f)), false},
        {"a rotation of 3e38", WithReplay(sound, Rotation(3, 3e38f, 0.f, 0.f, 3e38f)), false},
        {"a rotation that is no number", WithReplay(sound, Rotation(3, 0.f, kNaN, 0.f, 1.f)), false},
        {"a rotation of length 2 (normalised when applied)", WithReplay(sound, Rotation(3, 0.f, 0.f, 0.f, 2.f)), true},
        {"a negative point time", WithReplay(sound, OnePoint(0, kTime, -1.f)), false},
        {"a point time past the recording limit", WithReplay(sound, OnePoint(kSamples - 1, kTime, 600001.f)), false},
        {"a damage of 2", WithReplay(sound, [](Bytes& r) { r[ChassisPoint(r, 4) + kDamage + 1] = 0x40; }), false},
        // more points than any run holds, and more than the file holds
        {"a million points", WithReplay(sound, [](Bytes& r) { PutU32(r, ChassisTrack(r) + 5, 1000000u); }), false},
        {"one point more than the file holds",
         WithReplay(sound, [](Bytes& r) { PutU32(r, ChassisTrack(r) + 5, kSamples + 1); }), false},
        {"a negative point count", WithReplay(sound, [](Bytes& r) { PutU32(r, ChassisTrack(r) + 5, 0xFFFFFFFFu); }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const Loaded l = Load(c.bytes);
        if (c.bAccepted) {
            EXPECT_EQ(l.iRace, 0);
            EXPECT_EQ(l.iWatch, 0);
            EXPECT_EQ(l.iGhostPoints, kSamples);
            EXPECT_GT(l.fGhostLength, 0.f);
            EXPECT_EQ(l.iWatchedPoints, kSamples); // the chassis is all this run recorded
            EXPECT_GT(l.fWatchedLength, 0.f);
            EXPECT_EQ(l.uRaceErrors + l.uWatchErrors, 0u);
            continue;
        }
        // refused both ways, each with its reason told once (not once per point or frame)
        EXPECT_NE(l.iRace, 0);
        EXPECT_NE(l.iWatch, 0);
        EXPECT_EQ(l.iGhostPoints, 0);
        EXPECT_EQ(l.fGhostLength, 0.f);
        EXPECT_EQ(l.iWatchedPoints, 0);
        EXPECT_EQ(l.fWatchedLength, 0.f);
        EXPECT_GE(l.uRaceErrors, 1u);
        EXPECT_LE(l.uRaceErrors, 3u);
        EXPECT_GE(l.uWatchErrors, 1u);
        EXPECT_LE(l.uWatchErrors, 3u);
    }
}

// A race loads its ghost into the car a ghost ran in before (a restart, another opponent): a
// ghost refused at any step, before the manager reads it or after, leaves nothing of the
// earlier one to run or to put in the results.
TEST(QorGhostHostile, AGhostRefusedAfterAnotherLeavesNothingOfTheOther)
{
    const Bytes sound = SoundGhost();
    Bytes legacyDamaged(QorGhostData::kLegacySize, 0);
    std::memcpy(legacyDamaged.data(), "QORS", 4);
    PutU32(legacyDamaged, 4, 1);
    PutU32(legacyDamaged, 8, 0); // no sample
    std::memcpy(legacyDamaged.data() + 192020, "QORE", 4);
    const struct {
        const char* pWhat;
        Bytes bytes;
    } cases[] = {
        {"another version (refused before it is read)", [&] { Bytes b = sound; PutU32(b, 4, 4); return b; }()},
        {"a run time of 0 (refused from the header)", HeaderTime(sound, 0.f)},
        {"cut short (does not unpack)", Bytes(sound.begin(), sound.end() - 20)},
        {"moved 5 km away (refused by the track check)",
         WithReplay(sound, EveryPoint([](Bytes& r, size_t at) { PutF(r, at + kX, GetF(r, at + kX) + 5000.f); }))},
        {"an older ghost without a path", legacyDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        BinReplayCar racer;
        racer.Manager().SetGhostLength(0.f);
        racer.Manager().SetStageArea(StageArea());
        QorGhostHeader header;
        QorGhostData first;
        ASSERT_EQ(first.SetData(sound.data(), sound.size()), 0);
        ASSERT_EQ(first.LoadAsGhost(racer.Manager(), header), 0);
        ASSERT_EQ(racer.m_ghost.Points(), kSamples);

        QorGhostData second;
        ASSERT_EQ(second.SetData(c.bytes.data(), c.bytes.size()), 0);
        Core::LogCapture log;
        const int iStatus =
            second.IsLegacyFormat() ? second.LoadLegacyAsGhost(racer.Manager()) : second.LoadAsGhost(racer.Manager(), header);
        EXPECT_NE(iStatus, 0);
        EXPECT_EQ(racer.m_ghost.Points(), 0);
        EXPECT_EQ(racer.Manager().GetGhostLength(), 0.f);
        EXPECT_GE(log.Count(Core::LOG_ERROR), 1u);
    }
}

// The older format goes through the same check: its path is the ghost car's track once loaded.
TEST(QorGhostHostile, AnOlderGhostsPathIsCheckedAsACurrentOnesTrack)
{
    // 10 samples from the start line, 100 ms apart; the run's time at 12, the car at 16
    const auto legacy = [](const std::function<Math::Vector3(int)>& position, float fTime,
                           const Math::Quaternion& rotation = Math::Quaternion(0.f, 0.f, 0.f, 1.f)) {
        Bytes b(QorGhostData::kLegacySize, 0);
        std::memcpy(b.data(), "QORS", 4);
        PutU32(b, 4, 1);
        PutU32(b, 8, 10);
        PutF(b, 12, fTime);
        for (int i = 0; i < 10; ++i) {
            const size_t k = static_cast<size_t>(i);
            PutU32(b, 20 + 4 * k, static_cast<uint32_t>(100 * i));
            const Math::Vector3 v = position(i);
            PutF(b, 24020 + 12 * k, v.x);
            PutF(b, 24020 + 12 * k + 4, v.y);
            PutF(b, 24020 + 12 * k + 8, v.z);
            PutF(b, 96020 + 16 * k, rotation.x);
            PutF(b, 96020 + 16 * k + 4, rotation.y);
            PutF(b, 96020 + 16 * k + 8, rotation.z);
            PutF(b, 96020 + 16 * k + 12, rotation.w);
        }
        std::memcpy(b.data() + 192020, "QORE", 4);
        return b;
    };
    const auto onStage = [](int i) { return kStart + Math::Vector3(3.f * static_cast<float>(i), 0.f, 0.f); };
    const struct {
        const char* pWhat;
        Bytes bytes;
        bool bAccepted;
    } cases[] = {
        {"a sound path", legacy(onStage, kRunTimeMs), true},
        {"moved 5 km away", legacy([&](int i) { return onStage(i) + Math::Vector3(0.f, 0.f, 5000.f); }, kRunTimeMs), false},
        {"a sample at 3e38", legacy([&](int i) { return i == 4 ? Math::Vector3(3e38f, 0.f, 0.f) : onStage(i); }, kRunTimeMs),
         false},
        {"a rotation of 3e38", legacy(onStage, kRunTimeMs, Math::Quaternion(3e38f, 0.f, 0.f, 0.f)), false},
        {"a run time of 0", legacy(onStage, 0.f), false},
        {"a negative run time", legacy(onStage, -500.f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        QorGhostData ghost;
        ASSERT_EQ(ghost.SetData(c.bytes.data(), c.bytes.size()), 0);
        ASSERT_TRUE(ghost.IsLegacyFormat());
        BinReplayCar racer;
        racer.Manager().SetGhostLength(0.f);
        racer.Manager().SetStageArea(StageArea());
        Core::LogCapture log;
        const int iStatus = ghost.LoadLegacyAsGhost(racer.Manager());
        EXPECT_EQ(iStatus == 0, c.bAccepted);
        EXPECT_EQ(racer.m_ghost.Points(), c.bAccepted ? 10 : 0);
        EXPECT_EQ(racer.Manager().GetGhostLength() > 0.f, c.bAccepted);
        EXPECT_EQ(log.Count(Core::LOG_ERROR), c.bAccepted ? 0u : 1u);
    }
}
