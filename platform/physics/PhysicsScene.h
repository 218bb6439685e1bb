#pragma once
// A Bullet world with the engine's actors, joints, queries and reports. The manager owns
// the game's scene; tests and tools can make their own.
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "platform/physics/CollisionInfo.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsTypes.h"

namespace Brenmor::Physics {

class PhysicsScene {
public:
    PhysicsScene();
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    void SetGravity(const Math::Vector3& g);
    Math::Vector3 GetGravity() const { return m_vGravity; }

    // One step of dt seconds; contact and trigger reports are gathered for DeliverReports.
    void Simulate(float dt);
    // Hands the gathered reports to the actors' sinks, then forgets them. Sinks may create
    // and destroy actors; reports naming a destroyed actor are dropped.
    void DeliverReports();
    bool IsSimulating() const { return m_bSimulating; }
    // Unique among all scenes made in the run: tells a holder whether its scene is the
    // one it made its actors in.
    uint64_t GetSerial() const { return m_uSerial; }
    uint64_t GetStepCount() const { return m_uStepCount; }
    // Constraint-solver passes of the scene's step. A body that asks for more
    // (PhysicActor::SetSolverIterationCount) gets them on its own joints only.
    static constexpr uint32_t kDefaultSolverIterations = 10;
    uint32_t GetSolverIterationCount() const { return m_uSolverIterations; }

    PhysicActor* CreateActor(const ActorDesc& desc);
    void DestroyActor(PhysicActor* pActor);
    PhysicActor* FindActor(uint32_t uId) const;
    uint32_t GetActorCount() const { return static_cast<uint32_t>(m_actors.size()); }
    // The moving bodies, in the order they were made (benchmarks fingerprint their motion).
    const std::vector<PhysicActor*>& GetDynamicActors() const { return m_dynamicActors; }

    Joint* CreateJoint(const JointDesc& desc);
    void DestroyJoint(Joint* pJoint);
    uint32_t GetJointCount() const { return static_cast<uint32_t>(m_joints.size()); }
    // Height (m) below which a loose piece is lost: far under the lowest static body; the
    // lowest float when the scene has nothing static.
    float GetLostFloor() const;
    static constexpr float kLostDepth = 100.f; // m under the lowest static body

    // Closest hit along a ray; dir need not be unit. False (hit.valid false) when nothing.
    bool Raycast(const Math::Vector3& origin, const Math::Vector3& dir, float fMaxDistance, RaycastHit& hit,
                 const QueryFilter& filter = QueryFilter()) const;
    // One ray of a group cast together: dir need not be unit; the filter must outlive the call.
    struct RayQuery {
        Math::Vector3 origin;
        Math::Vector3 dir;
        float fMaxDistance = 0.f;
        const QueryFilter* pFilter = nullptr; // null: the default filter
    };
    // Closest hits of rays that lie close together (a car's wheels): the same hits as Raycast
    // ray by ray, with one broadphase walk for the whole group. pHits gets uCount results.
    //
    // Threads: RaycastGroup may be called from several threads at once (a worker per car's
    // wheels), as long as nothing changes the scene meanwhile: no Simulate, DeliverReports,
    // actor or joint made, destroyed or changed (hold LockRead around the workers' casts; a
    // ray's filter callback must be safe to call from them too). It keeps its working room
    // per thread and walks the broadphase trees and the meshes' trees with stacks of its own.
    // Raycast and Sweep are NOT safe from worker threads: they go through the world's own
    // ray walk, which shares one stack for every caller. Everything else belongs to the
    // thread that steps the scene.
    void RaycastGroup(const RayQuery* pRays, uint32_t uCount, RaycastHit* pHits) const;
    // Closest hit of a box, sphere or capsule moved along dir from pose.
    bool Sweep(const ShapeDesc& shape, const Math::Matrix34& pose, const Math::Vector3& dir, float fMaxDistance,
               SweepHit& hit, const QueryFilter& filter = QueryFilter()) const;

    // The box a convex sweep's shape covers over its turn from from to to, about its place, as
    // the world's sweep makes it (it depends on the two ends' turns only). The sphere's is the
    // same, found without the turn's rotation (a sphere's box does not turn with it).
    static void SweepCastBox(const btConvexShape* pShape, const btTransform& from, const btTransform& to,
                             btVector3& castMin, btVector3& castMax);
    static void SphereCastBox(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                              btVector3& castMin, btVector3& castMax);

    btDiscreteDynamicsWorld* GetBtWorld() const { return m_pWorld.get(); }

