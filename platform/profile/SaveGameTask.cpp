/*
 * Turns a block of game data into a checked file and back. The two factories fill in a task, Exec
 * runs the save or the load by its kind, and the outcome is left in m_iResult. Both directions
 * share one header layout, so an offset changed in DoSave must change in DoLoad too. The results
 * are plain members without a lock: read them after Exec has returned. The interrupt hook is
 * shared by all tasks and guarded by a mutex.
 */
#include "platform/profile/SaveGameTask.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "platform/core/Crc32.h"
#include "platform/core/Log.h"
#include "platform/files/FolderSync.h"
#include "platform/files/RegularFile.h"
#include "platform/profile/SaveTemporaries.h"

namespace Brenmor::Game {
namespace {

constexpr char kMagic[4] = {'Q', 'S', 'A', 'V'};
constexpr uint32_t kContainerVersion = 1;

// Built on first use, so a hook can be set even while static objects elsewhere are still being
// constructed.
std::mutex& HookMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::function<bool(const std::string&)>& Hook()
{
    static std::function<bool(const std::string&)> s_fnHook;
    return s_fnHook;
}

// Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Each byte is widened before its shift; left as a signed int, a top byte of 0x80 or more would
// overflow when shifted by 24.
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

// The bytes are copied before this returns, so the game may change its record while the worker
// writes. Null data or size 0 gives a save that is a header alone.
SaveGameTask* SaveGameTask::NewSave(const std::string& sPath, int iUser, const void* pData, uint32_t uSize,
                                    uint32_t uVersion)
{
    auto* pTask = new SaveGameTask();
    pTask->m_eKind = Kind::Save;
    pTask->m_sPath = sPath;
    pTask->m_iUser = iUser;
    pTask->m_uVersion = uVersion;
    if (pData && uSize > 0) {
        const auto* pBytes = static_cast<const uint8_t*>(pData);
        pTask->m_aData.assign(pBytes, pBytes + uSize);
    }
    return pTask;
}

SaveGameTask* SaveGameTask::NewLoad(const std::string& sPath, int iUser, uint32_t uExpectedSize)
{
    auto* pTask = new SaveGameTask();
    pTask->m_eKind = Kind::Load;
    pTask->m_sPath = sPath;
    pTask->m_iUser = iUser;
    pTask->m_uExpectedSize = uExpectedSize;
    return pTask;
}

void SaveGameTask::SetInterruptHook(std::function<bool(const std::string&)> fnHook)
{
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(fnHook);
}

// The kind is checked because a save task holds its outgoing bytes in m_aData too.
const uint8_t* SaveGameTask::GetLoadedData() const
{
    return (m_eKind == Kind::Load && m_iResult == RESULT_OK) ? m_aData.data() : nullptr;
}

void SaveGameTask::Exec()
{
    if (m_eKind == Kind::Save)
        DoSave();
    else
        DoLoad();
}

void SaveGameTask::DoSave()
{
    std::error_code error;
    const std::filesystem::path path(m_sPath);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);

    const uint32_t uSize = static_cast<uint32_t>(m_aData.size());
    uint8_t aHeader[kHeaderSize];
    // Offsets: magic 0, container version 4, data version 8, size 12, CRC 16, data from 20, so 100
    // bytes of data make a 120-byte file. The CRC covers the data, not the header.
    std::memcpy(aHeader, kMagic, 4);
    PutU32(aHeader + 4, kContainerVersion);
    PutU32(aHeader + 8, m_uVersion);
    PutU32(aHeader + 12, uSize);
    PutU32(aHeader + 16, Core::Crc32StringCompute(m_aData.data(), m_aData.size()));

