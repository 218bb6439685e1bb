#include "platform/files/FileSystemController.h"
#include "platform/files/MemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

using namespace Brenmor;
using namespace Brenmor::Core;

TEST(VirtualFile, ByteSwappedReads)
{
    // the same words written big-endian
    const uint8_t bytes[] = {0x00, 0x11, 0x22, 0x33, 0x12, 0x34, 0x3f, 0x80, 0x00, 0x00, 0xAB};
    StrongPtr<MemoryFile> file;
    ASSERT_EQ(MemoryFile::CreateReadOnly(bytes, sizeof(bytes), file), 0);

    uint32_t uMark = 0;
    ASSERT_EQ(file->Read(uMark), 0);
    EXPECT_EQ(uMark, 0x33221100u); // read on a little-endian host
    ASSERT_EQ(file->Seek(0), 0);
    file->FlipByteSwap();
    ASSERT_EQ(file->Read(uMark), 0);
    EXPECT_EQ(uMark, 0x00112233u);
    uint16_t uHalf = 0;
    ASSERT_EQ(file->Read(uHalf), 0);
    EXPECT_EQ(uHalf, 0x1234u);
    float fValue = 0.f;
    ASSERT_EQ(file->Read(fValue), 0);
    EXPECT_EQ(fValue, 1.0f);
    uint8_t uByte = 0;
    ASSERT_EQ(file->Read(uByte), 0); // 8-bit reads never swap
    EXPECT_EQ(uByte, 0xABu);
    EXPECT_TRUE(file->IsAtEnd());

    // swapped arrays: every unit on its own
    ASSERT_EQ(file->Seek(0), 0);
    uint16_t halves[2] = {};
    uint32_t uRead = 0;
    ASSERT_EQ(file->Read16(halves, sizeof(halves), &uRead), 0);
    EXPECT_EQ(uRead, 4u);
    EXPECT_EQ(halves[0], 0x0011u);
    EXPECT_EQ(halves[1], 0x2233u);
    EXPECT_NE(file->Read32(halves, 3), 0); // not a whole number of units
}

TEST(VirtualFile, WriteWithSwapReadsBack)
{
    StrongPtr<MemoryFile> file(new MemoryFile());
    file->SetByteSwap(true);
    ASSERT_EQ(file->Write(uint32_t(0x00112233)), 0);
    ASSERT_EQ(file->Write(int16_t(-2)), 0);
    ASSERT_EQ(file->Write(std::string("QorVehicle")), 0);
    ASSERT_EQ(file->Write(true), 0);
    EXPECT_EQ(file->GetData()[0], 0x00); // stored big-endian
    EXPECT_EQ(file->GetData()[3], 0x33);

    ASSERT_EQ(file->Seek(0), 0);
    uint32_t uMark = 0;
    int16_t iHalf = 0;
    std::string sName;
    bool bFlag = false;
    ASSERT_EQ(file->Read(uMark), 0);
    ASSERT_EQ(file->Read(iHalf), 0);
    ASSERT_EQ(file->Read(sName), 0);
    ASSERT_EQ(file->Read(bFlag), 0);
    EXPECT_EQ(uMark, 0x00112233u);
    EXPECT_EQ(iHalf, -2);
    EXPECT_EQ(sName, "QorVehicle");
    EXPECT_TRUE(bFlag);
}

TEST(MemoryFile, BoundsAreEnforced)
{
    uint8_t buffer[8] = {};
    StrongPtr<MemoryFile> file;
    EXPECT_NE(MemoryFile::Create(nullptr, 8, 0, file), 0);
    EXPECT_NE(MemoryFile::Create(buffer, 8, 9, file), 0);
    EXPECT_FALSE(file);
    ASSERT_EQ(MemoryFile::Create(buffer, 8, 8, file), 0); // a buffer already full is a whole file
    EXPECT_EQ(file->GetSize(), 8u);
    ASSERT_EQ(MemoryFile::Create(buffer, 8, 0, file), 0);

    const uint32_t words[2] = {1, 2};
    uint32_t uWritten = 99;
    ASSERT_EQ(file->Write32(words, 8, &uWritten), 0); // exactly the capacity
    EXPECT_EQ(uWritten, 8u);
    EXPECT_EQ(file->GetSize(), 8u);
    EXPECT_NE(file->Write(uint8_t(1)), 0); // one byte more is refused
    EXPECT_EQ(file->GetSize(), 8u);

    ASSERT_EQ(file->Seek(6), 0);
    uint32_t uValue = 0xDEADBEEF;
    uint32_t uRead = 99;
    EXPECT_NE(file->Read32(&uValue, 4, &uRead), 0); // 2 bytes left: nothing is read
    EXPECT_EQ(uValue, 0xDEADBEEFu);
    EXPECT_EQ(uRead, 0u);
    EXPECT_EQ(file->GetPosition(), 6u);
    EXPECT_NE(file->Seek(9), 0);
    EXPECT_EQ(file->GetPosition(), 6u);

    // a damaged string length is refused without moving
    StrongPtr<MemoryFile> strings(new MemoryFile());
    ASSERT_EQ(strings->Write(uint32_t(1000)), 0);
    ASSERT_EQ(strings->Write8("abc", 3), 0);
    ASSERT_EQ(strings->Seek(0), 0);
    std::string sText = "kept";
    EXPECT_NE(strings->Read(sText), 0);
    EXPECT_EQ(sText, "kept");
    EXPECT_EQ(strings->GetPosition(), 0u);

    StrongPtr<MemoryFile> readOnly;
    ASSERT_EQ(MemoryFile::CreateReadOnly(buffer, 8, readOnly), 0);
    EXPECT_NE(readOnly->Write(uint8_t(1)), 0);
}

