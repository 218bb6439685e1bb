#include "game/menu/framework/QorLuaMemberFunction.h"

#include "platform/core/Log.h"
#include "platform/core/StringId.h"

#include <unordered_set>

namespace {
std::unordered_set<uint64_t>& LiveHandles()
{
    // Never destroyed: objects destroyed at exit must still find it.
    static auto* s_pLive = new std::unordered_set<uint64_t>();
    return *s_pLive;
}
// Handles are never reused, so a new object at a freed object's address is not mistaken
// for it.
uint64_t s_uNextHandle = 1;
} // namespace

QorLuaBoundObject::QorLuaBoundObject() : m_uLuaHandle(s_uNextHandle++) { LiveHandles().insert(m_uLuaHandle); }

QorLuaBoundObject::QorLuaBoundObject(const QorLuaBoundObject&) : QorLuaBoundObject() {}

QorLuaBoundObject::~QorLuaBoundObject() { LiveHandles().erase(m_uLuaHandle); }

bool QorLuaBoundObject::IsLuaHandleAlive(uint64_t uHandle) { return LiveHandles().count(uHandle) != 0; }

int LuaCallBoundCallback(lua_State* L)
{
    const auto* pCall = static_cast<const QorLuaBoundCall*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!pCall)
        return 0;
    if (!QorLuaBoundObject::IsLuaHandleAlive(pCall->uHandle)) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Lua called '%s' on an object that no longer exists",
                pCall->pName ? pCall->pName : "?");
        return 0;
    }
    pCall->pThunk(pCall->pObject, pCall->aMember);
    return 0;
}

namespace QorLuaMemberFunctionDetail {

void Publish(Brenmor::Core::LuaScript* pScript, const QorLuaBoundCall& call, const char* pName)
{
    if (!pScript || !pName)
        return;
    lua_State* L = pScript->GetState();
    const int iTarget = pScript->GetOpenTableCount() > 0 ? pScript->GetCurrentTableIndex() : LUA_GLOBALSINDEX;
    lua_pushstring(L, pName);
    auto* pUserData = static_cast<QorLuaBoundCall*>(lua_newuserdata(L, sizeof(QorLuaBoundCall)));
    *pUserData = call;
    pUserData->pName = Brenmor::StringId(pName).c_str();
    lua_pushcclosure(L, &LuaCallBoundCallback, 1);
    // Key and closure sit on top of the stack; a relative target index must skip them.
    lua_settable(L, iTarget > 0 || iTarget <= LUA_REGISTRYINDEX ? iTarget : iTarget - 2);
}

} // namespace QorLuaMemberFunctionDetail
