// The standings panel's drawing: the refresh of the current view, the headers of the time
// tables and of the standings, the stage card, and the row cells chained under "Cell".
#include "game/career/QorRankingPanel.h"

#include <algorithm>
#include <cstdio>

#include "game/career/QorRankingPanelHelpers.h"
#include "game/common/QorStageLength.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/race/data/CarData.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"

using namespace QorRankingPanelDetail;
using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;

namespace {

// A picture filling its place, centred.
constexpr Brenmor::Graphics::Pivot kPicturePivot = Brenmor::Graphics::PIVOT_TOP_LEFT;
// The parent's full width: the rally picture keeps its own height on the stage card.
constexpr Brenmor::Graphics::HudCoords kFullWidth{0.f, 0.f, 1.f, 0.f};

constexpr int kNationalityCount = 80; // QorNationality values with a flag

// Indexed directly by the shown championship, so the order must follow the championship values,
// with the entry for every team last. The headers do no range check, so the index must be 0 to 3.
const char* const kChampionshipShortNames[] = {"CATEGORIES_SHORT_QOR1", "CATEGORIES_SHORT_QOR2",
                                               "CATEGORIES_SHORT_JQOR", "RANKING_RALLY_CATEGORY_MIXED"};

std::u16string Pair(const std::u16string& sFirst, const std::u16string& sSecond)
{
    return Brenmor::WSprintf(u"%ls : %ls", sFirst.c_str(), sSecond.c_str());
}

std::u16string Kilometres(float fMetres) { return QorStageLengthText(fMetres); }

std::u16string Localised(int iTextId) { return Brenmor::Core::LocaleManager::GetInstance()->GetString16(iTextId); }

const char* CountryName(int eCountry)
{
    // Null tells AddPicture to leave the place empty, so a row or rally without a known country
    // shows no flag.
    if (eCountry < 0 || eCountry >= kNationalityCount)
        return nullptr;
    return QorNationality(eCountry).GetName();
}

void AddPicture(HudNode& node, const char* pPath, const char* pSkinset, const char* pSkin)
{
    // Emptying the place first keeps repeated refreshes from stacking pictures, and makes a null
    // or empty skin name remove the old one.
    node.ClearDummy(pPath);
    if (pSkin && *pSkin)
        node.AddSkin(pPath, pSkinset, pSkin, Brenmor::Graphics::HC_HUDCOORDS_1, kPicturePivot, kPicturePivot);
}

void Play(FlashRenderer& cell, const char* pLabel)
{
    // A nonzero result is logged and nothing more: the caller goes on filling the cell's texts and
    // pictures.
    if (cell.AutoPlay(pLabel) != 0)
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "QorRankingPanel: the row cell has no animation \"%s\"", pLabel);
}

void FitText(HudNode& cell, const char* pPath, const std::u16string& sText)
{
    // The cast gives null for a missing child as well as for one that is not a text label, and the
    // text is then dropped without a log line.
    if (auto* pLabel = dynamic_cast<Brenmor::Graphics::HudTextLabel*>(cell.GetChild(pPath))) {
        pLabel->SetFit(true);
        pLabel->SetText(sText);
    }
}

} // namespace

// ---- Refresh ---------------------------------------------------------------------------------

