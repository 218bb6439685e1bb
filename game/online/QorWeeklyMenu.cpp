// The weekly menu's life: construction and its legends, Create, the event it is given, Open
// and Close, the submenus. The launches are in QorWeeklyMenuLaunch.cpp, the per-frame
// requests in QorWeeklyMenuRequests.cpp, the views in QorWeeklyMenuViews.cpp, the panels in
// QorWeeklyMenuPanels.cpp.
#include "game/online/QorWeeklyMenu.h"

#include <algorithm>

#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/online/QorOnlineServices.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"

using namespace Brenmor;

namespace {

QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

std::u16string Text(const char* pKey) { return QorMenuText(pKey); }

// On failure the pointer goes back to null, so the null tests on the panels in Open, Close and the
// destructor skip a panel that never loaded.
int LoadPanel(Graphics::FlashRendererPtr& pPanel, const char* pScene, const char* pName)
{
    pPanel = new Graphics::FlashRenderer();
    if (const int iStatus = pPanel->CreateFromFile(pScene, pName)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorWeeklyMenu::Create", "Panel %s not created from %s", pName, pScene);
        pPanel.Reset();
        return iStatus;
    }
    return 0;
}

} // namespace

QorWeeklyMenu::QorWeeklyMenu()
{
    m_Selection.m_eTimeOfDay = QorTimeofDay::Noon;
    m_Selection.m_eWeather = QorWeather::Clear;
    m_eDifficulty = QorParLevel::MEDIUM;
    // By printf rules each run of four percent signs comes out as two, so the finished legend
    // still carries %%Validate%% and %%Cancel%% around the translated words.
    m_sDefaultLegend = WSprintf(u"%%%%Validate%%%% %ls %%%%Cancel%%%% %ls", Text("GUI_SELECT").c_str(),
                                Text("GUI_BACK").c_str());
    m_sInfoLegend = WSprintf(u"%%%%Y%%%% %ls %%%%Cancel%%%% %ls", Text("MENU_ONMULTI_LEADERBOARDS").c_str(),
                             Text("GUI_BACK").c_str());
    m_sLeaderboardLegend =
        WSprintf(u"%%%%Up%%%% %ls %%%%Down%%%% %ls", Text("GUI_PREVIOUS").c_str(), Text("GUI_NEXT").c_str()) +
        WSprintf(u" %%%%Secondary%%%% %ls", Text("USER_SHOW_GAMERCARD_PC").c_str()) +
        WSprintf(u" %%%%Cancel%%%% %ls", Text("GUI_BACK").c_str());
    m_sOlderLegend = WSprintf(u"%%%%LB%%%% %ls", Text("GUI_PREVIOUS").c_str());
    m_sNewerLegend = WSprintf(u"%%%%RB%%%% %ls", Text("GUI_NEXT").c_str());
    m_sCurrentLegend = WSprintf(u"%%%%Validate%%%% %ls", Text("MENU_WEEKLY_EVENTCURRENT").c_str());
    m_sLookLegend = WSprintf(u"%%%%Y%%%% %ls", Text("SIMPLE_LOOK").c_str());
    m_sLegend = m_sDefaultLegend;
    m_RankingPanel.m_iContext = QorRankingPanel::kContextWeekly;
    SetDepthLevel(kDepthLevel);
}

QorWeeklyMenu::~QorWeeklyMenu()
{
    m_pLife.reset(); // pending prompts and animation ends find the menu gone
    CancelRequests();
    for (Graphics::FlashRendererPtr* pPanel : {&m_pRaceInfo, &m_pEventInfo, &m_pPastEventInfo})
        if (*pPanel)
            (*pPanel)->Unlink();
    // The flag is set only once Create has published the table, so destroying a menu that was
    // never created leaves the script alone.
    if (m_bLuaTablePublished)
        if (Core::LuaScript* pScript = Core::LuaScript::GetInstance())
            pScript->DeleteVar(kLuaTable);
    // The submenus and the ranking panel are members: they go before the navigation-menu base.
}

