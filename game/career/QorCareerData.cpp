/*
 * Keeps one career record consistent while it is reset, signed to a team, totalled, saved and
 * loaded. Result slots carry their own index as a stamp: the reset writes it and the load check
 * compares it, so the two must agree. Loading fills a second record, checks it, rebuilds its
 * totals and only then moves it over the live one. The team lookups tie slots to the race
 * manager's teams and, without a race manager, fall back to slot 127, null, championship 3 or a
 * count of 0.
 */
#include "game/career/QorCareerData.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/enums/QorGameEnums.h"
#include "game/profile/QorByteStream.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"

namespace {

// One field list serves both directions: Write passes a const record and Read a mutable one, so
// saving and loading cannot drift apart. The order and the padding are the save format; a field
// added, dropped or moved shifts the bytes behind it.
template <class Stream, class Record>
void TransferRecord(Stream& s, Record& record)
{
    QorCareerPlayerInfo::Transfer(s, record.m_PlayerInfo);
    s.Pad(2);
    s.U8(record.m_uCurrentRally);
    s.U8(record.m_uCurrentSpecial);
    s.U8(record.m_uWeather);
    s.U8(record.m_uRestartsUsed);
    // Sizes add up from the inside: a special takes 1+3+4+4+1+3 = 16 bytes, a rally 15 x 16 + 20 =
    // 260, a team 13 x 260 + 8 = 3,388, and 128 slots 433,664. The loop follows the vector's own
    // size, so the record must hold exactly kSlotCount teams.
    for (auto& team : record.m_aTeamResults) {
        for (auto& rally : team.m_aRallies) {
            for (auto& special : rally.m_aSpecials) {
                s.U8(special.m_uSlot);
                s.Pad(3);
                s.U32(special.m_uTime);
                s.U32(special.m_uPenalty);
                s.U8(special.m_uRetired);
                s.Pad(3);
            }
            s.U8(rally.m_uSlot);
            s.Pad(3);
            s.U32(rally.m_uTotal);
            s.U32(rally.m_uExtraPenalty);
            s.U32(rally.m_uPoints);
            s.U32(rally.m_uPowerStagePoints);
        }
        s.U8(team.m_uSlot);
        s.Pad(3);
        s.U32(team.m_uSeasonPoints);
    }
    for (auto& championship : record.m_aManufacturers) {
        for (auto& manufacturer : championship) {
            // Best and second scores alternate rally by rally in the save, though they are two
            // separate arrays in memory.
            for (size_t i = 0; i < manufacturer.m_auBestScore.size(); ++i) {
                s.U32(manufacturer.m_auBestScore[i]);
                s.U32(manufacturer.m_auSecondScore[i]);
            }
            s.U32(manufacturer.m_uTotal);
        }
    }
    QorContractTeam::Transfer(s, record.m_Contract);
    QorCarSetup::Transfer(s, record.m_CarSetup);
    s.U8(record.m_uState);
    s.Pad(3);
    s.U32(record.m_uSeasons);
}

} // namespace

QorCareerData::QorCareerData() : m_aTeamResults(kSlotCount)
{
    // Reset leaves the car setup alone, so the neutral one has to be set here.
    m_CarSetup = QorCarSetup::Neutral(QorCarSetup::kNoTyre);
    Reset();
}

// The part both resets share. State, seasons count, restarts byte and car setup are untouched;
// Reset clears the first two itself.
void QorCareerData::ResetKeepingProgress()
{
    m_PlayerInfo.Reset();
    m_uCurrentRally = kNone;
    m_uCurrentSpecial = kNone;
    m_uWeather = kNone;
    ResetSeasonResults();
    m_Contract.Empty();
}

void QorCareerData::Reset()
{
    ResetKeepingProgress();
    m_uState = Uninitialized;
    m_uSeasons = 0;
}

void QorCareerData::ResetWithIdentity(const QorCareerPlayerInfo& identity)
{
    // The reset runs first, so identity must not refer to this record's own m_PlayerInfo. An
    // identity out of range leaves the freshly reset player in place.
    ResetKeepingProgress();
    if (identity.m_uNationality < 80 && identity.m_uReservedSelector < 3)
        m_PlayerInfo = identity;
}

