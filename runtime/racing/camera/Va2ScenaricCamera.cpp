#include "runtime/racing/camera/Va2ScenaricCamera.h"

#include "platform/camera/CameraComponents.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2ScenaricCamera, "Va2ScenaricCamera", GameServices::Component)

Va2ScenaricCamera::Va2ScenaricCamera(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 4;
}

void Va2ScenaricCamera::RegisterMembers()
{
    Core::MemberTable<Va2ScenaricCamera> t;
    if (!t.IsNew())
        return;
    t.Field("IsEnabled", &Va2ScenaricCamera::m_bIsEnabled);
    t.Field("Follow Target", &Va2ScenaricCamera::m_bFollowTarget);
    t.Field("Trigger Range", &Va2ScenaricCamera::m_fTriggerRange);
}

namespace {

constexpr uint32_t kActorFlagsOutOfStage = 0x10 | 0x20; // actors of the level that are not raced
constexpr uint32_t kActorFlagEditorShown = 0x1;          // the editor draws this actor's gizmo

// The stage's racing line: the spline of the first section of the first route in the level.
// pUnbuilt tells a route whose first section has no path yet.
const GameServices::CatmullSpline* FindStageSpline(bool* pUnbuilt = nullptr)
{
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        if ((pActor->GetFlags() & kActorFlagsOutOfStage) != 0)
            continue;
        const Va2MultiPath* pRoute = GameServices::GetComponent<Va2MultiPath>(pActor);
        if (!pRoute)
            continue;
        const Va2MultiPathSection* pFirst =
            pRoute->GetSectionCount() > 0 ? pRoute->GetSection(0) : ResolveSection(pRoute->m_firstSection);
        const Va2FastPath* pPath = pFirst ? pFirst->GetPath() : nullptr;
        if (pUnbuilt)
            *pUnbuilt = pFirst && !pPath;
        return pPath ? pPath->GetSpline() : nullptr;
    }
    return nullptr;
}

} // namespace

void Va2ScenaricCamera::PlaceOnSpline(const GameServices::CatmullSpline& spline)
{
    m_fDistanceAlong = spline.GetPositionOnSpline(GetOwner()->GetPos()).fDistance;
    Math::Vector3 direction;
    spline.GetPosDirAtDistance(m_fDistanceAlong - m_fTriggerRange, m_rangeStart, direction);
    spline.GetPosDirAtDistance(m_fDistanceAlong + m_fTriggerRange, m_rangeEnd, direction);
}

int Va2ScenaricCamera::Start(Game::GameContext&)
{
    bool bUnbuilt = false;
    if (const GameServices::CatmullSpline* pSpline = FindStageSpline(&bUnbuilt)) {
        PlaceOnSpline(*pSpline);
    } else if (bUnbuilt && !m_bPlacePending) {
        m_bPlacePending = true;
        RegisterCallback(GameServices::CALLBACK_MANAGE);
    }
    return 0;
}

int Va2ScenaricCamera::Manage(Game::GameContext&)
{
    if (!m_bPlacePending)
        return 0;
    m_bPlacePending = false;
    UnregisterCallback(GameServices::CALLBACK_MANAGE);
    if (const GameServices::CatmullSpline* pSpline = FindStageSpline())
        PlaceOnSpline(*pSpline);
    return 0;
}

int Va2ScenaricCamera::Stop(Game::GameContext&)
{
    if (m_bPlacePending) {
        m_bPlacePending = false;
        UnregisterCallback(GameServices::CALLBACK_MANAGE);
    }
    return 0;
}

int Va2ScenaricCamera::DrawGizmo(const GameServices::ViewContext&)
{
    GameServices::Actor* pActor = GetOwner();
    if (!pActor || !pActor->HasFlags(kActorFlagEditorShown))
        return 0;
    const GameServices::CatmullSpline* pSpline = FindStageSpline();
    if (!pSpline)
        return 0x10000;
    // The camera faces its own place on the line, wherever the designer moved it.
    const Math::Vector3 position = pActor->GetPos();
    Math::Vector3 onLine, direction;
    pSpline->GetPosDirAtDistance(pSpline->GetPositionOnSpline(position).fDistance, onLine, direction);
    if (!(onLine == position))
        pActor->SetWorldTransform(MakeCameraLookAt(position, onLine, Math::Vector3(0.f, 0.f, 1.f)));
    PlaceOnSpline(*pSpline);
    // The engine has no 3D line drawing yet: the range and the icon are not drawn.
    return 0;
}