int QorRankingPanel::Refresh()
{
    // A nonzero answer from the guard ends the refresh before anything is cleared, so the rows and
    // cells already on show stay as they are.
    if (Brenmor::InvokeCallback(m_pRefreshGuard) != 0)
        return 0;
    m_aRows.clear();
    if (m_pScene) {
        // Each row cell sits inside the one before it, so emptying this single place removes the
        // whole chain.
        m_pScene->ClearDummy("Cell");
        for (HudNode* pTab : {m_pFirstTab, m_pSecondTab}) {
            if (!pTab)
                continue;
            pTab->FillSublabel("TXT_Message", u"");
            if (auto* pTabScene = dynamic_cast<FlashRenderer*>(pTab))
                pTabScene->AutoPlay(m_bLeaderboardMode ? "vide" : "idle");
        }
        SetText("TXT_Btn_L_2", u"%%Left%%");
        SetText("TXT_Btn_R_2", u"%%Right%%");
    }
    // The online page takes its rows from m_Page, not from m_aRows, so it leaves before the
    // building, placing and drawing of local rows.
    if (m_bLeaderboardMode) {
        if (m_iContext == kContextWeekly && m_eView == VIEW_STAGE_TIMES)
            RefreshWeeklyLeaderboard();
        else
            RefreshLeaderboard();
        return 0;
    }
    // When the ghost page draws itself, m_aRows stays empty and the local tables are skipped.
    if (m_eView == VIEW_STAGE_RESULT && DrawGhostResultPage())
        return 0;
    switch (m_eView) {
    case VIEW_STAGE_RESULT:
        // The header must come before the card. It empties the map's place and writes the category
        // into TXT_Filters, and DrawSpecialCard then fills both again; in the other order the map
        // would be lost.
        BuildStageResultRows();
        DrawTimesHeader();
        // The flag tells how m_iSpecial is to be read: here as the rally's special index, in the
        // stage times view as a position in the playlist.
        DrawSpecialCard(true);
        break;
    case VIEW_DRIVER_STANDINGS:
        BuildDriverStandingRows();
        DrawStandingsHeader();
        SetTextId("TXT_Ranking_Titre", "CHAMPIONSHIP_CATEGORY_PILOTS");
        break;
    case VIEW_MANUFACTURER_STANDINGS:
        BuildManufacturerStandingRows();
        DrawStandingsHeader();
        if (GetShownChampionship() == QorChampionships::QOR)
            SetTextId("TXT_Ranking_Titre", "CHAMPIONSHIP_CATEGORY_MANUFACTURERS");
        else if (GetShownChampionship() == QorChampionships::QOR2)
            SetTextId("TXT_Ranking_Titre", "CHAMPIONSHIP_CATEGORY_TEAMS");
        break;
    case VIEW_STAGE_TIMES:
        // With a playlist of 5, values 0 to 4 each show one special and 5 shows the rally total.
        if (m_iSpecial < PlaylistLength()) {
            BuildSpecialTimesRows();
            DrawTimesHeader();
            DrawRallyButtons();
            DrawSpecialCard(false);
        } else {
            BuildRallyTotalRows();
            DrawTimesHeader();
            DrawRallyTotalCard();
        }
        break;
    }
    const int iCount = static_cast<int>(m_aRows.size());
    // A negative first row means no page has been chosen, so the page is placed around the player.
    // Otherwise the page is kept but clamped, since the rebuilt list may be shorter: at 10 rows a
    // page, a first row of 30 in a list now 12 long becomes 2.
    if (m_iFirstRow < 0)
        PlaceFirstRow();
    else
        m_iFirstRow = std::clamp(m_iFirstRow, 0, std::max(0, iCount - kRowCount));
    // Rows are drawn last because both header methods empty "Cell" and would remove rows added
    // earlier.
    DrawRows();
    return 0;
}

void QorRankingPanel::SetText(const char* pPath, const std::u16string& sText) const
{
    if (m_pScene)
        m_pScene->FillSublabel(pPath, sText.c_str());
}

void QorRankingPanel::SetTextId(const char* pPath, const char* pKey) const
{
    // The page title is also kept in m_sTitle, even when there is no scene. The path is wrapped in
    // a std::string so that the text is compared and not the pointer. The const_cast requires that
    // the panel object itself is not declared const.
    if (std::string(pPath) == "TXT_Ranking_Titre")
        const_cast<QorRankingPanel*>(this)->m_sTitle = Brenmor::Core::LocaleManager::GetInstance()->GetString16(pKey);
    if (m_pScene)
        m_pScene->FillSublabel(pPath, QorMenuTextId(pKey));
}

