/*
 * Maps virtual paths such as DATA:/ onto host folders and does the file work on the result. Mount
 * names are normalised and kept in a table. ResolveHostPath looks up the mount, matches the
 * components without regard to case and refuses a result that leaves the mount's folder; the
 * methods that open, create, list or delete go through it before touching the disk. One mutex
 * guards the mount table, the data root and the open-file log state, and it is held only for the
 * short accesses to them, not during disk work.
 */
#include "platform/files/FileSystemController.h"

#include "platform/files/HostPathCheck.h"

#include "platform/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace Brenmor::Core {

namespace {

// A function-local static is built at first use, so the slot is ready even when another file's
// static initialiser asks for the controller.
std::unique_ptr<FileSystemController>& InstanceSlot()
{
    static std::unique_ptr<FileSystemController> s_pInstance;
    return s_pInstance;
}

// "TUNING:/", "Tuning:", "tuning" -> "TUNING"; empty when the name is not usable.
std::string MountName(const char* pPrefix)
{
    if (!pPrefix)
        return {};
    std::string s = pPrefix;
    // Slashes go before the colon: "TUNING:/" loses '/', then ':', and leaves TUNING.
    while (!s.empty() && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    if (!s.empty() && s.back() == ':')
        s.pop_back();
    // At least two characters must remain, so "C:" is not a usable mount name.
    if (s.size() < 2)
        return {};
    // isalnum is undefined for negative values other than EOF, hence the cast for bytes above
    // 0x7F.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return {};
    return VirtualPath::ToUpperAscii(s);
}

// Adds a separator only where one is lacking: "data" and "common" give "data/common", as do
// "data/" and "common".
std::string JoinHost(const std::string& sFolder, const std::string& sName)
{
    if (sFolder.empty())
        return sName;
    if (sFolder.back() == '/')
        return sFolder + sName;
    return sFolder + "/" + sName;
}

} // namespace

FileSystemController* FileSystemController::GetInstance()
{
    auto& slot = InstanceSlot();
    if (!slot)
        slot.reset(new FileSystemController());
    return slot.get();
}

// Destroys the current controller along with its mounts and log, so a pointer from an earlier
// GetInstance must not be used afterwards.
void FileSystemController::ResetInstance()
{
    InstanceSlot().reset(new FileSystemController());
}

FileSystemController::FileSystemController()
{
    // Gives a new controller its four standard mounts at once, relative to the working directory
    // until SetDataRoot names another folder.
    SetDataRoot("data");
}

void FileSystemController::SetDataRoot(const std::string& sDataRoot)
{
    {
        // The lock ends with this block because Mount takes the same non-recursive mutex; holding
        // it across the calls below would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sDataRoot = sDataRoot;
    }
    Mount("DATA:/", sDataRoot);
    Mount("COMMON:/", JoinHost(sDataRoot, "common"));
    Mount("TUNING:/", JoinHost(sDataRoot, "tuning"));
    Mount("ARCHETYPES:/", JoinHost(sDataRoot, "archetypes"));
}

int FileSystemController::Mount(const char* pPrefix, const std::string& sHostFolder)
{
    const std::string sName = MountName(pPrefix);
    if (sName.empty() || sHostFolder.empty()) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::Mount", "Cannot mount %s on '%s'",
                   pPrefix ? pPrefix : "(null)", sHostFolder.c_str());
        return kFailure;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A name that is already mounted gets the new folder, which is how a second SetDataRoot moves
    // the standard mounts while leaving others alone.
    m_mounts[sName] = sHostFolder;
    return kOk;
}

int FileSystemController::Unmount(const char* pPrefix)
{
    const std::string sName = MountName(pPrefix);
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unusable prefix gives an empty name, which Mount refuses to store, so nothing is erased
    // and the answer is kFailure.
    return m_mounts.erase(sName) ? kOk : kFailure;
}

bool FileSystemController::IsMounted(const char* pPrefix) const
{
    const std::string sName = MountName(pPrefix);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mounts.count(sName) != 0;
}

std::string FileSystemController::GetMountFolder(const char* pPrefix) const
{
    const std::string sName = MountName(pPrefix);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mounts.find(sName);
    // Returns a copy, so the caller can keep using it after the lock is gone. Empty can only mean
    // not mounted, since Mount refuses empty folders.
    return it == m_mounts.end() ? std::string() : it->second;
}

