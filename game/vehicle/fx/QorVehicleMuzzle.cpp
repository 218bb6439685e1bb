/*
 * Drives one exhaust of a car: it shakes the pipe's node with the engine speed and, on a suitable
 * gear change, shows a burst of flames with light and back-fire sound. Start finds the car's
 * components and nodes and stores the rest pose; Manage then runs shake and flash each frame,
 * alone or following a master muzzle. TriggerBurst sets m_iPendingFlashes, StartFlash begins one
 * flash, and FlashMaster times it and counts down. RecordFrame stores gear, trigger settings and
 * speed, from which ReplayFrame decides anew whether to call TriggerBurst.
 */
#include "game/vehicle/fx/QorVehicleMuzzle.h"

#include <cmath>

#include "game/vehicle/QorFindNode.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/math/Half.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/Lights.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleMuzzle, "QorVehicleMuzzle", GameServices::Component)

namespace {

constexpr float kPi = 3.14159265f;

Math::Matrix34 RotationAbout(const Math::Vector3& axis, float fAngle)
{
    return Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(fAngle, axis));
}

// a + (b - a) * u, u uniform in [0, 1).
float FloatInRange(Math::Random& random, float a, float b)
{
    return a + (b - a) * static_cast<float>(random.NextUnit());
}

// For a >= b: b + the rounding of u * (a - b), so a whole number in [b, a].
int IntInRange(Math::Random& random, int a, int b)
{
    // Unsigned arithmetic keeps a wide range from overflowing an int. For a = 3, b = 1 the span is
    // 2: u = 0.2 gives 0.9, cut to 0, so 1; u = 0.8 gives 2.1, so 3. The two end values are half
    // as likely as those between.
    const uint32_t uSpan = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    return static_cast<int>(static_cast<uint32_t>(b) + static_cast<uint32_t>(random.NextUnit() * uSpan + 0.5));
}

// A change into second or above, in a direction that flashes: the gear part of ShouldTrigger.
bool GearChangeMayFlash(int iGear, int iLastGear, bool bOnUp, bool bOnDown)
{
    // Second gear has the value 3. Going 3 to 4 needs bOnUp and 4 to 3 needs bOnDown; 3 to 2 never
    // passes, and neither does an unchanged gear.
    return iGear > 2 && ((iGear > iLastGear && bOnUp) || (iGear < iLastGear && bOnDown));
}

} // namespace

QorVehicleMuzzle::QorVehicleMuzzle(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    // The flame mesh points along its local Y; at rest it is turned -pi/2 about X.
    m_mFlameRest = RotationAbout(Math::Vector3(1.f, 0.f, 0.f), -1.5707964f);
}

QorVehicleMuzzle::~QorVehicleMuzzle()
{
    if (!m_pOwnFlameNode)
        return;
    // the actor's link must not outlive the node we made for it
    if (GetOwner() && GetOwner()->GetNode() == m_pOwnFlameNode.Get())
        GetOwner()->SetNode(nullptr);
    m_pOwnFlameNode->Unlink();
}

void QorVehicleMuzzle::RegisterMembers()
{
    using C = QorVehicleMuzzle;
    Core::MemberTable<C> t;
    if (!t.IsNew())
        return;
    t.Field("Slave", &C::m_bSlave);
    t.Field("Master Name", &C::m_sMasterName);
    t.Field("Clone Vibration", &C::m_bCloneVibration);
    t.Field("Clone Flash", &C::m_bCloneFlash);
    t.BeginCategory("Exhaust Vibration");
    t.Field("Dummy Exhaust Name", &C::m_sDummyExhaustName);
    t.Field("Vibration Frequency (Hz)", &C::m_fVibrationFrequency);
    t.Field("Offset Rotation X", &C::m_fOffsetRotationX);
    t.Field("Offset Rotation Z", &C::m_fOffsetRotationZ);
    t.Field("RPM Min", &C::m_fRpmMin);
    t.Field("RPM Max", &C::m_fRpmMax);
    t.Field("Inverse Vibration", &C::m_bInverseVibration);
    t.EndCategory();
    t.BeginCategory("Flash");
    t.Field("[Debug] Trigger with Pad [UP/DOWN]", &C::m_bDebugTriggerWithPad);
    t.Field("Dummy Light Name", &C::m_sDummyLightName);
    t.Field("Flash Visible Time", &C::m_fFlashVisibleTime);
    t.Field("Flash Visible Random Percentage", &C::m_uFlashVisibleRandomPercentage);
    t.Field("Flash Min Y Scale", &C::m_fFlashMinYScale);
    t.Field("Flash Max Y Scale", &C::m_fFlashMaxYScale);
    t.Field("Flash Max Occurence", &C::m_uFlashMaxOccurence);
    t.Field("Minimum Vehicle Speed", &C::m_fMinimumVehicleSpeed);
    t.Field("Trigger When Gear Increase", &C::m_bTriggerWhenGearIncrease);
    t.Field("Trigger When Gear Decrease", &C::m_bTriggerWhenGearDecrease);
    t.EndCategory();
}

