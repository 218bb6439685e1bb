/*
 * Takes a list of plants from level data and plants it in a spawner shared by the components that
 * have started. The setters check and store values in this component alone; Start reads them,
 * turns the positions into world space and hands them over, so a value set later does not reach
 * plants already placed. The spawner is held by shared pointers in the components and found
 * through one weak pointer, which makes its lifetime follow theirs.
 */
#include "platform/world/GenericInstanceComponent.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/world/GenericInstanceSpawner.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(GenericInstanceComponent, "GenericInstanceComponent", Component)

namespace {

// The level's one spawner while some vegetation component holds it.
std::weak_ptr<Game::GenericInstanceSpawner>& LevelSpawner()
{
    // Weak, so this static does not keep the spawner alive: once the last component lets go,
    // lock() gives null and the next Start makes a new one.
    static std::weak_ptr<Game::GenericInstanceSpawner> s_spawner;
    return s_spawner;
}

const char* OwnerName(const Component& component)
{
    return component.GetOwner() ? component.GetOwner()->GetName().c_str() : "?";
}

} // namespace

GenericInstanceComponent::GenericInstanceComponent(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

GenericInstanceComponent::~GenericInstanceComponent() = default;

void GenericInstanceComponent::RegisterMembers()
{
    Core::MemberTable<GenericInstanceComponent> t;
    if (!t.IsNew())
        return;
    using G = GenericInstanceComponent;
    t.Accessor("Particle Effect", &G::GetParticleEffect, &G::SetParticleEffect).DeclareClamp(0, kMaxParticleEffect);
    t.Accessor("Positions", &G::GetPositions, &G::SetPositions);
    t.Accessor("Model Height", &G::GetModelHeight, &G::SetModelHeight);
    t.Accessor("Scale", &G::GetScale, &G::SetScale);
}

// All checks come before the assignment, so a bad number late in the list cannot leave half of it
// stored. An empty list passes them and clears the plants.
void GenericInstanceComponent::SetPositions(const std::vector<float>& afPositions)
{
    if (afPositions.size() % 3 != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "GenericInstanceComponent::SetPositions",
                   "%s: %zu numbers are not whole x y z positions; the plants are unchanged", OwnerName(*this),
                   afPositions.size());
        return;
    }
    if (afPositions.size() / 3 > kMaxInstances) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "GenericInstanceComponent::SetPositions",
                   "%s: %zu plants, more than %zu; the plants are unchanged", OwnerName(*this), afPositions.size() / 3,
                   kMaxInstances);
        return;
    }
    for (size_t i = 0; i < afPositions.size(); ++i) {
        if (!std::isfinite(afPositions[i])) {
            // Three numbers make a plant, so i / 3 names it: a bad number at index 7 belongs to
            // plant 2 (indices 6 to 8).
            QMU_LOG_FN(Core::LOG_ERROR, 0, "GenericInstanceComponent::SetPositions",
                       "%s: plant %zu has a coordinate that is not a finite number; the plants are unchanged",
                       OwnerName(*this), i / 3);
            return;
        }
    }
    m_afPositions = afPositions;
}

void GenericInstanceComponent::SetParticleEffect(const int& iKind)
{
    if (iKind < 0 || iKind > kMaxParticleEffect) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "GenericInstanceComponent::SetParticleEffect",
                   "%s: particle effect kind %d is not 0..%d; it stays %d", OwnerName(*this), iKind,
                   kMaxParticleEffect, m_iParticleEffect);
        return;
    }
    m_iParticleEffect = iKind;
}

void GenericInstanceComponent::SetModelHeight(const float& fHeight)
{
    // The finite test is needed for NaN, which would slip through both range comparisons.
    if (!std::isfinite(fHeight) || fHeight < 0.f || fHeight > kMaxModelHeight) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "GenericInstanceComponent::SetModelHeight",
                   "%s: model height %g m is not 0..%g; it stays %g", OwnerName(*this), fHeight, kMaxModelHeight,
                   m_fModelHeight);
        return;
    }
    m_fModelHeight = fHeight;
}

void GenericInstanceComponent::SetScale(const float& fScale)
{
    if (!std::isfinite(fScale) || fScale < 0.f || fScale > kMaxScale) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "GenericInstanceComponent::SetScale", "%s: scale %g is not 0..%g; it stays %g",
                   OwnerName(*this), fScale, kMaxScale, m_fScale);
        return;
    }
    m_fScale = fScale;
}

int GenericInstanceComponent::Start(Game::GameContext&)
{
    if (m_pSpawner)
        return 0; // already placed: a second start must not plant the same bushes twice
    m_pSpawner = LevelSpawner().lock();
    if (!m_pSpawner) {
        m_pSpawner = std::make_shared<Game::GenericInstanceSpawner>();
        // Published so that components starting later join this spawner instead of making their
        // own.
        LevelSpawner() = m_pSpawner;
    }
    // The transform is read once here; plants do not follow the actor if it moves afterwards.
    const Math::Matrix34 world = GetOwner()->GetWorldTransform();
    const uint16_t uType = m_pSpawner->AddType(m_fModelHeight); // one type per component
    for (size_t i = 0; i + 2 < m_afPositions.size(); i += 3) {
        const Math::Vector3 local(m_afPositions[i], m_afPositions[i + 1], m_afPositions[i + 2]);
        m_pSpawner->AddInstance(world.TransformPoint(local), m_iParticleEffect, uType, m_fScale);
    }
    m_uPlaced = m_afPositions.size() / 3;
    return 0;
}

int GenericInstanceComponent::Stop(Game::GameContext&)
{
    // Dropping the pointer also lets a later Start place plants again, as Start takes a held
    // spawner to mean it has already run.
    m_pSpawner.reset();
    m_uPlaced = 0;
    return 0;
}

} // namespace Brenmor::GameServices
