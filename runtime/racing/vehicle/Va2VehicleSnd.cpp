/*
 * Turns a car's simulation state into sound. Each frame Manage reads the drive through
 * GatherInputs, lets ComputeSoundValues derive smoothed values into m_values, places the engine
 * and exhaust emitters, and then lets the event steps feed both to the audio instances. Instances
 * live in m_auEventInstances by slot, where 0 means none, and m_aSent remembers what each slot was
 * last told so that only changes go out. Changes gather in m_pending and reach the driver in one
 * call. Commands given straight to the driver must therefore follow a FlushSends, or they would
 * overtake values gathered before them.
 */
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "platform/engine/GameContext.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"
#include "platform/physics/PhysicActor.h"
#include "platform/render/WeatherRenderer.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleSnd, "Va2VehicleSnd", GameServices::Component)

namespace {

// Every instance the car makes gets the same start record: full volume, heard fully within
// 50 m and not at all past 500 m.
const Audio::EventStartParams kCreationParams{nullptr, 1.f, 50.f, 500.f, 0, 0};

// Frame time of the rate the smoothing constants were tuned at (30 frames a second).
constexpr float kTunedFrameSeconds = 0.033333335f;

constexpr const char* kDebugDisplayKey = "%s.Debug Display";

// Not finite or denormal: the audio would take it badly.
bool IsUnusable(float f) { return !std::isfinite(f) || std::fpclassify(f) == FP_SUBNORMAL; }

// The audio's numbers of the feed's parameter names, looked up once for the run (0: set by name).
const uint32_t* ParameterIds()
{
    // The static is filled on the first call and kept, so no name is looked up again while sounds
    // are fed. A name that got 0 here stays set by name for the whole run.
    static const auto s_auIds = [] {
        std::array<uint32_t, Va2VehicleSnd::PARAM_COUNT> auIds{};
        for (size_t i = 0; i < auIds.size(); ++i)
            auIds[i] = Audio::GetAudioParameterId(Va2VehicleSnd::kParameterNames[i]);
        return auIds;
    }();
    return s_auIds.data();
}

} // namespace

Va2VehicleSnd::Va2VehicleSnd(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pAudioDriver(Audio::GetAudioDriver())
{
    m_iOrder = 7; // after the vehicle (5), whose state it feeds to the audio
}

Va2VehicleSnd::~Va2VehicleSnd()
{
    // Stop removes the listener too. Doing it here as well covers a component destroyed without a
    // Stop, whose address the manager would otherwise keep.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
}

// Declares the debug setting and finds the car this component speaks for. It answers a non-zero
// status when the base class fails or the owner has no Va2Vehicle, and 0 otherwise.
int Va2VehicleSnd::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    m_fRunningTime = 0.f;
    GameServices::Actor* pOwner = GetOwner();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // The setting is declared once per component, and only for a named owner, because the name is
    // what keeps one car's setting apart from another's: an owner called Car1 gets the prefix
    // "Car1.Va2Sound". The buffer holds 130 characters and a terminator, and snprintf cuts what
    // goes beyond.
    if (!m_bSettingsDeclared && pOwner && !pOwner->GetName().IsEmpty() && pMgr) {
        char acPrefix[131];
        std::snprintf(acPrefix, sizeof(acPrefix), "%s.Va2Sound", pOwner->GetName().c_str());
        m_sSettingPrefix = acPrefix;
        pMgr->AddSetting(Va2SettingPush::MakePath(m_sSettingPrefix, kDebugDisplayKey), 1, m_bDebugFlag ? 1.f : 0.f, 1.f,
                         0.f, 1.f);
        m_bSettingsDeclared = true;
    }
    m_pVehicle = pOwner ? GameServices::GetComponent<Va2Vehicle>(pOwner) : nullptr;
    return m_pVehicle ? 0 : 0x10000;
}

// Binds the sound values to the car's drive and forgets the surface and handbrake state of an
// earlier run. Without an audio driver it fails before anything is bound.
int Va2VehicleSnd::Start(Game::GameContext& context)
{
    m_pAudioDriver = Audio::GetAudioDriver();
    if (!m_pAudioDriver)
        return 0x10000;
    VA2VehicleSDK* pSDK = GetOwner() ? GameServices::GetComponent<VA2VehicleSDK>(GetOwner()) : nullptr;
    m_values.pVehicleSDK = pSDK;
    m_values.pOwner = this;
    // Taking the gear the car is already in keeps the first frame from sounding a shift: a car
    // starting in gear 3 compares 3 with 3. Without a drive it begins at 1, which is neutral.
    m_values.iLastGear = pSDK && pSDK->m_pVehicle ? static_cast<int32_t>(pSDK->m_pVehicle->mDriveDynData.getCurrentGear())
                                                   : 1;
    if (m_bSettingsDeclared) {
        if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
            pMgr->AddListener(pMgr->GetID(Va2SettingPush::MakePath(m_sSettingPrefix, kDebugDisplayKey)), this);
        // Listening only brings later changes, so the present value is fetched here once through
        // the same method.
        UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    }
    if (!context.IsComponentSkip()) {
        m_iCurrentSurfaceEvent = kNoSurfaceEvent;
        // A negative time means no switch has happened yet, so the first tyre sound need not wait
        // out the switch interval.
        m_fSurfaceSwitchTime = -1.f;
        m_bHandbrakeSent = false;
    }
    return 0;
}

void Va2VehicleSnd::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    pMgr->NotifyNeedRestart(uSettingId); // nothing for the re-read-all id or in edit mode
    // The id that came in does not matter here: the component has a single setting and reads it
    // again each time. Whatever is above 0 switches the display on.
    if (m_bSettingsDeclared)
        m_bDebugDisplay = pMgr->GetInt(pMgr->GetID(Va2SettingPush::MakePath(m_sSettingPrefix, kDebugDisplayKey))) > 0;
}

// Ends every slot's instance and clears the slot, so a later Start begins with none. The listener
// goes first because it must also go when the component is skipped, while the rest is then left
// alone.
int Va2VehicleSnd::Stop(Game::GameContext& context)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    if (context.IsComponentSkip())
        return 0;
    // Waiting updates name the instances released below, so they have to reach the driver while
    // those still exist.
    FlushSends();
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    for (uint32_t& uInstance : m_auEventInstances) {
        if (uInstance != 0 && pDriver)
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
        uInstance = 0; // a replaced driver no longer knows it either
    }
    m_iCurrentSurfaceEvent = kNoSurfaceEvent;
    m_bHandbrakeSent = false;
    return 0;
}

