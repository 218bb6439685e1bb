/*
 * Supplies type records and property rows for shared component bases. TriggerBase also keeps a
 * copy of its owner's world transform, refreshed from PostObjectInit, Start and Manage, and skips
 * the copy while the owner has not moved.
 */
#include "platform/object/ComponentBases.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(TriggerBase, "Brenmor::GameServices::TriggerBase", Component)
QMU_IMPLEMENT_TYPE(TriggerAction, "Brenmor::GameServices::TriggerAction", Component)
QMU_IMPLEMENT_TYPE(RenderEntity, "Brenmor::GameServices::RenderEntity", Component)

TriggerBase::TriggerBase(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

void TriggerBase::RegisterMembers()
{
    Core::MemberTable<TriggerBase> t;
    // Registration can be reached repeatedly through derived types, so the rows are added only the
    // first time.
    if (!t.IsNew())
        return;
    t.Field("Half Extents", &TriggerBase::m_halfExtents);
    t.Field("Trigger Flags", &TriggerBase::m_uTriggerFlags);
}

int TriggerBase::Start(Game::GameContext& context)
{
    ComputeTriggerMatrix();
    return 0;
}

int TriggerBase::Manage(Game::GameContext& context)
{
    ComputeTriggerMatrix(); // follows a moving owner
    return 0;
}

int TriggerBase::DrawGizmo(const ViewContext& view) { return 0; }

int TriggerBase::PostObjectInit(CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    // Gives the trigger a matrix before Start has run.
    ComputeTriggerMatrix();
    return 0;
}

void TriggerBase::ComputeTriggerMatrix()
{
    const Actor* pOwner = GetOwner();
    // A stamp of UINT64_MAX forces the copy without asking the owner. Otherwise, with a stamp of
    // 40, the matrix is kept until the owner moves after 40.
    if (!pOwner || (m_uTriggerMatrixAt != UINT64_MAX && pOwner->IsUnmovedSince(m_uTriggerMatrixAt)))
        return;
    m_uTriggerMatrixAt = Actor::GetMoveClock();
    m_triggerMatrix = pOwner->GetWorldTransform();
}

uint32_t TriggerBase::ComputeFlags(Actor* pActor) { return static_cast<uint32_t>(m_uTriggerFlags); }

void RenderEntity::RegisterMembers()
{
    Core::MemberTable<RenderEntity> t;
    if (!t.IsNew())
        return;
    t.Field("Resource", &RenderEntity::m_sResource);
    t.Field("Visible", &RenderEntity::m_bVisible);
}

} // namespace Brenmor::GameServices
