/*
 * Exercises component properties from Lua through GetValue, SetValue and the metatables published
 * as globals. The fixture opens a Lua state, registers three component types, then creates the
 * actor "Car" with a Tyres component and binds that to the global comp. Tests run script chunks
 * with Run and check the outcome in the C++ component, in Lua globals or in the captured log. The
 * last test stands apart: it checks which Lua state is used when no override is set.
 */
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <optional>

#include "TestComponents.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ComponentLua.h"
#include "tests/support/ComponentLuaState.h"

using namespace ObjectModelTest;

namespace {

class ComponentLuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come first. RegisterComponent takes no Lua state, so the metatables go to
        // whichever one is current when it runs.
        m_L = m_lua.emplace().Get();
        RegisterComponent<AllKinds>(&m_factory);
        RegisterComponent<Tyres>(&m_factory);
        RegisterComponent<TyresLeaf>(&m_factory);
        RegisterObjectLuaFunctions(m_L);
        m_pActor = m_factory.CreateActor("Car");
        CreationDesc desc;
        m_pTyres = static_cast<Tyres*>(m_factory.CreateComponent(*m_pActor, "Test::Tyres", desc));
        PushComponent(m_L, m_pTyres);
        lua_setglobal(m_L, "comp");
    }
    // Members are destroyed in reverse order, which would leave m_lua until after the factory.
    // Resetting it here ends the Lua scope while the factory and its actors still exist.
    void TearDown() override { m_lua.reset(); }
    // Runs a chunk; returns its error text, "" on success.
    std::string Run(const char* pChunk)
    {
        if (luaL_dostring(m_L, pChunk) == 0)
            return "";
        // The text is copied before the pop, because Lua only guarantees the pointer while the
        // value is on the stack.
        std::string error = lua_tostring(m_L, -1);
        lua_pop(m_L, 1);
        return error;
    }
    bool GlobalIsTrue(const char* pName)
    {
        // A global that was never set is nil and reads as false, so EXPECT_FALSE can't tell nil
        // from false.
        lua_getglobal(m_L, pName);
        const bool b = lua_toboolean(m_L, -1) != 0;
        lua_pop(m_L, 1);
        return b;
    }

    std::optional<TestSupport::ComponentLuaStateScope> m_lua;
    // Borrowed from m_lua; it is valid only until TearDown.
    lua_State* m_L = nullptr;
    ObjectFactory m_factory;
    Actor* m_pActor = nullptr;
    Tyres* m_pTyres = nullptr;
    Core::LogCapture m_log;
};

} // namespace

TEST_F(ComponentLuaTest, MetatablesArePublishedPerRegisteredType)
{
    // The global is called Tyres_mt although the type is created as "Test::Tyres". With __index
    // pointing at the table itself, comp:GetValue finds its method there.
    ASSERT_EQ(Run("ok = type(Tyres_mt) == 'table' and Tyres_mt.__index == Tyres_mt"
                  " and type(Tyres_mt.GetValue) == 'function' and type(Tyres_mt.SetValue) == 'function'"
                  " and type(AllKinds_mt) == 'table' and type(TyresLeaf_mt) == 'table'"
                  " and type(Tyres_mt.GetTypeName) == 'function'"),
              "");
    EXPECT_TRUE(GlobalIsTrue("ok"));
    // Registration and the helpers must leave the Lua stack balanced; a leftover value would show
    // up here.
    EXPECT_EQ(lua_gettop(m_L), 0);
}

