// The game car's body damage and dirt, and its reactions to contacts: impacts, the spin
// limit after a hit, vegetation it drives through, scrape sparks and landings.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/hud/QorHUD.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorCollisionSpinLimiter.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderUtils.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "platform/world/GenericInstanceSpawner.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

// Ground bits of the physical materials that dirty a car.
constexpr uint32_t kMudFlag = 0x80000u;
constexpr uint32_t kGravelFlag = 0x800000u;
constexpr uint32_t kDirtyFlagA = 0x200000u;
constexpr uint32_t kDirtyFlagB = 0x1000000u;
constexpr uint32_t kDeepSnowFlag = 0x2000000u;
constexpr uint32_t kOffRoadFlag = 0x1000u;  // the level's off-road surface stands in
constexpr uint32_t kTarmacFlag = 0x400000u; // sparks fly only here
// Has the same value as kOffRoadFlag but is tested against the flags of a collision, not against
// the ground's material mask.
constexpr uint32_t kHalfSoundFlag = 0x1000u;

constexpr float kDefaultDirtTime = 61.f;       // s, without the level's setting
constexpr float kMinWheelGroundSpeed = 5.f;    // m/s: slower rims count as still
// Together with the cap below, damage grows up to an impact of 10 m/s; harder hits add no more
// than 0.1 each.
constexpr float kDamagePerImpactSpeed = 0.01f; // per m/s
constexpr float kMaxDamagePerImpact = 0.1f;
constexpr float kScrapeDamagePerSecond = 0.05f;
constexpr float kMinScrapeDamageSpeed = 5.f; // km/h
constexpr float kLightObjectMass = 20.f;     // kg
constexpr float kImpactSoundDivisor = 35.f;  // m/s for a full-volume impact
constexpr float kMinSparkSpeed = 15.f;       // km/h
constexpr float kMinScrapeAmount = 1.1920929e-7f;
constexpr int kSparkSlots = 0;      // slots 0 and 1
// Each group has two neighbouring slots, chosen by adding a toggle of 0 or 1. Sparks and plants
// therefore never stop each other's effects.
constexpr int kVegetationSlots = 2; // slots 2 and 3

constexpr uint32_t kDebugResetEvent = 10;
constexpr int kDebugResetDevice = 4;

float Finite(float f)
{
    // The dirt and damage ratios are running sums. A single NaN added to them would stay, since
    // std::min with the NaN as first argument returns it, so bad physics values count as 0.
    return std::isfinite(f) ? f : 0.f;
}

// A pool instance of the effect started on the car: under the actor's scene node when it
// has one, else placed in the world where that node would put it.
Graphics::HHParticleEffectInstance* StartOnCar(GameServices::Actor* pActor, const Math::Matrix34& local, int iEffect)
{
    QorVehicleFxPool* pPool = QorVehicleFxPool::s_pInstance;
    if (!pPool || !pActor)
        return nullptr;
    const QorVehicleFxPoolEffect effect = QorVehicleFxPool::MakeEffect(iEffect);
    if (Graphics::GraphNode* pNode = pActor->GetNode())
        return pPool->Acquire(pNode, local, effect);
    // Multiplying the car's transform by the local one places the effect where a child of the
    // car's node would be.
    return pPool->AcquireAtWorld(Math::Matrix34Multiply(pActor->GetWorldTransform(), local), nullptr, effect);
}

// A rotation that turns +Y onto the unit direction.
Math::Matrix34 RotationYTo(const Math::Vector3& direction)
{
    Math::Matrix34 m;
    m.yAxis = direction;
    // The cross product needs a second axis that is not parallel to the direction. Within about 8
    // degrees of vertical, Z would give a nearly zero vector to normalise, so X is used instead.
    // For the direction (0, 1, 0) the result is the identity rotation.
    const Math::Vector3 up = std::fabs(direction.z) < 0.99f ? Math::Vector3{0.f, 0.f, 1.f} : Math::Vector3{1.f, 0.f, 0.f};
    m.xAxis = direction.Cross(up).Normalized();
    m.zAxis = m.xAxis.Cross(direction);
    return m;
}

