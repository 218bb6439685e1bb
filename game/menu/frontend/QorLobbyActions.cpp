// The lobby menu's frame: the player lines, the ready state and the countdown, the bindings
// and legend of the moment, the item rules, and the buttons' callbacks.
#include "game/menu/frontend/QorLobby.h"

#include "game/network/QorNetworkManager.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/WString.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/online/steam/PlatformOutage.h"
#include "runtime/online/RaknetNetworkSpecific.h"

#include <cstdio>

using namespace Brenmor;
using Brenmor::Network::NetworkSlot;

namespace {

// Null both when there is no navigation flash and when it is not a FlashRenderer, so the callers
// test the result before drawing.
Graphics::FlashRenderer* TitleFlash() { return dynamic_cast<Graphics::FlashRenderer*>(QorNavigationMenu::GetNavigationFlash()); }

} // namespace

// ---- Frame --------------------------------------------------------------------------------------

void QorLobby::RefreshServiceNotice(const QorNetworkManager& network)
{
    // An online room needs the platform service: while it does not answer the player is told
    // so on this screen, once, and the notice goes when it answers again. The room stays: the
    // players are still connected to each other and the service keeps them listed.
    const bool bDown = !network.IsLan() && !Platform::IsServiceReachable();
    // Only a change of state gets past this test: a service that stays down for a thousand frames
    // pops one box, and one that stays up never touches the box layer.
    if (bDown == m_bServiceNoticeShown)
        return;
    m_bServiceNoticeShown = bDown;
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    if (!pBoxes)
        return;
    if (bDown)
        pBoxes->PopMessageBox(StringId(kServiceLostText), nullptr, nullptr, kServiceNoticeLayer);
    else
        pBoxes->HideMessageBox(kServiceNoticeLayer);
}

// Runs in a fixed order: bindings first, then the lines, then the ready state, and the countdown
// last because it reads the m_bReady set here. Without an active session it returns at once and
// leaves the screen as last drawn.
int QorLobby::Manage()
{
    QorNetworkManager* pNetwork = ActiveSession();
    if (!pNetwork)
        return 0;
    RefreshBindings();
    RefreshServiceNotice(*pNetwork);
    const bool bEveryoneReady = pNetwork->GetState() == Network::NS_EveryoneReady;
    FillLines(*pNetwork);

    const int iLocal = pNetwork->FindLocalSlot();
    bool bItemsGone = false;
    if (pNetwork->IsSlotReady(iLocal)) {
        // The session's slot is the authority on readiness; m_bReady only copies it for the title
        // logic further down.
        m_bReady = true;
        // a ready player has no menu actions: back is the way out
        bItemsGone = !m_aItems.empty();
        // Emptying the list makes bItemsGone true for a single frame: on the next one m_aItems is
        // already empty, so the strip is not redrawn again. The items come back from
        // m_aSavedItems.
        m_aItems.clear();
    } else {
        // Driven by the slot and not by a button, so the submenu closes whatever ended the ready
        // state.
        if (m_ReadySubmenu.IsOpen())
            m_ReadySubmenu.Close(nullptr);
        m_bReady = false;
        // Also brings back the items that were cleared while the player was ready.
        RefreshItemActions(pNetwork->IsHost());
    }
    RefreshCountdown(*pNetwork, bEveryoneReady, bItemsGone);
    // The stage is read from the race manager on each frame, so a changed choice appears without
    // any notification; FillStageInfo itself skips the costly redraws.
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        m_Panel.FillStageInfo({pRaces->m_iRallyIndex, pRaces->m_iSpecialIndex, pRaces->m_TimeOfDay, pRaces->m_Weather});
    return 0;
}