void QorCareerData::ResetSeasonResults()
{
    for (int iSlot = 0; iSlot < kSlotCount; ++iSlot) {
        QorCareerTeamResults& team = m_aTeamResults[iSlot];
        const uint8_t uSlot = static_cast<uint8_t>(iSlot);
        // The stamp goes on team, rally and special alike, since HoldsOnlyLegalValues refuses a
        // record in which one of them differs from the slot index.
        team.m_uSlot = uSlot;
        for (QorCareerRallyResult& rally : team.m_aRallies) {
            for (QorCareerSpecialResult& special : rally.m_aSpecials)
                special = QorCareerSpecialResult{uSlot, 0, 0, 0};
            rally.m_uSlot = uSlot;
            rally.m_uTotal = rally.m_uExtraPenalty = rally.m_uPoints = rally.m_uPowerStagePoints = 0;
        }
        team.m_uSeasonPoints = 0;
    }
    for (auto& championship : m_aManufacturers)
        championship.fill(QorCareerManufacturerResults());
}

bool QorCareerData::IsValid() const
{
    // These early states pass without a look at player, calendar or contract, which may still be
    // unset.
    switch (m_uState) {
    case Uninitialized:
    case SetupPlayer:
    case FirstLesson:
    case ChooseContract:
        return true;
    default:
        break;
    }
    if (m_uState < HeadQuarters || m_uState > SeasonPodium)
        return false; // InitDifficulty and unknown states
    // kNone is 255 and fails both calendar tests, so from HeadQuarters on a record without a
    // current rally or special is invalid. Rally 12 with special 14 is the last position that
    // passes.
    return m_PlayerInfo.m_uNationality < 80 && m_PlayerInfo.m_uReservedSelector < 3 &&
           m_uCurrentRally < QorCareerTeamResults::kRallyCount &&
           m_uCurrentSpecial < QorCareerRallyResult::kSpecialCount && m_Contract.IsValid();
}

void QorCareerData::SignContract(const QorContractTeam& offer)
{
    // Emptying first means that an invalid offer ends the old contract too, and that the offer
    // must not be a reference to m_Contract itself.
    m_Contract.Empty();
    if (offer.IsValid())
        m_Contract = offer;
}

int QorCareerData::GetPlayerSlot() const
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // With contract team 12, a season gives slot 12 and any other mode gives 127.
    const bool bSeason = pManager && pManager->GetGameMode() == QorGameMode::MODE_SEASON;
    // a season without a contract team has no slot of its own to give the player
    return bSeason && m_Contract.m_uTeamIndex < kPlayerSlot ? m_Contract.m_uTeamIndex : kPlayerSlot;
}

const TeamData* QorCareerData::GetSlotTeam(int iSlot) const
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return nullptr;
    // Slot 127 stands for the player, not for a team at position 127, so it is swapped for the
    // contract's team index before the range check.
    if (iSlot == kPlayerSlot)
        iSlot = m_Contract.m_uTeamIndex;
    return iSlot >= 0 && iSlot < static_cast<int>(pManager->GetTeamCount())
               ? pManager->GetTeamDataByIndex(static_cast<uint32_t>(iSlot))
               : nullptr;
}

int QorCareerData::GetPlayerChampionship() const
{
    // Passing kPlayerSlot reaches the contract team in every mode, so GetPlayerSlot is not needed
    // here.
    const TeamData* pTeam = GetSlotTeam(kPlayerSlot);
    return pTeam ? pTeam->m_eCategory : kAllChampionships;
}

int QorCareerData::GetSeasonTeamCount()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // The count is made signed before the subtraction, as an unsigned one would wrap around. 60
    // teams give 56, 3 teams give -1 and so 0, and 200 teams are cut to 127, which leaves slots 0
    // to 126.
    const int iCount = pManager ? static_cast<int>(pManager->GetTeamCount()) - 4 : 0;
    return std::clamp(iCount, 0, kPlayerSlot);
}

void QorCareerData::RecomputeTotals()
{
    for (QorCareerTeamResults& team : m_aTeamResults) {
        uint32_t uSeasonPoints = 0;
        for (QorCareerRallyResult& rally : team.m_aRallies) {
            uint32_t uTotal = 0;
            for (const QorCareerSpecialResult& special : rally.m_aSpecials)
                uTotal += special.m_uTime + special.m_uPenalty;
            // The extra penalty stays out of this total and has to be added by whoever needs it.
            // One special of 240,000 ms with a 10,000 ms penalty gives 250,000.
            rally.m_uTotal = uTotal;
            uSeasonPoints += rally.m_uPoints + rally.m_uPowerStagePoints;
        }
        team.m_uSeasonPoints = uSeasonPoints;
    }
    for (auto& championship : m_aManufacturers) {
        for (QorCareerManufacturerResults& manufacturer : championship) {
            uint32_t uTotal = 0;
            for (size_t i = 0; i < manufacturer.m_auBestScore.size(); ++i)
                uTotal += manufacturer.m_auBestScore[i] + manufacturer.m_auSecondScore[i];
            manufacturer.m_uTotal = uTotal;
        }
    }
}

