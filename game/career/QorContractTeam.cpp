/*
 * Keeps a career contract and its car's condition between stages, from the signing of a team to
 * the save file. After a stage the live car's components are captured into the car state, the part
 * damages are worked out from that capture, repairs lower them, and the result goes back on the
 * next stage's car. The order matters: the part damages are a derived copy, so they must be
 * refreshed after a capture and written back into the wear after a repair. The saved layout has a
 * writer and a reader that must match field for field, and the reader refuses damaged wear or
 * breakables.
 */
#include "game/career/QorContractTeam.h"

#include <cstdio>

#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cmath>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/profile/QorByteStream.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/TeamData.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/core/Log.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

// The transfers below hand a buffer of kBreakablesBytes to the record's own Write and Read, so a
// record that outgrew it would run past the buffer's end.
static_assert(QorCareerCarState::kBreakablesBytes >= Va2BreakablesDamageState::kBytes,
              "the car state keeps the whole damage record");

namespace {

// Without a race manager the count is 0, so no index is below it and a contract fails IsValid.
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

// The unset value 255 fails each limit, so an unset person is invalid. First name 20 is valid for
// a man but not for a woman. The gender byte itself is not checked: anything but 0 counts as a
// woman.
bool QorCareerPerson::IsValid() const
{
    const uint8_t uFirstNameLimit = m_uIsWoman ? 15 : 50;
    return m_uFirstNameIndex < uFirstNameLimit && m_uLastNameIndex < 50 && m_uNationality < 80 && m_uMentality < 3 &&
           m_uSkill < 3;
}

QorCareerPerson QorCareerPerson::Generate(int eChampionship, bool bWoman)
{
    using Brenmor::Math::RandomIntInRange;
    QorCareerPerson person;
    person.m_uIsWoman = bWoman ? 1 : 0;
    // The highest draws, 14 and 49, sit just under the limits of IsValid. The name lists, this
    // draw and those limits must change together.
    person.m_uFirstNameIndex = static_cast<uint8_t>(RandomIntInRange(bWoman ? 14 : 49, 0));
    person.m_uLastNameIndex = static_cast<uint8_t>(RandomIntInRange(49, 0));
    person.m_uNationality = static_cast<uint8_t>(RandomIntInRange(72, 0)); // countries only
    person.m_uMentality = static_cast<uint8_t>(RandomIntInRange(2, 0));
    switch (eChampionship) {
    case 0: // QOR
        person.m_uSkill = static_cast<uint8_t>(RandomIntInRange(2, 1));
        break;
    case 1: // QOR2
        person.m_uSkill = static_cast<uint8_t>(RandomIntInRange(1, 0));
        break;
    default: // JQOR, and any other championship: novices
        person.m_uSkill = 0;
        break;
    }
    return person;
}

void QorCareerCarState::Reset()
{
    m_uCarIndex = kNoCar;
    m_fDamageRatio = 0.f;
    m_fDirtRatio = 0.f;
    m_Breakables.Reset();
    m_Wear.Reset();
    m_afPartDamages.fill(0.f);
    m_afStartPartDamages.fill(0.f);
}

// The part damages are not touched here; UpdatePartDamages has to run afterwards to derive them
// from what was captured.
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
    CaptureWear(pActor);
}

void QorCareerCarState::CaptureWear(const Brenmor::GameServices::Actor* pActor)
{
    if (const QorWearAndTearManager* pWear = pActor ? Brenmor::GetComponent<QorWearAndTearManager>(pActor) : nullptr)
        pWear->CaptureWearState(&m_Wear);
}

void QorCareerCarState::RestoreWear(Brenmor::GameServices::Actor* pActor) const
{
    if (QorWearAndTearManager* pWear = pActor ? Brenmor::GetComponent<QorWearAndTearManager>(pActor) : nullptr)
        pWear->RestoreWearState(&m_Wear);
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
        // The side ratios are derived from the parts' state, so they are recomputed only once the
        // saved record is on the car.
        pBreakables->UpdateSideLifeRatios();
    }
    RestoreWear(pActor);
}

