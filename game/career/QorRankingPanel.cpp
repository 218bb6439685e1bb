#include "game/career/QorRankingPanel.h"

#include <algorithm>
#include <cstdio>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/QorMenuTextIds.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

namespace {

std::u16string Ascii(const char* pText) { return Brenmor::Core::ConvertASCIIToWideChar(pText); }

// "m:ss.mmm"; an empty text for no time.
std::u16string FormatTime(int iMs)
{
    if (iMs <= 0)
        return std::u16string();
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%d:%02d.%03d", iMs / 60000, (iMs / 1000) % 60, iMs % 1000);
    return Ascii(acText);
}

// "+m:ss.mmm" behind the reference; empty for the reference itself.
std::u16string FormatGap(int iMs, int iReferenceMs)
{
    if (iMs <= 0 || iReferenceMs <= 0 || iMs <= iReferenceMs)
        return std::u16string();
    std::u16string sGap = u"+";
    sGap += FormatTime(iMs - iReferenceMs);
    return sGap;
}

std::u16string FormatNumber(long long iValue)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%lld", iValue);
    return Ascii(acText);
}

std::u16string TeamName(const TeamData* pTeam)
{
    if (!pTeam)
        return u"Ghost";
    if (!pTeam->m_sDriverFullName.empty())
        return pTeam->m_sDriverFullName;
    return Ascii(pTeam->GetName().c_str());
}

// The name the player races under: the current race player's, else the team's driver.
std::u16string PlayerName(const TeamData* pTeam)
{
    if (QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance)
        if (const QorRacePlayer* pPlayer = pManager->GetCurrentRacePlayer(); pPlayer && !pPlayer->m_sName.empty())
            return Brenmor::Core::Utf8ToWide(pPlayer->m_sName);
    return TeamName(pTeam);
}

std::u16string CareerPlayerName(const QorCareerData& record)
{
    std::u16string sName;
    for (char16_t c : record.m_PlayerInfo.m_acFirstName) {
        if (!c)
            break;
        sName += c;
    }
    std::u16string sLast;
    for (char16_t c : record.m_PlayerInfo.m_acLastName) {
        if (!c)
            break;
        sLast += c;
    }
    if (!sName.empty() && !sLast.empty())
        sName += u' ';
    sName += sLast;
    return sName.empty() ? PlayerName(nullptr) : sName;
}

// The slot of the player's results: the contract team's own in a season, the career player's otherwise.
int PlayerSlot(const QorCareerData& record)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const bool bSeason = pManager && pManager->GetGameMode() == QorGameMode::MODE_SEASON;
    return bSeason && record.m_Contract.m_uTeamIndex < QorCareerData::kPlayerSlot ? record.m_Contract.m_uTeamIndex
                                                                                    : QorCareerData::kPlayerSlot;
}

// Whether a result slot is a row of the championship's view: a rival team of that championship,
// or the player's slot when the player drives in it.
// Championship 3 takes every team.
bool IsShownSlot(const QorCareerData& record, int iSlot, int iPlayerSlot, int iTeams, int eChampionship)
{
    const bool bAll = eChampionship == QorCareerData::kAllChampionships;
    if (iSlot == iPlayerSlot)
        return bAll || !g_pQorCareerManager || g_pQorCareerManager->GetPlayerChampionship() == eChampionship;
    if (iSlot == record.m_Contract.m_uTeamIndex || iSlot >= iTeams)
        return false; // the career player's own team has no rival crew
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const TeamData* pTeam = pManager ? pManager->GetTeamDataByIndex(static_cast<uint32_t>(iSlot)) : nullptr;
    return pTeam && (bAll || pTeam->m_eCategory == eChampionship);
}

int PlayerChampionship() { return g_pQorCareerManager ? g_pQorCareerManager->GetPlayerChampionship() : 3; }

const QorCareerData* ActiveRecord() { return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr; }

const RallyData* RallyAt(int iRally)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager && iRally >= 0 && iRally < static_cast<int>(pManager->GetRallyCount())
               ? pManager->GetRallyDataByIndex(iRally)
               : nullptr;
}

int RallyCount()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? static_cast<int>(pManager->GetRallyCount()) : 0;
}

} // namespace

