/*
 * Turns a car's motion and the ground under its wheels into particle effects, which it borrows
 * from a shared pool and holds in 36 slots. Start finds the pool and the wheels and lays out the
 * emitter places; until that succeeds m_bLaidOut stays false and Manage runs no rule. Each frame
 * Manage refreshes the inputs, classifies the ground per wheel and then calls the rules in a fixed
 * order. Pool instances can pass to another car, so a slot's instance is fed or stopped only while
 * it still runs under this car's node. Layout vectors are in car space, with y forward and z up.
 */
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"

#include <algorithm>
#include <cmath>

#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/ParticleEffects.h"
#include "platform/render/RenderUtils.h"
#include "platform/render/WeatherRenderer.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"

using namespace Brenmor;
using Graphics::HHParticleEffectInstance;
using Math::Vector3;
using Math::Vector4;

QMU_IMPLEMENT_TYPE(QorVehicleSurfaceFx, "QorVehicleSurfaceFx", GameServices::Component)

namespace {

// The slip arrays hold FL, RL, FR, RR: where each wheel index's value sits.
constexpr int kSlipIndex[4] = {0, 2, 1, 3};

Math::Matrix34 RotationAbout(const Vector3& axis, float fAngle)
{
    return Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fAngle, axis));
}

} // namespace

// Indexed by Attribute, so the order must match that enum: ATTR_DIRECTION is 2 and entry 2 is
// "Direction". A name added to one has to go to the same place in the other.
const char* const QorVehicleSurfaceFx::kAttributeNames[kAttributeCount] = {
    "Power",           "SpeedEditor", "Direction", "AmountOfParticles", "WetAndDryBalance", "CustomColor",
    "LeftRightAttribute", "IsGrass",  "GrassColor", "WorldSimulation",  "LeftPower",        "RightPower",
    "SpeedSimulation", "IsWood",      "IsRock",    "IsMetal"};

QorVehicleSurfaceFx::QorVehicleSurfaceFx(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    // Every emitter slot gets its own set of attribute slots, because each set belongs to the
    // instance that its emitter slot holds at the time.
    for (auto& aSlots : m_aAttributeSlots)
        for (int i = 0; i < kAttributeCount; ++i)
            aSlots[i] = Graphics::HHParticleAttributeSlot(kAttributeNames[i]);
    ResetState();
}

QorVehicleSurfaceFx::~QorVehicleSurfaceFx()
{
    ResetState();
}

void QorVehicleSurfaceFx::RegisterMembers()
{
    using C = QorVehicleSurfaceFx;
    Core::MemberTable<C> t;
    // The table is filled once; a later call finds it already registered and leaves.
    if (!t.IsNew())
        return;
    t.Accessor("Culling Box Dimensions", &C::GetCullingDimensions, &C::SetCullingDimensions);
    t.Accessor("Culling Box Center", &C::GetCullingCenter, &C::SetCullingCenter);
    t.Field("Draw Box", &C::m_bDrawBox, Core::MEMBER_FLAG_CATEGORY);
}

int QorVehicleSurfaceFx::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A non-zero status from the base class ends the set-up before callbacks are registered or
    // components looked up.
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_COLLISION_GAMEPLAY);
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    GameServices::Actor* pActor = GetOwner();
    // Each of these three may be null on an actor without that component; the code that uses them
    // tests for it.
    m_pVehicle = GameServices::GetComponent<QorVehicle>(pActor);
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(pActor);
    m_pWearAndTear = GameServices::GetComponent<QorWearAndTearManager>(pActor);
    return 0;
}

