/*
 * Runs the hot-seat lobby, where several players share one machine: it seats crews, picks a stage
 * and starts the race. Opening restores the stage and the seats from the profile record; the
 * seated players then live in the race manager's player list, which the panels and submenus read
 * and change. The players list leads to the team picker and back, and the stage picker writes
 * m_StageSelection. LaunchSpecial checks the player count and the stage, gives the players a
 * common setup, stores the seats in the profile and loads the race. Create must succeed before the
 * menu is opened.
 */
#include "game/menu/frontend/QorHotSeatMenu.h"

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/common/QorStageLength.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuLuaReaders.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "game/menu/framework/QorHudLabels.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Graphics::HudTextLabel;

namespace {

// May be null, so callers test the result before using it.
QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

// Without a lock manager the tests below treat nothing as locked.
const QorContentLockManager* Locks() { return QorContentLockManager::s_pInstance; }

// A rally a hot seat may race: its own level installed (a country may have a rally whose
// level holds no race beside one that does) and the content settings not locking it.
bool IsRallyPlayable(const RallyData& rally)
{
    // Without an installation manager the level counts as installed.
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    return (!pInstaller || pInstaller->IsAccessible(rally.GetLevelFolder().c_str())) &&
           !(Locks() && Locks()->IsRallyLocked(QorNationality(rally.m_eCountry)));
}

bool IsSpecialPlayable(const RallyData& rally, int iSpecial)
{
    // The rally is tested first, then that the stage index has data, and last the stage's own
    // lock, which is looked up by country and index.
    return IsRallyPlayable(rally) && rally.GetSpecialData(iSpecial) &&
           !(Locks() && Locks()->IsSpecialLocked(QorNationality(rally.m_eCountry), iSpecial));
}

// Create loads these in order and gives up at the first that fails.
constexpr const char* kPreloadedSkinsets[] = {
    "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk",
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_1.psk",
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_2.psk",
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_4.psk", // there is no set 3
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_5.psk",
    "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK",
    "DATA:/GUI_QOR5/TEXTURES/MENUS/EDITION.PSK",
};

std::u16string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    // A negative id means no text, so it gives an empty string, as does a missing locale manager.
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

using QorHudLabels::Label;
using QorHudLabels::SetText;
using QorHudLabels::SetTextId;

void FitToSingleLine(HudNode* pNode, const char* pPath)
{
    // The label is switched to one line and fitted, because crew and seat names vary in length.
    if (HudTextLabel* pLabel = Label(pNode, pPath)) {
        pLabel->SetSingleLine(true);
        pLabel->SetFit(true);
    }
}

void PutSkin(HudNode* pNode, const char* pDummy, const std::string& sSkinset, const std::string& sTexture)
{
    if (!pNode)
        return;
    // The old picture is removed first so that a refresh replaces it instead of adding a second
    // one on the same spot.
    pNode->ClearDummy(pDummy);
    pNode->AddSkin(pDummy, sSkinset.c_str(), sTexture.c_str(), Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);
}

// Text beyond 255 characters is cut off, so formats and names must stay shorter than that.
std::string Format(const char* pFormat, const char* pText)
{
    char acBuffer[256];
    std::snprintf(acBuffer, sizeof(acBuffer), pFormat, pText);
    return acBuffer;
}

// Chosen by the argument's type: Format("PVisuel_%d", 3) gives "PVisuel_3".
std::string Format(const char* pFormat, int iValue)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof(acBuffer), pFormat, iValue);
    return acBuffer;
}

// Accepts null, as Stop does, because a panel is null until Create has built it.
void Play(FlashRenderer* pFlash, const char* pLabel)
{
    if (pFlash)
        pFlash->AutoPlay(pLabel);
}

void Stop(FlashRenderer* pFlash)
{
    if (pFlash)
        pFlash->Stop();
}

} // namespace

QorHotSeatMenu::QorHotSeatMenu()
{
    // Each group of four percent signs comes out as two, which leaves markers such as "%%Cancel%%"
    // in the legend.
    m_sLegend = WSprintf(u"%%%%Cancel%%%% %ls   %%%%Validate%%%% %ls", QorMenuText("GUI_BACK").c_str(),
                         QorMenuText("GUI_SELECT").c_str());
    SetDepthLevel(kDepthLevel);
}

QorHotSeatMenu::~QorHotSeatMenu()
{
    m_pLife.reset(); // pending animation ends find the menu gone
    // Both panels were linked under the GUI manager's root, so they are taken out of it before
    // this menu lets go of them.
    if (m_pInfoPanel)
        m_pInfoPanel->Unlink();
    if (m_pTeamsPanel)
        m_pTeamsPanel->Unlink();
    // The table holds functions bound to this object, so it must not outlive it. The flag is false
    // when Create stopped before publishing the table, and then there is nothing to delete.
    if (m_bLuaTablePublished)
        if (Core::LuaScript* pScript = Core::LuaScript::GetInstance())
            pScript->DeleteVar(kLuaTable);
    // The submenus are members: they go before the navigation-menu base.
}

