#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "platform/lua/QMULuaArray.h"

#include <gtest/gtest.h>

using namespace Brenmor::Core;

namespace {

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
    EXPECT_EQ(*settings.GetValue("Engine.Device.PC.Width"), "1024");

    settings.SetValue("Engine.Device.PC.Width", "1920");
    settings.SetValue("Engine.Device.PC.VSync", "true");
    settings.SetValue("Engine.Renderer.PC.TextureFilteringQualityHigh", "'Anisotropic'");

    const QMULuaArray* pEngine = settings.GetBranch("Engine");
    const QMULuaArray* pUser = settings.GetBranch("UserSettings");
    ASSERT_NE(pEngine, nullptr);
    ASSERT_NE(pUser, nullptr);
    const std::string sText = pEngine->LineDump("Engine") + pUser->Dump("UserSettings");

    // the live configuration keeps the keys the file does not name
    LuaScript* pScript = LuaScript::GetInstance();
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
    sExpected.replace(sExpected.find("'Anisotropic'"), 13, "\"Anisotropic\"");
    EXPECT_EQ(again.GetBranch("Engine")->LineDump("Engine"), sExpected);
    EXPECT_EQ(again.GetBranch("UserSettings")->Dump("UserSettings"), pUser->Dump("UserSettings"));
}

TEST_F(QMULuaArrayTest, HostileOrBrokenTextLeavesTheTreeAlone)
{
    QMULuaArray settings;
    ASSERT_TRUE(settings.Build("Engine = { Width = 1 }"));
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
    EXPECT_EQ(sLines, "Engine = Engine or {}\nEngine[3] = 4\nEngine[\"end\"] = true\n"
                      "Engine[\"two words\"] = \"a\\nb\"\n");
}