namespace {

bool IsTerminated(const std::array<char16_t, QorCareerPlayerInfo::kNameUnits>& acName)
{
    // Searches the whole fixed array, so a name filling it to the last unit without a 0 fails.
    return std::find(acName.begin(), acName.end(), u'\0') != acName.end();
}

// Both ends are allowed; NaN is refused.
bool IsRatio(float f) { return std::isfinite(f) && f >= 0.f && f <= 1.f; }

// A person equal to a default-constructed one counts as unset and passes; a half-filled one
// matches neither case and is refused.
bool IsUnsetOrValid(const QorCareerPerson& person)
{
    const QorCareerPerson unset;
    return person.IsValid() || (person.m_uFirstNameIndex == unset.m_uFirstNameIndex &&
                                person.m_uLastNameIndex == unset.m_uLastNameIndex &&
                                person.m_uNationality == unset.m_uNationality && person.m_uIsWoman == 0 &&
                                person.m_uMentality == unset.m_uMentality && person.m_uSkill == unset.m_uSkill);
}

// Logs why a saved career record is refused; always false.
bool Refuse(const char* pWhat, int iA = -1, int iB = -1, int iC = -1)
{
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCareerData::Read",
               "Saved career record refused: %s (%d, %d, %d)", pWhat, iA, iB, iC);
    return false;
}

} // namespace

