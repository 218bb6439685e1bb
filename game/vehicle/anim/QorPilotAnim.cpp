/*
 * Animates the driver's body, the steering wheel and the hand on the lever from the car's
 * steering, handbrake and gear. PostManage takes the inputs, turns the body through UpdateTurning,
 * then serves the right arm: the handbrake first, its release next, and UpdateGear only when
 * neither holds the arm. PostUpdate bends the arm towards the lever by the blend PostManage left.
 * During a replay, steering and handbrake come from ReplayFrame instead of the car. Start must
 * have found the wheel before any of this runs.
 */
#include "game/vehicle/anim/QorPilotAnim.h"

#include <cmath>
#include <cstdlib>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorFindNode.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/anim/QorAnimOrderNames.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/anim/IKSimple2BonesSolver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "platform/render/MeshComponent.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"

using namespace Brenmor;
using namespace QorAnimOrderNames;

QMU_IMPLEMENT_TYPE(QorPilotAnim, "QorPilotAnim", GameServices::Component)

namespace {

constexpr int kTransitionType = 32;

const StringId& Name(int iOrder) { return g_aPilot[iOrder]; }

// The model's nodes in depth-first order: the node list of its animation.
void CollectNodes(const Graphics::GraphNode* pNode, std::vector<StringId>& names)
{
    for (const Graphics::GraphNode* pChild = pNode ? pNode->GetChildNode() : nullptr; pChild;
         pChild = pChild->GetSiblingNode()) {
        names.push_back(pChild->GetName());
        CollectNodes(pChild, names);
    }
}

// The automate's node list from its actor's model, when the animation data gave none.
void FillNodeNames(Anim::Automate& automate, const GameServices::Actor* pActor)
{
    if (!automate.GetNodeNames().empty() || !pActor)
        return;
    std::vector<StringId> names;
    CollectNodes(pActor->GetNode(), names);
    automate.SetNodeNames(names);
}

// Resolves the names through the automate's node list, so FillNodeNames has to run first, or an
// automate that came without a list has nothing to look up.
void SetRange(Anim::Automate& automate, const char* pFirst, const char* pLast, int iChannel)
{
    automate.SetNodeRange(automate.GetNodeIndex(StringId(pFirst)), automate.GetNodeIndex(StringId(pLast)), iChannel);
}

const QorRace* CurrentRace()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetCurrentRace() : nullptr;
}

// The analog input the drive holds this step (0 without a built drive).
float DriveInput(const QorVehicle& car, uint32_t uIndex)
{
    const VA2VehicleSDK* pSDK = car.m_pVehicleSDK;
    return (pSDK && pSDK->m_pVehicle) ? pSDK->m_pVehicle->mDriveDynData.getAnalogInput(uIndex) : 0.f;
}

// A session runs and this machine has its player's slot in it.
bool HasLocalSessionPlayer()
{
    const Game::NetworkManager* pNetwork = Game::g_pGameEngine ? Game::g_pGameEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() && pNetwork->GetSlot(pNetwork->GetLocalSlotIndex()) != nullptr;
}

bool IsReplaying()
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    return pReplay && pReplay->IsReplaying();
}

} // namespace

QorPilotAnim::QorPilotAnim(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

QorPilotAnim::~QorPilotAnim() = default;

int QorPilotAnim::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_POST_MANAGE);
    RegisterCallback(GameServices::CALLBACK_POST_UPDATE);
    GameServices::Actor* pActor = GetOwner();
    m_pDriverAutomate = GameServices::GetComponent<GameServices::AnimAutomate>(pActor);
    GameServices::Actor* pParent = pActor ? pActor->GetParent() : nullptr;
    GameServices::Actor* pGrandParent = pParent ? pParent->GetParent() : nullptr;
    m_pCar = GameServices::GetComponent<QorVehicle>(pGrandParent);
    if (!m_pDriverAutomate || !pParent || !pGrandParent || !m_pCar) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPilotAnim::PostObjectInit",
                   "Driver %s needs an animation automate and a car two levels up",
                   pActor ? pActor->GetName().c_str() : "");
        return 0x10000;
    }
    return 0;
}

