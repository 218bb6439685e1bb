/*
 * Resolves both paths to absolute form with links followed, then checks that the folder's
 * components begin the path; an error while resolving counts as outside.
 */
#include "platform/files/HostPathCheck.h"

#include <filesystem>

namespace Brenmor::Core {

bool StaysInFolder(const std::string& sHostPath, const std::string& sFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(sFolder, ec), ec);
    if (ec)
        return false;
    const fs::path path = fs::weakly_canonical(fs::absolute(sHostPath, ec), ec);
    if (ec)
        return false;
    // component by component, so "/data-other" is not taken as inside "/data"
    auto itPath = path.begin();
    // For folder "/data" the components are "/" and "data": "/data/a.txt" matches both, while "/"
    // runs out after the first and is refused.
    for (auto itFolder = folder.begin(); itFolder != folder.end(); ++itFolder, ++itPath) {
        if (itFolder->empty() && std::next(itFolder) == folder.end())
            break; // a trailing separator
        if (itPath == path.end() || *itPath != *itFolder)
            return false;
    }
    return true;
}

} // namespace Brenmor::Core
