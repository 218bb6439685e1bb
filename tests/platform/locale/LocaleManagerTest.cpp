/*
 * Checks the table of translated texts: how lines of the form KEY = text are read from a file or a
 * string, and how texts are then found by key or by index. Indices come from a separate list of
 * ids given to SetStringIds, so a text can be loaded without having an index, and an id can be
 * listed without having a text. LoadText fills in the language in the path and reads the file,
 * while ParseText takes the table directly. A key without a text reads back as itself, which the
 * tests use to show that a line was refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/locale/LocaleManager.h"

using Brenmor::Core::LocaleManager;

namespace {

// The manager is a singleton, so it is reset on both sides of a test. The file controller is reset
// too, since tests here change its data root.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { LocaleManager::ResetInstance(); }
    void TearDown() override
    {
        LocaleManager::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
    }
};

} // namespace

TEST_F(LocaleTest, LoadsTheLanguageTableAndMapsIds)
{
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    LocaleManager* pLocale = LocaleManager::GetInstance();
    ASSERT_EQ(pLocale->LoadText("Data:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN", true), 0);
    EXPECT_EQ(pLocale->GetLanguage(), "EN");

    // The position in this array is the index used below: "GUI_BACK" is 0 and
    // "PROMPT_MSG_REPAIR_OVERTIME" is 3. The empty id ends the list, so "AFTER_THE_END" gets no
    // index and GetLocaId returns -1 for it.
    const Brenmor::StringId aIds[] = {"GUI_BACK", "EMPTY", "NOT_TRANSLATED", "PROMPT_MSG_REPAIR_OVERTIME",
                                      Brenmor::StringId::s_empty, "AFTER_THE_END"};
    pLocale->SetStringIds(aIds);
    EXPECT_EQ(pLocale->GetStringIdCount(), 4u); // stops at the empty id

    EXPECT_EQ(pLocale->GetString16(0), u"Back");
    EXPECT_EQ(pLocale->GetString16(1), u"");               // a real, empty text
    // A listed id without a text shows its key, while an index outside the list gives an empty
    // string, as there is no key to show.
    EXPECT_EQ(pLocale->GetString16(2), u"NOT_TRANSLATED"); // missing text: the key
    EXPECT_EQ(pLocale->GetString16(4), u"");               // outside the table
    EXPECT_EQ(pLocale->GetString16(-1), u"");
    EXPECT_EQ(pLocale->GetString(0), "Back");
    EXPECT_EQ(pLocale->GetString16("GUI_NEXT"), u"Next");
    EXPECT_EQ(pLocale->GetString16(Brenmor::StringId("GUI_PREVIOUS")), u"Previous");
    // Index 3 picks the text and 40 is the value put into it.
    EXPECT_EQ(pLocale->PrintString16(3, 40), u"These repairs will cost you 40 seconds of penalty.");
    EXPECT_EQ(pLocale->PrintString16("AXIS_DETECTION_DEVICE_NAME", u"Wheel"), u"Device: Wheel");
    EXPECT_EQ(pLocale->GetLocaId("EMPTY"), 1);
    EXPECT_EQ(pLocale->GetLocaId("AFTER_THE_END"), -1);
    EXPECT_STREQ(pLocale->GetLocaIdName(0), "GUI_BACK");

    const char* const apNames[] = {"GUI_YES", "GUI_NO"};
    // This overload takes a count instead of stopping at an empty id. The new list replaces the
    // old one: index 1 was "EMPTY" and is now "GUI_NO".
    pLocale->SetStringIds(apNames, 2);
    EXPECT_EQ(pLocale->GetString16(1), u"No");
}

TEST_F(LocaleTest, DamagedLinesAreLoggedAndSkipped)
{
    Brenmor::Core::LogCapture log;
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/tests/fixtures");
    LocaleManager* pLocale = LocaleManager::GetInstance();
    // Skipped lines don't make the load fail: LoadText returns 0 here, whereas ParseText returns 1
    // for a table with one warned line.
    ASSERT_EQ(pLocale->LoadText("DATA:/locale/damaged.ploc", "EN"), 0);
    for (const char* pLine : {"damaged.ploc:4: bad", "damaged.ploc:5: bad", "damaged.ploc:6: bad",
                              "damaged.ploc:8: key GOOD_ONE already given on line 2"})
        EXPECT_TRUE(log.Contains(pLine, Brenmor::Core::LOG_WARNING)) << pLine;
    // The four texts are those read back below. The repeated GOOD_ONE adds none and leaves the
    // first text in place.
    EXPECT_EQ(pLocale->GetTextCount(), 4u);
    EXPECT_EQ(pLocale->GetString16("GOOD_ONE"), u"First text");
    EXPECT_EQ(pLocale->GetString16("GOOD_TWO"), u"Second\ttext\nwith two lines \\ done");
    EXPECT_EQ(pLocale->GetString16("EMPTY_TEXT"), u"");
    EXPECT_EQ(pLocale->GetString16("ACCENTED"), u"\u00C9preuve sp\u00E9ciale");

    // A missing file is an error and keeps what was loaded.
    EXPECT_EQ(pLocale->LoadText("DATA:/locale/LOCALISATION_%LOCALE%.PLOC", "XX"), 0x10000);
    EXPECT_EQ(pLocale->GetString16("GOOD_ONE"), u"First text");
    // A path that climbs out of the data root with ".." ends in the same error code as a missing
    // file.
    EXPECT_EQ(pLocale->LoadText("DATA:/../data/localisation/LOCALISATION_EN.PLOC", "EN"), 0x10000);
    EXPECT_TRUE(log.Contains("not found", Brenmor::Core::LOG_ERROR));
}

namespace {

struct LocaleLineCase {
    const char* name;
    std::string text;      // the whole table
    const char* key;       // a key to read back, null for none
    // A refused key is expected to read back as itself, so these rows hold the key in UTF-16.
    std::u16string value;  // its text (the key itself when the line was refused)
    const char* warning;   // the one warning expected, null for none
};

} // namespace

TEST_F(LocaleTest, EachLineIsReadOrRefusedWithItsOwnWarning)
{
    // Line numbers in the warnings start at 1 and count blank lines: in "\nKEY = x\n\nBAD\n" the
    // bad line is the fourth. When adding a row, mind that a \x escape takes in every hex digit
    // after it, so a key starting with A to F right after "\xBF" would need the literal split in
    // two.
    const LocaleLineCase cases[] = {
        {"plain", "KEY = text", "KEY", u"text", nullptr},
        {"all key characters", "a.B-9_z = x", "a.B-9_z", u"x", nullptr},
        {"spaces around the key", "  \tKEY  = x", "KEY", u"x", nullptr},
        {"only the first equals splits", "KEY = a=b", "KEY", u"a=b", nullptr},
        {"leading blanks of the text dropped, trailing kept", "KEY =\t  a b  ", "KEY", u"a b  ", nullptr},
        {"carriage return dropped", "KEY = text\r\n", "KEY", u"text", nullptr},
        {"empty text", "KEY =", "KEY", u"", nullptr},
        {"hash inside a text", "KEY = a # b", "KEY", u"a # b", nullptr},
        {"escapes", "KEY = a\\nb\\tc\\\\d", "KEY", u"a\nb\tc\\d", nullptr},
        {"unknown escape stays", "KEY = a\\qb", "KEY", u"a\\qb", nullptr},
        {"backslash at the end stays", "KEY = end\\", "KEY", u"end\\", nullptr},
        {"byte order mark skipped", "\xEF\xBB\xBFKEY = x", "KEY", u"x", nullptr},
        {"indented comment", "   # KEY = x\nOTHER = y", "KEY", u"KEY", nullptr},
        {"blank line counted", "\nKEY = x\n\nBAD\n", "KEY", u"x", "t.ploc:4: bad localisation line skipped"},
        {"no separator", "KEY text", "KEY", u"KEY", "t.ploc:1: bad localisation line skipped"},
        {"empty key", " = text", nullptr, u"", "t.ploc:1: bad localisation line skipped"},
        {"space inside a key", "BAD KEY = x", "BAD KEY", u"BAD KEY", "t.ploc:1: bad localisation line skipped"},
        {"punctuation in a key", "KEY! = x", "KEY!", u"KEY!", "t.ploc:1: bad localisation line skipped"},
        {"non-ASCII key", "K\xC3\x89Y = x", "K\xC3\x89Y", u"K\u00C9Y", "t.ploc:1: bad localisation line skipped"},
        {"byte order mark past the first line", "A = 1\n\xEF\xBB\xBFKEY = x", "KEY", u"KEY",
         "t.ploc:2: bad localisation line skipped"},
        {"key given twice", "X = 0\nKEY = first\nKEY = second", "KEY", u"first",
         "t.ploc:3: key KEY already given on line 2; the first text is kept"},
    };
    for (const LocaleLineCase& c : cases) {
        // SetUp runs once for the whole test, not per row, so the manager is reset here. Without
        // it, a KEY read by an earlier row could answer for a line that was refused.
        LocaleManager::ResetInstance();
        Brenmor::Core::LogCapture log;
        LocaleManager* pLocale = LocaleManager::GetInstance();
        // The result counts a repeated key as well as a malformed line, so each row with a warning
        // expects 1.
        EXPECT_EQ(pLocale->ParseText(c.text, "t.ploc"), c.warning ? 1 : 0) << c.name;
        // The row with an empty key has nothing to look up, so its key is null and its value is
        // not used.
        if (c.key) {
            EXPECT_EQ(pLocale->GetString16(c.key), c.value) << c.name;
        }
        // The exact count catches a second, unexpected warning that the search for the expected
        // text would miss.
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), c.warning ? 1u : 0u) << c.name;
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning, Brenmor::Core::LOG_WARNING)) << c.name << ": " << c.warning;
        }
    }
}

TEST_F(LocaleTest, ALaterTableReplacesOrAddsOverTheFirst)
{
    LocaleManager* pLocale = LocaleManager::GetInstance();
    ASSERT_EQ(pLocale->ParseText("A = one\nB = two\n", "first.ploc"), 0);
    // added over: a key of the first table may be given again without a warning
    Brenmor::Core::LogCapture log;
    // With false as the last argument the tables are merged: A stays, B is overwritten and C is
    // added, which makes 3. Repeated keys are warned about within one table, not between two.
    ASSERT_EQ(pLocale->ParseText("B = deux\nC = trois\n", "second.ploc", false), 0);
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_WARNING), 0u);
    EXPECT_EQ(pLocale->GetTextCount(), 3u);
    EXPECT_EQ(pLocale->GetString16("A"), u"one");
    EXPECT_EQ(pLocale->GetString16("B"), u"deux");
    EXPECT_EQ(pLocale->GetString16("C"), u"trois");
    // replaced: only the last table's texts remain
    ASSERT_EQ(pLocale->ParseText("C = drei\n", "third.ploc", true), 0);
    // With true the earlier texts are dropped first, so C is the one left and A falls back to its
    // key.
    EXPECT_EQ(pLocale->GetTextCount(), 1u);
    EXPECT_FALSE(pLocale->HasText("A"));
    EXPECT_EQ(pLocale->GetString16("A"), u"A");
    EXPECT_EQ(pLocale->GetString16("C"), u"drei");
}

TEST_F(LocaleTest, EveryLanguageTokenInThePathIsReplaced)
{
    const std::string sRoot = ::testing::TempDir() + "locale_token_test";
    std::filesystem::create_directories(sRoot + "/FR");
    // The unnamed stream is destroyed at the end of this statement, which closes the file and
    // writes it out before LoadText opens it.
    std::ofstream(sRoot + "/FR/TEXTS_FR.PLOC") << "GUI_BACK = Retour\n";
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(sRoot);
    LocaleManager* pLocale = LocaleManager::GetInstance();
    // The token stands once in the folder and once in the file name, so replacing just the first
    // would look for FR/TEXTS_%LOCALE%.PLOC and fail.
    EXPECT_EQ(pLocale->LoadText("DATA:/%LOCALE%/TEXTS_%LOCALE%.PLOC", "FR"), 0);
    EXPECT_EQ(pLocale->GetLanguage(), "FR");
    EXPECT_EQ(pLocale->GetString16("GUI_BACK"), u"Retour");
    std::error_code ec;
    // The error_code overload doesn't throw on a file system error, so a folder that can't be
    // removed doesn't fail the test.
    std::filesystem::remove_all(sRoot, ec);
}
