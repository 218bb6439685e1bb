#pragma once
// Pool of the vehicle effects shared by every car (smoke, dust, sparks, splashes, ...):
// a fixed number of instances per pooled effect, made and loaded in advance, one instance
// per loading step while a level loads, so that no effect is ever loaded during a race.
// A car takes a free instance, attaches it to a scene node and starts it; the instance is
// free again as soon as its effect stops running.
#include <cstdint>
#include <vector>

#include "game/enums/QorStringEnumerationClass.h"
#include "platform/core/Intrusive.h"
#include "platform/math/Matrix34.h"

namespace Brenmor::Graphics {
class GraphNode;
class HHParticleEffectInstance;
} // namespace Brenmor::Graphics

// The pooled effects: the name is the effect's spawner path, the data its pool count.
class QorVehicleFxPoolEffect : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        TARMAC_SMOKE_BRAKE = 0, TARMAC_SMOKE_ACCEL = 1, TARMAC_SMOKE_DRIFT = 2, DIRT_BACK = 3, DIRT_TRAIL = 4,
        GRAVEL_REAR_WHEEL_SMOKE = 5, GRAVEL_REAR_ROCKS = 6, GRAVEL_FRONT_WHEEL_SMOKE = 7, GRAVEL_FRONT_ROCKS = 8,
        DRIFT_TURN_OPPSIDE_ROCKS = 9, DRIFT_TURN_OPPSIDE_SMOKE = 10, DRIFT_TURN_SIDE_SMOKE = 11,
        DRIFT_TURN_WHEEL_ROCKS = 12, DRIFT_TURN_WHEEL_SMOKE = 13, COLLISION_IMPACT = 14, COLLISION_FRICTIONS = 15,
        IMPACT_SPARKS = 16, IMPACT_BUSH = 17, IMPACT_BRANCH = 18, IMPACT_CACTUS = 19, IMPACT_POPPY = 20,
        IMPACT_COLZA = 21, IMPACT_FERN = 22, IMPACT_HEATHER = 23, RIVER = 24, WATER_FRONT_WHEEL = 25,
        WATER_REAR_WHEEL = 26, PUDDLE = 27, MOTOR_SMOKE = 28,
    };
    static constexpr int kEffectCount = 29;
    QOR_STRING_ENUMERATION_MEMBERS(QorVehicleFxPoolEffect, 30)
};

class QorVehicleFxPool {
public:
    using InstancePtr = Brenmor::StrongPtr<Brenmor::Graphics::HHParticleEffectInstance>;

    static QorVehicleFxPool* s_pInstance;

    // Creates the pool (empty slots, not loaded): 0, or 0x10000 when it exists.
    static int CreateInstance();
    // Runs the pool's Destroy (its non-zero code is returned and the pool stays),
    // deletes it and clears the instance pointer: 0, or 0x10000 when there is no pool.
    static int DestroyInstance();
    // The enumeration set to an effect value.
    static QorVehicleFxPoolEffect MakeEffect(int iValue) { return QorVehicleFxPoolEffect(iValue); }

    virtual ~QorVehicleFxPool();
    // Releases every instance and removes the lists; 0.
    virtual int Destroy();

    // Releases every instance; the next load starts again from the first effect's first slot.
    void ReleaseAll();
    // Makes and loads at most one instance. bDone is false while instances remain, true
    // once all are loaded (the call that loads the last one says so). A spawner that fails
    // returns its code and leaves the cursor, so the next call tries that slot again.
    int LoadStep(bool& bDone);
    // Loads every instance at once (those already loaded are replaced); the first error
    // is returned with the pool still not loaded.
    int LoadAll();
    // When loaded, stops every instance and takes it off its parent node.
    void StopAll();
    // Stops the running instances linked under that node (one car's effects) and takes them
    // off it; the other cars' effects keep running. Nothing for a null node.
    void StopAllUnder(const Brenmor::Graphics::GraphNode* pParent);

    // The first instance of the effect that is not running; null when all run, before the
    // pool is loaded, or for a value outside the table.
    Brenmor::Graphics::HHParticleEffectInstance* FindFree(const QorVehicleFxPoolEffect& effect) const
    {
        return FindFree(effect.GetIntValue());
    }
    // The same by effect value: the cars ask every frame for effects whose instances all run
    // (eight cars share two), without making an enumeration each time.
    Brenmor::Graphics::HHParticleEffectInstance* FindFree(int iValue) const;
    // A free instance under the parent at a local placement, started at the parent's world
    // matrix times the local one; null when none is free.
    Brenmor::Graphics::HHParticleEffectInstance* Acquire(Brenmor::Graphics::GraphNode* pParent,
                                                         const Brenmor::Math::Matrix34& local,
                                                         const QorVehicleFxPoolEffect& effect) const
    {
        return Acquire(pParent, local, effect.GetIntValue());
    }
    // The same by effect value.
    Brenmor::Graphics::HHParticleEffectInstance* Acquire(Brenmor::Graphics::GraphNode* pParent,
                                                         const Brenmor::Math::Matrix34& local, int iValue) const;
    // The same, placed and started at a world matrix.
    Brenmor::Graphics::HHParticleEffectInstance* AcquireAtWorld(const Brenmor::Math::Matrix34& world,
                                                                Brenmor::Graphics::GraphNode* pParent,
                                                                const QorVehicleFxPoolEffect& effect) const;

    bool IsLoaded() const { return m_bLoaded; }
    // Pool count of an effect value; 0 outside the table.
    static uint32_t GetPoolCount(int iValue);
    // The instances of an effect value (empty outside the table or after Destroy).
    const std::vector<InstancePtr>& GetInstances(int iValue) const;

private:
    QorVehicleFxPool();
    // Makes and loads the instance of a slot; the particle system's status.
    int LoadSlot(int iEffect, uint32_t uSlot);

    std::vector<std::vector<InstancePtr>> m_vInstances; // one list per effect value
    int m_iEffectCursor = 0;  // effect value of the next instance to load
    uint32_t m_uSlotCursor = 0; // its slot
    bool m_bLoaded = false;
};
