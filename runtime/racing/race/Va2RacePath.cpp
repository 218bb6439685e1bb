/*
 * Resolves the entities a race course names, checks that they form a usable course, and switches
 * the level's portals and fences to match. Portal lookups go through GetCheckPoint, which keeps
 * its answers in a cache shared by Validate, ActivateCheckpoints and outside callers.
 * ActivateCheckpoints runs Validate first and relies on its verdict, while ActivateFences runs
 * without it and skips what does not resolve. Both activation passes work alike: they start the
 * listed actors, then walk the level's actor list and stop the unlisted ones of the same kind.
 */
#include "runtime/racing/race/Va2RacePath.h"

#include <algorithm>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/race/Va2ActorRun.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2StartPos.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2RacePath, "Va2RacePath", GameServices::Component)

Va2RacePath::Va2RacePath(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2RacePath::~Va2RacePath() = default;

void Va2RacePath::RegisterMembers()
{
    Core::MemberTable<Va2RacePath> t;
    if (!t.IsNew())
        return;
    // The strings are the names the level data uses, so a member may be renamed freely in the code
    // but its string may not.
    t.Field("CheckPoints", &Va2RacePath::m_checkPoints);
    t.Field("AiPaths", &Va2RacePath::m_aiPaths);
    t.Field("Paths", &Va2RacePath::m_paths);
    t.Field("Feinces", &Va2RacePath::m_fences); // levels store the fence list under this spelling
    t.Field("StartActors", &Va2RacePath::m_startActors);
    t.Field("Map", &Va2RacePath::m_map);
    t.Field("MapOffset", &Va2RacePath::m_mapOffset);
    t.Field("MapAngularOffset", &Va2RacePath::m_fMapAngularOffset);
}

Va2PortalAction* Va2RacePath::GetCheckPoint(size_t i) const
{
    if (i >= m_checkPoints.size())
        return nullptr;
    // Resolving a name walks every actor of the level. A found portal stays valid while no
    // actor or component was made or destroyed (the version), the list still names it and
    // its actor still has that name.
    const uint64_t uVersion = GameServices::Actor::GetCallbackListVersion();
    // Any change of version or list length drops the whole cache, since a kept portal pointer may
    // then belong to a destroyed component.
    if (uVersion != m_uResolvedVersion || m_resolved.size() != m_checkPoints.size()) {
        m_resolved.assign(m_checkPoints.size(), ResolvedCheckPoint());
        m_uResolvedVersion = uVersion;
    }
    ResolvedCheckPoint& resolved = m_resolved[i];
    const StringId name = m_checkPoints[i].GetEntityName();
    // A null portal fails this test, so a name that did not resolve is looked up again at each
    // call and not remembered as missing. Comparing the names catches a list entry edited in
    // place, which changes neither the version nor the length.
    if (resolved.pPortal && resolved.name == name && resolved.pPortal->GetOwner() &&
        resolved.pPortal->GetOwner()->GetName() == name)
        return resolved.pPortal;
    resolved.name = name;
    resolved.pPortal = GameServices::GetComponent<Va2PortalAction>(m_checkPoints[i].GetEntity());
    return resolved.pPortal;
}

Va2StartRace* Va2RacePath::GetStartRace() const
{
    return GameServices::GetComponent<Va2StartRace>(m_startActors.GetEntity());
}

// Stops at the first problem and logs it, so a course with several faults reveals them one run at
// a time. A list holding just a start line passes, because the test for the last portal leaves
// index 0 out.
int Va2RacePath::Validate()
{
    const char* pName = GetOwner() ? GetOwner()->GetName().c_str() : "";
    const size_t uCount = m_checkPoints.size();
    for (size_t i = 0; i < uCount; ++i) {
        const Va2PortalAction* pPortal = GetCheckPoint(i);
        if (!pPortal) {
            QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': checkpoint %u does not name a portal", pName,
                    static_cast<unsigned>(i));
            return 0x10000;
        }
        const int iType = pPortal->GetPortalType();
        if (i == 0 && iType != Va2PortalType::StartLine) {
            QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': the first portal is not a start line", pName);
            return 0x10000;
        }
        if (i != 0 && i + 1 == uCount && iType != Va2PortalType::CheckPoint && iType != Va2PortalType::EndLine) {
            QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': the last portal is neither a checkpoint nor an end line",
                    pName);
            return 0x10000;
        }
        // Compares the resolved portals. A later entry that does not resolve gives null, never
        // equals pPortal here, and is reported when the outer loop reaches it.
        for (size_t j = i + 1; j < uCount; ++j)
            if (GetCheckPoint(j) == pPortal) {
                QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': portal %u is listed again at %u", pName,
                        static_cast<unsigned>(i), static_cast<unsigned>(j));
                return 0x10000;
            }
    }
    for (size_t i = 0; i < m_aiPaths.size(); ++i)
        if (!GameServices::GetComponent<Va2FastPathComp>(m_aiPaths[i].GetEntity())) {
            QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': AI path %u does not resolve", pName,
                    static_cast<unsigned>(i));
            return 0x10000;
        }
    for (size_t i = 0; i < m_fences.size(); ++i)
        if (!GameServices::GetComponent<Va2ActorPath>(m_fences[i].GetEntity())) {
            QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': fence %u does not resolve", pName,
                    static_cast<unsigned>(i));
            return 0x10000;
        }
    // The editor exemption covers the grid alone; portals, AI paths and fences have already been
    // checked above.
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (pContext && pContext->IsComponentSkip())
        return 0; // a grid is placed last while the level is edited
    if (!GetStartRace()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2RacePath '%s': no starting grid", pName);
        return 0x10000;
    }
    return 0;
}