// Stops at the first failing step and leaves the earlier ones in place; the destructor copes with
// that half-built state through the null panels and m_bLuaTablePublished. The Lua functions are
// registered before the base Create receives the declaration file, so the action table named by
// SetActionTables already exists by then.
int QorWeeklyMenu::Create(const char* pTableName, const char* pLuaFile)
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    pScript->CreateTable(kLuaTable, true);
    RegisterLuaMemberFunction(pScript, this, &QorWeeklyMenu::LaunchSpecial, "LaunchSpecial");
    RegisterLuaMemberFunction(pScript, this, &QorWeeklyMenu::LaunchWarmUp, "LaunchWarmUp");
    RegisterLuaMemberFunction(pScript, this, &QorWeeklyMenu::OpenGarage, "OpenGarage");
    RegisterLuaMemberFunction(pScript, this, &QorWeeklyMenu::OpenTeamSubmenu, "OpenTeamSubmenu");
    pScript->CloseTable();
    m_bLuaTablePublished = true;

    if (const int iStatus = LoadPanel(m_pRaceInfo, kRaceInfoScene, kRaceInfoName))
        return iStatus;
    if (const int iStatus = LoadPanel(m_pEventInfo, kEventScene, kEventInfoName))
        return iStatus;
    if (const int iStatus = LoadPanel(m_pPastEventInfo, kEventScene, kPastEventInfoName))
        return iStatus;
    m_pRaceInfo->SetPivots(Graphics::PIVOT_RIGHT, Graphics::PIVOT_RIGHT);
    AddToRoot(m_pRaceInfo.Get());
    m_pRaceInfo->Stop();

    SetActionTables({kLuaTable});
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;
    if (const int iStatus = PreloadSkinset(kModifierSkinset))
        return iStatus;
    if (const int iStatus = m_RankingPanel.Create())
        return iStatus;

    // The race items are taken out and put back as events allow: keep one of each.
    const struct {
        const char* pKey;
        QorNavigationMenuItem* pTemplate;
    } kTemplates[] = {{"MENU_SOLOQUICKSTAGE_CHANGETEAM", &m_TeamTemplate},
                      {"MENU_SOLOQUICKSTAGE_CARSETUP", &m_SetupTemplate},
                      {"LAUNCH_EVENT", &m_LaunchTemplate},
                      {"EVENT_REAL_LAUNCH", &m_LaunchTemplate},
                      {"EVENT_WARM_UP", &m_WarmUpTemplate}};
    // Copies by value, since later inserts and erases in m_aItems would leave pointers to its
    // elements stale. The launch item may carry either of two titles, which SetLaunchItemText
    // swaps, so both keys feed the same template. A key without an item leaves its template at the
    // default.
    for (const auto& entry : kTemplates)
        if (const QorNavigationMenuItem* pItem = GetItem(FindItem(entry.pKey)))
            *entry.pTemplate = *pItem;
    // the info and leaderboard items act through the views, not through a Lua call
    for (const char* pKey : {"WEEKLY_CHALLENGE_INFO", "MENU_ONMULTI_LEADERBOARDS"})
        if (QorNavigationMenuItem* pItem = GetItem(FindItem(pKey)))
            pItem->m_pCallback = CallbackPtr(new QorMemberCallback<QorWeeklyMenu, void>(nullptr, nullptr));

    Graphics::HudNode* pSelectionRoot = QorNavigationMenu::GetSelectionNode();
    if (const int iStatus = m_SetupSubmenu.Create(this, pSelectionRoot))
        return iStatus;
    if (const int iStatus = m_TeamSelection.Create(this, pSelectionRoot))
        return iStatus;
    m_TeamSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorWeeklyMenu::OnTeamValidated, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorWeeklyMenu::OnTeamCancelled, this), nullptr);

    BindInput(kInputLook, QorMakeGuardedCallback(m_pLife, &QorWeeklyMenu::OnLookButton, this), u"");
    BindInput(kInputNextEvent, QorMakeGuardedCallback(m_pLife, &QorWeeklyMenu::ShowNextEvent, this), u"");
    BindInput(kInputPreviousEvent, QorMakeGuardedCallback(m_pLife, &QorWeeklyMenu::ShowPreviousEvent, this), u"");
    return 0;
}

void QorWeeklyMenu::OnStart() { m_SetupSubmenu.OnStart(); }

// Compares text ids, not strings. The iId >= 0 test keeps an unknown key from matching an item
// whose title id is negative as well. The index holds only until the next insert or erase in
// m_aItems, so callers search again after each change.
int QorWeeklyMenu::FindItem(const char* pTextKey) const
{
    const int iId = QorMenuTextId(pTextKey);
    for (size_t i = 0; i < m_aItems.size(); ++i)
        if (iId >= 0 && m_aItems[i].m_iTitle == iId)
            return static_cast<int>(i);
    return -1;
}

