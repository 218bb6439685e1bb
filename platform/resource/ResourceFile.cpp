#include "platform/resource/ResourceFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace Brenmor::Core {
namespace {
std::map<std::string, std::string>& Mounts()
{
    static std::map<std::string, std::string> s_mounts;
    return s_mounts;
}
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

void SetResourceMount(const std::string& sPrefix, const std::string& sFolder) { Mounts()[Upper(sPrefix)] = sFolder; }

bool ReadResourceFile(const std::string& sVirtualPath, std::string& sContents)
{
    if (sVirtualPath.find("..") != std::string::npos)
        return false;
    const std::string sUpper = Upper(sVirtualPath);
    for (const auto& [sPrefix, sFolder] : Mounts()) {
        if (sUpper.rfind(sPrefix, 0) != 0)
            continue;
        std::string sRest = sVirtualPath.substr(sPrefix.size());
        std::replace(sRest.begin(), sRest.end(), '\\', '/');
        std::ifstream file(sFolder + "/" + sRest, std::ios::binary);
        if (!file)
            return false;
        std::ostringstream stream;
        stream << file.rdbuf();
        sContents = stream.str();
        return true;
    }
    return false;
}

} // namespace Brenmor::Core