int QorVehicleSurfaceFx::Start(Game::GameContext&)
{
    if (int iStatus = Start()) // the recorded element first
        return iStatus;
    // Must come before the pool test, since ResetState is what fetches the pool pointer. It also
    // clears m_bLaidOut, so both error returns below leave the rules off.
    ResetState();
    if (!m_pFxPool) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSurfaceFx::Start", "No vehicle effect pool: surface effects off");
        return 0x10000;
    }
    // The layout reads wheel radius and position, so the wheels have to be found first.
    if (int iStatus = FindWheels())
        return iStatus;
    ComputeEmitterLayout();
    // Skid marks follow the order of the drive train's own wheel list, not that of m_apWheels.
    // Without a drive train the pointers keep their earlier values.
    if (m_pVehicleSDK)
        for (int i = 0; i < 4; ++i) {
            Va2PhysicWheel* pWheel = m_pVehicleSDK->m_apWheels[i];
            m_apSkidMarks[i] = GameServices::GetComponent<Va2SkidMarks>(pWheel ? pWheel->GetOwner() : nullptr);
        }
    return 0;
}

int QorVehicleSurfaceFx::Stop(Game::GameContext&)
{
    return QorReplayableElement::Stop(); // unregisters the recorded element
}

// Also run by the constructor and destructor, so it has to cope with a missing pool, owner or
// node. Snapshot mode, the amount factor and the culling box settings are not touched and survive
// a reset.
void QorVehicleSurfaceFx::ResetState()
{
    m_bEnabled = true;
    m_bLaidOut = false;
    // Only this car's effects stop: another car's smoke keeps running through our reset.
    for (int i = 0; i < kEmitterCount; ++i)
        StopEmitter(i);
    m_pFxPool = QorVehicleFxPool::s_pInstance;
    // Catches instances that still hang under the car's node although no slot holds them any more.
    if (m_pFxPool && GetOwner() && GetOwner()->GetNode())
        m_pFxPool->StopAllUnder(GetOwner()->GetNode());

    for (Va2PhysicWheel*& pWheel : m_apWheels)
        pWheel = nullptr;
    m_fLateralOffset = 0.f;
    m_fGroundOffset = 0.f;
    m_bAnyWheelOnGround = false;
    m_bMaterialDiffers = false;
    std::fill(std::begin(m_afWheelGroundSpeed), std::end(m_afWheelGroundSpeed), 0.f);
    m_uMaterialWord = 0;
    m_fSpeedKmh = 0.f;
    m_fSimulationValue = 0.f;
    m_fReservedValue = 0.f;
    std::fill(std::begin(m_afLateralSlip), std::end(m_afLateralSlip), 0.f);
    m_fMeanLateralSlip = 0.f;
    std::fill(std::begin(m_afLongitudinalSlip), std::end(m_afLongitudinalSlip), 0.f);
    m_vVelocityDir = Vector3();
    m_vForwardDir = Vector3(0.f, 1.f, 0.f);
    m_fAverageLateralSlip = 0.f;
    m_bBraking = false;
    m_iEngineWearLevel = 0;

    for (int i = 0; i < 4; ++i) {
        m_avWheelPos[i] = Vector3();
        m_avGroundAnchor[i] = Vector3();
    }
    m_vLeftMid = m_vRightMid = m_vCentre = m_vRearMid = m_vFrontMid = m_vFrontWheelsMid = Vector3();
    m_vGroundDrop = m_vBrakeOffset = m_vLeftSprayOffset = m_vRightSprayOffset = Vector3();
    m_vRearTrailOffset = m_vFrontTrailOffset = m_vMudTrailOffset = Vector3();
    m_fSprayYaw = 0.f;
    // Only the two colours of the tuning are cleared; its numbers stay until the next layout
    // writes them again, and no rule runs before that.
    m_tuning.vDustColor = Vector3();
    m_tuning.vSnowColor = Vector3();
    m_bDriftTurnLeft = m_bDriftTurnRight = m_bDriftTurnEnding = false;
    m_fDriftTurnFadeTime = 0.f;
    m_bScrapeThisFrame = m_bScrapeLastFrame = false;
}

