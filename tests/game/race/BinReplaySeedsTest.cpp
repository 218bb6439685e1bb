// Seeds of the replay_file and replay_ghost fuzz programs: three seconds recorded through the
// replay manager with the small car of fuzz/BinReplayCar.h (a car driving a curve and
// respawned, its wheels spinning and steering, its gears going up on the dashboard, a part
// coming off), written as this machine does, in the other byte order and as version 3. With
// QOR_BIN_REPLAY_SEED_DIR set the test writes them there; always, it checks that the
// committed seeds are these recordings (header and size) and read back whole, as a replay
// and as a ghost.
#include "fuzz/BinReplayCar.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Half.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;

namespace {

using Bytes = std::vector<uint8_t>;
using Breakables = QorVehicleBreakablesReplayable;

void AddSample(BinReplayCar& car, float t)
{
    const int i = static_cast<int>(t / 200.f);
    const float a = 0.1f * static_cast<float>(i);
    const Math::Vector3 vChassis(4.f * i + (i < 11 ? 0.f : 30.f), 0.05f * i * i, -2.f * i);
    car.m_chassis.GetTracks()[0].AddPoint(
        QorVehicleReplayable::Make(vChassis, Math::Quaternion(0.f, std::sin(a / 2), 0.f, std::cos(a / 2)), 0.02f * i,
                                   i < 11 ? 0.f : 0.25f),
        t);
    car.m_frontWheel.GetTracks()[0].AddPoint(
        QorPhysicWheelReplayable::Make(Math::Vector3(0.8f, -0.3f, 1.3f), Math::Vector3(0.7f * i, 0.f, 0.2f - 0.03f * i),
                                       20.f + 2.f * i),
        t);
    car.m_rearWheel.GetTracks()[0].AddPoint(
        QorPhysicWheelReplayable::Make(Math::Vector3(0.8f, -0.32f, -1.2f), Math::Vector3(0.7f * i, 0.f, 0.f),
                                       20.f + 2.f * i),
        t);
    QorVehicleMuzzleReplayable flames;
    flames.m_uGear = static_cast<uint8_t>(2 + i / 5);
    flames.m_uTriggers = i % 5 == 0 ? 1 : 0;
    flames.m_hSpeed = Math::FloatToHalf(9.f * i);
    car.m_flames.GetTracks()[0].AddPoint(flames, t);
    car.m_hud.GetTracks()[0].AddPoint(QorHUDReplayable::Make(2.5f * i, 1000.f + 250.f * i, 2 + i / 5), t);
    if (i == 0 || i == 6 || i == 9) { // the state list when a part's state changes
        Breakables states = Breakables::MakeStateList();
        for (int iState : {0, i / 3, 0})
            states.AddState(static_cast<uint8_t>(iState));
        car.m_breakables.GetTracks()[0].AddPoint(states, t);
    }
    if (i >= 6) { // the bonnet comes off at 1.2 s and tumbles
        const Math::Quaternion q(std::sin(a) * 0.6f, std::sin(a) * 0.8f, 0.f, std::cos(a));
        car.m_breakables.GetTracks()[1].AddPoint(
            Breakables::MakeTransform(Math::Vector3(4.f * i, 1.f - 0.1f * i, -2.f * i), Math::PackQuaternion16(q),
                                      3, 0x3),
            t);
    }
    if (i == 0)
        car.m_breakables.GetTracks()[2].AddPoint(Breakables::MakeTransform(Math::Vector3(1.f, 2.f, 3.f), {}, 0, 0), t);
}

Bytes Recording(int iVersion, bool bSwap)
{
    BinReplayCar car;
    QorReplayManager& manager = car.Manager();
    manager.StartRecord();
    for (int iStep = 0; iStep <= 300; ++iStep) {
        manager.Record_AfterPhysicsStep();
        if (iStep % manager.GetStepsPerSample() == 0)
            AddSample(car, manager.GetRecordedLength());
    }
    manager.StopRecord();
    StrongPtr<VirtualFile> file(new MemoryFile());
    file->SetByteSwap(bSwap);
    EXPECT_EQ(manager.Serialize(file, false), 0);
    const auto* pMemory = static_cast<const MemoryFile*>(file.Get());
    Bytes bytes(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
    if (iVersion != QorReplayManager::kReplayVersion) {
        int32_t iStored = iVersion;
        if (bSwap)
            iStored = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(iStored)));
        std::memcpy(bytes.data() + 4, &iStored, 4);
    }
    return bytes;
}

struct Seed {
    const char* file;
    Bytes bytes;
};

std::vector<Seed> Seeds()
{
    return {
        {"drive_curve_respawn_part_off.bin", Recording(4, false)},
        {"drive_byteswapped.bin", Recording(4, true)},
        {"drive_version3.bin", Recording(3, false)},
    };
}

} // namespace

TEST(BinReplaySeeds, CommittedSeedsAreTheRecordingsAndReadWholeAsReplayAndGhost)
{
    const std::vector<Seed> seeds = Seeds();
    std::vector<Seed> committedSeeds; // as committed, each read back below
    for (const char* pTarget : {"replay_file", "replay_ghost"}) {
        const std::filesystem::path committed = std::filesystem::path(QOR_SOURCE_DIR) / "fuzz/corpus" / pTarget;
        if (const char* pOut = std::getenv("QOR_BIN_REPLAY_SEED_DIR")) {
            const std::filesystem::path out = std::filesystem::path(pOut) / pTarget;
            std::filesystem::create_directories(out);
            for (const Seed& seed : seeds) {
                std::ofstream file(out / seed.file, std::ios::binary);
                file.write(reinterpret_cast<const char*>(seed.bytes.data()),
                           static_cast<std::streamsize>(seed.bytes.size()));
            }
        }
        for (const Seed& seed : seeds) {
            std::ifstream in(committed / seed.file, std::ios::binary);
            ASSERT_TRUE(in) << pTarget << "/" << seed.file;
            const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // the same recording: its header and the size of every block; the samples' last bits
            // may differ from one compiler's floating point to another's
            constexpr size_t kHeaderBytes = 20;
            ASSERT_EQ(bytes.size(), seed.bytes.size()) << pTarget << "/" << seed.file;
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kHeaderBytes, seed.bytes.begin()))
                << pTarget << "/" << seed.file;
            committedSeeds.push_back({seed.file, bytes});
        }
    }
    for (const Seed& seed : committedSeeds) {
        BinReplayCar car;
        StrongPtr<VirtualFile> file(new MemoryFile(seed.bytes.data(), static_cast<uint32_t>(seed.bytes.size())));
        ASSERT_EQ(car.Manager().Serialize(file, true), 0) << seed.file;
        EXPECT_TRUE(file->IsAtEnd()) << seed.file;
        EXPECT_EQ(car.Manager().GetRecordedLength(), 3000.f) << seed.file;
        EXPECT_EQ(car.m_chassis.Points(), 16) << seed.file;
        EXPECT_EQ(car.m_breakables.Points(), 3 + 10 + 1) << seed.file;
        EXPECT_EQ(car.m_hud.Points(), 16) << seed.file;

        car.FreshLevel();
        StrongPtr<VirtualFile> ghost(new MemoryFile(seed.bytes.data(), static_cast<uint32_t>(seed.bytes.size())));
        ASSERT_EQ(car.Manager().LoadGhost(ghost), 0) << seed.file;
        EXPECT_EQ(car.m_ghost.Points(), 16) << seed.file;
        EXPECT_EQ(car.RecordedPoints(), 0) << seed.file;
    }
}