int QorVehicleMuzzle::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorVehicleMuzzle::Start()
{
    // Returning 0 for a ghost skips the registration and the track, but not the rest of
    // Start(context): its exhaust still shakes and flashes.
    const GameServices::Actor* pActor = GetOwner();
    // the ghost's exhaust is never recorded: a replay holds the player's flames alone
    if (const QorVehicle* pCar = GameServices::GetComponent<QorVehicle>(pActor ? pActor->GetParent() : nullptr);
        pCar && pCar->m_bGhost)
        return 0;
    if (int iStatus = Register(kElementName, pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iStatus;
    SetTrackCount(1);
    return Element::Start();
}

int QorVehicleMuzzle::Start(Game::GameContext& context)
{
    if (int iStatus = Start())
        return iStatus;
    if (context.IsEditMode())
        return 0;
    GameServices::Actor* pActor = GetOwner();
    const char* pName = pActor ? pActor->GetName().c_str() : "";
    // Written as a negated comparison so that a value that is not a number is refused too;
    // FlashMaster later divides by this time.
    if (!(m_fFlashVisibleTime > 0.f)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleMuzzle::Start", "Exhaust %s: \"Flash Visible Time\" must be above 0",
                   pName);
        return 0x10000;
    }
    GameServices::Actor* pCar = pActor ? pActor->GetParent() : nullptr;
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(pCar);
    m_pVehicle = GameServices::GetComponent<QorVehicle>(pCar);
    m_pVehicleSnd = GameServices::GetComponent<QorVehicleSnd>(pCar);
    m_pFlameMesh = GameServices::GetComponent<GameServices::Mesh>(pActor);
    m_pLight = GameServices::GetComponent<GameServices::OmniLight>(pActor);
    if (!pCar || !m_pVehicleSDK || !m_pVehicle || !m_pVehicleSnd || !m_pFlameMesh || !m_pLight) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleMuzzle::Start",
                   "Exhaust %s needs a car parent with VA2VehicleSDK, QorVehicle and QorVehicleSnd, and a Mesh and an "
                   "OmniLight of its own",
                   pName);
        return 0x10000;
    }

    // Both dummies are optional. Without the exhaust node the shake does nothing; without the
    // light dummy the flame keeps the place its own node has.
    m_pExhaustNode = nullptr;
    m_pLightDummy = nullptr;
    if (GameServices::GetComponent<GameServices::Mesh>(pCar)) {
        // the car's node is its model's root (docs/model-nodes.md)
        Graphics::GraphNode* pRoot = pCar->GetNode();
        if (!m_sDummyExhaustName.empty())
            m_pExhaustNode = QorFindNode(pRoot, StringId(m_sDummyExhaustName.c_str()));
        if (!m_sDummyLightName.empty())
            m_pLightDummy = QorFindNode(pRoot, StringId(m_sDummyLightName.c_str()));
        // Each shake is built from this rest matrix, never from the last shaken one, so the
        // offsets do not add up.
        if (m_pExhaustNode)
            m_mExhaustRest = m_pExhaustNode->GetLocalMatrix();
    }

    // Read before the light is put out: this is the brightness StartFlash gives each flash.
    m_fLightIntensity = m_pLight->GetIntensity();
    m_pLight->SetIntensity(0.f);

    // The flame's node: the flame model's own, or one made for it (a model without nodes).
    if (!pActor->GetNode()) {
        m_pOwnFlameNode = new Graphics::GraphNode(pActor->GetName());
        pActor->SetNode(m_pOwnFlameNode.Get());
    }
    m_pFlameNode = pActor->GetNode();
    // The flame may already use the dummy as its node, and a node must not become its own child.
    if (m_pLightDummy && m_pFlameNode != m_pLightDummy) {
        m_pFlameNode->SetLocalMatrix(m_mFlameRest);
        m_pLightDummy->AddChild(m_pFlameNode);
    }

    m_random.Seed(0x6D757A7A6C65ull ^ pActor->GetUID());
    m_fShakeAngleX = 0.f;
    m_fShakeAngleZ = 0.f;
    m_bFlashing = false;
    m_fShakeTimer = 0.f;
    // A slave whose master is not found among the car's children, or has no muzzle, keeps a null
    // master, and Manage then runs it as a master.
    m_pMaster = nullptr;
    if (m_bSlave && !m_sMasterName.empty())
        if (GameServices::Actor* pMasterActor = pCar->FindChild(StringId(m_sMasterName.c_str())))
            m_pMaster = GameServices::GetComponent<QorVehicleMuzzle>(pMasterActor);
    if (m_pMaster == this)
        m_pMaster = nullptr; // a muzzle naming itself stays a master
    ShowFlame(false);
    return 0;
}