// The loop stops before Bodywork, which has no mean wear here and is derived from the breakables
// instead: a health of 0.75 gives a bodywork damage of 0.25.
void QorCareerCarState::UpdatePartDamages()
{
    for (int iType = QorRepairType::Engine; iType < QorRepairType::Bodywork; ++iType)
        m_afPartDamages[static_cast<size_t>(iType)] = std::clamp(m_Wear.GetAverageWear(iType), 0.f, 1.f);
    // An empty record has no health to lose (its health reads 0): a car without breakable
    // parts is judged by its body's damage ratio instead of counting as a wreck.
    const float fBody = m_Breakables.uCount > 0 ? 1.f - m_Breakables.GetHealth() : m_fDamageRatio;
    m_afPartDamages[QorRepairType::Bodywork] = std::isfinite(fBody) ? std::clamp(fBody, 0.f, 1.f) : 0.f;
}

bool QorCareerCarState::HasPartDamage() const
{
    return std::any_of(m_afPartDamages.begin(), m_afPartDamages.end(), [](float f) { return f != 0.f; });
}

// Must run before the stage's end overwrites the part damages, because the morale gain is counted
// from the difference: 0.2 at the start and 0.5 at the end is a rise of 30 percent.
void QorCareerCarState::BackupPartDamages() { m_afStartPartDamages = m_afPartDamages; }

// The damage of a type is a mean but the limit holds for each part: wears of 0.2 and 0.6 under a
// damage of 0.4 become 0.2 and 0.4. A damage that is not finite leaves that type's wear alone.
void QorCareerCarState::ApplyPartDamagesToWear()
{
    for (int iType = QorRepairType::Engine; iType <= QorRepairType::Bodywork; ++iType) {
        const float fDamage = m_afPartDamages[static_cast<size_t>(iType)];
        if (std::isfinite(fDamage))
            m_Wear.LimitWear(std::clamp(fDamage, 0.f, 1.f), iType);
    }
}

void QorCareerCarState::SetRepairLevel(float x)
{
    const float fFraction = std::isfinite(x) && x > 0.f ? std::min(x, 1.f) : 0.f;
    m_Breakables.RepairFraction(fFraction);
    m_fDirtRatio = 0.f;
    // The bodywork entry must already hold the damage left after the repair. With a ratio of 0.6,
    // an entry of 0.2 brings it down to 0.2, while an entry of 0.8 leaves it at 0.6.
    const float fBodyLeft = m_afPartDamages[QorRepairType::Bodywork];
    m_fDamageRatio = std::isfinite(fBodyLeft) ? std::clamp(std::min(m_fDamageRatio, fBodyLeft), 0.f, 1.f) : 0.f;
}

void QorCareerCarState::ResetDamages()
{
    m_Breakables.RepairFraction(1.f);
    m_fDamageRatio = 0.f;
    m_fDirtRatio = 0.f;
    m_afPartDamages.fill(0.f);
    // Comes after the fill, since the zeros just written are the limits that bring the wear down
    // to 0.
    ApplyPartDamagesToWear();
}

void QorCareerCarState::RecoverBetweenSpecials()
{
    m_Breakables.Recover();
    m_fDirtRatio = std::clamp(m_fDirtRatio - 0.1f, 0.f, 1.f);
}

void QorCareerCarState::TransferWear(QorByteWriter& s, const QorWearAndTearState& wear)
{
    for (float f : wear.m_afWear)
        s.F32(f);
    for (int32_t i : wear.m_aiRepairType)
        s.I32(i);
}

void QorCareerCarState::TransferWear(QorByteReader& s, QorWearAndTearState& wear)
{
    // Read into a local copy first, so a short or refused record leaves the caller's wear as it
    // was.
    QorWearAndTearState read;
    for (float& f : read.m_afWear)
        s.F32(f);
    for (int32_t& i : read.m_aiRepairType)
        s.I32(i);
    if (!s.IsGood())
        return; // a short save: the stream has failed already
    for (int i = 0; i < QorWearAndTearState::kSlots; ++i) {
        const float fWear = read.m_afWear[static_cast<size_t>(i)];
        const int32_t iType = read.m_aiRepairType[static_cast<size_t>(i)];
        // Type -1 is accepted only together with the unset wear value; an entry that mixes it with
        // a real wear is refused.
        const bool bUnset = fWear == QorWearAndTearState::kUnsetWear && iType == -1;
        // a repair type past Bodywork is a part no repair covers (8)
        const bool bValid = std::isfinite(fWear) && fWear >= 0.f && fWear <= 1.f && iType >= 0 && iType <= 8;
        if (!bUnset && !bValid) {
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Saved car wear: entry %d holds wear %g of repair type %d", i,
                    static_cast<double>(fWear), iType);
            s.MarkDamaged();
            return;
        }
    }
    wear = read;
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
    // The whole padded block is taken from the stream, though only the record's own bytes are
    // parsed, so that the next field starts at the right place.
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

