// The online event tiles of the home menu's page "Main": slots 8, 12 and 13 show the events
// the event server announces. The request itself goes through the online services' HTTP
// client (s_fnHasHttpClient); what the menu does with a finished reply is here.
#include <ctime>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/menu/QorMainMenu3d.h"
#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"

using namespace Brenmor;
using Reply = QorMainMenuEventReply;
using Slot = QorMainMenu3dItemType;

namespace {

// Gives the position 0 to 2 of a slot in kEventSlots, which also indexes m_apEventTiles and
// m_asEventDescriptions. Any other slot gives -1.
int EventSlotIndex(int eSlot)
{
    for (int i = 0; i < 3; ++i)
        if (QorMainMenu3d::kEventSlots[i] == eSlot)
            return i;
    return -1;
}

bool OnlineTilesAllowed()
{
    // Only valid settings can forbid the tiles; without a lock manager, or before its settings are
    // valid, they are allowed.
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    return !pLocks || !pLocks->IsSettingsValid() || pLocks->IsShowMainMenuOnlineTiles();
}

bool EverythingInstalled()
{
    // Without an installation manager everything counts as installed.
    const QorInstallationManager* pInstall = QorInstallationManager::s_pInstance;
    return !pInstall || pInstall->IsDownloadComplete();
}

std::string EventLanguage()
{
    std::string sLanguage = Core::LocaleManager::GetInstance()->GetLanguage();
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : sLanguage)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return sLanguage;
}

} // namespace

const std::u16string& QorMainMenu3d::GetEventDescription(int eSlot) const
{
    // The static string gives a slot without an event something that outlives the call to refer
    // to.
    static const std::u16string kNone;
    const int i = EventSlotIndex(eSlot);
    return i >= 0 ? m_asEventDescriptions[static_cast<size_t>(i)] : kNone;
}

void QorMainMenu3d::RememberEventTiles()
{
    // Has to run while the declared tiles are still in their slots: PutEventTilesBack restores
    // what is remembered here, and an emptied slot would be remembered as null.
    const MainMenu3dPage* pMain = GetPage(StringId(kMainPage));
    for (int i = 0; i < 3; ++i)
        m_apEventTiles[static_cast<size_t>(i)] = pMain ? pMain->GetTile(kEventSlots[i]) : nullptr;
}

void QorMainMenu3d::PutEventTilesBack()
{
    if (MainMenu3dPage* pMain = GetPage(StringId(kMainPage)))
        for (int i = 0; i < 3; ++i)
            pMain->SetTile(kEventSlots[i], m_apEventTiles[static_cast<size_t>(i)]);
}

void QorMainMenu3d::RemoveEventTiles()
{
    if (MainMenu3dPage* pMain = GetPage(StringId(kMainPage)))
        for (int eSlot : kEventSlots)
            pMain->SetTile(eSlot, nullptr);
}

void QorMainMenu3d::SendEventsRequest()
{
    if (m_sCurrentPage != StringId(kMainPage))
        return;
    if (OnlineTilesAllowed() && EverythingInstalled()) {
        // Without a client (online services not started) nothing is asked and the event
        // slots keep whatever they show: the declared tiles until a reply filled them.
        if (!s_fnHasHttpClient || !s_fnHasHttpClient())
            return;
        // While this is set ManageEvents sends no further request. ApplyEventsReply clears it,
        // whether the reply is good or bad.
        m_bEventsRequestPending = true;
        // An earlier reply may have emptied slots, and AssignSlots is told which slots have a
        // tile, so all three are filled again before the next reply.
        PutEventTilesBack();
        return;
    }
    if (m_bRemoveEventTiles) {
        RemoveEventTiles();
        // during a page change the page is drawn right after entering; refreshing from
        // here would enter "Main" again and again
        if (m_sPendingPage.IsEmpty())
            RefreshPage();
    }
}

void QorMainMenu3d::OnEnterMainEvents()
{
    // Comes first because it sets the pending flag tested below and puts back the tiles whose
    // commands are then cleared.
    SendEventsRequest();
    m_aShownEvents.clear();
    m_asEventDescriptions = {u" ", u" ", u" "};
    if (m_bEventsRequestPending) {
        // a reply is coming: the tiles do nothing until it says what they open
        for (MainMenuItemData* pTile : m_apEventTiles)
            if (pTile)
                pTile->m_sCallback.clear();
    }
    // Cleared last, since SendEventsRequest above still reads it.
    m_bRemoveEventTiles = false;
}

void QorMainMenu3d::ManageEvents()
{
    if (m_sCurrentPage != StringId(kMainPage))
        return;
    // The timer stands still while a reply is awaited. It restarts even if no request could be
    // sent, so the next attempt waits the full period again.
    if (!m_bEventsRequestPending) {
        m_fEventsRefreshTimer -= QMUGameContext::GetUnmodifiedTime();
        if (m_fEventsRefreshTimer < 0.f) {
            SendEventsRequest();
            m_fEventsRefreshTimer = kEventsRefreshSeconds;
        }
    }
    // The label is overwritten only while the cursor is on an event slot that has a tile and at
    // least one event is shown.
    const MainMenu3dPage* pPage = GetCurrentPage();
    if (pPage && m_pInfoLabel && EventSlotIndex(pPage->m_eSelection) >= 0 && pPage->GetTile(pPage->m_eSelection) &&
        !m_aShownEvents.empty())
        m_pInfoLabel->SetText(GetEventDescription(pPage->m_eSelection));
}

