/*
 * Prepares a single-stage race (stage, time of day, weather, team and car setup) and hands it to
 * the race manager to load. Create builds the summary panel, three submenus and the car view; Open
 * then restores the profile's last choices, replacing locked or missing ones, and the submenus
 * edit them. The first entry of m_aSelections is the race that the summary shows and LaunchSpecial
 * starts, and m_iTeam is its team; both are copied to the profile when a choice is validated. The
 * summary slides out for a submenu or the car view and comes back afterwards. m_eOrigin decides
 * where Cancel leads, whether the stage can be edited and which flags a launch raises.
 */
#include "game/menu/frontend/QorQuickraceMenu.h"

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuLuaReaders.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/camera/QMUCamera.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/showroom/Va2Showroom.h"

#include <algorithm>

using namespace Brenmor;

namespace {

QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }
// May be null, in which case the four lock checks below answer false and nothing counts as locked.
const QorContentLockManager* Locks() { return QorContentLockManager::s_pInstance; }

bool IsRallyLocked(int eCountry) { return Locks() && Locks()->IsRallyLocked(QorNationality(eCountry)); }
bool IsSpecialLocked(int eCountry, int iSpecial)
{
    return Locks() && Locks()->IsSpecialLocked(QorNationality(eCountry), iSpecial);
}
bool IsTimeLocked(int eTime) { return Locks() && Locks()->IsTimeOfDayLocked(QorTimeofDay(eTime)); }
bool IsWeatherLocked(int eWeather) { return Locks() && Locks()->IsWeatherLocked(QorWeather(eWeather)); }
// Without an installation manager everything is installed.
bool IsRallyInstalled(int eCountry)
{
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    return !pInstaller || pInstaller->IsRallyAccessible(eCountry);
}

// The showroom is searched by its actor's name at each call, so no pointer to the actor is kept
// between calls. The result is null as soon as the factory, the actor or its showroom component is
// absent, and callers then leave the camera alone.
Va2ShowroomOrbitCamMode* ShowroomOrbit()
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::Actor* pActor = pFactory ? pFactory->GetActorByName(StringId(QorQuickraceMenu::kShowroomActor)) : nullptr;
    Va2Showroom* pShowroom = pActor ? GameServices::GetComponent<Va2Showroom>(pActor) : nullptr;
    return pShowroom ? pShowroom->GetOrbitMode() : nullptr;
}

// The orbit mode takes the blend and re-enters its camera so that the blend applies now.
void ReenterOrbit(Va2ShowroomOrbitCamMode& orbit, float fBlend)
{
    orbit.m_fBlend = fBlend;
    if (QMUCamera* pCamera = orbit.GetCamera()) {
        pCamera->ExitMode(orbit.GetMode());
        pCamera->EnterMode(orbit.GetMode());
    }
}

constexpr const char* kLegendFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
constexpr const char* kLegendSkinset = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";
Math::Color Rgba(int r, int g, int b, int a) { return Graphics::ToColor(Graphics::MakeColor32(r, g, b, a)); }

void PlaySummary(Graphics::FlashRenderer* pPanel, const char* pLabel)
{
    if (pPanel)
        pPanel->AutoPlay(pLabel);
}

// Plays the panel's exit. The panel comes back when PlaySummary is called with "entree".
void SlideSummaryOut(Graphics::FlashRenderer* pPanel)
{
    if (pPanel)
        pPanel->PlayThenStop("sortie_start", "sortie_end");
}

} // namespace

// The position in the table is the origin's numeric value, so the entries must keep the order of
// QorQuickRaceOrigin.
const Core::StringEnumerator* QorQuickRaceOriginTable::GetTable()
{
    static const Core::StringEnumerator s_table[kEntryCount] = {
        {0, "MainMenu"}, {1, "Leaderboard"}, {2, "PlayAgainstGhost"}, {3, "The end"}};
    return s_table;
}

const char* QorQuickRaceOriginTable::GetName(QorQuickRaceOrigin eOrigin)
{
    const int iValue = static_cast<int>(eOrigin);
    // A value outside the table gives its last entry: 2 gives "PlayAgainstGhost", while -1 gives
    // "The end".
    const int iIndex = iValue >= 0 && iValue < static_cast<int>(kEntryCount) ? iValue : static_cast<int>(kEntryCount) - 1;
    return GetTable()[iIndex].firstName.c_str();
}

