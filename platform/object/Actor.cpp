/*
 * Keeps the actor tree, each actor's components and the global actor list in step, and counts
 * changes so that callers can keep derived results. Transforms are stored locally and multiplied
 * down the tree on request. Whatever alters a transform or a parent marks the actor as moved,
 * whatever may alter IsUpdated raises the run state version, and changes to actors or components
 * raise the callback list version. Component lookups are cached per actor and dropped when its
 * components change.
 */
#include "platform/object/Actor.h"

#include <algorithm>
#include <atomic>

#include "platform/math/PackedMatrix34.h"

namespace Brenmor::GameServices {
namespace {

std::vector<Actor*>& ActorList()
{
    // Never freed: actors destroyed during exit still leave the list.
    static auto* s_pActors = new std::vector<Actor*>();
    return *s_pActors;
}

// Relaxed order is enough for a value that is only compared with an earlier reading; it does not
// publish other data between threads.
std::atomic<uint64_t> s_uCallbackListVersion{0};

} // namespace

Actor::Actor(StringId name, unsigned long uUID) : m_name(name), m_uUID(uUID)
{
    ActorList().push_back(this);
    OnCallbackListChanged();
}

Actor::~Actor()
{
    // Components go first (their handles die with them), then the tree links.
    if (!m_components.empty())
        OnComponentsGoing();
    // The last component added goes first, so those added before it are still on the actor while
    // it is released.
    while (!m_components.empty()) {
        m_components.pop_back();
        ForgetComponentLookups(); // a going component's destructor may have asked for another
    }
    // Children are not destroyed with their parent. They become roots and keep their local
    // transforms, so their world transforms may change and they count as moved.
    for (Actor* pChild : m_children) {
        pChild->m_pParent = nullptr;
        pChild->MarkMoved();
    }
    // A child held back by this actor being stopped may now be updated.
    OnRunStateChanged();
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    auto& actors = ActorList();
    actors.erase(std::remove(actors.begin(), actors.end(), this), actors.end());
    OnCallbackListChanged();
}

const std::vector<Actor*>& Actor::GetActorList() { return ActorList(); }

uint64_t Actor::GetCallbackListVersion() { return s_uCallbackListVersion.load(std::memory_order_relaxed); }

void Actor::OnCallbackListChanged() { s_uCallbackListVersion.fetch_add(1, std::memory_order_relaxed); }

void Actor::SetUID(unsigned long uUID)
{
    const unsigned long uOld = m_uUID;
    m_uUID = uUID;
    // The new UID is already in place, so a component that reads it from the actor gets the new
    // one and has the old one as an argument.
    for (const StrongPtr<Component>& pComponent : m_components)
        pComponent->OnUIDChanged(*this, uOld);
}

bool Actor::SetParent(Actor* pParent)
{
    // The walk starts at the proposed parent itself, so an actor cannot become its own parent
    // either. It runs before any link is changed, so a refusal leaves the tree as it was.
    for (Actor* p = pParent; p; p = p->m_pParent) {
        if (p == this)
            return false;
    }
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_pParent = pParent;
    MarkMoved();
    OnRunStateChanged();
    // Added at the end, so setting the same parent again moves the actor behind its siblings.
    if (pParent)
        pParent->m_children.push_back(this);
    return true;
}

int Actor::Start(Game::GameContext& context)
{
    int iFirst = 0;
    // Works on a copy, so a component may add or remove others from its Start. The copied pointers
    // keep the listed ones alive, and one added meanwhile is not started by this loop.
    for (const StrongPtr<Component>& pComponent : std::vector<StrongPtr<Component>>(m_components)) {
        const int iResult = pComponent->Start(context);
        // Keeps the first nonzero status: results 0, 3, 5 return 3, and all three components are
        // still started.
        if (iResult != 0 && iFirst == 0)
            iFirst = iResult;
    }
    // Set after the actor's own components and before its children, whatever the statuses were.
    m_bRunning = true;
    m_bStopped = false;
    OnRunStateChanged();
    for (Actor* pChild : std::vector<Actor*>(m_children)) {
        const int iResult = pChild->Start(context);
        if (iResult != 0 && iFirst == 0)
            iFirst = iResult;
    }
    return iFirst;
}

int Actor::Stop(Game::GameContext& context)
{
    int iFirst = 0;
    for (const StrongPtr<Component>& pComponent : std::vector<StrongPtr<Component>>(m_components)) {
        const int iResult = pComponent->Stop(context);
        if (iResult != 0 && iFirst == 0)
            iFirst = iResult;
    }
    m_bRunning = false;
    // Not simply the opposite of m_bRunning: an actor that was neither started nor stopped here
    // has both false, and IsUpdated does not hold it back.
    m_bStopped = true;
    OnRunStateChanged();
    for (Actor* pChild : std::vector<Actor*>(m_children)) {
        const int iResult = pChild->Stop(context);
        if (iResult != 0 && iFirst == 0)
            iFirst = iResult;
    }
    return iFirst;
}

bool Actor::IsUpdated() const
{
    for (const Actor* p = this; p; p = p->m_pParent)
        if (p->m_bStopped || (p->m_uFlags & ACTOR_FLAG_NOT_STARTED) != 0)
            return false;
    return true;
}

Actor* Actor::FindChild(StringId name) const
{
    // Looks at direct children only, and the first of several with the same name wins.
    for (Actor* pChild : m_children) {
        if (pChild->m_name == name)
            return pChild;
    }
    return nullptr;
}

Math::Matrix34 Actor::GetWorldTransform() const
{
    if (!m_pParent)
        return m_local;
#if QMU_PACKED_MATRIX34
    // The products from the top ancestor down, (top * ...) * local, as the recursive scalar
    // form multiplies them, four axes at once; a chain deeper than the list (none in the
    // game) takes the scalar form.
    constexpr int kMaxChain = 16;
    const Actor* apChain[kMaxChain];
    int iCount = 0;
    for (const Actor* p = this; p; p = p->m_pParent) {
        // With 17 actors in the chain, the parent's own call sees 16 and fits the list.
        if (iCount == kMaxChain)
            return m_pParent->GetWorldTransform() * m_local;
        apChain[iCount++] = p;
    }
    Math::PackedMatrix34 world = Math::LoadPacked(apChain[iCount - 1]->m_local);
    // The list runs from this actor up, so it is read backwards: with three actors, entry 2 is the
    // top, then 1 and 0 are multiplied on the right.
    for (int i = iCount - 2; i >= 0; --i)
        world = Math::MultiplyPacked(world, Math::LoadPacked(apChain[i]->m_local));
    Math::Matrix34 result;
    Math::StorePacked(world, result);
    return result;
#else
    return m_pParent->GetWorldTransform() * m_local;
#endif
}

void Actor::SetWorldTransform(const Math::Matrix34& world)
{
    if (!m_pParent) {
        m_local = world;
    } else {
        Math::StoreLocalFromWorld(m_pParent->GetWorldTransform(), world, m_local);
    }
    MarkMoved();
}

bool Actor::IsUnmovedSince(uint64_t uClock) const
{
    // A clock read as 7 before a move gives that actor the mark 8, and 8 > 7 reports it as moved.
    // A mark equal to uClock was already counted in the reading.
    for (const Actor* p = this; p; p = p->m_pParent)
        if (p->m_uMovedAt > uClock)
            return false;
    return true;
}

void Actor::SetPos(const Math::Vector3& pos)
{
    // Goes through the world transform so that pos is a world position under a parent too, and the
    // rest of the matrix is kept.
    Math::Matrix34 world = GetWorldTransform();
    world.translation = pos;
    SetWorldTransform(world);
}

void Actor::Teleport(const Math::Matrix34& world)
{
    SetWorldTransform(world);
    // Runs after the transform is set, so components find the actor at its new place. This walks
    // the list itself, not a copy as Start does, so OnTeleport must not add or remove components.
    for (const StrongPtr<Component>& pComponent : m_components)
        pComponent->OnTeleport(world);
}

void Actor::AddComponent(Component* pComponent)
{
    if (!pComponent)
        return;
    m_components.emplace_back(pComponent);
    // Null answers are cached as well, and the new component may be the one such a lookup missed.
    ForgetComponentLookups();
    OnCallbackListChanged();
}

bool Actor::RemoveComponent(Component* pComponent)
{
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [pComponent](const StrongPtr<Component>& p) { return p.Get() == pComponent; });
    if (it == m_components.end())
        return false;
    // Dropped before the erase too, so that cached pointers to the component are gone by the time
    // it is released.
    ForgetComponentLookups();
    OnComponentsGoing();
    m_components.erase(it);
    ForgetComponentLookups(); // the removed component's destructor may have asked for another
    OnCallbackListChanged();
    return true;
}