int QorPilotAnim::Start()
{
    // the ghost's driver is never recorded: a replay holds the player's driver alone, and a
    // second block would not match the elements a later run registers
    if (m_pCar && m_pCar->m_bGhost)
        return 0;
    const GameServices::Actor* pActor = GetOwner();
    if (int iStatus = Register("QorPilotAnim", pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iStatus;
    SetTrackCount(1);
    return Element::Start();
}

int QorPilotAnim::Start(Game::GameContext& context)
{
    if (int iStatus = Start())
        return iStatus;
    GameServices::Actor* pParent = GetOwner() ? GetOwner()->GetParent() : nullptr;
    m_pWheelActor = pParent ? pParent->FindChild(StringId(kWheelActorName)) : nullptr;
    m_pWheelAutomate = GameServices::GetComponent<GameServices::AnimAutomate>(m_pWheelActor);
    // the steering wheel and the lever are part of the driver's set: no driver without them
    if (!m_pWheelAutomate || !m_pDriverAutomate) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPilotAnim::Start", "No %s with an animation automate beside the driver",
                   kWheelActorName);
        return 0x10000;
    }
    // The driver uses three channels: 0 for the body, 1 from the right shoulder through the hand,
    // 2 for a narrower range within the hand. The handbrake blends channel 1 and a gear change
    // channel 2 over the body's turning, which is why each has its own node range.
    Anim::Automate& driver = *m_pDriverAutomate->GetAutomate();
    FillNodeNames(driver, GetOwner());
    driver.ForceOrder(Name(PILOT_IDLE_SIT), -1.f, 1.f, 0);
    SetRange(driver, "RightShoulder", "RightHandThumb4", 1);
    driver.ForceOrder(Name(PILOT_IDLE_SIT), 0.f, 1.f, 1);
    SetRange(driver, "RightHandPinky4", "RightHandThumb4", 2);
    driver.ForceOrder(Name(PILOT_NONE), 0.f, 1.f, 2);

    Anim::Automate& wheel = *m_pWheelAutomate->GetAutomate();
    FillNodeNames(wheel, m_pWheelActor);
    wheel.ForceOrder(Name(PILOT_NONE), -1.f, 1.f, 0);
    // Only the lever's nodes take channel 1, so the handbrake can move while the wheel goes on
    // turning on channel 0.
    SetRange(wheel, "Dummy_Break", "Break", 1);
    wheel.ForceOrder(Name(PILOT_NONE), 0.f, 1.f, 1);
    // Zero means no handbrake release is under way; a leftover kBrakeBlend would send PostManage
    // into its release branch.
    m_fBrakeBlend = 0.f;
    return 0;
}

int QorPilotAnim::Stop(Game::GameContext& context)
{
    if (int iStatus = Element::Stop())
        return iStatus;
    if (!context.IsEditMode()) {
        // The target belongs to the wheel's model and the solver works on the driver's joints, so
        // neither is kept past a stop. UpdateHandIK tests both and does nothing without them.
        m_pHandIKTarget = nullptr;
        m_pHandIKSolver.reset();
    }
    return 0;
}

// Driver and wheel get the same rate so that the hands stay with the wheel. Both automates must be
// set; PostManage checks them before it gets here.
void QorPilotAnim::SetTurnRate(float fRate)
{
    if (Anim::Automate::Order* pOrder = m_pDriverAutomate->GetAutomate()->GetCurrentOrder(0))
        pOrder->fRate = fRate;
    if (Anim::Automate::Order* pOrder = m_pWheelAutomate->GetAutomate()->GetCurrentOrder(0))
        pOrder->fRate = fRate;
}

void QorPilotAnim::LoopBoth(int iDriverOrder, int iWheelOrder)
{
    m_pDriverAutomate->AddOrderLoop(Name(iDriverOrder), 1.f, 0.f);
    m_pWheelAutomate->AddOrderLoop(Name(iWheelOrder), 1.f, 0.f);
}