// Goes from the name to the rally record by its StringId, then from the record to its position in
// the factory; SetCurrentEvent stores that position as the selected rally.
int QorWeeklyMenu::GetRallyIndex(const std::string& sCountry)
{
    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataById(StringId(sCountry.c_str())) : nullptr;
    return pRally ? pRaces->GetRallyFactory().IndexOfElement(pRally) : -1;
}

void QorWeeklyMenu::SetCarPreview(QorMenuCarPreview* pPreview)
{
    m_pCarPreview = pPreview;
    m_TeamSelection.SetCarPreview(pPreview);
}

// A preview given through SetCarPreview wins over the front end's own. The result is null when
// neither exists, so callers test it.
QorMenuCarPreview* QorWeeklyMenu::GetCarPreview() const
{
    if (m_pCarPreview)
        return m_pCarPreview;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr;
}

// Create and every Open call this for the race panel; the parent test keeps the repeated calls
// from adding it twice. If the GUI or its root is not there yet, nothing happens and the next Open
// tries again.
void QorWeeklyMenu::AddToRoot(Graphics::HudNode* pNode)
{
    if (!pNode)
        return;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudNode* pRoot = pGui->GetRootNode())
            if (pNode->GetParent() != pRoot)
                pRoot->AddNode(pNode);
}

bool QorWeeklyMenu::IsCurrentEventRunning() const
{
    return m_CurrentEvent.m_bIsEventActive && !m_CurrentEvent.HasEnded();
}

// Null when there is no race manager or the selected rally is not found, which is why Open checks
// the stage before reading its tyres.
const SpecialData* QorWeeklyMenu::SelectedSpecial() const
{
    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(m_Selection.m_iRally) : nullptr;
    return pRally ? pRally->GetSpecialData(m_Selection.m_iSpecial) : nullptr;
}

// ---- The event ----------------------------------------------------------------------------------

void QorWeeklyMenu::SetCurrentEvent(QorEvent event)
{
    m_CurrentEvent.Reset();
    m_CurrentEvent.CopyFrom(event);
    m_Selection.m_eTimeOfDay = m_CurrentEvent.m_eTimeOfDay;
    m_Selection.m_eWeather = m_CurrentEvent.m_eWeather;
    m_Selection.m_iRally = GetRallyIndex(m_CurrentEvent.m_sCountry);
    // The event counts stages from 1 and the selection from 0: stage 3 becomes index 2.
    m_Selection.m_iSpecial = m_CurrentEvent.m_iSS - 1;
    m_iTeam = m_CurrentEvent.m_iTeam;
    m_eDifficulty = QorParLevel::MEDIUM;
    if (Graphics::HudNode* pTitle = QorNavigationMenu::GetNavigationFlash())
        pTitle->FillSublabel("Titre.TXT_Titre", m_CurrentEvent.GetLocalizedTitle().c_str());
    m_bPastEventShown = false;

    if (IsCurrentEventRunning()) {
        RefreshRaceItems();
        const bool bLimited = m_CurrentEvent.m_bLimitedTryPerDay;
        // Has to come before the warm-up insertion: it retitles the launch item to
        // EVENT_REAL_LAUNCH, the key that the insertion searches for to find its place.
        SetLaunchItemText(bLimited);
        if (bLimited) {
            if (FindItem("EVENT_WARM_UP") < 0) {
                // With no launch item FindItem gives -1, raised to 0 here, so the warm-up goes to
                // the front.
                const int iLaunch = std::max(FindItem("EVENT_REAL_LAUNCH"), 0);
                // Inserting at the launch item's index puts the warm-up just above it: a launch at
                // 3 moves to 4 and the warm-up takes 3.
                m_aItems.insert(m_aItems.begin() + std::min(iLaunch, GetItemCount()), m_WarmUpTemplate);
            }
        } else {
            // Searches afresh after each erase, because the remaining items shift down; the loop
            // ends when no copy is left.
            for (int i; (i = FindItem("EVENT_WARM_UP")) >= 0;)
                m_aItems.erase(m_aItems.begin() + i);
        }
        if (m_CurrentEvent.m_bCanChangeTeam) {
            // Second place in the list, or first when the list is empty.
            if (FindItem("MENU_SOLOQUICKSTAGE_CHANGETEAM") < 0)
                m_aItems.insert(m_aItems.begin() + std::min(1, GetItemCount()), m_TeamTemplate);
        } else {
            for (int i; (i = FindItem("MENU_SOLOQUICKSTAGE_CHANGETEAM")) >= 0;)
                m_aItems.erase(m_aItems.begin() + i);
        }
    }
    FillEventInfoPanel(m_pEventInfo.Get(), m_CurrentEvent);
}

