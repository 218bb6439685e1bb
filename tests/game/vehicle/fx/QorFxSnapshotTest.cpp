// Effect snapshot files: their layout, files of the other byte order, damaged files from
// elsewhere (refused with a logged error and nothing applied), and whole files on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/MemoryFile.h"
#include "support/MemoryFiles.h"
#include "support/RunGame.h" // TempFolder: this process's own folder

namespace {

using Brenmor::StrongPtr;
using Brenmor::Core::LogCapture;
using Brenmor::Core::MemoryFile;
using Brenmor::Core::VirtualFile;

// The values differ between fields and between wheels, so a swapped offset or index shows up in a
// comparison. bMaterialDiffers keeps its default, which the flags word of 6 expected below relies
// on.
QorFxSnapshot Sample()
{
    QorFxSnapshot s;
    s.fSpeedKmh = 63.5f;
    const float afLat[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float afLong[4] = {-0.05f, 0.5f, 0.75f, -1.f};
    const float afRim[4] = {17.5f, 17.25f, 18.f, -2.5f};
    for (int i = 0; i < 4; ++i) {
        s.afLateralSlip[i] = afLat[i];
        s.afLongitudinalSlip[i] = afLong[i];
        s.afWheelGroundSpeed[i] = afRim[i];
    }
    s.fMeanLateralSlip = 0.25f;
    s.vVelocityDir = {0.f, -0.8f, 0.6f};
    s.vForwardDir = {0.f, -1.f, 0.f};
    s.fAverageLateralSlip = 0.45f;
    s.uMaterialWord = 0x800000u;
    s.bAnyWheelOnGround = true;
    s.bBraking = true;
    return s;
}

// Returns the bytes that Write produces. It uses EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value, so after a failed write the caller still gets whatever
// was written.
std::vector<uint8_t> Written(const QorFxSnapshot& s)
{
    StrongPtr<VirtualFile> file(new MemoryFile());
    EXPECT_EQ(0, s.Write(*file));
    return TestSupport::Bytes(file);
}

// Copies four bytes in this machine's byte order, without needing an aligned offset. There is no
// range check: the caller must know that uOffset + 4 is within the buffer.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t uOffset)
{
    uint32_t u = 0;
    std::memcpy(&u, bytes.data() + uOffset, 4);
    return u;
}
float FloatAt(const std::vector<uint8_t>& bytes, size_t uOffset)
{
    float f = 0.f;
    std::memcpy(&f, bytes.data() + uOffset, 4);
    return f;
}

// Compares exactly, even for values such as 0.1f, because the file stores whole floats and a byte
// swap loses no bits.
void ExpectSameAsSample(const QorFxSnapshot& s)
{
    const QorFxSnapshot e = Sample();
    EXPECT_EQ(s.fSpeedKmh, e.fSpeedKmh);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.afLateralSlip[i], e.afLateralSlip[i]) << i;
        EXPECT_EQ(s.afLongitudinalSlip[i], e.afLongitudinalSlip[i]) << i;
        EXPECT_EQ(s.afWheelGroundSpeed[i], e.afWheelGroundSpeed[i]) << i;
    }
    EXPECT_EQ(s.fMeanLateralSlip, e.fMeanLateralSlip);
    EXPECT_EQ(s.vVelocityDir, e.vVelocityDir);
    EXPECT_EQ(s.vForwardDir, e.vForwardDir);
    EXPECT_EQ(s.fAverageLateralSlip, e.fAverageLateralSlip);
    EXPECT_EQ(s.uMaterialWord, e.uMaterialWord);
    EXPECT_EQ(s.bMaterialDiffers, e.bMaterialDiffers);
    EXPECT_EQ(s.bAnyWheelOnGround, e.bAnyWheelOnGround);
    EXPECT_EQ(s.bBraking, e.bBraking);
}

