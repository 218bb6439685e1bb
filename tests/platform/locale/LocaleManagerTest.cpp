#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/locale/LocaleManager.h"

using Brenmor::Core::LocaleManager;

namespace {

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

    const Brenmor::StringId aIds[] = {"GUI_BACK", "EMPTY", "NOT_TRANSLATED", "PROMPT_MSG_REPAIR_OVERTIME",
                                      Brenmor::StringId::s_empty, "AFTER_THE_END"};
    pLocale->SetStringIds(aIds);
    EXPECT_EQ(pLocale->GetStringIdCount(), 4u); // stops at the empty id

    EXPECT_EQ(pLocale->GetString16(0), u"Back");
    EXPECT_EQ(pLocale->GetString16(1), u"");               // a real, empty text
    EXPECT_EQ(pLocale->GetString16(2), u"NOT_TRANSLATED"); // missing text: the key
    EXPECT_EQ(pLocale->GetString16(4), u"");               // outside the table
    EXPECT_EQ(pLocale->GetString16(-1), u"");
    EXPECT_EQ(pLocale->GetString(0), "Back");
    EXPECT_EQ(pLocale->GetString16("GUI_NEXT"), u"Next");
    EXPECT_EQ(pLocale->GetString16(Brenmor::StringId("GUI_PREVIOUS")), u"Previous");
    EXPECT_EQ(pLocale->PrintString16(3, 40), u"These repairs will cost you 40 seconds of penalty.");
    EXPECT_EQ(pLocale->PrintString16("AXIS_DETECTION_DEVICE_NAME", u"Wheel"), u"Device: Wheel");
    EXPECT_EQ(pLocale->GetLocaId("EMPTY"), 1);
    EXPECT_EQ(pLocale->GetLocaId("AFTER_THE_END"), -1);
    EXPECT_STREQ(pLocale->GetLocaIdName(0), "GUI_BACK");

    const char* const apNames[] = {"GUI_YES", "GUI_NO"};
    pLocale->SetStringIds(apNames, 2);
    EXPECT_EQ(pLocale->GetString16(1), u"No");
}

TEST_F(LocaleTest, DamagedLinesAreLoggedAndSkipped)
{
    Brenmor::Core::LogCapture log;
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/tests/fixtures");
    LocaleManager* pLocale = LocaleManager::GetInstance();
    ASSERT_EQ(pLocale->LoadText("DATA:/locale/damaged.ploc", "EN"), 0);
    for (const char* pLine : {"damaged.ploc:4: bad", "damaged.ploc:5: bad", "damaged.ploc:6: bad",
                              "damaged.ploc:8: key GOOD_ONE already given on line 2"})
        EXPECT_TRUE(log.Contains(pLine, Brenmor::Core::LOG_WARNING)) << pLine;
    EXPECT_EQ(pLocale->GetTextCount(), 4u);
    EXPECT_EQ(pLocale->GetString16("GOOD_ONE"), u"First text");
    EXPECT_EQ(pLocale->GetString16("GOOD_TWO"), u"Second\ttext\nwith two lines \\ done");
    EXPECT_EQ(pLocale->GetString16("EMPTY_TEXT"), u"");
    EXPECT_EQ(pLocale->GetString16("ACCENTED"), u"\u00C9preuve sp\u00E9ciale");

    // A missing file is an error and keeps what was loaded.
    EXPECT_EQ(pLocale->LoadText("DATA:/locale/LOCALISATION_%LOCALE%.PLOC", "XX"), 0x10000);
    EXPECT_EQ(pLocale->GetString16("GOOD_ONE"), u"First text");
    EXPECT_EQ(pLocale->LoadText("DATA:/../data/localisation/LOCALISATION_EN.PLOC", "EN"), 0x10000);
    EXPECT_TRUE(log.Contains("not found", Brenmor::Core::LOG_ERROR));
}