void QorPilotAnim::UpdateTurning(float fSteering, float fSpeedKmh)
{
    const Anim::Automate::Order* pOrder = m_pDriverAutomate->GetAutomate()->GetCurrentOrder(0);
    const StringId state = pOrder ? pOrder->GetState() : StringId();
    const int iFrame = pOrder ? pOrder->GetCurrentFrame() : 0;
    const int iLast = pOrder ? pOrder->GetLastFrame() : 0;
    // Progress is 0 at the first frame and 1 at the last; an order without frames counts as 0
    // instead of dividing by zero.
    const float fProgress = iLast > 0 ? static_cast<float>(iFrame) / static_cast<float>(iLast) : 0.f;
    const float fDriverRate = pOrder ? pOrder->fRate : 0.f;

    if (fSteering != 0.f) {
        const bool bLeft = fSteering > 0.f;
        const int iTurn = bLeft ? PILOT_TURN_LEFT : PILOT_TURN_RIGHT;
        const int iOther = bLeft ? PILOT_TURN_RIGHT : PILOT_TURN_LEFT;
        // At steering 0.5 and frame 10 of 40, progress is 0.25, the gap 0.25 and the rate 3. Above
        // kIdleSpeedKmh, frame 19 leaves a gap of 0.025 and rate 1; within 0.01 the rate drops to
        // a random 0.2 to 0.3 in the direction already moving, so the wheel keeps drifting around
        // its target. At or below that speed, a gap under 0.05 stops it.
        if (state == Name(iTurn)) {
            // the turn animation's progress follows the steering's size
            const float fDiff = std::fabs(fSteering) - fProgress;
            float fRate = 0.f;
            if (std::fabs(fDiff) >= 0.05f)
                fRate = fDiff > 0.f ? 3.f : -3.f;
            else if (fSpeedKmh <= kIdleSpeedKmh)
                fRate = 0.f;
            else if (fDiff > 0.01f)
                fRate = 1.f;
            else if (fDriverRate > 0.f && fDiff > -0.01f)
                fRate = m_random.FloatInRange(0.2f, 0.3f);
            else if (fDiff < -0.01f)
                fRate = -1.f;
            else if (fDriverRate < 0.f && fDiff < 0.01f)
                fRate = m_random.FloatInRange(-0.3f, -0.2f);
            SetTurnRate(fRate);
        } else if (state == Name(iOther) && iFrame != 0) {
            SetTurnRate(-5.f); // the other turn unwinds to its first frame first
        } else {
            // Reached from an idle pose, or from the opposite turn once it is back at frame 0; the
            // rate follows the steering from a later update on.
            LoopBoth(iTurn, iTurn);
        }
        return;
    }
    // With the steering centred the target is frame 0: a turn at frame 12 gives -12 and rate -3.
    // The idle choice below waits until the turn has unwound.
    if ((state == Name(PILOT_TURN_LEFT) || state == Name(PILOT_TURN_RIGHT)) && iFrame != 0) {
        const int iDiff = -iFrame;
        SetTurnRate(iDiff > 0 ? 3.f : (iDiff < 0 ? -3.f : 0.f));
        return;
    }
    if (fSpeedKmh < kIdleSpeedKmh && state != Name(PILOT_IDLE_SIT))
        LoopBoth(PILOT_IDLE_SIT, PILOT_NONE);
    else if (fSpeedKmh > kIdleSpeedKmh && state != Name(PILOT_IDLE_RUN))
        LoopBoth(PILOT_IDLE_RUN, PILOT_IDLE_RUN);
}