    const std::string sTemp = SaveTemporaryPathOf(m_sPath);
    // Created afresh and never through a link: a symlink planted at the temporary's name
    // would otherwise carry the save's bytes to wherever it points. A leftover of a killed
    // run (or a planted link) is unlinked once, itself and not its target.
    const int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int iFile = ::open(sTemp.c_str(), kFlags, 0644);
    if (iFile < 0 && errno == EEXIST && ::unlink(sTemp.c_str()) == 0)
        iFile = ::open(sTemp.c_str(), kFlags, 0644);
    // The data must be on the disk before the rename makes it the save.
    const bool bGood =
        iFile >= 0 && Core::WriteSyncAndClose(iFile, {std::string_view(reinterpret_cast<const char*>(aHeader), kHeaderSize),
                                                      std::string_view(reinterpret_cast<const char*>(m_aData.data()), uSize)});
    if (!bGood) {
        // errno is read before the removal and the log call, which may change it.
        m_sError = std::strerror(errno); // the system's reason: a full disk, a read-only folder ...
        std::filesystem::remove(sTemp, error);
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::SaveGameTask::Exec", "Cannot write the save %s: %s", sTemp.c_str(),
                   m_sError.c_str());
        m_iResult = RESULT_IO_ERROR;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        // Stopping here leaves the temporary on the disk, as a killed run would. The hook runs
        // with the mutex held, so it must not call SetInterruptHook.
        if (Hook() && !Hook()(m_sPath)) {
            m_iResult = RESULT_INTERRUPTED;
            return;
        }
    }
    std::filesystem::rename(sTemp, m_sPath, error);
    if (error) {
        // The message is taken first, because remove reuses the same error_code.
        m_sError = error.message();
        std::filesystem::remove(sTemp, error);
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Game::SaveGameTask::Exec", "Cannot replace the save %s: %s",
                   m_sPath.c_str(), m_sError.c_str());
        m_iResult = RESULT_IO_ERROR;
        return;
    }
    // the rename is durable only once the folder reaches the disk
    if (!Core::SyncFolderOf(m_sPath))
        QMU_LOG_FN(Core::LOG_WARNING, 0, "Brenmor::Game::SaveGameTask::Exec",
                   "The save %s was replaced but its folder could not be synced", m_sPath.c_str());
    // A failed folder sync still counts as success, since the new save is already in place.
    m_iResult = RESULT_OK;
}

void SaveGameTask::DoLoad()
{
    const char* const pFunction = "Brenmor::Game::SaveGameTask::Exec";
    m_aData.clear();
    std::FILE* pFile = Core::OpenRegularFileStream(m_sPath, O_RDONLY, "rb");
    if (!pFile) {
        // A missing file is an ordinary outcome, so it is neither logged nor given an error text.
        m_iResult = errno == ENOENT ? RESULT_NO_SAVE : RESULT_IO_ERROR;
        if (m_iResult == RESULT_IO_ERROR) {
            // the opener refuses what is not a regular file (a pipe, a folder, a link) as EINVAL or ELOOP
            const int iError = errno;
            m_sError = iError == EINVAL || iError == ELOOP || iError == EISDIR ? "not a regular file" : std::strerror(iError);
            QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "Cannot read the save %s: %s", m_sPath.c_str(), m_sError.c_str());
        }
        return;
    }
    uint8_t aHeader[kHeaderSize];
    const bool bHeader = std::fread(aHeader, 1, kHeaderSize, pFile) == kHeaderSize;
    const uint32_t uSize = bHeader ? GetU32(aHeader + 12) : 0;
    const char* pProblem = nullptr;
    // bHeader is tested first, so a short read never gets its unfilled header bytes compared.
    if (!bHeader || std::memcmp(aHeader, kMagic, 4) != 0 || GetU32(aHeader + 4) != kContainerVersion)
        pProblem = "not a save file";
    else if (uSize > kMaxDataSize || uSize != m_uExpectedSize)
        pProblem = "unexpected data size";
    if (!pProblem) {
        // The size was checked before this, so a corrupt header cannot cause a huge allocation.
        m_aData.resize(uSize);
        uint8_t uExtra = 0;
        // The extra read must find nothing: with a stated size of 100, a file holding 101 data
        // bytes is refused.
        if (std::fread(m_aData.data(), 1, uSize, pFile) != uSize || std::fread(&uExtra, 1, 1, pFile) != 0)
            pProblem = "truncated or trailing bytes";
        else if (Core::Crc32StringCompute(m_aData.data(), m_aData.size()) != GetU32(aHeader + 16))
            pProblem = "checksum mismatch";
    }
    std::fclose(pFile);
    if (pProblem) {
        m_aData.clear();
        m_aData.shrink_to_fit();
        QMU_LOG_FN(Core::LOG_ERROR, 0, pFunction, "Save %s is damaged (%s); it is not used", m_sPath.c_str(),
                   pProblem);
        m_iResult = RESULT_DAMAGED;
        return;
    }
    // The data version is passed on unchecked, for the game to judge through GetLoadedVersion.
    m_uVersion = GetU32(aHeader + 8);
    m_iResult = RESULT_OK;
}

} // namespace Brenmor::Game
