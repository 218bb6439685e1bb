/*
 * Tracks the followed car through the stage's tunnels. Start turns pairs of portal actors into
 * distance ranges along the first section of the stage route, or leaves that to the first Manage
 * when the route is not laid yet. While there is a current race, Manage projects the car on its
 * racing line and compares that distance with the ranges, which sets the current tunnel and the
 * one-frame entered and left flags. The car's sound component gets a pointer to the tunnel object,
 * which the destructor takes back.
 */
#include "game/world/QorTunnel.h"

#include <algorithm>

#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorTunnel, "QorTunnel", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(QorTunnelPortal, "QorTunnelPortal", Brenmor::GameServices::Component)

namespace {

// Either bit alone is enough for the route search to pass over an actor.
constexpr uint32_t kActorFlagsOutOfStage = 0x10 | 0x20;

// The car the cameras follow, as the game's car; null when they follow none.
QorVehicle* FollowedCar()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    const Va2Vehicle* pTarget = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    // The game's car is looked up on the target's actor, so the result is also null when that
    // actor carries no QorVehicle.
    return pTarget ? GameServices::GetComponent<QorVehicle>(pTarget->GetOwner()) : nullptr;
}

} // namespace

Va2MultiPath* FindFirstVa2MultiPath()
{
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        if ((pActor->GetFlags() & kActorFlagsOutOfStage) != 0)
            continue;
        if (Va2MultiPath* pPath = GameServices::GetComponent<Va2MultiPath>(pActor))
            return pPath;
    }
    return nullptr;
}

