// The bin replay file over a small car of real recorded elements (a driver stand-in, the
// chassis, the exhaust flames) and a ghost chassis: what is written reads back equal in
// either byte order, damaged files are refused and leave no recording, a ghost takes only
// the chassis block, and the debug save writes only a real recording, into a new folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "game/vehicle/fx/QorVehicleMuzzleReplayable.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/MemoryFile.h"
#include "platform/input/InputManager.h"
#include "platform/math/Half.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Brenmor::Core::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// A recorded element that samples a value of the recording time at every physics sample,
// and notes the manager's version each time it reads its block.
template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
class RecordedElement : public QorReplayableElement<T, Interp> {
public:
    // The element takes its values from a function of time instead of a running vehicle, so a test
    // can work out the expected point for any sample.
    RecordedElement(int iPriority, std::function<T(float)> make) : m_iPriority(iPriority), m_make(std::move(make)) {}
    // Frames add nothing, so the number of points depends on the physics steps alone.
    void RecordFrame(float) override {}
    void RecordPhysicsStep(float fTimeMs) override
    {
        // The tracks of one element all get the same point. The base class depends on the template
        // arguments, so its members need this-> to be found.
        for (auto& track : this->m_Tracks)
            track.AddPoint(m_make(fTimeMs), fTimeMs);
    }
    int GetPriority() override { return m_iPriority; }
    int Serialize(StrongPtr<Core::VirtualFile>& pFile, bool bRead) override
    {
        // The version is noted before the block is read, through the singleton, so the list shows
        // what an element sees during the load itself. Writes add no entry.
        if (bRead)
            m_readVersions.push_back(QorReplayManager::s_pSingletonInstance->GetVersion());
        // The real serializer does the reading and writing, so the bytes under test have the
        // game's own block layout.
        return QorReplayableElement<T, Interp>::Serialize(pFile, bRead);
    }
    // Gives -1 when there are no tracks, which keeps a missing track apart from an empty one that
    // gives 0.
    int Points() const { return this->m_Tracks.empty() ? -1 : this->m_Tracks[0].GetNbPoints(); }

    std::vector<int> m_readVersions;

private:
    int m_iPriority;
    std::function<T(float)> m_make;
};

using Car = RecordedElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>;
using Driver = RecordedElement<Math::Vector3>;
using Flames = RecordedElement<QorVehicleMuzzleReplayable>;

// The position moves with time while the rotation and the last two values stay fixed. At 400 ms
// the car is at (4, 1, -8), at 600 ms at (6, 1, -12).
QorVehicleReplayable CarAt(float fTimeMs)
{
    return QorVehicleReplayable::Make(Math::Vector3(fTimeMs / 100.f, 1.f, -fTimeMs / 50.f),
                                      Math::Quaternion(0.f, 0.f, 0.f, 1.f), 0.25f, 0.5f);
}