QorRankingPanel::~QorRankingPanel()
{
    if (m_pScene)
        m_pScene->Unlink();
}

int QorRankingPanel::Create()
{
    Brenmor::Graphics::FlashRenderer::Desc desc;
    desc.sName = "RankingPanel";
    int iResult = Brenmor::Graphics::GetFlashResourceManager()->Load(kScenePath, desc.pResource);
    if (!desc.pResource)
        return iResult != 0 ? iResult : 0x10000;
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> pScene(new Brenmor::Graphics::FlashRenderer());
    iResult = pScene->Create(desc);
    if (iResult != 0)
        return iResult;
    pScene->Stop();
    m_pScene = pScene;
    return 0;
}

void QorRankingPanel::Open()
{
    if (m_iContext == kContextCareer) {
        // the career's tables open on the total of the rally being driven, or on the drivers'
        // standings before any of its specials was run
        const QorCareerData* pRecord = ActiveRecord();
        m_eView = VIEW_STAGE_TIMES;
        m_eChampionship = PlayerChampionship();
        m_iRally = pRecord ? pRecord->GetCurrentRally() : -1;
        m_iSpecial = PlaylistLength();
        if (!pRecord || pRecord->GetCurrentSpecial() == 0 || !RallyAt(m_iRally)) {
            m_eView = VIEW_DRIVER_STANDINGS;
            if (!RallyAt(m_iRally))
                m_iRally = 0;
        }
        m_bOnlineLeaderboard = 0;
        m_iFirstRow = -1;
    }
    if (m_pScene) {
        if (!m_pScene->GetParent())
            if (Brenmor::Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
                pRoot->AddNode(m_pScene.Get());
        m_pScene->PlayThenPause("ouverture", "idle");
    }
    Refresh();
    BindInputs();
}

void QorRankingPanel::PlayTransition()
{
    if (m_pScene && m_pScene->GetParent())
        m_pScene->PlayThenStop("fermeture", "");
}

int QorRankingPanel::Manage() { return 0; }

void QorRankingPanel::BindInputs()
{
    if (m_iContext == kContextCareer) {
        BindInput(kInputLeaderboard, QorMakeMemberCallback(this, &QorRankingPanel::ToggleLeaderboardMode),
                  QorMenuText("LEADERBOARD_PC"));
        BindMoveLeft(QorMakeMemberCallback(this, &QorRankingPanel::PreviousChampionship));
        BindMoveRight(QorMakeMemberCallback(this, &QorRankingPanel::NextChampionship));
        BindSecondary(QorMakeMemberCallback(this, &QorRankingPanel::NextView), QorMenuText("RANKING_CHANGE_TYPE"));
        BindMoveUp(QorMakeMemberCallback(this, &QorRankingPanel::PageUp), QorMenuText("GUI_PREVIOUS"));
        BindMoveDown(QorMakeMemberCallback(this, &QorRankingPanel::PageDown), QorMenuText("GUI_NEXT"));
    }
    Brenmor::InvokeCallback(m_pRebindCallback);
}

void QorRankingPanel::BindStageNavigationInputs()
{
    ClearBindings();
    BindInput(kInputPreviousSpecial, QorMakeMemberCallback(this, &QorRankingPanel::PreviousSpecial));
    BindInput(kInputNextSpecial, QorMakeMemberCallback(this, &QorRankingPanel::NextSpecial));
    BindInput(kInputPreviousRally, QorMakeMemberCallback(this, &QorRankingPanel::PreviousRally));
    BindInput(kInputNextRally, QorMakeMemberCallback(this, &QorRankingPanel::NextRally));
    BindMoveUp(QorMakeMemberCallback(this, &QorRankingPanel::PageUp), QorMenuText("GUI_PREVIOUS"));
    BindMoveDown(QorMakeMemberCallback(this, &QorRankingPanel::PageDown), QorMenuText("GUI_NEXT"));
    if (m_iContext == kContextCareer) {
        BindMoveLeft(QorMakeMemberCallback(this, &QorRankingPanel::PreviousChampionship));
        BindMoveRight(QorMakeMemberCallback(this, &QorRankingPanel::NextChampionship));
        BindInput(kInputLeaderboard, QorMakeMemberCallback(this, &QorRankingPanel::ToggleLeaderboardMode),
                  QorMenuText(IsShowingLeaderboard() ? "GUI_FILTER" : "LEADERBOARD_PC"));
        BindSecondary(QorMakeMemberCallback(this, &QorRankingPanel::NextView), QorMenuText("RANKING_CHANGE_TYPE"));
    }
    if (m_pScene) {
        m_pScene->FillSublabel("Infos_SS.TXT_Btn_L", u"%%LB%%");
        m_pScene->FillSublabel("Infos_SS.TXT_Btn_R", u"%%RB%%");
        m_pScene->FillSublabel("TXT_Btn_L", u"%%LT%%");
        m_pScene->FillSublabel("TXT_Btn_R", u"%%RT%%");
    }
}

void QorRankingPanel::SetStageResult(int iPlayerTeam, const QorStageResultTable& table, int iRally, int iSpecial)
{
    m_iPlayerTeam = iPlayerTeam;
    m_StageResult = table;
    m_iRally = iRally;
    m_iSpecial = iSpecial;
    m_eView = VIEW_STAGE_RESULT;
    m_bOnlineLeaderboard = 0;
    m_iFirstRow = 0;
    // the title names the special just driven
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pManager ? pManager->GetRallyDataByIndex(iRally) : nullptr;
    if (const SpecialData* pSpecial = pRally ? pRally->GetSpecialData(iSpecial) : nullptr) {
        m_sTitle = Brenmor::Core::LocaleManager::GetInstance()->GetString16(pSpecial->m_iNameId);
        if (m_pScene)
            m_pScene->FillSublabel("TXT_Ranking_Titre", m_sTitle.c_str());
    }
    Refresh();
}

void QorRankingPanel::SetTitleAndSelection(int iRally, int iSpecial, int eLeaderboardTable,
                                           const std::u16string& sTitle, uint8_t uFlag)
{
    m_iRally = iRally;
    m_iSpecial = iSpecial;
    m_eLeaderboardTable = eLeaderboardTable;
    m_uSelectionFlag = uFlag;
    m_sTitle = sTitle;
    if (m_pScene)
        m_pScene->FillSublabel("TXT_Ranking_Titre", m_sTitle.c_str());
}

void QorRankingPanel::ShowSpecialTimes(int iRally, int iSpecial)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pManager ? pManager->GetRallyDataByIndex(iRally) : nullptr;
    const int iOverall = pRally ? static_cast<int>(pRally->m_aPlaylist.size()) : 0;
    m_iRally = iRally;
    m_iSpecial = std::clamp(iSpecial, 0, iOverall);
    m_eView = VIEW_STAGE_TIMES;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::ShowDriverStandings()
{
    m_eView = VIEW_DRIVER_STANDINGS;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::ShowManufacturerStandings()
{
    m_eView = VIEW_MANUFACTURER_STANDINGS;
    m_iFirstRow = -1;
    Refresh();
}

int QorRankingPanel::GetShownChampionship() const
{
    if (m_eChampionship >= 0 && m_eChampionship < QorCareerData::kChampionshipCount)
        return m_eChampionship;
    // the career's browsing offers every team at once; elsewhere no filter means the player's
    return m_iContext == kContextCareer ? QorCareerData::kAllChampionships : PlayerChampionship();
}

void QorRankingPanel::PlaceFirstRow()
{
    const int iCount = static_cast<int>(m_aRows.size());
    int iFirst = iCount - 5;
    for (int i = iCount - 1; i >= 0; --i) {
        --iFirst;
        if (m_aRows[static_cast<size_t>(i)].bPlayer)
            break;
    }
    m_iFirstRow = std::clamp(iFirst, 0, std::max(0, iCount - kRowCount));
}

void QorRankingPanel::PlayPageChange(bool bDown)
{
    if (!m_pScene)
        return;
    const bool bStandings = m_eView == VIEW_DRIVER_STANDINGS || m_eView == VIEW_MANUFACTURER_STANDINGS;
    m_pScene->AutoPlay(bStandings ? (bDown ? "change_down_carr" : "change_up_carr")
                                  : (bDown ? "change_down_lead" : "change_up_lead"));
}

void QorRankingPanel::PageUp()
{
    const int iCount = static_cast<int>(m_aRows.size());
    if (iCount <= kRowCount)
        return;
    const int iFirst = m_iFirstRow > kRowCount ? std::min(m_iFirstRow - kRowCount, iCount - kRowCount) : 0;
    if (iFirst == m_iFirstRow)
        return;
    m_iFirstRow = iFirst;
    WriteRows();
    PlayPageChange(false);
}

void QorRankingPanel::PageDown()
{
    const int iCount = static_cast<int>(m_aRows.size());
    if (iCount <= kRowCount)
        return;
    const int iFirst = std::min(std::max(m_iFirstRow, 0) + kRowCount, iCount - kRowCount);
    if (iFirst == m_iFirstRow)
        return;
    m_iFirstRow = iFirst;
    WriteRows();
    PlayPageChange(true);
}

int QorRankingPanel::HighestChampionship() const
{
    if (m_eView == VIEW_DRIVER_STANDINGS)
        return QorChampionships::JQOR;
    if (m_eView == VIEW_MANUFACTURER_STANDINGS)
        return QorChampionships::QOR2;
    return QorCareerData::kAllChampionships;
}

int QorRankingPanel::SkipMissingChampionship(int eChampionship, int eInstead) const
{
    if (m_eView != VIEW_STAGE_TIMES || eChampionship != QorChampionships::JQOR)
        return eChampionship;
    const RallyData* pRally = RallyAt(m_iRally);
    return pRally && !pRally->HasCategory(eChampionship) ? eInstead : eChampionship;
}

void QorRankingPanel::PreviousChampionship()
{
    const int eShown = GetShownChampionship();
    m_eChampionship = eShown <= 0 ? HighestChampionship()
                                  : SkipMissingChampionship(std::min(eShown, HighestChampionship() + 1) - 1,
                                                            QorChampionships::QOR2);
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::NextChampionship()
{
    const int eShown = GetShownChampionship();
    m_eChampionship = eShown < 0 || eShown >= HighestChampionship()
                          ? 0
                          : SkipMissingChampionship(eShown + 1, QorCareerData::kAllChampionships);
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::NextView()
{
    if (IsShowingLeaderboard())
        return;
    switch (m_eView) {
    case VIEW_DRIVER_STANDINGS: m_eView = VIEW_MANUFACTURER_STANDINGS; break;
    case VIEW_MANUFACTURER_STANDINGS: m_eView = VIEW_STAGE_TIMES; break;
    case VIEW_STAGE_TIMES: m_eView = VIEW_DRIVER_STANDINGS; break;
    default: return; // the stage result stays until its owner moves on
    }
    m_eChampionship = PlayerChampionship();
    if (m_eView == VIEW_MANUFACTURER_STANDINGS && m_eChampionship == QorChampionships::JQOR)
        m_eChampionship = QorChampionships::QOR2;
    if (m_iContext == kContextCareer) {
        const QorCareerData* pRecord = ActiveRecord();
        if (pRecord && RallyAt(pRecord->GetCurrentRally()))
            m_iRally = pRecord->GetCurrentRally();
        m_iSpecial = PlaylistLength();
    }
    m_iFirstRow = -1;
    Refresh();
}

int QorRankingPanel::PlaylistLength() const
{
    const RallyData* pRally = RallyAt(m_iRally);
    return pRally ? static_cast<int>(pRally->m_aPlaylist.size()) : 0;
}

int QorRankingPanel::RunSpecialsOnSelectedRally() const
{
    const QorCareerData* pRecord = ActiveRecord();
    return pRecord && pRecord->GetCurrentRally() == m_iRally ? pRecord->GetCurrentSpecial() : -1;
}

void QorRankingPanel::StepRally(int iStep)
{
    if (m_eView != VIEW_STAGE_TIMES)
        return;
    const int iCount = RallyCount();
    if (iCount <= 0)
        return;
    const QorCareerData* pRecord = ActiveRecord();
    // rallies the career has not reached yet have no times to show
    const int iReached = pRecord && pRecord->GetCurrentRally() < iCount ? pRecord->GetCurrentRally() : iCount - 1;
    const int eChampionship = GetShownChampionship();
    int iRally = std::clamp(m_iRally, 0, iCount - 1);
    // one turn round the rallies at most: with none to offer the selection stays
    for (int i = 0; i < iCount; ++i) {
        iRally = (iRally + iStep + iCount) % iCount;
        const RallyData* pRally = RallyAt(iRally);
        if (iRally <= iReached && pRally &&
            (eChampionship == QorCareerData::kAllChampionships || pRally->HasCategory(eChampionship))) {
            m_iRally = iRally;
            m_iSpecial = PlaylistLength();
            m_iFirstRow = -1;
            Refresh();
            return;
        }
    }
}

void QorRankingPanel::NextRally() { StepRally(1); }
void QorRankingPanel::PreviousRally() { StepRally(-1); }

void QorRankingPanel::NextSpecial()
{
    if (m_eView != VIEW_STAGE_TIMES)
        return;
    const int iTotal = PlaylistLength();
    int iSpecial = std::clamp(m_iSpecial, 0, iTotal) + 1;
    if (iSpecial > iTotal)
        iSpecial = 0;
    // on the rally being driven only the specials already run have times
    const int iRun = RunSpecialsOnSelectedRally();
    if (iRun >= 0 && iSpecial >= iRun)
        iSpecial = iTotal;
    m_iSpecial = iSpecial;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::PreviousSpecial()
{
    if (m_eView != VIEW_STAGE_TIMES)
        return;
    const int iTotal = PlaylistLength();
    const int iSpecial = std::clamp(m_iSpecial, 0, iTotal);
    const int iRun = RunSpecialsOnSelectedRally();
    int iPrevious = iSpecial == 0 ? iTotal : iSpecial - 1;
    if (iSpecial != 0 && iRun >= 0 && iSpecial >= iRun)
        iPrevious = iRun - 1;
    // before the rally's first special is run its total is the only choice
    m_iSpecial = iPrevious < 0 ? iTotal : iPrevious;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::ToggleLeaderboardMode()
{
    if (IsShowingLeaderboard()) {
        LeaveLeaderboardMode();
    } else {
        m_eViewBeforeLeaderboard = m_eView;
        m_iSpecialBeforeLeaderboard = m_iSpecial;
        m_eView = VIEW_ONLINE_LEADERBOARD;
        m_bOnlineLeaderboard = 1;
        m_iFirstRow = 0;
        Refresh();
    }
    // the owner's buttons differ between the two modes
    BindInputs();
}

void QorRankingPanel::LeaveLeaderboardMode()
{
    if (!IsShowingLeaderboard())
        return;
    m_eView = m_eViewBeforeLeaderboard;
    m_iSpecial = m_iSpecialBeforeLeaderboard;
    m_bOnlineLeaderboard = 0;
    m_iFirstRow = 0;
    Refresh();
}

void QorRankingPanel::ToggleDetail()
{
    m_bDetail = !m_bDetail;
    Refresh();
}

// The online services (boards, player cards) are not part of this build: these keep the
// panel's state and show nothing more.
void QorRankingPanel::ShowSelectedPlayerProfile() {}
void QorRankingPanel::RequestLeaderboard() { Refresh(); }
void QorRankingPanel::RequestPreviousLeaderboardPage() { PageUp(); }
void QorRankingPanel::RequestNextLeaderboardPage() { PageDown(); }
void QorRankingPanel::PreviousLeaderboardFilter() {}
void QorRankingPanel::NextLeaderboardFilter() {}
void QorRankingPanel::OnLeaderboardAction() {}

void QorRankingPanel::ShowViewTitle(const char* pKey)
{
    m_sTitle = Brenmor::Core::LocaleManager::GetInstance()->GetString16(pKey);
    if (m_pScene)
        m_pScene->FillSublabel("TXT_Ranking_Titre", m_sTitle.c_str());
}

void QorRankingPanel::Refresh()
{
    if (Brenmor::InvokeCallback(m_pRefreshGuard) != 0)
        return;
    m_aRows.clear();
    switch (m_eView) {
    case VIEW_STAGE_RESULT:
        BuildStageResultRows();
        break;
    case VIEW_STAGE_TIMES:
        ShowViewTitle("MENU_RANKING_LOCAL");
        BuildSpecialTimesRows();
        break;
    case VIEW_DRIVER_STANDINGS:
        ShowViewTitle("CHAMPIONSHIP_CATEGORY_PILOTS");
        BuildDriverStandingRows();
        break;
    case VIEW_MANUFACTURER_STANDINGS:
        ShowViewTitle(GetShownChampionship() == QorChampionships::QOR2 ? "CHAMPIONSHIP_CATEGORY_TEAMS"
                                                                                   : "CHAMPIONSHIP_CATEGORY_MANUFACTURERS");
        BuildManufacturerStandingRows();
        break;
    default:
        break;
    }
    if (m_iFirstRow < 0)
        PlaceFirstRow();
    else if (m_iFirstRow >= static_cast<int>(m_aRows.size()))
        m_iFirstRow = 0;
    WriteRows();
}

void QorRankingPanel::BuildStageResultRows()
{
    const int iBest = m_StageResult.empty() ? 0 : m_StageResult.begin()->first;
    int iPrevious = iBest;
    int iPosition = 1;
    for (const auto& [iTime, row] : m_StageResult) {
        const auto& [pTeam, pEntry] = row;
        Row shown;
        shown.bPlayer = pTeam && pEntry && pEntry->m_uSlot == m_iPlayerTeam;
        shown.sPosition = FormatNumber(iPosition++);
        shown.sName = shown.bPlayer ? PlayerName(pTeam) : TeamName(pTeam);
        shown.sTime = FormatTime(iTime);
        shown.sGap = FormatGap(iTime, m_bDetail ? iPrevious : iBest);
        iPrevious = iTime;
        m_aRows.push_back(std::move(shown));
    }
}

void QorRankingPanel::BuildSpecialTimesRows()
{
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pRecord || !pManager || m_iRally < 0 || m_iRally >= QorCareerTeamResults::kRallyCount)
        return;
    const RallyData* pRally = pManager->GetRallyDataByIndex(m_iRally);
    const bool bOverall = !pRally || m_iSpecial >= static_cast<int>(pRally->m_aPlaylist.size());
    if (!bOverall && m_iSpecial >= QorCareerRallyResult::kSpecialCount)
        return;
    const int eChampionship = GetShownChampionship();
    const int iTeams = static_cast<int>(pManager->GetTeamCount());
    std::multimap<int, int> times; // time (ms) to slot
    const int iPlayerSlot = PlayerSlot(*pRecord);
    if (!bOverall) {
        // the special's classification: a retired rival stays in it, a minute behind the
        // fastest of his championship, as the career scored him
        for (const QorCareerData::ClassifiedEntry& entry :
             pRecord->BuildSpecialClassification(m_iRally, m_iSpecial, eChampionship))
            if (entry.uKey > 0 && IsShownSlot(*pRecord, entry.iSlot, iPlayerSlot, iTeams, eChampionship))
                times.emplace(static_cast<int>(entry.uKey), entry.iSlot);
    }
    for (int iSlot = 0; iSlot < QorCareerData::kSlotCount && bOverall; ++iSlot) {
        if (!IsShownSlot(*pRecord, iSlot, iPlayerSlot, iTeams, eChampionship))
            continue;
        const QorCareerRallyResult& rally = pRecord->m_aTeamResults[iSlot].m_aRallies[m_iRally];
        const int iTime = static_cast<int>(rally.m_uTotal + rally.m_uExtraPenalty);
        if (iTime > 0)
            times.emplace(iTime, iSlot);
    }
    const int iBest = times.empty() ? 0 : times.begin()->first;
    int iPosition = 1;
    for (const auto& [iTime, iSlot] : times) {
        Row shown;
        shown.bPlayer = iSlot == iPlayerSlot;
        shown.sPosition = FormatNumber(iPosition++);
        shown.sName = shown.bPlayer ? CareerPlayerName(*pRecord)
                                    : TeamName(pManager->GetTeamDataByIndex(static_cast<uint32_t>(iSlot)));
        shown.sTime = FormatTime(iTime);
        shown.sGap = FormatGap(iTime, iBest);
        m_aRows.push_back(std::move(shown));
    }
}

void QorRankingPanel::BuildDriverStandingRows()
{
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pRecord || !pManager)
        return;
    const int eChampionship = GetShownChampionship();
    const int iTeams = static_cast<int>(pManager->GetTeamCount());
    std::vector<std::pair<uint32_t, int>> points; // season points, slot
    const int iPlayerSlot = PlayerSlot(*pRecord);
    for (int iSlot = 0; iSlot < QorCareerData::kSlotCount; ++iSlot) {
        if (!IsShownSlot(*pRecord, iSlot, iPlayerSlot, iTeams, eChampionship))
            continue;
        points.emplace_back(pRecord->m_aTeamResults[iSlot].m_uSeasonPoints, iSlot);
    }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int iPosition = 1;
    for (const auto& [uPoints, iSlot] : points) {
        Row shown;
        shown.bPlayer = iSlot == iPlayerSlot;
        shown.sPosition = FormatNumber(iPosition++);
        shown.sName = shown.bPlayer ? CareerPlayerName(*pRecord)
                                    : TeamName(pManager->GetTeamDataByIndex(static_cast<uint32_t>(iSlot)));
        shown.sTime = FormatNumber(uPoints);
        m_aRows.push_back(std::move(shown));
    }
}

void QorRankingPanel::BuildManufacturerStandingRows()
{
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const int eChampionship = GetShownChampionship();
    if (!pRecord || !pManager || eChampionship < 0 || eChampionship >= QorCareerData::kChampionshipCount)
        return;
    std::vector<std::pair<uint32_t, int>> totals;
    for (int i = 0; i < QorCareerData::kManufacturerCount; ++i)
        totals.emplace_back(pRecord->m_aManufacturers[eChampionship][i].m_uTotal, i);
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const auto& constructors = pManager->GetConstructorFactory();
    int iPosition = 1;
    for (const auto& [uTotal, iManufacturer] : totals) {
        if (static_cast<uint32_t>(iManufacturer) >= constructors.GetCount())
            continue;
        Row shown;
        shown.sPosition = FormatNumber(iPosition++);
        shown.sName = Ascii(constructors.GetElementAt(static_cast<uint32_t>(iManufacturer))->GetName().c_str());
        shown.sTime = FormatNumber(uTotal);
        m_aRows.push_back(std::move(shown));
    }
}

void QorRankingPanel::WriteRows()
{
    if (!m_pScene)
        return;
    static const char* const kViewNames[] = {"", "STAGE_RESULT", "STAGE_TIMES", "DRIVER_STANDINGS",
                                             "MANUFACTURER_STANDINGS", "LEADERBOARD"};
    m_pScene->FillSublabel("TXT_Ranking_Vue", Ascii(kViewNames[m_eView]).c_str());
    const int iPages = std::max<int>(1, (static_cast<int>(m_aRows.size()) + kRowCount - 1) / kRowCount);
    m_pScene->FillSublabel("TXT_Ranking_Page",
                           (FormatNumber(m_iFirstRow / kRowCount + 1) + u"/" + FormatNumber(iPages)).c_str());
    for (int i = 0; i < kRowCount; ++i) {
        char acPath[16];
        std::snprintf(acPath, sizeof(acPath), "Row_%d", i);
        auto* pRow = dynamic_cast<Brenmor::Graphics::FlashRenderer*>(m_pScene->GetChild(acPath));
        if (!pRow)
            continue;
        const int iIndex = m_iFirstRow + i;
        static const Row kEmpty;
        const Row& row = iIndex < static_cast<int>(m_aRows.size()) ? m_aRows[static_cast<size_t>(iIndex)] : kEmpty;
        pRow->FillSublabel("TXT_Position", row.sPosition.c_str());
        pRow->FillSublabel("TXT_Name", row.sName.c_str());
        pRow->FillSublabel("TXT_Time", row.sTime.c_str());
        pRow->FillSublabel("TXT_Gap", row.sGap.c_str());
        pRow->GotoLabel(row.bPlayer ? "player" : "normal");
    }
}