// Pool effect of a plant type's break effect kind; -1: the kind shows nothing.
int VegetationEffect(int iKind)
{
    switch (iKind) {
    case 1:
        return QorVehicleFxPoolEffect::IMPACT_BRANCH;
    case 2:
        return QorVehicleFxPoolEffect::IMPACT_CACTUS;
    case 3:
        return QorVehicleFxPoolEffect::IMPACT_BUSH;
    case 4:
        return QorVehicleFxPoolEffect::IMPACT_POPPY;
    case 5:
        return QorVehicleFxPoolEffect::IMPACT_COLZA;
    case 6:
        return QorVehicleFxPoolEffect::IMPACT_FERN;
    case 7:
        return QorVehicleFxPoolEffect::IMPACT_HEATHER;
    default:
        // UpdateVegetationImpacts starts no effect for a negative value; the slowdown and the
        // sound still follow.
        return -1;
    }
}

} // namespace

bool QorVehicle::IsReplayPlaying()
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    // Without a replay manager the answer is false, so the car takes damage and dirt as in normal
    // driving.
    return pReplay && pReplay->GetState() == QorReplayManager::STATE_REPLAY;
}

// Returns a single flag even when the ground mask has several, in the fixed order of the tests
// below; 0 means the ground does not dirty the car. UpdateDirtRatio only asks whether the result
// is non-zero.
uint32_t QorVehicle::GetDirtSurfaceFlag() const
{
    if (!m_pVehicleSDK)
        return 0;
    const uint32_t uMask = m_pVehicleSDK->m_groundContact.uMaterialMask;
    uint32_t uGround = uMask & (kMudFlag | kGravelFlag | kDeepSnowFlag);
    // On off-road ground the level's own surface replaces the mud, gravel and snow bits of the
    // contact. A contact with both the mud and off-road bits, on a level whose flag is gravel,
    // returns gravel. The two other dirty flags are still taken from the contact itself.
    if ((uMask & kOffRoadFlag) && QorSurfaceLevel::s_pInstance)
        uGround = QorSurfaceLevel::s_pInstance->GetSurfaceMaterialFlag();
    if (uGround & kMudFlag)
        return kMudFlag;
    if (uGround & kGravelFlag)
        return kGravelFlag;
    if (uMask & kDirtyFlagA)
        return kDirtyFlagA;
    if (uMask & kDirtyFlagB)
        return kDirtyFlagB;
    if (uGround & kDeepSnowFlag)
        return kDeepSnowFlag;
    return 0;
}

// Adds dirt for one frame from wheel speed, wheelspin and sideways slip, then caps both ratios at
// 1. Apart from the debug reset nothing here lowers them.
void QorVehicle::UpdateDirtRatio(Game::GameContext& context)
{
    if (IsReplayPlaying())
        return; // the recording gives both ratios
    if (m_bDebugVehicle && GetControl().GetIntValue() == Va2ControlKind::Human) {
        const Input::InputManager* pInput = Input::InputManager::GetInstance();
        if (pInput && pInput->GetEventState(kDebugResetEvent, Input::kAnyPlayer, kDebugResetDevice) != 0) {
            m_fDamageRatio = 0.f;
            m_fDirtRatio = 0.f;
        }
    }
    const bool bGrounded = IsAnyWheelOnGround();
    float fDirtTime = 0.f;
    // The time stays 0 in the air or on clean ground, and the test below then skips the growth and
    // with it the division by this value.
    if (bGrounded && GetDirtSurfaceFlag() != 0)
        fDirtTime = QorSurfaceLevel::s_pInstance ? QorSurfaceLevel::s_pInstance->m_fMaxCoatDirtTime : kDefaultDirtTime;

    const Vehicle::PxVehicleDrive4W* pDrive = m_pVehicleSDK ? m_pVehicleSDK->m_pVehicle : nullptr;
    if (m_fDirtRatio < 1.f && fDirtTime > 0.f && pDrive) {
        float fWheel = FLT_MIN;
        for (uint32_t i = 0; i < Vehicle::kWheelCount; ++i) {
            float fRim = std::fabs(pDrive->mWheelsDynData.getWheelRotationSpeed(i)) *
                         pDrive->mWheelsSimData.getWheelData(i).mRadius;
            // Written as a negated comparison so that a NaN rim speed also fails it and becomes 0.
            if (!(fRim >= kMinWheelGroundSpeed))
                fRim = 0.f;
            fWheel = std::max(fWheel, fRim);
        }
        fWheel *= 3.6f;
        const float fCar = Finite(std::fabs(m_pVehicleSDK->GetForwardSpeed())) * 3.6f;
        // Rim speed relative to ten times the car's speed: wheels at 90 km/h give 0.1 on a car
        // doing 90, and the full 1 on a car doing 9. A car speed of exactly 0 takes 1 without
        // dividing.
        const float fSpin = fCar > 0.f ? std::min(fWheel / (fCar * 10.f), 1.f) : 1.f;
        const float fSpeed = std::min(fWheel / 90.f, 1.f);
        const float fSlide = bGrounded ? Finite(std::fabs(m_pVehicleSDK->GetAverageLateralSlip())) : 0.f;
        // Wheels and car at 90 km/h without slip give 1 + 0.1, so with the default 61 s a car is
        // fully dirty after about 55 s. A slip of 0.3 adds 0.9 and shortens that to about 30 s.
        m_fDirtRatio += context.GetTime() * (fSpeed + fSpin + 3.f * fSlide) / fDirtTime;
    }
    m_fDirtRatio = std::min(m_fDirtRatio, 1.f);
    m_fDamageRatio = std::min(m_fDamageRatio, 1.f);
    if (m_bDebugVehicle) {
        Graphics::RenderUtils::Printf2D(20.f, 300.f, Graphics::O_WHITE, 1.f, "m_fDamageRatio = %.2f", m_fDamageRatio);
        Graphics::RenderUtils::Printf2D(20.f, 320.f, Graphics::O_WHITE, 1.f, "m_fDirtRatio = %.2f", m_fDirtRatio);
    }
}