int QorHotSeatMenu::Create(const char* pTableName, const char* pLuaFile)
{
    // Any nonzero status ends Create at once, and the steps after it are not run.
    for (const char* pSkinset : kPreloadedSkinsets)
        if (const int iStatus = PreloadSkinset(pSkinset))
            return iStatus;
    if (const int iStatus = PreloadFlash(kLegendFlash))
        return iStatus;

    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    // The table stays open while the four functions are registered into it, and CloseTable ends
    // that.
    pScript->CreateTable(kLuaTable, true);
    RegisterLuaMemberFunction(pScript, this, &QorHotSeatMenu::LaunchSpecial, "LaunchSpecial");
    RegisterLuaMemberFunction(pScript, this, &QorHotSeatMenu::OpenTeamSubmenu, "OpenTeamSubmenu");
    RegisterLuaMemberFunction(pScript, this, &QorHotSeatMenu::OpenPlayersSubmenu, "OpenPlayersSubmenu");
    RegisterLuaMemberFunction(pScript, this, &QorHotSeatMenu::EditSpecial, "EditSpecial");
    pScript->CloseTable();
    m_bLuaTablePublished = true;

    HudNode* pRoot = nullptr;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pRoot = pGui->GetRootNode();
    // Built before the navigation menu's Create, so a missing scene fails without reading the
    // declaration.
    m_pInfoPanel = new FlashRenderer();
    if (const int iStatus = m_pInfoPanel->CreateFromFile(kInfoScene, kInfoName)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorHotSeatMenu::Create", "Information panel %s not created", kInfoScene);
        // Dropping the half-built panel lets the null tests elsewhere treat it as absent.
        m_pInfoPanel.Reset();
        return iStatus;
    }
    m_pInfoPanel->SetPivots(Graphics::PIVOT_RIGHT, Graphics::PIVOT_RIGHT);
    if (auto* pCrew = dynamic_cast<FlashRenderer*>(m_pInfoPanel->GetChild("Pilotage")))
        pCrew->AutoPlay("visuel");
    if (pRoot)
        pRoot->AddNode(m_pInfoPanel.Get());
    // Linked but stopped: Open starts it with "entree".
    m_pInfoPanel->Stop();

    m_pTeamsPanel = new FlashRenderer();
    if (const int iStatus = m_pTeamsPanel->CreateFromFile(kTeamsScene, "")) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorHotSeatMenu::Create", "Teams panel %s not created", kTeamsScene);
        m_pTeamsPanel.Reset();
        return iStatus;
    }
    m_pTeamsPanel->SetPivots(Graphics::PIVOT_LEFT, Graphics::PIVOT_LEFT);
    if (pRoot)
        pRoot->AddNode(m_pTeamsPanel.Get());
    // RefreshTeamsPanel starts this one, once the seats are known.
    m_pTeamsPanel->Stop();

    // Names the table published above, ahead of the navigation menu's Create, which takes the
    // declaration.
    SetActionTables({kLuaTable});
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;

    // The submenus hang under nodes of the navigation menu, so they are created after it.
    HudNode* pSelectionRoot = QorNavigationMenu::GetSelectionNode();
    if (const int iStatus = m_TeamSelection.Create(this, pSelectionRoot))
        return iStatus;
    // Both ways out of the team picker lead to the players list: OnTeamChosen seats the crew
    // first, while OpenPlayersSubmenu changes no seat. The callbacks are guarded by m_pLife, so
    // one that comes after the menu's end does nothing.
    m_TeamSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::OnTeamChosen, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::OpenPlayersSubmenu, this), nullptr);
    if (const int iStatus = m_RaceSelection.Create(this, pSelectionRoot))
        return iStatus;
    m_RaceSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::OnStageChosen, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::BackToMenu, this), nullptr);
    // The camera name is read by SetScriptLua, which therefore has to run before this line.
    m_RaceSelection.SetWantedCamera(m_sStageSelectionCamera);

    if (const int iStatus = m_PlayersList.Create(this, QorNavigationMenu::GetListNode()))
        return iStatus;
    m_PlayersList.SetCallbacks(nullptr, QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::OnPlayerHighlighted, this),
                               QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::BackToMenu, this), nullptr);
    // For the highlighted seat this input opens the team picker, to add a crew to a free seat or
    // to change the one on a taken seat.
    m_PlayersList.m_pSecondaryCallback = QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::OpenTeamSubmenu, this);
    m_PlayersList.BindInput(kRemoveInput, QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::RemoveHighlightedPlayer, this),
                            u"");
    // FillPlayerLine draws a line from its arguments and the race manager, without any state of
    // this menu.
    m_PlayersList.m_pFillFunction = &QorHotSeatMenu::FillPlayerLine;
    m_PlayersList.m_aLines.clear();
    // One line per seat, in seat order: GetHighlightedSlot relies on the line index being the seat
    // number.
    for (int k = 0; k < kSlotCount; ++k) {
        QorChecklistSubmenu::Line line;
        line.sTitle = GetSlotName(k);
        line.bClose = 1;
        line.iState = QorChecklistSubmenu::STATE_PLAIN;
        line.pCallback = QorMakeGuardedCallback(m_pLife, &QorHotSeatMenu::BackToMenu, this);
        m_PlayersList.m_aLines.push_back(std::move(line));
    }
    return 0;
}