bool FileSystemController::FindEntryNoCase(const std::string& sFolder, const std::string& sName,
                                           std::string& sFound) const
{
    std::error_code ec;
    fs::directory_iterator it(sFolder.empty() ? fs::path(".") : fs::path(sFolder), ec);
    if (ec)
        return false;
    bool bFound = false;
    // Goes through the whole folder and does not stop at the first match, because directory order
    // is unspecified: with "Car.lua" and "car.lua" both present, "Car.lua" wins each time, as 'C'
    // (0x43) is below 'c' (0x63).
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string sEntry = it->path().filename().string();
        if (!VirtualPath::EqualsNoCase(sEntry, sName))
            continue;
        if (!bFound || sEntry < sFound) // byte-wise smallest spelling wins
            sFound = sEntry;
        bFound = true;
    }
    return bFound;
}

// Walks down from the mount folder, replacing each component by the spelling found on the disk.
// Without bForCreate the first missing component ends the walk; sHostPath is written only on
// success.
bool FileSystemController::ResolveHostPath(const VirtualPath& path, std::string& sHostPath, bool bForCreate) const
{
    if (!path.IsValid()) {
        // the refusal itself was logged when the path was built
        return false;
    }
    const std::string sFolder = GetMountFolder(path.GetMount().c_str());
    std::string sCurrent = sFolder;
    if (sCurrent.empty()) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::ResolveHostPath",
                   "No mount %s:/ for path %s", path.GetMount().c_str(), path.GetOriginal().c_str());
        return false;
    }
    bool bMissing = false;
    for (const std::string& sComponent : path.GetComponents()) {
        std::string sFound;
        if (!bMissing && FindEntryNoCase(sCurrent, sComponent, sFound)) {
            sCurrent = JoinHost(sCurrent, sFound);
        } else {
            if (!bForCreate)
                return false;
            // Nothing can exist below a missing folder, so the remaining components are appended
            // without a search: with only data/tuning on the disk, the components Tuning, New,
            // a.lua under "data" give data/tuning/New/a.lua.
            bMissing = true;
            sCurrent = JoinHost(sCurrent, sComponent);
        }
    }
    // The walk matches links like other entries, so the finished path is checked against the mount
    // folder before a caller gets it.
    if (!StaysInFolder(sCurrent, sFolder)) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::ResolveHostPath",
                   "Refused %s: it is reached through a symbolic link that leaves the folder of %s:/",
                   path.GetOriginal().c_str(), path.GetMount().c_str());
        return false;
    }
    sHostPath = sCurrent;
    return true;
}

bool FileSystemController::Exists(const VirtualPath& path, bool /*bSearchArchives*/) const
{
    std::string sHost;
    if (!ResolveHostPath(path, sHost, false))
        return false;
    std::error_code ec;
    return fs::is_regular_file(sHost, ec);
}

bool FileSystemController::IsDirectory(const VirtualPath& path) const
{
    std::string sHost;
    if (!ResolveHostPath(path, sHost, false))
        return false;
    std::error_code ec;
    return fs::is_directory(sHost, ec);
}

int FileSystemController::MakeDirectory(const VirtualPath& path)
{
    std::string sHost;
    if (!ResolveHostPath(path, sHost, true))
        return kFailure;
    std::error_code ec;
    fs::create_directories(sHost, ec);
    // Judged by what is on the disk, because create_directories also returns false when the folder
    // already existed.
    if (fs::is_directory(sHost, ec))
        return kOk;
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::MakeDirectory", "Cannot create folder %s",
               path.c_str());
    return kFailure;
}

std::string FileSystemController::GetDataRoot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sDataRoot;
}

// OpenFile calls this after a successful open. Repeats are kept: a file opened twice is listed
// twice.
void FileSystemController::NoteOpened(const VirtualPath& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bOpenFileLogging)
        m_openFileLog.push_back(path.ToString());
}

void FileSystemController::DeclareOpenFileForPacLog(const char* pPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bOpenFileLogging && pPath)
        m_openFileLog.emplace_back(pPath);
}

void FileSystemController::EnableOpenFileLogging(bool bEnable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Switching off only stops new entries; those gathered so far stay readable.
    m_bOpenFileLogging = bEnable;
}

bool FileSystemController::IsOpenFileLoggingEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOpenFileLogging;
}

void FileSystemController::SetCurrentLevelLogFile(const VirtualPath& levelPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sCurrentLevelLog = levelPath.ToString();
}

std::string FileSystemController::GetCurrentLevelLogFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sCurrentLevelLog;
}

void FileSystemController::BeginRecursivePacLogSection()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_iPacLogSectionDepth;
}

void FileSystemController::EndRecursivePacLogSection()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An end without a matching begin leaves the depth at 0 and not below it.
    if (m_iPacLogSectionDepth > 0)
        --m_iPacLogSectionDepth;
}

