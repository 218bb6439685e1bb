#pragma once
// Whether a host path stays inside a folder once symbolic links are followed: a file
// under a game folder (data, user settings) that is a link to a place outside it, or
// that lies under such a linked folder, is refused rather than read or written, so a
// planted link cannot make the game read (and quote in its errors) or overwrite a file
// elsewhere on the machine. The folder itself may be reached through links.
#include <string>

namespace Brenmor::Core {

// True when sHostPath, with every link resolved (a part that does not exist yet is taken
// as written), lies in sFolder (links resolved) or is sFolder itself.
bool StaysInFolder(const std::string& sHostPath, const std::string& sFolder);

} // namespace Brenmor::Core