int QorVehicleMuzzle::Stop(Game::GameContext&) { return Element::Stop(); }

int QorVehicleMuzzle::Manage(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    const float fFrameTime = context.GetTime();
    if (m_pMaster) {
        ShakeSlave(fFrameTime);
        FlashSlave();
    } else {
        ShakeMaster(fFrameTime, *this);
        FlashMaster(fFrameTime);
    }
    return 0;
}

// The settings come in as a parameter because ShakeSlave passes the master's when vibration is not
// cloned; timer, random draws, node and rest matrix stay this muzzle's own.
void QorVehicleMuzzle::ShakeMaster(float fFrameTime, const QorVehicleMuzzle& tuning)
{
    if (!m_pVehicleSDK || !m_pExhaustNode || !m_pVehicle)
        return;
    // no frequency or no engine-speed range: the pipe never shakes (and nothing divides by 0)
    if (!(tuning.m_fVibrationFrequency > 0.f) || !(tuning.m_fRpmMax > 0.f))
        return;
    float fRpm = m_pVehicle->GetEngineRpm();
    // Engine speed is held in the tuning's range and taken as a share of its top. With 1000 to
    // 8000 rpm, 6000 gives a gain of 0.75, or 0.25 when inverted; at or below 1000 the uninverted
    // gain stays at 0.125.
    fRpm = std::fmax(tuning.m_fRpmMin, std::fmin(fRpm, tuning.m_fRpmMax));
    float fGain = fRpm / tuning.m_fRpmMax;
    if (tuning.m_bInverseVibration)
        fGain = 1.f - fGain;
    m_fShakeTimer += fFrameTime;
    // A new angle is due once a whole period has passed. At 25 Hz that is 0.04 s: with 0.016 s
    // frames the timer reads 0.016, 0.032, 0.048, so the pipe moves on the third frame. The timer
    // then restarts from 0 without carrying the surplus.
    if (m_fShakeTimer < 1.f / tuning.m_fVibrationFrequency)
        return;
    m_fShakeAngleX = FloatInRange(m_random, -tuning.m_fOffsetRotationX * 0.5f, tuning.m_fOffsetRotationX * 0.5f) * fGain;
    m_fShakeAngleZ = FloatInRange(m_random, -tuning.m_fOffsetRotationZ * 0.5f, tuning.m_fOffsetRotationZ * 0.5f) * fGain;
    m_pExhaustNode->SetLocalMatrix(m_mExhaustRest * RotationAbout(Math::Vector3(0.f, 0.f, 1.f), m_fShakeAngleZ) *
                                   RotationAbout(Math::Vector3(1.f, 0.f, 0.f), m_fShakeAngleX));
    m_fShakeTimer = 0.f;
}