// The list starts with one entry because the methods below call front() on it without testing for
// an empty list; StoreSelection only overwrites or appends.
QorQuickraceMenu::QorQuickraceMenu() : m_aSelections(1)
{
    QorRaceSelection& first = m_aSelections.front();
    // Noon and clear weather are the defaults. A locked default gives way to the first available
    // value, but stays if the lock manager lists none.
    first.m_eTimeOfDay = QorTimeofDay::Noon;
    if (IsTimeLocked(QorTimeofDay::Noon) && Locks() && !Locks()->GetAvailableTimes().empty())
        first.m_eTimeOfDay = Locks()->GetAvailableTimes().front().GetIntValue();
    first.m_eWeather = QorWeather::Clear;
    if (IsWeatherLocked(QorWeather::Clear) && Locks() && !Locks()->GetAvailableWeathers().empty())
        first.m_eWeather = Locks()->GetAvailableWeathers().front().GetIntValue();
    m_sLegend = WSprintf(u"%%%%Secondary%%%% %ls   %%%%Cancel%%%% %ls   %%%%Validate%%%% %ls",
                         QorMenuText("MENU_PAUSE_FREECAM").c_str(), QorMenuText("GUI_BACK").c_str(),
                         QorMenuText("GUI_SELECT").c_str());
    SetDepthLevel(kDepthLevel);
}

QorQuickraceMenu::~QorQuickraceMenu()
{
    m_pLife.reset(); // pending animation ends and prompts find the menu gone
    // The handler is a member of this menu, so it has to leave the input stack before it is
    // destroyed.
    if (m_bCarView)
        Input::InputHandler::PopCurrentHandler(&m_CarViewHandler);
    if (m_pSummaryPanel)
        m_pSummaryPanel->Unlink();
    if (m_pCarViewLegend)
        m_pCarViewLegend->Unlink();
    // The table's functions call methods of this menu, so it must not stay reachable from scripts
    // once the menu is gone. The flag limits the deletion to a table that Create did publish.
    if (m_bLuaTablePublished)
        if (Core::LuaScript* pScript = Core::LuaScript::GetInstance())
            pScript->DeleteVar(kLuaTable);
    // The submenus are members: they go before the navigation-menu base.
}