// The order matters. The sound values need this frame's time, and the event steps read both the
// values and the emitters, so those two are refreshed before anything is sent. The clock is stored
// for the surface step, which measures its switch interval with it.
int Va2VehicleSnd::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    m_values.fFrameTime = context.GetTime();
    m_fRunningTime += m_values.fFrameTime;
    m_dClock = context.GetClock();
    UpdateSoundValues();
    UpdateEmitters();
    UpdateEngineEvents();
    UpdateCameraSpeed();
    UpdateSurfaceEvents(m_pVehicle && m_pVehicle->IsAnyWheelOnGround());
    return 0;
}

// --- sound values --------------------------------------------------------------------------------

bool Va2VehicleSnd::GatherInputs(Va2VehicleSoundInputs& out) const
{
    // Copies what the sounds need out of the drive, so that ComputeSoundValues works on plain
    // numbers and never touches the physics. Without a drive it returns false and leaves the
    // output as it was.
    const VA2VehicleSDK* pSDK = m_values.pVehicleSDK;
    const Vehicle::PxVehicleDrive4W* pDrive = pSDK ? pSDK->m_pVehicle : nullptr;
    if (!pDrive)
        return false;
    out = Va2VehicleSoundInputs();
    for (int i = 0; i < Va2VehicleSoundInputs::kWheelCount; ++i) {
        const Vehicle::PxWheelQueryResult& r = pSDK->m_wheelQueryResults[i];
        out.afLateralSlip[i] = r.lateralSlip;
        out.afLongitudinalSlip[i] = r.longitudinalSlip;
        out.afSuspensionForce[i] = r.suspSpringForce;
        // Turning speed times radius gives the speed of the tread: 100 rad/s on a 0.3 m wheel is
        // 30 m/s. The sign is dropped, so a wheel rolling backwards sounds like one rolling
        // forwards.
        out.afRollingSpeed[i] = std::fabs(pDrive->mWheelsDynData.getWheelRotationSpeed(i)) *
                                pDrive->mWheelsSimData.getWheelData(i).mRadius;
        const float fMax = pSDK->m_afBaseMaxBrakeTorque[i];
        // A wheel with no maximum brake torque counts as unbraked, which avoids a division by
        // zero. A force of 500 against a maximum of 2000 gives 0.25.
        out.afBrakeRatio[i] = fMax > 0.f ? std::clamp(pSDK->m_afBrakeForce[i] / fMax, 0.f, 1.f) : 0.f;
        out.iEndStopSum += static_cast<int32_t>(pDrive->mWheelsDynData.mSuspLimitHitCount[i]);
    }
    // Without a chassis the speed and mass keep their defaults; ComputeSoundValues divides by the
    // mass only when it is above 0.
    if (const Physics::PhysicActor* pChassis = pDrive->getRigidDynamicActor()) {
        out.fChassisSpeed = pChassis->GetLinearVelocity().Length();
        out.fMass = pChassis->GetMass();
    }
    out.fReferenceSpeed = pSDK->GetTopSpeed();
    const Vehicle::PxVehicleDriveDynData& dyn = pDrive->mDriveDynData;
    const float fMaxOmega = pDrive->mDriveSimData.getEngineData().mMaxOmega;
    out.fEngineSpeedRatio = fMaxOmega > 0.f ? dyn.mEnginespeed / fMaxOmega : 0.f;
    out.fThrottle = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_ACCEL);
    out.bHandbrake = dyn.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE) != 0.f;
    out.fTurboRPM = dyn.mTurboSpeed;
    out.fDumpValveFlow = dyn.mDumpValveFlowRate;
    out.uCurrentGear = dyn.getCurrentGear();
    const Vehicle::PxVehicleGearsData& gears = pDrive->mDriveSimData.getGearsData();
    // Only the index into the ratio table is limited. The gear itself is passed on as read, since
    // the shift detection compares it with the last one.
    const uint32_t uGear = std::min<uint32_t>(out.uCurrentGear, Vehicle::kMaxGears - 1);
    out.fCurrentGearRatio = gears.mRatios[uGear];
    out.fSecondGearRatio = gears.mRatios[2];
    return true;
}

void Va2VehicleSnd::UpdateSoundValues()
{
    Va2VehicleSoundInputs in;
    if (!GatherInputs(in))
        return;
    ComputeSoundValues(in, m_values.fFrameTime);
}

