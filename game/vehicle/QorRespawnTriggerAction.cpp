/*
 * Watches one box volume for cars and hands each entry from the physics report over to the frame
 * update. Start builds the box from the owner's world transform, and Stop or the destructor takes
 * it down. OnTriggerPhysics only notes the UID of the entering car and raises an atomic flag. The
 * next Manage reads both, gives the penalty or the respawn request, and clears them. There is one
 * slot for an entry, so a later one replaces one that Manage has not read yet.
 */
#include "game/vehicle/QorRespawnTriggerAction.h"

#include <cmath>

#include "game/hud/QorHUD.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicsFactory.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorRespawnTriggerAction, "QorRespawnTriggerAction", Brenmor::GameServices::Component)

QorRespawnTriggerAction::QorRespawnTriggerAction(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorRespawnTriggerAction::~QorRespawnTriggerAction()
{
    // the scene must never report to a component that is gone
    if (Physics::PhysicActor* pActor = GetTriggerActor())
        Physics::PhysicsFactory::DestroyActor(pActor);
}

void QorRespawnTriggerAction::RegisterMembers()
{
    Core::MemberTable<QorRespawnTriggerAction> t;
    if (!t.IsNew())
        return;
    t.Field("Penalty only", &QorRespawnTriggerAction::m_bPenaltyOnly);
    t.Field("Penalty time", &QorRespawnTriggerAction::m_iPenaltyTime);
}

int QorRespawnTriggerAction::PostObjectInit(GameServices::CreationDesc&)
{
    m_uiTriggered.store(0);
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

Physics::PhysicActor* QorRespawnTriggerAction::GetTriggerActor() const
{
    // The scene may have destroyed the volume already, so the raw pointer counts only while the
    // life token holds. An empty token reads as expired, which makes this null before Start and
    // after Stop too.
    return m_pTriggerActor && !m_triggerLife.expired() ? m_pTriggerActor : nullptr;
}

int QorRespawnTriggerAction::Start(Game::GameContext& context)
{
    // A volume that is still alive makes a second Start do nothing, while one that went with its
    // scene is built again.
    if (context.IsComponentSkip() || !GetOwner() || GetTriggerActor())
        return 0;
    // The actor's scale is the box's half size; the pose keeps only its turn and place.
    Math::Matrix34 pose = GetOwner()->GetWorldTransform();
    const Math::Vector3 halfExtents(pose.xAxis.Length(), pose.yAxis.Length(), pose.zAxis.Length());
    // Written as a negated "greater than" so that NaN fails along with zero. Infinity would pass
    // that test and needs the finite checks. The divisions below rely on all three lengths being
    // positive and finite.
    if (!(halfExtents.x > 0.f && halfExtents.y > 0.f && halfExtents.z > 0.f) || !std::isfinite(halfExtents.x) ||
        !std::isfinite(halfExtents.y) || !std::isfinite(halfExtents.z)) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRespawnTriggerAction of '%s': the actor's scale gives no volume",
                GetOwner()->GetName().c_str());
        return 0;
    }
    pose.xAxis = pose.xAxis * (1.f / halfExtents.x);
    pose.yAxis = pose.yAxis * (1.f / halfExtents.y);
    pose.zAxis = pose.zAxis * (1.f / halfExtents.z);
    // The factory is given the full size: axis lengths of 4, 2 and 1 make a box of 8 by 4 by 2.
    Physics::PhysicActor* pActor = Physics::PhysicsFactory::CreateTriggerBox(pose, halfExtents * 2.f, this);
    if (!pActor) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRespawnTriggerAction of '%s': the volume could not be made",
                GetOwner()->GetName().c_str());
        return 0;
    }
    Physics::FilterData filter;
    filter.word0 = kVolumeFilterWord;
    pActor->SetShapeSimulationFilter(0, filter);
    pActor->SetShapeQueryFilter(0, filter);
    pActor->SetOwner(GetOwner());
    // Pointer and token are set together, because GetTriggerActor trusts the pointer only through
    // the token.
    m_pTriggerActor = pActor;
    m_triggerLife = pActor->GetLifeToken();
    return 0;
}

int QorRespawnTriggerAction::Stop(Game::GameContext&)
{
    if (Physics::PhysicActor* pActor = GetTriggerActor())
        Physics::PhysicsFactory::DestroyActor(pActor);
    m_pTriggerActor = nullptr;
    m_triggerLife.reset();
    return 0;
}

void QorRespawnTriggerAction::OnTriggerPhysics(const GameServices::TriggerInfo& info)
{
    // Reports without the enter bit are dropped, so a car that stays inside or leaves raises
    // nothing new.
    if (info.otherSimulationFilter.word0 != kCarFilterWord || !info.pOtherActor ||
        (info.uStatus & GameServices::TriggerInfo::kStatusEnter) == 0)
        return;
    // the car first, then the flag: Manage reads them in the other order
    m_uTriggeringActorUID.store(info.pOtherActor->GetUID(), std::memory_order_relaxed);
    m_uiTriggered.store(1, std::memory_order_release);
}

int QorRespawnTriggerAction::Manage(Game::GameContext&)
{
    if (m_uiTriggered.load(std::memory_order_acquire) == 0)
        return 0;
    GameServices::Actor* pActor =
        GameServices::ObjectFactory::GetInstance()->GetActorByUID(m_uTriggeringActorUID.load(std::memory_order_relaxed));
    QorVehicle* pCar = pActor ? GameServices::GetComponent<QorVehicle>(pActor) : nullptr;
    // A car under Network control gets neither penalty nor respawn here, yet its entry is still
    // cleared below, as is that of an actor that no longer exists.
    if (pCar && pCar->GetControl().GetIntValue() != Va2ControlKind::Network) {
        if (m_iPenaltyTime > 0 && pCar->m_pRaceStats && !pCar->m_pRaceStats->IsFinished()) {
            // through the setter: the other players of a network race hear the new penalty
            pCar->m_pRaceStats->SetPenaltyTime(pCar->m_pRaceStats->m_iPenalty + kPenaltyMs, true);
            // the HUD shows the penalty of the car it follows
            const QorHUD* pHud = QorHUD::GetInstance();
            if (pHud && pHud->GetFollowedStats() && pHud->GetFollowedStats()->GetVehicle() == pCar)
                QorHUD::ShowRespawnPenalty();
        }
        // Does not depend on the penalty: a car without race stats, or one that has finished, is
        // still asked to respawn.
        if (!m_bPenaltyOnly)
            pCar->m_bRespawnRequest = true;
    }
    m_uTriggeringActorUID.store(0, std::memory_order_relaxed);
    m_uiTriggered.store(0, std::memory_order_release);
    return 0;
}
