/*
 * Holds one process-wide set of online settings and fills it from a Lua text and the command line.
 * Load edits a copy of the settings in force: the file goes first, through ApplyFileText, then the
 * command-line values go over it, and one Set at the end publishes the result. ApplyFileText puts
 * the text through a precompiled check, a syntax check and the sandbox, in that order, before a
 * table of readers takes the values. A reader writes its output only after the value has passed
 * its tests.
 */
#include "runtime/online/OnlineSettings.h"

#include <lua.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/core/Log.h"
#include "platform/engine/EngineCommandLine.h"
#include "platform/files/DiskFile.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"

namespace {

constexpr const char* kFunction = "OnlineSettings::Load";

// One object, made on first use. Set assigns over it, so a reference from Get stays valid and
// shows the new values, but a c_str() pointer taken before a Set may dangle.
OnlineSettings& Current()
{
    static OnlineSettings s_settings;
    return s_settings;
}

// Empty text passes, so a reader that needs characters must test the length itself. The cast is
// needed because std::isalnum is undefined for a negative char.
bool AllOf(const std::string& s, bool (*pAllowed)(unsigned char))
{
    for (char c : s)
        if (!pAllowed(static_cast<unsigned char>(c)))
            return false;
    return true;
}
bool IsHostChar(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; }
bool IsKeyChar(unsigned char c) { return std::isalnum(c) != 0; }
bool IsLowerHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsPathChar(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// The string a value holds, or false for any other type (numbers are not names here).
bool ReadString(const Brenmor::Core::LuaObject& value, std::string& sOut)
{
    if (!value.IsString())
        return false;
    // Copies by length, not up to the first zero: a zero byte inside the value reaches the
    // character checks, which refuse it.
    sOut.assign(value.GetString(), value.GetStringLength());
    return true;
}

bool ReadPort(const Brenmor::Core::LuaObject& value, int& iOut)
{
    if (!value.IsNumber())
        return false;
    const double d = value.GetNumber();
    // Tested before the cast, since converting a NaN or an out-of-range double to int is
    // undefined. 8443 passes; 443.5, 0 and 65536 do not.
    if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > 65535)
        return false;
    iOut = static_cast<int>(d);
    return true;
}

bool ReadHost(const Brenmor::Core::LuaObject& value, std::string& sOut)
{
    std::string s;
    // empty: no such service (the picture and analytics hosts then follow the event host)
    if (!ReadString(value, s) || s.size() > 253 || !AllOf(s, IsHostChar))
        return false;
    sOut = s;
    return true;
}

bool ReadCaFile(const Brenmor::Core::LuaObject& value, std::string& sOut)
{
    std::string s;
    if (!ReadString(value, s) || s.size() > 4096 || !AllOf(s, IsPathChar))
        return false;
    sOut = s;
    return true;
}

bool ReadBodyKey(const Brenmor::Core::LuaObject& value, std::string& sOut)
{
    std::string s;
    // The same length HasEventBodyKey tests for. An empty string is refused too, so the file can
    // replace a key but not clear it.
    if (!ReadString(value, s) || s.size() != 15 || !AllOf(s, IsKeyChar))
        return false;
    sOut = s;
    return true;
}

bool ReadAnalyticsKey(const Brenmor::Core::LuaObject& value, std::string& sOut)
{
    std::string s;
    if (!ReadString(value, s) || s.size() != 32 || !AllOf(s, IsLowerHex))
        return false;
    sOut = s;
    return true;
}

// Syntax is checked in a bare state of our own first: a syntax error's message quotes the
// text near it, and that text may be a key. Only its line number is logged.
bool CheckSyntax(const std::string& sText, const std::string& sName)
{
    std::unique_ptr<lua_State, void (*)(lua_State*)> pState(luaL_newstate(), lua_close);
    if (!pState)
        return false;
    if (luaL_loadbuffer(pState.get(), sText.data(), sText.size(), "=settings") == 0)
        return true;
    const char* pMessage = lua_tostring(pState.get(), -1);
    int iLine = 0;
    if (pMessage && std::sscanf(pMessage, "settings:%d:", &iLine) != 1)
        iLine = 0;
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "%s: Lua syntax error on line %d; the file is ignored",
               sName.c_str(), iLine);
    return false;
}

} // namespace

const OnlineSettings& OnlineSettings::Get() { return Current(); }

void OnlineSettings::Set(const OnlineSettings& settings) { Current() = settings; }