// Derives all the values the loops are fed from one frame's inputs. Load, transmission speed and
// neutral engine load are smoothed, so they depend on the frames before; the blend factors grow
// with dt to keep the sound alike at different frame rates. Later parts use earlier results: the
// transmission needs the rolling speed, the wheel load, the engine load and the modulation.
void Va2VehicleSnd::ComputeSoundValues(const Va2VehicleSoundInputs& in, float dt)
{
    Va2VehicleSoundValues& v = m_values;
    v.fFrameTime = dt;
    // A shift is told for one computed frame only, so both flags are cleared before the gears are
    // compared below.
    v.bGearUp = v.bGearDown = false;

    // Wheels: the strongest slip, roll and load of the four.
    float fMaxLateral = FLT_MIN;
    // Both extremes start from the first wheel and not from 0, so four slips of one sign keep
    // their true minimum and maximum.
    float fMaxLong = in.afLongitudinalSlip[0], fMinLong = in.afLongitudinalSlip[0];
    float fMaxRolling = 0.f, fMaxForce = 0.f;
    int iRollingWheel = 0;
    for (int i = 0; i < Va2VehicleSoundInputs::kWheelCount; ++i) {
        fMaxLateral = std::max(fMaxLateral, std::fabs(in.afLateralSlip[i]));
        fMaxLong = std::max(fMaxLong, in.afLongitudinalSlip[i]);
        fMinLong = std::min(fMinLong, in.afLongitudinalSlip[i]);
        if (in.afRollingSpeed[i] > fMaxRolling) {
            fMaxRolling = in.afRollingSpeed[i];
            iRollingWheel = i;
        }
        fMaxForce = std::max(fMaxForce, in.afSuspensionForce[i]);
    }
    // The slip furthest from zero wins and keeps its sign: wheels at 0.2 and -0.6 give -0.6. The
    // sign matters below, where only positive slip can pass the threshold.
    const float fLong = std::fabs(fMaxLong) >= std::fabs(fMinLong) ? fMaxLong : fMinLong;
    const float fSpeedRatio = in.fReferenceSpeed > 0.f ? in.fChassisSpeed / in.fReferenceSpeed : 0.f;
    v.fLongitudinalSlip = std::clamp(fLong, -1.f, 1.f);
    // The logarithm lifts small slips and maps 0 to 0 and 1 to 1. A slip of 0.5 at half the
    // reference speed gives log10(1 + 9 * 0.5 * 0.5) = log10(3.25), about 0.51. A standing car
    // gives 0 however far its wheels slip.
    v.fLateralSlip = std::log10(1.f + 9.f * fMaxLateral * fSpeedRatio);
    float fRolling = in.fReferenceSpeed > 0.f ? std::clamp(fMaxRolling / in.fReferenceSpeed, 0.f, 1.f) : 0.f;
    if (fRolling < FLT_MIN)
        fRolling = 0.f; // a denormal roll is no roll
    v.fRollingSpeed = fRolling;
    // The load is measured against an even share of the car's weight. A 1200 kg car at rest puts
    // about 2943 N on each wheel, and 2943 * 4 / (1200 * 9.81) is 1. A hard landing is capped at
    // twice that.
    const float fLoad = in.fMass > 0.f ? std::clamp(fMaxForce * 4.f / (in.fMass * 9.81f), 0.f, 2.f) : 0.f;
    // clamp: a long frame must not overshoot the new load
    const float a = std::clamp(dt * 30.f * 0.2f, 0.f, 1.f);
    // At 30 frames a second the factor is 0.2, so a fifth of the gap to the new load is closed
    // each frame; at 60 it is 0.1. From a sixth of a second on it is 1 and the new load is taken
    // whole.
    v.fSmoothedLoad = (1.f - a) * v.fSmoothedLoad + a * fLoad;
    v.fWheelLoad = v.fSmoothedLoad;
    // The brake sound follows the wheel that rolls fastest, not the one braked hardest, so a
    // locked wheel does not set it while another still turns. With no wheel turning it is wheel 0.
    v.fBrakeIntensity = in.afBrakeRatio[iRollingWheel];

    // Engine: speed and load, with a wobble while the driven wheels spin.
    float r = in.fEngineSpeedRatio;
    // Gear 1 is neutral. If the speed ratio climbs from 0.30 to 0.32 in a thirtieth of a second,
    // the rate is 0.6 and the target 0.3; the blend closes a tenth of the gap, so a load of 0
    // becomes 0.03. Falling revs aim at 0, and a frame of no length counts as no revving.
    if (in.uCurrentGear == 1) {
        // In neutral the load follows how fast the engine revs up, at most half.
        const float fRevRate = dt > 0.f ? (r - v.fPreviousRPMRatio) / dt : 0.f;
        const float fTarget = fRevRate > 0.f ? 0.5f * std::min(1.f, fRevRate) : 0.f;
        const float b = std::clamp(dt / kTunedFrameSeconds * 0.1f, 0.f, 1.f);
        v.fEngineLoad = (1.f - b) * v.fEngineLoad + b * fTarget;
    } else {
        // High revs take away from the load: full throttle at a ratio of 0.8 gives 0.8, while a
        // lifted throttle there gives -0.2. The negative value is kept for the sounds, and only
        // the wobble below cuts it off at 0.
        v.fEngineLoad = in.fThrottle - 0.25f * r;
    }
    // Stored before the wobble is added to r, otherwise the wobble would come back next frame as
    // revving in neutral.
    v.fPreviousRPMRatio = r;

    float e = 0.f;
    // Only the slip beyond the threshold drives the wobble: with a threshold of 0.2, a slip of 0.5
    // gives 0.3. Dropping to the threshold ends the episode, so the next spin draws new factors.
    if (v.fLongitudinalSlip > m_fSlipThreshold) {
        e = v.fLongitudinalSlip - m_fSlipThreshold;
        if (!v.bModulating) {
            // one draw per spin episode, so each spin wobbles a little differently
            Math::Random& random = Math::GetEngineRandom();
            const float A = m_fRPMModulationAmplitudeRandomPct;
            const float F = m_fRPMModulationFrequencyRandomPct;
            // The percentage is the spread to either side of 1. With 20, a draw between 0 and 1
            // lands the factor between 0.8 and 1.2, and a percentage of 0 always gives 1.
            v.fAmplitudeFactor = 1.f - A / 100.f + 2.f * A * static_cast<float>(random.NextUnit()) / 100.f;
            v.fFrequencyFactor = 2.f * F * static_cast<float>(random.NextUnit()) / 100.f + 1.f - F / 100.f;
            v.bModulating = true;
        }
    } else {
        v.bModulating = false;
    }
    const float fPositiveLoad = std::max(v.fEngineLoad, 0.f);
    const float fSlipTerm = std::min(1.f, m_fSlipContribution * e);
    const float fTorqueTerm = std::min(1.f, fPositiveLoad * m_fEngineTorqueContribution);
    v.fModulationPhase += dt;
    // The sum of the three weights scales the terms back, so raising one weight shifts the mix
    // without simply making the wobble larger. With all three at 0 there is nothing to divide by
    // and the engine speed stays as read.
    const float Q = m_fEngineSlipProductContribution + m_fEngineTorqueContribution + m_fSlipContribution;
    if (Q > 0.f) {
        // A sine over the running phase, scaled by the amplitude and by the weighted terms. With
        // all weights 1, a load of 0.8 and an excess slip of 0.3, the terms are 0.24 + 0.8 + 0.3 =
        // 1.34, and a third of that is about 0.45. An amplitude of 10 percent then swings the
        // speed by up to 4.5 percent. The torque term needs no slip, so load alone moves it too.
        const float m = std::sin(v.fModulationPhase * v.fFrequencyFactor * 6.28f * m_fRPMModulationFrequency) *
                        (m_fRPMModulationAmplitudePct * v.fAmplitudeFactor / 100.f) * (1.f / Q) *
                        (fPositiveLoad * e * m_fEngineSlipProductContribution + fTorqueTerm + fSlipTerm);
        v.fModulation = m;
        r += m * r;
    }
    v.fEngineRPM = r;

    v.bHandbrakeOn = in.bHandbrake;
    v.fTurboRPM = in.fTurboRPM;
    v.fDumpValveFlow = in.fDumpValveFlow;

    // Transmission: the wheels' roll with the engine's wobble, and the torque of the gear.
    const float b = std::clamp(dt / kTunedFrameSeconds * 0.8f, 0.f, 1.f);
    // The wheels' roll is scaled by one plus the modulation, so gearbox and engine waver together.
    // The blend takes 0.8 of the gap at 30 frames a second and 0.4 at 60.
    v.fTransmissionSpeed = (1.f - b) * v.fTransmissionSpeed + b * (v.fRollingSpeed + v.fRollingSpeed * v.fModulation);
    // A blend towards 0 only ever gets closer to it, so the rest is cut off before it shrinks into
    // denormal numbers.
    if (v.fTransmissionSpeed < 0.00001f)
        v.fTransmissionSpeed = 0.f;
    // Engine load times wheel load, scaled by the gear's ratio against entry 2, the one after
    // neutral. A ratio of 2 against 4, with an engine load of 0.8 and a wheel load of 1, gives
    // 0.4.
    v.fTransmissionTorque =
        in.fSecondGearRatio != 0.f ? in.fCurrentGearRatio / in.fSecondGearRatio * v.fEngineLoad * v.fWheelLoad : 0.f;

    // End-stop hits since the last frame; a drive rebuilt with fresh counters counts from 0.
    v.iSuspensionHits = std::max(0, in.iEndStopSum - v.iHitCounterSum);
    // The counters keep adding up, so the sum is stored for the next difference: 7 and then 9
    // gives 2 hits. A rebuilt drive that goes from 9 to 1 gives 0 hits and counts on from 1.
    v.iHitCounterSum = in.iEndStopSum;

    // Shifts: neutral in between is no shift, so 3, 1, 2 is a shift down.
    const int32_t iGear = static_cast<int32_t>(in.uCurrentGear);
    // The last gear is replaced only by a gear other than neutral, so it still holds the gear left
    // when the next one goes in, however long neutral lasted.
    if (iGear != 1 && iGear != v.iLastGear) {
        v.bGearUp = iGear > v.iLastGear;
        v.bGearDown = iGear < v.iLastGear;
        v.iLastGear = iGear;
    }
    // Last, because it reads the finished engine speed and derives the transmission's from it.
    SanitiseSoundValues();
}