Bytes BytesOf(const StrongPtr<Core::VirtualFile>& file)
{
    // The cast is unchecked, so the file passed in must really be a MemoryFile, as the one made in
    // Written is.
    const auto* pMemory = static_cast<const Core::MemoryFile*>(file.Get());
    return Bytes(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
}

StrongPtr<Core::VirtualFile> FileOf(const Bytes& bytes)
{
    return StrongPtr<Core::VirtualFile>(new Core::MemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Overwrites bytes in this machine's order and never grows the buffer, so the caller must keep
// uOffset plus the size of V within it. The type of the value decides how many bytes change, which
// is why the callers spell out int32_t and uint32_t.
template <class V>
void Put(Bytes& bytes, size_t uOffset, V value)
{
    std::memcpy(bytes.data() + uOffset, &value, sizeof(V));
}

// Returns the first match, or npos when there is none. "QorVehicle" is also the start of
// "QorVehicleMuzzle", so a search for the chassis finds its own block only because that block
// comes before the flames.
size_t Find(const Bytes& bytes, const std::string& sText)
{
    const auto it = std::search(bytes.begin(), bytes.end(), sText.begin(), sText.end());
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

// Record fills the three player elements, Written turns them into bytes, a test may damage those
// bytes, and FileOf hands them back to the manager for loading. The ghost has the chassis's name
// and priority but is registered as an extra element, so it is not counted among the file's three
// blocks.
class BinReplayFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pManager = TestSupport::CreateReplayManager();
        ASSERT_NE(m_pManager.Get(), nullptr);
        // registered out of priority order: the file orders them
        Register(m_flames, "QorVehicleMuzzle", false);
        Register(m_car, "QorVehicle", false);
        Register(m_driver, "QorPilotAnim", false);
        Register(m_ghost, "QorVehicle", true);
        m_pManager->SetGhostLength(5000.f);
        m_pManager->AllocateRecordingMemory();
    }
    void TearDown() override
    {
        // The manager is told to forget the elements while both still exist, since the elements
        // are members of this fixture. Some tests unregister them earlier, so this may be the
        // second call for the same element.
        for (QorReplayableInterface* p : std::initializer_list<QorReplayableInterface*>{&m_flames, &m_car, &m_driver, &m_ghost})
            m_pManager->UnregisterElement(p);
        m_pManager = nullptr;
        // The static pointer outlives the fixture, so it is cleared for the next test's manager.
        QorReplayManager::s_pSingletonInstance = nullptr;
    }

    template <class E>
    void Register(E& element, const char* pName, bool bExtra)
    {
        // One track for each element is what lets the tests index track 0 directly. The ghost test
        // also calls the element's own Register again to change its name.
        element.Register(pName, 1, bExtra);
        element.SetTrackCount(1);
    }
    QorReplayManager& Manager() { return *m_pManager; }

    // iSteps physics steps recorded (a sample every 20th, from step 0).
    void Record(int iSteps)
    {
        // A step lasts 10 ms and steps 0, 20, 40 and so on are sampled. So 61 steps give four
        // points and a length of 600 ms, 41 give three, 21 give two, and a single step gives one
        // point and a length of 0.
        Manager().StartRecord();
        for (int i = 0; i < iSteps; ++i)
            Manager().Record_AfterPhysicsStep();
        Manager().StopRecord();
    }
    Bytes Written(bool bSwap = false)
    {
        StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
        // The swap must be set before anything is written, as it decides the byte order of the
        // whole file.
        file->SetByteSwap(bSwap);
        EXPECT_EQ(Manager().Serialize(file, false), 0);
        return BytesOf(file);
    }
    // A level ready again: no recording, every track reserved anew.
    void FreshLevel()
    {
        // The order matters: clearing drops the points, and the allocation then prepares empty
        // tracks for the next load or recording.
        Manager().ClearRecording();
        Manager().AllocateRecordingMemory();
    }
    // Leaves the ghost out, as its points do not come from the player's recording. A missing track
    // counts as -1 and so fails the check too.
    bool NoPointAnywhere() const { return m_flames.Points() == 0 && m_car.Points() == 0 && m_driver.Points() == 0; }

public:
    StrongPtr<QorReplayManager> m_pManager;
    // At the samples 0, 200, 400 and 600 ms the trigger bits are 0, 1, 1, 1 and the speed is 0,
    // 20, 40, 60. The values change between samples, so a mixed-up order would show when the file
    // is written again.
    Flames m_flames{16, [](float t) {
                        QorVehicleMuzzleReplayable r;
                        r.m_uGear = 3;
                        r.m_uTriggers = t > 100.f ? 1 : 0;
                        r.m_hSpeed = Math::FloatToHalf(t / 10.f);
                        return r;
                    }};
    Car m_car{12, CarAt};
    Driver m_driver{6, [](float t) { return Math::Vector3(t, -t, 0.5f); }};
    Car m_ghost{12, CarAt};
};

} // namespace

TEST_F(BinReplayFileTest, WhatIsWrittenReadsBackEqualInEitherByteOrder)
{
    Record(61); // samples at 0, 200, 400, 600 ms
    ASSERT_EQ(m_car.Points(), 4);
    const Bytes native = Written();
    // the header as this machine writes it, then the blocks in ascending priority
    ASSERT_GT(native.size(), 24u);
    // The mark is 0x00112233 stored with its low byte first, so this check expects a little-endian
    // machine.
    EXPECT_EQ(Bytes(native.begin(), native.begin() + 4), (Bytes{0x33, 0x22, 0x11, 0x00}));
    int32_t iVersion;
    float fLength, fInterval;
    uint32_t uCount, uFirstName;
    // The header is read by fixed offsets: mark at 0, version at 4, length in milliseconds at 8,
    // sample interval in seconds at 12, element count at 16. The first block starts at 20 with the
    // length of its name, and the name follows at 24; QorPilotAnim has 12 letters and so ends at
    // 36.
    std::memcpy(&iVersion, &native[4], 4);
    std::memcpy(&fLength, &native[8], 4);
    std::memcpy(&fInterval, &native[12], 4);
    std::memcpy(&uCount, &native[16], 4);
    std::memcpy(&uFirstName, &native[20], 4);
    EXPECT_EQ(iVersion, 4);
    EXPECT_EQ(fLength, 600.f);
    EXPECT_EQ(fInterval, 0.2f);
    EXPECT_EQ(uCount, 3u);
    EXPECT_EQ(uFirstName, 12u);
    EXPECT_EQ(std::string(native.begin() + 24, native.begin() + 36), "QorPilotAnim");
    // Were the flames written first, both searches would stop at the same place and this would
    // fail.
    EXPECT_LT(Find(native, "QorVehicle"), Find(native, "QorVehicleMuzzle"));

    const Bytes swapped = Written(true);
    ASSERT_EQ(swapped.size(), native.size());
    EXPECT_EQ(Bytes(swapped.begin(), swapped.begin() + 4), (Bytes{0x00, 0x11, 0x22, 0x33}));

    struct Case {
        const char* pName;
        const Bytes* pFile;
    };
    for (const Case& c : {Case{"this byte order", &native}, Case{"the other byte order", &swapped}}) {
        FreshLevel();
        ASSERT_TRUE(NoPointAnywhere());
        StrongPtr<Core::VirtualFile> file = FileOf(*c.pFile);
        ASSERT_EQ(Manager().Serialize(file, true), 0) << c.pName;
        // Stopping short of the end would mean that a block was read with the wrong size.
        EXPECT_TRUE(file->IsAtEnd()) << c.pName;
        EXPECT_EQ(Manager().GetRecordedLength(), 600.f) << c.pName;
        EXPECT_EQ(Manager().GetSampleInterval(), 0.2f) << c.pName;
        ASSERT_EQ(m_car.Points(), 4) << c.pName;
        EXPECT_EQ(m_car.GetTracks()[0].GetTime(3), 600.f) << c.pName;
        EXPECT_EQ(m_car.GetTracks()[0].GetPoint(3).m_vPosition.z, -12.f) << c.pName;
        EXPECT_EQ(m_driver.GetTracks()[0].GetPoint(2), Math::Vector3(400.f, -400.f, 0.5f)) << c.pName;
        // Both files must give the native bytes again, also the swapped one. This compares every
        // written field at once, including those not checked one by one above.
        EXPECT_EQ(Written(), native) << c.pName << ": written again, the same bytes";
    }
}

TEST_F(BinReplayFileTest, AVersionThreeFileIsReadAndItsElementsSeeTheVersion)
{
    Record(41);
    Bytes bytes = Written();
    // Only the version field changes; the blocks stay as the version 4 write made them.
    Put(bytes, 4, int32_t{3});
    FreshLevel();
    m_car.m_readVersions.clear();
    StrongPtr<Core::VirtualFile> file = FileOf(bytes);
    ASSERT_EQ(Manager().Serialize(file, true), 0);
    EXPECT_EQ(Manager().GetVersion(), 3);
    // One entry means that the chassis read its block once, and its value that the file's version
    // was already set by then.
    EXPECT_EQ(m_car.m_readVersions, std::vector<int>{3});
    EXPECT_EQ(m_car.Points(), 3);
    Written();
    EXPECT_EQ(Manager().GetVersion(), 4) << "a write is always version 4";
}

TEST_F(BinReplayFileTest, ADamagedFileIsRefusedAndLeavesNoRecording)
{
    Record(61);
    const Bytes good = Written();
    // The flames have the highest priority, so theirs is the last block. Damage there comes after
    // the driver and the chassis have been read.
    const size_t uFlamesName = Find(good, "QorVehicleMuzzle");
    ASSERT_NE(uFlamesName, std::string::npos);
    const float fNaN = std::nanf("");
    struct Case {
        const char* pName;
        std::function<void(Bytes&)> damage;
        const char* pLogged;
    };
    // Each case breaks one field of a good file. The half swapped mark has the bytes exchanged
    // inside each 16-bit half, which fits neither order. An interval of 0.01 s is a usable number
    // but not the manager's 0.2 s. Letter 3 of the flames' name is its V, hence QorXehicleMuzzle.
    // The damage to the last block checks that points already read from earlier blocks are dropped
    // again.
    const Case kCases[] = {
        {"mark neither order", [](Bytes& b) { Put(b, 0, uint32_t{0x00112234}); }, "Byte-order mark 0x00112234"},
        {"mark half swapped", [](Bytes& b) { Put(b, 0, uint32_t{0x11003322}); }, "Byte-order mark 0x11003322"},
        {"version 5", [](Bytes& b) { Put(b, 4, int32_t{5}); }, "Invalid bin replay version. Found 5, expected 4"},
        {"version 2", [](Bytes& b) { Put(b, 4, int32_t{2}); }, "Invalid bin replay version. Found 2, expected 4"},
        {"negative length", [](Bytes& b) { Put(b, 8, -200.f); }, "Recorded length -200 ms"},
        {"length not a number", [fNaN](Bytes& b) { Put(b, 8, fNaN); }, "Recorded length nan ms"},
        {"length past the limit", [](Bytes& b) { Put(b, 8, 600200.f); }, "Recorded length 600200 ms"},
        {"sample interval 0", [](Bytes& b) { Put(b, 12, 0.f); }, "Sample interval 0 s"},
        {"sample interval infinite", [](Bytes& b) { Put(b, 12, INFINITY); }, "Sample interval inf s"},
        {"another sample interval", [](Bytes& b) { Put(b, 12, 0.01f); }, "Sample interval 0.01 s"},
        {"one element fewer", [](Bytes& b) { Put(b, 16, uint32_t{2}); }, "The file holds 2 elements, 3 are registered"},
        {"one element more", [](Bytes& b) { Put(b, 16, uint32_t{4}); }, "The file holds 4 elements, 3 are registered"},
        {"the last block's name", [uFlamesName](Bytes& b) { b[uFlamesName + 3] = 'X'; },
         "The block belongs to \"QorXehicleMuzzle\""},
        {"cut in the header", [](Bytes& b) { b.resize(10); }, "The file ends inside its header"},
        {"cut before the mark", [](Bytes& b) { b.resize(3); }, "The file ends before its byte-order mark"},
        {"cut in the last block", [](Bytes& b) { b.resize(b.size() - 3); }, "cannot be read"},
    };
    for (const Case& c : kCases) {
        FreshLevel();
        // These 41 steps leave 400 ms in memory, so the zero length below shows that a failed load
        // drops the old recording too.
        Record(41); // a recording in use before the bad file comes
        ASSERT_GT(Manager().GetRecordedLength(), 0.f);
        Bytes bytes = good;
        c.damage(bytes);
        // A capture of its own for each case keeps an earlier case's message from passing for this
        // one.
        LogCapture log;
        StrongPtr<Core::VirtualFile> file = FileOf(bytes);
        EXPECT_NE(Manager().Serialize(file, true), 0) << c.pName;
        EXPECT_TRUE(log.Contains(c.pLogged, Core::LOG_ERROR)) << c.pName;
        EXPECT_TRUE(NoPointAnywhere()) << c.pName << ": no track keeps a point, read or recorded";
        EXPECT_EQ(Manager().GetRecordedLength(), 0.f) << c.pName;
        // A version or interval taken from the bad file must not stay behind in the manager.
        EXPECT_EQ(Manager().GetVersion(), 4) << c.pName;
        EXPECT_EQ(Manager().GetSampleInterval(), 0.2f) << c.pName;
    }
}

TEST_F(BinReplayFileTest, AReplayIsReadOnlyWhileIdle)
{
    Record(41);
    const Bytes bytes = Written();
    Manager().StartReplay();
    LogCapture log;
    StrongPtr<Core::VirtualFile> file = FileOf(bytes);
    // The bytes are good, so the manager's state is the one reason to refuse. Unlike a damaged
    // file, this refusal leaves the tracks alone, because the replay is still using them.
    EXPECT_NE(Manager().Serialize(file, true), 0);
    EXPECT_TRUE(log.Contains("only while the manager is idle", Core::LOG_ERROR));
    EXPECT_EQ(m_car.Points(), 3) << "the replay playing keeps its tracks";
    Manager().StopReplay();
}

TEST_F(BinReplayFileTest, AGhostTakesOnlyTheChassisBlockAndSkipsTheOthers)
{
    Record(61);
    const Bytes bytes = Written(true); // from a machine of the other byte order
    // A block begins with the four bytes of its name's length, so the block starts 4 before the
    // name.
    const size_t uFlamesBlock = Find(bytes, "QorVehicleMuzzle") - 4;
    // the player's own recording, shorter, stays as it is
    FreshLevel();
    // 21 steps give samples at 0 and 200 ms. Two points here against four in the file make any
    // mix-up of the two visible.
    Record(21);
    ASSERT_EQ(m_driver.Points(), 2);
    m_car.m_readVersions.clear();

    StrongPtr<Core::VirtualFile> file = FileOf(bytes);
    ASSERT_EQ(Manager().LoadGhost(file), 0);
    // The driver's block comes first and has to be skipped to reach the chassis; the flames after
    // it are never touched.
    EXPECT_EQ(file->GetPosition(), uFlamesBlock) << "read up to the chassis block's end, no further";
    ASSERT_EQ(m_ghost.Points(), 4);
    // Point 2 is the sample at 400 ms: 400 / 100 = 4 and -400 / 50 = -8.
    EXPECT_EQ(m_ghost.GetTracks()[0].GetPoint(2).m_vPosition, Math::Vector3(4.f, 1.f, -8.f));
    EXPECT_EQ(m_ghost.GetTracks()[0].GetPoint(2).Damage(), 0.5f);
    EXPECT_TRUE(m_car.m_readVersions.empty()) << "the player's chassis reads nothing";
    EXPECT_EQ(m_driver.Points(), 2);
    EXPECT_EQ(m_car.Points(), 2);
    EXPECT_EQ(m_flames.Points(), 2);
}

TEST_F(BinReplayFileTest, AGhostFileThatDoesNotFitLeavesNoGhost)
{
    Record(61);
    const Bytes good = Written();
    struct Case {
        const char* pName;
        std::function<void(Bytes&)> damage;
        std::function<void(BinReplayFileTest&)> level;
        const char* pLogged;
    };
    // Byte 24 is the first letter of the driver's name: a block that the ghost skips still has its
    // name checked. Cutting 10 bytes before the flames' name removes the 4 bytes of the name's
    // length and the last 6 bytes of the chassis block. The last case renames the player's chassis
    // instead of damaging bytes.
    const Case kCases[] = {
        {"bad mark", [](Bytes& b) { Put(b, 0, uint32_t{0x01020304}); }, nullptr, "Byte-order mark 0x01020304"},
        {"version 7", [](Bytes& b) { Put(b, 4, int32_t{7}); }, nullptr, "Invalid bin replay version. Found 7"},
        {"the driver block's name", [](Bytes& b) { b[24] = 'X'; }, nullptr, "The block belongs to \"XorPilotAnim\""},
        {"the chassis block cut", [](Bytes& b) { b.resize(Find(b, "QorVehicleMuzzle") - 10); }, nullptr,
         "cannot be read"},
        {"no chassis on either side", nullptr,
         [](BinReplayFileTest& t) { t.m_car.Register("QorVehicleX", 1, false); },
         "No \"QorVehicle\" element is registered"},
    };
    for (const Case& c : kCases) {
        // a ghost loaded before, to see it go
        FreshLevel();
        StrongPtr<Core::VirtualFile> first = FileOf(good);
        ASSERT_EQ(Manager().LoadGhost(first), 0) << c.pName;
        ASSERT_EQ(m_ghost.Points(), 4) << c.pName;
        // The rename must come before the file is written below. The names in the file and in the
        // manager then agree, and the missing chassis is what remains to fail.
        if (c.level)
            c.level(*this);
        Bytes bytes = good;
        if (c.damage)
            c.damage(bytes);
        else
            bytes = Written(); // the writer had the same elements
        LogCapture log;
        StrongPtr<Core::VirtualFile> file = FileOf(bytes);
        EXPECT_NE(Manager().LoadGhost(file), 0) << c.pName;
        EXPECT_TRUE(log.Contains(c.pLogged, Core::LOG_ERROR)) << c.pName;
        // The ghost loaded at the top of the loop must be gone, not left running in place of the
        // one that failed.
        EXPECT_EQ(m_ghost.Points(), 0) << c.pName;
        EXPECT_EQ(Manager().GetVersion(), 4) << c.pName;
        // Restores the name, since the next case begins by loading a good ghost and needs a
        // chassis called QorVehicle.
        m_car.Register("QorVehicle", 1, false);
    }
}

TEST_F(BinReplayFileTest, AGhostNeedsAGhostCarAndRecordedElements)
{
    Record(61);
    const Bytes good = Written();
    Manager().UnregisterElement(&m_ghost);
    LogCapture log;
    StrongPtr<Core::VirtualFile> file = FileOf(good);
    EXPECT_EQ(Manager().LoadGhost(file), 0x10000);
    EXPECT_TRUE(log.Contains("No ghost car is registered", Core::LOG_ERROR));
    // Without a ghost car the load gives up before reading a byte.
    EXPECT_EQ(file->GetPosition(), 0u);

    // The ghost is put back first, so the missing player elements are now the reason for the
    // failure.
    Manager().RegisterElement(&m_ghost, true);
    for (QorReplayableInterface* p : std::initializer_list<QorReplayableInterface*>{&m_flames, &m_car, &m_driver})
        Manager().UnregisterElement(p);
    StrongPtr<Core::VirtualFile> again = FileOf(good);
    EXPECT_EQ(Manager().LoadGhost(again), 0x10000);
    EXPECT_TRUE(log.Contains("No recorded element is registered", Core::LOG_ERROR));
}

TEST_F(BinReplayFileTest, TheDebugSaveWritesOnlyARecordingIntoItsNewFolderAndLoadsItBack)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "qor_bin_replay_files";
    fs::remove_all(root);
    fs::create_directories(root);
    // COMMON:/ now stands for the temporary folder, so sPath and host name the same file, one for
    // the game and one for the test.
    Core::FileSystemController::GetInstance()->Mount("COMMON:/", root.string());
    const std::string sPath = "COMMON:/Replay/SS01/SS01_00.BIN";
    const fs::path host = root / "Replay" / "SS01" / "SS01_00.BIN";

    struct Case {
        const char* pName;
        int iSteps;          // recorded before the save (0: none)
        bool bRecording;     // still recording at the save
        const char* pPath;
        bool bWritten;
    };
    // Having nothing to save is no error: every case returns 0 and the disk tells them apart. The
    // written case must stay last, because each turn removes the folder and the checks after the
    // loop read the file it leaves.
    const Case kCases[] = {
        {"idle without a recording", 0, false, sPath.c_str(), false},
        {"a recording of one sample (0 ms)", 1, false, sPath.c_str(), false},
        {"still recording", 61, true, sPath.c_str(), false},
        {"no name", 61, false, "", false},
        {"a recording", 61, false, sPath.c_str(), true},
    };
    for (const Case& c : kCases) {
        FreshLevel();
        fs::remove_all(root / "Replay");
        // Record would stop the recording at its end, so this case runs the steps itself and is
        // still recording when the save is asked for.
        if (c.bRecording) {
            Manager().StartRecord();
            for (int i = 0; i < c.iSteps; ++i)
                Manager().Record_AfterPhysicsStep();
        } else if (c.iSteps > 0) {
            Record(c.iSteps);
        }
        EXPECT_EQ(Manager().SaveReplayFile(c.pPath), 0) << c.pName;
        EXPECT_EQ(fs::exists(host), c.bWritten) << c.pName;
        EXPECT_EQ(fs::exists(root / "Replay"), c.bWritten) << c.pName << ": the folder only for a file";
        Manager().StopRecord();
    }
    std::ifstream in(host, std::ios::binary);
    const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The manager still holds the last case's recording, so writing it to memory must give the
    // file's bytes.
    EXPECT_EQ(saved, Written());

    FreshLevel();
    // An empty path counts as no request: success, with nothing loaded.
    EXPECT_EQ(Manager().LoadReplayFile(""), 0);
    EXPECT_EQ(Manager().GetRecordedLength(), 0.f);
    Core::FileSystemController::GetInstance()->EnableOpenFileLogging(true);
    EXPECT_EQ(Manager().LoadReplayFile(sPath), 0);
    EXPECT_TRUE(Core::FileSystemController::GetInstance()->GetOpenFileLog().empty())
        << "a replay is not listed among the level's files";
    // The load must leave the logging switch as it found it, even though its own file is kept out
    // of the log.
    EXPECT_TRUE(Core::FileSystemController::GetInstance()->IsOpenFileLoggingEnabled());
    EXPECT_EQ(Manager().GetRecordedLength(), 600.f);
    EXPECT_EQ(m_car.Points(), 4);
    {
        LogCapture log;
        EXPECT_NE(Manager().LoadReplayFile("COMMON:/Replay/SS01/SS01_01.BIN"), 0);
        EXPECT_TRUE(log.Contains("Cannot open COMMON:/Replay/SS01/SS01_01.BIN", Core::LOG_ERROR));
    }

    // a file where the folder should be: the folder cannot be made
    fs::remove_all(root / "Replay");
    // A plain file called Replay takes the folder's name, so creating the folder fails on the
    // host.
    std::ofstream(root / "Replay") << "x";
    {
        LogCapture log;
        EXPECT_EQ(Manager().SaveReplayFile(sPath), 0x10000);
        EXPECT_TRUE(log.Contains("Cannot create folder COMMON:/Replay/SS01", Core::LOG_ERROR));
        EXPECT_FALSE(log.Contains("Cannot create file")) << "no file is tried without its folder";
    }

    // The file system is shared by the whole process, so its mount is dropped before the folder
    // behind it goes.
    Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}