int QorQuickraceMenu::Create(const char* pTableName, const char* pLuaFile)
{
    if (const int iStatus = PreloadSkinset(kWeatherSkinset))
        return iStatus;

    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    // The table is filled here, and named to the base through SetActionTables further down, before
    // the base Create runs, so the functions already exist while the base sets the menu up.
    pScript->CreateTable(kLuaTable, true);
    RegisterLuaMemberFunction(pScript, this, &QorQuickraceMenu::LaunchSpecial, "LaunchSpecial");
    RegisterLuaMemberFunction(pScript, this, &QorQuickraceMenu::OpenTeamSubmenu, "OpenTeamSubmenu");
    RegisterLuaMemberFunction(pScript, this, &QorQuickraceMenu::EditSpecial, "EditSpecial");
    RegisterLuaMemberFunction(pScript, this, &QorQuickraceMenu::OpenGarage, "OpenGarage");
    pScript->CloseTable();
    m_bLuaTablePublished = true;

    m_pSummaryPanel = new Graphics::FlashRenderer();
    // A failed scene ends Create with its status. The pointer is reset because later methods take
    // a null panel to mean that there is nothing to fill or play.
    if (const int iStatus = m_pSummaryPanel->CreateFromFile(kSummaryScene, kSummaryName)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorQuickraceMenu::Create", "Summary panel %s not created", kSummaryScene);
        m_pSummaryPanel.Reset();
        return iStatus;
    }
    m_pSummaryPanel->SetPivots(Graphics::PIVOT_RIGHT, Graphics::PIVOT_RIGHT);
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudNode* pRoot = pGui->GetRootNode())
            pRoot->AddNode(m_pSummaryPanel.Get());
    // Keeps the panel still until Open plays "entree".
    m_pSummaryPanel->Stop();

    SetActionTables({kLuaTable});
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;

    // The three submenus share the base's selection node, which is why they are created after the
    // base Create has succeeded.
    Graphics::HudNode* pSelectionRoot = QorNavigationMenu::GetSelectionNode();
    if (const int iStatus = m_TeamSelection.Create(this, pSelectionRoot))
        return iStatus;
    m_TeamSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorQuickraceMenu::OnTeamChosen, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorQuickraceMenu::OnTeamSelectionCancelled, this),
                                 nullptr);
    if (const int iStatus = m_RaceSelection.Create(this, pSelectionRoot))
        return iStatus;
    // Only validation has a callback. The menu copies the submenu's m_CurrentSelection at that
    // moment and not before, so a cancel has nothing to undo in m_aSelections.
    m_RaceSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorQuickraceMenu::OnRaceSelectionValidated, this),
                                 nullptr, nullptr, nullptr);
    // SetScriptLua only stores this camera name, unlike the team selection's camera, which it sets
    // on the submenu directly.
    m_RaceSelection.SetWantedCamera(m_sSpecialSelectionCamera);
    if (const int iStatus = m_SetupSubmenu.Create(this, pSelectionRoot))
        return iStatus;

    // The car view: Back leaves it; the orbit controls are listed only.
    m_CarViewHandler.ClearBindings();
    m_CarViewHandler.BindCancel(QorMakeGuardedCallback(m_pLife, &QorQuickraceMenu::ExitCarView, this),
                                QorMenuText("GUI_BACK"));
    // The bindings have to be complete before GenerateInputStack below, since the legend is built
    // from what the handler holds.
    const struct {
        uint32_t uInput;
        const char* pText;
    } kOrbitLegend[] = {{kOrbitMoveInput, "ORBIT_CAM_MOVE"},
                        {kOrbitDezoomInput, "ORBIT_CAM_DEZOOM"},
                        {kOrbitZoomInput, "ORBIT_CAM_ZOOM"},
                        {kOrbitDemoInput, "ORBIT_CAM_DEMO"}};
    for (const auto& entry : kOrbitLegend)
        m_CarViewHandler.BindInput(entry.uInput, nullptr, QorMenuText(entry.pText));

    // Its legend waits, hidden, in the bottom right corner until the car view opens.
    if (m_pCarViewLegend)
        m_pCarViewLegend->Unlink();
    m_pCarViewLegend = Graphics::HudNodePtr(
        GenerateInputStack(m_CarViewHandler, 32.f, kLegendFont, kLegendSkinset, "Titre_G", "Titre_C", "Titre_D",
                           Rgba(45, 199, 141, 255), Rgba(17, 17, 17, 192), 28.f, 38.f, Graphics::PIVOT_RIGHT)
            .Get());
    if (m_pCarViewLegend) {
        m_pCarViewLegend->SetPivots(Graphics::PIVOT_BOTTOM_RIGHT, Graphics::PIVOT_BOTTOM_RIGHT);
        // Measured from the bottom right corner: the negative values move the legend 150 units in
        // from the side and 84 from the bottom.
        m_pCarViewLegend->SetPosition(Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            if (Graphics::HudNode* pRoot = pGui->GetRootNode())
                pRoot->AddNode(m_pCarViewLegend.Get());
        m_pCarViewLegend->SetVisible(false);
    } else {
        // A missing legend does not fail Create. EnterCarView and ExitCarView test the pointer,
        // and the car view works without it.
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorQuickraceMenu::Create", "Car view legend not built");
    }
    return 0;
}

// Both camera fields are optional: without "TeamSelectionCamera" the team selection keeps the
// camera it has, and the result is true either way.
bool QorQuickraceMenu::SetScriptLua()
{
    QorNavigationMenu::SetScriptLua();
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    StringId sTeamCamera;
    if (LuaReadStringIdField(pScript, "TeamSelectionCamera", sTeamCamera))
        m_TeamSelection.SetWantedCamera(sTeamCamera);
    LuaReadStringIdField(pScript, "SpecialSelectionCamera", m_sSpecialSelectionCamera);
    return true;
}

// Adds the two keys that SetScriptLua reads to those of the base. A field newly read there needs
// its key here as well.
void QorQuickraceMenu::GetDeclarationKeys(std::vector<std::string>& keys) const
{
    QorNavigationMenu::GetDeclarationKeys(keys);
    keys.insert(keys.end(), {"TeamSelectionCamera", "SpecialSelectionCamera"});
}

void QorQuickraceMenu::SetCarPreview(QorMenuCarPreview* pPreview)
{
    m_pCarPreview = pPreview;
    m_TeamSelection.SetCarPreview(pPreview);
}

// A preview given through SetCarPreview comes before the front end's. With neither there the
// result is null, so callers have to test it.
QorMenuCarPreview* QorQuickraceMenu::GetCarPreview() const
{
    if (m_pCarPreview)
        return m_pCarPreview;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr;
}