void QorLobby::FillLines(const QorNetworkManager& network)
{
    // The hooks may be null, in which case nobody is shown talking.
    Network::RaknetNetworkSpecific* pHooks = network.GetHooks();
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const NetworkSlot* pSlot = network.FindSlot(i);
        // a player whose name has not arrived yet is drawn as a free line
        if (!pSlot || pSlot->sName.empty()) {
            m_Panel.FillFreeLine(i);
            // This also skips the host test below, so a host whose name is still empty does not
            // overwrite the host label.
            continue;
        }
        const bool bTalking = pHooks && pHooks->IsUserTalking(pSlot->uOnlineId);
        m_Panel.FillPlayerLine(i, pSlot->bSpectator ? "spectator" : "idle", pSlot->sName, pSlot->uTeam, pSlot->uCountry,
                               network.IsSlotReady(i), pSlot->bSpectator, bTalking);
        if (i == network.GetHostSlotIndex())
            m_Panel.FillHost(pSlot->sName);
    }
}

// Picks one of three title states and redraws on a change of state; only the remaining seconds are
// rewritten on every frame of the countdown.
void QorLobby::RefreshCountdown(const QorNetworkManager& network, bool bEveryoneReady, bool bItemsGone)
{
    // The strip and the title's animation are drawn again only when what they show changes:
    // started every frame, an animation never plays out and the scene records every start.
    Graphics::FlashRenderer* pTitle = TitleFlash();
    // The countdown wins over waiting: once everyone is ready the local player is usually ready
    // too, yet the title must show the timer.
    const TitleShown eShown = bEveryoneReady ? TitleShown::Countdown : m_bReady ? TitleShown::Waiting : TitleShown::Items;
    // Items cleared in this frame force a redraw even if the title state is the same as before,
    // because the strip still shows them.
    const bool bChanged = eShown != m_eTitleShown || bItemsGone;
    m_eTitleShown = eShown;
    if (bEveryoneReady) {
        if (bChanged) {
            QorNavigationMenu::RefreshItems(0);
            if (pTitle) {
                pTitle->SubAutoplay("Titre1", "chrono");
                pTitle->FillSublabel(kTitleChrono, kCountdownText);
            }
        }
        if (pTitle) {
            // Two decimals, so 4.5 seconds left is written as "4.50".
            char acSeconds[32];
            std::snprintf(acSeconds, sizeof(acSeconds), "%.2f", static_cast<double>(network.GetTimeOutRemaining()));
            pTitle->FillSublabel("Titre1.TXT_Chrono", Core::Utf8ToWide(acSeconds).c_str());
        }
        return;
    }
    // m_eTitleShown is already Items at this point, so the next time the player becomes ready it
    // counts as a change.
    if (!m_bReady)
        return;
    int iUsed = 0;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i)
        iUsed += network.IsSlotUsedRaw(i) ? 1 : 0;
    const bool bAlone = iUsed <= 1;
    // Example: a second player joins while the waiting line is up. bAlone turns false against a
    // true flag, RefreshItems(0) wipes the line and the flag is cleared; on the next frame both
    // are false and nothing is drawn.
    if (bChanged || bAlone != m_bWaitingLineShown) {
        if (pTitle) {
            pTitle->SubAutoplay("Titre1", "idle");
            pTitle->FillSublabel("Titre1.TXT_Chrono", u"");
        }
        QorNavigationMenu::RefreshItems(0); // the information line of no item
        m_bWaitingLineShown = false;
    }
    if (bAlone)
        if (Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo()) {
            // The flag is set only once the line was really written. Without an information node
            // it stays false, and the test above tries again on the next frame.
            pInfo->FillSublabel("TXT_Info", kWaitingText);
            m_bWaitingLineShown = true;
        }
}

// ---- Bindings and items -------------------------------------------------------------------------

void QorLobby::AddLegend(const std::u16string& sText)
{
    m_sLobbyLegend += u"   ";
    m_sLobbyLegend += sText;
}

