// Seeds of the replay_element fuzz program, made from real recordings: a selector byte (see
// fuzz/replay_element.cpp) then an element block as the game writes it. With
// QOR_REPLAY_SEED_DIR set the test writes them there; always, it checks that the committed
// seeds still read back whole with the element they name.
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorVehicleBreakablesReplayable.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "game/vehicle/QorVehicleSndReplayable.h"
#include "game/vehicle/fx/QorVehicleMuzzleReplayable.h"
#include "game/vehicle/fx/QorVehicleSurfaceFxReplayable.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

// One element for whichever record type a seed needs. The recordings fill its tracks by hand, so
// the frame hook stays empty.
template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
class SeedElement : public QorReplayableElement<T, Interp> {
public:
    void RecordFrame(float) override {}
    int GetPriority() override { return 0; }
};

// Must be defined before the allocator below, which takes its address while the globals are
// initialised in the order they are written.
std::vector<uint8_t> s_aPool(1 << 20);
Memory::LinearAllocator s_pool(s_aPool.data(), static_cast<uint32_t>(s_aPool.size()));

// The element must already be registered, as the block opens with its name. The selector is put in
// front of the finished block, so the block itself begins at byte 1.
template <class T, class Interp>
std::vector<uint8_t> BlockOf(SeedElement<T, Interp>& element, uint8_t uSelector)
{
    StrongPtr<VirtualFile> file(new MemoryFile());
    // Bit 4 of the selector asks for the other byte order. It is set before writing, because the
    // units are swapped as they go into the file.
    file->SetByteSwap((uSelector & 4) != 0);
    EXPECT_EQ(element.Serialize(file, false), 0);
    const auto* pMemory = static_cast<MemoryFile*>(file.Get());
    std::vector<uint8_t> bytes{uSelector};
    bytes.insert(bytes.end(), pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
    return bytes;
}

// Exhaust flames over a few seconds of driving: gears going up, speed rising, a respawn gap.
std::vector<uint8_t> MuzzleRecording(uint8_t uSelector, int iTracks)
{
    SeedElement<QorVehicleMuzzleReplayable> element;
    element.Register("QorVehicleMuzzle", 3, false);
    element.SetTrackCount(iTracks);
    // 3 s at one point every 0.2 s reserves 15 points, enough for the 12 added to each track.
    element.ReserveStorageForDuration(&s_pool, 0.2f, 3.f);
    element.ClearTracks();
    for (auto& track : element.GetTracks()) {
        for (int i = 0; i < 12; ++i) {
            QorVehicleMuzzleReplayable r;
            // Gears 2, 3 and 4 for four samples each, with the trigger set on the first sample of
            // each gear.
            r.m_uGear = static_cast<uint8_t>(2 + i / 4);
            r.m_uTriggers = i % 4 == 0 ? 1 : 0;
            r.m_hSpeed = Math::FloatToHalf(12.5f * i);
            // Sample 7 is at 1400 ms and sample 8 at 3400 ms, so the gap is 2 s instead of the
            // usual 200 ms.
            track.AddPoint(r, i < 8 ? 200.f * i : 200.f * i + 1800.f);
        }
    }
    return BlockOf(element, uSelector);
}

// Breakable parts: the state track changing twice, one part coming off and tumbling.
std::vector<uint8_t> BreakablesRecording(uint8_t uSelector)
{
    using R = QorVehicleBreakablesReplayable;
    SeedElement<R> element;
    element.Register("QorVehicleBreakables", 3, false);
    // Track 0 holds the state lists; tracks 1 and 2 hold one part each as transforms. The reader
    // has to ask for the same 3 tracks.
    element.SetTrackCount(3);
    element.ReserveStorage(&s_pool, 12);
    element.ClearTracks();
    R states = R::MakeStateList();
    for (uint8_t s : {0, 0, 0, 0})
        states.AddState(s);
    element.GetTracks()[0].AddPoint(states, 0.f);
    // Only the second of the four values changes, to 1 and then to 2, and a point is added at each
    // change rather than at a fixed period.
    states.m_StateList.m_aStates[1] = 1;
    element.GetTracks()[0].AddPoint(states, 1400.f);
    states.m_StateList.m_aStates[1] = 2;
    element.GetTracks()[0].AddPoint(states, 2200.f);
    for (int i = 0; i < 8; ++i) {
        const float a = 0.3f * i;
        // The axis (0.6, 0.8, 0) has length 1, so the quaternion is of unit length before it is
        // packed into 16-bit components. The turn grows by 0.3 rad per sample.
        const Math::Quaternion q(std::sin(a / 2) * 0.6f, std::sin(a / 2) * 0.8f, 0.f, std::cos(a / 2));
        element.GetTracks()[1].AddPoint(
            R::MakeTransform(Math::Vector3(10.f + i, 0.5f - 0.1f * i, -3.f * i), Math::PackQuaternion16(q),
                             i < 3 ? 0 : 3, i < 3 ? 0 : 0x3),
            200.f * i);
    }
    // A part with a single point, so the seed also covers a track with nothing to interpolate.
    element.GetTracks()[2].AddPoint(R::MakeTransform(Math::Vector3(1.f, 2.f, 3.f), {}, 0, 0), 0.f);
    return BlockOf(element, uSelector);
}

std::vector<uint8_t> PositionRecording(uint8_t uSelector)
{
    // The record is a bare vector, which shows the template working with a plain maths type as
    // well as with the game's own records.
    SeedElement<Math::Vector3> element;
    element.Register("QorVehicleReplay", 3, false);
    element.SetTrackCount(1);
    // Exactly as many as are added, so this track is written full.
    element.ReserveStorage(&s_pool, 10);
    element.ClearTracks();
    for (int i = 0; i < 10; ++i)
        element.GetTracks()[0].AddPoint(Math::Vector3(2.f * i, 0.1f * i * i, -1.f * i), 200.f * i);
    return BlockOf(element, uSelector);
}

// The car driving a curve, dirtier and more damaged each sample, then respawned 40 m on.
std::vector<uint8_t> CarRecording(uint8_t uSelector)
{
    using R = QorVehicleReplayable;
    SeedElement<R, R::QorVehicleReplayableInterp> element;
    element.Register("QorVehicle", 3, false);
    element.SetTrackCount(1);
    element.ReserveStorage(&s_pool, 12);
    element.ClearTracks();
    for (int i = 0; i < 10; ++i) {
        const float a = 0.2f * i;
        // From sample 6 to 7 the car moves from x = 30 to x = 75: the usual 5 m and the jump of 40
        // m. The last argument below goes from 0 to 1/3 at the same sample.
        const Math::Vector3 p(5.f * i + (i < 7 ? 0.f : 40.f), 0.3f * i * i, 1.f);
        const Math::Quaternion q(0.f, 0.f, std::sin(a / 2), std::cos(a / 2));
        element.GetTracks()[0].AddPoint(R::Make(p, q, 0.05f * i, i < 7 ? 0.f : 1.f / 3.f), 200.f * i);
    }
    return BlockOf(element, uSelector);
}

// The car sound through a shift from third to fourth and back, the suspension hitting twice.
std::vector<uint8_t> CarSoundRecording(uint8_t uSelector)
{
    using R = QorVehicleSndReplayable;
    SeedElement<R> element;
    element.Register("QorVehicleSnd", 3, false);
    element.SetTrackCount(1);
    element.ReserveStorage(&s_pool, 8);
    element.ClearTracks();
    for (int i = 0; i < 6; ++i) {
        R r;
        // Neighbouring values differ by 0.125 within a sample, so two fields exchanged by mistake
        // would not go unnoticed. The turbo speed is set after the loop because the loop writes it
        // too.
        for (int v = 0; v < R::kValueCount; ++v)
            r.Set(static_cast<R::Value>(v), 0.125f * (i + v) - 0.5f);
        r.Set(R::TURBO_SPEED, 1000.f * i);
        // 300 does not fit in one byte, so both bytes of the 16-bit count matter in the swapped
        // seed.
        r.m_iSuspensionHits = static_cast<int16_t>(i == 2 ? 2 : (i == 4 ? 300 : 0));
        r.m_uGear = static_cast<uint8_t>(i < 2 || i > 4 ? 4 : 5);
        element.GetTracks()[0].AddPoint(r, 200.f * i);
    }
    return BlockOf(element, uSelector);
}

// The surface effects through a braking slide: slips rising, a wheel leaving the ground, the
// engine's wear level stepping up, the velocity turning away from the nose.
std::vector<uint8_t> SurfaceFxRecording(uint8_t uSelector)
{
    using R = QorVehicleSurfaceFxReplayable;
    SeedElement<R> element;
    element.Register("QorVehicleSurfaceFx", 3, false);
    element.SetTrackCount(1);
    element.ReserveStorage(&s_pool, 8);
    element.ClearTracks();
    for (int i = 0; i < 6; ++i) {
        R r;
        for (int v = 0; v < R::kHalfCount; ++v)
            r.Set(static_cast<R::Value>(v), 0.1f * (i + 1) * (v % 3 == 0 ? -1.f : 1.f));
        r.Set(R::SPEED, 90.f - 12.f * i);
        // Material differs on odd samples, the wheels are off the ground at sample 3 only, braking
        // starts at sample 2, and the wear level runs 0, 0, 1, 1, 2, 2.
        r.m_uFlags = static_cast<uint8_t>(R::kMaterialDiffers * (i & 1) | (i != 3 ? R::kAnyWheelOnGround : 0) |
                                          (i > 1 ? R::kBraking : 0) | R::WearBits(i / 2));
        // The velocity starts along the forward direction and turns away by 0.15 rad per sample,
        // reaching 0.75 rad at the last one.
        const float a = 0.15f * i;
        r.m_vVelocityDir = Math::Vector3(std::sin(a), -std::cos(a), 0.f);
        r.m_vForwardDir = Math::Vector3(0.f, -1.f, 0.f);
        element.GetTracks()[0].AddPoint(r, 200.f * i);
    }
    return BlockOf(element, uSelector);
}

struct Seed {
    const char* file;
    std::vector<uint8_t> bytes;
};

std::vector<Seed> Seeds()
{
    // The recordings are rebuilt from an empty pool at each call. No element from an earlier call
    // is still alive to lose its storage.
    s_pool.Clear();
    return {
        {"muzzle_gears_and_gap.bin", MuzzleRecording(0, 1)},
        {"muzzle_byteswapped.bin", MuzzleRecording(4, 1)},
        {"muzzle_two_tracks.bin", MuzzleRecording(3, 2)},
        {"breakables_part_comes_off.bin", BreakablesRecording(1)},
        {"breakables_byteswapped.bin", BreakablesRecording(5)},
        {"positions.bin", PositionRecording(2)},
        {"positions_byteswapped.bin", PositionRecording(6)},
        {"car_curve_and_respawn.bin", CarRecording(16)},
        {"car_byteswapped.bin", CarRecording(20)},
        {"car_sound_shift_and_hits.bin", CarSoundRecording(32)},
        {"car_sound_byteswapped.bin", CarSoundRecording(36)},
        {"surface_fx_braking_slide.bin", SurfaceFxRecording(128)},
        {"surface_fx_byteswapped.bin", SurfaceFxRecording(132)},
    };
}

template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
int ReadWhole(const char* pName, int iTracks, const std::vector<uint8_t>& bytes)
{
    // Invalidates whatever the pool gave out before, so this must not run while another element
    // still holds storage from it.
    s_pool.Clear();
    SeedElement<T, Interp> element;
    element.Register(pName, 1, false);
    element.SetTrackCount(iTracks);
    element.ReserveStorage(&s_pool, 16); // as the fuzz program does
    // Leaves out the selector byte, which belongs to the fuzz program and not to the block.
    StrongPtr<VirtualFile> file(new MemoryFile(bytes.data() + 1, static_cast<uint32_t>(bytes.size() - 1)));
    file->SetByteSwap((bytes[0] & 4) != 0);
    const int iStatus = element.Serialize(file, true);
    element.ReleaseStorage();
    // Success needs the file to be used up as well: a block that reads without error but leaves
    // bytes behind counts as a failure.
    return iStatus == 0 && file->IsAtEnd() ? 0 : 1;
}

} // namespace

