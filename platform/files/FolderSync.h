#pragma once
// Making a rename durable. Replacing a file by renaming a synced temporary over it is only
// half the job: the rename lives in the folder, and until the folder itself reaches the
// disk a power cut can bring back the old name, or no file at all.
#include <string>

namespace Brenmor::Core {

// Flushes the folder's entries to the disk. False when the folder cannot be opened or
// synced; the caller decides how loud to be.
bool SyncFolder(const std::string& sFolder);
// The same for the folder holding sFilePath ("." for a bare file name).
bool SyncFolderOf(const std::string& sFilePath);

} // namespace Brenmor::Core