// Rebuilds every binding and the legend from nothing, so no action outlives the state that allowed
// it. The lobby and the panel get the same ready and spectator buttons, since either may be taking
// the input.
void QorLobby::RefreshBindings()
{
    const QorNetworkManager* pNetwork = GetNetworkManager();
    // The -1 is never used as a slot: the reads below are guarded by pNetwork.
    const int iLocal = pNetwork ? pNetwork->FindLocalSlot() : -1;
    ClearBindings();
    m_Panel.ClearBindings();
    m_sLobbyLegend = m_sBackLegend;
    // Bound with an empty text because the legend is assembled here and not by the panel.
    m_Panel.BindCancel(QorMakeGuardedCallback(m_pLife, &QorLobby::OnLeavePlayerList, this), u"");

    // a ready player keeps only back (and the panel's way out of the list)
    if (pNetwork && !pNetwork->IsSlotReady(iLocal)) {
        BindSecondary(QorMakeGuardedCallback(m_pLife, &QorLobby::OnToggleReady, this));
        m_Panel.BindSecondary(QorMakeGuardedCallback(m_pLife, &QorLobby::OnToggleReady, this));
        AddLegend(m_sReadyLegend);
        // becoming a spectator is only offered while someone else races
        if (pNetwork->IsSlotSpectator(iLocal) || pNetwork->AnyOtherRacer(iLocal)) {
            BindInput(kSpectatorInput, QorMakeGuardedCallback(m_pLife, &QorLobby::OnToggleSpectator, this));
            m_Panel.BindInput(kSpectatorInput, QorMakeGuardedCallback(m_pLife, &QorLobby::OnToggleSpectator, this));
            AddLegend(m_sSpectatorLegend);
        }
        const int iLine = m_Panel.GetSelectedLine();
        // In the player list the validate button depends on the selected line: an occupied slot
        // opens the profile, a free line invites. A selection of -1 fails the range test and gets
        // no invitation.
        if (m_pActiveSubmenu == &m_PlayerList) {
            if (pNetwork->FindSlot(iLine)) {
                AddLegend(m_sProfileLegend);
                // The line number is fixed in the callback when it is bound; binding again on each
                // frame keeps it in step with the selection.
                m_Panel.BindValidate(QorMakeGuardedCallback(m_pLife, &QorLobby::OnShowProfile, this, int32_t{iLine}));
            } else if (iLine >= 0 && iLine < m_Panel.GetLineCount()) {
                Network::RaknetNetworkSpecific* pHooks = pNetwork->GetHooks();
                AddLegend(pHooks && pHooks->IsInParty() ? m_sInvitePartyLegend : m_sInviteFriendLegend);
                m_Panel.BindValidate(QorMakeGuardedCallback(m_pLife, &QorLobby::OnInviteFriend, this));
            }
        } else if (!m_pActiveSubmenu) {
            // An item without an action gets no select legend, for example the stage item on a
            // player who is not the host.
            if (const QorNavigationMenuItem* pItem = GetItem(m_iSelected); pItem && pItem->m_pCallback)
                AddLegend(m_sSelectLegend);
        }
    }
    RefreshButtonLegend();
}

// Starts from the declared items each time and removes what the role forbids, so an action returns
// by itself when the player becomes host or stops being a spectator.
void QorLobby::RefreshItemActions(bool bHost)
{
    const QorNetworkManager* pNetwork = GetNetworkManager();
    const bool bSpectator = pNetwork && pNetwork->IsSlotSpectator(pNetwork->FindLocalSlot());
    // Records which items had an action, to compare with the result. After a ready state this list
    // is empty while the new one is not, so the strip is redrawn.
    std::vector<bool> abBefore;
    for (const QorNavigationMenuItem& item : m_aItems)
        abBefore.push_back(static_cast<bool>(item.m_pCallback));

    m_aItems = m_aSavedItems;
    if (!bHost)
        if (QorNavigationMenuItem* pItem = GetItem(kStageItem))
            pItem->m_pCallback.Reset();
    if (bSpectator)
        for (const int iItem : {kFirstCarItem, kSecondCarItem})
            if (QorNavigationMenuItem* pItem = GetItem(iItem))
                pItem->m_pCallback.Reset();

    std::vector<bool> abAfter;
    for (const QorNavigationMenuItem& item : m_aItems)
        abAfter.push_back(static_cast<bool>(item.m_pCallback));
    // redrawn only when an action came or went: a redraw every frame would restart the
    // strip's animations
    if (abAfter != abBefore)
        QorNavigationMenu::RefreshItems(m_iSelected);
}

