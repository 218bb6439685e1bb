/*
 * Fills the ranking table on a flash board, with one prebuilt cell per player, and handles its
 * inputs. Init must come first: it stores the board and creates the cells that later refreshes
 * reuse. Open makes the first Refresh, which copies the race players into m_aRows, sorts them and
 * passes each cell it attaches to FillCell. Online, Manage refreshes again on each call, so the
 * selection is remembered by player key and its row is looked up after the sort. Close empties the
 * board and removes the legend, which hangs elsewhere in the menu tree.
 */
#include "game/hud/QorHUDRanking.h"

#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/online/NetworkManager.h"
#include "platform/profile/ProfileWin32.h"

#include <algorithm>
#include <cstdio>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

bool IsOnlineMode()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager && pManager->GetGameMode() == QorGameMode::MODE_ONLINE;
}

const Game::NetworkManager* GetSessionNetwork()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

// The local player watches a network race without driving in it.
bool IsLocalSpectator()
{
    const Game::NetworkManager* pNetwork = GetSessionNetwork();
    if (!pNetwork)
        return false;
    const Game::NetworkManager::Slot* pSlot = pNetwork->GetSlot(pNetwork->GetLocalSlotIndex());
    return pSlot && pSlot->bSpectator;
}

std::u16string Localised(const char* pKey) { return Core::LocaleManager::GetInstance()->GetString16(pKey); }

void SetLabel(HudNode* pNode, const char* pPath, const std::u16string& sText)
{
    // A null node is ignored, which lets FillCell write its labels before it tests whether the
    // cell has a line.
    if (pNode)
        pNode->FillSublabel(pPath, sText.c_str());
}

std::u16string Ascii(const std::string& sText) { return Graphics::GuiUtf8ToWide(sText); }

} // namespace

QorHUDRanking::QorHUDRanking() { SetName("QorHUDRanking"); }

QorHUDRanking::~QorHUDRanking()
{
    // The legend and the cells may still hang in node trees that outlive this menu, so they are
    // unlinked before the pointers are dropped.
    UnlinkLegend();
    m_aRows.clear();
    for (Graphics::FlashRendererPtr& pCell : m_apCells) {
        if (pCell)
            pCell->Unlink();
        pCell = nullptr;
    }
}

// Returns 0, or the status of the first step that fails. The scene and both skinsets are loaded up
// front, before the cells are created and FillCell asks for skins.
int QorHUDRanking::Init(FlashRenderer* pBoard)
{
    m_pBoard = pBoard;
    if (const int iStatus = PreloadFlash(kCellScenePath))
        return iStatus;
    if (const int iStatus = PreloadSkinset(kFlagSkinsetPath))
        return iStatus;
    if (const int iStatus = PreloadSkinset(kMakerSkinsetPath))
        return iStatus;
    for (int i = 0; i < kCellCount; ++i) {
        char acName[16];
        std::snprintf(acName, sizeof(acName), "Cell_%d", i);
        Graphics::FlashRendererPtr pCell(new FlashRenderer());
        if (const int iStatus = pCell->CreateFromFile(kCellScenePath, acName))
            return iStatus;
        m_apCells[static_cast<size_t>(i)] = pCell;
    }
    return 0;
}

FlashRenderer* QorHUDRanking::GetCell(int iIndex) const
{
    return iIndex >= 0 && iIndex < kCellCount ? m_apCells[static_cast<size_t>(iIndex)].Get() : nullptr;
}

// Order used outside online play: finishers by time, then players without a result, then those
// with a result but a time of 0, with the key deciding inside the last two groups. So 61000 and
// 63000 come first, then a player still to drive, then one who did not finish. Equal times compare
// false both ways, as a sort needs, and stable_sort keeps their order.
bool QorHUDRanking::CompareEntries(const QorRacePlayer& a, const QorRacePlayer& b)
{
    if (a.m_iFinalTime != 0)
        return b.m_iFinalTime == 0 || b.m_iFinalTime > a.m_iFinalTime;
    if (b.m_iFinalTime != 0)
        return false;
    if (a.m_bHasResult != b.m_bHasResult)
        return !a.m_bHasResult;
    return a.m_iKey < b.m_iKey;
}

