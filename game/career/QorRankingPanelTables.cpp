// The standings panel's tables: the rows of the stage just driven, of a special's and of a
// rally's times, and of the drivers' and manufacturers' standings, from the career record.
#include "game/career/QorRankingPanel.h"

#include <algorithm>

#include "game/career/QorRankingPanelHelpers.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/data/TeamData.h"
#include "platform/engine/QMUUtils.h"
#include "platform/locale/LocaleManager.h"

using namespace QorRankingPanelDetail;

namespace {

using Entry = QorCareerData::ClassifiedEntry;

std::u16string Time(int iMs) { return Ascii(QMUUtils::FormatTimeMs(iMs).c_str()); }

// A null team stands for a ghost. For a real team the driver's full name comes first, and the
// team's own name steps in only when that is empty.
std::u16string TeamName(const TeamData* pTeam)
{
    if (!pTeam)
        return u"Ghost";
    if (!pTeam->m_sDriverFullName.empty())
        return pTeam->m_sDriverFullName;
    return Ascii(pTeam->GetName().c_str());
}

// The name the player races under: the current race player's, else the team's driver.
std::u16string RacePlayerName(const TeamData* pTeam)
{
    // An empty name is treated like a missing player, so the row falls back to the team's driver,
    // or to "Ghost" when pTeam is null.
    if (QorRaceManager* pManager = RaceManager())
        if (const QorRacePlayer* pPlayer = pManager->GetCurrentRacePlayer(); pPlayer && !pPlayer->m_sName.empty())
            return Brenmor::Core::Utf8ToWide(pPlayer->m_sName);
    return TeamName(pTeam);
}

// Stops at the first zero or after uCount letters, whichever comes first, so a name that fills its
// whole array without a terminator is not read past the end.
std::u16string Letters(const char16_t* pText, size_t uCount)
{
    std::u16string sText;
    for (size_t i = 0; i < uCount && pText[i]; ++i)
        sText += pText[i];
    return sText;
}

// First name, a blank and last name of the career player.
std::u16string CareerPlayerName(const QorCareerData& record)
{
    std::u16string sName = Letters(record.m_PlayerInfo.m_acFirstName.data(), record.m_PlayerInfo.m_acFirstName.size());
    const std::u16string sLast = Letters(record.m_PlayerInfo.m_acLastName.data(), record.m_PlayerInfo.m_acLastName.size());
    // The blank goes in only when both parts exist; a player with just a last name gets no leading
    // space.
    if (!sName.empty() && !sLast.empty())
        sName += u' ';
    sName += sLast;
    // With both names empty the race player's name is used. The null team passed along means the
    // last resort is "Ghost".
    return sName.empty() ? RacePlayerName(nullptr) : sName;
}

// In a career the player drives for the contract team in a slot of his own: that team's slot
// has no crew of its own to show.
bool IsHiddenSlot(const QorCareerData& record, int iSlot, int iPlayerSlot)
{
    // Applies only when the player sits in kPlayerSlot. With a contract for team index 4, slot 4
    // is hidden while the player's own slot stays; a player in any other slot hides nothing.
    return iPlayerSlot == QorCareerData::kPlayerSlot && iSlot != iPlayerSlot &&
           iSlot == record.m_Contract.m_uTeamIndex;
}

// The record's driver comparison counted over the first iRallies rallies: points, then the
// count of 25-point, 18-point ... results, then rallies driven, then the smaller total time.
class DriverOrder {
public:
    // The clamp lets callers pass iRallies - 1 without a test: 0 rallies gives -1, which becomes
    // 0, and every crew then has 0 points. The record is held by reference and must outlive this
    // object.
    DriverOrder(const QorCareerData& record, int iRallies)
        : m_record(record), m_iRallies(std::clamp(iRallies, 0, QorCareerTeamResults::kRallyCount))
    {
    }
    // Counts power stage points too, unlike the tie-break on single results, which looks at
    // m_uPoints alone.
    uint32_t Points(int iSlot) const
    {
        uint32_t uPoints = 0;
        for (int r = 0; r < m_iRallies; ++r)
            uPoints += Rally(iSlot, r).m_uPoints + Rally(iSlot, r).m_uPowerStagePoints;
        return uPoints;
    }
    // Returns true when a ranks ahead of b. Each step decides only when the two differ, and full
    // equality gives false both ways, as the sort requires.
    bool operator()(const Entry& a, const Entry& b) const
    {
        const uint32_t uA = Points(a.iSlot), uB = Points(b.iSlot);
        if (uA != uB)
            return uA > uB;
        // Breaks a tie by the better single results. 25 + 15 and 18 + 18 + 4 both make 40 points;
        // at v = 25 the counts are 1 and 0, so the first crew ranks ahead. The loop stops when v
        // reaches 0, so results without points are not compared.
        for (uint32_t v = 25; v >= 1; --v) {
            const int iA = Count(a.iSlot, [v](const QorCareerRallyResult& r) { return r.m_uPoints == v; });
            const int iB = Count(b.iSlot, [v](const QorCareerRallyResult& r) { return r.m_uPoints == v; });
            if (iA != iB)
                return iA > iB;
        }
        // A total time above 0 marks a rally as driven. This has to come before the time
        // comparison, or a crew that missed a rally would win on its smaller sum.
        const int iDrivenA = Count(a.iSlot, [](const QorCareerRallyResult& r) { return r.m_uTotal > 0; });
        const int iDrivenB = Count(b.iSlot, [](const QorCareerRallyResult& r) { return r.m_uTotal > 0; });
        if (iDrivenA != iDrivenB)
            return iDrivenA > iDrivenB;
        return TotalTime(a.iSlot) < TotalTime(b.iSlot);
    }
    std::vector<Entry> Sorted(std::vector<Entry> entries) const
    {
        // A stable sort keeps crews that tie on everything in the order they came in. Sorting the
        // same list with two orders therefore settles such ties the same way and does not make up
        // a change of place.
        std::stable_sort(entries.begin(), entries.end(), *this);
        return entries;
    }

private:
    // Neither index is checked: the slot must be a valid one of the record, and the rally stays in
    // range through the clamp in the constructor.
    const QorCareerRallyResult& Rally(int iSlot, int iRally) const
    {
        return m_record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)];
    }
    template <class Test>
    int Count(int iSlot, Test test) const
    {
        int iCount = 0;
        for (int r = 0; r < m_iRallies; ++r)
            iCount += test(Rally(iSlot, r)) ? 1 : 0;
        return iCount;
    }
    uint64_t TotalTime(int iSlot) const
    {
        uint64_t uTime = 0;
        // The first operand is widened before the addition, so neither the sum of time and penalty
        // nor the season's total can wrap at 32 bits.
        for (int r = 0; r < m_iRallies; ++r)
            uTime += uint64_t(Rally(iSlot, r).m_uTotal) + Rally(iSlot, r).m_uExtraPenalty;
        return uTime;
    }

    // Kept as a reference, so the results are read afresh at each comparison and must not change
    // during a sort.
    const QorCareerData& m_record;
    int m_iRallies;
};

