#include "game/career/QorCareerData.h"

#include "game/profile/QorByteStream.h"

namespace {

template <class Stream, class Record>
void TransferRecord(Stream& s, Record& record)
{
    QorCareerPlayerInfo::Transfer(s, record.m_PlayerInfo);
    s.Pad(2);
    s.U8(record.m_uCurrentRally);
    s.U8(record.m_uCurrentSpecial);
    s.U8(record.m_uWeather);
    s.U8(record.m_uRestartsUsed);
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
    m_CarSetup = QorCarSetup::Neutral(QorCarSetup::kNoTyre);
    Reset();
}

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
    ResetKeepingProgress();
    if (identity.m_uNationality < 80 && identity.m_uReservedSelector < 3)
        m_PlayerInfo = identity;
}

void QorCareerData::ResetSeasonResults()
{
    for (int iSlot = 0; iSlot < kSlotCount; ++iSlot) {
        QorCareerTeamResults& team = m_aTeamResults[iSlot];
        const uint8_t uSlot = static_cast<uint8_t>(iSlot);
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
    return m_PlayerInfo.m_uNationality < 80 && m_PlayerInfo.m_uReservedSelector < 3 &&
           m_uCurrentRally < QorCareerTeamResults::kRallyCount &&
           m_uCurrentSpecial < QorCareerRallyResult::kSpecialCount && m_Contract.IsValid();
}

void QorCareerData::SignContract(const QorContractTeam& offer)
{
    m_Contract.Empty();
    if (offer.IsValid())
        m_Contract = offer;
}

void QorCareerData::Write(QorByteWriter& writer) const { TransferRecord(writer, *this); }

void QorCareerData::Read(QorByteReader& reader) { TransferRecord(reader, *this); }