// One property of every kind set from Lua and read back.
TEST_F(ComponentLuaTest, GetAndSetEveryKindByName)
{
    // same() compares only the keys of the expected table, so extra keys in the returned one go
    // unnoticed. The fractions, such as 2.5 and 0.25, are exact in a float, so == holds after the
    // trip through C++. 4000000000 is too large for a signed 32-bit integer but fits an unsigned
    // one.
    const char* pScript = R"(
        local function same(a, b)
            if type(a) ~= 'table' then return a == b end
            for k, v in pairs(b) do if a[k] ~= v then return false end end
            return true
        end
        local cases = {
            { 'Float', 2.5 }, { 'Int', -7 }, { 'ULong', 4000000000 }, { 'Bool', true },
            { 'String', 'text with blanks ' }, { 'Vec2', { x = 1, y = 2 } }, { 'Vec3', { x = 1, y = 2, z = 3 } },
            { 'Color', { r = 0.5, g = 0.25, b = 1, a = 1 } }, { 'Control', 'Network' }, { 'Car', 'Car B' },
            { 'Entity', 'Road' }, { 'Entities', { 'A', 'B' } }, { 'Floats', { 1, 2, 3 } },
            { 'Strings', { 'x', 'y z' } }, { 'Models', { 'm.mdl' } }, { 'Music', 'DATA:/a.ogg' },
            { 'Map', 'DATA:/b.tex' }, { 'Acc Float', 4 }, { 'Ranged', { value = 1, min = 0, max = 2, reference = 1 } },
            { 'Acc Car', 'Car A' }, { 'Tarmac ', 0.75 },
        }
        failures = {}
        for _, c in ipairs(cases) do
            local stored = comp:SetValue(c[1], c[2])
            if not stored or not same(comp:GetValue(c[1]), c[2]) then failures[#failures + 1] = c[1] end
        end
        failed = table.concat(failures, ',')
    )";
    ASSERT_EQ(Run(pScript), "");
    // Holds the comma-joined names of the rows that failed, so a mismatch prints which kinds
    // broke.
    lua_getglobal(m_L, "failed");
    EXPECT_STREQ(lua_tostring(m_L, -1), "");
    lua_pop(m_L, 1);
    // The script wrote 'Tarmac ' with one trailing blank, which is the second slot, not the first.
    EXPECT_EQ(m_pTyres->m_fTarmac[1], 0.75f);
    EXPECT_EQ(m_pTyres->m_v3, Math::Vector3(1.f, 2.f, 3.f));
    EXPECT_EQ(m_pTyres->m_enum.GetIntValue(), 2);
    EXPECT_EQ(m_pTyres->m_entities.size(), 2u);
    // Arrays are accepted for vectors too; numbers select enumerators by value.
    ASSERT_EQ(Run("comp:SetValue('Vec3', {4, 5, 6}) comp:SetValue('Control', 0)"), "");
    EXPECT_EQ(m_pTyres->m_v3, Math::Vector3(4.f, 5.f, 6.f));
    EXPECT_EQ(m_pTyres->m_enum.GetIntValue(), 0);
}

TEST_F(ComponentLuaTest, SettersClampAndWrongValuesAreRefused)
{
    // A value out of range is accepted and clamped: -3 for Tarmac returns true and stores 0. A
    // value of the wrong type is refused: 1.5 for Int returns false and is not truncated to 1. 0/0
    // is NaN, which Steer stores as its lower bound, -1.57. SetValue without a value runs the
    // callback row Reset.
    ASSERT_EQ(Run("a = comp:SetValue('Tarmac', -3)"
                  " b = comp:SetValue('Int', 1.5)"
                  " c = comp:SetValue('Float', 'abc')"
                  " d = comp:SetValue('Nope', 1)"
                  " e = comp:GetValue('Nope')"
                  " comp:SetValue('Steer', 0/0)"
                  " comp:SetValue('Reset')"),
              "");
    EXPECT_TRUE(GlobalIsTrue("a"));
    EXPECT_FALSE(GlobalIsTrue("b"));
    EXPECT_FALSE(GlobalIsTrue("c"));
    EXPECT_FALSE(GlobalIsTrue("d"));
    EXPECT_FALSE(GlobalIsTrue("e"));
    EXPECT_EQ(m_pTyres->m_fTarmac[0], 0.f);
    EXPECT_EQ(m_pTyres->m_iInt, 0);
    EXPECT_EQ(m_pTyres->m_fSteer, -1.57f);
    EXPECT_EQ(m_pTyres->m_iResets, 1);
    EXPECT_TRUE(m_log.Contains("has no property \"Nope\"", Core::LOG_ERROR));
}

