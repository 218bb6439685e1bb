/*
 * Checks the helpers that read a float or a bool by name, from the globals or, between OpenTable
 * and CloseTable, from the open table. A read succeeds only if the value has exactly the wanted
 * Lua type; otherwise the target keeps its old value. iTop proves that reads leave the Lua stack
 * level.
 */
#include <gtest/gtest.h>

#include "platform/lua/LuaScript.h"
#include "platform/object/LuaFieldReaders.h"

using Brenmor::Core::LuaScript;

TEST(LuaFieldReaders, ReadGlobalsOrTheOpenTableAndKeepTargetsOnAMiss)
{
    LuaScript::ResetInstance();
    LuaScript* pScript = LuaScript::GetInstance();
    lua_State* L = pScript->GetState();
    ASSERT_EQ(pScript->DoString("fade = 0.5 flag = true text = '3' Menu = { fade = 2, flag = false }"), 0);
    const int iTop = lua_gettop(L);

    float f = -1.f;
    bool b = false;
    EXPECT_TRUE(LuaScriptTryGetFloat(pScript, "fade", f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_FALSE(LuaScriptTryGetFloat(pScript, "missing", f));
    EXPECT_FALSE(LuaScriptTryGetFloat(pScript, "flag", f)); // a boolean is no number
    EXPECT_FALSE(LuaScriptTryGetFloat(pScript, "text", f)); // nor is a string of digits
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(LuaScriptTryGetBool(pScript, "flag", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(LuaScriptTryGetBool(pScript, "fade", b));
    EXPECT_EQ(lua_gettop(L), iTop);

    // With a table open, the same names come from it.
    ASSERT_TRUE(pScript->OpenTable("Menu"));
    EXPECT_TRUE(LuaScriptTryGetFloat(pScript, "fade", f));
    EXPECT_EQ(f, 2.f);
    EXPECT_TRUE(LuaScriptTryGetBool(pScript, "flag", b));
    EXPECT_FALSE(b);
    // The open table sits on top of the stack at -1. Each read must leave it there, or the next
    // would index something else.
    EXPECT_TRUE(LuaTryGetFloatField("fade", -1, L, f));
    EXPECT_FALSE(LuaTryGetFloatField("flag", -1, L, f));
    pScript->CloseTable();
    EXPECT_EQ(lua_gettop(L), iTop);
    LuaScript::ResetInstance();
}