// The manufacturers' comparison over the first iRallies rallies: the points of both counted
// crews, then the count of best scores of 25, 18 ...
class ManufacturerOrder {
public:
    // Works like DriverOrder but compares group indices into the tallies, which are also held by
    // reference; iRallies is clamped here too.
    ManufacturerOrder(const std::array<QorCareerManufacturerResults, QorCareerData::kManufacturerCount>& tallies,
                      int iRallies)
        : m_tallies(tallies), m_iRallies(std::clamp(iRallies, 0, QorCareerTeamResults::kRallyCount))
    {
    }
    uint32_t Points(int iGroup) const
    {
        uint32_t uPoints = 0;
        // Only the first m_iRallies rallies count, which is what lets a caller ask for the points
        // as they stood one rally earlier.
        for (int r = 0; r < m_iRallies; ++r)
            uPoints += Tally(iGroup).m_auBestScore[static_cast<size_t>(r)] +
                       Tally(iGroup).m_auSecondScore[static_cast<size_t>(r)];
        return uPoints;
    }
    bool operator()(int a, int b) const
    {
        if (Points(a) != Points(b))
            return Points(a) > Points(b);
        // Only the best score of each rally is counted here, not the second. With equal points, a
        // group with one 25 beats a group with none.
        for (uint32_t v = 25; v >= 1; --v) {
            const auto iA = std::count(Tally(a).m_auBestScore.begin(), Tally(a).m_auBestScore.begin() + m_iRallies, v);
            const auto iB = std::count(Tally(b).m_auBestScore.begin(), Tally(b).m_auBestScore.begin() + m_iRallies, v);
            if (iA != iB)
                return iA > iB;
        }
        // Full equality: neither group goes first, and the stable sort leaves them as they were.
        return false;
    }

private:
    const QorCareerManufacturerResults& Tally(int iGroup) const { return m_tallies[static_cast<size_t>(iGroup)]; }
    const std::array<QorCareerManufacturerResults, QorCareerData::kManufacturerCount>& m_tallies;
    int m_iRallies;
};

