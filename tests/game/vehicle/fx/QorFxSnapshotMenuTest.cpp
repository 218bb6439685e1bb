// "Take snapshot" of the debug menu writes the first car's surface-effect inputs to the next
// free snapshot file; the debug component on a car reads one back, and a file it cannot use
// leaves the car's effects live.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "components/ComponentTestFixture.h"
#include "game/app/QorDebugSettings.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/files/FileSystemController.h"
#include "support/RunGame.h" // TempFolder: this process's own folder

namespace {

namespace fs = std::filesystem;

TEST(QorFxSnapshotMenuTest, TakeSnapshotWritesTheNextFreeFileAndTheDebugComponentReadsItBack)
{
    // Leftovers of an earlier run are removed first, because the file numbers expected below count
    // from an empty folder.
    const fs::path root = TestSupport::TempFolder() / "qor_fx_snapshot_take";
    fs::remove_all(root);
    fs::create_directories(root);
    Brenmor::Core::FileSystemController::GetInstance()->Mount("COMMON:/", root.string());
    const fs::path folder = root / "FXSnapshots";

    QorTest::ActorScope car("Car");
    auto* pFx = QorTest::AddComponent<QorVehicleSurfaceFx>(*car);
    // One scalar, the last wheel of an array and one flag stand for the whole set. 33.5 and 9.25
    // are exact in binary, so they can be compared with EXPECT_EQ after the round trip.
    pFx->m_fSpeedKmh = 33.5f;
    pFx->m_afWheelGroundSpeed[3] = 9.25f;
    pFx->m_bBraking = true;
    Brenmor::Core::MenuDebugEntry entry(Brenmor::Core::MenuDebugEntry::Kind::Bool, "Take snapshot");
    QorDebugSettings::TakeFxSnapshot(entry, nullptr); // no folder yet: it is made
    EXPECT_EQ(fs::file_size(folder / "Snapshot_1.BIN"), 100u);
    // With 1 written and 2 and 3 occupied, the next activation has to land on 4. The placeholders
    // are one byte long, so a size of 100 also proves which file the menu wrote.
    std::ofstream(folder / "Snapshot_2.BIN") << "x";
    std::ofstream(folder / "Snapshot_3.BIN") << "x";
    QorDebugSettings::TakeFxSnapshot(entry, nullptr);
    EXPECT_EQ(fs::file_size(folder / "Snapshot_4.BIN"), 100u);
    // The gap at 2 has to be filled although 4 exists: the lowest free number is used, not the
    // highest plus one, which would be 5.
    fs::remove(folder / "Snapshot_2.BIN");
    QorDebugSettings::TakeFxSnapshot(entry, nullptr);
    EXPECT_EQ(fs::file_size(folder / "Snapshot_2.BIN"), 100u);
    EXPECT_FALSE(fs::exists(folder / "Snapshot_5.BIN")) << "one file per activation";

    std::ofstream(folder / "Snapshot_9.BIN") << std::string(100, 'z'); // a mark of neither order
    auto* pReader = QorTest::AddComponent<QorVehicleSnapshot>(*car);
    struct Case {
        const char* pFile;
        bool bRead;
    };
    // Usable and unusable files alternate, so each refusal follows a successful read. Snapshot_9
    // has the full 100 bytes but a bad mark; Snapshot_7 was never created.
    const Case kCases[] = {{"COMMON:/FXSnapshots/Snapshot_4.BIN", true},
                           {"COMMON:/FXSnapshots/Snapshot_9.BIN", false},
                           {"COMMON:/FXSnapshots/Snapshot_2.BIN", true},
                           {"COMMON:/FXSnapshots/Snapshot_7.BIN", false}};
    for (const Case& c : kCases) {
        // The live values are set apart from the recorded ones, so both outcomes show: 33.5 if the
        // file was applied, 80 if it was not. m_bSnapshotMode is not reset here, so a refused file
        // must itself end the mode that the read before it switched on.
        pFx->m_fSpeedKmh = 80.f;
        pFx->m_afWheelGroundSpeed[3] = 1.f;
        pFx->m_bBraking = false;
        pFx->m_iEngineWearLevel = 2;
        {
            Brenmor::Core::LogCapture quiet;
            // Setting the property from text is what loads the file; no separate read call
            // follows.
            QorTest::WriteText(*pReader, "Snapshot filename", c.pFile);
        }
        EXPECT_EQ(pReader->GetLastStatus() == 0, c.bRead) << c.pFile;
        EXPECT_EQ(pFx->m_bSnapshotMode, c.bRead) << c.pFile;
        EXPECT_EQ(pFx->m_fSpeedKmh, c.bRead ? 33.5f : 80.f) << c.pFile;
        EXPECT_EQ(pFx->m_afWheelGroundSpeed[3], c.bRead ? 9.25f : 1.f) << c.pFile;
        EXPECT_EQ(pFx->m_bBraking, c.bRead) << c.pFile;
        if (c.bRead) {
            EXPECT_EQ(pFx->m_iEngineWearLevel, 0) << "a snapshot shows no engine smoke";
        }
    }
    // The file system controller is shared by the whole process, so the mount is dropped before
    // its folder is deleted.
    Brenmor::Core::FileSystemController::ResetInstance();
    fs::remove_all(root);
}

} // namespace