// With a car and a drive train, each wheel is placed by the axle and side it reports, so the order
// of the list does not matter. Otherwise the wheels come from child actors named after the tyre
// positions.
int QorVehicleSurfaceFx::FindWheels()
{
    if (m_pVehicle && m_pVehicleSDK) {
        if (!m_pVehicle->m_pVehicleSDK) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSurfaceFx::FindWheels", "The car has no drive train");
            return 0x10000;
        }
        for (Va2PhysicWheel* pWheel : m_pVehicleSDK->m_apWheels) {
            if (!pWheel)
                continue;
            const int iAxle = pWheel->m_iRearAxle;
            const int iSide = pWheel->m_iRightSide;
            // The value 2 means not set yet. Going on would leave the wheel unplaced, so the
            // search fails here with a message of its own.
            if (iAxle == 2 || iSide == 2) {
                QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSurfaceFx::FindWheels",
                           "A wheel does not know its axle or side yet");
                return 0x10000;
            }
            if (iAxle == 0 && iSide == 0)
                m_apWheels[FL] = pWheel;
            else if (iAxle == 0 && iSide == 1)
                m_apWheels[FR] = pWheel;
            else if (iAxle == 1 && iSide == 0)
                m_apWheels[RL] = pWheel;
            else if (iAxle == 1 && iSide == 1)
                m_apWheels[RR] = pWheel;
        }
    } else if (GameServices::Actor* pActor = GetOwner()) {
        for (int i = 0; i < 4; ++i) {
            // The loop index serves both as tyre position and as wheel index, so QorTyrePosition
            // must number its values FL, FR, RL, RR.
            const QorTyrePosition position(i);
            GameServices::Actor* pChild = pActor->FindChild(StringId(position.GetName()));
            m_apWheels[i] = GameServices::GetComponent<Va2PhysicWheel>(pChild);
        }
    }
    // Catches an empty list entry or a missing child. It also catches two wheels reporting the
    // same corner: the later one overwrites the earlier, and another corner stays null.
    for (const Va2PhysicWheel* pWheel : m_apWheels)
        if (!pWheel) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSurfaceFx::FindWheels", "The car's four wheels are not all found");
            return 0x10000;
        }
    return 0;
}

