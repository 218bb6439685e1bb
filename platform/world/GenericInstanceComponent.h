#pragma once
// One type of the level's vegetation, as a level places it: a list of plant positions in
// the actor's frame, the particle effect kind that shows one breaking, and for a type with a
// model (trees) the model's height and the plants' size factor.
// At Start it puts its plants into the level's generic instance spawner (made by the first
// such component that starts, gone when the last one stops), so the cars find them there.
// The level file is outside input: a position list that is not whole triples of finite
// numbers or holds more than kMaxInstances plants, an effect kind, a model height or a
// scale out of range, is logged and changes nothing.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/object/Component.h"

namespace Brenmor::Game {
class GenericInstanceSpawner;
}

namespace Brenmor::GameServices {

class GenericInstanceComponent : public Component {
    QMU_DECLARE_COMPONENT(GenericInstanceComponent, Component)

public:
    static constexpr size_t kMaxInstances = 4096;  // plants of one type on one actor
    static constexpr int kMaxParticleEffect = 7;   // kinds 1..7 (branch .. heather), 0 none
    static constexpr float kMaxModelHeight = 200.f; // m
    static constexpr float kMaxScale = 50.f;        // what the spawner's 16-bit scale holds

    GenericInstanceComponent(Actor& owner, CreationDesc& desc);
    ~GenericInstanceComponent() override;

    // "Positions": x y z of each plant's centre (m, in the actor's frame), one after another.
    std::vector<float> GetPositions() const { return m_afPositions; }
    void SetPositions(const std::vector<float>& afPositions);
    // "Particle Effect": the break effect kind of this type, 0..kMaxParticleEffect.
    int GetParticleEffect() const { return m_iParticleEffect; }
    void SetParticleEffect(const int& iKind);
    // "Model Height": m at scale 1, 0..kMaxModelHeight; 0 for plants without a model (bushes).
    float GetModelHeight() const { return m_fModelHeight; }
    void SetModelHeight(const float& fHeight);
    // "Scale": the size factor of every plant of this type, 0..kMaxScale.
    float GetScale() const { return m_fScale; }
    void SetScale(const float& fScale);

    // Places the plants at the actor's world transform, once per start.
    int Start(Game::GameContext& context) override;
    // Lets go of the level's spawner (the last component to stop destroys it).
    int Stop(Game::GameContext& context) override;

    size_t GetPlacedCount() const { return m_uPlaced; }

private:
    std::vector<float> m_afPositions;
    int m_iParticleEffect = 0;
    float m_fModelHeight = 0.f; // m, 0: no model
    float m_fScale = 1.f;
    std::shared_ptr<Game::GenericInstanceSpawner> m_pSpawner; // shared by the level's vegetation
    size_t m_uPlaced = 0;
};

} // namespace Brenmor::GameServices