// The content handed over as the caller's bytes: exactly the written bytes (a write after a
// seek back overwrites, it does not add), the file left empty; a file over a caller's
// buffer gives a copy and leaves that buffer alone.
TEST(MemoryFile, TakeBytesHandsOverTheContentAndEmptiesTheFile)
{
    StrongPtr<MemoryFile> owned(new MemoryFile());
    const uint8_t first[] = {1, 2, 3, 4, 5};
    const uint8_t patch[] = {9, 8};
    ASSERT_EQ(owned->Write8(first, sizeof(first)), 0);
    ASSERT_EQ(owned->Seek(1), 0);
    ASSERT_EQ(owned->Write8(patch, sizeof(patch)), 0);
    EXPECT_EQ(owned->TakeBytes(), (std::vector<uint8_t>{1, 9, 8, 4, 5}));
    EXPECT_EQ(owned->GetSize(), 0u);
    EXPECT_EQ(owned->GetPosition(), 0u);
    EXPECT_TRUE(owned->TakeBytes().empty());
    ASSERT_EQ(owned->Write8(patch, sizeof(patch)), 0) << "the file is usable again";
    EXPECT_EQ(owned->TakeBytes(), (std::vector<uint8_t>{9, 8}));

    uint8_t buffer[6] = {7, 7, 7, 0, 0, 0};
    StrongPtr<MemoryFile> external;
    ASSERT_EQ(MemoryFile::Create(buffer, sizeof(buffer), 3, external), 0);
    EXPECT_EQ(external->TakeBytes(), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(external->GetSize(), 0u);
    EXPECT_EQ(buffer[0], 7);

    // a file made from bytes starts with its own copy of them: the source changed after
    // does not reach it
    uint8_t source[3] = {4, 5, 6};
    StrongPtr<MemoryFile> copied(new MemoryFile(source, sizeof(source)));
    source[0] = 0;
    EXPECT_EQ(copied->GetSize(), 3u);
    EXPECT_EQ(copied->TakeBytes(), (std::vector<uint8_t>{4, 5, 6}));
}

TEST(VirtualFile, DiskFileThroughTheController)
{
    const std::filesystem::path root = std::filesystem::current_path() / "disk_file_scratch";
    std::filesystem::remove_all(root);
    FileSystemController::ResetInstance();
    FileSystemController* pFs = FileSystemController::GetInstance();
    pFs->SetDataRoot(root.string());

    StrongPtr<VirtualFile> file;
    ASSERT_EQ(pFs->NewFile("COMMON:/FXSnapshots/Snapshot_1.BIN", file), 0);
    ASSERT_EQ(file->Write(uint32_t(0x00112233)), 0);
    ASSERT_EQ(file->Write(1.5f), 0);
    file = nullptr;

    ASSERT_EQ(pFs->OpenFile("common:/fxsnapshots/snapshot_1.bin", file, -1, true, false), 0);
    EXPECT_EQ(file->GetSize(), 8u);
    EXPECT_FALSE(file->CanWrite());
    uint32_t uMark = 0;
    float fValue = 0.f;
    ASSERT_EQ(file->Read(uMark), 0);
    ASSERT_EQ(file->Read(fValue), 0);
    EXPECT_EQ(uMark, 0x00112233u);
    EXPECT_EQ(fValue, 1.5f);
    uint32_t uMore = 7;
    EXPECT_NE(file->Read(uMore), 0); // end of file
    EXPECT_EQ(uMore, 7u);
    EXPECT_NE(file->Write(uint8_t(0)), 0); // opened for reading
    file = nullptr;

    ASSERT_EQ(pFs->NewFile("COMMON:/FXSnapshots/Snapshot_1.BIN", file, true), 0); // append
    ASSERT_EQ(file->Write(uint32_t(5)), 0);
    file = nullptr;
    std::string sContent;
    ASSERT_EQ(pFs->ReadWholeFile("COMMON:/FXSnapshots/Snapshot_1.BIN", sContent), 0);
    EXPECT_EQ(sContent.size(), 12u);

    FileSystemController::ResetInstance();
    std::filesystem::remove_all(root);
}
