#include "runtime/racing/race/Va2PortalTrigger.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PortalTrigger, "Va2PortalTrigger", GameServices::TriggerBase)

Va2PortalTrigger::Va2PortalTrigger(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : TriggerBase(owner, desc)
{
}

Va2PortalTrigger::~Va2PortalTrigger() = default;

void Va2PortalTrigger::RegisterMembers()
{
    Core::MemberTable<Va2PortalTrigger> t;
    if (!t.IsNew())
        return;
    t.Field("Type", &Va2PortalTrigger::m_shape);
    t.Field("Side", &Va2PortalTrigger::m_side);
}

int Va2PortalTrigger::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = TriggerBase::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int Va2PortalTrigger::Start(Game::GameContext& context)
{
    if (const int iStatus = TriggerBase::Start(context))
        return iStatus;
    if (!context.IsComponentSkip())
        ComputeGeometry();
    m_vInside.clear();
    return 0;
}

void Va2PortalTrigger::ComputeGeometry()
{
    if (!GetOwner())
        return;
    // The world transform's axes carry the actor's scale: q.(sx, 0, -sz) is x - z.
    const Math::Matrix34 world = GetOwner()->GetWorldTransform();
    const Math::Vector3 half = world.xAxis - world.zAxis;
    m_cornerA = world.translation + half;
    m_cornerB = world.translation - half;
    const Math::Vector3 d = m_cornerA - m_cornerB;
    m_edge1 = d;
    m_edge2 = d;
    if (m_shape.GetIntValue() == Va2PortalShape::Horizontal) {
        m_edge1.y = 0.f;
        m_edge2 = Math::Vector3(0.f, d.y, 0.f);
    } else {
        m_edge1.z = 0.f;
        m_edge2 = Math::Vector3(0.f, 0.f, d.z);
    }
    // A flat or zero-size gate gives a zero normal, and nothing ever crosses it.
    m_normal = m_edge1.Cross(m_edge2).Normalized();
}

bool Va2PortalTrigger::Crosses(const Math::Vector3& p0, const Math::Vector3& p1) const
{
    const float a = m_normal.Dot(p1 - m_cornerB);
    if (!(a < 0.f))
        return false;
    const float b = m_normal.Dot(p0 - m_cornerB);
    if (!(b >= 0.f))
        return false;
    // b >= 0 > a, so the move has a non-zero length along the normal.
    const Math::Vector3 move = p1 - p0;
    const float r = std::fabs(b) / std::fabs(m_normal.Dot(move));
    // Judge the move where it actually meets the gate's plane, r of the way from P0.
    const Math::Vector3 x = p0 + move * r;
    const Math::Vector3 w = x - m_cornerB;
    const float w1 = w.Dot(m_edge1);
    const float w2 = w.Dot(m_edge2);
    return w1 >= 0.f && w1 <= m_edge1.LengthSquared() && w2 >= 0.f && w2 <= m_edge2.LengthSquared();
}

uint32_t Va2PortalTrigger::ComputeFlags(GameServices::Actor* pActor)
{
    const int iSide = m_side.GetIntValue();
    if (iSide == Va2PortalSide::None)
        return CROSS_NONE;
    const Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(pActor);
    if (!pVehicle)
        return CROSS_NONE;
    const Math::Vector3 p0 = pVehicle->m_vLastPosition;
    const Math::Vector3 p1 = pActor->GetPos();
    if ((iSide == Va2PortalSide::Normal || iSide == Va2PortalSide::Both) && Crosses(p0, p1)) {
        m_iLastCrossing = Va2PortalSide::Normal;
        return CROSS_NORMAL;
    }
    if ((iSide == Va2PortalSide::Reverse || iSide == Va2PortalSide::Both) && Crosses(p1, p0)) {
        m_iLastCrossing = Va2PortalSide::Reverse;
        return CROSS_REVERSE;
    }
    return CROSS_NONE;
}

void Va2PortalTrigger::OnTriggerPhysics(const GameServices::TriggerInfo& info)
{
    if (info.pTriggerActor != GetOwner())
        return;
    const Va2Vehicle* pVehicle = GameServices::GetComponent<Va2Vehicle>(info.pOtherActor);
    if (!pVehicle)
        return;
    const uint32_t uHandle = pVehicle->GetHandleId();
    auto it = std::find_if(m_vInside.begin(), m_vInside.end(),
                           [uHandle](const Inside& in) { return in.uVehicleHandle == uHandle; });
    // Each of the car's bodies enters and leaves on its own: the car has left only once the
    // last of them has (a hanging part swinging out must not take the chassis with it).
    if (info.uStatus == GameServices::TriggerInfo::kStatusEnter) {
        if (it == m_vInside.end())
            m_vInside.push_back({uHandle, -1, 1});
        else {
            it->iFramesSinceLeave = -1;
            it->iBodiesInside = std::max(it->iBodiesInside, 0) + 1;
        }
    } else if (info.uStatus == GameServices::TriggerInfo::kStatusLeave && it != m_vInside.end()) {
        // A fast car may pass a thin gate within one frame: it is still tested this frame
        // and, in case the volume only lost it for a moment, for a few more.
        if (--it->iBodiesInside <= 0)
            it->iFramesSinceLeave = 0;
    }
}

int Va2PortalTrigger::Manage(Game::GameContext& context)
{
    if (const int iStatus = TriggerBase::Manage(context))
        return iStatus;
    // Most gates have no car near them: nothing to test, age or drop.
    if (context.IsComponentSkip() || m_vInside.empty())
        return 0;
    // A copy: an action may end the race and change what is inside. It is made in the buffer
    // of the last frame's copy, taken out of the member while in use, so that a frame with a
    // car at the gate allocates nothing.
    std::vector<Inside> inside;
    inside.swap(m_vTested);
    inside.assign(m_vInside.begin(), m_vInside.end());
    for (Inside& in : m_vInside)
        if (in.iFramesSinceLeave >= 0)
            ++in.iFramesSinceLeave;
    m_vInside.erase(std::remove_if(m_vInside.begin(), m_vInside.end(),
                                   [](const Inside& in) { return in.iFramesSinceLeave > kLeaveGraceFrames; }),
                    m_vInside.end());
    for (const Inside& in : inside) {
        auto* pVehicle = dynamic_cast<Va2Vehicle*>(GameServices::Component::FindByHandleId(in.uVehicleHandle));
        if (!pVehicle || !pVehicle->GetOwner())
            continue;
        if (const uint32_t uFlags = ComputeFlags(pVehicle->GetOwner()))
            Fire(pVehicle->GetOwner(), uFlags);
    }
    // Cars that went since they entered are not kept.
    m_vInside.erase(std::remove_if(m_vInside.begin(), m_vInside.end(),
                                   [](const Inside& in) {
                                       return GameServices::Component::FindByHandleId(in.uVehicleHandle) == nullptr;
                                   }),
                    m_vInside.end());
    m_vTested.swap(inside);
    return 0;
}

void Va2PortalTrigger::Fire(GameServices::Actor* pActor, uint32_t uFlags)
{
    if (!GetOwner())
        return;
    const std::vector<StrongPtr<GameServices::Component>> components = GetOwner()->GetComponents();
    for (const StrongPtr<GameServices::Component>& pComponent : components)
        if (auto* pAction = dynamic_cast<Va2PortalAction*>(pComponent.Get()))
            pAction->OnTrigger(pActor, this, static_cast<int>(uFlags));
}

int Va2PortalTrigger::DrawGizmo(const GameServices::ViewContext& view)
{
    ComputeGeometry();
    return TriggerBase::DrawGizmo(view);
}
