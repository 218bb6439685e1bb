#pragma once
// Reads a resource file by its virtual path ("DATA:/GUI/...") into memory through the
// game's file system.
#include <string>

namespace Brenmor::Core {

// True when the file exists and was read whole.
bool ReadResourceFile(const std::string& sVirtualPath, std::string& sContents);

} // namespace Brenmor::Core