// Replaces engine speed, engine load and brake values the audio cannot use with a small number; a
// plain 0 passes. The transmission speed is taken afterwards, because clamp would let a NaN
// through.
void Va2VehicleSnd::SanitiseSoundValues()
{
    Va2VehicleSoundValues& v = m_values;
    for (float* pValue : {&v.fEngineRPM, &v.fEngineLoad, &v.fBrakeIntensity})
        if (IsUnusable(*pValue))
            *pValue = 0.001f;
    v.fTransmissionRPM = std::clamp(v.fEngineRPM, 0.001f, 1.8f);
}

// --- events ---------------------------------------------------------------------------------------

void Va2VehicleSnd::UpdateEmitters()
{
    // Refreshes the car's frame and the two emitters from the owner's transform. Both share
    // direction and velocity and differ in their offsets, which are given in the car's own space
    // and turned into world positions here. Without a chassis the velocity is zero.
    const GameServices::Actor* pOwner = GetOwner();
    if (!pOwner)
        return;
    const Math::Matrix34 world = pOwner->GetWorldTransform();
    m_frame.vPosition = world.translation;
    // The car faces along its negative Y axis, with Z up, so the Y axis is turned round to get the
    // direction of travel.
    m_frame.vForward = -world.yAxis;
    m_frame.vUp = world.zAxis;
    const VA2VehicleSDK* pSDK = m_values.pVehicleSDK;
    const Physics::PhysicActor* pChassis =
        pSDK && pSDK->m_pVehicle ? pSDK->m_pVehicle->getRigidDynamicActor() : nullptr;
    m_frame.vVelocity = pChassis ? pChassis->GetLinearVelocity() : Math::Vector3();
    for (Audio::Audio3DAttributes* pAttributes : {&m_emitters.engine, &m_emitters.exhaust}) {
        pAttributes->forward = m_frame.vForward;
        pAttributes->up = m_frame.vUp;
        pAttributes->velocity = m_frame.vVelocity;
    }
    m_emitters.engine.position = world.TransformPoint(m_vEngineEmitterOffset);
    m_emitters.exhaust.position = world.TransformPoint(m_vExhaustEmitterOffset);
    if (m_bFlipExhaust) {
        m_emitters.exhaust.forward = -m_emitters.exhaust.forward;
        m_bFlipExhaust = false;
    }
}

// Answers the slot's instance and creates it if the slot is empty. It returns null without a
// driver, for a slot out of range, for a slot with no event description, or when the driver makes
// none; the slot then stays 0 and the next call tries again.
uint32_t* Va2VehicleSnd::MakeInstance(int iSlot, const Audio::Audio3DAttributes& attributes, bool bHeld)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver || iSlot < 0 || iSlot >= kEventCount)
        return nullptr;
    uint32_t& uInstance = m_auEventInstances[iSlot];
    if (uInstance == 0) {
        if (m_auEventDescriptions[iSlot] == 0)
            return nullptr;
        // What waits was gathered before this instance existed, so it goes out first and the
        // driver hears things in order.
        FlushSends();
        uInstance = pDriver->CreateInstance(m_auEventDescriptions[iSlot], &attributes.position, &kCreationParams, bHeld);
        m_aSent[iSlot] = SentToSlot(); // a driver may hand out a released instance's number again
        if (uInstance == 0)
            return nullptr;
    }
    return &uInstance;
}

// Made part of each step of this file that sends (no other file calls it): with its slot and
// its parameters known there, most of its checks and its loop fold away (a car sends a dozen
// loops a frame).
[[gnu::always_inline]] inline void
Va2VehicleSnd::SendParameters(int iSlot, const Audio::Audio3DAttributes& attributes,
                              std::initializer_list<std::pair<SoundParameter, float>> parameters)
{
    // The list is passed on as pointer and count, so fixed lists and the arrays SendLoops builds
    // share one body.
    SendParameterList(iSlot, attributes, parameters.begin(), parameters.size());
}