int OnlineSettings::ApplyFileText(const std::string& sText, const std::string& sName, OnlineSettings& settings)
{
    using Brenmor::Core::LuaObject;
    // Has to come before CheckSyntax: luaL_loadbuffer also accepts precompiled chunks, so bytecode
    // could pass the syntax check as if it were source.
    if (Brenmor::Core::LuaScript::IsPrecompiled(sText.data(), sText.size())) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "%s holds precompiled Lua; the file is ignored", sName.c_str());
        return 0x10000;
    }
    if (!CheckSyntax(sText, sName))
        return 0x10000;
    LuaObject result;
    const std::string sChunk = "=" + sName;
    if (Brenmor::Core::LuaSandbox::Run(sText.data(), sText.size(), sChunk.c_str(), result) != 0)
        return 0x10000; // logged by the sandbox with the line

    // Ties a name in the file to the reader for its field and to the wording logged on refusal. A
    // new setting needs a row in the table, or the last loop reports it as unknown.
    struct Entry {
        const char* pName;
        const char* pExpected;
        bool (*pRead)(const LuaObject&, OnlineSettings&);
    };
    static const Entry kEntries[] = {
        {"EventHost", "a host name", [](const LuaObject& v, OnlineSettings& s) { return ReadHost(v, s.sEventHost); }},
        {"EventPort", "a port (1 to 65535)", [](const LuaObject& v, OnlineSettings& s) { return ReadPort(v, s.iEventPort); }},
        {"PictureHost", "a host name", [](const LuaObject& v, OnlineSettings& s) { return ReadHost(v, s.sPictureHost); }},
        {"PicturePort", "a port (1 to 65535)",
         [](const LuaObject& v, OnlineSettings& s) { return ReadPort(v, s.iPicturePort); }},
        {"AnalyticsHost", "a host name",
         [](const LuaObject& v, OnlineSettings& s) { return ReadHost(v, s.sAnalyticsHost); }},
        {"AnalyticsPort", "a port (1 to 65535)",
         [](const LuaObject& v, OnlineSettings& s) { return ReadPort(v, s.iAnalyticsPort); }},
        {"CaFile", "a file path", [](const LuaObject& v, OnlineSettings& s) { return ReadCaFile(v, s.sCaFile); }},
        {"EventBodyKey", "15 letters and digits",
         [](const LuaObject& v, OnlineSettings& s) { return ReadBodyKey(v, s.sEventBodyKey); }},
        {"AnalyticsKey", "32 lower-case hexadecimal digits",
         [](const LuaObject& v, OnlineSettings& s) { return ReadAnalyticsKey(v, s.sAnalyticsKey); }},
    };
    for (const Entry& entry : kEntries) {
        const LuaObject value = result.GetByName(entry.pName);
        if (value.IsNil())
            continue;
        // the value itself is never logged: it may be a key
        if (!entry.pRead(value, settings))
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kFunction, "%s: %s is not %s; ignored", sName.c_str(),
                       entry.pName, entry.pExpected);
    }
    for (Brenmor::Core::LuaTableIterator it(result); it; ++it) {
        const LuaObject& key = it.GetKey();
        // A key that is not a string becomes an empty name, which matches no row and is reported
        // as unknown.
        const std::string sKey = key.IsString() ? std::string(key.GetString(), key.GetStringLength()) : std::string();
        bool bKnown = false;
        for (const Entry& entry : kEntries)
            bKnown = bKnown || sKey == entry.pName;
        if (!bKnown)
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kFunction, "%s: unknown setting %.64s; ignored", sName.c_str(),
                       sKey.c_str());
    }
    // A refused value does not fail the run: a bad EventPort beside a good EventHost still gives
    // 0, with the host taken.
    return 0;
}

int OnlineSettings::Load(const std::string& sUserFolder, const std::string& sEventsUrl, const std::string& sCaFile)
{
    // Starts from the settings in force, not the defaults, so a second Load keeps whatever neither
    // source names.
    OnlineSettings settings = Get();
    int iResult = 0;
    if (!sUserFolder.empty()) {
        const std::string sPath = sUserFolder + "/" + kFileName;
        std::error_code error;
        if (std::filesystem::exists(sPath, error)) {
            const auto uSize = std::filesystem::file_size(sPath, error);
            std::string sText;
            // file_size reports failure through error, so that is tested along with the limit. A
            // file of 65536 bytes is still read, one of 65537 is not.
            if (error || uSize > kMaxFileBytes) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "%s is not a readable settings file (at most %zu bytes)",
                           sPath.c_str(), kMaxFileBytes);
                iResult = 0x10000;
            } else if (!Brenmor::Core::DiskFile::ReadWhole(sPath, sText)) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "Cannot read %s", sPath.c_str());
                iResult = 0x10000;
            } else {
                // the file runs over a copy: a file that does not run leaves every value
                OnlineSettings fromFile = settings;
                if (ApplyFileText(sText, kFileName, fromFile) == 0)
                    settings = fromFile;
                else
                    iResult = 0x10000;
            }
        }
    }
    if (!sEventsUrl.empty()) {
        std::string sHost;
        int iPort = 0;
        // Parsed into locals so that a malformed URL leaves the earlier host and port alone. A
        // good one replaces both, and the picture and analytics services follow it while their own
        // hosts are empty.
        if (Brenmor::Game::EngineCommandLine::ParseEventsUrl(sEventsUrl, sHost, iPort)) {
            settings.sEventHost = sHost;
            settings.iEventPort = iPort;
        } else {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "--events %s is not https://HOST[:PORT]; ignored",
                       sEventsUrl.c_str());
            iResult = 0x10000;
        }
    }
    if (!sCaFile.empty())
        settings.sCaFile = sCaFile;
    // Reached after errors too: with a good file and a malformed --events, the file's values take
    // effect and the caller still gets 0x10000.
    Set(settings);
    return iResult;
}