void QorVehicleMuzzle::ShakeSlave(float fFrameTime)
{
    if (!m_bCloneVibration) {
        ShakeMaster(fFrameTime, *m_pMaster);
        return;
    }
    if (!m_pExhaustNode)
        return;
    m_fShakeAngleX = m_pMaster->m_fShakeAngleX;
    m_fShakeAngleZ = m_pMaster->m_fShakeAngleZ;
    m_pExhaustNode->SetLocalMatrix(m_mExhaustRest * RotationAbout(Math::Vector3(0.f, 0.f, 1.f), m_fShakeAngleZ) *
                                   RotationAbout(Math::Vector3(1.f, 0.f, 0.f), m_fShakeAngleX));
}

Math::Matrix34 QorVehicleMuzzle::FlamePose(float fRoll, float fYScale) const
{
    // The roll is about Y, so it leaves yAxis as it was and the scaling that follows changes only
    // the flame's length.
    Math::Matrix34 m = m_mFlameRest * RotationAbout(Math::Vector3(0.f, 1.f, 0.f), fRoll);
    m.yAxis = m.yAxis * fYScale; // stretched along the flame's own Y
    return m;
}

void QorVehicleMuzzle::ShowFlame(bool bShow)
{
    if (m_pFlameNode)
        m_pFlameNode->SetVisible(bShow);
    if (m_pFlameMesh)
        m_pFlameMesh->SetVisible(bShow);
}

void QorVehicleMuzzle::SetLight(float fIntensity)
{
    if (m_pLight)
        m_pLight->SetIntensity(fIntensity);
}

void QorVehicleMuzzle::PlayBackFire()
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver || !m_pVehicleSnd)
        return;
    const uint32_t uEvent = m_pVehicleSnd->m_auEventDescriptions[kBackFireSoundSlot];
    if (uEvent == 0)
        return; // the car's bank has no back-fire: the flash stays silent
    // heard where the flame shows
    const Math::Vector3 position = GetOwner() ? GetOwner()->GetWorldTransform().translation : Math::Vector3();
    // A reference into the car's sound component: the instance made by the first flash is kept
    // there, and later flashes from any of the car's exhausts start it again.
    uint32_t& uInstance = m_pVehicleSnd->m_auEventInstances[kBackFireSoundSlot];
    if (uInstance == 0)
        uInstance = pDriver->CreateInstance(uEvent, &position, nullptr, true);
    if (uInstance == 0)
        return;
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &position);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
}

void QorVehicleMuzzle::StartFlash(bool bOn)
{
    m_fFlashRoll = 0.f;
    m_fFlashTargetYScale = 1.f;
    if (bOn) {
        // Uniform in [-pi, pi): a draw of 0.75 gives 1.5 pi - pi, a roll of half pi. The target
        // stretch is drawn the same way between its limits: 0.8 to 1.6 with a draw of 0.5 gives
        // 1.2.
        m_fFlashRoll = static_cast<float>(m_random.NextUnit()) * 2.f * kPi - kPi;
        m_fFlashTargetYScale = m_fFlashMinYScale + (m_fFlashMaxYScale - m_fFlashMinYScale) * static_cast<float>(m_random.NextUnit());
    }
    if (m_pFlameNode)
        m_pFlameNode->SetLocalMatrix(m_mFlameRest);
    m_fFlashTimer = 0.f;
    m_bFlashing = bOn;
    ShowFlame(bOn);
    SetLight(bOn ? m_fLightIntensity : 0.f);
    if (bOn) {
        ++m_uFlashesShown;
        PlayBackFire();
    }
}

void QorVehicleMuzzle::TriggerBurst()
{
    if (m_uFlashMaxOccurence == 0)
        return;
    // The cap keeps the conversion to int in range. The number drawn is 1 to the maximum, both
    // included, and counts the flash started here.
    const int iMax = m_uFlashMaxOccurence > 1000u ? 1000 : static_cast<int>(m_uFlashMaxOccurence);
    m_iPendingFlashes = IntInRange(m_random, iMax, 1);
    StartFlash(true);
}