void QorRankingPanel::PlayIntro(const char* pIntro, const char* pAgain)
{
    // The full intro plays once after m_bPlayIntro is set, for example by NextView. Later
    // refreshes, such as a page turn, play the second label until the flag is set again.
    if (m_pScene)
        m_pScene->AutoPlay(m_bPlayIntro ? pIntro : pAgain);
    m_bPlayIntro = false;
}

// ---- Headers -----------------------------------------------------------------------------------

void QorRankingPanel::DrawTimesHeader()
{
    const int eChampionship = GetShownChampionship();
    // This comes before the scene check so that m_sTitle is recorded without a scene too.
    SetTextId("TXT_Ranking_Titre", "MENU_RANKING_LOCAL");
    if (!m_pScene)
        return;
    const RallyData* pRally = RallyAt(m_iRally);
    AddPicture(*m_pScene, "Flag", kFlagSkinset, pRally ? CountryName(pRally->m_eCountry) : nullptr);
    if (pRally)
        m_pScene->FillSublabel("TXT_Rally_Name", pRally->m_iNameId);
    // DrawRallyTotalCard adds its picture without emptying the place, so it relies on this
    // clearing.
    m_pScene->ClearDummy("Infos_SS.Speciale");
    SetText("TXT_Filters", Pair(QorMenuText("CATEGORY"), QorMenuText(kChampionshipShortNames[eChampionship])));
    SetTextId("TXT_Entries_Titre", "RANKING_PARTICIPANTS");
    SetTextId("Infos_SS.TXT_Length_Sys", "DISTANCE_UNIT_KM");
    SetTextId("Infos_SS.TXT_Length_Titre", "SPECIALSTAGE_LENGTH_TITLE");
    PlayIntro("rank_leaderboard", "rank_leaderboard_end");
    m_pScene->ClearDummy("Cell");
}

void QorRankingPanel::DrawRallyButtons()
{
    if (m_iContext != kContextCareer)
        return;
    // other rallies to step to only once the career is past its first
    const QorCareerData* pRecord = ActiveRecord();
    // Without a record the button texts are blanked, as they are on the career's first rally.
    const bool bOthers = pRecord && pRecord->GetCurrentRally() != 0;
    SetText("TXT_Btn_L", bOthers ? u"%%LT%%" : u"");
    SetText("TXT_Btn_R", bOthers ? u"%%RT%%" : u"");
}

void QorRankingPanel::DrawStandingsHeader()
{
    PlayIntro("rank_carr", "rank_carr_end");
    if (!m_pScene)
        return;
    const QorCareerData* pRecord = ActiveRecord();
    const bool bSeasonOver = pRecord && pRecord->m_uState == QorCareerData::SeasonPodium;
    const int iCurrent = pRecord ? pRecord->GetCurrentRally() : -1;
    // The scene numbers its columns from 1 and the rally list from 0, hence the i - 1 below.
    // Columns beyond the last rally get a null rally, so an empty flag.
    for (int i = 1; i <= kRallyColumns; ++i) {
        char acPath[64], acStep[64];
        std::snprintf(acPath, sizeof(acPath), "Flags_List.PB_Rally_%d", i);
        std::snprintf(acStep, sizeof(acStep), "Flags_List.PB_Rally_%d.FlagStep", i);
        const RallyData* pRally = RallyAt(i - 1);
        AddPicture(*m_pScene, acStep, kFlagSkinset, pRally ? CountryName(pRally->m_eCountry) : nullptr);
        // With the current rally at index 3, columns 1 to 3 are "done", column 4 is "currentnext"
        // and the rest are "inactive". A finished season makes every column "done". Without a
        // record iCurrent is -1 and every column is "inactive".
        const char* pState = i - 1 == iCurrent && !bSeasonOver          ? "currentnext"
                             : (i - 1 < iCurrent || bSeasonOver) && pRecord ? "done"
                                                                              : "inactive";
        // The final column has its own set of labels, for example "last_done".
        const std::string sLabel = std::string(i == kRallyColumns ? "last_" : "") + pState;
        m_pScene->SubAutoplay(acPath, sLabel.c_str());
    }
    m_pScene->ClearDummy("Cell");
    SetTextId("TXT_Total_Titre", "CHAMPIONSHIP_POINTS_TOTAL");
    SetText("TXT_Ranking", Pair(QorMenuText("CATEGORY"), QorMenuText(kChampionshipShortNames[GetShownChampionship()])));
}

