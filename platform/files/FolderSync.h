#pragma once
// Making a rename durable. Replacing a file by renaming a synced temporary over it is only
// half the job: the rename lives in the folder, and until the folder itself reaches the
// disk a power cut can bring back the old name, or no file at all.
#include <initializer_list>
#include <string>
#include <string_view>

namespace Brenmor::Core {

// Flushes the folder's entries to the disk. False when the folder cannot be opened or
// synced; the caller decides how loud to be.
bool SyncFolder(const std::string& sFolder);
// The same for the folder holding sFilePath ("." for a bare file name).
bool SyncFolderOf(const std::string& sFilePath);
// Writes the parts one after another into an open descriptor (short writes retried), syncs
// the file and closes it. The descriptor is closed either way; false on any failure, since a
// failed sync or close can be the first word of a failed write.
bool WriteSyncAndClose(int iFile, std::initializer_list<std::string_view> parts);

} // namespace Brenmor::Core
