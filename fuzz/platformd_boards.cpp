// The platform service's board seed file (qor-platformd --boards): any bytes. Whatever the
// reader accepts must be names the service takes, at most its board count, each once.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/platformd/PlatformBoardRequests.h"
#include "services/platformd/PlatformBoardSeed.h"

using namespace QorPlatformd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), uSize);
    std::vector<std::string> names;
    std::string sError;
    if (ReadBoardSeed(text, names, sError)) {
        if (names.size() > kMaxBoards)
            std::abort();
        const std::set<std::string> unique(names.begin(), names.end());
        if (unique.size() != names.size())
            std::abort();
        for (const std::string& sName : names)
            if (!IsBoardName(sName))
                std::abort();
    } else if (sError.empty()) {
        std::abort(); // a refusal always says why
    }
    return 0;
}
