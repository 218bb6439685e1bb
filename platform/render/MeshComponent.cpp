/*
 * Gives an actor a scene node built from its model's node file and keeps that node at the actor's
 * world placement. PostObjectInit loads the nodes, hangs them in the scene graph and hands their
 * root to the actor. Start, Manage and PostManage then place the root through FollowOwner, and the
 * destructor undoes both links.
 */
#include "platform/render/MeshComponent.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/ModelNodes.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(Mesh, "Brenmor::GameServices::Mesh", RenderEntity)

void Mesh::RegisterMembers()
{
    Core::MemberTable<Mesh> t;
    if (!t.IsNew())
        return;
    t.Field("Model", &Mesh::m_sModel);
}

Mesh::~Mesh()
{
    if (!m_pModelNodes)
        return;
    // the actor's link must not outlive the nodes
    if (GetOwner() && GetOwner()->GetNode() == m_pModelNodes.Get())
        GetOwner()->SetNode(nullptr);
    m_pModelNodes->Unlink();
}

int Mesh::PostObjectInit(CreationDesc& desc)
{
    if (const int iResult = RenderEntity::PostObjectInit(desc))
        return iResult;
    // An actor that already has a node keeps it, so the first mesh to set one wins; these cases
    // still count as success.
    if (m_pModelNodes || !GetOwner() || GetOwner()->GetNode() || m_sModel.empty())
        return 0;
    m_pModelNodes = Graphics::LoadModelNodes(m_sModel);
    if (!m_pModelNodes)
        return 0; // a model without a node file draws nothing headless
    Graphics::Scene::GetInstance().GetSceneGraph()->AddChild(m_pModelNodes.Get());
    GetOwner()->SetNode(m_pModelNodes.Get());
    FollowOwner();
    RegisterCallback(CALLBACK_MANAGE);
    RegisterCallback(CALLBACK_POST_MANAGE);
    return 0;
}

void Mesh::FollowOwner()
{
    const Actor* pOwner = GetOwner();
    if (!m_pModelNodes || !pOwner)
        return;
    if (m_uFollowedAt != UINT64_MAX && m_pModelNodes->GetChangeStamp() == m_uFollowedStamp &&
        pOwner->IsUnmovedSince(m_uFollowedAt))
        return; // asked again (Manage, then PostManage) with nothing moved in between
    m_uFollowedAt = Actor::GetMoveClock();
    m_pModelNodes->SetLocalMatrix(pOwner->GetWorldTransform());
    // Read after SetLocalMatrix, so that this mesh's own write is not later taken for a move by
    // somebody else.
    m_uFollowedStamp = m_pModelNodes->GetChangeStamp();
}

int Mesh::Start(Game::GameContext&)
{
    FollowOwner();
    return 0;
}

int Mesh::Manage(Game::GameContext&)
{
    FollowOwner();
    return 0;
}

int Mesh::PostManage(Game::GameContext&)
{
    FollowOwner();
    return 0;
}

void Mesh::OnTeleport(const Math::Matrix34& transform)
{
    // The follow stamps stay untouched, so a changed node stamp makes the next FollowOwner place
    // the root again.
    if (m_pModelNodes)
        m_pModelNodes->SetLocalMatrix(transform);
}

} // namespace Brenmor::GameServices