QorTunnel::QorTunnel(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

QorTunnel::~QorTunnel()
{
    // no car's sound may keep reading a tunnel that is gone
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (QorVehicleSnd* pSnd = GameServices::GetComponent<QorVehicleSnd>(pActor); pSnd && pSnd->m_pTunnel == this)
            pSnd->m_pTunnel = nullptr;
}

void QorTunnel::RegisterMembers()
{
    Core::MemberTable<QorTunnel> t;
    if (!t.IsNew())
        return;
    t.Field("Tunnel Portal Start", &QorTunnel::m_portalStart);
    t.Field("Tunnel Portal End", &QorTunnel::m_portalEnd);
}

int QorTunnel::PostObjectInit(GameServices::CreationDesc&)
{
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

void QorTunnel::TellFollowedCar() const
{
    QorVehicle* pCar = FollowedCar();
    QorVehicleSnd* pSnd = pCar ? GameServices::GetComponent<QorVehicleSnd>(pCar->GetOwner()) : nullptr;
    // The sound keeps a non-const pointer, hence the cast; this method itself changes nothing in
    // the tunnel.
    if (pSnd)
        pSnd->m_pTunnel = const_cast<QorTunnel*>(this);
}

int QorTunnel::Start(Game::GameContext&)
{
    TellFollowedCar();
    m_bEntered = false;
    m_bLeft = false;
    // -1 means outside every tunnel, so a car that starts inside one is reported as entering it on
    // its first tracked frame.
    m_iCurrentTunnel = -1;
    m_sections.clear();
    m_bRoutePending = false;

    const Va2MultiPath* pRoute = FindFirstVa2MultiPath();
    if (!pRoute)
        return 0;
    // A route placed after the tunnel in the level lays its sections at its own start, which
    // comes later: the tunnels are then built on the first frame, once every actor has started.
    if (pRoute->GetSectionCount() == 0 && ResolveSection(pRoute->m_firstSection)) {
        m_bRoutePending = true;
        // Start reports success here although the route is still unchecked; a failure then shows
        // up only in the log written by Manage.
        return 0;
    }
    return BuildSections(*pRoute);
}

int QorTunnel::BuildSections(const Va2MultiPath& route)
{
    // Emptied before any check, so each early return below leaves no tunnel at all rather than
    // those of an earlier route.
    m_sections.clear();
    const Va2MultiPathSection* pFirst = route.GetSection(0);
    const Va2FastPath* pPath = pFirst ? pFirst->GetPath() : nullptr;
    if (!pPath)
        return kStatusFailed;
    const GameServices::CatmullSpline* pLine = pPath->GetSpline();
    if (!pLine)
        return 0;
    // a tunnel needs both its ends
    if (m_portalStart.size() != m_portalEnd.size())
        return 0;
    for (size_t i = 0; i < m_portalStart.size(); ++i) {
        const GameServices::Actor* pStart = m_portalStart[i].GetEntity();
        const GameServices::Actor* pEnd = m_portalEnd[i].GetEntity();
        if (!pStart || !pEnd) {
            // a portal that names no actor would stretch the tunnel to the line's start
            QMU_LOG(Core::LOG_ERROR, 0, "QorTunnel of '%s': tunnel %d has no portal actor '%s', it is left out",
                    GetOwner() ? GetOwner()->GetName().c_str() : "", static_cast<int>(i),
                    (pStart ? m_portalEnd[i] : m_portalStart[i]).GetEntityName().c_str());
            continue;
        }
        Section section;
        // The portal index is kept because skipped pairs leave gaps: if pair 0 is left out, the
        // first section stored still carries tunnel 1.
        section.iTunnel = static_cast<int>(i);
        section.fStartDistance = pLine->GetPositionOnSpline(pStart->GetPos()).fDistance;
        section.fEndDistance = pLine->GetPositionOnSpline(pEnd->GetPos()).fDistance;
        m_sections.push_back(section);
    }
    return 0;
}

int QorTunnel::Manage(Game::GameContext&)
{
    if (m_bRoutePending) {
        // Cleared before the attempt, so a route without a path is tried and logged once, not on
        // every frame.
        m_bRoutePending = false;
        const Va2MultiPath* pRoute = FindFirstVa2MultiPath();
        if (pRoute && BuildSections(*pRoute) != 0)
            QMU_LOG(Core::LOG_ERROR, 0, "QorTunnel of '%s': the stage route '%s' has no path, no tunnel is known",
                    GetOwner() ? GetOwner()->GetName().c_str() : "",
                    pRoute->GetOwner() ? pRoute->GetOwner()->GetName().c_str() : "");
    }
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || !pManager->GetCurrentRace())
        return 0;
    // Cleared ahead of the car check, so an entry or exit is not reported again on a frame where
    // no car can be tracked.
    m_bEntered = false;
    m_bLeft = false;
    const QorVehicle* pCar = FollowedCar();
    if (!pCar || !pCar->m_pRacingLine || !pCar->GetOwner())
        return 0;
    // the cameras may have changed car since the last frame
    TellFollowedCar();
    // This distance is compared with those of the portals, so both must be measured along the same
    // line.
    UpdateCarDistance(pCar->ProjectOnLine(*pCar->m_pRacingLine).fDistance);
    return 0;
}

// Takes one step of the inside/outside state for a car at this distance. With a section from 100
// to 300, distances 90, 100, 150 and 301 on successive frames give nothing, entered, still inside,
// then left.
void QorTunnel::UpdateCarDistance(float fDistance)
{
    m_bEntered = false;
    m_bLeft = false;
    m_fCarDistance = fDistance;
    for (const Section& section : m_sections) {
        // a tunnel whose end portal lies first along the line counts the same
        const float fLo = std::min(section.fStartDistance, section.fEndDistance);
        const float fHi = std::max(section.fStartDistance, section.fEndDistance);
        // Both ends count as inside, and where sections overlap the first one in the list wins.
        if (fLo <= fDistance && fDistance <= fHi) {
            // Tested before the current tunnel is overwritten; the flag is set only when the car
            // comes from outside.
            m_bEntered = m_iCurrentTunnel == -1;
            m_iCurrentTunnel = section.iTunnel;
            return;
        }
        if (section.iTunnel == m_iCurrentTunnel) {
            m_bLeft = true;
            m_iCurrentTunnel = -1;
            // Stopping at the exit means that a car going from tunnel 0 straight into tunnel 1
            // reports leaving on one frame and entering on the next.
            return;
        }
    }
}

int QorTunnel::Stop(Game::GameContext&)
{
    m_sections.clear();
    // A build still waiting is dropped too, otherwise a later Manage would fill the sections again
    // after the stop.
    m_bRoutePending = false;
    return 0;
}

QorTunnelPortal::QorTunnelPortal(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    // Portals update after everything else.
    m_iOrder = 1000;
}

QorTunnelPortal::~QorTunnelPortal() = default;