// A smaller place is the better one: from 4 to 2 gives "up", from 2 to 4 "down". Both places must
// be counted from the same start. Null means no arrow.
const char* Progress(int iPlace, int iPreviousPlace)
{
    if (iPlace == iPreviousPlace)
        return nullptr;
    return iPlace < iPreviousPlace ? "up" : "down";
}

} // namespace

int QorRankingPanel::CountedRallies() const
{
    const QorCareerData* pRecord = ActiveRecord();
    if (pRecord && pRecord->m_uState == QorCareerData::SeasonPodium)
        return QorCareerTeamResults::kRallyCount; // the season is over: its last rally counts too
    // Outside the season podium the shown rally itself is not counted: m_iRally = 3 counts rallies
    // 0, 1 and 2, and the first rally counts none.
    return std::clamp(m_iRally, 0, QorCareerTeamResults::kRallyCount);
}

void QorRankingPanel::BuildStageResultRows()
{
    // Appends one row for each entry of m_StageResult that belongs to the shown championship. It
    // relies on m_aRows being empty at the start, since the row count gives both the position and
    // the test for the first row.
    const int eChampionship = GetShownChampionship();
    // The record is needed only for the player's nationality; outside a career or season the
    // team's country is used for him as well.
    const QorCareerData* pRecord = InCareerOrSeason() ? ActiveRecord() : nullptr;
    int iFirstTime = 0, iPreviousTime = 0;
    for (const auto& [iTime, row] : m_StageResult) {
        const auto& [pTeam, pEntry] = row;
        // a ghost has no championship: it stays beside the player it raced
        if (eChampionship != QorCareerData::kAllChampionships && pTeam && pTeam->m_eCategory != eChampionship)
            continue;
        Row shown;
        shown.pTeam = pTeam;
        // A slot is known only when there is both a team and an entry; a ghost keeps -1 and so
        // cannot be taken for the player.
        shown.iSlot = pTeam && pEntry ? pEntry->m_uSlot : -1;
        shown.bPlayer = pTeam && pEntry && pEntry->m_uSlot == m_iPlayerSlot;
        shown.sName = shown.bPlayer ? RacePlayerName(pTeam) : TeamName(pTeam);
        shown.iNationality = shown.bPlayer && pRecord ? pRecord->m_PlayerInfo.m_uNationality
                             : pTeam                 ? pTeam->m_eDriverCountry
                                                     : -1;
        shown.iValue = iTime;
        shown.sTime = Time(iTime);
        // The first row is the first one that passed the championship filter, not the fastest of
        // the whole stage, so gaps are measured inside the shown championship.
        if (m_aRows.empty())
            iFirstTime = iTime;
        else
            shown.sGap = u"+" + Time(iTime - (m_bDetail ? iPreviousTime : iFirstTime));
        // Filtered entries never get here, so the previous time is that of the row shown just
        // above.
        iPreviousTime = iTime;
        shown.sPosition = Number(static_cast<long long>(m_aRows.size()) + 1);
        m_aRows.push_back(std::move(shown));
    }
}

