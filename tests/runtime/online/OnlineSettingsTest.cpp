// The online settings: the user's online_settings.lua (outside input, keys in it), then the
// command line's --events and --ca-file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "runtime/online/OnlineSettings.h"

using Brenmor::Core::LogCapture;

namespace {

// The settings live in one process-wide object, so the fixture swaps in defaults before a test and
// puts the earlier values back afterwards. Each test writes its own file into a private folder and
// loads it from there.
class OnlineSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the reset below, because TearDown needs the values that stood before the
        // test.
        m_saved = OnlineSettings::Get();
        OnlineSettings::Set(OnlineSettings{});
        Brenmor::Core::LuaScript::ResetInstance();
        // The process id keeps test processes that run side by side out of each other's folder. An
        // id can come round again, so a folder left under the same name is removed first;
        // remove_all accepts a path that does not exist.
        m_folder = std::filesystem::temp_directory_path() / ("qor_online_settings_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        OnlineSettings::Set(m_saved);
        Brenmor::Core::LuaScript::ResetInstance();
        std::filesystem::remove_all(m_folder);
    }
    // Opening truncates, so a loop that calls this again replaces the previous file. Binary mode
    // keeps the bytes exactly as given, and the stream closes on return, so the text is on disk
    // before Load reads it.
    void WriteFile(const std::string& sText)
    {
        std::ofstream out(m_folder / "online_settings.lua", std::ios::binary);
        out << sText;
    }
    // Takes the folder, not the file's path. An empty string stands for an option that was not
    // given. The result is 0 when all went well and 0x10000 when the file or the events address
    // was refused.
    int Load(const std::string& sEvents = "", const std::string& sCaFile = "")
    {
        return OnlineSettings::Load(m_folder.string(), sEvents, sCaFile);
    }
    // Joins the messages with line breaks, so a search for text without a line break cannot match
    // across two records.
    static std::string AllLogged(const LogCapture& capture)
    {
        std::string sAll;
        for (const auto& record : capture.Records())
            sAll += record.sMessage + "\n";
        return sAll;
    }

    OnlineSettings m_saved;
    std::filesystem::path m_folder;
};

TEST_F(OnlineSettingsTest, WithoutAFileOrOptionsTheDefaultsStand)
{
    // No file has been written at this point: a missing file is a normal start and gives 0, not an
    // error.
    EXPECT_EQ(Load(), 0);
    const OnlineSettings& s = OnlineSettings::Get();
    EXPECT_EQ(s.sEventHost, "");
    EXPECT_EQ(s.iEventPort, 443);
    // no key is built in: without the file the game has none (and sends nothing that needs one)
    EXPECT_EQ(s.sEventBodyKey, "");
    EXPECT_EQ(s.sAnalyticsKey, "");
    EXPECT_FALSE(s.HasEventBodyKey());
    EXPECT_FALSE(s.HasAnalyticsKey());
    EXPECT_EQ(s.sCaFile, "");
}

TEST_F(OnlineSettingsTest, AGoodFileSetsEveryValue)
{
    // The three ports differ from each other and from the default 443, so a value stored in the
    // wrong setting would show. The body key has 15 letters and digits, the analytics key 32
    // lower-case hexadecimal digits.
    WriteFile("EventHost = \"events.example.com\"\nEventPort = 27443\n"
              "PictureHost = \"pictures.example.com\"\nPicturePort = 8443\n"
              "AnalyticsHost = \"sink.example.com\"\nAnalyticsPort = 9443\n"
              "CaFile = \"/etc/qor/authority.pem\"\n"
              "EventBodyKey = \"Ab3De6Gh9Jk2Mn5\"\nAnalyticsKey = \"0123456789abcdef0123456789abcdef\"\n");
    LogCapture capture;
    EXPECT_EQ(Load(), 0);
    const OnlineSettings& s = OnlineSettings::Get();
    EXPECT_EQ(s.sEventHost, "events.example.com");
    EXPECT_EQ(s.iEventPort, 27443);
    EXPECT_EQ(s.PictureHost(), "pictures.example.com");
    EXPECT_EQ(s.PicturePort(), 8443);
    EXPECT_EQ(s.AnalyticsHost(), "sink.example.com");
    EXPECT_EQ(s.AnalyticsPort(), 9443);
    EXPECT_EQ(s.sCaFile, "/etc/qor/authority.pem");
    EXPECT_EQ(s.sEventBodyKey, "Ab3De6Gh9Jk2Mn5");
    EXPECT_EQ(s.sAnalyticsKey, "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(s.HasEventBodyKey());
    EXPECT_TRUE(s.HasAnalyticsKey());
    // A good file also has to load quietly: one warning or error fails the test.
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_WARNING) + capture.Count(Brenmor::Core::LOG_ERROR), 0u);
}