int FileSystemController::GetPacLogSectionDepth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iPacLogSectionDepth;
}

std::vector<std::string> FileSystemController::GetOpenFileLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openFileLog;
}

int FileSystemController::OpenFile(const VirtualPath& path, StrongPtr<VirtualFile>& file, int /*iBufferSize*/,
                                   bool /*bBinary*/, bool /*bStreaming*/)
{
    // Cleared before anything can fail, so after kFailure the caller's handle is null and not a
    // previous file.
    file = nullptr;
    std::string sHost;
    if (!ResolveHostPath(path, sHost, false))
        return kFailure;
    StrongPtr<DiskFile> disk = DiskFile::Open(sHost, DiskFile::Mode::Read);
    if (!disk)
        return kFailure;
    NoteOpened(path);
    file = disk;
    return kOk;
}

int FileSystemController::NewFile(const VirtualPath& path, StrongPtr<VirtualFile>& file, bool bAppend)
{
    file = nullptr;
    std::string sHost;
    if (!ResolveHostPath(path, sHost, true))
        return kFailure;
    // A bare mount such as DATA:/ has no components and resolves to the folder itself, which
    // cannot be opened as a file.
    if (path.GetComponents().empty()) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::NewFile", "%s names no file", path.c_str());
        return kFailure;
    }
    std::error_code ec;
    const fs::path hostPath(sHost);
    // The error code is not read here: a folder that could not be made shows up as the failed open
    // below.
    if (hostPath.has_parent_path())
        fs::create_directories(hostPath.parent_path(), ec);
    // Write mode empties an existing file; append mode keeps its content and starts at its end.
    StrongPtr<DiskFile> disk = DiskFile::Open(sHost, bAppend ? DiskFile::Mode::Append : DiskFile::Mode::Write);
    if (!disk) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::NewFile", "Cannot create file %s",
                   path.c_str());
        return kFailure;
    }
    file = disk;
    return kOk;
}

int FileSystemController::ReadWholeFile(const VirtualPath& path, std::string& sContent)
{
    StrongPtr<VirtualFile> file;
    int iStatus = OpenFile(path, file);
    if (iStatus != kOk)
        return iStatus;
    // Read8 takes a 32-bit count, so a file above 0x7fffffff bytes is refused before the size is
    // narrowed.
    if (file->GetSize() > 0x7fffffffu)
        return kFailure;
    // Read into a local string that is moved over at the end, so sContent keeps its old value when
    // the read fails.
    std::string sRead(static_cast<size_t>(file->GetSize()), '\0');
    iStatus = file->Read8(sRead.data(), static_cast<uint32_t>(sRead.size()));
    if (iStatus != kOk)
        return iStatus;
    sContent = std::move(sRead);
    return kOk;
}

int FileSystemController::WriteWholeFile(const VirtualPath& path, const std::string& sContent)
{
    std::string sHost;
    // Refuses a bare mount as NewFile does, but makes no parent folders, because
    // DiskFile::WriteWhole does that itself.
    if (!ResolveHostPath(path, sHost, true) || path.GetComponents().empty())
        return kFailure;
    if (!DiskFile::WriteWhole(sHost, sContent)) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::FileSystemController::WriteWholeFile", "Cannot write %s",
                   path.c_str());
        return kFailure;
    }
    return kOk;
}

int FileSystemController::ListDirectory(const VirtualPath& path, std::vector<std::string>& names, bool bFiles,
                                        bool bFolders) const
{
    names.clear();
    std::string sHost;
    if (!ResolveHostPath(path, sHost, false))
        return kFailure;
    std::error_code ec;
    fs::directory_iterator it(sHost, ec);
    if (ec)
        return kFailure;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const bool bIsFolder = it->is_directory(ec);
        // Whatever is not a folder counts as a file; with both flags false the list stays empty.
        if ((bIsFolder && bFolders) || (!bIsFolder && bFiles))
            names.push_back(it->path().filename().string());
    }
    // Makes the result independent of the directory's own order; the comparison is byte-wise, so
    // "Z" comes before "a".
    std::sort(names.begin(), names.end());
    return kOk;
}

int FileSystemController::DeleteFile(const VirtualPath& path)
{
    std::string sHost;
    if (!ResolveHostPath(path, sHost, false))
        return kFailure;
    std::error_code ec;
    // fs::remove would also delete an empty folder, so anything but a regular file is turned away
    // first.
    if (!fs::is_regular_file(sHost, ec))
        return kFailure;
    return fs::remove(sHost, ec) ? kOk : kFailure;
}

} // namespace Brenmor::Core