// ---- Buttons ------------------------------------------------------------------------------------

void QorLobby::OnToggleReady()
{
    // The slot is tested before the toggle below, so "not ready" here means the player is about to
    // become ready. In the other direction only the toggle runs, and Manage closes the ready
    // submenu.
    QorNetworkManager* pNetwork = GetNetworkManager();
    if (!pNetwork || !pNetwork->IsSlotReady(pNetwork->FindLocalSlot())) {
        Input::InputHandler::PopCurrentHandler(&m_Panel);
        m_Panel.SetSelectedLine(-1);
        // The ready submenu is opened by the closing callback, so the two submenus follow one
        // another.
        m_PlayerList.Close(QorMakeGuardedCallback(m_pLife, &QorLobby::OpenReadySubmenu, this, int32_t{0}));
    }
    if (pNetwork && pNetwork->IsSessionActive())
        pNetwork->ToggleReady();
}

void QorLobby::OpenReadySubmenu(int32_t) { PlayOpenAnimation(&m_ReadySubmenu); }

void QorLobby::OnToggleSpectator()
{
    QorNetworkManager* pNetwork = ActiveSession();
    // Refused outside the lobby state, so the set of racers cannot be changed from here during the
    // countdown.
    if (pNetwork && pNetwork->GetState() == Network::NS_InLobby)
        pNetwork->ToggleLocalSpectator();
}

void QorLobby::OnShowProfile(int32_t iLine)
{
    // the line is the panel's, 0..7: anything else names no slot
    if (iLine < 0 || iLine >= Network::kNetworkSlotCount)
        return;
    // The range test above makes this narrowing harmless: unchecked, 256 would turn into slot 0
    // and -1 into 255.
    if (QorNetworkManager* pNetwork = ActiveSession())
        pNetwork->Network_ShowPlayerProfile(static_cast<uint8_t>(iLine));
}

void QorLobby::OnInviteFriend()
{
    if (QorNetworkManager* pNetwork = GetNetworkManager())
        pNetwork->InviteFriend();
}

// Gives the input back to the lobby: the panel's handler and highlight go first, then the list
// closes with no follow-up submenu, and the menu is opened again.
void QorLobby::OnLeavePlayerList()
{
    Input::InputHandler::PopCurrentHandler(&m_Panel);
    m_Panel.SetSelectedLine(-1);
    m_PlayerList.Close(nullptr);
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(this);
}

// What back undoes depends on the state: the player's own ready tick in the lobby, the countdown
// once everyone is ready. In other states nothing is cancelled, but the menu is still opened
// again.
void QorLobby::OnReadyCancel()
{
    Input::InputHandler::PopCurrentHandler(&m_ReadySubmenu);
    if (QorNetworkManager* pNetwork = GetNetworkManager()) {
        if (pNetwork->GetState() == Network::NS_InLobby)
            OnToggleReady(); // no longer ready
        else if (pNetwork->GetState() == Network::NS_EveryoneReady)
            pNetwork->Network_EveryOneReadyLocal_Cancel();
    }
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(this);
}

// ---- What is shown ------------------------------------------------------------------------------

std::u16string QorLobby::GetShownName(int iLine) const { return m_Panel.GetLineText(iLine, "TXT_Name"); }

// A prefix test, because the selected line plays "checked_selection" and must count as ready as
// well.
bool QorLobby::IsShownReady(int iLine) const { return m_Panel.GetLineAnimation(iLine, "Coche").rfind("checked", 0) == 0; }

// Reads the labels back from the scene, so it returns what is drawn and not what the race manager
// holds.
QorLobby::StageShown QorLobby::GetShownStage() const
{
    StageShown shown;
    shown.sRally = m_Panel.GetStageText("TXT_Rally");
    shown.sStage = m_Panel.GetStageText("TXT_SS_Name");
    shown.sLength = m_Panel.GetStageText("TXT_Length_Val");
    shown.sHost = m_Panel.GetStageText("TXT_Host");
    return shown;
}