TEST_F(OnlineSettingsTest, ABadValueIsIgnoredAndNamedWithoutItsValue)
{
    struct Case {
        const char* pLine;
        const char* pName;
        const char* pSecret; // text of the value that must not reach the log ("" = none to check)
    };
    // Each row breaks one rule by a small step. Keys of 14 and 16 characters sit on both sides of
    // the accepted 15, port 65536 is one above the highest, 443.5 is not whole, and "443" is a
    // string that must not be converted. The line break in CaFile is a Lua escape, so it is part
    // of the value, not of the file's layout.
    const Case kCases[] = {
        {"EventBodyKey = \"Zq8Wx7Cv6Bn5Ml\"", "EventBodyKey", "Zq8Wx7Cv6Bn5Ml"},      // 14 characters
        {"EventBodyKey = \"Zq8Wx7Cv6Bn5Ml41\"", "EventBodyKey", "Zq8Wx7Cv6Bn5Ml41"},  // 16
        {"EventBodyKey = \"Zq8Wx7Cv6Bn5Ml!\"", "EventBodyKey", "Zq8Wx7Cv6Bn5Ml!"},    // not a letter or digit
        {"EventBodyKey = 123456789012345", "EventBodyKey", "123456789012345"},          // a number
        {"AnalyticsKey = \"0123456789ABCDEF0123456789ABCDEF\"", "AnalyticsKey", "0123456789ABCDEF"},
        {"AnalyticsKey = \"0123456789abcdef0123456789abcdeg\"", "AnalyticsKey", "0123456789abcdef"},
        {"EventPort = 0", "EventPort", ""},
        {"PicturePort = 65536", "PicturePort", ""},
        {"AnalyticsPort = 443.5", "AnalyticsPort", ""},
        {"EventPort = \"443\"", "EventPort", ""},
        {"EventHost = \"evil.example@127.0.0.1\"", "EventHost", ""},
        {"PictureHost = { \"a\" }", "PictureHost", ""},
        {"CaFile = \"/tmp/a\\nb\"", "CaFile", ""},
    };
    const OnlineSettings defaults;
    for (const Case& c : kCases) {
        // A refused value leaves its setting as it stood, so each row has to start from the
        // defaults for the checks below to mean anything.
        OnlineSettings::Set(OnlineSettings{});
        // The extra line adds a name that merely begins like a known one. Its warning shows that
        // the unknown name is reported along with the bad value.
        WriteFile(std::string(c.pLine) + "\nEventHost2 = 1\n");
        LogCapture capture;
        EXPECT_EQ(Load(), 0) << c.pLine << ": a bad value is not a bad file";
        const OnlineSettings& s = OnlineSettings::Get();
        EXPECT_EQ(s.sEventBodyKey, defaults.sEventBodyKey) << c.pLine;
        EXPECT_EQ(s.sAnalyticsKey, defaults.sAnalyticsKey) << c.pLine;
        EXPECT_EQ(s.iEventPort, 443) << c.pLine;
        EXPECT_EQ(s.iPicturePort, 443) << c.pLine;
        EXPECT_EQ(s.iAnalyticsPort, 443) << c.pLine;
        EXPECT_EQ(s.sEventHost, "") << c.pLine;
        EXPECT_EQ(s.sPictureHost, "") << c.pLine;
        EXPECT_EQ(s.sCaFile, "") << c.pLine;
        EXPECT_TRUE(capture.Contains(std::string(c.pName) + " is not", Brenmor::Core::LOG_WARNING)) << c.pLine;
        EXPECT_TRUE(capture.Contains("unknown setting EventHost2", Brenmor::Core::LOG_WARNING)) << c.pLine;
        // Rows without a secret must skip this: searching for an empty string finds it at position
        // 0, which is not npos, and the check would fail.
        if (*c.pSecret) {
            EXPECT_EQ(AllLogged(capture).find(c.pSecret), std::string::npos) << c.pLine << " reached the log";
        }
    }
}