[[gnu::always_inline]] inline void
Va2VehicleSnd::SendParameterList(int iSlot, const Audio::Audio3DAttributes& attributes,
                                 const std::pair<SoundParameter, float>* pParameters, size_t uParameters)
{
    // An empty slot is passed over quietly, so callers need not check whether their instance could
    // be made.
    if (iSlot < 0 || iSlot >= kEventCount || m_auEventInstances[iSlot] == 0 || !Audio::GetAudioDriver())
        return;
    const uint32_t uInstance = m_auEventInstances[iSlot];
    SentToSlot& sent = m_aSent[iSlot];
    PendingSends& pending = m_pending;
    // Room is made before the first write. One update carries at most kMaxSentParameters values,
    // so no more than that is asked for even when the list is longer.
    if (pending.uUpdates == PendingSends::kUpdates ||
        pending.uValues + std::min(uParameters, kMaxSentParameters) > std::size(pending.aValues))
        FlushSends();
    // this slot's share of the pending call, filled as the values are compared
    Audio::AudioInstanceUpdate* pUpdate = &pending.aUpdates[pending.uUpdates];
    *pUpdate = Audio::AudioInstanceUpdate{uInstance, nullptr, &pending.aValues[pending.uValues], 0};
    // compared bit for bit: a value that did not change is not sent again (NaN included)
    const bool bFresh = sent.uInstance != uInstance;
    // A new instance has been told nothing, so it gets its attributes and every value whatever the
    // memory of the slot says.
    if (bFresh || std::memcmp(&sent.attributes, &attributes, sizeof(attributes)) != 0) {
        sent.attributes = attributes;
        pending.aAttributes[pending.uUpdates] = attributes;
        pUpdate->pAttributes = &pending.aAttributes[pending.uUpdates];
    }
    const uint32_t* auIds = ParameterIds();
    size_t i = 0;
    for (size_t j = 0; j < uParameters; ++j) {
        const auto& [eParameter, fValue] = pParameters[j];
        // the value first: most parameters of a running car change every frame
        const bool bKnown = !bFresh && i < kMaxSentParameters &&
                            std::memcmp(&sent.afValues[i], &fValue, sizeof(float)) == 0 &&
                            sent.aeParameters[i] == eParameter;
        if (!bKnown) {
            const uint32_t uId = eParameter < PARAM_COUNT ? auIds[eParameter] : 0;
            // Two cases end the gathered update early: a parameter without a number, which has to
            // be set by name through a direct command, and an update that is already full.
            // Gathering then begins again at the front of the emptied buffers, for the same
            // instance.
            if (uId == 0 || pUpdate->uCount == kMaxSentParameters) {
                // what was gathered goes first, so the driver hears every value in order
                if (pUpdate->pAttributes || pUpdate->uCount) {
                    ++pending.uUpdates;
                    pending.uValues += pUpdate->uCount;
                }
                FlushSends();
                pUpdate = &pending.aUpdates[0];
                *pUpdate = Audio::AudioInstanceUpdate{uInstance, nullptr, &pending.aValues[0], 0};
            }
            if (uId != 0) {
                pending.aValues[pending.uValues + pUpdate->uCount++] = Audio::AudioParameterValue{uId, fValue};
            } else if (eParameter < PARAM_COUNT) {
                uint32_t uCommanded = uInstance;
                Audio::GetAudioDriver()->ControlInstance(&uCommanded, Audio::AUDIO_CMD_SET_PARAMETER,
                                                         kParameterNames[eParameter], &fValue);
            }
        }
        // Memory is kept by position in the list, not by parameter, so a caller should keep its
        // order from frame to frame. Values beyond the remembered places never count as known and
        // are sent each time.
        if (i < kMaxSentParameters) {
            sent.aeParameters[i] = eParameter;
            sent.afValues[i] = fValue;
        }
        ++i;
    }
    // With nothing changed the update is not counted, and the next one simply writes over it.
    if (pUpdate->pAttributes || pUpdate->uCount) {
        ++pending.uUpdates;
        pending.uValues += pUpdate->uCount;
    }
    sent.uInstance = uInstance;
}

// Hands all gathered updates to the driver in one call and empties the buffers. The updates point
// into m_pending's own arrays, so those must stay as they are until this call. Without a driver
// the updates are dropped.
void Va2VehicleSnd::FlushSends()
{
    PendingSends& pending = m_pending;
    if (pending.uUpdates == 0)
        return;
    if (Audio::IAudioDriver* pDriver = Audio::GetAudioDriver())
        pDriver->SetInstancesValues(pending.aUpdates, pending.uUpdates);
    pending.uUpdates = 0;
    pending.uValues = 0;
}

// Feeds a table of loops, creating missing instances on the way. It does the same work as
// SendParameterList for each row, but makes room once for the whole table and lets loops at one
// emitter share its attributes. Rows go out in table order.
void Va2VehicleSnd::SendLoops(const LoopFeed* pFeeds, size_t uFeeds)
{
    const uint32_t* auIds = ParameterIds();
    static const bool s_bAllNumbered = std::all_of(auIds, auIds + PARAM_COUNT, [](uint32_t uId) { return uId != 0; });
    if (!s_bAllNumbered) {
        // a name the audio gave no number is set by name, in its turn: the general send
        for (const LoopFeed* pFeed = pFeeds; pFeed != pFeeds + uFeeds; ++pFeed) {
            const LoopFeed& feed = *pFeed;
            const Audio::Audio3DAttributes& attributes = feed.bExhaust ? m_emitters.exhaust : m_emitters.engine;
            if (!EnsureInstance(feed.eSlot, attributes, feed.bHeld))
                continue;
            std::pair<SoundParameter, float> aParameters[kMaxSentParameters];
            for (size_t i = 0; i < feed.uCount; ++i)
                aParameters[i] = {feed.aeParameters[i], m_values.*feed.apValues[i]};
            SendParameterList(feed.eSlot, attributes, aParameters, feed.uCount);
        }
        return;
    }
    PendingSends& pending = m_pending;
    if (uFeeds > PendingSends::kUpdates) {
        // more loops than one call takes: in turns that do
        SendLoops(pFeeds, PendingSends::kUpdates);
        SendLoops(pFeeds + PendingSends::kUpdates, uFeeds - PendingSends::kUpdates);
        return;
    }
    // Room for the whole table is made at once, so the loop keeps its counts to itself (what
    // waits goes to the driver a little sooner: the same sends in the same order).
    if (pending.uUpdates + uFeeds > PendingSends::kUpdates ||
        pending.uValues + uFeeds * kMaxSentParameters > std::size(pending.aValues))
        FlushSends();
    // From here the counts live in locals, and the members are stale until they are written back
    // at the end or around a call that may flush.
    size_t uUpdates = pending.uUpdates;
    size_t uValues = pending.uValues;
    // The emitters' positions this call's updates carry, by emitter (engine, exhaust): the
    // loops at one emitter share a single waiting copy (the emitters stay as they are while
    // the loops are sent, and a waiting copy is not written again before the driver has it).
    const Audio::Audio3DAttributes* apWaiting[2] = {nullptr, nullptr};
    for (const LoopFeed* pFeed = pFeeds; pFeed != pFeeds + uFeeds; ++pFeed) {
        const LoopFeed& feed = *pFeed;
        const Audio::Audio3DAttributes& attributes = feed.bExhaust ? m_emitters.exhaust : m_emitters.engine;
        uint32_t uInstance = m_auEventInstances[feed.eSlot];
        if (uInstance == 0) {
            // MakeInstance may flush, which sends as many updates as the members say and sets them
            // to 0. The locals are therefore written back before the call and read again after it.
            pending.uUpdates = uUpdates; // making one gives the driver what waits first
            pending.uValues = uValues;
            const uint32_t* pMade = MakeInstance(feed.eSlot, attributes, feed.bHeld);
            uUpdates = pending.uUpdates;
            uValues = pending.uValues;
            apWaiting[0] = apWaiting[1] = nullptr; // what waited may have gone to the driver
            if (!pMade)
                continue;
            uInstance = *pMade;
        }
        SentToSlot& sent = m_aSent[feed.eSlot];
        Audio::AudioParameterValue* const pValues = &pending.aValues[uValues];
        const Audio::Audio3DAttributes* pAttributes = nullptr;
        // compared bit for bit, as the general send does
        const bool bFresh = sent.uInstance != uInstance;
        if (bFresh || std::memcmp(&sent.attributes, &attributes, sizeof(attributes)) != 0) {
            sent.attributes = attributes;
            const Audio::Audio3DAttributes*& pWaiting = apWaiting[feed.bExhaust ? 1 : 0];
            if (!pWaiting) {
                // Storing at the index of the coming update keeps the copy from being overwritten:
                // a row that stores one has attributes to send, so it always takes that index
                // below.
                pending.aAttributes[uUpdates] = attributes;
                pWaiting = &pending.aAttributes[uUpdates];
            }
            pAttributes = pWaiting;
        }
        size_t uCount = 0;
        // There is no bounds check here as in the general send, so a row must not list more than
        // kMaxSentParameters values, and its parameters and value pointers must pair up by
        // position.
        for (size_t i = 0; i < feed.uCount; ++i) {
            const SoundParameter eParameter = feed.aeParameters[i];
            const float fValue = m_values.*feed.apValues[i];
            const bool bKnown = !bFresh && std::memcmp(&sent.afValues[i], &fValue, sizeof(float)) == 0 &&
                                sent.aeParameters[i] == eParameter;
            if (!bKnown)
                pValues[uCount++] = Audio::AudioParameterValue{auIds[eParameter], fValue};
            sent.aeParameters[i] = eParameter;
            sent.afValues[i] = fValue;
        }
        sent.uInstance = uInstance;
        // A loop that heard nothing new takes no place, and its values' room is used by the next
        // row.
        if (pAttributes || uCount) {
            pending.aUpdates[uUpdates++] = Audio::AudioInstanceUpdate{uInstance, pAttributes, pValues, uCount};
            uValues += uCount;
        }
    }
    pending.uUpdates = uUpdates;
    pending.uValues = uValues;
}