// Morale and the car's damage values are not part of this check.
bool QorContractTeam::IsValid() const
{
    return m_uTeamIndex < TeamCount() && m_CarState.m_uCarIndex < CarCount() && m_CoDriver.IsValid() &&
           m_ChiefMechanic.IsValid();
}

void QorContractTeam::InitFromTeam(const TeamData& team)
{
    Empty();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const int iTeam = pRaceManager ? pRaceManager->GetTeamIndex(&team) : -1;
    const int iCar = pRaceManager && team.m_pCar ? pRaceManager->GetCarIndex(team.m_pCar) : -1;
    // 255 is the marker for no team, so a real index must stay below it; without the limit the
    // cast would turn 256 into team 0.
    m_uTeamIndex = iTeam >= 0 && iTeam < kNoTeam ? static_cast<uint8_t>(iTeam) : kNoTeam;
    m_uMorale = 70;
    m_CarState.m_uCarIndex =
        iCar >= 0 && static_cast<uint32_t>(iCar) < CarCount() && iCar < QorCareerCarState::kNoCar
            ? static_cast<uint8_t>(iCar)
            : QorCareerCarState::kNoCar;
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    // Without an active record the co-driver is a man.
    const bool bWomanCoDriver = pRecord && pRecord->m_PlayerInfo.m_uCoDriverIsWoman != 0;
    m_CoDriver = QorCareerPerson::Generate(team.m_eCategory, bWomanCoDriver);
    m_ChiefMechanic = QorCareerPerson::Generate(team.m_eCategory, Brenmor::Math::RandomIntInRange(0, 1) == 1);
}

void QorContractTeam::GainTeamMorale(int iGain)
{
    // Added in 64 bits so that an extreme gain cannot overflow before the clamp. The last gain
    // keeps what was asked, not what took effect: morale 95 with a gain of 10 becomes 100, and the
    // last gain is 10.
    const int64_t iMorale = static_cast<int64_t>(m_uMorale) + iGain;
    m_uMorale = static_cast<uint8_t>(std::clamp<int64_t>(iMorale, 0, 100));
    // kept within the signed byte the record stores it in, rather than wrapped round
    m_iLastMoraleGain = static_cast<int8_t>(std::clamp(iGain, -128, 127));
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorContractTeam::GainTeamMorale",
               "QorContractTeam::GainTeamMorale : Morale Gain = %d, New Morale = %u", iGain,
               static_cast<unsigned>(m_uMorale));
}

// The pointer leads into the active record, which keeps ownership, so ask again rather than hold
// it across a change of record.
QorCareerCarState* QorGetCareerCarState()
{
    if (!g_pQorCareerManager || !QorCareerManager::IsCareerOrSeasonMode())
        return nullptr;
    QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord();
    return pRecord ? &pRecord->m_Contract.m_CarState : nullptr;
}

std::u16string QorCareerPerson::GetFirstName() const
{
    char acKey[32];
    // Woman 3 gives "F_NAME_3_F" and man 3 "F_NAME_3". The longest key, for index 255, has 12
    // characters and fits the buffer.
    std::snprintf(acKey, sizeof(acKey), "F_NAME_%u%s", static_cast<unsigned>(m_uFirstNameIndex), m_uIsWoman ? "_F" : "");
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString16(acKey) : std::u16string();
}

std::u16string QorCareerPerson::GetLastName() const
{
    char acKey[32];
    std::snprintf(acKey, sizeof(acKey), "L_NAME_%u", static_cast<unsigned>(m_uLastNameIndex));
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString16(acKey) : std::u16string();
}

// Without a locale manager both names are empty and the result is a single space, not an empty
// string.
std::u16string QorCareerPerson::GetFullName() const { return GetFirstName() + u" " + GetLastName(); }
