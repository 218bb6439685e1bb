/*
 * Registers the two path components with the object system and gives them their editor behaviour.
 * A path component shares one debug menu switch with its fellows and can reverse its control
 * points through the actor tree. A value component asks for a frame callback while the level is
 * edited and uses it to keep its point on the ground.
 */
#include "runtime/racing/paths/Va2FastPathComp.h"

#include <vector>

#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/math/Ray.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2FastPathComp, "Va2FastPathComp", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2FastValuePathComp, "Va2FastValuePathComp", GameServices::Component)

namespace {

constexpr uint32_t kFlagEditorButton = 0x10;
constexpr uint32_t kFlagDebugDraw = 0x02;

} // namespace

Va2FastPathComp::Va2FastPathComp(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}

Va2FastPathComp::~Va2FastPathComp() = default;

bool Va2FastPathComp::s_bDrawAIPaths = false;

int Va2FastPathComp::PostObjectInit(GameServices::CreationDesc& desc)
{
    // The base class goes first, and its failure ends the set-up before the menu is touched.
    const int iStatus = Component::PostObjectInit(desc);
    if (iStatus != 0)
        return iStatus;
    // Once: later paths find the switch there already.
    if (!Core::MenuDebug::FindEntry({"Pathfind", "Racing", "Draw AI paths"})) {
        Core::MenuDebug::OpenDirectory("Pathfind");
        Core::MenuDebug::OpenDirectory("Racing");
        // The menu holds the address of a static, so one switch serves every path and outlives
        // each component. The two directories opened above are closed again in pairs.
        Core::MenuDebug::AddBool("Draw AI paths", &s_bDrawAIPaths);
        Core::MenuDebug::CloseDirectory();
        Core::MenuDebug::CloseDirectory();
    }
    return 0;
}

void Va2FastPathComp::Reverse()
{
    GameServices::Actor* pOwner = GetOwner();
    // A copy, because SetParent changes the owner's list during the walk. From A, B, C, attaching
    // C, B, A in turn gives A B C, then A C B, then C B A.
    const std::vector<GameServices::Actor*> children = pOwner->GetChildren();
    // Re-attaching to the same parent puts a child last and keeps its local transform.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->SetParent(pOwner);
}

void Va2FastPathComp::RegisterMembers()
{
    Core::MemberTable<Va2FastPathComp> t;
    if (!t.IsNew())
        return;
    t.Field("Loop", &Va2FastPathComp::m_bLoop);
    t.Callback("Reverse", &Va2FastPathComp::Reverse, kFlagEditorButton);
    t.Field("Debug draw", &Va2FastPathComp::m_bDebugDraw, kFlagDebugDraw);
    t.Field("Road Source", &Va2FastPathComp::m_roadSource);
    t.Field("Recursive Road", &Va2FastPathComp::m_bRecursiveRoad);
    t.Callback("Rebuild From Road", &Va2FastPathComp::RebuildFromRoad, kFlagEditorButton);
}

void Va2FastValuePathComp::RegisterMembers()
{
    Core::MemberTable<Va2FastValuePathComp> t;
    if (!t.IsNew())
        return;
    t.Field("Value", &Va2FastValuePathComp::m_fValue);
    t.Field("Ground Snap", &Va2FastValuePathComp::m_bGroundSnap);
}

int Va2FastValuePathComp::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iStatus = Component::PostObjectInit(desc);
    if (iStatus != 0)
        return iStatus;
    // Decided once, at initialisation: without a game context or outside edit mode the callback is
    // not requested.
    if (Game::GameContext::s_pInstance && Game::GameContext::s_pInstance->IsEditMode())
        RegisterCallback(GameServices::CALLBACK_POST_MANAGE);
    return 0;
}

int Va2FastValuePathComp::PostManage(Game::GameContext& /*context*/)
{
    GameServices::Actor* pActor = GetOwner();
    if (!pActor || !m_bGroundSnap || !pActor->GetNode())
        return 0;
    const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
    if (!pPhysics || !pPhysics->GetScene())
        return 0;
    const Math::Vector3 position = pActor->GetPos();
    const Math::Vector3 up(0.f, 0.f, 2.f);
    // The ray runs downwards from 2 m above the point to 2 m below, so for a point at z = 10 it
    // covers 12 to 8 and meets the upper surface first.
    const Math::Ray ray = Math::Ray::BuildFromSegment(position + up, position - up);
    Physics::RaycastHit hit;
    // The limit is squared: ground 0.5 m away gives 0.25 and moves the point, 0.05 m gives 0.0025
    // and does not. Small differences thus cause no move every frame.
    if (pPhysics->GetScene()->Raycast(ray.origin, ray.direction, ray.fLength, hit) && hit.valid &&
        Math::VectorDistanceSquare(hit.position, position) > 0.01f)
        pActor->SetPos(hit.position);
    return 0;
}