void QorQuickraceMenu::OnStart()
{
    m_SetupSubmenu.OnStart();
    // The orbit position is recorded at the start so that EnterCarView can go back to it, whatever
    // the player did with the camera in between. Without a showroom m_bOrbitSaved is not set here,
    // and the car view then leaves the position as it finds it.
    if (const Va2ShowroomOrbitCamMode* pOrbit = ShowroomOrbit()) {
        m_vSavedOrbit = pOrbit->GetSphericalPosition();
        m_bOrbitSaved = true;
    }
}

// ---- Selection ----------------------------------------------------------------------------------

const SpecialData* QorQuickraceMenu::SelectedSpecial(const QorRaceSelection& selection)
{
    // Null without a race manager, or when the rally or the stage has no data. StoreSelection
    // relies on this to recognise a selection that names no real stage.
    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(selection.m_iRally) : nullptr;
    return pRally ? pRally->GetSpecialData(selection.m_iSpecial) : nullptr;
}

// Returns the folder that directly holds the level file. For "X/ABC/F.LVL" the last separator is
// at 5 and the one before it at 1, so the name starts at 2, has 5 - 2 = 3 characters and reads
// "ABC". With a single separator, as in "ABC/F.LVL", the name starts at 0.
std::string QorQuickraceMenu::GetRallyChunkName(const RallyData& rally)
{
    const std::string& sLevel = rally.m_sLevel;
    const size_t uLast = sLevel.find_last_of("/\\");
    // A separator at position 0 has no folder before it, and uLast - 1 would wrap around to the
    // largest size_t.
    if (uLast == std::string::npos || uLast == 0)
        return std::string();
    const size_t uBefore = sLevel.find_last_of("/\\", uLast - 1);
    const size_t uStart = uBefore == std::string::npos ? 0 : uBefore + 1;
    return sLevel.substr(uStart, uLast - uStart);
}

// Slot 0 is the race to be launched, so storing it also updates the profile's record and the car
// setup; another slot changes only the list. m_iSelectionSlot therefore has to be set before the
// call.
void QorQuickraceMenu::StoreSelection(const QorRaceSelection& selection)
{
    QorProfile* pProfile = QorProfile::Get();
    // only a stage the game data has is remembered: a save naming no stage would be refused
    if (m_iSelectionSlot == 0 && pProfile && SelectedSpecial(selection)) {
        QorSaveRecord& record = pProfile->GetRecord();
        record.m_uRally = static_cast<uint8_t>(selection.m_iRally);
        record.m_uSpecial = static_cast<uint8_t>(selection.m_iSpecial);
        // Time of day and weather are stored without a lock check. Open tests both when it reads
        // them back.
        record.m_uTimeOfDay = static_cast<uint8_t>(selection.m_eTimeOfDay);
        record.m_uWeather = static_cast<uint8_t>(selection.m_eWeather);
        // The stage's tyres bring their last validated setup.
        const SpecialData* pStage = SelectedSpecial(selection);
        // The first allowed tyre picks the setup: tyre 2 copies m_aTyreSetups[2] into
        // m_CurrentSetup. With no allowed tyre, or one beyond the table, the current setup stays
        // as it was.
        if (pStage && !pStage->m_aAllowedTyres.empty()) {
            const int eTyre = pStage->m_aAllowedTyres.front();
            if (eTyre >= 0 && eTyre < static_cast<int>(record.m_aTyreSetups.size())) {
                QorCarSetup& validated = record.m_aTyreSetups[static_cast<size_t>(eTyre)];
                // validated is a reference, so the tyre type is also written into the stored
                // table, and an entry that was not filled in before still names its own tyre.
                validated.m_uTyreType = static_cast<uint8_t>(eTyre);
                record.m_CurrentSetup = validated;
                if (QorMenuCarPreview* pPreview = GetCarPreview())
                    pPreview->RequestSetup(validated);
            }
        }
    }
    // clamp: the slot never passes the list's end by more than the one entry it appends
    m_iSelectionSlot = std::clamp(m_iSelectionSlot, 0, static_cast<int>(m_aSelections.size()));
    // With one entry in the list, slot 0 overwrites it and slot 1 appends a second one. A slot of
    // 5 is first clamped to 1 and appends too, and a negative slot becomes 0.
    if (m_iSelectionSlot == static_cast<int>(m_aSelections.size()))
        m_aSelections.push_back(selection);
    else
        m_aSelections[static_cast<size_t>(m_iSelectionSlot)] = selection;
    RefreshSummary();
}

