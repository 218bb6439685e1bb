#pragma once
// Host path of a file in the user folder (--user), for the developer tools that write a file
// of their own there (the data tree stays read-only).
#include <string>

namespace Brenmor::Game {

// The running engine's user folder joined with sFileName, with forward slashes; empty when
// no engine runs or it has no user folder (never a file at the host's root).
std::string UserFolderFilePath(const std::string& sFileName);

} // namespace Brenmor::Game
