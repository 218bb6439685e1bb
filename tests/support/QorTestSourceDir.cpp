#include "support/QorTestSourceDir.h"

#include <deque>
#include <mutex>
#include <string>

const char* QorTestSourceDir()
{
    return QOR_TEST_SOURCE_ROOT;
}

const char* QorTestSourcePath(const char* pRelative)
{
    // a deque never moves what it holds, so every text handed out stays valid
    static std::mutex s_Mutex;
    static std::deque<std::string> s_Paths;
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Paths.push_back(std::string(QOR_TEST_SOURCE_ROOT) + pRelative);
    return s_Paths.back().c_str();
}