void QorQuickraceMenu::RefreshSummary()
{
    Graphics::HudNode* pStage = m_pSummaryPanel ? m_pSummaryPanel->GetChild(kStageNode) : nullptr;
    // The summary shows the first entry, whichever slot was stored last.
    if (pStage)
        QorStagePanel::FillStagePanel(pStage, &m_aSelections.front());
}

void QorQuickraceMenu::RefreshDriverPanel()
{
    const QorRaceManager* pRaces = Races();
    // A negative m_iTeam is raised to 0 before the cast, since -1 would turn into 4294967295. If
    // no team is found, the panel and the preview keep what they show.
    const TeamData* pTeam = pRaces ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(std::max(m_iTeam, 0))) : nullptr;
    if (!pTeam)
        return;
    if (m_pSummaryPanel)
        QorStagePanel::FillDriverPanel(m_pSummaryPanel.Get(), *pTeam);
    if (QorMenuCarPreview* pPreview = GetCarPreview())
        pPreview->RequestCar(QorLiveryInfo::FromTeam(*pTeam)); // also lifts the unavailable text
}

// ---- Open and close -----------------------------------------------------------------------------

void QorQuickraceMenu::Open()
{
    QorProfile* pProfile = QorProfile::Get();
    QorRaceManager* pRaces = Races();
    if (pProfile)
        pProfile->SetGameMode(QorGameMode::MODE_QUICKRACE);

    // Starts from the current first entry, so whatever the profile cannot supply, or the whole
    // selection without a profile or race manager, stays as it was.
    QorRaceSelection selection = m_aSelections.front();
    if (pProfile && pRaces) {
        QorSaveRecord& record = pProfile->GetRecord();
        // A team that is gone or locked gives way to the first allowed one, remembered.
        int iTeam = record.m_uTeam < pRaces->GetTeamCount() ? static_cast<int>(record.m_uTeam) : 0;
        pRaces->GetAvailableTeamData(iTeam); // a locked team moves the index to an allowed one
        // With 12 teams, a saved 15 becomes 0 before the lock check. The result is written back so
        // that the record and m_iTeam agree, because OnTeamSelectionCancelled reads the team from
        // the record again.
        record.m_uTeam = static_cast<uint32_t>(iTeam);
        m_iTeam = iTeam;

        const int iSaved = record.m_uRally;
        const RallyData* pRally = pRaces->GetRallyDataByIndex(iSaved);
        // The saved rally is kept only if it exists, is unlocked and installed, and has the saved
        // stage. A stage that is merely locked does not change the rally: the first available
        // stage of the same country takes its place.
        if (pRally && !IsRallyLocked(pRally->m_eCountry) && IsRallyInstalled(pRally->m_eCountry) &&
            pRally->GetSpecialData(record.m_uSpecial)) {
            selection.m_iRally = iSaved;
            selection.m_iSpecial = IsSpecialLocked(pRally->m_eCountry, record.m_uSpecial) && Locks()
                                       ? Locks()->GetFirstAvailableSpecial(QorNationality(pRally->m_eCountry))
                                       : record.m_uSpecial;
        } else {
            const int eCountry = Locks() ? Locks()->GetFirstInstalledRally().GetIntValue()
                                         : (pRaces->GetRallyDataByIndex(0) ? pRaces->GetRallyDataByIndex(0)->m_eCountry : -1);
            // A country without a rally gives a negative index, which is raised to 0, the first
            // rally.
            selection.m_iRally = std::max(pRaces->GetRallyIndexByCountry(eCountry), 0);
            selection.m_iSpecial = Locks() ? Locks()->GetFirstAvailableSpecial(QorNationality(eCountry)) : 0;
        }
        const bool bTimeValid = record.m_uTimeOfDay < QorRaceSelection::kUnset && !IsTimeLocked(record.m_uTimeOfDay);
        const bool bWeatherValid = record.m_uWeather < QorRaceSelection::kUnset && !IsWeatherLocked(record.m_uWeather);
        // Time and weather are taken as a pair. If the saved weather is locked, a valid saved time
        // is dropped with it, and both keep the values of the current first entry.
        if (bTimeValid && bWeatherValid) {
            selection.m_eTimeOfDay = record.m_uTimeOfDay;
            selection.m_eWeather = record.m_uWeather;
        }
    }
    // Slot 0 makes StoreSelection write the corrected stage back to the profile as well.
    m_iSelectionSlot = 0;
    StoreSelection(selection);
    SetStageCallback(m_eOrigin != QorQuickRaceOrigin::PlayAgainstGhost);

    QorNavigationMenu::Open();
    RefreshSummary();
    RefreshDriverPanel();
    // Clears the players of an earlier race. LaunchSpecial later fills in player 0 only.
    if (pRaces)
        pRaces->ResetRacePlayersToDefault();
    PlaySummary(m_pSummaryPanel.Get(), "entree");
}

