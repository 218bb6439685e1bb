#pragma once
// The scene's narrowphase dispatch: Bullet's collision dispatcher, except that a pair whose
// contacts nothing can use gets no narrowphase, and such pairs are passed over in the walk
// over the broadphase pairs itself. Most of a stage's pairs are of that kind: the static
// scenery and the trigger volumes overlap the ground mesh for good, a sensor rides on it.
#include <btBulletCollisionCommon.h>

#include <vector>

namespace Brenmor::Physics {

// Whether anything can use the contacts of a pair: the solver (both bodies push), a trigger's
// report (either is a trigger), or a kinematic body that pushes waking the other. A pair
// with none of these (a kinematic body that only passes through triggers, lying on the
// ground) keeps its broadphase pair, but its narrowphase is skipped: its contacts were only
// ever dropped.
bool ContactsCanMatter(const btCollisionObject* p0, const btCollisionObject* p1);

class SceneDispatcher : public btCollisionDispatcher {
public:
    // The dispatcher outlives the world and its broadphase (the scene makes it first), so the
    // pair cache it watches never calls it after it is gone.
    explicit SceneDispatcher(btCollisionConfiguration* pConfig);

    bool needsCollision(const btCollisionObject* p0, const btCollisionObject* p1) override;
    // The pair cache's own walk (every pair in its array's order, none removed on the way),
    // with the pairs that need no narrowphase told apart before any call is made for them.
    // Most of a stage's pairs lie between two objects that stay asleep (scenery on the ground
    // mesh): those are listed out whenever the cache's pairs change, and the walk goes over
    // the other pairs' places only, in the same order.
    //
    // A car's body on the ground mesh, and two cars' bodies against each other, are most of
    // the narrowphase's work, and such a pair touches only its own algorithms and manifolds:
    // those pairs are set aside in the walk and run after it on the shared parallel runner's
    // threads. From the first pair set aside on, every manifold made or dropped (on the
    // threads, or by the pairs the walk runs at their turn) is written down with its pair's
    // place in the walk, and the dispatcher's list of manifolds is changed after the run in
    // the walk's order. So the solver sees the same manifolds in the same order, with the
    // same contacts.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pCache, const btDispatcherInfo& info,
                                   btDispatcher* pDispatcher) override;
    // A pair run apart makes and frees short-lived algorithms (a triangle's, a part's); there
    // they come from the heap, which any thread may use, not from the pool, and what goes
    // back to the pool waits for the run's end.
    void* allocateCollisionAlgorithm(int iSize) override;
    void freeCollisionAlgorithm(void* pAlgorithm) override;
    // While changes are written down, a new manifold comes from the heap and joins the list,
    // and a dropped one leaves it, when the walk's order has it.
    btPersistentManifold* getNewManifold(const btCollisionObject* p0, const btCollisionObject* p1) override;
    void releaseManifold(btPersistentManifold* pManifold) override;
    // Whether the calling thread is running a pair set apart.
    static bool IsRunningPairApart();

    // The places in the cache's pair array of the pairs not between two objects that stay
    // asleep, in the array's order, as the last walk listed them; null when the cache is
    // another or its pairs changed since.
    const std::vector<int>* GetListedPairs(const btOverlappingPairCache* pCache) const
    {
        return pCache == m_pWatched && !m_bPairsChanged && pCache->getNumOverlappingPairs() == m_iListedPairs
                   ? &m_toVisit
                   : nullptr;
    }

private:
    // Told by the pair cache of every pair it really adds or removes (its only such listener:
    // the scene has no ghost objects).
    struct PairWatcher : public btOverlappingPairCallback {
        bool* pChanged = nullptr;
        btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override;
        void* removeOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*, btDispatcher*) override;
        void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override;
    };
    void ListPairsToVisit(const btBroadphasePairArray& pairs);
    // Whether the pair, met in the walk with its algorithm made, is set aside for the run after it.
    bool SetsApart(const btBroadphasePair& pair, const btCollisionObject* p0, const btCollisionObject* p1);
    // Makes the written-down changes to the list of manifolds, in the walk's order.
    void ApplyManifoldChanges();

    // A change to the list of manifolds, or an algorithm's pool memory handed back, put off
    // for the walk's order.
    struct Change {
        enum Kind : char { MADE, DROPPED, FREED } eKind;
        void* p;
    };
    // Where the calling thread writes down its changes; null when it makes them at once.
    static thread_local std::vector<Change>* t_pChanges;

    PairWatcher m_watcher;
    btOverlappingPairCache* m_pWatched = nullptr; // the cache told to call m_watcher
    std::vector<int> m_toVisit;                   // places of pairs not between two objects that stay asleep
    std::vector<btBroadphasePair*> m_apart;       // this walk's pairs whose narrowphase runs after it, in order
    // Changes written down in this walk, in the walk's order: 2k for the k-th pair set apart,
    // 2k + 1 for the pairs run at their turn after it (kept from walk to walk, cleared).
    std::vector<std::vector<Change>> m_changes;
    int m_iListedPairs = -1;                      // pairs in the cache when m_toVisit was made
    bool m_bPairsChanged = true;
};

} // namespace Brenmor::Physics