bool QorHotSeatMenu::SetScriptLua()
{
    QorNavigationMenu::SetScriptLua();
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    StringId sListCamera;
    // Despite its key this camera goes to the players list; the team picker gets kTeamCamera in
    // OpenTeamSubmenu. If the field cannot be read, the list keeps the camera it has.
    if (LuaReadStringIdField(pScript, "TeamSelectionCamera", sListCamera))
        m_PlayersList.SetWantedCamera(sListCamera);
    // Stored for now, because Create hands it to the stage picker later.
    LuaReadStringIdField(pScript, "SpecialSelectionCamera", m_sStageSelectionCamera);
    return true;
}

void QorHotSeatMenu::GetDeclarationKeys(std::vector<std::string>& keys) const
{
    QorNavigationMenu::GetDeclarationKeys(keys);
    // These must be the same keys that SetScriptLua reads.
    keys.insert(keys.end(), {"TeamSelectionCamera", "SpecialSelectionCamera"});
}

void QorHotSeatMenu::SetCarPreview(QorMenuCarPreview* pPreview)
{
    m_pCarPreview = pPreview;
    // The team picker needs the same preview, so it is passed on to keep the two in step.
    m_TeamSelection.SetCarPreview(pPreview);
}

QorMenuCarPreview* QorHotSeatMenu::GetCarPreview() const
{
    // A preview set on this menu wins over the main menu's. With neither the result is null, so
    // callers test it.
    if (m_pCarPreview)
        return m_pCarPreview;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr;
}

// ---- Seats --------------------------------------------------------------------------------------

std::u16string QorHotSeatMenu::GetSlotName(int iSlot)
{
    if (iSlot < 0 || iSlot >= kSlotCount)
        return std::u16string();
    // The seat names must have consecutive text ids: seat 2 uses the id of kFirstSlotName plus 2.
    // An unknown first id gives an empty name.
    const int iFirst = QorMenuTextId(kFirstSlotName);
    return iFirst < 0 ? std::u16string() : Text(iFirst + iSlot);
}

QorRacePlayer* QorHotSeatMenu::FindSlotPlayer(int iSlot)
{
    QorRaceManager* pRaces = Races();
    // A seat number is the player's key in the race manager. Null stands for a free seat as well
    // as for a number outside the range.
    return pRaces && iSlot >= 0 && iSlot < kSlotCount ? pRaces->FindRacePlayer(iSlot) : nullptr;
}

int QorHotSeatMenu::GetHighlightedSlot() const
{
    // The clamp gives a usable seat even when the list has no valid selection: -1 becomes seat 0.
    return std::clamp(m_PlayersList.GetSelectedIndex(), 0, kSlotCount - 1);
}

void QorHotSeatMenu::ShowSlotCar(int iSlot)
{
    const QorRacePlayer* pPlayer = FindSlotPlayer(iSlot);
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam =
        pPlayer && pRaces && pPlayer->m_iTeamIndex >= 0 ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex)) : nullptr;
    // For a free seat, or a team that no longer exists, the preview keeps the car it was showing.
    if (!pTeam)
        return;
    if (QorMenuCarPreview* pPreview = GetCarPreview())
        pPreview->RequestCar(QorLiveryInfo::FromTeam(*pTeam)); // also lifts the unavailable text
}

// ---- Open and close -----------------------------------------------------------------------------