// ---- Stage card --------------------------------------------------------------------------------

void QorRankingPanel::DrawSpecialCard(bool bBySpecialIndex)
{
    const RallyData* pRally = RallyAt(m_iRally);
    // A playlist position is first turned into a special id by PlaylistSpecial, while a special
    // index goes straight to the rally. A position outside the playlist gives null and leaves the
    // card alone.
    const SpecialData* pSpecial =
        !pRally ? nullptr : bBySpecialIndex ? pRally->GetSpecialData(m_iSpecial) : PlaylistSpecial(*pRally, m_iSpecial);
    if (!m_pScene || !pSpecial)
        return;
    std::u16string sName = Localised(pSpecial->m_iNameId);
    if (!bBySpecialIndex) {
        // the playlist's last special is the power stage
        char acKey[32];
        // With a playlist of 5, position 0 uses the key RALLY_SS01_SHORT and position 4 uses
        // RALLY_PW_SHORT.
        if (m_iSpecial == static_cast<int>(pRally->m_aPlaylist.size()) - 1)
            std::snprintf(acKey, sizeof(acKey), "RALLY_PW_SHORT");
        else
            std::snprintf(acKey, sizeof(acKey), "RALLY_SS%02d_SHORT", m_iSpecial + 1);
        sName = Pair(QorMenuText(acKey), sName);
    }
    SetText("Infos_SS.TXT_SS_Name", sName);
    SetText("Infos_SS.TXT_Length_Val", Kilometres(pSpecial->m_fLength));
    // This replaces the category text that DrawTimesHeader wrote to the same label just before.
    SetTextId("TXT_Filters", "CHAMPIONSHIP_GENERAL_RANKING");
    QorStageChart::FillSurfaceInformations(nullptr, m_pScene->GetSymbol("Infos_SS.Surface"), *pSpecial, nullptr);
    char acMap[32];
    // Map skins are numbered from 1: a load id of 0 asks for PCarte_1.
    std::snprintf(acMap, sizeof(acMap), "PCarte_%d", pSpecial->m_iSelectiveLoadId + 1);
    char acSkinset[256];
    std::snprintf(acSkinset, sizeof(acSkinset), kSpecialMapFormat, CountryName(pRally->m_eCountry));
    AddPicture(*m_pScene, "Infos_SS.Speciale", acSkinset, acMap);
}

