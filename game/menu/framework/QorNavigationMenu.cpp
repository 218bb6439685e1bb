#include "game/menu/framework/QorNavigationMenu.h"

#include "game/menu/framework/QorMenuLuaReaders.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"

#include <algorithm>
#include <cctype>

namespace {

// First line of the Lua text where the key is assigned ("Key =" or ["Key"] =); 0 when
// it cannot be found.
int FindKeyLine(const std::string& sText, const std::string& sKey)
{
    int iLine = 1;
    for (size_t i = 0; i < sText.size(); ++i) {
        if (sText[i] == '\n') {
            ++iLine;
            continue;
        }
        if (sText.compare(i, sKey.size(), sKey) != 0)
            continue;
        const bool bStartsWord = i == 0 || !(std::isalnum(static_cast<unsigned char>(sText[i - 1])) ||
                                             sText[i - 1] == '_');
        size_t j = i + sKey.size();
        if (j < sText.size() && (sText[j] == '"' || sText[j] == '\''))
            ++j; // ["Key"] form
        if (j < sText.size() && sText[j] == ']')
            ++j;
        while (j < sText.size() && (sText[j] == ' ' || sText[j] == '\t'))
            ++j;
        const bool bAssigned = j < sText.size() && sText[j] == '=' && (j + 1 >= sText.size() || sText[j + 1] != '=');
        if (bStartsWord && bAssigned)
            return iLine;
    }
    return 0;
}

void CollectUnknownKeys(const Brenmor::Core::LuaObject& table, const std::vector<std::string>& known,
                        std::vector<std::string>& unknown)
{
    for (Brenmor::Core::LuaTableIterator it(table); it; ++it) {
        const Brenmor::Core::LuaObject& key = it.GetKey();
        if (!key.IsString())
            continue; // array elements
        const std::string sKey = key.GetString();
        if (std::find(known.begin(), known.end(), sKey) == known.end() &&
            std::find(unknown.begin(), unknown.end(), sKey) == unknown.end())
            unknown.push_back(sKey);
    }
}

} // namespace

int QorNavigationMenu::Create(const char* pTableName, const char* pLuaFile)
{
    Brenmor::Core::LuaScript* pScript = Brenmor::Core::LuaScript::GetInstance();
    m_bDeclarationRefused = false;
    if (pLuaFile && *pLuaFile && !ReadDeclaration(pTableName, pLuaFile)) {
        m_bDeclarationRefused = true;
        return 0; // the menu keeps what it had (nothing when new); the other screens go on
    }
    if (!pTableName || !*pTableName)
        return 0;
    const bool bOpened = pScript->OpenTable(pTableName);
    if (!bOpened) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "%s: no menu declaration table '%s'; the menu has no items",
                pLuaFile && *pLuaFile ? pLuaFile : "(no file)", pTableName);
        return 0;
    }
    SetScriptLua();
    ReportUnknownKeys(pTableName, pLuaFile);
    pScript->CloseTable();
    // a menu that named no tables checks its actions itself; unchecked ones never run
    if (!m_asActionTables.empty())
        CheckActions(pTableName, pLuaFile);
    return 0;
}

bool QorNavigationMenu::ReadDeclaration(const char* pTableName, const char* pLuaFile)
{
    using namespace Brenmor::Core;
    const char* pTable = pTableName ? pTableName : "";
    LuaObject result;
    if (LuaSandbox::RunFile(VirtualPath(pLuaFile), result) != LuaSandbox::kOk) {
        QMU_LOG(LOG_ERROR, 0, "Menu declaration %s refused: it does not read as data (see the error above); the "
                "menu has no items", pLuaFile);
        return false;
    }
    if (!*pTable)
        return true;
    const LuaObject declaration = result.GetByName(pTable);
    const char* pReason = nullptr;
    if (!declaration.IsTable()) {
        pReason = "it does not set the declaration table";
    } else {
        const LuaObject items = declaration["Items"];
        if (!items.IsTable())
            pReason = "its 'Items' is not a table of items";
        for (int k = 1; !pReason && k <= items.GetCount(); ++k)
            if (!items[k].IsTable())
                pReason = "an entry of its 'Items' is not an item table";
    }
    if (pReason) {
        QMU_LOG(LOG_ERROR, 0, "Menu declaration %s refused: %s '%s'; the menu has no items", pLuaFile, pReason, pTable);
        return false;
    }
    lua_State* L = LuaScript::GetInstance()->GetState();
    declaration.Push(L);
    lua_setglobal(L, pTable);
    return true;
}

void QorNavigationMenu::SetActionTables(std::vector<std::string> tables, std::vector<std::string> functions)
{
    m_asActionTables = std::move(tables);
    m_asActionFunctions = std::move(functions);
}