// Works from m_apWheels, so FindWheels must have run. Anchors are the wheel centres dropped to the
// ground and shifted sideways by a. With left wheels at x -0.8, right wheels at 0.8 and a radius
// of 0.35, the left anchors lie at x -0.63 and the right ones at 0.63, all 0.35 below the wheel
// centres.
void QorVehicleSurfaceFx::ComputeEmitterLayout()
{
    const float a = 0.17f;
    m_fLateralOffset = a;
    // The front-left radius stands for all four wheels. The sign is negative because z points up
    // and the ground lies below the wheel centre.
    m_fGroundOffset = m_apWheels[FL] ? -m_apWheels[FL]->GetWheelRadius() : 0.f;
    const float g = m_fGroundOffset;
    for (int i = 0; i < 4; ++i) {
        const GameServices::Actor* pWheelActor = m_apWheels[i] ? m_apWheels[i]->GetOwner() : nullptr;
        // car space: the wheel actors are the car actor's children
        m_avWheelPos[i] = pWheelActor ? pWheelActor->GetLocalTransform().translation : Vector3();
    }
    m_avGroundAnchor[FL] = m_avWheelPos[FL] + Vector3(a, 0.f, g);
    m_avGroundAnchor[RL] = m_avWheelPos[RL] + Vector3(a, 0.f, g);
    m_avGroundAnchor[FR] = m_avWheelPos[FR] + Vector3(-a, 0.f, g);
    m_avGroundAnchor[RR] = m_avWheelPos[RR] + Vector3(-a, 0.f, g);
    // The shift by a is taken back here, so the side midpoints lie under the wheel centres again:
    // -0.63 - 0.17 = -0.8.
    m_vLeftMid = (m_avGroundAnchor[FL] + m_avGroundAnchor[RL]) * 0.5f + Vector3(-a, 0.f, 0.f);
    m_vRightMid = (m_avGroundAnchor[FR] + m_avGroundAnchor[RR]) * 0.5f + Vector3(a, 0.f, 0.f);
    m_vCentre = (m_vLeftMid + m_vRightMid) * 0.5f;
    m_vRearMid = (m_avGroundAnchor[RL] + m_avGroundAnchor[RR]) * 0.5f;
    m_vFrontMid = (m_avGroundAnchor[FL] + m_avGroundAnchor[FR]) * 0.5f;
    m_vFrontWheelsMid = (m_avWheelPos[FL] + m_avWheelPos[FR]) * 0.5f;

    m_vGroundDrop = Vector3(0.f, 0.f, g);
    m_vBrakeOffset = Vector3(1.5f * a, 0.f, 0.f);
    m_vLeftSprayOffset = Vector3(0.5f * a, 0.f, g);
    m_vRightSprayOffset = Vector3(-0.5f * a, 0.f, g);
    m_fSprayYaw = 0.05f;
    m_vRearTrailOffset = Vector3(0.f, 1.4f, 0.25f);
    m_vFrontTrailOffset = Vector3(0.f, -2.f, 0.25f);
    m_vMudTrailOffset = Vector3(0.f, 0.f, 0.15f);

    // Units differ between fields: vehicle speeds are in km/h but wheel speed scales in m/s, so 20
    // in the latter is 72 km/h.
    Tuning& t = m_tuning;
    t.fAccelSmokeTopSpeedKmh = 50.f;
    t.fAccelSmokeWheelSpeedScale = 20.f;
    t.fBrakeSmokeMinSpeedKmh = 5.f;
    t.fBrakeSmokeFrontSlip = 0.5f;
    t.fBrakeSmokeRearSlip = 0.15f;
    t.fDriftMinSpeedKmh = 10.f;
    t.fDriftSmokeSpeedScale = 100.f;
    // Compared with the cosine of the angle between travel and nose: 0.98 is about 11.5 degrees,
    // so a smaller angle is no drift.
    t.fDriftMaxAlignment = 0.98f;
    t.fDriftMinAverageSlip = 0.4f;
    t.fDriftSideThreshold = 0.01f;
    t.fDriftSmokeMinLateralSlip = 0.3f;
    t.vDustColor = Vector3(0.27f, 0.23f, 0.19f);
    t.vSnowColor = Vector3(1.f, 1.f, 1.f);
    t.fFrontWheelSpeedScale = 20.f;
    t.fRearWheelSpeedScale = 25.f;
    t.fRearStoneWheelSpeedScale = 35.f;
    t.fLateralSlipGain = 0.5f;
    t.fLongitudinalSlipGain = 0.75f;
    t.fSpeedScale = 100.f;
    t.fFastSpeedOffset = 10.f;
    t.fFrontStoneFastOffset = 15.f;
    t.fRearStoneFastOffset = 20.f;
    t.fDustTrailGain = 1.4f;
    t.fDriftTurnSpeedScale = 50.f;
    t.fDriftTurnFastSpeedScale = 15.f;

    m_bDriftTurnLeft = m_bDriftTurnRight = m_bDriftTurnEnding = false;
    m_fDriftTurnFadeTime = 0.f;

    m_mCulling = Math::Matrix34::Identity();
    m_mCulling.translation = m_vCullingCenter;
    // The effects get this copy, so dimensions set between two layouts reach them only after the
    // next one, while the debug box shows them at once.
    m_vCullingShapeSize = m_vCullingDimensions;
    // Makes StartEmitter send the new size again, even to an instance that is already running.
    std::fill(std::begin(m_abCullingSizeSent), std::end(m_abCullingSizeSent), false);
    m_bLaidOut = true;
}

