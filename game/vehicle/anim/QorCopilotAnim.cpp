/*
 * Plays the co-driver's body and the pace-note book as a pair, each order to the body followed by
 * its counterpart for the book. PostObjectInit finds the body's automate and the car, Start finds
 * the book, and PostManage then picks the pose from the speed and the reading timer. ReadPaceNote
 * starts the look-down and sets that timer; PostManage runs it down and decides how the reading
 * ends.
 */
#include "game/vehicle/anim/QorCopilotAnim.h"

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/anim/QorAnimOrderNames.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorCopilotAnim, "QorCopilotAnim", GameServices::Component)

namespace {

using namespace QorAnimOrderNames;

const StringId& IdleSit() { return g_aCopilot[COPILOT_IDLE_SIT]; }
const StringId& IdleRun() { return g_aCopilot[COPILOT_IDLE_RUN]; }
const StringId& LookDown() { return g_aCopilot[COPILOT_LOOK_DOWN]; }
const StringId& IdleLookDown() { return g_aCopilot[COPILOT_IDLE_LOOK_DOWN]; }

// Race states in which the crew moves: racing and the replay.
bool IsCrewAnimated()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = pManager ? pManager->GetCurrentRace() : nullptr;
    // Without a race to ask, the crew stays animated.
    if (!pRace)
        return true;
    return pRace->GetState() == Va2Race::STATE_RACING || pRace->GetState() == 5;
}

} // namespace

QorCopilotAnim::QorCopilotAnim(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}

int QorCopilotAnim::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_POST_MANAGE);
    GameServices::Actor* pActor = GetOwner();
    m_pCopilotAutomate = GameServices::GetComponent<GameServices::AnimAutomate>(pActor);
    GameServices::Actor* pParent = pActor ? pActor->GetParent() : nullptr;
    GameServices::Actor* pGrandParent = pParent ? pParent->GetParent() : nullptr;
    // The model hangs two levels below the car: this actor, its parent, then the actor that
    // carries QorVehicle. Another nesting makes initialisation fail.
    m_pCar = pGrandParent ? GameServices::GetComponent<QorVehicle>(pGrandParent) : nullptr;
    if (!m_pCopilotAutomate || !pParent || !pGrandParent || !m_pCar) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCopilotAnim::PostObjectInit",
                   "Co-driver %s needs an animation automate and a car two levels up",
                   pActor ? pActor->GetName().c_str() : "");
        return 0x10000;
    }
    return 0;
}

int QorCopilotAnim::Start(Game::GameContext& context)
{
    GameServices::Actor* pParent = GetOwner() ? GetOwner()->GetParent() : nullptr;
    if (pParent) {
        const StringId bookName(kBookActorName);
        for (GameServices::Actor* pChild : pParent->GetChildren()) {
            if (!pChild || pChild->GetName() != bookName)
                continue;
            m_pBookAutomate = GameServices::GetComponent<GameServices::AnimAutomate>(pChild); // the last one wins
        }
    }
    // without a book the reading cannot be shown: the co-driver stays out of play
    if (!m_pBookAutomate || !m_pCopilotAutomate) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCopilotAnim::Start", "No %s with an animation automate beside the co-driver",
                   kBookActorName);
        return 0x10000;
    }
    m_pCopilotAutomate->ForceOrder(IdleSit(), 1.f);
    m_pBookAutomate->ForceOrder(g_aCopilot[COPILOT_BOOK_IDLE_SIT], 1.f);
    return 0;
}

void QorCopilotAnim::ReadPaceNote()
{
    // a note called before the start found the book changes nothing
    if (!m_pCopilotAutomate || !m_pBookAutomate)
        return;
    m_pCopilotAutomate->AddOrder(LookDown(), 1.f, true);
    m_pBookAutomate->AddOrder(g_aCopilot[COPILOT_BOOK_LOOK_DOWN], 1.f, true);
    // A note called while one is still being read restarts the full time instead of adding to it:
    // with 2 s left the timer goes back to 5.
    m_fReadingTimer = kReadingTime;
}

int QorCopilotAnim::PostManage(Game::GameContext& context)
{
    if (context.IsEditMode() || !IsCrewAnimated())
        return 0;
    if (!m_pCopilotAutomate || !m_pBookAutomate || !m_pCar)
        return 0;
    // Only the body's state is looked at, never the book's, so the two have to get their orders
    // together to stay in step.
    const Anim::Automate::Order* pOrder = m_pCopilotAutomate->GetAutomate()->GetCurrentOrder(0);
    const StringId state = pOrder ? pOrder->GetState() : StringId();
    const float fSpeed = m_pCar->GetSpeedKmhForEffects();

    // Sitting wins over reading: slowing below 20 km/h drops the rest of the note, and the cleared
    // timer keeps it from resuming at speed. At exactly 20 neither this test nor the braced one
    // holds, so neither pose is requested.
    if (fSpeed < kBracedSpeedKmh && state != IdleSit()) {
        m_pCopilotAutomate->AddOrderLoop(IdleSit(), 1.f, 0.f);
        m_pBookAutomate->AddOrderLoop(g_aCopilot[COPILOT_BOOK_IDLE_SIT], 1.f, 0.f);
        if (m_fReadingTimer > 0.f)
            m_fReadingTimer = 0.f;
        return 0;
    }
    if (m_fReadingTimer > 0.f) {
        m_fReadingTimer -= context.GetTime();
        // The timer runs out here without a new order; the next update decides how to leave the
        // reading pose.
        if (m_fReadingTimer <= 0.f)
            return 0;
        // The look-down must reach its last frame before the reading loop replaces it, or the
        // movement would be cut short.
        if (pOrder && state == LookDown() && pOrder->GetCurrentFrame() == pOrder->GetLastFrame()) {
            m_pCopilotAutomate->AddOrderLoop(IdleLookDown(), 1.f, 0.f);
            m_pBookAutomate->AddOrderLoop(g_aCopilot[COPILOT_BOOK_IDLE_LOOK_DOWN], 1.f, 0.f);
        }
        return 0;
    }
    // the reading loop finishes its cycle before the co-driver looks up
    if (pOrder && state == IdleLookDown() && pOrder->GetCurrentFrame() != 0)
        return 0;
    // Only bracing is left to choose, since below 20 km/h the first branch has already seated the
    // co-driver or found the pose seated.
    if (fSpeed > kBracedSpeedKmh && state != IdleRun()) {
        m_pCopilotAutomate->AddOrderLoop(IdleRun(), 1.f, 0.f);
        m_pBookAutomate->AddOrderLoop(g_aCopilot[COPILOT_BOOK_IDLE_RUN], 1.f, 0.f);
    }
    return 0;
}