int QorNavigationMenu::CheckActions(const char* pTableName, const char* pLuaFile)
{
    std::string sText;
    const std::string sFile = pLuaFile && *pLuaFile ? pLuaFile : "";
    if (!sFile.empty())
        Brenmor::Core::FileSystemController::GetInstance()->ReadWholeFile(Brenmor::Core::VirtualPath(sFile), sText);
    const std::string sWhere = sFile.empty() ? std::string("(no file)") : sFile;
    int iRefused = 0;
    auto check = [&](Brenmor::CallbackPtr& pCallback, const std::string& sWhat) {
        auto* pCode = dynamic_cast<QorLuaCodeCallback*>(pCallback.Get());
        if (!pCode)
            return;
        std::string sReason;
        if (pCode->Check(m_asActionTables, m_asActionFunctions, sReason))
            return;
        const std::string& sCode = pCode->GetCode();
        const int iLine = QorMenuAction::FindLine(sText, sCode);
        const std::string sAt = iLine > 0 ? sWhere + ":" + std::to_string(iLine) : sWhere;
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "%s: %s of '%s' calls '%s', refused: %s; it does nothing", sAt.c_str(),
                sWhat.c_str(), pTableName ? pTableName : "", sCode.c_str(), sReason.c_str());
        pCallback = nullptr;
        ++iRefused;
    };
    for (size_t i = 0; i < m_aItems.size(); ++i)
        check(m_aItems[i].m_pCallback, "item " + std::to_string(i + 1));
    check(m_pCancelCallback, "CancelCallback");
    check(m_pStartCallback, "StartCallback");
    return iRefused;
}

bool QorNavigationMenu::SetScriptLua()
{
    Brenmor::Core::LuaScript* pScript = Brenmor::Core::LuaScript::GetInstance();
    lua_State* L = pScript->GetState();

    LuaScriptTryGetInt(pScript, "Loca", m_iTitle);

    const int iTop = lua_gettop(L);
    lua_getfield(L, pScript->GetCurrentTableIndex(), "Items");
    if (lua_istable(L, -1)) {
        const int iItems = lua_gettop(L);
        // A list menu shows a handful of items; a longer array is a broken declaration.
        constexpr size_t kMaxItems = 1000;
        size_t uCount = lua_objlen(L, iItems);
        if (uCount > kMaxItems) {
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Menu declaration has %zu items; only the first %zu are read", uCount,
                    kMaxItems);
            uCount = kMaxItems;
        }
        m_aItems.resize(uCount);
        for (size_t k = 0; k < uCount; ++k) {
            lua_rawgeti(L, iItems, static_cast<int>(k + 1));
            m_aItems[k].Build(L);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, iTop);

    Brenmor::StringId sCamera = GetWantedCamera();
    if (LuaReadStringIdField(pScript, "WantedCamera", sCamera))
        SetWantedCamera(sCamera);
    LuaScriptTryGetCallback(pScript, "CancelCallback", m_pCancelCallback);
    LuaScriptTryGetCallback(pScript, "StartCallback", m_pStartCallback);
    return true;
}

void QorNavigationMenu::GetDeclarationKeys(std::vector<std::string>& keys) const
{
    keys.insert(keys.end(), {"Loca", "Items", "WantedCamera", "CancelCallback", "StartCallback"});
}

void QorNavigationMenu::ReportUnknownKeys(const char* pTableName, const char* pLuaFile) const
{
    Brenmor::Core::LuaScript* pScript = Brenmor::Core::LuaScript::GetInstance();
    const Brenmor::Core::LuaObject table(pScript->GetState(), pScript->GetCurrentTableIndex());
    std::vector<std::string> known;
    GetDeclarationKeys(known);
    std::vector<std::string> unknown;
    CollectUnknownKeys(table, known, unknown);
    const std::vector<std::string> itemKeys(std::begin(QorNavigationMenuItem::kKeys),
                                            std::end(QorNavigationMenuItem::kKeys));
    const Brenmor::Core::LuaObject items = table["Items"];
    for (int k = 1; items.IsTable() && k <= items.GetCount(); ++k) {
        const Brenmor::Core::LuaObject item = items[k];
        if (!item.IsTable())
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "%s: item %d of menu declaration '%s' is not a table; it gets no title",
                    pLuaFile && *pLuaFile ? pLuaFile : "(no file)", k, pTableName);
        CollectUnknownKeys(item, itemKeys, unknown);
    }
    if (unknown.empty())
        return;

    std::string sText;
    const std::string sFile = pLuaFile ? pLuaFile : "";
    if (!sFile.empty())
        Brenmor::Core::FileSystemController::GetInstance()->ReadWholeFile(Brenmor::Core::VirtualPath(sFile), sText);
    for (const std::string& sKey : unknown) {
        const int iLine = FindKeyLine(sText, sKey);
        if (iLine > 0)
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "%s:%d: unknown key '%s' in menu declaration '%s'", sFile.c_str(),
                    iLine, sKey.c_str(), pTableName);
        else
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "%s: unknown key '%s' in menu declaration '%s'",
                    sFile.empty() ? "(no file)" : sFile.c_str(), sKey.c_str(), pTableName);
    }
}