void QorRankingPanel::DrawRallyTotalCard()
{
    const RallyData* pRally = RallyAt(m_iRally);
    if (!m_pScene || !pRally)
        return;
    const QorCareerData* pRecord = ActiveRecord();
    const bool bCurrentRally = pRecord && pRecord->GetCurrentRally() == m_iRally;
    std::u16string sName = QorMenuText("RANKING_RALLY_GLOBAL");
    // The progress is added just for the rally being driven, while the season runs and the player
    // has a total time. With two of five specials run the name ends in ": 2/5".
    if (bCurrentRally && pRecord->m_uState != QorCareerData::SeasonPodium && pRecord->GetPlayerRallyTotalTime() != 0) {
        // how far into the rally the total is
        sName += u" " + QorMenuText("QOR_SPECIALSTAGE_SHORT") +
                 Brenmor::WSprintf(u": %d/%d", pRecord->GetCurrentSpecial(), PlaylistLength());
    }
    SetText("Infos_SS.TXT_SS_Name", sName);
    float fLength = 0.f;
    // The length is summed over playlist positions, so a special listed twice counts twice, and a
    // position that resolves to no special adds nothing.
    for (int i = 0; i < PlaylistLength(); ++i)
        if (const SpecialData* pSpecial = PlaylistSpecial(*pRally, i))
            fLength += pSpecial->m_fLength;
    SetText("Infos_SS.TXT_Length_Val", Kilometres(fLength));
    // A total covers the whole playlist, so no single special's surface is charted here.
    m_pScene->StopSubFlash("Infos_SS.Surface");
    if (m_iContext == kContextCareer) {
        DrawRallyButtons();
        // the specials to step to: those run so far, or all of a finished rally
        const bool bSpecials = pRecord && (pRecord->GetCurrentSpecial() != 0 || !bCurrentRally);
        SetText("Infos_SS.TXT_Btn_L", bSpecials ? u"%%LB%%" : u"");
        SetText("Infos_SS.TXT_Btn_R", bSpecials ? u"%%RB%%" : u"");
    }
    char acPicture[256];
    std::snprintf(acPicture, sizeof(acPicture), kRallyTextureFormat, CountryName(pRally->m_eCountry));
    // The place must already be empty: DrawTimesHeader does that for the local tables and
    // FillSpecialCard does it before calling here, otherwise pictures would pile up. If the
    // texture cannot be created the place is left without one.
    if (HudNode* pPlace = m_pScene->GetChild("Infos_SS.Speciale"))
        if (Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> pPicture =
                Brenmor::Graphics::CreateTexture(acPicture, Brenmor::Graphics::HC_HUDCOORDS_1, kPicturePivot,
                                                 kPicturePivot)) {
            pPicture->SetSize(kFullWidth);
            pPlace->AddNode(pPicture.Get());
        }
}

void QorRankingPanel::FillSpecialCard()
{
    const RallyData* pRally = RallyAt(m_iRally);
    if (!m_pScene || !pRally)
        return;
    // In leaderboard mode m_iSpecial counts the rally's own specials. With 3 of them, 0 to 2 are
    // the specials, 3 the extra one and 4 the total, which is the iSpecials + 1 tested below.
    const int iSpecials = static_cast<int>(pRally->m_aSpecials.size());
    SetText("Infos_SS.TXT_SS", u"");
    if (m_eView != VIEW_STAGE_RESULT && m_iSpecial == iSpecials + 1) {
        // Emptied here because DrawRallyTotalCard adds its picture on top of whatever the place
        // holds.
        m_pScene->ClearDummy("Infos_SS.Speciale");
        const int iSpecial = m_iSpecial;
        m_iSpecial = PlaylistLength(); // the rally total's card counts the playlist
        DrawRallyTotalCard();
        // The board's numbering is put back, as NextSpecial and PreviousSpecial step from it in
        // leaderboard mode.
        m_iSpecial = iSpecial;
        // Written after the card so that it replaces a name that may carry the career's progress,
        // such as ": 2/5", which does not belong on an online board.
        SetTextId("Infos_SS.TXT_SS_Name", "RANKING_RALLY_GLOBAL");
    } else if (const SpecialData* pSpecial = pRally->GetSpecialData(m_iSpecial)) {
        SetText("Infos_SS.TXT_SS_Name", Localised(pSpecial->m_iNameId));
        SetText("Infos_SS.TXT_Length_Val", Kilometres(pSpecial->m_fLength));
        QorStageChart::FillSurfaceInformations(nullptr, m_pScene->GetSymbol("Infos_SS.Surface"), *pSpecial, nullptr);
        m_pScene->FillSublabel("TXT_Rally_Name", pRally->m_iNameId);
        char acMap[32], acSkinset[256];
        std::snprintf(acMap, sizeof(acMap), "PCarte_%d", pSpecial->m_iSelectiveLoadId + 1);
        std::snprintf(acSkinset, sizeof(acSkinset), kSpecialMapFormat, CountryName(pRally->m_eCountry));
        AddPicture(*m_pScene, "Infos_SS.Speciale", acSkinset, acMap);
    }
    AddPicture(*m_pScene, "Flag", kFlagSkinset, CountryName(pRally->m_eCountry));
}

