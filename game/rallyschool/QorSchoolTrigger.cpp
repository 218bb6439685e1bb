/*
 * Turns car positions into enter, inside and exit events for the school actions on the same actor.
 * Each Manage compares the cars found in the box with the UIDs kept from the call before, stores
 * the new list, then sends the events. Start, Stop and ClearFlags empty that list, so a car still
 * in the box counts as new at the next Manage.
 */
#include "game/rallyschool/QorSchoolTrigger.h"

#include <algorithm>
#include <cmath>

#include "game/rallyschool/QorSchoolAction.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorSchoolTrigger, "QorSchoolTrigger", GameServices::TriggerBase)

QorSchoolTrigger::QorSchoolTrigger(GameServices::Actor& owner, GameServices::CreationDesc& desc) : TriggerBase(owner, desc)
{
}

QorSchoolTrigger::~QorSchoolTrigger() = default;

// The box and its flags are the base's properties.
void QorSchoolTrigger::RegisterMembers() {}

int QorSchoolTrigger::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = TriggerBase::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorSchoolTrigger::Start(Game::GameContext& context)
{
    m_insideUIDs.clear(); // a car placed inside before the start enters on the first frame
    return TriggerBase::Start(context);
}

int QorSchoolTrigger::Stop(Game::GameContext& context)
{
    m_insideUIDs.clear();
    return 0;
}

// Forgetting sends no event: a car that drives out before the next Manage is reported neither as
// entering nor as leaving.
void QorSchoolTrigger::ClearFlags() { m_insideUIDs.clear(); }

bool QorSchoolTrigger::Contains(const Math::Vector3& point) const
{
    const Math::Matrix34& m = GetTriggerMatrix();
    const Math::Vector3 d = point - m.translation;
    const Math::Vector3* apAxes[3] = {&m.xAxis, &m.yAxis, &m.zAxis};
    for (int i = 0; i < 3; ++i) {
        // the box scales with its actor: the half extent is measured along the axis as it is
        const float fLength = apAxes[i]->Length();
        // An axis scaled to nothing leaves no box to be in, and the division below needs a length
        // above 0.
        if (fLength <= 0.f)
            return false;
        // World distance along the axis, held against the scaled half extent: with a half extent
        // of 2 on an axis of length 3, a point 5 away gives 15 / 3 = 5, within 6. The negated test
        // also turns away a position that is not a number.
        const float fAlong = d.Dot(*apAxes[i]) / fLength;
        if (!(std::fabs(fAlong) <= m_halfExtents[i] * fLength))
            return false;
    }
    return true;
}

std::vector<QorSchoolAction*> QorSchoolTrigger::GetActions() const
{
    std::vector<QorSchoolAction*> actions;
    if (!GetOwner())
        return actions;
    for (const StrongPtr<GameServices::Component>& pComponent : GetOwner()->GetComponents())
        if (auto* pAction = dynamic_cast<QorSchoolAction*>(pComponent.Get()))
            actions.push_back(pAction);
    return actions;
}

int QorSchoolTrigger::Manage(Game::GameContext& context)
{
    TriggerBase::Manage(context);
    const uint32_t uFlags = GetFlags();
    const std::vector<QorSchoolAction*> actions = GetActions();
    auto tell = [this, &actions](GameServices::Actor* pCar, int iEvent) {
        for (QorSchoolAction* pAction : actions)
            pAction->DoTrigger(pCar, this, iEvent);
    };

    // The cars in the box now, in the order the cars were made.
    std::vector<unsigned long> inside;
    std::vector<GameServices::Actor*> entered, stayed;
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
        auto* pCar = dynamic_cast<QorVehicle*>(pVehicle);
        GameServices::Actor* pActor = pCar ? pCar->GetOwner() : nullptr;
        // The actor's position alone is tested, so a body that merely overlaps the box does not
        // count.
        if (!pActor || !Contains(pActor->GetPos()))
            continue;
        inside.push_back(pActor->GetUID());
        // With 7 and 9 stored and 9 and 12 found now, 12 has entered, 9 has stayed and 7 has left.
        const bool bWasInside = std::find(m_insideUIDs.begin(), m_insideUIDs.end(), pActor->GetUID()) != m_insideUIDs.end();
        (bWasInside ? stayed : entered).push_back(pActor);
    }
    std::vector<GameServices::Actor*> left;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    for (unsigned long uUID : m_insideUIDs)
        if (std::find(inside.begin(), inside.end(), uUID) == inside.end())
            if (GameServices::Actor* pActor = pFactory->GetActorByUID(uUID)) // a car gone away leaves no event
                left.push_back(pActor);
    // Stored before any action is told: a ClearFlags called from DoTrigger then keeps its effect,
    // where a later assignment would bring the cars back.
    m_insideUIDs = std::move(inside);

    for (GameServices::Actor* pCar : entered)
        tell(pCar, QorSchoolAction::kEventEnter);
    if (uFlags & TRIGGER_ON_STAY)
        for (GameServices::Actor* pCar : stayed)
            tell(pCar, QorSchoolAction::kEventInside);
    if (uFlags & TRIGGER_ON_LEAVE)
        for (GameServices::Actor* pCar : left)
            tell(pCar, QorSchoolAction::kEventExit);
    for (QorSchoolAction* pAction : actions)
        pAction->ManageTrigger();
    return 0;
}
