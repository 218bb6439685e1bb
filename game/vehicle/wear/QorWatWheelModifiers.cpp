/*
 * Turns the summed wear of the parts on one wheel into suspension and tyre values of the drive
 * train. Init must come first, to bind the wheel and record its unworn suspension values. After
 * that a feed is a run of Accumulate calls closed by one ApplyChanges, which hands the types with
 * a new sum to Apply and clears the sums. Suspension jumps between base and worn values, while
 * tyre wear is scaled by the stage's wear rate and the manager's factors.
 */
#include "game/vehicle/wear/QorWatWheelModifiers.h"

#include <algorithm>

#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearEnums.h"

#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

namespace {

constexpr float kWornOut = 1.f; // the sum from which a wheel takes its worn suspension values

} // namespace

void QorWatWheelModifiers::Init(VA2VehicleSDK* pVehicleSDK, int iWheel, float fTireWearValue,
                                float fCompressionDamping, float fExtensionDamping, float fSpringStrength,
                                int iTyreType, QorWearAndTearManager* pManager)
{
    // A refused call leaves the object as it was. One that was never bound keeps a null drive
    // train, at which Apply returns at once.
    if (!pVehicleSDK || iWheel < 0 || iWheel >= VA2VehicleSDK::kWheelCount)
        return;
    m_pVehicleSDK = pVehicleSDK;
    m_iWheel = iWheel;
    m_iTyreType = iTyreType;
    m_pManager = pManager;
    m_fTireWearValue = fTireWearValue;
    m_fCompressionValue = fCompressionDamping;
    m_fExtensionValue = fExtensionDamping;
    m_fSpringValue = fSpringStrength;
    m_fTireWearSum = m_fTireWearApplied = 0.f;
    m_fCompressionSum = m_fCompressionApplied = 0.f;
    m_fExtensionSum = m_fExtensionApplied = 0.f;
    m_fSpringSum = m_fSpringApplied = 0.f;
    // Zeroed before the read below, so that without a built vehicle no base of an earlier binding
    // stays behind.
    m_fSpringBase = m_fCompressionBase = m_fExtensionBase = 0.f;
    if (const Brenmor::Vehicle::PxVehicleDrive4W* pDrive = pVehicleSDK->m_pVehicle) {
        const Brenmor::Vehicle::PxVehicleSuspensionData& s =
            pDrive->mWheelsSimData.getSuspensionData(static_cast<uint32_t>(iWheel));
        m_fSpringBase = s.mSpringStrength;
        m_fCompressionBase = s.mSpringDamperRateCompression;
        m_fExtensionBase = s.mExtensionDamperRate;
    }
}

void QorWatWheelModifiers::Accumulate(int iType, float fAmount)
{
    // The negated test also drops NaN, which would never equal the applied sum and so would cause
    // an apply in every feed.
    if (!(fAmount > 0.f))
        return;
    switch (iType) {
    case kSuspensionDamping:
        m_fCompressionSum += fAmount;
        m_fExtensionSum += fAmount;
        break;
    case kSuspensionStrength:
        m_fSpringSum += fAmount;
        break;
    case kTireWearLevel:
        m_fTireWearSum += fAmount;
        break;
    default:
        break;
    }
}

void QorWatWheelModifiers::ApplyChanges()
{
    // Exact comparison works because a feed with unchanged ratios adds the same amounts in the
    // same order. A step from 0.4 to 0.5 still calls Apply, which then sets the base values again.
    if (m_fCompressionSum != m_fCompressionApplied || m_fExtensionSum != m_fExtensionApplied) {
        Apply(kSuspensionDamping, false);
        m_fCompressionApplied = m_fCompressionSum;
        m_fExtensionApplied = m_fExtensionSum;
    }
    if (m_fSpringSum != m_fSpringApplied) {
        Apply(kSuspensionStrength, false);
        m_fSpringApplied = m_fSpringSum;
    }
    if (m_fTireWearSum != m_fTireWearApplied) {
        Apply(kTireWearLevel, false);
        m_fTireWearApplied = m_fTireWearSum;
    }
    // The next feed starts from 0 and must add the share of every part again; a part left out
    // would count as healed.
    m_fCompressionSum = m_fExtensionSum = m_fSpringSum = m_fTireWearSum = 0.f;
}

void QorWatWheelModifiers::Apply(int iType, bool bReset)
{
    if (!m_pVehicleSDK)
        return;
    // Any type other than the three single ones, a car type included, acts as WHEEL_ALL.
    const bool bAll = iType != kSuspensionDamping && iType != kSuspensionStrength && iType != kTireWearLevel;
    if (bReset) {
        if (bAll || iType == kSuspensionDamping)
            m_fCompressionSum = m_fCompressionApplied = m_fExtensionSum = m_fExtensionApplied = 0.f;
        if (bAll || iType == kSuspensionStrength)
            m_fSpringSum = m_fSpringApplied = 0.f;
        if (bAll || iType == kTireWearLevel)
            m_fTireWearSum = m_fTireWearApplied = 0.f;
    }
    if (bAll || iType == kSuspensionDamping) {
        // a switch at a sum of 1, not a blend
        const float fCompression = m_fCompressionSum >= kWornOut ? m_fCompressionValue : m_fCompressionBase;
        const float fExtension = m_fExtensionSum >= kWornOut ? m_fExtensionValue : m_fExtensionBase;
        m_pVehicleSDK->SetSuspensionDamping(m_iWheel, fExtension, fCompression);
    }
    if (bAll || iType == kSuspensionStrength)
        m_pVehicleSDK->SetSpringStrength(m_iWheel, m_fSpringSum >= kWornOut ? m_fSpringValue : m_fSpringBase);
    if (bAll || iType == kTireWearLevel)
        ApplyTyreWear();
}

void QorWatWheelModifiers::ApplyTyreWear()
{
    if (!m_pManager || !m_pVehicleSDK)
        return;
    const QorWearAndTearMonitor* pMonitor = m_pManager->m_pMonitor;
    const float fRate = pMonitor ? pMonitor->GetDrivingWear(QorDrivingWATContext::EndRace, QorRepairType::Tyres) : 0.f;
    // the sum is a share of the tyres' wear over a stage: without a positive one there is no
    // scale, and the tyre stays new rather than dividing by nothing
    const float fRatio = fRate > 0.f ? m_fTireWearSum / fRate : 0.f;
    // The cast gives null for an empty slot or another grip class, and the tyre type is checked
    // before it serves as an index.
    auto* pGrip = dynamic_cast<QorTyreGrip*>(m_pVehicleSDK->m_apTyreGrips[m_iWheel]);
    if (!pGrip || m_iTyreType < 0 || m_iTyreType >= QorTyreGrip::kTyreTypes)
        return;
    for (int iSurface = 0; iSurface < QorTyreGrip::kSurfaces; ++iSurface) {
        // With a sum of 0.3, a rate of 0.6 and a factor of 40, the ratio is 0.5, the manager
        // returns 20 percent and the grip takes a wear of 0.2.
        const float fWear = m_pManager->GetEndRaceTyreWearFactor(m_iTyreType, iSurface, fRatio) / 100.f;
        pGrip->SetWear(m_iTyreType, iSurface, fWear > 0.f ? std::min(fWear, 1.f) : 0.f);
    }
    m_pVehicleSDK->UpdateTireFrictionPairs();
}