// Leaves all inputs as they were when the car or its drive train is missing.
void QorVehicleSurfaceFx::RefreshInputs()
{
    if (!m_pVehicle || !m_pVehicleSDK)
        return;
    m_bMaterialDiffers = m_uMaterialWord != m_pVehicleSDK->m_groundContact.uMaterialMask;
    m_bAnyWheelOnGround = m_pVehicle->IsAnyWheelOnGround();

    const Vehicle::PxVehicleDrive4W* pDrive = m_pVehicleSDK->m_pVehicle;
    for (int i = 0; i < 4; ++i) {
        const float fRadius = m_apWheels[i] ? m_apWheels[i]->GetWheelRadius() : 0.f;
        // Rotation speed in rad/s times radius in metres gives rim speed: 100 rad/s at 0.35 m is
        // 35 m/s. The drive must number its wheels as m_apWheels does.
        m_afWheelGroundSpeed[i] = pDrive ? pDrive->mWheelsDynData.getWheelRotationSpeed(i) * fRadius : 0.f;
    }
    m_fSpeedKmh = m_pVehicle->GetSpeedKmhForEffects();

    for (int i = 0; i < 4; ++i) {
        const Va2PhysicWheel* pWheel = m_apWheels[i];
        // The slip arrays swap the two middle wheels: FR, index 1, is stored at 2 and RL, index 2,
        // at 1.
        m_afLateralSlip[kSlipIndex[i]] = pWheel ? pWheel->m_stepResults.lateralSlip : 0.f;
        m_afLongitudinalSlip[kSlipIndex[i]] = pWheel ? pWheel->m_stepResults.longitudinalSlip : 0.f;
    }
    m_fMeanLateralSlip = (m_afLateralSlip[1] + m_afLateralSlip[0] + m_afLateralSlip[2] + m_afLateralSlip[3]) * 0.25f;

    m_vVelocityDir = m_pVehicle->GetLinearVelocity().Normalized();
    m_vForwardDir = m_pVehicle->GetForwardDirection().Normalized();
    // With all wheels off the ground the average counts as zero, not as whatever the drive train
    // reports.
    m_fAverageLateralSlip = m_bAnyWheelOnGround ? m_pVehicleSDK->GetAverageLateralSlip() : 0.f;
    m_bBraking = m_pVehicle->IsBrakePressed() || m_pVehicle->IsHandbrakePressed();

    // the first engine part (repair type 0); without one the level keeps its value
    if (const auto* pEngine = m_pWearAndTear ? m_pWearAndTear->FindFirstPartOfRepairType(0) : nullptr) {
        // A part with no life to use up counts as fully worn, which avoids a division by zero and
        // gives level 3. With 30 used of 50 the ratio is 0.6, level 2.
        const float r = pEngine->m_fLife > 0.f ? pEngine->m_fUsedLife / pEngine->m_fLife : 1.f;
        m_iEngineWearLevel = EngineWearLevel(r);
    }
}

int QorVehicleSurfaceFx::EngineWearLevel(float fUsedRatio)
{
    // The limits are exclusive: exactly 0.75 is still level 2.
    return fUsedRatio > 0.75f ? 3 : fUsedRatio > 0.5f ? 2 : fUsedRatio > 0.25f ? 1 : 0;
}

int QorVehicleSurfaceFx::Manage(Game::GameContext& context)
{
    // Drawn before the early return below, so the box is visible in edit mode and while the rules
    // are off.
    if (m_bDrawBox && GetOwner()) {
        const Math::Matrix34 box = GetOwner()->GetWorldTransform() * m_mCulling;
        Graphics::RenderUtils::AddWireOrientedBox(box, m_vCullingDimensions, Graphics::O_YELLOW, true);
    }
    if ((context.IsEditMode() && !m_bSnapshotMode) || !m_bEnabled || !m_bLaidOut)
        return 0;
    // In snapshot mode and during a replay the inputs are supplied from elsewhere; refreshing them
    // from the live car would overwrite them.
    if (!m_bSnapshotMode && !QorVehicle::IsReplayPlaying())
        RefreshInputs();
    // Has to precede the rules, which read its result. It takes the surface masks straight from
    // the wheels, so it runs in replays and snapshot mode too.
    ClassifyGround();

    UpdateAccelerationSmoke();
    UpdateBrakeSmoke();
    UpdateTarmacDriftSmoke();
    UpdateWetRoadSpray();
    StartOffroadSmoke();
    UpdateOffroadSmoke();
    StartRocks();
    UpdateRocks();
    StartDriftTurn();
    UpdateDriftTurn(context.GetTime());
    UpdateWaterCrossing(context);
    UpdateEngineSmoke();
    EndScrapeFrame();
    return 0;
}

