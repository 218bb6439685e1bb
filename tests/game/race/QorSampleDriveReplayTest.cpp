// The sample drive recorded by the replay manager and played back in the same run: the car
// is where it was at every sample time, and close to where it was in between; its chassis
// track reads back equal through a byte-swapped copy. The run also prints what a minute of
// recording costs, raw and compressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableInterface.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Compression.h"
#include "platform/files/MemoryFile.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicActor.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";

// Recording starts once the car is under way and lasts long enough to cover the
// straight, the first corners and the gear changes; the replay then plays it all back.
constexpr uint64_t kRecordFromStep = 200;  // 2 s of game time
constexpr uint64_t kRecordSteps = 2400;    // 24 s
constexpr int kRunFrames = 60 * 58;        // enough for the recording and its replay

struct Pose {
    Math::Vector3 vPosition;
    Math::Quaternion rotation;
};

struct ProbeResult {
    std::map<int, Pose> live;     // recording time (ms) -> chassis pose after that step
    std::map<int, Pose> replayed; // replay physics time (ms) -> chassis pose the replay set
    std::vector<uint8_t> carBlock;         // the car's element block as written
    std::vector<uint8_t> chassisBlock;     // the "QorVehicle" block alone
    std::vector<std::string> elementNames; // every recorded element
    float fRecordedLengthMs = 0.f;
    bool bReplayEnded = false;
};

ProbeResult g_result;

std::vector<uint8_t> Serialized(QorReplayableInterface& element)
{
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    EXPECT_EQ(element.Serialize(file, false), 0) << element.GetName();
    const auto* pMemory = static_cast<const Core::MemoryFile*>(file.Get());
    return std::vector<uint8_t>(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
}

Pose ChassisPose(const QorVehicle& car)
{
    const Physics::PhysicActor* pChassis = car.m_pVehicleSDK->m_pChassis;
    return {pChassis->GetGlobalPosition(), pChassis->GetGlobalOrientation()};
}

// Runs after the replay manager in every physics step (objects run in creation order):
// starts and stops the recording, notes the live pose of each recorded step and the pose
// each replayed step sets.
class ReplayProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext* pContext) override
    {
        QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance;
        TestSupport::StartStageRaceNow(); // the car is driven by hand from the grid
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pManager || !pCar)
            return 0;
        ++m_uSteps;
        if (m_uSteps == kRecordFromStep) {
            // the race records from its start; this recording starts here
            if (pManager->GetState() == QorReplayManager::STATE_RECORD)
                pManager->StopRecord();
            pManager->StartRecord();
            return 0;
        }
        if (pManager->GetState() == QorReplayManager::STATE_RECORD) {
            // the manager has just counted this step: it sampled at (counter - 1) x 10 ms
            g_result.live[static_cast<int>(pManager->GetStepCounter() - 1) * 10] = ChassisPose(*pCar);
            if (m_uSteps == kRecordFromStep + kRecordSteps) {
                pManager->StopRecord();
                TakeBlocks(*pManager, *pCar);
                pManager->StartReplay();
            }
            return 0;
        }
        if (pManager->IsReplaying()) {
            g_result.replayed[static_cast<int>(std::lround(pManager->GetReplayPhysicsTime()))] = ChassisPose(*pCar);
            if (pManager->IsReplayEnded()) {
                g_result.bReplayEnded = true;
                pManager->StopReplay();
            }
        }
        return 0;
    }

private:
    static void TakeBlocks(QorReplayManager& manager, QorVehicle& car)
    {
        g_result.fRecordedLengthMs = manager.GetRecordedLength();
        for (const QorReplayManager::ElementEntry& entry : manager.GetRecordedList()) {
            g_result.elementNames.push_back(entry.pElement->GetName());
            const std::vector<uint8_t> block = Serialized(*entry.pElement);
            g_result.carBlock.insert(g_result.carBlock.end(), block.begin(), block.end());
        }
        g_result.chassisBlock = Serialized(car.GetReplayElement());
    }

    uint64_t m_uSteps = 0;
};

void RunRecordedDrive()
{
    g_result = ProbeResult();
    const std::filesystem::path user = TestSupport::TempFolder() / "qor_replay_drive_user";
    std::filesystem::create_directories(user);
    const int iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<ReplayProbe>>(
        {"--user", user.string(), "--log",
         (TestSupport::TempFolder() / "qor_replay_drive.log").string(), "--frames",
         std::to_string(kRunFrames), "--seed", "7", "--level", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", "--input",
         kData + "/scripts/sample_stage_drive.input", "--script", kData + "/scripts/sample_stage_drive.lua"});
    ASSERT_EQ(iResult, 0);
}

// Reads a "QorVehicle" block (bSwapIn: written in the other byte order) into a fresh
// element with room for 600 s, and writes it again (bSwapOut likewise).
class ChassisBlockReader
    : public QorReplayableElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp> {
public:
    void RecordFrame(float) override {}
    int GetPriority() override { return 12; }
};

bool Reread(const std::vector<uint8_t>& block, bool bSwapIn, bool bSwapOut, std::vector<uint8_t>& out)
{
    ChassisBlockReader element;
    element.Register("QorVehicle", 0, false);
    element.SetTrackCount(1);
    std::vector<uint8_t> storage(static_cast<size_t>(element.GetStorageSize(0.2f, 600.f)));
    Memory::LinearAllocator pool(storage.data(), static_cast<uint32_t>(storage.size()));
    element.ReserveStorageForDuration(&pool, 0.2f, 600.f);
    StrongPtr<Core::VirtualFile> in(new Core::MemoryFile(block.data(), static_cast<uint32_t>(block.size())));
    in->SetByteSwap(bSwapIn);
    const bool bRead = element.Serialize(in, true) == 0;
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    file->SetByteSwap(bSwapOut);
    const bool bWritten = bRead && element.Serialize(file, false) == 0;
    const auto* pMemory = static_cast<const Core::MemoryFile*>(file.Get());
    out.assign(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
    element.ReleaseStorage();
    pool.Clear();
    return bWritten;
}

float AngleBetween(const Math::Quaternion& a, const Math::Quaternion& b)
{
    const float fDot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.f * std::acos(std::min(1.f, fDot));
}

class QorSampleDriveReplay : public testing::Test {
protected:
    static void SetUpTestSuite() { RunRecordedDrive(); }
};

} // namespace

