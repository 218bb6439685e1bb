// The surface effects that do not come from the road: the splash of a water crossing (with
// the drag and the washing that water brings), the smoke of a worn engine, and the sparks
// and debris of the body hitting or scraping an obstacle.
#include <algorithm>
#include <cmath>

#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/core/Clock.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"

using namespace Brenmor;
using Math::Vector3;
using Math::Vector4;

namespace {

float Clamp(float x, float a, float b) { return std::min(std::max(x, a), b); }

// The other object's material kind from its physical-material flags: wood, else rock, else metal.
enum MaterialKind : int { KIND_NONE = -1, KIND_WOOD = 0, KIND_ROCK = 1, KIND_METAL = 2 };
MaterialKind KindOf(uint32_t uFlags)
{
    if (uFlags & 0x80u)
        return KIND_WOOD;
    if (uFlags & 0x40u)
        return KIND_ROCK;
    if (uFlags & 0x100u)
        return KIND_METAL;
    return KIND_NONE;
}

constexpr float kScrapeSoundHold = 0.15f; // s the scrape sound outlives the last scraping contact

} // namespace

void QorVehicleSurfaceFx::UpdateWaterCrossing(Game::GameContext& context)
{
    QorVehicle* pCar = m_pVehicle;
    if (!pCar)
        return;
    const bool bInWater = pCar->m_bInWater;
    if (bInWater) {
        if (!pCar->m_bWasInWater && !GetEmitter(kSlotWater))
            StartEmitter(kSlotWater, Vector3(), 0.f, 0.f, 0.f, kEffectRiver);
        UpdateWaterSplash();
        // drag: the water takes speed from the car against its motion
        const float fSpeedKmh = pCar->GetSpeedKmhForEffects();
        Physics::PhysicActor* pBody = pCar->m_pRigidBody ? pCar->m_pRigidBody->GetPhysicActor(0) : nullptr;
        if (pBody && m_pVehicleSDK && m_pVehicleSDK->GetForwardSpeed() != 0.f && m_pVehicleSDK->m_pChassis) {
            const Vector3 v = m_pVehicleSDK->m_pChassis->GetLinearVelocity();
            if (v.LengthSquared() > 0.f)
                pBody->AddForce((v * -1.f).Normalized() * (fSpeedKmh / 500.f), Physics::ForceMode::VelocityChange);
        }
        // washing: half the full coat per second at top speed, nothing at a standstill
        const float fTop = pCar->GetTopSpeedKmh();
        if (fTop > 0.f) {
            const float fWashed = context.GetTime() * 0.5f * fSpeedKmh / fTop;
            // clamp: the dirt ratio is a 0..1 coat, never below clean
            pCar->m_fDirtRatio = Clamp(pCar->m_fDirtRatio - fWashed, 0.f, 1.f);
        }
    } else if (pCar->m_bWasInWater) {
        StopEmitter(kSlotWater);
    }
    for (Va2SkidMarks* pMarks : m_apSkidMarks)
        if (pMarks)
            pMarks->m_bSuppressed = bInWater;
    pCar->m_bWasInWater = bInWater;
    if (m_pVehicleSDK)
        m_pVehicleSDK->m_bAquaplaning = bInWater;
    // the car sound hears the water from the frame the car enters it to the frame it leaves
    if (QorVehicleSnd* pSnd = pCar->m_pSnd)
        pSnd->m_bInWater = bInWater;
}