    // For code that reads or changes the scene from another thread than the one that
    // steps it: readers share, a writer is alone; Simulate takes the write lock itself.
    void LockRead() const { m_mutex.lock_shared(); }
    void UnlockRead() const { m_mutex.unlock_shared(); }
    void LockWrite() const { m_mutex.lock(); }
    void UnlockWrite() const { m_mutex.unlock(); }

private:
    friend class PhysicActor;
    friend class Joint;
    void AddToWorld(PhysicActor* pActor);
    // Weld joints: the carried actor leaves the world and follows its carrier; the last weld
    // that breaks or goes puts it back with the carrier's velocity at its place.
    void Carry(PhysicActor* pActor, PhysicActor* pCarrier, const btTransform& offset);
    void FollowCarrier(PhysicActor* pActor, float dt);
    void OnWeldBroken(Joint* pJoint);
    void ReleaseIfUnheld(PhysicActor* pActor);
    void ApplyJointIterations(Joint* pJoint) const;
    void DiscardLost();
    // Keeps the list of actors the scene takes out once lost (SetDiscardedWhenLost).
    void OnLoosePieceChanged(PhysicActor* pActor);
    void RemoveFromWorld(PhysicActor* pActor);
    void GatherReports();
    void SweepBack(PhysicActor* pActor, const btVector3& from);
    // The world's convex sweep (btCollisionWorld::convexSweepTest with no penetration allowed):
    // the same bodies offered to the callback in the same order, found with a box walk of the
    // broadphase's trees and the broadphase's own ray test at each leaf, instead of the ray
    // test at every node on the way; a triangle mesh is swept with the wheel rays' walk of
    // its tree, which hands over the same triangles in the same order.
    void SweepWorld(const btConvexShape* pShape, const btTransform& from, const btTransform& to,
                    btCollisionWorld::ConvexResultCallback& callback) const;
    // SweepWorld in its parts, for sweeps that share them: the box round a path that finds the
    // leaves to try (SceneBroadphase::LeavesMeeting; the cast box is SweepCastBox's), and the
    // sweep over leaves found for it or for a path holding it (a leaf outside the path's box
    // fails the ray test the sweep makes).
    static btDbvtVolume SweepBounds(const btVector3& from, const btVector3& to, const btVector3& castMin,
                                    const btVector3& castMax);
    void SweepLeaves(const btConvexShape* pShape, const btTransform& from, const btTransform& to,
                     const btVector3& castMin, const btVector3& castMax, const std::vector<const btDbvtNode*>& leaves,
                     btCollisionWorld::ConvexResultCallback& callback) const;
    void StopAgainst(btRigidBody* pBody, const btTransform& at, const btVector3& normal);
    bool PassesFilter(const PhysicActor* pActor, uint32_t uShape, const QueryFilter& filter) const;
    void FillHit(PhysicActor* pActor, int iShape, int iFace, const btVector3& pos, const btVector3& normal,
                 float fDistance, RaycastHit& hit) const;

    // Reports keep their actors' pointers beside the ids; the pointers hold while no actor
    // was destroyed since the first pending report was gathered (m_uPendingStamp), and the
    // ids are looked up once one was.
    struct PendingCollision {
        PhysicActor* pSelf;
        PhysicActor* pOther;
        uint32_t uSelf;
        uint32_t uOther;
        Math::Vector3 vOtherVelocity;
        uint32_t uFirstContact;
        uint32_t uContactCount;
        float fTotalImpulse;
        int32_t iKind;
        int32_t iOtherFace;
        uint32_t uOtherShape;
    };
    struct PendingTrigger {
        PhysicActor* pTrigger;
        PhysicActor* pOther;
        uint32_t uTrigger;
        uint32_t uOther;
        uint32_t uStatus;
    };

    std::unique_ptr<btDefaultCollisionConfiguration> m_pConfig;
    std::unique_ptr<btCollisionDispatcher> m_pDispatcher;
    std::unique_ptr<btBroadphaseInterface> m_pBroadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_pSolver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_pWorld;
    Math::Vector3 m_vGravity{0.f, 0.f, -9.81f};

    std::map<uint32_t, std::unique_ptr<PhysicActor>> m_actors; // by id: a defined order
    // The moving kinds among them, by id as well: a step looks at these only, not at every
    // piece of static scenery of the level.
    std::vector<PhysicActor*> m_dynamicActors;
    std::vector<std::unique_ptr<Joint>> m_joints;
    uint32_t m_uNextId = 1;
    uint64_t m_uSerial = 0;
    uint64_t m_uStepCount = 0;
    uint32_t m_uSolverIterations = kDefaultSolverIterations;
    bool m_bSimulating = false;
    mutable std::shared_mutex m_mutex;

    // Sorted keys, in vectors whose room the steps reuse.
    std::vector<uint64_t> m_touchingPairs; // (low id << 32 | high id) touching after the last step
    std::vector<uint64_t> m_triggerPairs;  // (trigger id << 32 | other id) overlapping
    std::vector<PendingCollision> m_pendingCollisions;
    std::vector<GameServices::ContactPoint> m_pendingContacts;
    std::vector<PendingTrigger> m_pendingTriggers;
    uint64_t m_uActorsDestroyed = 0; // actors destroyed so far
    uint64_t m_uPendingStamp = 0;    // m_uActorsDestroyed when the pending reports began

    // Per-step working lists, cleared and refilled: a steady step allocates nothing.
    struct Swept {
        PhysicActor* pActor;
        btVector3 from;
    };
    std::vector<Swept> m_swept;
    std::vector<const btDbvtNode*> m_sweepLeaves; // a sweep-back's bodies to try, whole path
    std::vector<const btDbvtNode*> m_nearLeaves;  // and near its start
    std::vector<const PhysicActor*> m_held;
    std::vector<uint64_t> m_stepTouching;
    std::vector<uint64_t> m_stepTriggers;
    std::vector<PendingCollision> m_deliverCollisions;
    std::vector<GameServices::ContactPoint> m_deliverContacts;
    std::vector<PendingTrigger> m_deliverTriggers;
    std::vector<PhysicActor*> m_carried; // actors riding on a carrier, by id
    std::vector<PhysicActor*> m_loosePieces; // discarded when lost, in the order they were marked
    mutable float m_fLowestStatic = 0.f; // m, lowest point of the static bodies
    mutable bool m_bLowestStaticDirty = true;
};

} // namespace Brenmor::Physics
