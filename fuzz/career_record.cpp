// Career records (the career and the season each keep one in the save, which users can edit
// or damage). The first byte chooses what the rest is:
//   even: a whole record of 440,380 bytes (shorter or longer inputs are cut or read short);
//   odd:  patches {offset u32 LE, length u8, bytes} over a sound record with results, so the
//         damage lands inside a record that otherwise reads.
// A refused record marks the stream damaged and leaves the record it was read into as it
// was; a taken one holds totals equal to what they add up to, is written back to bytes that
// read again the same, and its current special can be cleared.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "game/career/QorCareerData.h"
#include "game/profile/QorByteStream.h"

namespace {

std::vector<uint8_t> s_aSound;
std::vector<uint8_t> s_aFresh;

std::vector<uint8_t> Bytes(const QorCareerData& record)
{
    std::vector<uint8_t> a;
    QorByteWriter writer(a);
    record.Write(writer);
    return a;
}

void CheckTotals(const QorCareerData& record)
{
    for (const QorCareerTeamResults& team : record.m_aTeamResults) {
        uint32_t uPoints = 0;
        for (const QorCareerRallyResult& rally : team.m_aRallies) {
            uint64_t uTotal = 0;
            for (const QorCareerSpecialResult& special : rally.m_aSpecials)
                uTotal += uint64_t(special.m_uTime) + special.m_uPenalty;
            if (uTotal != rally.m_uTotal)
                __builtin_trap();
            uPoints += rally.m_uPoints + rally.m_uPowerStagePoints;
        }
        if (uPoints != team.m_uSeasonPoints)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    QorCareerData sound;
    sound.m_uCurrentRally = 3;
    sound.m_uCurrentSpecial = 2;
    sound.m_PlayerInfo.m_uNationality = 22;
    sound.m_PlayerInfo.m_uReservedSelector = 0;
    sound.m_aTeamResults[4].m_aRallies[3].m_aSpecials[2] = {4, 250000, 60000, 1};
    sound.m_aTeamResults[4].m_aRallies[3].m_uPoints = 18;
    sound.m_aManufacturers[0][1].m_auBestScore[3] = 18;
    sound.m_Contract.m_uTeamIndex = 4;
    sound.m_Contract.m_uMorale = 70;
    sound.m_Contract.m_CoDriver = QorCareerPerson{1, 2, 3, 0, 1, 1};
    sound.m_Contract.m_ChiefMechanic = QorCareerPerson{4, 5, 6, 1, 2, 2};
    sound.m_Contract.m_CarState.m_fDamageRatio = 0.25f;
    sound.m_uState = 6;
    sound.RecomputeTotals();
    s_aSound = Bytes(sound);
    s_aFresh = Bytes(QorCareerData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    std::vector<uint8_t> record;
    if ((pData[0] & 1) == 0) {
        record.assign(pData + 1, pData + uSize);
    } else {
        record = s_aSound;
        size_t u = 1;
        while (u + 5 <= uSize) {
            uint32_t uOffset = 0;
            std::memcpy(&uOffset, pData + u, 4);
            uOffset %= QorCareerData::kByteSize;
            size_t uLength = pData[u + 4];
            u += 5;
            uLength = std::min({uLength, uSize - u, record.size() - uOffset});
            std::memcpy(record.data() + uOffset, pData + u, uLength);
            u += uLength;
        }
    }
    QorCareerData read;
    QorByteReader reader(record.data(), record.size());
    read.Read(reader);
    if (!reader.IsGood() || reader.IsDamaged()) {
        if (Bytes(read) != s_aFresh)
            __builtin_trap(); // a refused record changed what it was read into
        return 0;
    }
    CheckTotals(read);
    read.IsValid();
    const std::vector<uint8_t> written = Bytes(read);
    QorCareerData again;
    QorByteReader rereader(written.data(), written.size());
    again.Read(rereader);
    if (!rereader.IsGood() || rereader.IsDamaged() || Bytes(again) != written)
        __builtin_trap();
    read.GetPlayerRallyTotalTime();
    read.ClearCurrentSpecialResults();
    CheckTotals(read);
    return 0;
}