// The parts must be joined in this order to match the scene's labels: a selected local player who
// did not finish gives "selection_dnf_player" on opening and "selection_dnf_player_end" on later
// refreshes.
std::string QorHUDRanking::GetCellAnimation(bool bSelected, bool bDnf, bool bPlayer, bool bEnd)
{
    std::string sLabel = bSelected ? "selection_" : "";
    sLabel += bDnf ? "dnf" : "idle";
    if (bPlayer)
        sLabel += "_player";
    if (bEnd)
        sLabel += "_end";
    return sLabel;
}

void QorHUDRanking::Open()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // A driver sees the board only after getting a result. A spectator has none to wait for and
    // skips the test.
    if (!IsLocalSpectator()) {
        const QorRacePlayer* pPlayer = pManager ? pManager->GetCurrentRacePlayer() : nullptr;
        if (!pPlayer || !pPlayer->m_bHasResult)
            return;
    }
    // Opening again while the board already rests on the ranking frame doesn't restart its
    // animation.
    if (m_pBoard && m_pBoard->GetCurrentTime() != static_cast<float>(m_pBoard->GetLabelFrame("ranking"))) {
        m_pBoard->AutoPlay("ranking");
        SetLabel(m_pBoard.Get(), "Header.TXT_Filter_Name", Localised("MENU_AFTERRACE_STAGECOMPLETE"));
    }
    m_iSelectedRow = -1;
    Refresh(true);
    // Selection exists online only: Refresh leaves m_iSelectedRow at -1 in the other modes, so
    // these inputs would have nothing to act on.
    if (IsOnlineMode()) {
        BindInput(kInputPrevious, QorMakeMemberCallback(this, &QorHUDRanking::SelectPrevious), Localised("GUI_PREVIOUS"));
        BindInput(kInputNext, QorMakeMemberCallback(this, &QorHUDRanking::SelectNext), Localised("GUI_NEXT"));
        BindInput(kInputGamerCard, QorMakeMemberCallback(this, &QorHUDRanking::ShowSelectedGamerCard),
                  Localised("USER_SHOW_GAMERCARD_PC"));
    }
    // Follows the bindings, because the legend is generated from this menu and should find them in
    // place.
    BuildInputStack();
    QMUMenuBase::Open();
}

void QorHUDRanking::Close()
{
    if (m_pBoard) {
        m_pBoard->ClearDummy("Cell_Ranking");
        m_pBoard->Stop();
    }
    // The legend isn't a child of the board, so clearing the board doesn't remove it.
    UnlinkLegend();
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance(); pBoxes->IsAMessageBoxPoped())
        pBoxes->HideMessageBox();
    QMUMenuBase::Close();
}

int QorHUDRanking::Manage()
{
    // Online the players, their results and the session slots can change while the table is open.
    // In the other modes the rows stay as Open filled them.
    if (IsOnlineMode())
        Refresh(false);
    return 0;
}

void QorHUDRanking::UnlinkLegend()
{
    if (m_pLegend)
        m_pLegend->Unlink();
    m_pLegend = nullptr;
}