TEST_F(BinReplayFileTest, TheDebugKeysSaveARecordingAndPlayTheSavedFile)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "qor_bin_replay_keys";
    fs::remove_all(root);
    fs::create_directories(root);
    Core::FileSystemController::GetInstance()->Mount("COMMON:/", root.string());
    QorGameEngine engine;
    engine.SetNextLevel("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM");
    ASSERT_EQ(engine.UpdateLevelLoading(), 0); // the level's name names the files
    const fs::path saved = root / "Replay" / "FI_STAGE01" / "FI_STAGE01_00.BIN";
    // Injects one key event, lets the manager handle it and clears it again, so the same press is
    // not seen by the next call. The manager's status is passed back for the checks.
    auto press = [this](uint32_t uEvent) {
        Input::InputManager::GetInstance()->InjectEvent(uEvent, 1);
        const int iResult = Manager().HandleDebugKeys();
        Input::InputManager::GetInstance()->ClearInjectedEvents();
        return iResult;
    };
    constexpr uint32_t kRecordKey = 10, kReplayKey = 9;

    // The record key is a toggle: the first press starts recording, the second stops it and writes
    // the file.
    ASSERT_EQ(press(kRecordKey), 0);
    ASSERT_EQ(Manager().GetState(), QorReplayManager::STATE_RECORD);
    for (int i = 0; i < 61; ++i)
        Manager().Record_AfterPhysicsStep();
    ASSERT_EQ(press(kRecordKey), 0);
    EXPECT_EQ(Manager().GetState(), QorReplayManager::STATE_IDLE);
    ASSERT_TRUE(fs::exists(saved));

    // Memory is emptied first, so the 600 ms and four points below can only come from the saved
    // file.
    FreshLevel();
    EXPECT_EQ(press(kReplayKey), 0);
    EXPECT_EQ(Manager().GetState(), QorReplayManager::STATE_REPLAY);
    EXPECT_EQ(Manager().GetRecordedLength(), 600.f) << "the saved file plays, not what is in memory";
    EXPECT_EQ(m_car.Points(), 4);
    // This press ends the replay, so the same key starts a new load further down.
    EXPECT_EQ(press(kReplayKey), 0);

    // The text is longer than four bytes, so the load gets as far as the mark and fails on its
    // value, not on a short file.
    std::ofstream(saved, std::ios::binary | std::ios::trunc) << "not a replay";
    LogCapture log;
    EXPECT_EQ(press(kReplayKey), 0x10000) << "the file's error reaches the manager's frame";
    EXPECT_EQ(Manager().GetState(), QorReplayManager::STATE_IDLE) << "a refused file is not played";
    EXPECT_TRUE(log.Contains("Byte-order mark", Core::LOG_ERROR));

    Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}