void QorHotSeatMenu::Open()
{
    // Must come before RefreshStageInfo, which shows whatever m_StageSelection holds.
    LoadStageSelection();
    QorNavigationMenu::Open();
    RefreshStageInfo();
    // The first seat becomes the highlighted one, but its selection box is unlinked because the
    // list itself is not open yet.
    m_PlayersList.SetSelection(0);
    if (FlashRenderer* pSelection = m_PlayersList.GetSelectionNode())
        pSelection->Unlink();

    QorRaceManager* pRaces = Races();
    QorProfile* pProfile = QorProfile::Get();
    if (pRaces) {
        // The seats are rebuilt from the profile record at each opening, so whatever another mode
        // left in the list is discarded.
        pRaces->m_aRacePlayers.clear();
        const auto AddSeat = [&](int iSlot, uint32_t uTeam) {
            // A saved team number can lie beyond the current teams: 40 with 30 teams falls back to
            // team 0. The comparison is made while the value is unsigned, before the cast.
            int iTeam = uTeam < pRaces->GetTeamCount() ? static_cast<int>(uTeam) : 0;
            const TeamData* pTeam = pRaces->GetAvailableTeamData(iTeam); // gone or locked: an allowed team
            if (pTeam)
                pRaces->SetRacePlayer(iSlot, pTeam->m_pCar, iTeam, GetSlotName(iSlot), false);
            return iTeam;
        };
        if (pProfile) {
            QorSaveRecord& record = pProfile->GetRecord();
            // Bit n of the mask stands for seat n, so a mask of 5 (binary 101) fills seats 0 and
            // 2. The team number AddSeat returns is written back into the record.
            if (record.m_uHotSeatMask != 0) {
                for (int n = 0; n < kSlotCount; ++n)
                    if (record.m_uHotSeatMask & (1u << n))
                        record.m_auHotSeatPlayers[static_cast<size_t>(n)] =
                            static_cast<uint32_t>(AddSeat(n, record.m_auHotSeatPlayers[static_cast<size_t>(n)]));
            } else {
                // With no seats saved, one player starts in seat 0 with the profile's own team.
                AddSeat(0, record.m_uTeam);
            }
        } else {
            AddSeat(0, 0);
        }
        // Times and results of an earlier race are wiped, so that they do not count in the next
        // one.
        for (QorRacePlayer& player : pRaces->m_aRacePlayers) {
            std::fill(std::begin(player.m_aiCheckpointTimes), std::end(player.m_aiCheckpointTimes), 0);
            player.m_iFinalTime = 0;
            player.m_bHasResult = false;
        }
    }
    // Needs the finished player list, so it follows the seating above.
    RefreshTeamsPanel();
    Play(m_pInfoPanel.Get(), "entree");
    if (pProfile)
        pProfile->SetGameMode(QorGameMode::MODE_HOTSEAT);
    ShowSlotCar(GetHighlightedSlot());
}

void QorHotSeatMenu::Close()
{
    // The panels are played out rather than cut off, unlike the plain Stop used when a submenu
    // covers the teams panel.
    if (m_pTeamsPanel)
        m_pTeamsPanel->SmoothStop("idle_start");
    QorNavigationMenu::Close();
    if (m_pInfoPanel)
        m_pInfoPanel->PlayThenStop("sortie_start", "sortie_end");
}

void QorHotSeatMenu::PlayOpenAnimation(QorNavigationSubmenu* pSubmenu)
{
    // The stage panel makes room for the submenu; PlayCloseAnimation and BackToMenu bring it back.
    if (m_pInfoPanel)
        m_pInfoPanel->PlayThenStop("sortie_start", "sortie_end");
    QorNavigationMenu::PlayOpenAnimation(pSubmenu);
}

void QorHotSeatMenu::PlayCloseAnimation(CallbackPtr pCallback)
{
    // The stage details are renewed before the panel slides in, so that it does not show the old
    // stage.
    RefreshStageInfo();
    Play(m_pInfoPanel.Get(), "entree");
    QorNavigationMenu::PlayCloseAnimation(pCallback);
}

void QorHotSeatMenu::BackToMenu()
{
    // Restarts the teams panel that the submenu openers stopped, with any seats changed meanwhile,
    // and stops the crew panel that highlighting a taken seat brings up.
    RefreshTeamsPanel();
    Play(m_pInfoPanel.Get(), "entree");
    Stop(m_TeamSelection.GetInfoPanel());
}

// ---- Panels -------------------------------------------------------------------------------------

const SpecialData* QorHotSeatMenu::SelectedSpecial() const
{
    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(m_StageSelection.m_iRally) : nullptr;
    // Null when the race manager, the rally or the stage is missing; callers use this as the test
    // for a usable selection.
    return pRally ? pRally->GetSpecialData(m_StageSelection.m_iSpecial) : nullptr;
}