void QorMainMenu3d::FillEventTile(int eSlot, const Reply::Event& event)
{
    MainMenu3dPage* pMain = GetPage(StringId(kMainPage));
    MainMenuItemData* pTile = pMain ? pMain->GetTile(eSlot) : nullptr;
    if (!pTile)
        return;
    // an event that has not started yet shows but opens nothing
    const int64_t iNow = static_cast<int64_t>(std::time(nullptr));
    // A start of 0 or less counts as already begun. With a start of 1000 the event is upcoming at
    // 999 and open at 1000.
    const bool bUpcoming = event.iDateStart > 0 && iNow < event.iDateStart;
    pTile->m_sCallback = bUpcoming ? std::string() : Reply::GetCommand(event);
    // The link travels through the Lua table, not through the tile. An upcoming event publishes an
    // empty link, which replaces an earlier one.
    if (event.eKind == Reply::KIND_TWITCH)
        PublishTwitchLink(bUpcoming ? std::string() : event.sLink);
}

void QorMainMenu3d::ApplyEventsReply(bool bError, int iStatus, const std::string& sContentType,
                                     const std::string& sBody)
{
    // Cleared before any return, so the refresh timer runs again after a failed reply too.
    m_bEventsRequestPending = false;
    std::vector<Reply::Event> aList;
    // An unusable reply leaves the list empty and then takes the same path as a reply without
    // events.
    if (Reply::IsUsable(bError, iStatus, sContentType, sBody))
        Reply::Read(sBody, EventLanguage(), aList);
    else
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::ApplyEventsReply",
                   "The events request failed (status %d); no event is shown", iStatus);

    MainMenu3dPage* pMain = GetPage(StringId(kMainPage));
    if (!pMain)
        return;
    const std::vector<int> aSlots =
        Reply::AssignSlots(aList.size(), pMain->GetTile(Slot::Ev1_Fond_01) != nullptr,
                           pMain->GetTile(Slot::Ev2_Fond_03) != nullptr, pMain->GetTile(Slot::Ev2_Fond_04) != nullptr);
    m_aShownEvents.clear();
    for (size_t n = 0; n < aSlots.size(); ++n) {
        // A negative slot means that this event is not placed; entry n of aSlots belongs to event
        // n of aList.
        if (aSlots[n] < 0)
            continue;
        m_asEventDescriptions[static_cast<size_t>(EventSlotIndex(aSlots[n]))] = aList[n].sDescription;
        FillEventTile(aSlots[n], aList[n]);
        m_aShownEvents.push_back(aList[n]);
    }
    // Counts the entries of aSlots, placed or not. Two entries empty only Ev2_Fond_04, one entry
    // also Ev2_Fond_03, and none all three slots. The cursor is moved to St_Fond_01 so that it
    // does not stay on an emptied cell.
    const size_t uWalked = aSlots.size();
    const bool bOnMain = m_sCurrentPage == StringId(kMainPage);
    // Depends on the order of the enum: Ev3_Fond_01 and every later value count as rows 1 and 2.
    const auto CursorInRows1Or2 = [this] { return m_eCurrentCell >= Slot::Ev3_Fond_01; };
    if (uWalked == 0) {
        pMain->SetTile(Slot::Ev1_Fond_01, nullptr);
        if (bOnMain)
            MoveToCell(Slot::St_Fond_01);
    }
    if (uWalked <= 1) {
        pMain->SetTile(Slot::Ev2_Fond_03, nullptr);
        if (bOnMain && CursorInRows1Or2())
            MoveToCell(Slot::St_Fond_01);
    }
    if (uWalked <= 2) {
        pMain->SetTile(Slot::Ev2_Fond_04, nullptr);
        if (bOnMain && CursorInRows1Or2())
            MoveToCell(Slot::St_Fond_01);
    }
    if (bOnMain)
        RefreshPage();
}

void QorMainMenu3d::OpenEventMenu(int eKind)
{
    // The first shown event of this kind is the one that opens; if none is shown nothing happens.
    for (const Reply::Event& event : m_aShownEvents)
        if (event.eKind == eKind) {
            if (s_fnOpenEventMenu)
                s_fnOpenEventMenu(event);
            else
                QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::OpenEventMenu",
                           "No weekly menu to open the %s event in", Reply::GetKindName(eKind));
            return;
        }
}

void QorMainMenu3d::PublishTwitchLink(const std::string& sLink)
{
    lua_State* L = Core::LuaScript::GetInstance()->GetState();
    lua_getglobal(L, kLuaTable);
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, sLink.data(), sLink.size());
        lua_setfield(L, -2, "TwitchLink");
    }
    // lua_setfield has already popped the string, so one pop removes what lua_getglobal pushed,
    // table or not, and the stack is balanced.
    lua_pop(L, 1);
}

void QorMainMenu3d::LuaOpenTwitchLink()
{
    lua_State* L = Core::LuaScript::GetInstance()->GetState();
    // The exact type is tested because lua_isstring would accept a number as well.
    if (lua_type(L, 1) != LUA_TSTRING)
        return; // no link (an empty or refused one): nothing to open
    size_t uLength = 0;
    const char* pLink = lua_tolstring(L, 1, &uLength);
    // Copied by length, since a Lua string may contain zero bytes.
    const std::string sLink(pLink, uLength);
    if (!Reply::IsWebLink(sLink)) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::OpenTwitchLink", "Not an http(s) address; nothing is opened");
        return;
    }
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->OpenUrl(sLink.c_str());
}