// Turns pairs of time and slot into rows, for single specials and rally totals alike. The pairs
// must come fastest first, since the order is kept and the first row added becomes the reference
// for the gaps.
void QorRankingPanel::AddTimeRows(const QorCareerData& record, const std::vector<std::pair<uint32_t, int>>& entries)
{
    const QorRaceManager* pManager = RaceManager();
    for (const auto& [uTime, iSlot] : entries) {
        // a crew without a time has not driven it yet: no row rather than a first place at 0
        if (uTime == 0 || IsHiddenSlot(record, iSlot, m_iPlayerSlot))
            continue;
        Row shown;
        shown.iSlot = iSlot;
        shown.bPlayer = iSlot == m_iPlayerSlot;
        shown.pTeam = record.GetSlotTeam(iSlot);
        // A slot below the team count is used directly as a team index to find the crew; a slot
        // beyond it falls back to the team the record gives for that slot.
        const TeamData* pCrew = pManager && iSlot < static_cast<int>(pManager->GetTeamCount())
                                    ? pManager->GetTeamDataByIndex(static_cast<uint32_t>(iSlot))
                                    : shown.pTeam;
        shown.sName = shown.bPlayer ? CareerPlayerName(record) : TeamName(pCrew);
        shown.iNationality = shown.bPlayer ? record.m_PlayerInfo.m_uNationality : pCrew ? pCrew->m_eDriverCountry : -1;
        shown.iValue = static_cast<int>(uTime);
        shown.sTime = Time(shown.iValue);
        // The gap always runs to the first row here; m_bDetail plays no part.
        if (!m_aRows.empty())
            shown.sGap = u"+" + Time(shown.iValue - m_aRows.front().iValue);
        // Counted from the rows already added, so skipped crews leave no hole in the positions.
        shown.sPosition = Number(static_cast<long long>(m_aRows.size()) + 1);
        m_aRows.push_back(std::move(shown));
    }
}

void QorRankingPanel::BuildSpecialTimesRows()
{
    const QorCareerData* pRecord = ActiveRecord();
    // The rally has to exist in the calendar and also fit the record's fixed number of rallies,
    // because the classification is read by that index.
    if (!pRecord || !RallyAt(m_iRally) || m_iRally >= QorCareerTeamResults::kRallyCount)
        return;
    std::vector<std::pair<uint32_t, int>> entries;
    // For a special the classification's key is the crew's time, which is what AddTimeRows
    // expects.
    for (const Entry& entry : pRecord->BuildSpecialClassification(m_iRally, m_iSpecial, GetShownChampionship()))
        entries.emplace_back(entry.uKey, entry.iSlot);
    AddTimeRows(*pRecord, entries);
}

void QorRankingPanel::BuildRallyTotalRows()
{
    const QorCareerData* pRecord = ActiveRecord();
    const RallyData* pRally = RallyAt(m_iRally);
    if (!pRecord || !pRally || m_iRally >= QorCareerTeamResults::kRallyCount)
        return;
    const int eChampionship = GetShownChampionship();
    // Asks for the rally's full number of specials, so the totals cover everything driven so far.
    const std::vector<Entry> now =
        pRecord->BuildRallyClassification(m_iRally, QorCareerRallyResult::kSpecialCount, eChampionship);
    // the places before the last special run, to show who moved up or down with it
    int iSpecialsBefore = QorCareerRallyResult::kSpecialCount - 1;
    // On a podium the playlist's length tells how many specials were run: with 12 of them, the
    // earlier places are taken after 11. Only while the shown rally is still being driven does the
    // current special decide instead.
    if (pRecord->m_uState == QorCareerData::Podium || pRecord->m_uState == QorCareerData::SeasonPodium)
        iSpecialsBefore = static_cast<int>(pRally->m_aPlaylist.size()) - 1; // the shown rally's last special
    else if (pRecord->GetCurrentRally() == m_iRally)
        iSpecialsBefore = pRecord->GetCurrentSpecial() - 1;
    const std::vector<Entry> before = pRecord->BuildRallyClassification(m_iRally, iSpecialsBefore, eChampionship);

    std::vector<std::pair<uint32_t, int>> entries;
    for (const Entry& entry : now)
        entries.emplace_back(entry.uKey, entry.iSlot);
    // Must run before the arrows are set, because they are written into the rows it adds.
    AddTimeRows(*pRecord, entries);
    // On the first special there are no earlier places to compare with, so the rows keep no arrow.
    if (m_iSpecial == 0)
        return;
    for (size_t i = 0; i < m_aRows.size(); ++i) {
        Row& row = m_aRows[i];
        // Rows and earlier entries are matched by slot, since the index i is a place among the
        // shown rows only. A crew that had no time before the last special gets no arrow.
        const auto found = std::find_if(before.begin(), before.end(), [&](const Entry& e) { return e.iSlot == row.iSlot; });
        if (found == before.end() || found->uKey == 0 || row.iValue == 0)
            continue;
        row.pProgress = Progress(static_cast<int>(i), QorCareerData::GetTimedPlace(before, row.iSlot));
    }
}

