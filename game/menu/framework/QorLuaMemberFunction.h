#pragma once
// Publishing member functions of game objects into Lua tables, so that menu declarations
// and scripts call back into the game ("QorMainMenu.OpenQuickRace()").
//
// An object that publishes functions derives from QorLuaBoundObject. Each published
// function is a Lua C closure whose upvalue records the object, the member function and
// the object's handle. When the object is destroyed its handle goes dead: a Lua call
// through a function it published is then a logged error and calls nothing, so a table
// that outlives its owner never reaches freed memory.
#include "platform/lua/LuaScript.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

class QorLuaBoundObject {
public:
    QorLuaBoundObject();
    QorLuaBoundObject(const QorLuaBoundObject&); // a copy is another object with its own handle
    QorLuaBoundObject& operator=(const QorLuaBoundObject&) { return *this; }
    virtual ~QorLuaBoundObject();

    uint64_t GetLuaHandle() const { return m_uLuaHandle; }
    static bool IsLuaHandleAlive(uint64_t uHandle);

private:
    uint64_t m_uLuaHandle;
};

// What a published function's userdata holds.
struct QorLuaBoundCall {
    void* pObject;          // the publishing object (as its most derived published type)
    uint64_t uHandle;       // its handle when published
    const char* pName;      // interned function name, for messages
    void (*pThunk)(void* pObject, const unsigned char* pMember);
    alignas(void*) unsigned char aMember[2 * sizeof(void*)]; // the member function pointer
};

// The Lua C function behind every published function: calls the member function on its
// object with no arguments (Lua arguments are left on the stack for functions that read
// them) and returns nothing to Lua.
int LuaCallBoundCallback(lua_State* L);

namespace QorLuaMemberFunctionDetail {
template <typename T, typename R>
void CallMember(void* pObject, const unsigned char* pMember)
{
    R (T::*pFunction)();
    std::memcpy(&pFunction, pMember, sizeof(pFunction));
    (static_cast<T*>(pObject)->*pFunction)();
}
void Publish(Brenmor::Core::LuaScript* pScript, const QorLuaBoundCall& call, const char* pName);
} // namespace QorLuaMemberFunctionDetail

// Stores the function under pName in the script host's innermost open table, or in the
// globals when no table is open. The function's result is ignored.
template <typename T, typename R>
void RegisterLuaMemberFunction(Brenmor::Core::LuaScript* pScript, T* pObject, R (T::*pFunction)(), const char* pName)
{
    static_assert(std::is_base_of_v<QorLuaBoundObject, T>,
                  "objects that publish functions into Lua derive from QorLuaBoundObject");
    static_assert(sizeof(pFunction) <= sizeof(QorLuaBoundCall::aMember));
    QorLuaBoundCall call{};
    call.pObject = static_cast<void*>(pObject);
    call.uHandle = static_cast<const QorLuaBoundObject*>(pObject)->GetLuaHandle();
    call.pThunk = &QorLuaMemberFunctionDetail::CallMember<T, R>;
    std::memcpy(call.aMember, &pFunction, sizeof(pFunction));
    QorLuaMemberFunctionDetail::Publish(pScript, call, pName);
}