bool QorVehicleMuzzle::ShouldTrigger(int iGear, int iLastGear, bool bOnUp, bool bOnDown, float fSpeedKmh,
                                     bool bOnGround)
{
    if (!GearChangeMayFlash(iGear, iLastGear, bOnUp, bOnDown))
        return false; // into first, neutral or reverse never, nor in a direction turned off
    const long lPercentage = static_cast<long>(m_uFlashVisibleRandomPercentage > 100u ? 100u
                                                                                      : m_uFlashVisibleRandomPercentage);
    // The draw runs from 0 to 100: at 100 percent it never fails, at 50 it passes for 0 to 50. It
    // comes before speed and ground, so a change that fails on those has still used up a random
    // number.
    if (IntInRange(m_random, 100, 0) > lPercentage)
        return false;
    return bOnGround && fSpeedKmh >= m_fMinimumVehicleSpeed;
}

void QorVehicleMuzzle::FlashMaster(float fFrameTime)
{
    if (!m_pFlameNode || !m_pLight || !m_pVehicle)
        return;
    // The next flash of a burst starts here, one frame after the previous one ended, so the flame
    // is dark in between.
    if (!m_bFlashing && m_iPendingFlashes > 0)
        StartFlash(true);
    if (m_bFlashing) {
        m_fFlashTimer += fFrameTime;
        if (m_fFlashTimer >= m_fFlashVisibleTime) {
            m_pFlameNode->SetLocalMatrix(m_mFlameRest);
            m_fFlashRoll = 0.f;
            m_fFlashTargetYScale = 1.f;
            m_bFlashing = false;
            m_fFlashTimer = 0.f;
            ShowFlame(false);
            SetLight(0.f);
            if (m_iPendingFlashes > 0)
                --m_iPendingFlashes;
        } else {
            // The stretch grows in a straight line from 1 to the target: with a target of 1.5 and
            // 0.02 s of 0.05 s gone, 0.5 * 0.4 + 1 = 1.2.
            if (m_fFlashVisibleTime > 0.f)
                m_pFlameNode->SetLocalMatrix(FlamePose(
                    m_fFlashRoll, (m_fFlashTargetYScale - 1.f) * m_fFlashTimer / m_fFlashVisibleTime + 1.f));
            // Leaving here keeps m_iLastGear as it was. A gear change made during a flash is
            // compared once the flash ends; if more flashes are pending then, it is remembered
            // below and starts nothing.
            return;
        }
    }
    const int iGear = m_pVehicle->GetCurrentGear();
    // the car's speed and wheels are only asked about on a change that may flash: on any other
    // frame ShouldTrigger turns it down before it draws or reads them
    if (m_iPendingFlashes <= 0 &&
        GearChangeMayFlash(iGear, m_iLastGear, m_bTriggerWhenGearIncrease, m_bTriggerWhenGearDecrease) &&
        ShouldTrigger(iGear, m_iLastGear, m_bTriggerWhenGearIncrease, m_bTriggerWhenGearDecrease,
                      m_pVehicle->GetSpeedKmhForEffects(), m_pVehicle->IsAnyWheelOnGround()))
        TriggerBurst();
    // Values 0 and 1 are not remembered, so 4, 1, 3 counts as a change down from 4; remembering
    // the 1 would make it an increase.
    if (iGear > 1)
        m_iLastGear = iGear;
}

void QorVehicleMuzzle::FlashSlave()
{
    if (!m_pFlameNode)
        return;
    const QorVehicleMuzzle& master = *m_pMaster;
    if (m_bCloneFlash) {
        if (master.m_pFlameNode && !(master.m_pFlameNode->GetLocalMatrix() == m_pFlameNode->GetLocalMatrix()))
            m_pFlameNode->SetLocalMatrix(master.m_pFlameNode->GetLocalMatrix());
        if (master.m_fLightIntensity != m_fLightIntensity) {
            m_fLightIntensity = master.m_fLightIntensity;
            SetLight(m_fLightIntensity);
        }
        m_bFlashing = master.m_bFlashing;
        ShowFlame(master.IsFlameVisible());
        return;
    }
    // A new flash is noticed by the change in m_bFlashing; the master's dark frame between two
    // flashes of a burst lets each one be seen. StartFlash draws this flame's own roll and plays
    // the sound.
    if (master.m_bFlashing != m_bFlashing)
        StartFlash(master.m_bFlashing);
    if (!m_bFlashing)
        return;
    // Time and stretch are the master's, only the roll is this flame's own. The slave does not end
    // a flash by its own timer; it waits for the master's m_bFlashing to fall.
    m_fFlashVisibleTime = master.m_fFlashVisibleTime;
    m_fFlashTimer = master.m_fFlashTimer;
    if (m_fFlashVisibleTime > 0.f)
        m_pFlameNode->SetLocalMatrix(FlamePose(
            m_fFlashRoll, (master.m_fFlashTargetYScale - 1.f) * master.m_fFlashTimer / m_fFlashVisibleTime + 1.f));
    if (master.m_fLightIntensity != m_fLightIntensity) {
        m_fLightIntensity = master.m_fLightIntensity;
        SetLight(m_fLightIntensity);
    }
}

