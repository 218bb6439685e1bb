#pragma once
// One save or load of a profile's game data, run on the profile's worker thread (or on
// the main thread when the profile has none). A save writes the bytes to a temporary
// file beside the save, flushes it to the disk and renames it over the save, so an
// interruption at any point leaves either the old or the new save, never a torn one.
//
// Save file: "QSAV", then little-endian uint32 container version (1), game data version,
// data size and CRC-32 of the data, then the data. A load checks all of them and the
// expected size before handing the bytes over.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/TaskManager.h"

namespace Brenmor::Game {

class SaveGameTask : public Core::Task {
public:
    enum class Kind { Save, Load };
    enum Result : int {
        RESULT_PENDING = -1,
        RESULT_OK = 0,
        RESULT_NO_SAVE = 1,     // load: there is no save file
        RESULT_DAMAGED = 2,     // load: the file is not a valid save of the expected size
        RESULT_IO_ERROR = 3,    // the file could not be read or written
        RESULT_INTERRUPTED = 4, // save: stopped between writing and renaming (test hook)
    };
    // Largest data a save may hold; a file that claims more is damaged.
    static constexpr uint32_t kMaxDataSize = 64u * 1024u * 1024u;
    static constexpr uint32_t kHeaderSize = 20;

    // A save of a copy of the bytes.
    static SaveGameTask* NewSave(const std::string& sPath, int iUser, const void* pData, uint32_t uSize,
                                 uint32_t uVersion);
    // A load that accepts only uExpectedSize bytes.
    static SaveGameTask* NewLoad(const std::string& sPath, int iUser, uint32_t uExpectedSize);

    void Exec() override;

    Kind GetKind() const { return m_eKind; }
    int GetUser() const { return m_iUser; }
    const std::string& GetPath() const { return m_sPath; }
    int GetResult() const { return m_iResult; }
    // The system's reason for RESULT_IO_ERROR ("No space left on device"), "" otherwise.
    const std::string& GetError() const { return m_sError; }
    // Loaded bytes (load tasks that succeeded), else null.
    const uint8_t* GetLoadedData() const;
    uint32_t GetLoadedSize() const { return static_cast<uint32_t>(m_aData.size()); }
    uint32_t GetLoadedVersion() const { return m_uVersion; }

    // Test hook called between writing the temporary file and renaming it; returning
    // false stops the save there, as a crash would.
    static void SetInterruptHook(std::function<bool(const std::string& sPath)> fnHook);

private:
    SaveGameTask() = default;
    void DoSave();
    void DoLoad();

    Kind m_eKind = Kind::Save;
    std::string m_sPath;
    int m_iUser = 0;
    uint32_t m_uVersion = 0;
    uint32_t m_uExpectedSize = 0;
    std::vector<uint8_t> m_aData;
    int m_iResult = RESULT_PENDING;
    std::string m_sError;
};

} // namespace Brenmor::Game