void QorVehicle::SetSideLifeRatios(float fLeft, float fRight, float fRear, float fFront)
{
    // The array is ordered right, left, front, rear, unlike the parameters. The comparison is made
    // before the base class receives the new values, while the array still holds the old ones.
    const bool bChanged = m_afSideLifeRatios[0] != fRight || m_afSideLifeRatios[1] != fLeft ||
                          m_afSideLifeRatios[2] != fFront || m_afSideLifeRatios[3] != fRear;
    Va2Vehicle::SetSideLifeRatios(fLeft, fRight, fRear, fFront);
    const auto* pHud = dynamic_cast<const QorHUD*>(Va2BaseHUD::s_pInstance);
    // The schematic is shown only for a real change, and only when the HUD follows this car; a hit
    // on another car must not bring it up.
    if (bChanged && pHud && m_pRaceStats && static_cast<const Va2VehicleRaceStats*>(pHud->GetFollowedStats()) == m_pRaceStats)
        QorHUD::ShowCarSchematic(nullptr, QorHUD::IsOptionOn(eHudOptionItemDamages));
}

// Turns a contact into damage, sound and callbacks. Impacts add damage by strength, sustained
// contacts by time, and other kinds only set the contact flag.
void QorVehicle::OnCollisionGameplay(const GameServices::CollisionInfo& info)
{
    if (IsReplayPlaying())
        return; // the recording gives both ratios; replayed contacts are not new hits
    // m_bContact lets one contact through; later ones are ignored until the flag is cleared.
    // UpdateLanding sets the same flag, so a landing also holds back contacts that follow it.
    if (!m_pRigidBody || m_pRigidBody->GetKinematic() || !info.pContacts || info.uContactCount == 0 || m_bContact)
        return;
    // Set before the other actor is checked, so a contact without a partner or with the car itself
    // counts as touching too. CheckUpsideDown and CheckStuck depend on this flag.
    m_bContact = true;
    if (!info.pOtherActor || info.pOtherActor == GetOwner())
        return;
    // Impact speed: the speed along the contact normal that the hit took out of the car.
    const Physics::PhysicActor* pSelf = info.pPhysicActor ? info.pPhysicActor : m_pRigidBody->GetPhysicActor(0);
    const float fMass = pSelf ? pSelf->GetMass() : 0.f;
    // Impulse divided by mass is a change of speed: 12000 N s on a 1200 kg car gives 10 m/s.
    // Without a body or with zero mass the impact is 0, which causes no damage.
    const float fImpact = fMass > 0.f ? Finite(std::fabs(info.fTotalImpulse) / fMass) : 0.f;
    const Math::Vector3 contactPoint = info.pContacts[0].position;
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;

    if (info.iKind == GameServices::CollisionInfo::kImpact) {
        // A static object never counts as light, whatever mass is reported for it. The result only
        // selects the sound.
        const bool bLight = info.bOtherIsDynamic && info.fOtherMass <= kLightObjectMass;
        if (m_pSpinLimiter)
            m_pSpinLimiter->Trigger(fImpact);
        // Touches of 1 m/s or less leave the damage and its time stamp alone, but the spin
        // limiter, the sound and the callbacks still get them.
        if (fImpact > 1.f) {
            m_fDamageRatio += std::min(fImpact * kDamagePerImpactSpeed, kMaxDamagePerImpact);
            m_fLastDamageTime = pContext ? static_cast<float>(pContext->GetClock()) : 0.f;
        }
        if (m_pSnd) {
            // A hit of 7 m/s gives an intensity of 0.2, or 0.1 with the half-sound flag; 35 m/s
            // and above play at full volume before that halving.
            float fIntensity = std::clamp(fImpact / kImpactSoundDivisor, 0.f, 1.f);
            if (info.uFlags & kHalfSoundFlag)
                fIntensity *= 0.5f;
            m_pSnd->PlayImpact(bLight ? 3 : 0, contactPoint, fIntensity);
        }
        InvokeImpactCallbacks(fImpact);
    } else if (info.iKind == GameServices::CollisionInfo::kSustained) {
        // Resting against something does no harm: the car must move at 5 km/h or more. Scraping
        // then costs 0.05 per second of frame time.
        if (GetAbsForwardSpeed() * 3.6f >= kMinScrapeDamageSpeed && pContext)
            m_fDamageRatio += pContext->GetTime() * kScrapeDamagePerSecond;
    }
    m_fDamageRatio = std::min(m_fDamageRatio, 1.f);
}