void QorVehicleSurfaceFx::UpdateWaterSplash()
{
    if (!GetEmitter(kSlotWater) || !m_pVehicle)
        return;
    const float v = m_fSpeedKmh;
    const float p = Clamp(v * 0.02f, 0.f, 1.25f);
    float fLeft = p * m_fAmountFactor;
    float fRight = p * m_fAmountFactor;
    const bool bAllDown = !IsWheelInAir(FL) && !IsWheelInAir(FR) && !IsWheelInAir(RL) && !IsWheelInAir(RR);
    const Vector3& V = m_vVelocityDir;
    const Vector3& F = m_vForwardDir;
    const float fCross = F.y * V.x - V.y * F.x;
    const float fAlign = std::fabs(V.Dot(F));
    const float a = m_fAverageLateralSlip;
    if (bAllDown && a >= m_tuning.fDriftMinAverageSlip && fAlign <= m_tuning.fDriftMaxAlignment) {
        if (fCross > m_tuning.fDriftSideThreshold) {
            fRight = Clamp(a, 0.f, 0.75f);
            fLeft = Clamp(2.f * a, 0.f, 1.25f);
        } else if (fCross < -m_tuning.fDriftSideThreshold) {
            fLeft = Clamp(a, 0.f, 0.75f);
            fRight = Clamp(2.f * a, 0.f, 1.25f);
        }
    }
    SetFloatAttribute(kSlotWater, ATTR_LEFT_POWER, fLeft);
    SetFloatAttribute(kSlotWater, ATTR_RIGHT_POWER, fRight);
    SetFloatAttribute(kSlotWater, ATTR_SPEED_SIMULATION, Clamp(v * 0.1f, 1.f, 10.f));
    const float fDirection = m_pVehicleSDK && m_pVehicleSDK->GetForwardSpeed() < 0.f ? -1.f : 1.f;
    SetFloatAttribute(kSlotWater, ATTR_DIRECTION, fDirection);
    SetColorAttribute(kSlotWater, ATTR_CUSTOM_COLOR, m_pVehicle->m_vWaterColor);
}

void QorVehicleSurfaceFx::UpdateEngineSmoke()
{
    const int iLevel = m_iEngineWearLevel;
    if (iLevel <= 0 || iLevel > 3) {
        StopEmitter(kSlotEngineSmoke);
        return;
    }
    if (!GetEmitter(kSlotEngineSmoke)) {
        // the emitter is placed in the car's frame: between the front wheels' places in the car
        // (their world positions would put the smoke as far from the car as the car is from
        // the world's origin)
        const auto Place = [this](int w) {
            const Va2PhysicWheel* pWheel = m_apWheels[w];
            return pWheel && pWheel->GetOwner() ? pWheel->GetOwner()->GetLocalTransform().translation : Vector3();
        };
        const Vector3 qFL = Place(FL);
        const Vector3 qFR = Place(FR);
        StartEmitter(kSlotEngineSmoke, (qFL + qFR) * 0.5f + Vector3(0.f, -0.6f, 0.3f), 0.f, 0.f, 0.f,
                     kEffectMotorSmoke);
    }
    if (!GetEmitter(kSlotEngineSmoke))
        return;
    struct Level {
        float fColor, fAlpha, fAmount;
    };
    static constexpr Level kLevels[3] = {{0.8f, 0.25f, 0.3f}, {0.2f, 0.5f, 0.5f}, {0.f, 0.75f, 1.f}};
    const Level& level = kLevels[iLevel - 1];
    const float fFade = Clamp(1.f - m_fSpeedKmh * 0.025f, 0.f, 1.f); // none from 40 km/h
    SetColorAttribute(kSlotEngineSmoke, ATTR_CUSTOM_COLOR,
                      Vector4(level.fColor, level.fColor, level.fColor, fFade * level.fAlpha));
    SetFloatAttribute(kSlotEngineSmoke, ATTR_AMOUNT, m_fAmountFactor * level.fAmount);
}

void QorVehicleSurfaceFx::OnCollisionGameplay(const GameServices::CollisionInfo& info)
{
    if (!info.pContacts || !info.pOtherActor || info.pOtherActor == GetOwner())
        return;
    HandleCollision(info);
}