TEST_F(OnlineSettingsTest, AFileThatDoesNotRunChangesNothingAndNeverQuotesAKey)
{
    struct Case {
        const char* pText;
        const char* pLogged;
    };
    // The first three texts begin with a valid EventHost, so a loader that kept values up to the
    // point of failure would be caught. The last begins with the escape byte that marks
    // precompiled Lua; the hexadecimal escape ends at the L, which is no hexadecimal digit.
    const Case kCases[] = {
        // an unfinished string: the parser's own message would quote the key
        {"EventHost = \"events.example.com\"\nEventBodyKey = \"Zq8Wx7Cv6Bn5Ml4\n", "syntax error on line 2"},
        {"EventHost = \"events.example.com\"\nos.execute(\"touch /tmp/qor_pwned\")\n", "os"},
        {"EventHost = \"events.example.com\"\nwhile true do end\n", "budget"},
        {"\x1bLua binary", "precompiled"},
    };
    for (const Case& c : kCases) {
        OnlineSettings::Set(OnlineSettings{});
        WriteFile(c.pText);
        LogCapture capture;
        // A file that does not run gives 0x10000, whereas a file with a bad value still gives 0.
        EXPECT_EQ(Load(), 0x10000) << c.pText;
        EXPECT_EQ(OnlineSettings::Get().sEventHost, "") << "nothing taken from a file that did not run";
        EXPECT_NE(AllLogged(capture).find(c.pLogged), std::string::npos) << AllLogged(capture);
        EXPECT_EQ(AllLogged(capture).find("Zq8Wx7Cv6Bn5Ml4"), std::string::npos) << AllLogged(capture);
    }
    // The file would exist if the os.execute row had really run its command.
    EXPECT_FALSE(std::filesystem::exists("/tmp/qor_pwned"));
}

TEST_F(OnlineSettingsTest, AnOversizedFileIsRefusedUnread)
{
    // The valid line is 33 bytes long, so the file exceeds the limit by 33. Trailing spaces are
    // harmless in Lua, which leaves the size as the only ground for refusal.
    WriteFile("EventHost = \"events.example.com\"\n" + std::string(OnlineSettings::kMaxFileBytes, ' '));
    EXPECT_EQ(Load(), 0x10000);
    EXPECT_EQ(OnlineSettings::Get().sEventHost, "");
}

TEST_F(OnlineSettingsTest, TheCommandLineOverridesTheFile)
{
    // Port 1443 is deliberately not the default: an address without a port must give 443, not keep
    // the file's 1443.
    WriteFile("EventHost = \"file.example.com\"\nEventPort = 1443\nCaFile = \"/file/ca.pem\"\n");
    struct Case {
        const char* pEvents;
        int iResult;
        const char* pHost;
        int iPort;
    };
    // An accepted address replaces host and port together. A refused one replaces neither: with
    // port 65536 the host is well formed, yet file.example.com and 1443 both stay.
    const Case kCases[] = {
        {"", 0, "file.example.com", 1443},
        {"https://events.example.com", 0, "events.example.com", 443},
        {"https://127.0.0.1:27443", 0, "127.0.0.1", 27443},
        {"https://my-host.example:65535", 0, "my-host.example", 65535},
        // refused: the file's values stand
        {"http://events.example.com", 0x10000, "file.example.com", 1443},
        {"https://", 0x10000, "file.example.com", 1443},
        {"https://events.example.com:0", 0x10000, "file.example.com", 1443},
        {"https://events.example.com:65536", 0x10000, "file.example.com", 1443},
        {"https://events.example.com:", 0x10000, "file.example.com", 1443},
        {"https://events.example.com:+443", 0x10000, "file.example.com", 1443},
        {"https://events.example.com/9", 0x10000, "file.example.com", 1443},
        {"https://user@events.example.com", 0x10000, "file.example.com", 1443},
        {"https://a b", 0x10000, "file.example.com", 1443},
    };
    for (const Case& c : kCases) {
        OnlineSettings::Set(OnlineSettings{});
        // The certificate option is passed in each row and must win even where the events address
        // is refused, so one bad option does not cancel the other.
        EXPECT_EQ(Load(c.pEvents, "/cli/ca.pem"), c.iResult) << c.pEvents;
        EXPECT_EQ(OnlineSettings::Get().sEventHost, c.pHost) << c.pEvents;
        EXPECT_EQ(OnlineSettings::Get().iEventPort, c.iPort) << c.pEvents;
        EXPECT_EQ(OnlineSettings::Get().sCaFile, "/cli/ca.pem") << c.pEvents;
    }
}

} // namespace