// Compares the gear with the last one stored and plays the same hand animation forwards or
// backwards on channel 2. Once the gear is steady, it waits for that animation to end and gives
// the hand back to the other channels.
void QorPilotAnim::UpdateGear(int iGear, const StringId& state, float fProgress)
{
    Anim::Automate& driver = *m_pDriverAutomate->GetAutomate();
    if (iGear == 1)
        return; // neutral: the last gear is kept, so 2 > neutral > 3 counts as a change up
    // Past these limits of a turn the shift is not shown. The gear is still stored below, which
    // keeps the skipped shift from being played late.
    const bool bTurnHidesHand = (state == Name(PILOT_TURN_LEFT) && fProgress >= kTurnLeftGearLimit) ||
                                (state == Name(PILOT_TURN_RIGHT) && fProgress >= kTurnRightGearLimit);
    const uint32_t uGear = static_cast<uint32_t>(iGear), uLast = static_cast<uint32_t>(m_iLastGear);
    if (uLast < uGear) {
        if (!bTurnHidesHand) {
            driver.SetChannelBlending(2, 100.f);
            driver.SetSpeed(1.f, 2);
            driver.AddOrder(Name(PILOT_GEAR_UP), 0.f, 1.f, kTransitionType, 0.01f, 2);
            m_fGearAnimDirection = 1.f;
        }
        m_iLastGear = iGear;
        return;
    }
    if (uLast > uGear) {
        if (!bTurnHidesHand) {
            driver.SetChannelBlending(2, 100.f);
            driver.SetSpeed(-1.f, 2);
            // A change down starts at the last frame with channel speed -1, so the shared
            // animation ends on frame 0, which the test further down waits for.
            driver.AddOrder(Name(PILOT_GEAR_UP), static_cast<float>(driver.GetStateLastFrame(Name(PILOT_GEAR_UP))), 1.f,
                            kTransitionType, 0.f, 2);
            m_fGearAnimDirection = -1.f;
        }
        m_iLastGear = iGear;
        return;
    }
    const Anim::Automate::Order* pHand = driver.GetCurrentOrder(2);
    if (!pHand)
        return;
    // The direction tells which end to wait for: the last frame after a change up, frame 0 after a
    // change down. Once it is reset to 0 neither test can hold, so each shift releases the channel
    // only once.
    const bool bDone = (m_fGearAnimDirection == 1.f && pHand->GetCurrentFrame() == pHand->GetLastFrame()) ||
                       (m_fGearAnimDirection == -1.f && pHand->GetCurrentFrame() == 0);
    if (bDone) {
        driver.SetChannelBlending(2, 0.f);
        driver.SetSpeed(0.f, 2);
        m_fGearAnimDirection = 0.f;
    }
}

