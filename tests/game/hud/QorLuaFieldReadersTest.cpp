/*
 * Checks the readers that copy one Lua value into a C++ variable and answer with a bool, and the
 * lookups that find a HUD child by name and kind. The Lua tests share a fixture that builds the
 * global table T before each test; they pick a field through Table() and hand it to a reader. The
 * last test needs no Lua: it loads a scene from a mounted fixture folder, then checks the default
 * values of two HUD descriptors.
 */
#include "game/hud/QorHudNodeDesc.h"
#include "game/hud/QorLuaFieldReaders.h"

#include "game/enums/QorMenuEnums.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaScript;

namespace {

// A nested record: reads "Count" from the table it is given.
class CountRecord : public Core::LuaCustomLoader {
public:
    bool Build(lua_State* L) override
    {
        // The record's table is expected on top of the stack. Any other type is refused before the
        // field lookup, so m_iCount keeps its value.
        if (!lua_istable(L, -1))
            return false;
        return LuaTryGetInteger(LuaObject(L, -1)["Count"], m_iCount);
    }
    // No Count in T is -1, so a load that stored nothing can be told from one that succeeded.
    int32_t m_iCount = -1;
};

class LuaFieldReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before GetInstance, so T is built in a new script instance and no
        // globals carry over from an earlier test.
        LuaScript::ResetInstance();
        ASSERT_EQ(LuaScript::GetInstance()->DoString(
                      "T = { Name = 'Stage', Three = '3', Int = 7, Frac = 2.5, Entry = 8, Far = 99, "
                      "Nested = { Count = 4 }, Broken = { Count = 'x' }, V2 = { 1, 2 }, V4 = { 1, 2, 3, 4 } }"),
                  0);
    }
    void TearDown() override { LuaScript::ResetInstance(); }
    LuaObject Table() { return LuaScript::GetInstance()->GetLuaState()->GetGlobal("T"); }
};

} // namespace

TEST_F(LuaFieldReaders, WrongTypesLeaveTheMemberAlone)
{
    int32_t iValue = 11;
    EXPECT_FALSE(LuaTryGetInteger(Table()["Three"], iValue)); // a string is not an integer
    EXPECT_FALSE(LuaTryGetInteger(Table()["Frac"], iValue));
    EXPECT_FALSE(LuaTryGetInteger(Table()["Missing"], iValue));
    EXPECT_EQ(iValue, 11);
    EXPECT_TRUE(LuaTryGetInteger(Table()["Int"], iValue));
    EXPECT_EQ(iValue, 7);

    StringId sName("Default");
    EXPECT_FALSE(LuaTryGetStringId(Table()["Int"], sName));
    EXPECT_EQ(sName, StringId("Default"));
    EXPECT_TRUE(LuaTryGetStringId(Table()["Name"], sName));
    EXPECT_EQ(sName, StringId("Stage"));
}

// A vector takes the first three numbers of its table; a table of fewer is refused.
TEST_F(LuaFieldReaders, AVectorTakesThreeNumbers)
{
    Brenmor::Math::Vector3 v(9.f, 9.f, 9.f);
    EXPECT_FALSE(LuaTryGetVector3(Table()["V2"], v));
    EXPECT_TRUE(LuaTryGetVector3(Table()["V4"], v));
    EXPECT_EQ(v.x, 1.f);
    EXPECT_EQ(v.y, 2.f);
    EXPECT_EQ(v.z, 3.f);
}

TEST_F(LuaFieldReaders, EnumFromInteger)
{
    QorMenuEntryId entry(QorMenuEntryId::eMenuEntryUndef);
    EXPECT_FALSE(LuaTryGetEnumFromInteger(Table()["Name"], entry));
    EXPECT_EQ(entry.GetIntValue(), QorMenuEntryId::eMenuEntryUndef); // a non-integer keeps the value
    EXPECT_TRUE(LuaTryGetEnumFromInteger(Table()["Entry"], entry));
    EXPECT_EQ(entry.GetIntValue(), QorMenuEntryId::eMenuSoloQuickStage);
    // An integer beyond the entries still moves the member, and answers false.
    EXPECT_FALSE(LuaTryGetEnumFromInteger(Table()["Far"], entry));
    // The entry held a valid value before this read. Had 99 been dropped, it would still be valid
    // and this check would fail.
    EXPECT_FALSE(entry.CheckEnumIsValid());
}

TEST_F(LuaFieldReaders, NestedRecordsLeaveTheStackAsTheyFoundIt)
{
    lua_State* L = LuaScript::GetInstance()->GetState();
    // The height is taken before the first load and compared after one success and two failures,
    // so a value left behind on any of these paths shows.
    const int iTop = lua_gettop(L);
    CountRecord record;
    EXPECT_TRUE(LuaTryLoadCustomLoader(Table()["Nested"], record));
    EXPECT_EQ(record.m_iCount, 4);
    CountRecord broken;
    // Broken is a table, so it passes Build's type check and fails later, on Count being the
    // string 'x'.
    EXPECT_FALSE(LuaTryLoadCustomLoader(Table()["Broken"], broken));
    EXPECT_EQ(broken.m_iCount, -1);
    EXPECT_FALSE(LuaTryLoadCustomLoader(Table()["Missing"], broken));
    EXPECT_EQ(lua_gettop(L), iTop);
}

TEST(HudFindChild, TypedLookupsAnswerOnlyTheirKind)
{
    Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
    Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
    ASSERT_EQ(pScene->CreateFromFile("GUITEST:/menu_scene.fls"), 0);
    EXPECT_NE(HudFindChildTextLabel(pScene.Get(), "TXT_Info"), nullptr);
    // Contenu does exist, as the next line shows, so the null here comes from its kind and not
    // from its name.
    EXPECT_EQ(HudFindChildTextLabel(pScene.Get(), "Contenu"), nullptr);
    EXPECT_NE(HudFindChildFlashRenderer(pScene.Get(), "Contenu"), nullptr);
    EXPECT_EQ(HudFindChildFlashRenderer(pScene.Get(), "TXT_Info"), nullptr);
    EXPECT_EQ(HudFindChildFlashRenderer(pScene.Get(), "Nothing"), nullptr);
    EXPECT_EQ(HudFindChildTextLabel(nullptr, "TXT_Info"), nullptr);

    QorHudStackDesc stack;
    EXPECT_EQ(stack.fSpacing, 0.f);
    EXPECT_EQ(stack.eStackingPivot, 1);
    EXPECT_EQ(stack.eStackingPivot2, 0);
    EXPECT_FALSE(stack.abSwitches[3]);
    QorHudNodeDesc node;
    EXPECT_EQ(node.eAnchor, 5);
    EXPECT_EQ(node.ePivot, 5);
    EXPECT_EQ(node.uColor, Graphics::O_WHITE32);
    EXPECT_TRUE(node.abSwitches[0] && node.abSwitches[3] && !node.abSwitches[1] && !node.abSwitches[2]);
}