// Plays a slot's sound from its beginning. An existing instance is stopped, moved to the present
// position and started, in that order; an empty slot gets an instance that is not held and so
// needs no start command.
void Va2VehicleSnd::StartEvent(int iSlot, const Audio::Audio3DAttributes& attributes)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver || iSlot < 0 || iSlot >= kEventCount)
        return;
    FlushSends();
    uint32_t& uInstance = m_auEventInstances[iSlot];
    if (uInstance != 0) {
        pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP, nullptr, nullptr);
        pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &attributes);
        pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
    } else {
        EnsureInstance(iSlot, attributes, false);
    }
}

void Va2VehicleSnd::RestartSound(int iSlot, const Math::Vector3& position)
{
    // Direction, up and velocity come from the exhaust emitter as last updated, and only the
    // position is replaced by the caller's.
    Audio::Audio3DAttributes attributes = m_emitters.exhaust;
    attributes.position = position;
    StartEvent(iSlot, attributes);
}

// Feeds the engine, drive and gear loops and plays the sounds tied to a moment: end-stop knock,
// handbrake and shifts. The tables name members of m_values, so the values must be computed before
// this runs.
void Va2VehicleSnd::UpdateEngineEvents()
{
    const Va2VehicleSoundValues& v = m_values;
    const Audio::Audio3DAttributes& engine = m_emitters.engine;
    const Audio::Audio3DAttributes& exhaust = m_emitters.exhaust;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return;

    using V = Va2VehicleSoundValues;
    // Loops that play all the time, fed every frame.
    static constexpr LoopFeed kEngineLoops[] = {
        {SLOT_ENGINE_FRONT, false, false, 2, {PARAM_ENGINE_RPM, PARAM_ENGINE_LOAD}, {&V::fEngineRPM, &V::fEngineLoad}},
        {SLOT_ENGINE_EXHAUST, true, false, 2, {PARAM_ENGINE_RPM, PARAM_ENGINE_LOAD}, {&V::fEngineRPM, &V::fEngineLoad}},
    };
    static constexpr LoopFeed kDriveLoops[] = {
        {SLOT_TRANSMISSION, false, false, 2, {PARAM_TRANSMISSION_RPM, PARAM_TRANSMISSION_LOAD},
         {&V::fTransmissionRPM, &V::fTransmissionTorque}},
        {SLOT_TURBO, false, false, 2, {PARAM_TURBO_RPM, PARAM_DUMP_VALVE_FLOW}, {&V::fTurboRPM, &V::fDumpValveFlow}},
        {SLOT_BRAKE, false, false, 2, {PARAM_BRAKE_INTENSITY, PARAM_WHEEL_ROLLING_SPEED},
         {&V::fBrakeIntensity, &V::fRollingSpeed}},
    };
    // Then the backfires and the gearbox, and the gear layers: held until a shift plays them
    // (lever and the front and exhaust clunks).
    static constexpr LoopFeed kGearLoops[] = {
        {SLOT_ALS, true, false, 3, {PARAM_BRAKE_INTENSITY, PARAM_ENGINE_RPM, PARAM_ENGINE_LOAD},
         {&V::fBrakeIntensity, &V::fEngineRPM, &V::fEngineLoad}},
        {SLOT_GEARBOX, false, false, 4,
         {PARAM_BRAKE_INTENSITY, PARAM_TRANSMISSION_LOAD, PARAM_TRANSMISSION_RPM, PARAM_WHEEL_ROLLING_SPEED},
         {&V::fBrakeIntensity, &V::fTransmissionTorque, &V::fTransmissionRPM, &V::fRollingSpeed}},
        {SLOT_GEAR_LEVER, false, true, 0, {}, {}},
        {SLOT_GEAR_UP_FRONT, false, true, 1, {PARAM_ENGINE_LOAD}, {&V::fEngineLoad}},
        {SLOT_GEAR_DOWN_FRONT, false, true, 1, {PARAM_ENGINE_LOAD}, {&V::fEngineLoad}},
        {SLOT_GEAR_UP_EXHAUST, true, true, 2, {PARAM_ENGINE_LOAD, PARAM_ENGINE_RPM}, {&V::fEngineLoad, &V::fEngineRPM}},
        {SLOT_GEAR_DOWN_EXHAUST, true, true, 1, {PARAM_ENGINE_LOAD}, {&V::fEngineLoad}},
    };
    SendLoops(kEngineLoops, std::size(kEngineLoops));

    // An end-stop knock, once at a time.
    if (v.iSuspensionHits > 0) {
        // The instance is made held, so that the hit count can reach it before it sounds. Hits
        // that come while a knock still plays are not saved up, since the count covers one frame
        // only.
        if (uint32_t* pInstance = EnsureInstance(SLOT_SUSPENSION_HIT, engine, true);
            pInstance && !pDriver->IsInstancePlaying(*pInstance)) {
            SendParameters(SLOT_SUSPENSION_HIT, engine,
                           {{PARAM_SUSP_LIMIT_HIT_COUNT, static_cast<float>(v.iSuspensionHits)}});
            // The count is only gathered so far; without this flush the start would reach the
            // driver first and the knock would play with the old count.
            FlushSends();
            pDriver->ControlInstance(pInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
        }
    }

    SendLoops(kDriveLoops, std::size(kDriveLoops));

    // The handbrake sounds from its pull to its release, where its tail plays out.
    if (v.bHandbrakeOn && !m_bHandbrakeSent) {
        EnsureInstance(SLOT_HANDBRAKE, engine, false);
        m_bHandbrakeSent = true;
    } else if (!v.bHandbrakeOn && m_bHandbrakeSent) {
        // The slot is emptied while the released instance still plays its tail, so the next pull
        // makes a new instance and does not cut the old one short.
        uint32_t& uInstance = m_auEventInstances[SLOT_HANDBRAKE];
        if (uInstance != 0) {
            FlushSends();
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_CUE, "KeyOff", nullptr);
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_RELEASE, nullptr, nullptr); // freed once its tail ends
        }
        uInstance = 0;
        m_bHandbrakeSent = false;
    }
    // The empty list sends no parameters, only the emitter's attributes when they have changed, so
    // the sound follows the car while the handbrake is held.
    if (m_auEventInstances[SLOT_HANDBRAKE] != 0)
        SendParameters(SLOT_HANDBRAKE, engine, {});

    // The gear loops are fed before the shift is looked at: this creates the held clunks if they
    // are missing and gives them this frame's engine load, so StartEvent plays them with current
    // values.
    SendLoops(kGearLoops, std::size(kGearLoops));
    if (v.bGearUp || v.bGearDown) {
        StartEvent(SLOT_GEAR_LEVER, engine);
        StartEvent(v.bGearUp ? SLOT_GEAR_UP_FRONT : SLOT_GEAR_DOWN_FRONT, engine);
        StartEvent(v.bGearUp ? SLOT_GEAR_UP_EXHAUST : SLOT_GEAR_DOWN_EXHAUST, exhaust);
    }
    FlushSends();
}