TEST_F(ComponentLuaTest, DeadHandleLogsInsteadOfCrashing)
{
    ASSERT_EQ(Run("alive = comp:IsValid() owner = comp:GetOwnerName() kind = comp:GetTypeName()"), "");
    EXPECT_TRUE(GlobalIsTrue("alive"));
    // Lua still holds comp after this, so the handle itself has to notice that its component is
    // gone.
    m_factory.DestroyActor(m_pActor);
    m_log.Clear();
    ASSERT_EQ(Run("v = comp:GetValue('Float') s = comp:SetValue('Float', 1) alive = comp:IsValid()"), "");
    EXPECT_FALSE(GlobalIsTrue("v"));
    EXPECT_FALSE(GlobalIsTrue("s"));
    EXPECT_FALSE(GlobalIsTrue("alive"));
    // One error each from GetValue and SetValue; IsValid answers false without logging.
    EXPECT_EQ(m_log.Count(Core::LOG_ERROR), 2u);
    EXPECT_TRUE(m_log.Contains("is dead", Core::LOG_ERROR));
    // Calling with a non-component "self" is refused too.
    ASSERT_EQ(Run("Tyres_mt.GetValue({}, 'Float')"), "");
    EXPECT_TRUE(m_log.Contains("is not a component", Core::LOG_ERROR));
}

TEST_F(ComponentLuaTest, ScriptsFindComponentsByActorAndType)
{
    // The handle found by name leads to the same component as m_pTyres, as the 9 below shows. A
    // type that the actor has no component of gives nil rather than an error.
    ASSERT_EQ(Run("local c = GetActorComponent('Car', 'Test::Tyres') c:SetValue('Float', 9)"
                  " missing = GetActorComponent('Car', 'AllKinds') == nil"),
              "");
    EXPECT_EQ(m_pTyres->m_fFloat, 9.f);
    EXPECT_TRUE(GlobalIsTrue("missing"));
    // A component of a type without a metatable of its own gets its ancestor's.
    CreationDesc desc;
    m_factory.CreateComponent(*m_pActor, "TyresLeaf", desc);
    ASSERT_EQ(Run("leaf = GetActorComponent('Car', 'TyresLeaf'):GetValue('Tarmac')"), "");
    lua_getglobal(m_L, "leaf");
    EXPECT_EQ(lua_tonumber(m_L, -1), 1.0);
    lua_pop(m_L, 1);
}

TEST_F(ComponentLuaTest, UnregisteredTypesUseTheNearestAncestorsTable)
{
    CreationDesc desc;
    // Built directly and never registered, so it has no metatable of its own and falls back to
    // Component_mt. GetTypeName must still give the real type. The StrongPtr keeps the object
    // alive while Lua uses the handle.
    StrongPtr<NeedsSibling> pOther = new NeedsSibling(*m_pActor, desc);
    PushComponent(m_L, pOther.Get());
    lua_setglobal(m_L, "other");
    ASSERT_EQ(Run("name = other:GetTypeName() plain = getmetatable(other) == Component_mt"), "");
    lua_getglobal(m_L, "name");
    EXPECT_STREQ(lua_tostring(m_L, -1), "NeedsSibling");
    lua_pop(m_L, 1);
    EXPECT_TRUE(GlobalIsTrue("plain"));
}

TEST(ComponentLuaState, DefaultsToTheEngineScriptHost)
{
    // The override is global state. It is put back at the end, and the checks between are EXPECTs,
    // so a failed one doesn't skip the restore.
    lua_State* pPrevious = GetComponentLuaStateOverride();
    SetComponentLuaState(nullptr);
    EXPECT_EQ(GetComponentLuaState(), Core::LuaScript::GetInstance()->GetState());
    ObjectFactory factory;
    RegisterComponent<AllKinds>(&factory);
    EXPECT_EQ(Core::LuaScript::GetInstance()->DoString("assert(AllKinds_mt.__index == AllKinds_mt)"), 0);
    SetComponentLuaState(pPrevious);
}