void QorVehicle::InvokeImpactCallbacks(float fStrength)
{
    // by index and checked each time: a callback may remove itself (or another) meanwhile
    for (size_t i = 0; i < m_impactCallbacks.size(); ++i) {
        ImpactCallback* pCallback = m_impactCallbacks[i].get();
        pCallback->Invoke(fStrength);
        // Example: of A, B and C, B removes itself at index 1. C now stands there, so the index
        // steps back and the loop's increment returns to 1. At index 0 the unsigned value wraps
        // round and the increment brings it back to 0. The old pointer is only compared here,
        // never used.
        if (i < m_impactCallbacks.size() && m_impactCallbacks[i].get() != pCallback)
            --i; // this entry went; the next one moved into its place
    }
}

void QorVehicle::UpdateVegetationImpacts()
{
    if (GetControl().GetIntValue() == Va2ControlKind::Network || m_bGhost)
        return; // the plants break under the cars that really drive here
    Game::GenericInstanceSpawner* pSpawner = Game::GenericInstanceSpawner::GetInstance();
    Physics::PhysicActor* pChassis = m_pRigidBody ? m_pRigidBody->GetPhysicActor(0) : nullptr;
    const Physics::ShapeDesc* pShape = pChassis ? pChassis->GetShape(0) : nullptr;
    // The search needs the box dimensions of the first chassis shape, so a chassis of another
    // shape type breaks no plants.
    if (!pSpawner || !pShape || pShape->type != Physics::ShapeType::Box)
        return;
    Math::Vector3 direction = pChassis->GetLinearVelocity();
    // A car standing still has no direction to normalise; +Y is used so the effect matrix stays
    // valid.
    direction = direction.LengthSquared() > 0.f ? direction.Normalized() : Math::Vector3{0.f, 1.f, 0.f};
    Game::OrientedBox box;
    box.pose = GetOwner()->GetWorldTransform();
    // The shape's offset is moved into the world through the car's transform while the pose still
    // has the car's own translation. The box keeps the car's orientation.
    box.pose.translation = box.pose.TransformPoint(pShape->localPose.translation);
    box.halfExtents = pShape->dimensions * 0.5f;
    for (Game::GenericInstance* pPlant : pSpawner->GetInstancesInOBB(box, 0.9f, true)) {
        pPlant->uDisplay = 0;
        Math::Matrix34 effectMatrix = RotationYTo(direction);
        effectMatrix.translation = pPlant->position;
        // Full power is reached at 40 km/h; 20 km/h gives 0.5.
        const float fPower = std::clamp(GetSpeedKmhForEffects() * 0.025f, 0.f, 1.f);
        // Two slots are used in turn, so the effects of two plants can play together and a third
        // stops the older one.
        StrongPtr<Graphics::HHParticleEffectInstance>& pSlot = m_apEffectSlots[kVegetationSlots + m_uVegetationSlotToggle];
        if (pSlot)
            pSlot->Stop();
        pSlot = nullptr;
        if (const int iEffect = VegetationEffect(pPlant->iParticleEffect); iEffect >= 0) {
            // the effect matrix is a world placement: express it under the car
            const Math::Matrix34 local =
                Math::Matrix34Multiply(GetOwner()->GetWorldTransform().InverseRigid(), effectMatrix);
            // StartOnCar multiplies by the car's transform again if there is no scene node, which
            // cancels the inverse above and gives back the plant's position.
            pSlot = StartOnCar(GetOwner(), local, iEffect);
        }
        if (pSlot) {
            pSlot->SetAttribute("Power", fPower);
            pSlot->SetAttribute("AmountOfParticles", 1.f);
            pSlot->SetAttribute("Amount", 1.f);
            // Flipped only when an effect really started, so a plant without one does not use up a
            // turn.
            m_uVegetationSlotToggle ^= 1;
        }
        const float fSpeedKmh = GetAbsForwardSpeed() * 3.6f;
        // Each plant hit slows the car against its motion by a hundredth of its km/h figure in
        // m/s: at 72 km/h, 0.72 m/s out of 20. VelocityChange makes this independent of the car's
        // mass.
        if (m_pVehicleSDK && fSpeedKmh != 0.f) {
            const Math::Vector3 velocity = GetLinearVelocity();
            if (velocity.LengthSquared() > 0.f)
                pChassis->AddForce(velocity.Normalized() * (-fSpeedKmh / 100.f), Physics::ForceMode::VelocityChange);
        }
        if (m_pSnd) {
            const Math::Vector3 toPlant =
                pPlant->position.LengthSquared() > 0.f ? pPlant->position.Normalized() : Math::Vector3();
            const float fEnergy = std::fabs(pChassis->GetLinearVelocity().Dot(toPlant));
            m_pSnd->PlayImpact(1, pPlant->position, std::min(fEnergy / kImpactSoundDivisor, 0.9f));
        }
    }
}