// Feeds the wind sound of the one car the cameras follow; the other cars return before an instance
// is made.
void Va2VehicleSnd::UpdateCameraSpeed()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (!pCameras || !m_pVehicle || pCameras->GetTargetVehicle() != m_pVehicle)
        return;
    if (!EnsureInstance(SLOT_CAMERA_WIND, m_emitters.engine, false))
        return;
    const VA2VehicleSDK* pSDK = m_values.pVehicleSDK;
    const float fTop = pSDK ? pSDK->GetTopSpeed() : 0.f;
    const float fForward = pSDK ? pSDK->GetForwardSpeed() : 0.f;
    // The factor 3.6 turns both speeds from m/s into km/h and cancels out: 30 m/s against a top
    // speed of 60 gives 0.5. Driving backwards gives 0.
    const float fSpeed = fTop > 0.f ? std::clamp(fForward * 3.6f / (fTop * 3.6f), 0.f, 1.f) : 0.f;
    SendParameters(SLOT_CAMERA_WIND, m_emitters.engine, {{PARAM_CAMERA_SPEED, fSpeed}});
    FlushSends();
}

// Picks one tyre sound from the materials under the wheels. The tests are in order of priority, so
// with both 0x400000 and 0x1000 set asphalt wins over grass. A mask with none of these bits also
// gives asphalt.
int32_t Va2VehicleSnd::GetSurfaceEvent(uint32_t uFlags) const
{
    if (uFlags & 0x400000u)
        return SLOT_TIRES_ASPHALT;
    if (uFlags & 0x800000u)
        return SLOT_TIRES_GRAVEL;
    if (uFlags & 0x80000u)
        return SLOT_TIRES_MUD;
    if (uFlags & 0x200000u)
        return SLOT_TIRES_GRAVEL_WET;
    if (uFlags & 0x1000000u)
        return SLOT_TIRES_SNOW;
    if (uFlags & 0x1000u)
        return SLOT_TIRES_GRASS;
    return SLOT_TIRES_ASPHALT;
}

// Keeps one tyre sound going for the ground under the car, changes it at most once per switch
// interval, and feeds it slip, roll and load. With all wheels in the air there is no tyre sound.
void Va2VehicleSnd::UpdateSurfaceEvents(bool bAnyWheelOnGround)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return;
    const VA2VehicleSDK* pSDK = m_values.pVehicleSDK;
    const uint32_t uFlags = pSDK ? pSDK->m_groundContact.uMaterialMask : 0u;
    const int32_t iNew = bAnyWheelOnGround ? GetSurfaceEvent(uFlags) : kNoSurfaceEvent;
    // a hair under the interval, so six 60 Hz frames make the 0.1 s whatever the rounding
    const bool bMaySwitch = m_fSurfaceSwitchTime < 0.f || m_dClock - m_fSurfaceSwitchTime >= kSurfaceSwitchSeconds - 1e-4;
    // A change that comes too soon is not remembered: the ground is looked at afresh each frame,
    // so a patch crossed within the interval makes no switch. After a switch at 5.0 s the next can
    // come at about 5.1 s. Taking off waits in the same way.
    if (iNew != m_iCurrentSurfaceEvent && bMaySwitch) {
        FlushSends();
        if (m_iCurrentSurfaceEvent >= 0 && m_iCurrentSurfaceEvent < kEventCount &&
            m_auEventInstances[m_iCurrentSurfaceEvent] != 0)
            pDriver->ControlInstance(&m_auEventInstances[m_iCurrentSurfaceEvent], Audio::AUDIO_CMD_STOP_KEEP, nullptr,
                                     nullptr);
        if (iNew >= 0 && iNew < kEventCount) {
            // The sound left behind was stopped but kept in its slot, so coming back to a surface
            // starts the same instance again and only the first visit creates one.
            if (m_auEventInstances[iNew] != 0)
                pDriver->ControlInstance(&m_auEventInstances[iNew], Audio::AUDIO_CMD_START, nullptr, nullptr);
            else
                EnsureInstance(iNew, m_emitters.engine, false);
        }
        m_iCurrentSurfaceEvent = iNew;
        // The time is stored for a switch to silence as well, so landing right after a take-off
        // also waits out the interval.
        m_fSurfaceSwitchTime = static_cast<float>(m_dClock);
    }
    if (m_iCurrentSurfaceEvent >= 0 && m_iCurrentSurfaceEvent < kEventCount)
        SendParameters(m_iCurrentSurfaceEvent, m_emitters.engine,
                       {{PARAM_WHEEL_LAT_SLIP, m_values.fLateralSlip},
                        {PARAM_WHEEL_LONG_SLIP, m_values.fLongitudinalSlip},
                        {PARAM_WHEEL_ROLLING_SPEED, m_values.fRollingSpeed},
                        {PARAM_WHEEL_LOAD, m_values.fWheelLoad}});
    // tyres on a wet road hiss: the asphalt sound takes the weather's wetness
    if (m_iCurrentSurfaceEvent == SLOT_TIRES_ASPHALT)
        if (const Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance())
            SendParameters(SLOT_TIRES_ASPHALT, m_emitters.engine, {{PARAM_WETNESS, pWeather->GetWetness()}});
    FlushSends();
}

