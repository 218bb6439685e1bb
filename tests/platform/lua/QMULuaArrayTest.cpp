/*
 * Checks a settings tree that is built from Lua text, edited by dotted path and written back as
 * Lua text. Build makes the tree, GetValue and SetValue work on leaves held as Lua source, and
 * GetBranch picks a subtree that LineDump or Dump turns into text again. The tests close the
 * circle by running that text in the script interpreter or by building a second tree from it. They
 * also separate input that Build refuses as a whole from parts it logs and leaves out, namely
 * cycles and tables nested too deep.
 */
#include "platform/core/Log.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/lua/QMULuaArray.h"

#include <gtest/gtest.h>

using namespace Brenmor::Core;

namespace {

// Dumped text is run in the LuaScript singleton and sets globals such as Engine there, so the
// instance is reset on both sides of each test.
class QMULuaArrayTest : public ::testing::Test {
protected:
    void SetUp() override { LuaScript::ResetInstance(); }
    void TearDown() override { LuaScript::ResetInstance(); }
};

const char* const kUserFile = "Engine = Engine or {}\n"
                              "Engine.Device = Engine.Device or {}\n"
                              "Engine.Device.PC = Engine.Device.PC or {}\n"
                              "Engine.Device.PC.Width = 1024\n"
                              "Engine.Device.PC.Custom = 'kept \"quoted\"'\n"
                              "UserSettings = { Language = 'fr', List = { 1, 2 } }\n";

} // namespace

TEST_F(QMULuaArrayTest, RewritesSettingsAndKeepsOtherKeys)
{
    QMULuaArray settings;
    ASSERT_TRUE(settings.Build(kUserFile));
    ASSERT_NE(settings.GetValue("Engine.Device.PC.Width"), nullptr);
    // Values are kept as text, so the number 1024 is compared as "1024".
    EXPECT_EQ(*settings.GetValue("Engine.Device.PC.Width"), "1024");

    settings.SetValue("Engine.Device.PC.Width", "1920");
    settings.SetValue("Engine.Device.PC.VSync", "true");
    // Neither Renderer nor the PC below it is in the file, so SetValue has to create the path. The
    // value is Lua source and carries its own quotes; without them the dump would name a global
    // variable called Anisotropic, which is nil.
    settings.SetValue("Engine.Renderer.PC.TextureFilteringQualityHigh", "'Anisotropic'");

    const QMULuaArray* pEngine = settings.GetBranch("Engine");
    const QMULuaArray* pUser = settings.GetBranch("UserSettings");
    ASSERT_NE(pEngine, nullptr);
    ASSERT_NE(pUser, nullptr);
    // LineDump writes guarded assignments such as "Engine = Engine or {}" followed by one line per
    // leaf, which is what lets the text merge into an Engine table that already exists.
    const std::string sText = pEngine->LineDump("Engine") + pUser->Dump("UserSettings");

    // the live configuration keeps the keys the file does not name
    LuaScript* pScript = LuaScript::GetInstance();
    // Width is in both places, Height and FadeTime only here. After the dump runs, Width has gone
    // from 800 to 1920, while Height is still 720.
    ASSERT_EQ(pScript->DoString("Engine = { Device = { PC = { Height = 720, Width = 800 } }, FadeTime = { A = 1 } }"),
              0);
    ASSERT_EQ(pScript->DoString(sText.c_str(), "=settings"), 0) << sText;
    EXPECT_EQ(pScript->DoString("assert(Engine.Device.PC.Width == 1920 and Engine.Device.PC.Height == 720)\n"
                                "assert(Engine.Device.PC.VSync == true and Engine.FadeTime.A == 1)\n"
                                "assert(Engine.Device.PC.Custom == 'kept \"quoted\"')\n"
                                "assert(Engine.Renderer.PC.TextureFilteringQualityHigh == 'Anisotropic')\n"
                                "assert(UserSettings.Language == 'fr' and UserSettings.List[2] == 2)"),
              0);

    // the written text parses back to the same tree (values in canonical quoting)
    QMULuaArray again;
    ASSERT_TRUE(again.Build(sText));
    std::string sExpected = pEngine->LineDump("Engine");
    // SetValue keeps its text as given, while Build writes strings in double quotes, so this one
    // value differs between the two trees. 13 is the length of 'Anisotropic' with both quotes.
    sExpected.replace(sExpected.find("'Anisotropic'"), 13, "\"Anisotropic\"");
    EXPECT_EQ(again.GetBranch("Engine")->LineDump("Engine"), sExpected);
    EXPECT_EQ(again.GetBranch("UserSettings")->Dump("UserSettings"), pUser->Dump("UserSettings"));
}

TEST_F(QMULuaArrayTest, HostileOrBrokenTextLeavesTheTreeAlone)
{
    QMULuaArray settings;
    ASSERT_TRUE(settings.Build("Engine = { Width = 1 }"));
    // Each text first sets Width to 2, so a tree changed before the failure would show 2 instead
    // of 1. The first calls into os, the second does not parse, and the third never ends by
    // itself, so Build has to cut it off.
    const char* const texts[] = {
        "Engine = { Width = 2 }\nos.execute('echo hi')",
        "Engine = { Width = 2 }\nEngine.Width = = 3",
        "Engine = { Width = 2 }\nwhile true do end",
    };
    for (const char* pText : texts) {
        LogCapture capture;
        EXPECT_FALSE(settings.Build(pText)) << pText;
        EXPECT_EQ(capture.Count(LOG_ERROR), 1u) << pText;
        ASSERT_NE(settings.GetValue("Engine.Width"), nullptr);
        EXPECT_EQ(*settings.GetValue("Engine.Width"), "1") << pText;
    }
    // odd keys are written so that they read back
    ASSERT_TRUE(settings.Build("Engine = { ['two words'] = 'a\\nb', [3] = 4, ['end'] = true }"));
    const std::string sLines = settings.GetBranch("Engine")->LineDump("Engine");
    // "end" is a Lua keyword and "two words" has a space, so neither can follow a dot and both
    // need brackets. The comparison also fixes the order, number key before string keys, which
    // Lua's own table traversal does not promise.
    EXPECT_EQ(sLines, "Engine = Engine or {}\nEngine[3] = 4\nEngine[\"end\"] = true\n"
                      "Engine[\"two words\"] = \"a\\nb\"\n");
}