void QorRankingPanel::BuildDriverStandingRows()
{
    const QorCareerData* pRecord = ActiveRecord();
    const QorRaceManager* pManager = RaceManager();
    if (!pRecord || !pManager)
        return;
    const int eChampionship = GetShownChampionship();
    std::vector<Entry> standings;
    // Hidden slots are dropped before either sort, so they take up no place in the current or in
    // the previous order.
    for (const Entry& entry : pRecord->BuildDriverStandings(eChampionship))
        if (!IsHiddenSlot(*pRecord, entry.iSlot, m_iPlayerSlot))
            standings.push_back(entry);
    const int iRallies = CountedRallies();
    // The two orders differ by one rally: with iRallies = 4, the first adds up rallies 0 to 3 and
    // the second 0 to 2. The difference in place is what the arrows show.
    const DriverOrder now(*pRecord, iRallies), before(*pRecord, iRallies - 1);
    const std::vector<Entry> order = now.Sorted(standings);
    const std::vector<Entry> previous = before.Sorted(standings);
    const bool bCareer = pManager->GetGameMode() == QorGameMode::MODE_CAREER;
    const int ePlayerChampionship = PlayerChampionship();

    for (size_t i = 0; i < order.size(); ++i) {
        const int iSlot = order[i].iSlot;
        Row shown;
        shown.iSlot = iSlot;
        shown.bPlayer = iSlot == m_iPlayerSlot;
        shown.pTeam = pRecord->GetSlotTeam(iSlot);
        const TeamData* pCrew = iSlot < static_cast<int>(pManager->GetTeamCount())
                                    ? pManager->GetTeamDataByIndex(static_cast<uint32_t>(iSlot))
                                    : shown.pTeam;
        shown.sName = shown.bPlayer ? CareerPlayerName(*pRecord) : TeamName(pCrew);
        shown.iNationality = shown.bPlayer ? pRecord->m_PlayerInfo.m_uNationality : pCrew ? pCrew->m_eDriverCountry : -1;
        // The total on screen is the key that came with the standings; DriverOrder decides only
        // the order.
        shown.iValue = static_cast<int>(order[i].uKey);
        shown.sTime = Number(order[i].uKey);
        shown.sPosition = Number(static_cast<long long>(i) + 1);
        const auto found = std::find_if(previous.begin(), previous.end(), [&](const Entry& e) { return e.iSlot == iSlot; });
        // A crew needs points both now and one rally earlier to get an arrow. Without points its
        // place among the others at zero comes from tie-breaks and says little about a climb or a
        // fall.
        if (found != previous.end() && now.Points(iSlot) != 0 && before.Points(iSlot) != 0)
            shown.pProgress = Progress(static_cast<int>(i), static_cast<int>(found - previous.begin()));
        const QorCareerTeamResults& results = pRecord->m_aTeamResults[static_cast<size_t>(iSlot)];
        // Bounded twice: by the columns the row can hold and by the rallies that count so far.
        // Later columns keep their default values.
        for (int r = 0; r < kRallyColumns && r < iRallies; ++r) {
            // the career's player of the top championship drives every rally of the calendar
            const bool bDriven = (shown.pTeam && TeamData::TakesPartInRally(r, *shown.pTeam)) ||
                                 (bCareer && shown.bPlayer && ePlayerChampionship == QorChampionships::QOR);
            RallyPoints& points = shown.aRallies[static_cast<size_t>(r)];
            // Tells a rally the crew does not take part in from one it drove without scoring; the
            // points are copied in both cases.
            points.bCounts = bDriven;
            points.uPoints = results.m_aRallies[static_cast<size_t>(r)].m_uPoints;
            // Kept apart from the rally points, so the two can be shown separately although Points
            // adds them together.
            points.uPowerStage = results.m_aRallies[static_cast<size_t>(r)].m_uPowerStagePoints;
        }
        m_aRows.push_back(std::move(shown));
    }
}

