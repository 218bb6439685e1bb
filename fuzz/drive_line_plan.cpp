// The plan table a driving script hands to QorDriveLine.SpeedAhead: any mix of fields,
// types, list lengths and numbers (NaN, infinities, huge counts) must end in a number or a
// Lua error the script sees, never a crash or an unbounded amount of work.
#include <lua.hpp>

#include <cstring>

#include "FuzzSupport.h"
#include "game/race/QorDriveLineLua.h"
#include "platform/lua/LuaScript.h"

namespace {

const char* const kFields[] = {"Look", "Step", "Span", "TopSpeed", "MinBend", "UseOfGrip", "Braking",
                               "G", "Reaction", "Surfaces", "Limits", "Other"};

// Reads the input a byte or a number at a time; zeros once it is used up.
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t Next()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    double Number()
    {
        uint8_t raw[sizeof(double)] = {};
        for (uint8_t& b : raw)
            b = Next();
        double d;
        std::memcpy(&d, raw, sizeof d);
        return d;
    }
};

// Pushes one value of a kind the input chooses; lists nest at most two deep.
void PushValue(lua_State* L, Bytes& in, int iDepth)
{
    switch (in.Next() % 6) {
    case 0:
        lua_pushnumber(L, in.Number());
        break;
    case 1:
        lua_pushnumber(L, static_cast<double>(in.Next()) - 8.0);
        break;
    case 2:
        lua_pushstring(L, "x");
        break;
    case 3:
        lua_pushboolean(L, 1);
        break;
    case 4:
        if (iDepth < 2) {
            const int iCount = in.Next() % 24; // past the lists' bound of 16 too
            lua_createtable(L, iCount, 0);
            for (int i = 1; i <= iCount; ++i) {
                PushValue(L, in, iDepth + 1);
                lua_rawseti(L, -2, in.Next() % 8 == 0 ? i + 1 : i); // sometimes a hole
            }
            break;
        }
        [[fallthrough]];
    default:
        lua_pushnil(L);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    QorDriveLineLua::Bind(Brenmor::Core::LuaScript::GetInstance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    lua_State* L = Brenmor::Core::LuaScript::GetInstance()->GetState();
    const int iTop = lua_gettop(L);
    Bytes in{pData, uSize};
    lua_getglobal(L, "QorDriveLine");
    lua_getfield(L, -1, "SpeedAhead");
    lua_pushnumber(L, in.Number());
    lua_newtable(L);
    for (int iField = in.Next() % 16; iField > 0; --iField) {
        const char* pName = kFields[in.Next() % (sizeof(kFields) / sizeof(kFields[0]))];
        PushValue(L, in, 0);
        lua_setfield(L, -2, pName);
    }
    lua_pcall(L, 2, 1, 0); // a number, or the error a script would see
    lua_settop(L, iTop);
    return 0;
}