TEST_F(QorSampleDriveReplay, TheReplayPutsTheCarWhereItWasAtEverySampleAndCloseInBetween)
{
    ASSERT_FALSE(g_result.live.empty());
    ASSERT_TRUE(g_result.bReplayEnded) << "the replay reached the end of the recording";
    EXPECT_FLOAT_EQ(g_result.fRecordedLengthMs, (kRecordSteps - 1) / 20 * 200.f) << "the last sample's time";
    // the car moved: the comparison is not of a car standing still
    const Math::Vector3 vTravel = g_result.live.rbegin()->second.vPosition - g_result.live.begin()->second.vPosition;
    EXPECT_GT(std::sqrt(vTravel.x * vTravel.x + vTravel.y * vTravel.y), 150.f);

    int iSamples = 0, iBetween = 0;
    float fWorstBetween = 0.f, fWorstAngleBetween = 0.f, fWorstEnd = 0.f;
    const int iLastSample = static_cast<int>(g_result.fRecordedLengthMs);
    for (const auto& [iTime, replayed] : g_result.replayed) {
        const auto it = g_result.live.find(iTime);
        ASSERT_NE(it, g_result.live.end()) << "no live step at " << iTime << " ms";
        const Math::Vector3 d = replayed.vPosition - it->second.vPosition;
        const float fDistance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float fAngle = AngleBetween(replayed.rotation, it->second.rotation);
        if (iTime % 200 == 0) {
            ++iSamples;
            EXPECT_LT(fDistance, 1e-3f) << "at the sample " << iTime << " ms";
            EXPECT_LT(fAngle, 1e-3f) << "at the sample " << iTime << " ms";
        } else if (iTime < 200 || iTime > iLastSample - 200) {
            // the first and last stretches have no sample beyond them to shape the curve
            fWorstEnd = std::max(fWorstEnd, fDistance);
        } else {
            ++iBetween;
            fWorstBetween = std::max(fWorstBetween, fDistance);
            fWorstAngleBetween = std::max(fWorstAngleBetween, fAngle);
        }
    }
    EXPECT_EQ(iSamples, static_cast<int>(g_result.fRecordedLengthMs) / 200 + 1) << "every sample time replayed";
    EXPECT_GT(iBetween, iSamples * 10);
    // between samples the curve through them stays within a few centimetres of the live path
    EXPECT_LT(fWorstBetween, 0.05f);
    EXPECT_LT(fWorstAngleBetween, 0.02f); // rad
    EXPECT_LT(fWorstEnd, 0.5f);
    std::printf("replay of the sample drive: %d sample times, %d times between, worst %.3f m and %.4f rad "
                "(%.3f m on the first and last stretch)\n",
                iSamples, iBetween, fWorstBetween, fWorstAngleBetween, fWorstEnd);
}

TEST_F(QorSampleDriveReplay, TheChassisTrackReadsBackEqualFromAByteSwappedCopy)
{
    ASSERT_GT(g_result.chassisBlock.size(), 1000u);
    // the block as a machine of the other byte order writes it
    std::vector<uint8_t> swapped;
    ASSERT_TRUE(Reread(g_result.chassisBlock, false, true, swapped));
    ASSERT_EQ(swapped.size(), g_result.chassisBlock.size());
    EXPECT_NE(swapped, g_result.chassisBlock) << "the copy really is in the other byte order";
    std::vector<uint8_t> back;
    ASSERT_TRUE(Reread(swapped, true, false, back));
    EXPECT_EQ(back, g_result.chassisBlock);
}

TEST_F(QorSampleDriveReplay, AMinuteOfRecordingCostsWhatTheTracksHold)
{
    ASSERT_GT(g_result.fRecordedLengthMs, 0.f);
    const std::vector<std::string>& names = g_result.elementNames;
    EXPECT_NE(std::find(names.begin(), names.end(), "QorVehicle"), names.end());
    EXPECT_EQ(std::count(names.begin(), names.end(), "QorPhysicWheel"), 4);

    const float fMinutes = (g_result.fRecordedLengthMs + 200.f) / 60000.f; // samples cover length + one interval
    std::vector<uint8_t> carZip, chassisZip;
    ASSERT_EQ(Core::Compress(g_result.carBlock.data(), g_result.carBlock.size(), carZip), 0);
    ASSERT_EQ(Core::Compress(g_result.chassisBlock.data(), g_result.chassisBlock.size(), chassisZip), 0);
    const double dChassisPerMinute = g_result.chassisBlock.size() / fMinutes;
    // 300 samples a minute of 36 bytes each, plus the block's name and header
    EXPECT_NEAR(dChassisPerMinute, 300.0 * 36.0, 300.0 * 36.0 * 0.02);
    std::printf("recorded car (%zu elements): %.0f bytes/min raw, %.0f bytes/min zlib\n", names.size(),
                g_result.carBlock.size() / fMinutes, carZip.size() / fMinutes);
    std::printf("chassis track alone: %.0f bytes/min raw, %.0f bytes/min zlib\n", dChassisPerMinute,
                chassisZip.size() / fMinutes);
}