void QorRankingPanel::BuildManufacturerStandingRows()
{
    const QorCareerData* pRecord = ActiveRecord();
    const QorRaceManager* pManager = RaceManager();
    const int eChampionship = GetShownChampionship();
    // Only these two championships have manufacturers' standings here. The test must come before
    // the lookup below, which uses the championship as an array index.
    if (!pRecord || !pManager || (eChampionship != QorChampionships::QOR && eChampionship != QorChampionships::QOR2))
        return;
    const auto& groups = pManager->GetTeamGroups(eChampionship);
    const auto& tallies = pRecord->m_aManufacturers[static_cast<size_t>(eChampionship)];
    const std::vector<int> order = pRecord->BuildManufacturerStandings(eChampionship);
    const int iRallies = CountedRallies();
    const ManufacturerOrder before(tallies, iRallies - 1);
    std::vector<int> previous = order;
    // The current order comes from the record and only the earlier one is sorted here. Starting
    // from a copy of the current order means groups that were level one rally ago keep today's
    // order and get no arrow from the tie.
    std::stable_sort(previous.begin(), previous.end(), before);
    // The player's team is always taken from kPlayerSlot; finding it among a group's teams marks
    // that manufacturer as his.
    const TeamData* pPlayerTeam = pRecord->GetSlotTeam(QorCareerData::kPlayerSlot);
    const bool bCareer = pManager->GetGameMode() == QorGameMode::MODE_CAREER;
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();

    for (size_t i = 0; i < order.size(); ++i) {
        const int iGroup = order[i];
        // An index without a group is passed over. The position is counted from the rows added, so
        // the numbering stays unbroken.
        if (iGroup < 0 || static_cast<size_t>(iGroup) >= groups.size())
            continue;
        const QorRaceManager::TeamGroup& group = groups[static_cast<size_t>(iGroup)];
        Row shown;
        shown.iManufacturerNameId = group.iTeamNameId;
        shown.sName = pLocale->GetString16(group.iTeamNameId);
        // The first team of the group stands for the manufacturer in the row; an empty group
        // leaves it null.
        shown.pTeam = group.aTeams.empty() ? nullptr : group.aTeams.front();
        shown.bPlayer = pPlayerTeam && std::find(group.aTeams.begin(), group.aTeams.end(), pPlayerTeam) != group.aTeams.end();
        const uint32_t uTotal = tallies[static_cast<size_t>(iGroup)].m_uTotal;
        shown.iValue = static_cast<int>(uTotal);
        shown.sTime = Number(uTotal);
        shown.sPosition = Number(static_cast<long long>(m_aRows.size()) + 1);
        // Both places are indices into lists that hold the same groups, so i and the found index
        // can be compared directly even when a group was passed over.
        const auto found = std::find(previous.begin(), previous.end(), iGroup);
        if (found != previous.end() && uTotal != 0 && before.Points(iGroup) != 0)
            shown.pProgress = Progress(static_cast<int>(i), static_cast<int>(found - previous.begin()));
        for (int r = 0; r < kRallyColumns && r < iRallies; ++r) {
            // Starts true for the career player's manufacturer in the top championship, whose
            // player drives the whole calendar. For the others one team taking part in the rally
            // is enough.
            bool bDriven = bCareer && shown.bPlayer && eChampionship == QorChampionships::QOR;
            for (const TeamData* pTeam : group.aTeams)
                bDriven = bDriven || (pTeam && TeamData::TakesPartInRally(r, *pTeam));
            RallyPoints& points = shown.aRallies[static_cast<size_t>(r)];
            points.bCounts = bDriven;
            // The cell adds the two scores that count for the manufacturer: a best of 25 and a
            // second of 10 show as 35.
            points.uPoints = tallies[static_cast<size_t>(iGroup)].m_auBestScore[static_cast<size_t>(r)] +
                             tallies[static_cast<size_t>(iGroup)].m_auSecondScore[static_cast<size_t>(r)];
        }
        m_aRows.push_back(std::move(shown));
    }
}