// ---- Emitters ----

void QorVehicleSurfaceFx::StartEmitter(int iSlot, const Vector3& position, float fRotX, float fRotY, float fRotZ,
                                       int iEffect)
{
    if (iSlot < 0 || iSlot >= kEmitterCount || !position.IsValid() || iEffect < 0 ||
        iEffect >= QorVehicleFxPoolEffect::kEffectCount + 1)
        return;
    // Only the reference is dropped, without a Stop, because the instance may already run for
    // another car.
    if (m_apEmitters[iSlot] && !GetEmitter(iSlot))
        m_apEmitters[iSlot] = nullptr; // stopped from outside: this slot takes a new one
    // With eight cars the pool's few instances of an effect are often all running: a start
    // that can get none is refused before its placement is worked out.
    if (!m_apEmitters[iSlot] && m_pFxPool && GetOwner() && m_pFxPool->FindFree(iEffect)) {
        // Rotations are composed so that x acts first, then y, then z; angles close to zero are
        // skipped.
        Math::Matrix34 local;
        if (std::fabs(fRotX) > 0.00001f)
            local = RotationAbout(Vector3(1.f, 0.f, 0.f), fRotX) * local;
        if (std::fabs(fRotY) > 0.00001f)
            local = RotationAbout(Vector3(0.f, 1.f, 0.f), fRotY) * local;
        if (std::fabs(fRotZ) > 0.00001f)
            local = RotationAbout(Vector3(0.f, 0.f, 1.f), fRotZ) * local;
        // Set after the rotations, so that they turn the effect on the spot and do not swing its
        // position around the car's origin.
        local.translation = position;
        m_apEmitters[iSlot] = m_pFxPool->Acquire(GetOwner()->GetNode(), local, iEffect);
        // The new instance has not had this car's box size yet, whatever the slot held before.
        m_abCullingSizeSent[iSlot] = false;
    }
    // Kept outside the block above so that an instance already running also gets its size after a
    // new layout. Only these slots are sent an "InsideCulling" size.
    if (m_apEmitters[iSlot] && !m_abCullingSizeSent[iSlot] &&
        (iSlot == 17 || iSlot == 19 || iSlot == 20 || iSlot == 27 || iSlot == 28)) {
        m_apEmitters[iSlot]->SetShapeDimensions("InsideCulling", m_vCullingShapeSize);
        m_abCullingSizeSent[iSlot] = true;
    }
}

void QorVehicleSurfaceFx::StopHeldEmitter(int iSlot)
{
    // an instance another car took over after a pool-wide stop is not ours to stop
    if (HHParticleEffectInstance* p = GetEmitter(iSlot))
        p->Stop();
    // The reference goes even when the instance was not ours to stop, which frees the slot for a
    // new start.
    m_apEmitters[iSlot] = nullptr;
}

void QorVehicleSurfaceFx::StopAllEmitters()
{
    // The last index lies just below kSlotWater, the first of the four slots this leaves running,
    // so the two must change together.
    for (int i = 0; i <= 31; ++i)
        StopEmitter(i);
    m_bDriftTurnLeft = m_bDriftTurnRight = m_bDriftTurnEnding = false;
    m_fDriftTurnFadeTime = 0.f;
}