namespace {

// "Engine = { T = { T = { ... { Leaf = 1 } } } }" with iLevels tables, Engine counted.
std::string NestedSettings(int iLevels)
{
    std::string sText = "Engine = ";
    // Starts at 1 because Engine is itself the first table: 3 levels add two "T" tables around the
    // leaf table.
    for (int i = 1; i < iLevels; ++i)
        sText += "{ T = ";
    sText += "{ Leaf = 1 }";
    for (int i = 1; i < iLevels; ++i)
        sText += " }";
    return sText + "\nUserSettings = { Language = 'fr' }\n";
}

// Gives the path of the leaf that NestedSettings builds for the same count, so 3 gives
// Engine.T.T.Leaf. The two loops have to stay in step.
std::string NestedPath(int iLevels)
{
    std::string sPath = "Engine";
    for (int i = 1; i < iLevels; ++i)
        sPath += ".T";
    return sPath + ".Leaf";
}

} // namespace

TEST_F(QMULuaArrayTest, CyclesAndRunawayNestingAreLeftOutAndTheRestKept)
{
    struct Case {
        std::string sText;
        const char* pDropped;  // the path logged and left out, or null when nothing is
        const char* pExpected; // the logged message, or null
    };
    // The logged path is the link that leads back to an enclosing table, not that table itself.
    // Only the link is dropped, so Width and UserSettings have to survive in each case.
    const Case cases[] = {
        {"Engine = { Width = 2 } Engine.Self = Engine\nUserSettings = { Language = 'fr' }", "Engine.Self",
         "settings: Engine.Self contains itself; left out of the settings"},
        {"Engine = { Width = 2, A = { B = {} } } Engine.A.B.Up = Engine.A\nUserSettings = { Language = 'fr' }",
         "Engine.A.B.Up", "settings: Engine.A.B.Up contains itself; left out of the settings"},
        // the same table twice without a cycle is plain data, written out twice
        {"local t = { X = 1 } Engine = { Width = 2, A = t, B = t }\nUserSettings = { Language = 'fr' }", nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sText);
        QMULuaArray settings;
        LogCapture capture;
        ASSERT_TRUE(settings.Build(c.sText));
        ASSERT_NE(settings.GetValue("Engine.Width"), nullptr);
        EXPECT_EQ(*settings.GetValue("Engine.Width"), "2");
        ASSERT_NE(settings.GetValue("UserSettings.Language"), nullptr);
        if (c.pDropped) {
            EXPECT_EQ(settings.GetBranch(c.pDropped), nullptr);
            EXPECT_EQ(capture.Count(LOG_ERROR), 1u);
            EXPECT_TRUE(capture.Contains(c.pExpected, LOG_ERROR));
        } else {
            EXPECT_EQ(capture.Count(LOG_ERROR), 0u);
            // B is the second route to the table already reached through A. Treating every table
            // seen before as a cycle would lose it; only a table that encloses itself counts.
            EXPECT_NE(settings.GetValue("Engine.B.X"), nullptr);
        }
        // what is written back runs and carries no cycle
        EXPECT_EQ(LuaScript::GetInstance()->DoString(settings.GetBranch("Engine")->LineDump("Engine").c_str()), 0);
    }
}

TEST_F(QMULuaArrayTest, NestingIsBoundedAtBothSidesOfTheLimit)
{
    const int iLimit = LuaSandbox::kMaxTableDepth;
    {
        QMULuaArray settings;
        LogCapture capture;
        // Exactly at the limit, Engine included, nothing is dropped or logged.
        ASSERT_TRUE(settings.Build(NestedSettings(iLimit)));
        EXPECT_NE(settings.GetValue(NestedPath(iLimit).c_str()), nullptr) << "the deepest accepted nesting";
        EXPECT_EQ(capture.Count(LOG_ERROR), 0u);
    }
    {
        QMULuaArray settings;
        LogCapture capture;
        // Build still succeeds with one table too many: unlike broken text, excess depth costs
        // only the part beyond the limit.
        ASSERT_TRUE(settings.Build(NestedSettings(iLimit + 1)));
        // The leaf sits in the innermost table, the one past the limit, so it goes with that
        // table.
        EXPECT_EQ(settings.GetValue(NestedPath(iLimit + 1).c_str()), nullptr) << "one table too deep";
        EXPECT_NE(settings.GetValue("UserSettings.Language"), nullptr);
        // The number is spelled out here while the nesting comes from kMaxTableDepth, so a change
        // to that constant has to be followed in this text.
        EXPECT_TRUE(capture.Contains("is nested deeper than 64 tables; left out of the settings", LOG_ERROR));
        EXPECT_EQ(capture.Count(LOG_ERROR), 1u);
    }
}
