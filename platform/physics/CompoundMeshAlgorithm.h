#pragma once
// A moving compound of one shape (a car's chassis box) against a triangle mesh: Bullet's
// compound algorithm, with the work of its general case left out for that one child. The
// steps that decide anything are Bullet's own, in its order, on the same numbers: the child's
// tree leaf against the mesh's box in the compound's frame, the child's box against the
// mesh's box in the world, the child's manifold refreshed, the child algorithm run with the
// same wrapper and shape identifiers. What goes is the walk of a one-leaf tree through a
// callback, and the second placement of the child and second boxes of both shapes that
// Bullet makes only to tell whether to drop the child algorithm: the boxes it would compute
// are those it has just computed. Any other case (more children, a changed compound,
// closest-point queries, a child pair callback) goes Bullet's way.
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

namespace Brenmor::Physics {

class CompoundMeshAlgorithm : public btCompoundCollisionAlgorithm {
public:
    using btCompoundCollisionAlgorithm::btCompoundCollisionAlgorithm;

    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;

    // Made where Bullet would make its compound algorithm for a compound and a mesh; the
    // algorithms come from the dispatcher's pool, sized for Bullet's own.
    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(bool bSwapped) : m_bSwapped(bSwapped) {}
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0Wrap,
                                                       const btCollisionObjectWrapper* body1Wrap) override;
        bool m_bSwapped;
    };

private:
    // Whether the one-child way applies: one child, an unchanged compound, no closest-point
    // distance, no child pair callback.
    bool OneChildWay(const btCollisionObjectWrapper* pCompoundWrap, btScalar fClosestPointThreshold) const;
    // Where the one child stands against the other shape, as Bullet finds it before running
    // the child: whether the child's tree leaf meets the other shape's box and, if so, the
    // child's world placement and whether its box meets the other's.
    struct Placement {
        bool bReached = false;
        bool bOverlap = false;
        btTransform childWorld;
    };
    Placement Place(const btCollisionObjectWrapper* pCompoundWrap, const btCollisionObjectWrapper* pOtherWrap) const;
    bool ProcessSingleChild(const btCollisionObjectWrapper* pCompoundWrap, const btCollisionObjectWrapper* pOtherWrap,
                            const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut);
};

// Makes the dispatcher use the algorithm above for a compound against a triangle mesh.
void RegisterCompoundMeshAlgorithm(btCollisionDispatcher& dispatcher);

} // namespace Brenmor::Physics
