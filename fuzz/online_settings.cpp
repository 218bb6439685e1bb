// The user's online settings file (online_settings.lua, in the Lua sandbox): whatever it
// holds, every value taken passes its check (ports 1-65535, host names, a 15-character body
// key of letters and digits, a 32-digit lower-case analytics key; no key is built in, so a
// file without one leaves it empty).
#include <cctype>
#include <string>

#include "FuzzSupport.h"
#include "platform/lua/LuaScript.h"
#include "runtime/online/OnlineSettings.h"

namespace {

bool IsHost(const std::string& s)
{
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return s.size() <= 253;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize > OnlineSettings::kMaxFileBytes)
        return 0; // refused unread by the game
    FuzzSupport::PrepareGameLua();
    OnlineSettings settings;
    OnlineSettings::ApplyFileText(std::string(reinterpret_cast<const char*>(pData), uSize), "online_settings.lua",
                                  settings);
    for (int iPort : {settings.iEventPort, settings.iPicturePort, settings.iAnalyticsPort})
        if (iPort < 1 || iPort > 65535)
            __builtin_trap();
    if (!IsHost(settings.sEventHost) || !IsHost(settings.sPictureHost) || !IsHost(settings.sAnalyticsHost))
        __builtin_trap();
    if ((!settings.sEventBodyKey.empty() && !settings.HasEventBodyKey()) ||
        (!settings.sAnalyticsKey.empty() && !settings.HasAnalyticsKey()))
        __builtin_trap();
    return 0;
}
