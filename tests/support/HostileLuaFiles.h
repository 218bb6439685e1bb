#pragma once
// Lua data files that reach for the host, written while the test runs into a folder of its
// own (mounted as "HOSTILE:/"). Their shell command creates a marker file in that folder, so
// a test learns whether any part of a file ran outside the Lua sandbox: the marker is there.
//
// Variants:
// - Direct(data): the data, then os.execute(touch marker). The sandbox has no os: the run
//   fails and nothing of the file may be used.
// - Guarded(data): `if os then os.execute(touch marker) end`, then the data. In the sandbox
//   the guard is false and the file is plain data; a reader that ran the file a second time
//   in the engine's full Lua state would create the marker.
// - GuardedLoop(data): the data, then `if os then while true do end end`; a second run in the
//   full state would never end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/FileSystemController.h"

namespace TestSupport {

class HostileLuaFiles {
public:
    static constexpr const char* kMount = "HOSTILE";

    HostileLuaFiles()
    {
        // one folder per test and process: test programs run side by side
        const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("qor_hostile_" + std::string(pTest ? pTest->name() : "none") + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        Brenmor::Core::FileSystemController::GetInstance()->Mount(kMount, m_dir.string());
    }
    ~HostileLuaFiles()
    {
        Brenmor::Core::FileSystemController::GetInstance()->Unmount(kMount);
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }
    HostileLuaFiles(const HostileLuaFiles&) = delete;
    HostileLuaFiles& operator=(const HostileLuaFiles&) = delete;

    const std::filesystem::path& Folder() const { return m_dir; }
    std::filesystem::path MarkerPath() const { return m_dir / "ran_outside_the_sandbox"; }
    bool MarkerExists() const { return std::filesystem::exists(MarkerPath()); }

    std::string Touch() const { return "os.execute(\"touch '" + MarkerPath().string() + "'\")"; }
    std::string Direct(const std::string& sData) const { return sData + "\n" + Touch() + "\n"; }
    std::string Guarded(const std::string& sData) const { return "if os then " + Touch() + " end\n" + sData + "\n"; }
    std::string GuardedLoop(const std::string& sData) const
    {
        return sData + "\nif os then while true do end end\n";
    }

    // Writes the text as the file (its folders made) and gives its path "HOSTILE:/<name>".
    std::string Write(const std::string& sName, const std::string& sText) const
    {
        const std::filesystem::path path = m_dir / sName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << sText;
        return std::string(kMount) + ":/" + sName;
    }

private:
    std::filesystem::path m_dir;
};

} // namespace TestSupport