// Passing false takes the action off the stage item, which fixes the stage for a race against a
// ghost. Passing true puts the action back, so Open makes the stage editable again once the origin
// is a different one.
void QorQuickraceMenu::SetStageCallback(bool bEditable)
{
    if (QorNavigationMenuItem* pItem = GetItem(kStageItem))
        pItem->m_pCallback = bEditable ? QorMakeGuardedCallback(m_pLife, &QorQuickraceMenu::EditSpecial, this) : nullptr;
}

void QorQuickraceMenu::Close()
{
    // The car view is left first, so that its input handler is popped and its legend hidden.
    // ExitCarView also brings the summary in, which is why the slide out comes after it.
    if (m_bCarView)
        ExitCarView();
    QorNavigationMenu::Close();
    SlideSummaryOut(m_pSummaryPanel.Get());
}

void QorQuickraceMenu::Cancel()
{
    // An open submenu gets the cancel before the menu itself, so the downloaded ghost is dropped
    // only when the player really leaves this menu.
    if (m_pActiveSubmenu) {
        QorNavigationMenu::Cancel();
        return;
    }
    if (m_eOrigin == QorQuickRaceOrigin::Leaderboard || m_eOrigin == QorQuickRaceOrigin::PlayAgainstGhost) {
        if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance)
            pBoards->ClearDownloadedGhost();
        // the leaderboard menu is below this one on the stack: back to it
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            pGui->PopBack();
        return;
    }
    QorNavigationMenu::Cancel();
}

void QorQuickraceMenu::PlayOpenAnimation(QorNavigationSubmenu* pSubmenu)
{
    SlideSummaryOut(m_pSummaryPanel.Get());
    QorNavigationMenu::PlayOpenAnimation(pSubmenu);
}

// The panel is filled again before it slides in, so it returns with the current stage and team.
// RefreshDriverPanel also puts the chosen team's car back in the preview after the player has
// looked at others.
void QorQuickraceMenu::PlayCloseAnimation(CallbackPtr pCallback)
{
    RefreshSummary();
    RefreshDriverPanel();
    PlaySummary(m_pSummaryPanel.Get(), "entree");
    QorNavigationMenu::PlayCloseAnimation(pCallback);
}

// ---- Submenus -----------------------------------------------------------------------------------

void QorQuickraceMenu::EditSpecial()
{
    // The submenu starts from the race as it stands now, not from where its cursor was last left.
    m_RaceSelection.ApplySelection(m_aSelections.front());
    PlayOpenAnimation(&m_RaceSelection);
}

void QorQuickraceMenu::OnRaceSelectionValidated()
{
    // Slot 0 is the entry that gets launched, and the only one that StoreSelection copies to the
    // profile.
    m_iSelectionSlot = 0;
    StoreSelection(m_RaceSelection.m_CurrentSelection);
}

void QorQuickraceMenu::OpenTeamSubmenu()
{
    const QorRaceManager* pRaces = Races();
    m_TeamSelection.SelectTeam(pRaces ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(std::max(m_iTeam, 0))) : nullptr);
    PlayOpenAnimation(&m_TeamSelection);
}

void QorQuickraceMenu::OnTeamChosen()
{
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = m_TeamSelection.GetSelectedCrew();
    const int iIndex = pRaces && pTeam ? pRaces->GetTeamIndex(pTeam) : -1;
    // An unknown team gives -1 and changes neither m_iTeam nor the profile. The refresh below
    // still runs and returns the preview to the team that stays.
    if (iIndex >= 0) {
        m_iTeam = iIndex;
        if (QorProfile* pProfile = QorProfile::Get())
            pProfile->GetRecord().m_uTeam = static_cast<uint32_t>(iIndex);
    }
    RefreshDriverPanel();
}