int QorPilotAnim::PostManage(Game::GameContext& context)
{
    if (context.IsEditMode() || !m_pDriverAutomate || !m_pWheelAutomate || !m_pCar)
        return 0;
    const QorRace* pRace = CurrentRace();
    if (pRace && pRace->GetState() != Va2Race::STATE_COUNTDOWN && pRace->GetState() != Va2Race::STATE_RACING &&
        pRace->GetState() != 5)
        return 0;
    Anim::Automate& driver = *m_pDriverAutomate->GetAutomate();
    const Anim::Automate::Order* pOrder = driver.GetCurrentOrder(0);
    const StringId state = pOrder ? pOrder->GetState() : StringId();
    const int iFrame = pOrder ? pOrder->GetCurrentFrame() : 0;
    const int iLast = pOrder ? pOrder->GetLastFrame() : 0;
    const float fProgress = iLast > 0 ? static_cast<float>(iFrame) / static_cast<float>(iLast) : 0.f;

    // Steering: minus the car controller's value; in a session where this machine has a player,
    // the drive's steer-right input, which the session's updates keep for every car. That input
    // carries the controller's sign, so it is negated too: the driver turns the same way online.
    if (IsReplaying()) {
        // the value ReplayFrame restored is kept
    } else if (HasLocalSessionPlayer()) {
        m_fSteering = -DriveInput(*m_pCar, 4);
    } else if (Va2Controller* pController = GameServices::GetComponent<Va2Controller>(m_pCar->GetOwner())) {
        m_fSteering = -pController->GetSteering();
    }
    // With neither a session player nor a controller the last steering stays. A NaN must not pass:
    // it is unequal to 0 but not above it, so UpdateTurning would play a right turn for it.
    if (!std::isfinite(m_fSteering))
        m_fSteering = 0.f;
    UpdateTurning(m_fSteering, m_pCar->GetForwardSpeedKmh());

    // m_iLastRaceState still holds the previous update's state here, so the first update after the
    // countdown hides the handbrake as well. Otherwise the input is scaled and truncated: anything
    // below 1/32768 becomes 0 and counts as released.
    if (pRace && (pRace->GetState() == Va2Race::STATE_COUNTDOWN || m_iLastRaceState == Va2Race::STATE_COUNTDOWN))
        m_bHandbrakeOn = false; // the countdown's held handbrake is not shown
    else if (!IsReplaying())
        m_bHandbrakeOn = static_cast<int>(DriveInput(*m_pCar, 2) * 32768.f) != 0;
    if (pRace)
        m_iLastRaceState = pRace->GetState();

    Anim::Automate& wheel = *m_pWheelAutomate->GetAutomate();
    // While the handbrake is on, the gear is not looked at. m_iLastGear stays behind, so a change
    // made meanwhile is picked up after the release.
    if (m_bHandbrakeOn) {
        const Anim::Automate::Order* pArm = driver.GetCurrentOrder(1);
        if (!pArm || pArm->GetState() != Name(PILOT_BRAKE)) {
            m_fBrakeBlend = kBrakeBlend;
            for (Anim::Automate* pAutomate : {&driver, &wheel}) {
                pAutomate->SetChannelBlending(1, kBrakeBlend);
                pAutomate->AddOrder(Name(PILOT_BRAKE), 0.f, 2.f, kTransitionType, 0.15f, 1);
            }
        }
        // Asked again because an order may just have been added. Frame 6 of 12 gives a blend of
        // 0.5, which puts the hand halfway to the lever in UpdateHandIK.
        const Anim::Automate::Order* pReach = driver.GetCurrentOrder(1);
        m_fHandIKBlend = pReach && pReach->GetLastFrame() > 0
                             ? static_cast<float>(pReach->GetCurrentFrame()) / static_cast<float>(pReach->GetLastFrame())
                             : 0.f;
        return 0;
    }
    // Runs on each update after the handbrake is let go, until driver and wheel are both settled.
    // A side first finishes its current transition, then gets an order away from BRAKE, and counts
    // as settled only once that transition is over too. m_fBrakeBlend stays at kBrakeBlend
    // throughout, as the mark that the release is unfinished.
    if (m_fBrakeBlend == kBrakeBlend) {
        int iSettled = 0;
        if (!driver.IsInTransition(1)) {
            const Anim::Automate::Order* pArm = driver.GetCurrentOrder(1);
            if (pArm && pArm->GetState() == Name(PILOT_BRAKE))
                driver.AddOrder(state, static_cast<float>(iFrame), 1.f, kTransitionType, 0.15f, 1); // back to the body's pose
            else
                iSettled = 1;
        }
        if (!wheel.IsInTransition(1)) {
            const Anim::Automate::Order* pLever = wheel.GetCurrentOrder(1);
            if (pLever && pLever->GetState() != Name(PILOT_NONE))
                wheel.AddOrder(Name(PILOT_NONE), 0.f, 1.f, kTransitionType, 0.1f, 1);
            else
                ++iSettled;
        }
        m_fHandIKBlend = 0.f;
        // Both channels are dropped together, and only now: taking the weight away during a
        // transition would make the arm or the lever jump. The next update can reach UpdateGear
        // again.
        if (iSettled == 2) {
            wheel.SetChannelBlending(1, 0.f);
            driver.SetChannelBlending(1, 0.f);
            m_fBrakeBlend = 0.f;
        }
        return 0;
    }
    UpdateGear(m_pCar->GetCurrentGear(), state, fProgress);
    return 0;
}

int QorPilotAnim::PostUpdate(Game::GameContext& context)
{
    if (context.IsEditMode() || context.HasFlag(Game::GC_FLAG_5))
        return 0;
    // While the flag is set a call tries to build the solver; once it is cleared, each call moves
    // the hand instead. A failed setup returns before the flag is cleared.
    if (!m_bHandIKPending) {
        UpdateHandIK();
        return 0;
    }
    const GameServices::Actor* pActor = GetOwner();
    if (!GameServices::GetComponent<GameServices::Mesh>(pActor)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPilotAnim::PostUpdate", "Driver %s has no mesh for its hand",
                   pActor ? pActor->GetName().c_str() : "");
        return 0x10000;
    }
    if (GameServices::GetComponent<GameServices::Mesh>(m_pWheelActor)) {
        Graphics::GraphNode* pDriverRoot = pActor->GetNode();
        Graphics::GraphNode* pWheelRoot = m_pWheelActor->GetNode();
        if (int iStatus = InitHandIK(QorFindNode(pWheelRoot, StringId("Break")), QorFindNode(pDriverRoot, StringId("RightHand")),
                                     QorFindNode(pDriverRoot, StringId("RightArm")),
                                     QorFindNode(pDriverRoot, StringId("RightForeArmRoll"))))
            return iStatus;
    }
    m_bHandIKPending = false; // a wheel model without mesh: the hand IK stays off
    return 0;
}