// ---- Rows --------------------------------------------------------------------------------------

Brenmor::Graphics::FlashRenderer* QorRankingPanel::GetRowCell(int iLine) const
{
    HudNode* pPlace = m_pScene ? m_pScene->GetChild("Cell") : nullptr;
    for (int i = 0; pPlace && i <= iLine; ++i) {
        FlashRenderer* pCell = nullptr;
        // A place may hold other nodes, so the first child that is a FlashRenderer is taken as the
        // row.
        for (const auto& pChild : pPlace->GetChildren())
            if ((pCell = dynamic_cast<FlashRenderer*>(pChild.Get())) != nullptr)
                break;
        if (!pCell || i == iLine)
            return pCell;
        pPlace = pCell->GetDirectChild("cell_next");
    }
    return nullptr;
}

FlashRenderer* QorRankingPanel::AddRowCell(HudNode& place)
{
    FlashRenderer::Desc desc;
    desc.pResource = m_pCellResource; // the rows carry no name of their own
    Brenmor::StrongPtr<FlashRenderer> pCell(new FlashRenderer());
    // On failure the strong pointer goes out of scope with the new cell, which has not been added
    // to the place.
    if (pCell->Create(desc) != 0)
        return nullptr;
    place.AddNode(pCell.Get()); // the place keeps it
    // The caller gets a plain pointer, to be used while the cell is still in its place; the next
    // Refresh empties "Cell".
    return pCell.Get();
}

void QorRankingPanel::DrawRows()
{
    const bool bStandings = m_eView == VIEW_DRIVER_STANDINGS || m_eView == VIEW_MANUFACTURER_STANDINGS;
    // The entry count is written before the check for the cell resource, so it is shown even when
    // no rows can be drawn.
    if (!bStandings)
        SetText("TXT_Entries", Number(static_cast<long long>(m_aRows.size())));
    if (!m_pScene || !m_pCellResource)
        return;
    HudNode* pPlace = m_pScene->GetChild("Cell");
    // The upper bound is cut to the list's end, so a list shorter than a page draws just the rows
    // it has.
    const int iLast = std::min(m_iFirstRow + kRowCount, static_cast<int>(m_aRows.size()));
    for (int i = m_iFirstRow; i < iLast && pPlace; ++i) {
        FlashRenderer* pCell = AddRowCell(*pPlace);
        // Later rows would hang inside this cell, so a failed one ends the drawing.
        if (!pCell)
            return;
        const Row& row = m_aRows[static_cast<size_t>(i)];
        // The last argument of FillTimeCell lets the progress mark through for stage times and
        // holds it back on the stage result.
        if (bStandings)
            FillStandingsCell(*pCell, row);
        else
            FillTimeCell(*pCell, row, m_eView == VIEW_STAGE_TIMES);
        // The next row goes inside this cell. If the place is missing, the loop condition ends the
        // drawing after the warning.
        pPlace = pCell->GetDirectChild("cell_next");
        if (!pPlace)
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "QorRankingPanel: the row cell has no \"cell_next\"");
    }
}

void QorRankingPanel::FillTimeCell(FlashRenderer& cell, const Row& row, bool bWithProgress) const
{
    // An empty gap text marks the first place, which uses the layout without a gap. The label is
    // joined from parts: a leading player gets "leaderboard_selected", a player further down
    // "leaderboard_gap_selected".
    const bool bFirstPlace = row.sGap.empty();
    Play(cell, (std::string("leaderboard") + (bFirstPlace ? "" : "_gap") + (row.bPlayer ? "_selected" : "")).c_str());
    FitText(cell, "TXT_Player", row.sName);
    cell.FillSublabel("TXT_Position", row.sPosition.c_str());
    AddPicture(cell, "Flag", kFlagSkinset, CountryName(row.iNationality));
    // A row may lack a team, the team a car, or the car a constructor; in each case the skin is
    // null and the maker's picture stays empty.
    const CarData* pCar = row.pTeam ? row.pTeam->m_pCar : nullptr;
    AddPicture(cell, "Manufacturer", kMakerSkinset,
               pCar && pCar->m_pConstructor ? pCar->m_pConstructor->m_sSkin.c_str() : nullptr);
    cell.FillSublabel("TXT_Time", row.sTime.c_str());
    cell.FillSublabel("TXT_TimeGap", row.sGap.c_str());
    if (bWithProgress && row.pProgress)
        cell.SubAutoplay("Progress", row.pProgress);
}