void QorQuickraceMenu::OnTeamSelectionCancelled()
{
    // The profile still holds the team chosen before the browsing. The limit keeps a large index
    // from turning negative: 3000000000 becomes 2147483647, which is then looked up as it is,
    // where a negative value would be taken as team 0.
    if (const QorProfile* pProfile = QorProfile::Get())
        m_iTeam = static_cast<int>(std::min<uint32_t>(pProfile->GetRecord().m_uTeam, static_cast<uint32_t>(INT32_MAX)));
    RefreshDriverPanel();
}

void QorQuickraceMenu::OpenGarage()
{
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = pRaces ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(std::max(m_iTeam, 0))) : nullptr;
    // A team of this championship gets the refusal sound and a message box, and the setup submenu
    // stays closed.
    if (pTeam && pTeam->m_eCategory == kJuniorChampionship) {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNoSetupBox));
        return;
    }
    const QorProfile* pProfile = QorProfile::Get();
    // The profile's rally and stage take the place of the first entry's when there is a profile.
    // SelectedSpecial may still find no stage, and LoadSavedSetup is then given null.
    QorRaceSelection saved = m_aSelections.front();
    if (pProfile) {
        saved.m_iRally = pProfile->GetRecord().m_uRally;
        saved.m_iSpecial = pProfile->GetRecord().m_uSpecial;
    }
    m_SetupSubmenu.LoadSavedSetup(GetCarPreview(), SelectedSpecial(saved));
    PlayOpenAnimation(&m_SetupSubmenu);
}

void QorQuickraceMenu::ApplyRaceSettings(const RaceSettings& settings)
{
    // Open reads this value but does not reset it, so it holds for later openings until it is set
    // again.
    m_eOrigin = settings.eOrigin;
    if (m_eOrigin == QorQuickRaceOrigin::PlayAgainstGhost)
        SetStageCallback(false);
    ChangeSelection(kStageItem);
    // Goes to the current slot. Open and OnRaceSelectionValidated leave that at 0, so the settings
    // normally land in the entry to be launched and in the profile, from which a later Open
    // restores them.
    StoreSelection(settings.selection);
}

void QorQuickraceMenu::OnRallyInstalled(const char* pChunkName, bool bNotInstalled)
{
    const QorContentLockManager* pLocks = Locks();
    const QorRaceManager* pRaces = Races();
    // The name is compared with a std::string below, which must not be done with a null pointer.
    if (!pLocks || !pRaces || !pChunkName)
        return;
    for (uint32_t i = 0; i < pLocks->GetAvailableRallyCount(); ++i) {
        const RallyData* pRally = pRaces->GetRallyDataByCountry(pLocks->GetAvailableRally(i).GetIntValue());
        if (pRally && GetRallyChunkName(*pRally) == pChunkName) {
            // The index is the position in the lock manager's list of available rallies, not the
            // race manager's rally index. The first rally with a matching folder name ends the
            // search.
            m_RaceSelection.SetRallyInstallLock(static_cast<int>(i), bNotInstalled);
            return;
        }
    }
}

// ---- Launch -------------------------------------------------------------------------------------