// Matches the old and the new title alike, so calling it again with the same value changes
// nothing, and an item that already has the right title still gets the matching tips.
void QorWeeklyMenu::SetLaunchItemText(bool bLimited)
{
    const int iFrom = QorMenuTextId(bLimited ? "LAUNCH_EVENT" : "EVENT_REAL_LAUNCH");
    const int iTo = QorMenuTextId(bLimited ? "EVENT_REAL_LAUNCH" : "LAUNCH_EVENT");
    const int iTips = QorMenuTextId(bLimited ? "EVENT_REAL_LAUNCH_TIPS" : "MENU_SOLOQUICKSTAGE_LAUNCH_TIPS");
    for (QorNavigationMenuItem& item : m_aItems)
        if (item.m_iTitle == iFrom || item.m_iTitle == iTo) {
            item.m_iTitle = iTo;
            item.m_iInformation = iTips;
        }
}

// Prepares the profile, the setup and the selection, opens the base menu, fills the stage panel
// and team, and only then sends the requests. The event shown is the one left by SetCurrentEvent,
// which must therefore run first.
void QorWeeklyMenu::Open()
{
    m_bLaunching = false;
    QorProfile* pProfile = QorProfile::Get();
    QorRaceManager* pRaces = Races();
    if (pProfile)
        pProfile->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);

    // The stage's tyres bring the setup last kept for them.
    const SpecialData* pStage = SelectedSpecial();
    // front() needs a non-empty list, hence the last test. The first allowed tyre is the one that
    // picks the setup.
    if (pProfile && pStage && !pStage->m_aAllowedTyres.empty()) {
        QorSaveRecord& record = pProfile->GetRecord();
        const int eTyre = pStage->m_aAllowedTyres.front();
        // The tyre value doubles as an index into the saved setups, so it is checked against both
        // ends before use.
        if (eTyre >= 0 && eTyre < static_cast<int>(record.m_aTyreSetups.size())) {
            QorCarSetup& kept = record.m_aTyreSetups[static_cast<size_t>(eTyre)];
            // kept is a reference, so this also stamps the type into the saved slot: tyre 2 uses
            // slot 2 and writes 2 there, before the slot is copied to the current setup.
            kept.m_uTyreType = static_cast<uint8_t>(eTyre);
            record.m_CurrentSetup = kept;
            if (QorMenuCarPreview* pPreview = GetCarPreview())
                pPreview->RequestSetup(kept);
        }
    }

    // Forgets the answer of an earlier opening before the question is asked again below.
    m_bTryAnswerArrived = false;
    m_iSelected = 0;
    AddToRoot(m_pRaceInfo.Get());
    QorNavigationMenu::Open();
    FillStagePanel();
    ApplyTeam(m_iTeam);
    if (pRaces)
        pRaces->ResetRacePlayersToDefault();

    if (QorOnline::GetHttpClient() && IsCurrentEventRunning()) {
        if (QorOnline::IsPlatformAvailable()) {
            // The member is about to be overwritten, so a request left from an earlier Open is
            // cancelled first; otherwise its pointer would be lost.
            QorOnline::Cancel(m_pOpeningTryRequest);
            m_pOpeningTryRequest = SendEventRequest(u"/events/CanPlayerTry", m_CurrentEvent);
        }
        // Outside the platform test: only the try question depends on the platform being
        // available, while past events and pictures are fetched regardless.
        QorOnline::Cancel(m_pPastEventsRequest);
        m_pPastEventsRequest = QorOnline::Send(QorOnline::MakeEventRequest(0, u"/events/pastevent", false));
        m_PictureFetcher.Cancel();
        m_PictureFetcher.Start(m_CurrentEvent.m_aPictures);
    }
    if (m_pRaceInfo)
        m_pRaceInfo->AutoPlay("entree");
    LogScreen();
}