void QorRankingPanel::FillStandingsCell(FlashRenderer& cell, const Row& row) const
{
    // A name id of 0 or more marks a manufacturer's row. Driver rows must carry a negative id, or
    // they would be drawn with the manufacturer's layout and no driver name.
    const bool bManufacturer = row.iManufacturerNameId >= 0;
    if (bManufacturer) {
        cell.FillSublabel("TXT_Manufacturer", row.iManufacturerNameId);
        Play(cell, row.bPlayer ? "manufacturer_select" : "manufacturer");
    } else {
        FitText(cell, "TXT_Name", row.sName);
        AddPicture(cell, "Flag", kFlagSkinset, CountryName(row.iNationality));
        Play(cell, row.bPlayer ? "driversCo_select" : "driversCo");
    }
    cell.FillSublabel("TXT_Position", row.sPosition.c_str());
    const CarData* pCar = row.pTeam ? row.pTeam->m_pCar : nullptr;
    AddPicture(cell, "Manufacturer", kMakerSkinset,
               pCar && pCar->m_pConstructor ? pCar->m_pConstructor->m_sSkin.c_str() : nullptr);
    cell.FillSublabel("TXT_Total", row.sTime.c_str());
    if (row.pProgress)
        cell.SubAutoplay("Progress", row.pProgress);
    for (int r = 0; r < kRallyColumns; ++r) {
        const RallyPoints& points = row.aRallies[static_cast<size_t>(r)];
        char acPath[32];
        std::snprintf(acPath, sizeof(acPath), "Pts_%d", r + 1);
        // A rally that does not count for this row gets the void look and its texts are not
        // written, which keeps it distinct from one that counted for 0 points.
        if (!points.bCounts) {
            cell.SubAutoplay(acPath, "cell_void");
            continue;
        }
        const std::string sPath = acPath;
        cell.FillSublabel((sPath + ".TXT_Pts").c_str(), Number(points.uPoints).c_str());
        cell.FillSublabel((sPath + ".TXT_PtsPS").c_str(), (u"+" + Number(points.uPowerStage)).c_str());
        // The power stage text is filled even at "+0", and the look chosen here depends on whether
        // there are such points. With 25 points and 3 from the power stage, the player's row gets
        // "25", "+3" and "cell_ptsPS_select".
        const char* pLook = points.uPowerStage > 0 ? (row.bPlayer ? "cell_ptsPS_select" : "cell_ptsPS")
                                                   : (row.bPlayer ? "cell_pts_select" : "cell_pts");
        cell.SubAutoplay(acPath, pLook);
    }
    // the points total in the time columns too, for the cell scenes that show it there: as
    // points, and the gap as the points behind the leader (a time would read 00'00"006)
    cell.FillSublabel("TXT_Time", row.sTime.c_str());
    // The gap is measured from the first row's value: a leader at 50 and a row at 32 give "-18".
    // The leader is recognised by address, so row must be a reference into m_aRows and not a copy.
    // The max keeps the number from going below 0.
    const int iFirst = m_aRows.empty() ? row.iValue : m_aRows.front().iValue;
    cell.FillSublabel("TXT_TimeGap",
                      &row == &m_aRows.front() ? u"" : (u"-" + Number(std::max(iFirst - row.iValue, 0))).c_str());
}