int QorQuickraceMenu::LaunchSpecial()
{
    // Each refusal returns 0x10000 before anything in the race manager has been changed; 0 means
    // that the load was requested.
    QorRaceManager* pRaces = Races();
    if (!pRaces) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorQuickraceMenu::LaunchSpecial", "No race manager; the stage is not launched");
        return 0x10000;
    }
    const QorRaceSelection& selection = m_aSelections.front();
    const RallyData* pRally = pRaces->GetRallyDataByIndex(selection.m_iRally);
    const SpecialData* pStage = SelectedSpecial(selection);
    // The stage is tested again although Open picks a permitted one, because ApplyRaceSettings
    // stores a selection without these checks and a rally's installation state can change while
    // the menu is open. Missing data, a lock and a missing installation all end in the same box.
    if (!pRally || !pStage || !IsRallyInstalled(pRally->m_eCountry) || IsRallyLocked(pRally->m_eCountry) ||
        IsSpecialLocked(pRally->m_eCountry, selection.m_iSpecial)) {
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNotInstalledBox));
        return 0x10000;
    }
    const TeamData* pTeam = pRaces->GetTeamDataByIndex(static_cast<uint32_t>(std::max(m_iTeam, 0)));
    if (!pTeam) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorQuickraceMenu::LaunchSpecial", "No team %d; the stage is not launched", m_iTeam);
        return 0x10000;
    }
    // the origin's flags only once the stage really loads: a refused launch leaves no request
    // to return to the leaderboard behind
    if (m_eOrigin == QorQuickRaceOrigin::PlayAgainstGhost)
        pRaces->m_bPlayAgainstGhost = true;
    else if (m_eOrigin == QorQuickRaceOrigin::Leaderboard)
        pRaces->m_bFromLeaderboard = true;
    // the start line puts the downloaded ghost in the ghost car only for a race against it:
    // a stage raced from the main menu or the board alone carries no ghost of an earlier choice
    const QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance;
    pRaces->m_bLeaderboardGhostReady =
        m_eOrigin == QorQuickRaceOrigin::PlayAgainstGhost && pBoards && pBoards->HasGhostData();
    QorProfile* pProfile = QorProfile::Get();
    const WString sName = pProfile ? pProfile->GetPlayerName(0) : WString();
    // Without a profile the player's name is empty, and the race is launched all the same.
    pRaces->SetRacePlayer(0, pTeam->m_pCar, m_iTeam, sName, false);
    // Setup and driving aids go onto the player that SetRacePlayer has just filled in, so this
    // part has to stay after that call.
    if (QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(0)) {
        QorSetupSubmenu::GiveRacePlayerTheProfileSetup(*pPlayer, pStage);
        if (pProfile) {
            const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
            // The whole aid block is copied, so m_auDrivingAids must have room for at least as
            // many entries.
            std::copy(aids.begin(), aids.end(), pPlayer->m_auDrivingAids);
        }
    }
    pRaces->SetRaceSelection(selection.m_iRally, selection.m_iSpecial, selection.m_eTimeOfDay, selection.m_eWeather);
    pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
    // Comes last because it loads what has been set before: player, setup, stage, conditions and
    // game mode.
    pRaces->LoadSelectedRace();
    return 0;
}

// ---- Car view -----------------------------------------------------------------------------------

void QorQuickraceMenu::EnterCarView()
{
    // The flag keeps pushes and pops of the input handler in pairs. Without this test a second
    // call would push the handler again, and ExitCarView would pop it only once.
    if (m_bCarView)
        return;
    m_bCarView = true;
    Input::InputHandler::PushCurrentHandler(&m_CarViewHandler);
    if (Va2ShowroomOrbitCamMode* pOrbit = ShowroomOrbit()) {
        if (m_bOrbitSaved)
            pOrbit->SetSphericalPosition(m_vSavedOrbit); // clamped to the showroom's limits
        // The saved position is set before the camera enters the mode again, so the blend leads to
        // that position.
        ReenterOrbit(*pOrbit, kCarViewBlend);
    }
    SlideSummaryOut(m_pSummaryPanel.Get());
    // A navigation node that is not a flash scene fails the cast and is simply left alone.
    if (Graphics::HudNode* pNavigation = QorNavigationMenu::GetNavigationFlash())
        if (auto* pFlash = dynamic_cast<Graphics::FlashRenderer*>(pNavigation))
            pFlash->Stop();
    if (Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
        if (auto* pFlash = dynamic_cast<Graphics::FlashRenderer*>(pInfo))
            pFlash->Stop();
    if (m_pCarViewLegend)
        m_pCarViewLegend->SetVisible(true);
}

void QorQuickraceMenu::ExitCarView()
{
    if (!m_bCarView)
        return;
    // Cleared at the start, so a further call, such as the one from Close, returns at once and
    // does not pop the handler twice.
    m_bCarView = false;
    // Only the blend changes on the way out; the orbit keeps the position the player left it in
    // until the next EnterCarView.
    if (Va2ShowroomOrbitCamMode* pOrbit = ShowroomOrbit())
        ReenterOrbit(*pOrbit, kMenuBlend);
    PlaySummary(m_pSummaryPanel.Get(), "entree");
    // dynamic_cast turns a null node into a null pointer, so one test covers both a missing node
    // and one of another type.
    if (auto* pFlash = dynamic_cast<Graphics::FlashRenderer*>(QorNavigationMenu::GetNavigationFlash()))
        pFlash->AutoPlay("haut");
    if (auto* pFlash = dynamic_cast<Graphics::FlashRenderer*>(QorNavigationMenu::GetNavigationInfo()))
        pFlash->AutoPlay("bas");
    if (m_pCarViewLegend)
        m_pCarViewLegend->SetVisible(false);
    // When the player presses Back, this method is running from a binding of this very handler.
    // The pop gives the input back to the handler that was active before the car view.
    Input::InputHandler::PopCurrentHandler(&m_CarViewHandler);
}