// Undoes what Open and the views set up: hides the panels, drops the past events, cancels the
// requests and leaves the leaderboard. A later Open asks for the past events again.
void QorWeeklyMenu::Close()
{
    QorNavigationMenu::Close();
    // Clearing the flag along with the transition keeps a second Close from playing it again.
    if (m_bLeaderboardShown) {
        m_bLeaderboardShown = false;
        m_RankingPanel.PlayTransition();
    }
    m_bInfoShown = false;
    if (m_pRaceInfo)
        m_pRaceInfo->PlayThenStop("sortie_start", "sortie_end");
    UnlinkEventPanels();
    m_aPastEvents.clear();
    // Goes together with emptying the list: while the flag is set, the views take their event from
    // m_aPastEvents, which now holds none.
    m_bPastEventShown = false;
    CancelRequests();
    // The handler is shared, so it is left only if it was entered.
    if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance)
        if (pBoards->IsEntered())
            pBoards->ExitLeaderBoard();
    Game::MessageBoxManager::GetInstance()->HideMessageBox();
}

// Walks pointers to the members so that each one is nulled as well as cancelled, since
// HasPendingRequest takes any non-null pointer as pending. A new request member has to be added
// both here and there.
void QorWeeklyMenu::CancelRequests()
{
    for (HttpRequest** ppRequest : {&m_pPastEventsRequest, &m_pOpeningTryRequest, &m_pLaunchTryRequest, &m_pSetTryRequest}) {
        QorOnline::Cancel(*ppRequest);
        *ppRequest = nullptr;
    }
    m_PictureFetcher.Cancel();
}

bool QorWeeklyMenu::HasPendingRequest() const
{
    return m_pPastEventsRequest || m_pOpeningTryRequest || m_pLaunchTryRequest || m_pSetTryRequest ||
           m_PictureFetcher.GetPendingCount() > 0;
}

// ---- Submenus -----------------------------------------------------------------------------------

void QorWeeklyMenu::OpenGarage()
{
    // The saved setup is loaded before the submenu starts to appear, with the selected stage,
    // which may be null.
    m_SetupSubmenu.LoadSavedSetup(GetCarPreview(), SelectedSpecial());
    PlayOpenAnimation(&m_SetupSubmenu);
}

void QorWeeklyMenu::OpenTeamSubmenu()
{
    const QorRaceManager* pRaces = Races();
    // m_iTeam is -1 for a random team; without the clamp the unsigned cast would turn it into
    // 4294967295. The submenu then starts on team 0.
    m_TeamSelection.SelectTeam(pRaces ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(std::max(m_iTeam, 0))) : nullptr);
    PlayOpenAnimation(&m_TeamSelection);
}

// Takes over the chosen crew only when the race manager knows its index. With no crew or an
// unknown one, m_iTeam keeps its value and that team is applied again.
void QorWeeklyMenu::OnTeamValidated()
{
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = m_TeamSelection.GetSelectedCrew();
    const int iIndex = pRaces && pTeam ? pRaces->GetTeamIndex(pTeam) : -1;
    if (iIndex >= 0)
        m_iTeam = iIndex;
    ApplyTeam(m_iTeam);
}

// Browsing in the submenu does not write m_iTeam here, so cancelling applies the team that was set
// before it opened.
void QorWeeklyMenu::OnTeamCancelled() { ApplyTeam(m_iTeam); }

// The race panel hangs from the GUI root, not from this menu's own nodes, so it is sent out by
// hand before the base animates the submenu. PlayCloseAnimation brings it back.
void QorWeeklyMenu::PlayOpenAnimation(QorNavigationSubmenu* pSubmenu)
{
    if (m_pRaceInfo)
        m_pRaceInfo->PlayThenStop("sortie_start", "sortie_end");
    QorNavigationMenu::PlayOpenAnimation(pSubmenu);
}

// The callback is handed on to the base untouched; the panel's return does not wait for it.
void QorWeeklyMenu::PlayCloseAnimation(CallbackPtr pCallback)
{
    if (m_pRaceInfo)
        m_pRaceInfo->AutoPlay("entree");
    QorNavigationMenu::PlayCloseAnimation(pCallback);
}