void QorVehicleMuzzle::SwitchOff()
{
    m_bFlashing = false;
    SetLight(0.f);
    if (m_pFlameNode)
        m_pFlameNode->SetVisible(false);
    if (m_pFlameMesh)
        m_pFlameMesh->SetVisible(false);
}

void QorVehicleMuzzle::SwitchOffAll(GameServices::Actor* pCarActor)
{
    if (!pCarActor)
        return;
    for (GameServices::Actor* pChild : pCarActor->GetChildren())
        if (QorVehicleMuzzle* pMuzzle = GameServices::GetComponent<QorVehicleMuzzle>(pChild))
            pMuzzle->SwitchOff();
}

void QorVehicleMuzzle::RecordFrame(float fTimeMs)
{
    const GameServices::Actor* pActor = GetOwner();
    if (!pActor || pActor->HasFlags(kActorFlagNotReplayed) || m_Tracks.empty() || !m_pVehicle)
        return;
    QorVehicleMuzzleReplayable record;
    const int iGear = m_pVehicle->GetCurrentGear();
    record.m_uGear = static_cast<uint8_t>(iGear < 0 ? 0 : (iGear > 255 ? 255 : iGear));
    // The trigger settings travel with each sample, so the replay judges by the values in force
    // when it was recorded.
    record.m_uTriggers = static_cast<uint8_t>((m_bTriggerWhenGearIncrease ? kTriggerOnGearUp : 0) |
                                              (m_bTriggerWhenGearDecrease ? kTriggerOnGearDown : 0));
    record.m_hSpeed = Math::FloatToHalf(m_pVehicle->GetSpeedKmhForEffects());
    m_Tracks[0].AddPoint(record, fTimeMs);
}

void QorVehicleMuzzle::OnStartReplay()
{
    const GameServices::Actor* pActor = GetOwner();
    if (!pActor || pActor->HasFlags(kActorFlagNotReplayed) || m_Tracks.empty())
        return;
    // Starting from the first recorded gear keeps the opening frame from being compared with a
    // gear left from before and taken for a change.
    if (m_Tracks[0].GetNbPoints() > 0)
        m_iLastReplayGear = m_Tracks[0].GetPoint(0).m_uGear;
}

void QorVehicleMuzzle::ReplayFrame(float fTimeMs, float fLengthMs)
{
    const GameServices::Actor* pActor = GetOwner();
    if (!pActor || pActor->HasFlags(kActorFlagNotReplayed) || m_Tracks.empty())
        return;
    Track& track = m_Tracks[0];
    if (track.GetNbPoints() == 0)
        return;
    QorVehicleMuzzleReplayable sampled, point;
    // Speed comes from Sample, gear and trigger bits from GetPointAt: a blend of gears 3 and 5
    // would be a gear that was never recorded.
    track.Sample(fLengthMs, fTimeMs, &sampled);
    track.GetPointAt(fLengthMs, fTimeMs, &point);
    // This method only starts bursts; a flash under way is timed and ended through Manage, and the
    // gear is judged afterwards.
    if (m_bFlashing)
        return;
    const int iGear = point.m_uGear;
    // The percentage draw is made anew and ground contact is asked of the car as it is now, since
    // neither is recorded. A missing car counts as off the ground, so nothing triggers.
    if (m_iPendingFlashes <= 0 &&
        ShouldTrigger(iGear, m_iLastReplayGear, (point.m_uTriggers & kTriggerOnGearUp) != 0,
                      (point.m_uTriggers & kTriggerOnGearDown) != 0, sampled.Speed(),
                      m_pVehicle && m_pVehicle->IsAnyWheelOnGround()))
        TriggerBurst();
    if (iGear > 1)
        m_iLastReplayGear = iGear;
}