TEST(ReplayElementSeeds, CommittedSeedsAreTheRecordingsAndReadWhole)
{
    const std::filesystem::path committed = std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus/replay_element";
    // Writing does not replace the check: the comparison below still reads the committed files, so
    // new seeds have to be in the source tree before a changed format passes.
    if (const char* pOut = std::getenv("QOR_REPLAY_SEED_DIR")) {
        std::filesystem::create_directories(pOut);
        for (const Seed& seed : Seeds()) {
            std::ofstream out(std::filesystem::path(pOut) / seed.file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        }
    }
    for (const Seed& seed : Seeds()) {
        std::ifstream in(committed / seed.file, std::ios::binary);
        ASSERT_TRUE(in) << seed.file;
        // Stream buffer iterators take each byte as it is, where formatted input would skip those
        // that look like white space. The extra parentheses keep the line from being parsed as a
        // function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, seed.bytes) << seed.file;
        int iStatus = 1;
        // The high bits have to be tested before the switch: 128, 32 and 16 all have zero in their
        // two low bits and would be read as a muzzle block.
        if (bytes[0] & 128) {
            EXPECT_EQ(ReadWhole<QorVehicleSurfaceFxReplayable>("QorVehicleSurfaceFx", 1, bytes), 0) << seed.file;
            continue;
        }
        if (bytes[0] & 32) {
            EXPECT_EQ(ReadWhole<QorVehicleSndReplayable>("QorVehicleSnd", 1, bytes), 0) << seed.file;
            continue;
        }
        if (bytes[0] & 16) {
            iStatus = ReadWhole<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>("QorVehicle", 1,
                                                                                                      bytes);
            EXPECT_EQ(iStatus, 0) << seed.file;
            continue;
        }
        // The mask drops the byte order bit, so 4, 5 and 6 choose the same elements as 0, 1 and 2.
        switch (bytes[0] & 3) {
        case 0: iStatus = ReadWhole<QorVehicleMuzzleReplayable>("QorVehicleMuzzle", 1, bytes); break;
        case 1: iStatus = ReadWhole<QorVehicleBreakablesReplayable>("QorVehicleBreakables", 3, bytes); break;
        case 2: iStatus = ReadWhole<Math::Vector3>("QorVehicleReplay", 1, bytes); break;
        // Selector 3 is the muzzle element with two tracks. The number of tracks is not written in
        // the block, so it has to come from the selector.
        default: iStatus = ReadWhole<QorVehicleMuzzleReplayable>("QorVehicleMuzzle", 2, bytes); break;
        }
        EXPECT_EQ(iStatus, 0) << seed.file;
    }
}