void QorHUDRanking::BuildInputStack()
{
    // Removes the legend of an earlier opening, which would otherwise stay in the menu tree beside
    // the new one.
    UnlinkLegend();
    m_pLegend = GenerateInputStack(*this, 32.f, kLegendFontPath, kLegendSkinsetPath, "Titre_G", "Titre_C", "Titre_D",
                                   Math::Color{141.f / 255.f, 199.f / 255.f, 45.f / 255.f, 1.f},
                                   Math::Color{17.f / 255.f, 17.f / 255.f, 17.f / 255.f, 192.f / 255.f}, 28.f, 38.f, 2);
    if (!m_pLegend)
        return;
    m_pLegend->SetPivots(10, 10);
    m_pLegend->SetPosition(Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
        pGui->GetMenuRootNode()->AddNode(m_pLegend.Get());
}

void QorHUDRanking::Refresh(bool bOpening)
{
    if (!m_pBoard)
        return;
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // Takes the cells of the last refresh out of the container before they are added again,
    // perhaps in another order.
    m_pBoard->ClearDummy("Cell_Ranking");
    HudNode* pContainer = m_pBoard->GetDirectChild("Cell_Ranking");

    const bool bOnline = IsOnlineMode();
    // Sorts a copy: the race manager's own list keeps its order, on which lookups by index depend.
    m_aRows = pManager ? pManager->m_aRacePlayers : std::vector<QorRacePlayer>();
    if (bOnline && pManager)
        std::stable_sort(m_aRows.begin(), m_aRows.end(), [pManager](const QorRacePlayer& a, const QorRacePlayer& b) {
            return pManager->CompareRacePlayers(a, b);
        });
    else
        std::stable_sort(m_aRows.begin(), m_aRows.end(), &QorHUDRanking::CompareEntries);
    m_iSelectedRow = -1;

    int iFilled = 0;
    for (int i = 0; i < static_cast<int>(m_aRows.size()) && i < kCellCount; ++i) {
        const QorRacePlayer& row = m_aRows[static_cast<size_t>(i)];
        if (bOnline) {
            // The first online refresh selects the top row. After that the key stays fixed, so the
            // highlight follows the player when the order changes. If that key has gone from the
            // list, m_iSelectedRow stays at -1.
            if (m_iSelectedKey < 0)
                m_iSelectedKey = m_aRows.front().m_iKey;
            if (row.m_iKey == m_iSelectedKey)
                m_iSelectedRow = i;
        }
        FlashRenderer* pCell = m_apCells[static_cast<size_t>(i)].Get();
        if (!pCell || !pContainer)
            continue;
        pContainer->AddNode(pCell);
        FillCell(*pCell, i, bOpening);
        iFilled = i + 1;
    }
    if (iFilled < kCellCount && m_apCells[static_cast<size_t>(iFilled)])
        m_apCells[static_cast<size_t>(iFilled)]->Unlink();
}

// Writes one row into a cell. m_iSelectedRow must already be up to date for this row, since the
// animation depends on it; bOpening affects nothing but that animation.
void QorHUDRanking::FillCell(FlashRenderer& cell, int iRow, bool bOpening)
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorRacePlayer& row = m_aRows[static_cast<size_t>(iRow)];
    const QorRacePlayer& first = m_aRows.front();
    const bool bOnline = IsOnlineMode();

    bool bPlayer = false;
    if (!bOnline) {
        bPlayer = pManager && row.m_iKey == static_cast<int>(pManager->m_iCurrentPlayer);
    } else if (const QorRace* pRace = pManager ? pManager->GetCurrentRace() : nullptr) {
        const QorVehicleRaceStats* pLocal = pRace->GetLocalPlayerRaceStats();
        // Online the local player is recognised by comparing vehicles: the row's key is resolved
        // to a vehicle and matched with the one in the local race stats.
        bPlayer = pLocal && pLocal->GetVehicle() && pLocal->GetVehicle() == pManager->GetVehicleByPlayerIndex(row.m_iKey);
    }
    // A result with a time of 0 stands for a run that was not finished, which is why 0 can't be
    // treated as a fast time.
    bool bDnf = row.m_bHasResult && row.m_iFinalTime == 0;
    if (bOnline && !row.m_bHasResult) {
        // a player who left the session before the finish will not finish any more
        const Game::NetworkManager* pNetwork = GetSessionNetwork();
        if (pNetwork && !pNetwork->GetSlot(row.m_iKey))
            bDnf = true;
    }

    HudNode* pLine = cell.GetDirectChild("line");
    // The line has separate fields for the highlighted player: the name goes to "TXT_Player_Name"
    // there and to "TXT_Name" in the other rows.
    const char* pPrefix = bPlayer ? "Player_" : "";
    auto path = [pPrefix](const char* pField) { return std::string("TXT_") + pPrefix + pField; };

    SetLabel(pLine, path("Name").c_str(), Graphics::GuiUtf8ToWide(row.m_sName));
    std::string sTime;
    if (bDnf) {
        SetLabel(pLine, path("Diff").c_str(), u"");
        SetLabel(pLine, "TXT_Plus", u"");
        SetLabel(pLine, path("Position").c_str(), u"");
        SetLabel(pLine, "TXT_DNF", Localised("INFO_POS_DNF"));
        sTime = QMUUtils::FormatTimeMs(0);
    } else if (!bOnline && !row.m_bHasResult) {
        // a hot-seat player who has not driven yet: listed by name, with no place and no
        // time until the turn is driven (a time of 0 would read as the best of all)
        SetLabel(pLine, path("Diff").c_str(), u"");
        SetLabel(pLine, "TXT_Plus", u"");
        SetLabel(pLine, path("Position").c_str(), u"");
        SetLabel(pLine, "TXT_DNF", u"");
    } else {
        if (iRow > 0 && row.m_bHasResult) {
            // Gap to the first row: 63500 behind a leader at 61000 gives 2500, shown after a plus
            // sign. The first row has no gap to show.
            const int iGap = (row.m_bHasResult ? row.m_iFinalTime : 0) - (first.m_bHasResult ? first.m_iFinalTime : 0);
            SetLabel(pLine, path("Diff").c_str(), Ascii(QMUUtils::FormatTimeMs(iGap)));
            SetLabel(pLine, "TXT_Plus", u"+");
        } else {
            SetLabel(pLine, path("Diff").c_str(), u"");
            SetLabel(pLine, "TXT_Plus", u"");
        }
        sTime = QMUUtils::FormatTimeMs(row.m_bHasResult ? row.m_iFinalTime : 0);
        SetLabel(pLine, path("Position").c_str(), Ascii(std::to_string(iRow + 1)));
        SetLabel(pLine, "TXT_DNF", u"");
    }
    SetLabel(pLine, path("Time").c_str(), Ascii(sTime));

    char acKey[32];
    // Keys count from 0 and the texts from 1, so key 0 reads "STD_PLAYER_1_SHORT" and plays "J1".
    std::snprintf(acKey, sizeof(acKey), "STD_PLAYER_%d_SHORT", row.m_iKey + 1);
    SetLabel(pLine, "HS_Players.TXT_Players", Localised(acKey));
    std::snprintf(acKey, sizeof(acKey), "J%d", row.m_iKey + 1);
    if (pLine)
        pLine->SubAutoplay("HS_Players", acKey);

    cell.AutoPlay(GetCellAnimation(iRow == m_iSelectedRow, bDnf, bPlayer, !bOpening).c_str());

    if (!pLine)
        return;
    pLine->StopSubFlash("Pts");
    // The cell may have shown another player at the last refresh, so the old flag and maker skins
    // go before new ones are added. A player without a team or a constructor then shows none.
    pLine->ClearDummy("Pilote_Drapeau");
    pLine->ClearDummy("Constructeur");
    const TeamData* pTeam = pManager && row.m_iTeamIndex >= 0
                                ? pManager->GetTeamDataByIndex(static_cast<uint32_t>(row.m_iTeamIndex))
                                : nullptr;
    if (pTeam)
        pLine->AddSkin("Pilote_Drapeau", kFlagSkinsetPath, QorNationality(pTeam->m_eDriverCountry).GetName(),
                       Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    if (row.m_pCar && row.m_pCar->m_pConstructor)
        pLine->AddSkin("Constructeur", kMakerSkinsetPath, row.m_pCar->m_pConstructor->m_sSkin.c_str(),
                       Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
}

// Changes just the row and the key; the highlight moves at the next Refresh, which Manage runs
// online.
void QorHUDRanking::SelectPrevious()
{
    if (m_iSelectedRow > 0 && !m_aRows.empty()) {
        --m_iSelectedRow;
        m_iSelectedKey = m_aRows[static_cast<size_t>(m_iSelectedRow)].m_iKey;
    }
}

void QorHUDRanking::SelectNext()
{
    // With no row selected, -1 + 1 gives row 0, so this also starts a new selection. An empty list
    // fails the test.
    if (m_iSelectedRow + 1 < static_cast<int>(m_aRows.size())) {
        ++m_iSelectedRow;
        m_iSelectedKey = m_aRows[static_cast<size_t>(m_iSelectedRow)].m_iKey;
    }
}

// Returns 0 once the card has been requested, and 0x10000 outside online play, without an online
// user or without a selected row.
int QorHUDRanking::ShowSelectedGamerCard()
{
    if (!IsOnlineMode())
        return 0x10000;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    auto* pProfile = dynamic_cast<Game::ProfileWin32*>(pEngine ? pEngine->GetProfile() : nullptr);
    if (!pProfile || !pProfile->IsUserOnline(0))
        return 0x10000;
    if (m_iSelectedRow < 0 || m_iSelectedRow >= static_cast<int>(m_aRows.size()))
        return 0x10000;
    const QorRacePlayer& row = m_aRows[static_cast<size_t>(m_iSelectedRow)];
    // the two words of the network id are the platform's 64-bit user id, low word first
    const uint64_t uUserId = static_cast<uint64_t>(static_cast<uint32_t>(row.m_aiNetworkId[0])) |
                             (static_cast<uint64_t>(static_cast<uint32_t>(row.m_aiNetworkId[1])) << 32);
    pProfile->ShowGamerCard(uUserId);
    return 0;
}
