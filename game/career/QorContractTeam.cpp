#include "game/career/QorContractTeam.h"

#include "game/race/QorRaceManager.h"

namespace {

// Layout of the breakables' damage-state record kept in the car state: sixteen part
// records of 156 bytes, each holding four 36-byte state entries, then the part count.
constexpr int kBreakableParts = 16;
constexpr int kPartRecordBytes = 156;
constexpr int kStateEntries = 4;
constexpr int kStateEntryBytes = 36;
constexpr uint8_t kTypeUndefined = 4; // BreakableType eTypeUndef

// Undamaged: no part in use; every part record and entry at its reset values (type
// undefined, numbers 0, repair priority -1, can take damage).
void ResetBreakablesRecord(std::array<uint8_t, QorCareerCarState::kBreakablesBytes>& auRecord)
{
    auRecord.fill(0);
    for (int iPart = 0; iPart < kBreakableParts; ++iPart) {
        uint8_t* pPart = auRecord.data() + iPart * kPartRecordBytes;
        for (int iEntry = 0; iEntry < kStateEntries; ++iEntry)
            pPart[iEntry * kStateEntryBytes] = kTypeUndefined;
        pPart[144] = kTypeUndefined; // current type
        pPart[148] = pPart[149] = pPart[150] = pPart[151] = 0xFF; // repair priority -1
        pPart[152] = 1;              // can take damage
    }
}

uint32_t TeamCount()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetTeamCount() : 0;
}

uint32_t CarCount()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetCarCount() : 0;
}

} // namespace

bool QorCareerPerson::IsValid() const
{
    const uint8_t uFirstNameLimit = m_uIsWoman ? 15 : 50;
    return m_uFirstNameIndex < uFirstNameLimit && m_uLastNameIndex < 50 && m_uNationality < 80 && m_uMentality < 3 &&
           m_uSkill < 3;
}

void QorCareerCarState::Reset()
{
    m_uCarIndex = kNoCar;
    m_fDamageRatio = 0.f;
    m_fDirtRatio = 0.f;
    ResetBreakablesRecord(m_auBreakables);
    m_afWearValues.fill(kWearUnset);
    m_aiWearIndices.fill(-1);
    m_afPartDamages.fill(0.f);
    m_afStartPartDamages.fill(0.f);
}

void QorContractTeam::Empty()
{
    m_uTeamIndex = kNoTeam;
    m_iLastMoraleGain = 0;
    m_uMorale = 0;
    m_CarState.Reset();
    m_CoDriver.Unset();
    m_ChiefMechanic.Unset();
}

bool QorContractTeam::IsValid() const
{
    return m_uTeamIndex < TeamCount() && m_CarState.m_uCarIndex < CarCount() && m_CoDriver.IsValid() &&
           m_ChiefMechanic.IsValid();
}