int QorPilotAnim::InitHandIK(Graphics::GraphNode* pLever, Graphics::GraphNode* pHand, Graphics::GraphNode* pArm,
                             Graphics::GraphNode* pForearm)
{
    if (!pLever || !pHand || !pArm || !pForearm || m_pHandIKSolver) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPilotAnim::InitHandIK",
                   "The hand IK needs the nodes \"Break\", \"RightHand\", \"RightArm\" and \"RightForeArmRoll\"");
        return 0x10000;
    }
    m_pHandIKTarget = pLever;
    m_pHand = pHand;
    m_pHandIKSolver = std::make_unique<Anim::IKSimple2BonesSolver>(pArm, pForearm, pHand, Math::Vector3(0.f, -1.f, 0.f));
    m_pHandIKSolver->SetSettings(0.f, 0.001f);
    m_fHandIKBlend = 0.f;
    return 0;
}

void QorPilotAnim::UpdateHandIK()
{
    if (!m_pHandIKSolver || !m_pHand || !m_pHandIKTarget)
        return;
    // the hand's placement is handed to the solver (its end joint) and the forearm's comes
    // back from it: neither is asked of the scene twice
    const Math::Matrix34 handWorld = m_pHand->GetWorldMatrix();
    // With the hand at x 0.2, the lever at 0.6 and a blend of 0.25, the target is x 0.3; a blend
    // of 0 leaves it where the animation put the hand.
    const Math::Vector3 hand = handWorld.translation;
    const Math::Vector3 lever = m_pHandIKTarget->GetWorldMatrix().translation;
    // from the hand's animated place towards the lever as the reach plays
    const Math::Vector3 target = m_fHandIKBlend >= 0.f ? hand + (lever - hand) * m_fHandIKBlend : hand;
    Math::Matrix34 handParentWorld;
    m_pHandIKSolver->PostUpdate(target, handWorld, handParentWorld);
    Math::Matrix34 world = m_pHand->GetWorldMatrix();
    // One length, the x axis's, is given to all three axes, so the hand is taken to be scaled
    // evenly.
    const float fScale = world.xAxis.Length();
    world.translation = target;
    world.xAxis = world.xAxis.Normalized() * fScale;
    world.yAxis = world.yAxis.Normalized() * fScale;
    world.zAxis = world.zAxis.Normalized() * fScale;
    // The parent matrix is the one the solver filled in for the forearm it has just moved; an
    // older one would put the hand off the target.
    Anim::PlaceJoint(*m_pHand, handParentWorld, world);
}

// Stores the steering and handbrake PostManage last settled on, not the raw inputs. The ghost's
// driver got no track in Start and so leaves at the first test.
void QorPilotAnim::RecordFrame(float fTimeMs)
{
    const GameServices::Actor* pActor = GetOwner();
    if (!pActor || pActor->HasFlags(kActorFlagNotReplayed) || m_Tracks.empty())
        return;
    QorPilotAnimReplayable record;
    record.m_hSteering = Math::FloatToHalf(m_fSteering);
    record.m_uHandbrake = m_bHandbrakeOn ? 1 : 0;
    m_Tracks[0].AddPoint(record, fTimeMs);
}

void QorPilotAnim::ReplayFrame(float fTimeMs, float fLengthMs)
{
    const GameServices::Actor* pActor = GetOwner();
    if (!pActor || pActor->HasFlags(kActorFlagNotReplayed) || m_Tracks.empty())
        return;
    QorPilotAnimReplayable point, sampled;
    // The handbrake is on or off and cannot be blended, so it comes from the recorded point, while
    // the steering comes from the interpolated sample. PostManage does not read the car's inputs
    // over them while replaying.
    m_Tracks[0].GetPointAt(fLengthMs, fTimeMs, &point);
    m_Tracks[0].Sample(fLengthMs, fTimeMs, &sampled);
    m_bHandbrakeOn = point.m_uHandbrake != 0;
    const float fSteering = sampled.Steering();
    // a damaged recording never hands the animation a value it cannot follow
    m_fSteering = std::isfinite(fSteering) ? (fSteering > 1.f ? 1.f : (fSteering < -1.f ? -1.f : fSteering)) : 0.f;
}