TEST_F(BinReplayFileTest, AGhostFileBecomesTheGhostOfTheNextRunOrLeavesNoGhost)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "qor_ghost_files";
    fs::remove_all(root);
    fs::create_directories(root);
    Core::FileSystemController::GetInstance()->Mount("COMMON:/", root.string());
    Record(61); // samples at 0, 200, 400 and 600 ms
    const Bytes good = Written();
    const auto WriteFile = [&](const char* pName, const Bytes& bytes) {
        std::ofstream(root / pName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
    };
    WriteFile("GOOD.BIN", good);
    Bytes version = good;
    // VERSION.BIN, CUT.BIN and NAN.BIN each differ from the good file in one way: the version
    // field at 4, a chassis block that lacks its last 6 bytes, and the length field at 8.
    Put(version, 4, int32_t{9});
    WriteFile("VERSION.BIN", version);
    Bytes cut = good;
    cut.resize(Find(cut, "QorVehicleMuzzle") - 10);
    WriteFile("CUT.BIN", cut);
    Bytes endless = good;
    Put(endless, 8, std::nanf(""));
    WriteFile("NAN.BIN", endless);

    struct Case {
        const char* pName;
        const char* pPath;
        bool bRecording;      // the player is recording when the file is asked for
        float fGhostLengthMs; // 0: no ghost runs
        int iGhostPoints;
        const char* pLogged;  // the error logged, or null
    };
    // The ghost's length is the file's recorded length, 600 ms, and 0 stands for no ghost. An
    // empty path is no error but gives no ghost either, while the other failures log a message.
    // The last case uses the good file, so that the state of the manager is what stops it.
    const Case kCases[] = {
        {"a recorded run", "COMMON:/GOOD.BIN", false, 600.f, 4, nullptr},
        {"no file named", "", false, 0.f, 0, nullptr},
        {"a file that is not there", "COMMON:/NONE.BIN", false, 0.f, 0, "Cannot open COMMON:/NONE.BIN"},
        {"an unknown version", "COMMON:/VERSION.BIN", false, 0.f, 0, "Invalid bin replay version. Found 9"},
        {"the chassis block cut short", "COMMON:/CUT.BIN", false, 0.f, 0, "cannot be read"},
        {"a length that is no number", "COMMON:/NAN.BIN", false, 0.f, 0, "Recorded length"},
        {"asked for while recording", "COMMON:/GOOD.BIN", true, 0.f, 0, "only loaded while idle"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        // Resetting the length keeps a value from the case before, or the 5000 ms of SetUp, from
        // passing for this load's result.
        Manager().SetGhostLength(0.f);
        FreshLevel();
        if (c.bRecording)
            Manager().StartRecord();
        LogCapture log;
        const int iStatus = Manager().LoadGhostFile(c.pPath);
        // The status must be an error exactly when a message is expected.
        EXPECT_EQ(iStatus == 0, c.pLogged == nullptr);
        if (c.pLogged) {
            EXPECT_TRUE(log.Contains(c.pLogged, Core::LOG_ERROR));
        }
        EXPECT_EQ(Manager().GetGhostLength(), c.fGhostLengthMs);
        EXPECT_EQ(m_ghost.Points(), c.iGhostPoints);
        EXPECT_EQ(Manager().GetRecordedLength(), 0.f) << "a ghost is no recording of this run";
        // Ends the recording of the last case, so the manager is idle again for the load after the
        // loop.
        Manager().StopRecord();
    }

    // the ghost runs with the next recording: its chassis is where the file's car was
    Manager().SetGhostLength(0.f);
    FreshLevel();
    ASSERT_EQ(Manager().LoadGhostFile("COMMON:/GOOD.BIN"), 0);
    EXPECT_EQ(m_car.Points(), 0) << "the player's own tracks stay empty";
    // Point 3 is the sample at 600 ms, so the ghost stands at (6, 1, -12), where the recorded car
    // was.
    EXPECT_EQ(m_ghost.GetTracks()[0].GetPoint(3).m_vPosition, CarAt(600.f).m_vPosition);
    Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}