void Actor::ForgetComponentLookups() const
{
    for (ComponentLookup& lookup : m_aComponentLookups)
        lookup = ComponentLookup();
}

Component* Actor::GetComponentIntern(const Core::TYPE_INFO* pType) const
{
    if (!pType)
        return nullptr;
    for (const ComponentLookup& lookup : m_aComponentLookups)
        if (lookup.pType == pType)
            return lookup.pComponent;
    // An exact type wins over a derived one listed earlier: with a derived component first and a
    // base one second, asking for the base gives the second.
    Component* pFound = nullptr;
    for (const StrongPtr<Component>& pComponent : m_components) {
        if (pComponent->GetTypeInfo() == pType) {
            pFound = pComponent.Get();
            break;
        }
    }
    // No exact match: a component of a derived type stands for its base.
    if (!pFound) {
        for (const StrongPtr<Component>& pComponent : m_components) {
            if (pComponent->GetTypeInfo()->IsKindOf(pType)) {
                pFound = pComponent.Get();
                break;
            }
        }
    }
    // The entries form a ring: a ninth type overwrites the oldest answer, and a hit does not renew
    // an entry.
    m_aComponentLookups[m_uNextLookup] = {pType, pFound};
    m_uNextLookup = static_cast<uint8_t>((m_uNextLookup + 1) % kComponentLookups);
    return pFound;
}

Component* Actor::GetComponentByTypeName(StringId typeName) const
{
    // Compares exact type names and bypasses the cache, so a derived component does not answer for
    // its base.
    for (const StrongPtr<Component>& pComponent : m_components) {
        if (pComponent->GetTypeInfo()->GetTypeName() == typeName)
            return pComponent.Get();
    }
    return nullptr;
}

} // namespace Brenmor::GameServices