// The slot must be in range and filled, since the pointer is used without a test; GetEmitter and
// GetFeed check that first. Ownership is told by the parent node, and without a node of our own
// only the running state counts.
HHParticleEffectInstance* QorVehicleSurfaceFx::HeldEmitterIfOurs(int iSlot) const
{
    HHParticleEffectInstance* p = m_apEmitters[iSlot].Get();
    const Graphics::GraphNode* pNode = GetOwner() ? GetOwner()->GetNode() : nullptr;
    if (!p->Running() || (pNode && p->GetParentNode() != pNode))
        return nullptr;
    return p;
}

void QorVehicleSurfaceFx::SetFloatAttribute(int iSlot, Attribute eName, float fValue)
{
    // The name is checked here because the feed indexes its attribute array without a bounds test.
    // The colour and integer setters below do the same.
    if (const EmitterFeed feed = GetFeed(iSlot); feed && eName >= 0 && eName < kAttributeCount)
        feed.Float(eName, fValue);
}

void QorVehicleSurfaceFx::SetColorAttribute(int iSlot, Attribute eName, const Vector4& color)
{
    if (const EmitterFeed feed = GetFeed(iSlot); feed && eName >= 0 && eName < kAttributeCount)
        feed.Color(eName, color);
}

void QorVehicleSurfaceFx::SetIntAttribute(int iSlot, Attribute eName, int32_t iValue)
{
    if (const EmitterFeed feed = GetFeed(iSlot); feed && eName >= 0 && eName < kAttributeCount)
        feed.Int(eName, iValue);
}

void QorVehicleSurfaceFx::SendCullingTransform(int iSlot)
{
    HHParticleEffectInstance* p = GetEmitter(iSlot);
    if (!p || !GetOwner())
        return;
    // The shape is placed in world space, so it has to be sent again as the car moves, unlike its
    // size.
    p->SetShapeTransform("InsideCulling", GetOwner()->GetWorldTransform() * m_mCulling);
}

// ---- Ground contact ----

namespace {
int LevelOffroadSurface()
{
    // -1 stands for no surface level.
    return QorSurfaceLevel::s_pInstance ? QorSurfaceLevel::s_pInstance->GetOffRoadSurface().GetIntValue() : -1;
}
} // namespace

bool QorVehicleSurfaceFx::IsGravelLevel()
{
    return LevelOffroadSurface() == QorSurfaceTypes::GRAVEL;
}

bool QorVehicleSurfaceFx::IsMudLevel()
{
    return LevelOffroadSurface() == QorSurfaceTypes::MUD;
}

bool QorVehicleSurfaceFx::IsDeepSnowLevel()
{
    return LevelOffroadSurface() == QorSurfaceTypes::DEEPSNOW;
}

bool QorVehicleSurfaceFx::IsWetWeather()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return Graphics::WeatherRenderer::GetInstance() && pRaceManager &&
           pRaceManager->m_Weather == QorWeather::StrongPrecipitations;
}

float QorVehicleSurfaceFx::GetRainIntensity()
{
    const Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance();
    return pWeather ? pWeather->GetRainAmount() : 0.f;
}

// A wheel can hold several classes at once: mask 0x1000 on a mud level gives mud 4, off-road 16
// and grass 32, together 52. Each byte is built from zero, so nothing carries over from the last
// frame.
void QorVehicleSurfaceFx::ClassifyGround()
{
    for (int w = 0; w < 4; ++w) {
        uint8_t u = 0;
        if (GetContactFlags(w) != 0) { // no ground bit: no class (nor a look at the level)
            u |= IsTarmacContact(w) ? GROUND_TARMAC : 0;
            u |= IsGravelContact(w) ? GROUND_GRAVEL : 0;
            u |= IsMudContact(w) ? GROUND_MUD : 0;
            u |= IsSnowContact(w) ? GROUND_SNOW : 0;
            u |= IsOffroadContact(w) ? GROUND_OFFROAD : 0;
            u |= IsGrassContact(w) ? GROUND_GRASS : 0;
        }
        m_auGround[w] = u;
    }
}