void QorHotSeatMenu::RefreshStageInfo()
{
    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(m_StageSelection.m_iRally) : nullptr;
    const SpecialData* pSpecial = SelectedSpecial();
    FlashRenderer* pPanel = m_pInfoPanel.Get();
    if (pPanel && pRally && pSpecial) {
        const char* pCountry = QorNationality(pRally->m_eCountry).GetName();
        // Stage indices start at 0 but the picture names start at 1: index 0 uses "PVisuel_1".
        PutSkin(pPanel, "Pilotage.Visuel", Format(kStageSkinsetFormat, pCountry),
                Format("PVisuel_%d", m_StageSelection.m_iSpecial + 1));
        PutSkin(pPanel, "Pilotage.Drapeau", kRallyFlagSkinset, pCountry);
        SetText(pPanel, "Pilotage.TXT_Longueur_Titre",
                WSprintf(u"%ls :", QorMenuText("SPECIALSTAGE_LENGTH_TITLE").c_str()));
        // the game data holds lengths in metres; the panel reads kilometres
        SetText(pPanel, "Pilotage.TXT_Longueur",
                QorStageLengthText(pSpecial->m_fLength) + u" " + QorMenuText("DISTANCE_UNIT_KM"));
        // A missing node gives null. Without the chart the surfaces are skipped, while the two
        // data nodes are passed on as found.
        auto* pChart = dynamic_cast<FlashRenderer*>(pPanel->GetChild("Pilotage.Surface"));
        auto* pFirst = dynamic_cast<FlashRenderer*>(pPanel->GetChild("Pilotage.Surface_Donnees1"));
        auto* pSecond = dynamic_cast<FlashRenderer*>(pPanel->GetChild("Pilotage.Surface_Donnees2"));
        if (pChart)
            QorStageChart::FillSurfaceInformations(pFirst, pChart, *pSpecial, pSecond);
        if (HudNode* pStage = pPanel->GetDirectChild("Piste"))
            QorStagePanel::FillStagePanel(pStage, &m_StageSelection);
    }
    // Kept apart from the panel test, so the previewed car follows the stage even if there is no
    // panel.
    if (pSpecial)
        if (QorMenuCarPreview* pPreview = GetCarPreview()) {
            // The first tyre offered for a default setup is also LaunchSpecial's choice, so the
            // preview matches the car that will race. front() needs a list with at least one
            // entry.
            const std::vector<int> aTyres = QorSetupSubmenu::GetOfferedTyres(pSpecial, QorCarSetup());
            pPreview->RequestSetup(QorCarSetup::Neutral(static_cast<uint8_t>(aTyres.front())));
        }
}

void QorHotSeatMenu::RefreshTeamsPanel()
{
    FlashRenderer* pPanel = m_pTeamsPanel.Get();
    QorRaceManager* pRaces = Races();
    if (!pPanel)
        return;
    // Started before the slots are filled, even when no seat is taken.
    pPanel->AutoPlay("idle");
    const size_t uPlayers = pRaces ? pRaces->m_aRacePlayers.size() : 0;
    for (int n = 0; n < kSlotCount; ++n) {
        auto* pSlot = dynamic_cast<FlashRenderer*>(pPanel->GetDirectChild(Format("Equipe%d", n + 1).c_str()));
        // Places are filled in list order, not by seat number: with seats 0 and 2 taken in that
        // order, they go to "Equipe1" and "Equipe2", and the label shows the name of the actual
        // seat. Places past the end of the list get null.
        const QorRacePlayer* pPlayer = static_cast<size_t>(n) < uPlayers ? &pRaces->m_aRacePlayers[static_cast<size_t>(n)] : nullptr;
        const TeamData* pTeam = pPlayer && pPlayer->m_iTeamIndex >= 0
                                    ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex))
                                    : nullptr;
        // A player whose team cannot be found is drawn as an empty place.
        const bool bUsed = pTeam != nullptr;
        if (pSlot && bUsed) {
            pSlot->AutoPlay("idle");
            PutSkin(pSlot, "Drapeau_Copilote", kFlagSkinset, QorNationality(pTeam->m_eCopilotCountry).GetName());
            PutSkin(pSlot, "Drapeau_Pilote", kFlagSkinset, QorNationality(pTeam->m_eDriverCountry).GetName());
            const CarData* pCar = pTeam->m_pCar;
            // A team may have no car, and a car no constructor; the crew's names and flags are
            // still shown.
            if (pCar) {
                PutSkin(pSlot, "Voiture", kCarSkinset, pCar->m_sSkin);
                if (pCar->m_pConstructor)
                    SetTextId(pSlot, "TXT_Constructeur", pCar->m_pConstructor->m_iNameId);
                SetTextId(pSlot, "TXT_Voiture", pCar->m_iShortNameId);
            }
            SetText(pSlot, "TXT_Copilote", pTeam->m_sCopilotFullName);
            SetText(pSlot, "TXT_Equipe", GetSlotName(pPlayer->m_iKey));
            SetText(pSlot, "TXT_Pilote", pTeam->m_sDriverFullName);
            for (const char* pLabel : {"TXT_Equipe", "TXT_Pilote", "TXT_Copilote"})
                FitToSingleLine(pSlot, pLabel);
        } else if (pSlot) {
            pSlot->Stop();
        }
        // The blur behind a place is made fully transparent when the place is empty, since
        // stopping the slot does not touch this separate node.
        if (HudNode* pBlur = pPanel->GetDirectChild(Format("Flou_Equipe%d", n + 1).c_str()))
            pBlur->SetColor2(bUsed ? Math::Color(1.f, 1.f, 1.f, 1.f) : Math::Color(0.f, 0.f, 0.f, 0.f));
    }
}

