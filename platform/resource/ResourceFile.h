#pragma once
// Reads a resource file by its virtual path ("DATA:/GUI/...") into memory.
#include <string>

namespace Brenmor::Core {

// True when the file exists and was read whole.
bool ReadResourceFile(const std::string& sVirtualPath, std::string& sContents);

} // namespace Brenmor::Core

namespace Brenmor::Core {
// Until the shared file system is available: maps a virtual prefix ("DATA:/") to a folder.
void SetResourceMount(const std::string& sPrefix, const std::string& sFolder);
}
