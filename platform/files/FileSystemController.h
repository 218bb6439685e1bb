#pragma once
// The game's file system: mount names ("DATA", "COMMON", "TUNING", "ARCHETYPES", ...)
// over host folders, looked up without regard to case.
//
// Defaults: DATA:/ -> <data root>, COMMON:/ -> <data root>/common, TUNING:/ ->
// <data root>/tuning, ARCHETYPES:/ -> <data root>/archetypes, with the data root "data"
// (relative to the working directory) until SetDataRoot or Mount says otherwise.
//
// Case: each component of a virtual path is matched against the entries of its host
// folder ignoring ASCII case; when several entries differ only by case, the byte-wise
// smallest name is taken, so the choice does not depend on the host's listing order.
// A virtual path that climbs out of its mount is refused (see VirtualPath); symbolic
// links are followed only while they stay inside the mount's folder: an entry reached
// through a link that leaves it is refused with a logged error (HostPathCheck.h).
//
// Mounts are set up on the main thread; file operations may also run on worker threads
// (profile saves run as tasks), so the controller's own state is guarded by a mutex.
#include "platform/files/DiskFile.h"
#include "platform/files/VirtualFile.h"
#include "platform/files/VirtualPath.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Brenmor::Core {

class FileSystemController {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;

    static FileSystemController* GetInstance();
    // Forgets every mount and log setting and mounts the defaults again (tests).
    static void ResetInstance();

    // Mounts the four default mounts on folders of sDataRoot.
    void SetDataRoot(const std::string& sDataRoot);
    std::string GetDataRoot() const;
    // Mount name in any accepted spelling ("TUNING:/", "Tuning:", "TUNING"). A new mount
    // replaces the folder of an existing one. 0 or 0x10000 for an empty/odd name.
    int Mount(const char* pPrefix, const std::string& sHostFolder);
    int Unmount(const char* pPrefix);
    bool IsMounted(const char* pPrefix) const;
    // Host folder of a mount, or empty.
    std::string GetMountFolder(const char* pPrefix) const;

    // Whether a regular file exists at the path. bSearchArchives is accepted for callers
    // that distinguish archive content; archives are folders here, so it changes nothing.
    bool Exists(const VirtualPath& path, bool bSearchArchives = true) const;
    bool IsDirectory(const VirtualPath& path) const;
    // Creates the folder and its missing parents; 0 when it exists afterwards.
    int MakeDirectory(const VirtualPath& path);

    // Opens an existing file for reading. The three trailing arguments are accepted for
    // callers that pass them (buffer size -1, binary, streaming); files are always read
    // as raw bytes.
    int OpenFile(const VirtualPath& path, StrongPtr<VirtualFile>& file, int iBufferSize = -1,
                 bool bBinary = true, bool bStreaming = false);
    // Creates (or truncates, or with bAppend extends) a file for writing; missing parent
    // folders are created.
    int NewFile(const VirtualPath& path, StrongPtr<VirtualFile>& file, bool bAppend = false);
    // The whole file as bytes.
    int ReadWholeFile(const VirtualPath& path, std::string& sContent);
    // Replaces the file's content with sContent; a reader sees the old or the new file,
    // never a half-written one.
    int WriteWholeFile(const VirtualPath& path, const std::string& sContent);
    // Names (as spelled on the host) of the entries of a folder, byte-wise sorted.
    int ListDirectory(const VirtualPath& path, std::vector<std::string>& names, bool bFiles = true,
                      bool bFolders = true) const;
    int DeleteFile(const VirtualPath& path);

    // Host path of an existing entry (bForCreate false) or of an entry to create (true:
    // existing folders are matched without case, the rest is spelled as given). False
    // with an error logged when the mount is unknown or the path invalid.
    bool ResolveHostPath(const VirtualPath& path, std::string& sHostPath, bool bForCreate) const;

    // Archive-building log: while enabled, every opened file and every declared name is
    // recorded so that a build step can list what a level needs.
    void EnableOpenFileLogging(bool bEnable);
    bool IsOpenFileLoggingEnabled() const;
    void DeclareOpenFileForPacLog(const char* pPath);
    void SetCurrentLevelLogFile(const VirtualPath& levelPath);
    std::string GetCurrentLevelLogFile() const;
    void BeginRecursivePacLogSection();
    void EndRecursivePacLogSection();
    int GetPacLogSectionDepth() const;
    std::vector<std::string> GetOpenFileLog() const;
    // Nothing is cached between opens; kept so the level loader's purge step has a target.
    void CachedFilePurge() {}

private:
    FileSystemController();
    bool FindEntryNoCase(const std::string& sFolder, const std::string& sName, std::string& sFound) const;
    void NoteOpened(const VirtualPath& path);

    mutable std::mutex m_mutex;
    std::string m_sDataRoot;
    std::map<std::string, std::string> m_mounts; // upper-case mount name -> host folder
    bool m_bOpenFileLogging = false;
    int m_iPacLogSectionDepth = 0;
    std::string m_sCurrentLevelLog;
    std::vector<std::string> m_openFileLog;
};

} // namespace Brenmor::Core