void QorHotSeatMenu::FillPlayerLine(QorChecklistSubmenu* pSubmenu, HudNode* pCell, int iIndex, bool bPrevious)
{
    auto* pFlash = dynamic_cast<FlashRenderer*>(pCell);
    if (!pCell)
        return;
    // The list can ask for cells beyond the seats; these are stopped so that they show no old
    // content.
    if (iIndex < 0 || iIndex >= kSlotCount || !pSubmenu) {
        if (pFlash)
            pFlash->Stop();
        return;
    }
    if (pFlash)
        pFlash->AutoPlay("idle");
    // The flag picks which of the cell's two content nodes gets the data; the rest of the method
    // is the same for both.
    HudNode* pContent = pCell->GetChild(bPrevious ? "ContenuP" : "Contenu");
    auto* pContentFlash = dynamic_cast<FlashRenderer*>(pContent);
    // The highlighted cell is recognised by being the submenu's selection node, not by its index.
    const bool bSelected = pCell == pSubmenu->GetSelectionNode();
    const std::u16string sName = GetSlotName(iIndex);
    // Both labels get the seat name, whether the seat is taken or free.
    SetText(pContent, "TXT_Equipe", sName);
    SetText(pContent, "TXT_Nouveau", sName);
    const QorRacePlayer* pPlayer = FindSlotPlayer(iIndex);
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = pPlayer && pRaces && pPlayer->m_iTeamIndex >= 0
                                ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex))
                                : nullptr;
    if (pTeam) {
        if (pTeam->m_pCar)
            PutSkin(pContent, "Voiture", kCarSkinset, pTeam->m_pCar->m_sSkin);
        // Only the highlighted taken seat shows buttons: the first removes the crew, the second
        // changes it. The markers must agree with the inputs bound in Create.
        if (bSelected) {
            if (pContentFlash)
                pContentFlash->AutoPlay("equipe_selection");
            PutSkin(pContent, "Bouton1.Icone", kEditionSkinset, "Supprimer");
            SetText(pContent, "Bouton1.TXT_Bouton", u"%%Y%%");
            PutSkin(pContent, "Bouton2.Icone", kEditionSkinset, "Editer");
            SetText(pContent, "Bouton2.TXT_Bouton", u"%%Secondary%%");
        } else if (pContentFlash) {
            pContentFlash->AutoPlay("equipe");
        }
    } else {
        // On a free seat the first button means "add" and carries the secondary input, which on a
        // taken seat belongs to the second button.
        PutSkin(pContent, "Bouton1.Icone", kEditionSkinset, "Ajouter");
        if (pContentFlash)
            pContentFlash->AutoPlay(bSelected ? "ajouter_selection" : "ajouter");
        SetText(pContent, "Bouton1.TXT_Bouton", u"%%Secondary%%");
    }
}

// ---- Submenus -----------------------------------------------------------------------------------

void QorHotSeatMenu::OpenTeamSubmenu()
{
    const QorRaceManager* pRaces = Races();
    const QorProfile* pProfile = QorProfile::Get();
    // The picker starts on the profile's team unless the seat already has one. The cap at
    // INT32_MAX keeps a huge saved value from turning negative in the cast.
    int iTeam = pProfile ? static_cast<int>(std::min<uint32_t>(pProfile->GetRecord().m_uTeam, INT32_MAX)) : 0;
    if (const QorRacePlayer* pPlayer = FindSlotPlayer(GetHighlightedSlot()))
        iTeam = pPlayer->m_iTeamIndex;
    const int iCount = pRaces ? static_cast<int>(pRaces->GetTeamCount()) : 0;
    // Covers a team number that is no longer valid; with no teams at all the picker is given null.
    if (iTeam < 0 || iTeam >= iCount)
        iTeam = 0;
    m_TeamSelection.SelectTeam(iCount > 0 ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(iTeam)) : nullptr);
    m_TeamSelection.SetWantedCamera(StringId(kTeamCamera));
    // Stopped here and restarted by BackToMenu, so the seats do not show behind the submenu.
    Stop(m_pTeamsPanel.Get());
    PlayOpenAnimation(&m_TeamSelection);
}