void QorVehicleSurfaceFx::HandleCollision(const GameServices::CollisionInfo& info)
{
    GameServices::Actor* pOwner = GetOwner();
    if (!pOwner || !info.pContacts)
        return;
    float h = 0.f;
    if (const GameServices::RigidBody* pBody = m_pVehicle ? m_pVehicle->m_pRigidBody : nullptr)
        if (const Physics::ShapeDesc* pShape = pBody->GetPhysicShape(0))
            h = pShape->dimensions.z * 0.5f;
    const Vector3 local = Math::PointTransform(info.pContacts->position, pOwner->GetWorldTransform().InverseRigid());
    const float z = local.z > h ? local.z * 0.5f : local.z;
    const MaterialKind eKind = KindOf(info.uFlags);
    if (eKind == KIND_NONE || !local.IsValid())
        return;
    if (info.iKind & GameServices::CollisionInfo::kImpact)
        StartImpactEmitter(Vector3(local.x, local.y, z), eKind);
    if (info.iKind & GameServices::CollisionInfo::kSustained)
        UpdateScrapeEmitter(Vector3(local.x, 0.f, z), eKind);
}

void QorVehicleSurfaceFx::StartImpactEmitter(const Vector3& position, int iKind)
{
    if (!m_pFxPool || !GetOwner())
        return;
    Math::Matrix34 m = Math::AngleAxis(Vector3(0.f, -1.f, 0.f), m_vVelocityDir).Apply(Math::Matrix34());
    m.translation = position;
    // the earlier impact plays out on its own; the slot follows the latest
    m_apEmitters[kSlotImpact] = m_pFxPool->Acquire(GetOwner()->GetNode(), m, QorVehicleFxPool::MakeEffect(kEffectImpact));
    SetCollisionAttributes(kSlotImpact, iKind);
}

void QorVehicleSurfaceFx::UpdateScrapeEmitter(const Vector3& position, int iKind)
{
    m_bScrapeThisFrame = true;
    if (!GetEmitter(kSlotScrape))
        StartEmitter(kSlotScrape, position, 0.f, 0.f, 0.f, kEffectFrictions);
    SetCollisionAttributes(kSlotScrape, iKind);
    QorVehicleSnd* pSnd = m_pVehicle ? m_pVehicle->m_pSnd : nullptr;
    if (pSnd && !pSnd->m_bScraping) {
        pSnd->m_fScrapeStartTime = Core::GetClock()->GetCurrentClock();
        pSnd->m_bScraping = true;
    }
}

void QorVehicleSurfaceFx::SetCollisionAttributes(int iSlot, int iKind)
{
    if (!GetEmitter(iSlot))
        return;
    const float v = m_fSpeedKmh;
    const float fPower = iSlot == kSlotImpact ? Clamp(v * 0.5f, 0.f, 1.f) : (v < 10.f ? 0.f : Clamp(v * 0.02f, 0.f, 1.f));
    const float fKind = v > 5.f ? Clamp(v * 0.02f, 0.f, 1.f) * m_fAmountFactor : 0.f;
    SetFloatAttribute(iSlot, ATTR_POWER, fPower);
    SetFloatAttribute(iSlot, ATTR_IS_WOOD, iKind == KIND_WOOD ? fKind : 0.f);
    SetFloatAttribute(iSlot, ATTR_IS_ROCK, iKind == KIND_ROCK ? fKind : 0.f);
    SetFloatAttribute(iSlot, ATTR_IS_METAL, iKind == KIND_METAL ? fKind : 0.f);
    SetFloatAttribute(iSlot, ATTR_DIRECTION, -m_afWheelGroundSpeed[FL]);
}

void QorVehicleSurfaceFx::EndScrapeFrame()
{
    if (!m_bScrapeThisFrame) {
        QorVehicleSnd* pSnd = m_pVehicle ? m_pVehicle->m_pSnd : nullptr;
        if (pSnd && Core::GetClock()->GetCurrentClock() - pSnd->m_fScrapeStartTime > kScrapeSoundHold)
            pSnd->m_bScraping = false;
        StopEmitter(kSlotScrape);
    }
    m_bScrapeLastFrame = m_bScrapeThisFrame;
    m_bScrapeThisFrame = false;
}