// Stops at the first illegal field. Stored totals are not looked at, because Read rebuilds them
// afterwards.
bool QorCareerData::HoldsOnlyLegalValues() const
{
    const QorCareerPlayerInfo& info = m_PlayerInfo;
    if (info.m_uNationality >= 80 && info.m_uNationality != QorCareerPlayerInfo::kNoPlayer)
        return Refuse("nationality", info.m_uNationality);
    if (!IsTerminated(info.m_acFirstName) || !IsTerminated(info.m_acLastName))
        return Refuse("a name without its terminating 0");
    if (info.m_uReservedSelector >= 3 && info.m_uReservedSelector != QorCareerPlayerInfo::kSelectorUnset)
        return Refuse("reserved selector", info.m_uReservedSelector);
    if (info.m_uCoDriverIsWoman > 1)
        return Refuse("co-driver gender", info.m_uCoDriverIsWoman);
    if (m_uCurrentRally >= QorCareerTeamResults::kRallyCount && m_uCurrentRally != kNone)
        return Refuse("current rally", m_uCurrentRally);
    if (m_uCurrentSpecial >= QorCareerRallyResult::kSpecialCount && m_uCurrentSpecial != kNone)
        return Refuse("current special", m_uCurrentSpecial);
    if (m_uWeather >= 3 && m_uWeather != kNone)
        return Refuse("weather", m_uWeather);
    // Has to come before the loop, which indexes all 128 slots without a further check.
    if (m_aTeamResults.size() != static_cast<size_t>(kSlotCount))
        return Refuse("result slots", static_cast<int>(m_aTeamResults.size()));
    for (int iSlot = 0; iSlot < kSlotCount; ++iSlot) {
        const QorCareerTeamResults& team = m_aTeamResults[static_cast<size_t>(iSlot)];
        if (team.m_uSlot != iSlot)
            return Refuse("slot stamp", iSlot, team.m_uSlot);
        for (int r = 0; r < QorCareerTeamResults::kRallyCount; ++r) {
            const QorCareerRallyResult& rally = team.m_aRallies[static_cast<size_t>(r)];
            if (rally.m_uSlot != iSlot)
                return Refuse("rally stamp", iSlot, r, rally.m_uSlot);
            if (rally.m_uExtraPenalty > kMaxResultTime)
                return Refuse("extra penalty", iSlot, r);
            if (rally.m_uPoints > kRallyPoints[0] || rally.m_uPowerStagePoints > kPowerStagePoints[0])
                return Refuse("rally points", iSlot, r);
            for (int s = 0; s < QorCareerRallyResult::kSpecialCount; ++s) {
                const QorCareerSpecialResult& special = rally.m_aSpecials[static_cast<size_t>(s)];
                if (special.m_uSlot != iSlot)
                    return Refuse("special stamp", iSlot, r, s);
                // a day at most each, so that no total of a rally can wrap around
                if (special.m_uTime > kMaxResultTime || special.m_uPenalty > kMaxResultTime || special.m_uRetired > 1)
                    return Refuse("special result", iSlot, r, s);
            }
        }
    }
    for (int c = 0; c < kChampionshipCount; ++c)
        for (int m = 0; m < kManufacturerCount; ++m) {
            const QorCareerManufacturerResults& tally = m_aManufacturers[static_cast<size_t>(c)][static_cast<size_t>(m)];
            // The second score may equal the best but not exceed it: 18 and 15 pass, 15 and 18 do
            // not.
            for (size_t r = 0; r < tally.m_auBestScore.size(); ++r)
                if (tally.m_auBestScore[r] > kRallyPoints[0] || tally.m_auSecondScore[r] > tally.m_auBestScore[r])
                    return Refuse("manufacturer score", c, m, static_cast<int>(r));
        }
    const QorContractTeam& contract = m_Contract;
    if (contract.m_uTeamIndex >= kSlotCount && contract.m_uTeamIndex != QorContractTeam::kNoTeam)
        return Refuse("contract team", contract.m_uTeamIndex);
    if (contract.m_uMorale > 100)
        return Refuse("morale", contract.m_uMorale);
    if (!IsUnsetOrValid(contract.m_CoDriver) || !IsUnsetOrValid(contract.m_ChiefMechanic))
        return Refuse("team member");
    const QorCareerCarState& car = contract.m_CarState;
    if (!IsRatio(car.m_fDamageRatio) || !IsRatio(car.m_fDirtRatio))
        return Refuse("car ratios");
    for (int i = 0; i < QorCareerCarState::kPartCount; ++i)
        if (!IsRatio(car.m_afPartDamages[static_cast<size_t>(i)]) ||
            !IsRatio(car.m_afStartPartDamages[static_cast<size_t>(i)]))
            return Refuse("part damage", i);
    // lives of the breakable parts: a NaN or an infinity would reach the car's parts as they are
    for (int a = 0; a < Va2BreakablesDamageState::kParts; ++a)
        for (int e = 0; e < Va2BreakablePartDamage::kEntries; ++e) {
            const Va2BreakableStateDamage& entry = car.m_Breakables.aParts[a].aEntries[e];
            // Only finiteness is asked of the lives, with no range; one bad joint is enough to
            // turn the flag false for the entry.
            bool bFinite = std::isfinite(entry.fLife) && std::isfinite(entry.fMaxLife);
            for (float fJoint : entry.afJointLives)
                bFinite = bFinite && std::isfinite(fJoint);
            if (!bFinite)
                return Refuse("breakable part life", a, e);
        }
    if (m_CarSetup.m_uTyreType > 2 && m_CarSetup.m_uTyreType != QorCarSetup::kNoTyre)
        return Refuse("car setup tyre", m_CarSetup.m_uTyreType);
    for (uint8_t uLevel : m_CarSetup.m_auLevels)
        if (uLevel > 8)
            return Refuse("car setup level", uLevel);
    // an unknown state is left to IsValid: the profile refuses the record by it
    return true;
}

// Totals are written as they stand, without a recount.
void QorCareerData::Write(QorByteWriter& writer) const { TransferRecord(writer, *this); }

void QorCareerData::Read(QorByteReader& reader)
{
    // read aside: a record refused leaves this one as it was
    auto pRead = std::make_unique<QorCareerData>();
    pRead->m_uRestartsUsed = m_uRestartsUsed;
    TransferRecord(reader, *pRead);
    // Nothing is marked here: a short stream shows only through the reader's own state, which the
    // caller has to check.
    if (!reader.IsGood() || reader.IsDamaged())
        return; // a short save, or a part of the car state refused already
    if (!pRead->HoldsOnlyLegalValues()) {
        reader.MarkDamaged();
        return;
    }
    // Comes after the check, whose limits keep these sums from overflowing, and before the move,
    // so the live record never holds the totals from the save.
    pRead->RecomputeTotals();
    *this = std::move(*pRead);
}