void QorHotSeatMenu::OnTeamChosen()
{
    QorRaceManager* pRaces = Races();
    const TeamData* pTeam = m_TeamSelection.GetSelectedCrew();
    // -1 when no crew is selected or the crew is unknown; the seat then stays as it was and the
    // list opens all the same.
    const int iTeam = pRaces && pTeam ? pRaces->GetTeamIndex(pTeam) : -1;
    const int iSlot = GetHighlightedSlot();
    // The crew is seated before the list opens, so the line is drawn with the new team.
    if (iTeam >= 0)
        pRaces->SetRacePlayer(iSlot, pTeam->m_pCar, iTeam, GetSlotName(iSlot), false);
    Stop(m_pTeamsPanel.Get());
    PlayOpenAnimation(&m_PlayersList);
    if (pRaces)
        pRaces->m_iCurrentPlayer = static_cast<unsigned>(iSlot);
}

void QorHotSeatMenu::OpenPlayersSubmenu()
{
    Stop(m_pTeamsPanel.Get());
    PlayOpenAnimation(&m_PlayersList);
    // While seats are edited this holds the seat number; LaunchSpecial sets it to 0 before the
    // race.
    if (QorRaceManager* pRaces = Races())
        pRaces->m_iCurrentPlayer = static_cast<unsigned>(GetHighlightedSlot());
}

void QorHotSeatMenu::OnPlayerHighlighted()
{
    const QorRaceManager* pRaces = Races();
    const QorRacePlayer* pPlayer = FindSlotPlayer(GetHighlightedSlot());
    if (pPlayer && pRaces && pPlayer->m_iTeamIndex >= 0) {
        // The selection is set first because the refresh draws the selected crew. The team picker
        // itself stays closed: its information panel alone serves the list here.
        m_TeamSelection.SelectTeam(pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex)));
        m_TeamSelection.RefreshTeamInfo();
    } else {
        Stop(m_TeamSelection.GetInfoPanel());
    }
}

void QorHotSeatMenu::RemoveHighlightedPlayer()
{
    const int iSlot = GetHighlightedSlot();
    QorRaceManager* pRaces = Races();
    // Removing from a free seat does nothing.
    if (!pRaces || !FindSlotPlayer(iSlot))
        return;
    // Even the last player can be removed, since the minimum is checked at launch.
    pRaces->RemoveRacePlayer(iSlot);
    m_PlayersList.SetSelection(iSlot); // redraws the line as a free seat
}

void QorHotSeatMenu::EditSpecial()
{
    Stop(m_pTeamsPanel.Get());
    // The picker is given the current stage before it opens, so it starts from there.
    m_RaceSelection.ApplySelection(m_StageSelection);
    PlayOpenAnimation(&m_RaceSelection);
}

void QorHotSeatMenu::OnStageChosen()
{
    // Copied first, because the record, the stage panel and the launch all work from
    // m_StageSelection.
    m_StageSelection = m_RaceSelection.m_CurrentSelection;
    if (QorProfile* pProfile = QorProfile::Get()) {
        // kept as the last hot-seat stage: the next visit, and the next start, offer it again
        std::array<uint8_t, 4>& stage = pProfile->GetRecord().m_auHotSeatStage;
        // One byte each for rally, stage, time of day and weather, so each value must fit in 0 to
        // 255. LoadStageSelection reads them back in this order.
        stage = {static_cast<uint8_t>(m_StageSelection.m_iRally), static_cast<uint8_t>(m_StageSelection.m_iSpecial),
                 static_cast<uint8_t>(m_StageSelection.m_eTimeOfDay), static_cast<uint8_t>(m_StageSelection.m_eWeather)};
        pProfile->AutoSave(0, true);
    }
    RefreshStageInfo();
    BackToMenu();
}

void QorHotSeatMenu::LoadStageSelection()
{
    QorRaceManager* pRaces = Races();
    const QorProfile* pProfile = QorProfile::Get();
    // Without race data the previous selection is kept.
    if (!pRaces)
        return;
    QorRaceSelection selection{0, 0, 0, 0};
    if (pProfile) {
        const std::array<uint8_t, 4>& stage = pProfile->GetRecord().m_auHotSeatStage;
        // An unset time of day or weather becomes 0. The rally and stage bytes are taken as they
        // are, because the check below covers them.
        selection = {stage[0], stage[1], stage[2] < QorRaceSelection::kUnset ? stage[2] : 0,
                     stage[3] < QorRaceSelection::kUnset ? stage[3] : 0};
    }
    const RallyData* pRally = pRaces->GetRallyDataByIndex(selection.m_iRally);
    // The saved stage may have become unusable since it was stored, so it is tested again at each
    // opening.
    if (!pRally || !IsSpecialPlayable(*pRally, selection.m_iSpecial)) {
        // a stage that is not installed, is locked or is gone: the first one the player can race
        selection.m_iRally = -1;
        // Stops at the first rally with a playable stage, as m_iRally is then no longer negative.
        // The saved time of day and weather are kept.
        for (uint32_t r = 0; r < pRaces->GetRallyCount() && selection.m_iRally < 0; ++r) {
            const RallyData* pCandidate = pRaces->GetRallyDataByIndex(static_cast<int>(r));
            if (!pCandidate || !IsRallyPlayable(*pCandidate))
                continue;
            const int iSpecial = Locks() ? Locks()->GetFirstAvailableSpecial(QorNationality(pCandidate->m_eCountry)) : 0;
            // The suggested stage is tested too: if it has no data or is locked, the search goes
            // on with the next rally.
            if (IsSpecialPlayable(*pCandidate, iSpecial)) {
                selection.m_iRally = static_cast<int>(r);
                selection.m_iSpecial = iSpecial;
            }
        }
        if (selection.m_iRally < 0)
            selection.m_iRally = selection.m_iSpecial = 0; // nothing to race: the launch refuses it
    }
    m_StageSelection = selection;
}

