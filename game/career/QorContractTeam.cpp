#include "game/career/QorContractTeam.h"

#include <algorithm>

#include "game/profile/QorByteStream.h"
#include "game/race/QorRaceManager.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/object/Actor.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

static_assert(QorCareerCarState::kBreakablesBytes >= Va2BreakablesDamageState::kBytes,
              "the car state keeps the whole damage record");

namespace {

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
    m_Breakables.Reset();
    m_afWearValues.fill(kWearUnset);
    m_aiWearIndices.fill(-1);
    m_afPartDamages.fill(0.f);
    m_afStartPartDamages.fill(0.f);
}

void QorCareerCarState::CaptureFromVehicle(const Brenmor::GameServices::Actor* pActor)
{
    if (!pActor)
        return;
    if (const Va2VehicleBreakables* pBreakables = Brenmor::GetComponent<Va2VehicleBreakables>(pActor))
        m_Breakables.Capture(pBreakables);
    if (const QorVehicle* pVehicle = Brenmor::GetComponent<QorVehicle>(pActor)) {
        m_fDamageRatio = pVehicle->m_fDamageRatio;
        m_fDirtRatio = pVehicle->m_fDirtRatio;
    }
}

void QorCareerCarState::ApplyToVehicle(Brenmor::GameServices::Actor* pActor) const
{
    if (!pActor)
        return;
    if (QorVehicle* pVehicle = Brenmor::GetComponent<QorVehicle>(pActor)) {
        pVehicle->m_fDirtRatio = std::min(m_fDirtRatio, 1.f);
        pVehicle->m_fDamageRatio = std::min(m_fDamageRatio, 1.f);
    }
    if (Va2VehicleBreakables* pBreakables = Brenmor::GetComponent<Va2VehicleBreakables>(pActor)) {
        m_Breakables.Apply(pBreakables);
        pBreakables->UpdateSideLifeRatios();
    }
}

void QorCareerCarState::UpdatePartDamages()
{
    m_afPartDamages[QorRepairType::Bodywork] = std::clamp(m_fDamageRatio, 0.f, 1.f);
}

void QorCareerCarState::TransferBreakables(QorByteWriter& s, const Va2BreakablesDamageState& record)
{
    std::array<uint8_t, kBreakablesBytes> auBytes{}; // padding is written as zeros
    record.Write(auBytes.data());
    s.Bytes(auBytes.data(), auBytes.size());
}

void QorCareerCarState::TransferBreakables(QorByteReader& s, Va2BreakablesDamageState& record)
{
    std::array<uint8_t, kBreakablesBytes> auBytes{};
    s.Bytes(auBytes.data(), auBytes.size());
    if (!s.IsGood())
        return; // a short save: the stream has failed already
    if (!record.Read(auBytes.data(), Va2BreakablesDamageState::kBytes))
        s.MarkDamaged();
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