void QorVehicle::UpdateScrapeSparks()
{
    if (!m_pVehicleSDK || GetAbsForwardSpeed() * 3.6f <= kMinSparkSpeed)
        return;
    // Needs both a tarmac contact and a measurable scrape; the negated comparison also rejects a
    // NaN amount.
    if (!(m_pVehicleSDK->m_groundContact.uMaterialMask & kTarmacFlag) ||
        !(m_pVehicleSDK->m_fGroundScrapeAmount > kMinScrapeAmount))
        return;
    StrongPtr<Graphics::HHParticleEffectInstance>& pSlot = m_apEffectSlots[kSparkSlots + m_uSparkSlotToggle];
    if (pSlot)
        pSlot->Stop();
    Math::Matrix34 local;
    local.translation = m_pVehicleSDK->m_vGroundScrapePoint;
    pSlot = StartOnCar(GetOwner(), local, QorVehicleFxPoolEffect::IMPACT_SPARKS);
    // The slot reference was bound before this flip, so the new effect stays in the slot just
    // chosen and the next call takes the other one.
    m_uSparkSlotToggle ^= 1;
    // The start time is stamped only when scraping begins; renewing it on each call would make the
    // scrape look as if it had just started.
    if (m_pSnd && !m_pSnd->m_bScraping) {
        const Game::GameContext* pContext = Game::GameContext::s_pInstance;
        m_pSnd->m_fScrapeStartTime = pContext ? static_cast<float>(pContext->GetClock()) : 0.f;
        m_pSnd->m_bScraping = true;
    }
}

// Detects wheels touching down by comparing this frame with the last, so it has to run once per
// frame. While the body is kinematic the remembered values are left as they are.
void QorVehicle::UpdateLanding()
{
    if (!m_pRigidBody || m_pRigidBody->GetKinematic() || !m_pVehicleSDK)
        return;
    uint32_t uGrounded = 0;
    for (const Va2PhysicWheel* pWheel : m_pVehicleSDK->m_apWheels)
        if (pWheel && !pWheel->m_stepResults.isInAir)
            ++uGrounded;
    const bool bGrounded = IsAnyWheelOnGround();
    // Going from two wheels to three counts as a landing as well, while going from four to three
    // does not.
    if ((!m_bWheelsGroundedLastFrame && bGrounded) || uGrounded > m_uWheelsGroundedCountLastFrame) {
        m_bContact = true;
        if (m_pSnd) {
            const Physics::PhysicActor* pChassis = m_pRigidBody->GetPhysicActor(0);
            // The sound is driven by the vertical speed alone, so fast driving on the flat does
            // not make a landing louder.
            m_pSnd->PlayPlateHit(pChassis ? std::fabs(pChassis->GetLinearVelocity().z) : 0.f);
        }
    }
    // Stored after the comparison, which needs the previous frame's values. CheckUpsideDown also
    // reads the grounded flag.
    m_bWheelsGroundedLastFrame = bGrounded;
    m_uWheelsGroundedCountLastFrame = uGrounded;
}