TEST(QorFxSnapshotTest, TheFileHoldsTheMarkTheVersionAndEachInputAtItsPlace)
{
    const std::vector<uint8_t> bytes = Written(Sample());
    ASSERT_EQ(bytes.size(), 100u);
    struct Case {
        size_t uOffset;
        float fValue;
    };
    // Array entries lie 4 bytes apart: the lateral slips start at 12, so the fourth is at 12 + 3 x
    // 4 = 24, and the ground speeds run from 48 to 60. The directions start at 64 and 76, which
    // puts the y of the velocity at 68 and the y of the forward direction at 80.
    const Case kFloats[] = {{8, 63.5f},  {12, 0.1f},  {24, 0.4f},  {28, 0.25f}, {32, -0.05f}, {44, -1.f},
                            {48, 17.5f}, {60, -2.5f}, {68, -0.8f}, {72, 0.6f},  {80, -1.f},   {88, 0.45f}};
    for (const Case& c : kFloats)
        EXPECT_EQ(FloatAt(bytes, c.uOffset), c.fValue) << "offset " << c.uOffset;
    // All four bytes of the mark differ, so a file of the other byte order shows 0x33221100 here
    // and can be told apart.
    EXPECT_EQ(WordAt(bytes, 0), 0x00112233u);
    EXPECT_EQ(WordAt(bytes, 4), 1u);
    EXPECT_EQ(WordAt(bytes, 92), 0x800000u);
    EXPECT_EQ(WordAt(bytes, 96), 6u); // a wheel on the ground (bit 1) and braking (bit 2)
}

TEST(QorFxSnapshotTest, AValueThatIsNotANumberIsWrittenAsZeroSoTheFileReadsBack)
{
    QorFxSnapshot s = Sample();
    // Infinity is covered as well as NaN: x lands at offset 64 and z at 72. Read refuses values
    // that are not finite, so without the zeros the writer would produce a file that its own
    // reader rejects.
    s.vVelocityDir = {std::numeric_limits<float>::quiet_NaN(), 0.f, std::numeric_limits<float>::infinity()};
    const std::vector<uint8_t> bytes = Written(s);
    EXPECT_EQ(FloatAt(bytes, 64), 0.f);
    EXPECT_EQ(FloatAt(bytes, 72), 0.f);
    QorFxSnapshot read;
    EXPECT_EQ(0, read.Read(*TestSupport::FileOver(bytes)));
}

