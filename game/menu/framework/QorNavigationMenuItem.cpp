/*
 * Fills a menu item from one Lua table, reading each key independently so that a missing one does
 * not reject the item.
 */
#include "game/menu/framework/QorNavigationMenuItem.h"

#include "game/menu/framework/QorMenuLuaReaders.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"

bool QorNavigationMenuItem::Build(lua_State* L)
{
    using Brenmor::Core::LuaScript;
    // Absolute index: it still names the table when values are pushed above it.
    const int iTable = lua_gettop(L);
    int iValue = 0;
    if (LuaScript::ReadIntField(L, iTable, "Loca", iValue))
        m_iTitle = iValue;
    std::string sText;
    if (LuaScript::ReadStringField(L, iTable, "WantedCamera", sText))
        m_sWantedCamera = Brenmor::StringId(sText);
    // Reset on every read, unlike title and camera, which keep their value without a key: no
    // "Info" gives 1, not the initial -1.
    m_iInformation = LuaScript::ReadIntField(L, iTable, "Info", iValue) ? iValue : kEmptyInformation;
    if (LuaScript::ReadStringField(L, iTable, "Callback", sText))
        m_pCallback = new QorLuaCodeCallback(sText);
    if (LuaScript::ReadIntField(L, iTable, "LockID", iValue))
        m_eLockId = QorMenuEntryId(iValue);
    else
        m_eLockId = QorMenuEntryId(QorMenuEntryId::eMenuEntryUndef);
    return true;
}

bool QorNavigationMenuItem::SetScriptLua()
{
    QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorNavigationMenuItem::SetScriptLua not implemented");
    return false;
}
