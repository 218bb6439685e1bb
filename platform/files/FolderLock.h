#pragma once
// A folder held by one program at a time: an advisory lock (flock) on a lock file inside it.
// The lock goes with the process, so a program that crashed or was killed leaves the folder
// free for the next one; the lock file itself stays and is reused.
#include <string>

namespace Brenmor::Core {

class FolderLock {
public:
    enum class Result {
        Taken,      // the folder is ours until Release or the object goes
        InUse,      // another program (or another lock in this one) holds it
        Refused,    // the path is a file, the folder cannot be made, or its lock file is not a regular file
        ReadOnly,   // the folder is read-only and holds no lock file: nothing can be written there, not held
    };
    static constexpr const char* kFileName = "UserFolder.lock";

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Makes the folder when it is missing and takes its lock without waiting; sError says
    // why when the answer is not Taken.
    Result Take(const std::string& sFolder, std::string& sError);
    void Release();
    bool IsHeld() const { return m_iFile >= 0; }

private:
    int m_iFile = -1;
};

} // namespace Brenmor::Core