// The limits keep the threshold inside the range of the longitudinal slip, which is clamped to -1
// to 1. At 1 no slip can exceed it, so the slip part of the wobble is off.
void Va2VehicleSnd::SetSlipThreshold(const float& f)
{
    m_fSlipThreshold = Core::ClampPropertyValue(f, 0.f, 1.f);
}

// This and the next two are weights of the wobble's terms. They must not be negative, because
// their sum is a divisor in ComputeSoundValues.
void Va2VehicleSnd::SetSlipContribution(const float& f)
{
    m_fSlipContribution = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetEngineTorqueContribution(const float& f)
{
    m_fEngineTorqueContribution = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetEngineSlipProductContribution(const float& f)
{
    m_fEngineSlipProductContribution = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetRPMModulationAmplitudePct(const float& f)
{
    m_fRPMModulationAmplitudePct = Core::ClampPropertyValue(f, 0.f, 100.f);
}

// A limit of 100 keeps the drawn factor between 0 and 2, so the random part can silence or double
// the wobble but not turn it round.
void Va2VehicleSnd::SetRPMModulationAmplitudeRandomPct(const float& f)
{
    m_fRPMModulationAmplitudeRandomPct = Core::ClampPropertyValue(f, 0.f, 100.f);
}

void Va2VehicleSnd::SetRPMModulationFrequencyRandomPct(const float& f)
{
    m_fRPMModulationFrequencyRandomPct = Core::ClampPropertyValue(f, 0.f, 100.f);
}

void Va2VehicleSnd::RegisterMembers()
{
    Core::MemberTable<Va2VehicleSnd> t;
    // The members are described once for the type; later calls find the table already there and
    // leave.
    if (!t.IsNew())
        return;
    using S = Va2VehicleSnd;
    // Each entry goes through its getter and setter, so a value set by name is limited as one set
    // from code. The limits declared here repeat those in the setters, and both have to be changed
    // together.
    t.BeginCategory("Engine oscillations");
    t.Accessor("slip threshold", &S::GetSlipThreshold, &S::SetSlipThreshold).DeclareClamp(0, 1);
    t.Accessor("slip contribution", &S::GetSlipContribution, &S::SetSlipContribution).DeclareClamp(0, 1);
    t.Accessor("Engine Torque contribution", &S::GetEngineTorqueContribution, &S::SetEngineTorqueContribution)
        .DeclareClamp(0, 1);
    t.Accessor("Engine-slip product contribution", &S::GetEngineSlipProductContribution,
               &S::SetEngineSlipProductContribution)
        .DeclareClamp(0, 1);
    t.Accessor("RPM modulation amplitude pct", &S::GetRPMModulationAmplitudePct, &S::SetRPMModulationAmplitudePct)
        .DeclareClamp(0, 100);
    t.Accessor("RPM modulation amplitude random pct", &S::GetRPMModulationAmplitudeRandomPct,
               &S::SetRPMModulationAmplitudeRandomPct)
        .DeclareClamp(0, 100);
    // The frequency is the one entry of this category with no declared limits.
    t.Accessor("RPM modulation Frequency", &S::GetRPMModulationFrequency, &S::SetRPMModulationFrequency);
    t.Accessor("RPM modulation Frequency random pct", &S::GetRPMModulationFrequencyRandomPct,
               &S::SetRPMModulationFrequencyRandomPct)
        .DeclareClamp(0, 100);
    t.EndCategory();
}

// The engine's current driver, not the one seen at construction: a driver may be replaced.
void Va2VehicleSnd::PlayImpact(int iKind, const Math::Vector3& position, float fIntensity)
{
    // Plays a one-shot that takes no slot, so several impacts can sound over each other. A kind
    // out of range or without an event is passed over.
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver || iKind < 0 || iKind >= kImpactKindCount)
        return;
    const uint32_t uEvent = m_auImpactEvents[iKind];
    if (uEvent == 0)
        return;
    FlushSends();
    uint32_t uInstance = pDriver->CreateInstance(uEvent, &position, nullptr, false);
    if (uInstance == 0)
        return;
    // The intensity has to be set before the release, since the number is given up there and
    // nothing can reach the instance afterwards.
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "Intensity", &fIntensity);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_RELEASE, nullptr, nullptr); // not kept: it ends on its own
}

// Plays the plate hit from a slot of its own, reusing one held instance. The intensity is stored
// first, so it is kept even when no sound can be made.
void Va2VehicleSnd::PlayPlateHit(float fIntensity)
{
    m_fPlateHitIntensity = fIntensity;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return;
    FlushSends();
    const Math::Vector3 position = GetOwner() ? GetOwner()->GetWorldTransform().translation : Math::Vector3();
    uint32_t& uInstance = m_auEventInstances[kPlateHitSlot];
    if (uInstance == 0) {
        if (m_auEventDescriptions[kPlateHitSlot] == 0)
            return;
        uInstance = pDriver->CreateInstance(m_auEventDescriptions[kPlateHitSlot], &position, nullptr, true);
        if (uInstance == 0)
            return;
    }
    // A hit during a running sound neither restarts it nor changes its intensity, so rapid hits do
    // not chop it up.
    if (pDriver->IsInstancePlaying(uInstance))
        return;
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &position);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "PlateHitIntensity", &fIntensity);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
}