// ---- Launch -------------------------------------------------------------------------------------

int QorHotSeatMenu::LaunchSpecial()
{
    QorRaceManager* pRaces = Races();
    // The refusals come before any change to the player list, the profile or the race selection,
    // so the player stays in the menu with everything intact and can try again.
    if (!pRaces || pRaces->m_aRacePlayers.size() < static_cast<size_t>(kMinPlayers)) {
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNotEnoughBox));
        return 0x10000;
    }
    // Catches a selection without stage data; the check further down catches a stage that exists
    // but may not be raced.
    const SpecialData* pSpecial = SelectedSpecial();
    if (!pSpecial) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorHotSeatMenu::LaunchSpecial", "Rally %d has no special stage %d; not launched",
                   m_StageSelection.m_iRally, m_StageSelection.m_iSpecial);
        return 0x10000;
    }
    // the same checks as every other mode: a rally that is not installed or a locked stage is
    // never loaded, the player is told instead
    const RallyData* pRally = pRaces->GetRallyDataByIndex(m_StageSelection.m_iRally);
    if (!pRally || !IsSpecialPlayable(*pRally, m_StageSelection.m_iSpecial)) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorHotSeatMenu::LaunchSpecial",
                   "Rally %d special %d is not installed or is locked; not launched", m_StageSelection.m_iRally,
                   m_StageSelection.m_iSpecial);
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNotInstalledBox));
        return 0x10000;
    }
    // Players were added in the order they were edited, but they race in seat order: keys 2, 0, 1
    // become 0, 1, 2.
    std::stable_sort(pRaces->m_aRacePlayers.begin(), pRaces->m_aRacePlayers.end(),
                     [](const QorRacePlayer& a, const QorRacePlayer& b) { return a.m_iKey < b.m_iKey; });
    // A stage that lists no tyres is driven on the tyres the setup presets fall back on.
    const int eTyre = QorSetupSubmenu::GetOfferedTyres(pSpecial, QorCarSetup()).front();
    const QorCarSetup setup = QorCarSetup::Neutral(static_cast<uint8_t>(eTyre));

    QorProfile* pProfile = QorProfile::Get();
    // The mask is rebuilt from the present players below; without clearing it, a removed player's
    // seat would come back at the next opening.
    if (pProfile)
        pProfile->GetRecord().m_uHotSeatMask = 0;
    for (QorRacePlayer& player : pRaces->m_aRacePlayers) {
        // The players all get the same neutral setup, so none starts with an advantage from the
        // car's settings.
        player.m_uTyreType = setup.m_uTyreType;
        std::copy(setup.m_auLevels.begin(), setup.m_auLevels.end(), player.m_auSetupLevels);
        // The key is used below as a shift count and an array index, so a key outside the seats is
        // skipped. Without a profile there are no aids to copy and no record to fill.
        if (!pProfile || player.m_iKey < 0 || player.m_iKey >= kSlotCount)
            continue;
        const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
        std::copy(aids.begin(), aids.end(), player.m_auDrivingAids);
        QorSaveRecord& record = pProfile->GetRecord();
        // Seats 0 and 2 give 1 | 4 = 5, the form Open reads back. The cast returns the widened
        // result to the record's byte.
        record.m_uHotSeatMask = static_cast<uint8_t>(record.m_uHotSeatMask | (1u << player.m_iKey));
        record.m_auHotSeatPlayers[static_cast<size_t>(player.m_iKey)] = static_cast<uint32_t>(player.m_iTeamIndex);
    }
    // An index into the sorted list, so the player with the lowest seat number is first.
    pRaces->m_iCurrentPlayer = 0;
    pRaces->SetRaceSelection(m_StageSelection.m_iRally, m_StageSelection.m_iSpecial, m_StageSelection.m_eTimeOfDay,
                             m_StageSelection.m_eWeather);
    pRaces->SetGameMode(QorGameMode::MODE_HOTSEAT); // the profile's too
    // Comes last, because it loads the stage and mode set just above.
    pRaces->LoadSelectedRace();
    return 0;
}