float QorVehicleSurfaceFx::GetLateralSlip(int iWheel) const
{
    // The wheel index is wrapped to 0-3 and then mapped to the storage order, so RL reads entry 1.
    return m_afLateralSlip[kSlipIndex[iWheel & 3]];
}

float QorVehicleSurfaceFx::GetLongitudinalSlip(int iWheel) const
{
    return m_afLongitudinalSlip[kSlipIndex[iWheel & 3]];
}

// ---- Smoke colours ----

namespace {
// The level's smoke colour; without a surface level the smoke is the zero colour.
Vector3 LevelSmokeColor()
{
    if (!QorSurfaceLevel::s_pInstance)
        return Vector3();
    const Math::Color& c = QorSurfaceLevel::s_pInstance->m_smokeFxColor;
    return Vector3(c.r, c.g, c.b);
}
Vector4 WithAlpha(const Vector3& c, float fAlpha)
{
    return Vector4(c.x, c.y, c.z, fAlpha);
}
const Vector3 kMudSmoke(0.11f, 0.1f, 0.08f);
} // namespace

// The first matching class wins, in the order gravel, mud, snow. The level colour flag matters for
// gravel and mud only, and mud then takes its own fixed tone. On other ground fAlpha is not used
// and a default vector is returned.
Vector4 QorVehicleSurfaceFx::WheelSmokeColor(int iWheel, bool bUseLevelColor, float fAlpha) const
{
    if (OnGravel(iWheel))
        return WithAlpha(bUseLevelColor ? LevelSmokeColor() : m_tuning.vDustColor, fAlpha);
    if (OnMud(iWheel))
        return WithAlpha(bUseLevelColor ? kMudSmoke : m_tuning.vDustColor, fAlpha);
    if (OnSnow(iWheel))
        return WithAlpha(m_tuning.vSnowColor, fAlpha);
    return Vector4();
}

Vector4 QorVehicleSurfaceFx::AxleSmokeColor(int iWheelA, int iWheelB, float fAlpha) const
{
    // Looks at the rear wheels whichever axle is asked for. Two rear wheels on off-road ground
    // thus give the level's colour even when the wheels passed in stand on mud.
    const bool bRearOffroadGround = OnGrass(RL) && OnGrass(RR) && OnOffroad(RL) && OnOffroad(RR);
    if ((OnGravel(iWheelA) && OnGravel(iWheelB)) || bRearOffroadGround)
        return WithAlpha(LevelSmokeColor(), fAlpha);
    // A single rear wheel on off-road ground is enough to rule out the mud colour.
    if (OnMud(iWheelA) && OnMud(iWheelB) && !OnOffroad(RL) && !OnOffroad(RR))
        return WithAlpha(kMudSmoke, fAlpha);
    if (OnSnow(iWheelA) && OnSnow(iWheelB))
        return WithAlpha(m_tuning.vSnowColor, fAlpha);
    return Vector4();
}

// One wheel is enough to colour the whole car, and gravel or mud anywhere beats snow. Unlike
// WheelSmokeColor, mud here takes the level's colour when that is asked for.
Vector4 QorVehicleSurfaceFx::CarSmokeColor(bool bUseLevelColor, float fAlpha) const
{
    bool bDusty = false;
    bool bSnow = false;
    for (int w = 0; w < 4; ++w) {
        bDusty = bDusty || OnGravel(w) || OnMud(w);
        bSnow = bSnow || OnSnow(w);
    }
    if (bDusty)
        return WithAlpha(bUseLevelColor ? LevelSmokeColor() : m_tuning.vDustColor, fAlpha);
    if (bSnow)
        return WithAlpha(m_tuning.vSnowColor, fAlpha);
    return Vector4();
}