int Va2RacePath::ActivateCheckpoints()
{
    // Must come first: the loop below uses each portal without a null test because Validate has
    // just resolved them all.
    if (Validate() != 0)
        return -1;
    std::vector<const GameServices::Actor*> listed;
    for (size_t i = 0; i < m_checkPoints.size(); ++i) {
        Va2PortalAction* pPortal = GetCheckPoint(i);
        // With four listed portals the IDs become -1, 0, 1 and 2, and the method returns 3.
        pPortal->m_iID = static_cast<int>(i) - 1;
        GameServices::Actor* pActor = pPortal->GetOwner();
        listed.push_back(pActor);
        // Only a stopped actor is started, so a portal that is already running is left
        // undisturbed.
        if (pActor->GetFlags() & Va2ActorRun::kFlagStopped)
            Va2ActorRun::Start(*pActor);
    }
    // A copy: starting and stopping may change the actor list.
    const std::vector<GameServices::Actor*> actors = GameServices::Actor::GetActorList();
    // The listed pointers serve for comparison alone. The flag test keeps an actor that is already
    // stopped from being stopped twice.
    for (GameServices::Actor* pActor : actors)
        if (GameServices::GetComponent<Va2PortalAction>(pActor) &&
            std::find(listed.begin(), listed.end(), pActor) == listed.end() &&
            !(pActor->GetFlags() & Va2ActorRun::kFlagStopped))
            Va2ActorRun::Stop(*pActor);
    return static_cast<int>(m_checkPoints.size()) - 1;
}

void Va2RacePath::ActivateFences()
{
    // Either flag counts as off: a fence that is held back needs starting as much as a stopped
    // one, and the second pass has nothing to stop on it.
    constexpr uint32_t kOff = Va2ActorRun::kFlagStopped | Va2ActorRun::kFlagHeldBack;
    std::vector<const GameServices::Actor*> listed;
    for (size_t i = 0; i < m_fences.size(); ++i) {
        Va2ActorPath* pFence = GameServices::GetComponent<Va2ActorPath>(m_fences[i].GetEntity());
        if (!pFence)
            continue;
        GameServices::Actor* pActor = pFence->GetOwner();
        listed.push_back(pActor);
        if (pActor->GetFlags() & kOff) {
            // The held-back flag is cleared before the start, so the actor no longer carries it
            // when Start runs.
            pActor->RemoveFlags(Va2ActorRun::kFlagHeldBack);
            Va2ActorRun::Start(*pActor);
        }
    }
    const std::vector<GameServices::Actor*> actors = GameServices::Actor::GetActorList();
    for (GameServices::Actor* pActor : actors)
        if (GameServices::GetComponent<Va2ActorPath>(pActor) &&
            std::find(listed.begin(), listed.end(), pActor) == listed.end() && !(pActor->GetFlags() & kOff))
            Va2ActorRun::Stop(*pActor);
}
