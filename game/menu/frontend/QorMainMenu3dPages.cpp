/*
 * Turns the Lua tables that describe the 3D main menu into page and tile objects. The enumerations
 * are published to Lua under the numbers that a tile's "Type" and "DataType" fields are read back
 * as. A page's Build walks its "Items", lets each tile read its own fields, and files the tile
 * under its slot; one bad slot or missing required field refuses the whole page. Tiles are more
 * lenient: absent fields keep their defaults, and a picture that does not load does not stop the
 * page.
 */
#include "game/menu/frontend/QorMainMenu3dPages.h"

#include <iterator>

#include "platform/core/Log.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaScript;
using Brenmor::Core::StringEnumerator;

// Each entry must stand at the position of its own number, because GetSlotName uses the slot as an
// index. The static_assert catches a missing entry but not two that are swapped.
const StringEnumerator* QorMainMenu3dItemType::GetTable()
{
    static StringEnumerator s_table[] = {
        {0, "St_Fond_01"},   {1, "St_Fond_02"},   {2, "St_Fond_03"},   {3, "St_Fond_04"},   {4, "St_Fond_05"},
        {5, "St_Fond_06"},   {6, "St_Fond_07"},   {7, "St_Fond_08"},   {8, "Ev1_Fond_01"},  {9, "Ev1_Fond_02"},
        {10, "Ev2_Fond_01"}, {11, "Ev2_Fond_02"}, {12, "Ev2_Fond_03"}, {13, "Ev2_Fond_04"}, {14, "Ev3_Fond_01"},
        {15, "Ev3_Fond_02"}, {16, "Ev3_Fond_03"}, {17, "Ev3_Fond_04"}, {18, "Ev3_Fond_05"}, {19, "Ev3_Fond_06"},
        {20, "Ev3_Fond_07"}, {21, "Ev3_Fond_08"}, {22, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

const char* QorMainMenu3dItemType::GetSlotName(int iSlot)
{
    // Slot 12 gives "Ev2_Fond_03"; a number that is no slot gives an empty string, so the result
    // can go straight into a log line.
    return IsSlot(iSlot) ? GetTable()[iSlot].firstName.c_str() : "";
}

const StringEnumerator* QorMainMenuItemDataType::GetTable()
{
    static StringEnumerator s_table[] = {{0, "Standard"}, {1, "Weekly"}, {2, "The end"}};
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

void QorPublishMainMenu3dEnumerations(lua_State* pState)
{
    using Brenmor::Core::StringEnumeration;
    StringEnumeration::LuaRegister(pState, "QorMainMenu3dItemType", QorMainMenu3dItemType::GetTable(),
                                   QorMainMenu3dItemType::kEntryCount);
    StringEnumeration::LuaRegister(pState, "QorMainMenuItemDataType", QorMainMenuItemDataType::GetTable(),
                                   QorMainMenuItemDataType::kEntryCount);
}

namespace {

// The id of a platform key: the key with the platform's suffix, as the text tables spell it.
int PlatformLocaId(const std::string& sKey)
{
    // The key "ABC" is looked up as "ABC_PC". The joined string is a temporary that lives until
    // the call returns, so its c_str() is valid for the lookup.
    return Brenmor::Core::LocaleManager::GetInstance()->GetLocaId((sKey + "_PC").c_str());
}

} // namespace

// Expects the tile's table on top of the Lua stack. It returns false only when a skinset is named
// and does not load; by then all the other fields have been read.
bool MainMenuItemData::Build(lua_State* L)
{
    if (!lua_istable(L, -1))
        return true; // nothing to read: the tile keeps its defaults (and has no slot)
    // The index is made absolute because -1 would point at something else as soon as a read pushes
    // a value.
    const int iTable = lua_gettop(L);
    std::string sText;
    int iValue = 0;
    if (LuaScript::ReadStringField(L, iTable, "CamId", sText))
        m_sCameraId = Brenmor::StringId(sText);
    LuaScript::ReadStringField(L, iTable, "Callback", m_sCallback);
    // A numeric "Loca" wins: "PlatformLoca" is read only when there is no such number, and its key
    // is then turned into an id. The description below follows the same rule.
    if (LuaScript::ReadIntField(L, iTable, "Loca", iValue))
        m_iLabel = iValue;
    else if (LuaScript::ReadStringField(L, iTable, "PlatformLoca", m_sPlatformLabelKey))
        m_iLabel = PlatformLocaId(m_sPlatformLabelKey);
    if (LuaScript::ReadIntField(L, iTable, "Description", iValue))
        m_iDescription = iValue;
    else if (LuaScript::ReadStringField(L, iTable, "PlatformDescription", m_sPlatformDescriptionKey))
        m_iDescription = PlatformLocaId(m_sPlatformDescriptionKey);
    if (LuaScript::ReadIntField(L, iTable, "Type", iValue))
        m_eSlot = iValue; // checked by the page, which refuses a value outside the slots
    LuaScript::ReadStringField(L, iTable, "Skin", m_sSkin);
    LuaScript::ReadStringField(L, iTable, "Skinset", m_sSkinsetPath);
    if (LuaScript::ReadIntField(L, iTable, "DataType", iValue))
        m_eDataType = iValue;
    if (LuaScript::ReadIntField(L, iTable, "LockID", iValue)) {
        m_eLockId = QorMenuEntryId(iValue);
        if (!m_eLockId.CheckEnumIsValid()) {
            // an entry the game does not know: never locked rather than an unreadable lock
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "MainMenuItemData::Build", "Unknown LockID %d; tile not locked",
                       iValue);
            m_eLockId = QorMenuEntryId(QorMenuEntryId::eMenuEntryUndef);
        }
    }
    if (m_sSkinsetPath.empty())
        return true;
    // Load returns 0 on success and puts the skinset into m_pSkinset.
    if (Brenmor::Graphics::GetSkinsetManager()->Load(m_sSkinsetPath.c_str(), m_pSkinset) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "MainMenuItemData::Build", "Skinset %s of a tile does not load",
                   m_sSkinsetPath.c_str());
        return false;
    }
    return true;
}

bool MainMenuItemData::SetScriptLua()
{
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "MainMenuItemData::SetScriptLua",
               "MainMenuItemData::SetScriptLua not implemented");
    return false;
}

// Rebuilds the page from its table. Old content is dropped first and fields are filled as they are
// read, so after a false return the page is only partly filled and must not be used as a finished
// one.
bool MainMenu3dPage::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_sName = name;
    m_eSelection = QorMainMenu3dItemType::St_Fond_01;
    // m_apTiles only points at tiles that m_aTiles owns, so the pointers are cleared before the
    // tiles are destroyed.
    m_apTiles.fill(nullptr);
    m_aTiles.clear();
    const char* pName = name.c_str();
    // Logs the reason with the page's name and returns false, so a failed check can report and
    // leave in one statement.
    auto refuse = [pName](const char* pReason) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "MainMenu3dPage::Build", "Page %s: %s", pName, pReason);
        return false;
    };

    const LuaObject title = table.GetByName("Title");
    if (!title.IsInteger())
        return refuse("\"Title\" is not an integer");
    m_iTitle = title.GetInteger();
    const LuaObject icon = table.GetByName("Icon");
    const LuaObject iconSkinset = table.GetByName("IconSkinset");
    if (!icon.IsString() || !iconSkinset.IsString())
        return refuse("\"Icon\" and \"IconSkinset\" must be strings");
    m_sIcon.assign(icon.GetString(), icon.GetStringLength());
    m_sIconSkinset.assign(iconSkinset.GetString(), iconSkinset.GetStringLength());

    const LuaObject items = table.GetByName("Items");
    if (!items.IsTable())
        return refuse("\"Items\" is not a table");
    Brenmor::Core::LuaTableIterator it(items);
    m_aTiles.reserve(it.GetCount());
    for (; it; it.Next()) {
        // Each tile is allocated on its own, so the pointer kept in m_apTiles stays valid when the
        // vector moves its elements.
        auto pTile = std::make_unique<MainMenuItemData>();
        pTile->LoadFrom(it.GetValue()); // a skinset that does not load leaves the tile without picture
        const int eSlot = pTile->m_eSlot;
        if (!QorMainMenu3dItemType::IsSlot(eSlot)) {
            // The tile number in the log counts from 1: with two tiles already stored, the bad one
            // is reported as tile 3.
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "MainMenu3dPage::Build", "Page %s: tile %d has no valid \"Type\"",
                       pName, static_cast<int>(m_aTiles.size()) + 1);
            return false;
        }
        // A slot holds one tile. Without this test the second would replace the first in m_apTiles
        // while both stayed in m_aTiles.
        if (m_apTiles[eSlot]) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "MainMenu3dPage::Build", "Page %s: two tiles in slot %s", pName,
                       QorMainMenu3dItemType::GetSlotName(eSlot));
            return false;
        }
        // The raw pointer is taken before the move below, which leaves pTile empty.
        m_apTiles[eSlot] = pTile.get();
        m_aTiles.push_back(std::move(pTile));
    }

    const LuaObject rootActor = table.GetByName("RootActor");
    if (!rootActor.IsString())
        return refuse("\"RootActor\" is not a string");
    m_sRootActorName.assign(rootActor.GetString(), rootActor.GetStringLength());
    const LuaObject previous = table.GetByName("PreviousPage");
    // Unlike the fields above, "PreviousPage" is optional: a page without it is still accepted.
    if (previous.IsString())
        m_sPreviousPage = Brenmor::StringId(previous.GetString());
    return true;
}