TEST(QorFxSnapshotTest, AFileReadsBackAsWrittenOnThisMachineAndOnOneOfTheOtherByteOrder)
{
    // A stored file checks the swapped path independently of Write. If it cannot be opened the
    // vector stays empty and the size check stops the test. The extra parentheses around the first
    // iterator keep the line from being parsed as a function declaration.
    std::ifstream in(QorTestSourcePath("/tests/fixtures/fx_snapshot_other_byte_order.bin"), std::ios::binary);
    const std::vector<uint8_t> other((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(other.size(), 100u);
    const std::vector<uint8_t> kFiles[] = {Written(Sample()), other};
    // Both files go through the same Read call with no hint about their order; the mark alone has
    // to decide it.
    for (const std::vector<uint8_t>& bytes : kFiles) {
        QorFxSnapshot read;
        EXPECT_EQ(0, read.Read(*TestSupport::FileOver(bytes)));
        ExpectSameAsSample(read);
    }
}

TEST(QorFxSnapshotTest, ADamagedFileIsRefusedWithALoggedErrorAndNothingApplied)
{
    const std::vector<uint8_t> good = Written(Sample());
    struct Case {
        const char* pName;
        size_t uSize;    // bytes kept of the good file
        // An offset of 100 means no word is put in, since it is never below uSize. "cut in the
        // inputs" thus keeps 50 good bytes and ends inside the first wheel's ground speed, at 48.
        size_t uOffset;  // a word put there (uSize > uOffset)
        uint32_t uWord;
        const char* pLogged;
    };
    const uint32_t uNaN = 0x7fc00000u, uInf = 0x7f800000u;
    // Each case damages one thing in an otherwise good file. The half swapped mark exchanges the
    // two 16-bit halves of 0x00112233, which is neither the mark nor its full reversal. The three
    // words that are not finite hit the first input, the last wheel's ground speed and the z of
    // the forward direction.
    const Case kCases[] = {
        {"mark of neither order", 100, 0, 0x00112234u, "byte-order mark"},
        {"mark half swapped", 100, 0, 0x22330011u, "byte-order mark"},
        {"version 2", 100, 4, 2u, "version"},
        {"version 0", 100, 4, 0u, "version"},
        {"empty file", 0, 100, 0u, "byte-order mark"},
        {"mark only", 4, 100, 0u, "version"},
        {"cut in the inputs", 50, 100, 0u, "inputs"},
        {"flags missing", 96, 100, 0u, "flags"},
        {"speed not a number", 100, 8, uNaN, "finite"},
        {"rim speed infinite", 100, 60, uInf, "finite"},
        {"forward direction not a number", 100, 84, uNaN, "finite"},
        {"unknown flag bit", 100, 96, 0x8u, "flag"},
        {"flags all set", 100, 96, 0xffffffffu, "flag"},
    };
    for (const Case& c : kCases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.uSize));
        if (c.uOffset < c.uSize)
            std::memcpy(bytes.data() + c.uOffset, &c.uWord, 4);
        QorFxSnapshot read;
        // These values match neither the file (63.5, 0x800000, true) nor, for the speed, the
        // default of 0, so a partly applied file would show. The flag cases fail on the very last
        // word, so Read must not store any input before the whole file has passed.
        read.fSpeedKmh = 12.f;
        read.uMaterialWord = 3u;
        read.bBraking = false;
        LogCapture log;
        // The return code is the same for every kind of damage; only the logged text tells which
        // check refused the file.
        EXPECT_EQ(0x10000, read.Read(*TestSupport::FileOver(bytes))) << c.pName;
        EXPECT_TRUE(log.Contains(c.pLogged, Brenmor::Core::LOG_ERROR)) << c.pName;
        EXPECT_EQ(read.fSpeedKmh, 12.f) << c.pName;
        EXPECT_EQ(read.uMaterialWord, 3u) << c.pName;
        EXPECT_FALSE(read.bBraking) << c.pName;
    }
}

TEST(QorFxSnapshotTest, AWholeFileIsWrittenIntoItsNewFolderAndReadBack)
{
    namespace fs = std::filesystem;
    const fs::path root = TestSupport::TempFolder() / "qor_fx_snapshot_files";
    fs::remove_all(root);
    fs::create_directories(root);
    auto* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    pFiles->Mount("COMMON:/", root.string());

    // Only the root exists so far, so WriteFile has to create FXSnapshots itself.
    EXPECT_EQ(0, Sample().WriteFile("COMMON:/FXSnapshots/Snapshot_1.BIN"));
    EXPECT_EQ(fs::file_size(root / "FXSnapshots" / "Snapshot_1.BIN"), 100u);
    QorFxSnapshot read;
    EXPECT_EQ(0, read.ReadFile("COMMON:/FXSnapshots/Snapshot_1.BIN"));
    ExpectSameAsSample(read);

    // Snapshot_2 was never written. The logged error must name the file, and the object must keep
    // its default speed of 0.
    QorFxSnapshot missing;
    LogCapture log;
    EXPECT_NE(0, missing.ReadFile("COMMON:/FXSnapshots/Snapshot_2.BIN"));
    EXPECT_TRUE(log.Contains("Snapshot_2.BIN", Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(missing.fSpeedKmh, 0.f);

    // a file where the folder should be: the folder cannot be made
    std::ofstream(root / "Blocked").put('x');
    EXPECT_EQ(0x10000, Sample().WriteFile("COMMON:/Blocked/Snapshot_1.BIN"));
    Brenmor::Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}

} // namespace
