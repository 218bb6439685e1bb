#pragma once
// Two-bone inverse kinematics (an arm: shoulder, elbow, hand): moves the elbow and the hand
// so that the hand reaches a target, keeping both bone lengths, the elbow bent towards a
// pole direction. Headless the joints are scene nodes and only their places are solved:
// the elbow and hand keep their world orientation.
#include "platform/math/Vector.h"
#include "platform/render/SceneGraph.h"

namespace Brenmor::Anim {

// The two-bone solve on world positions: the middle and end joints moved (by 1 - fBlend of the
// way) so that the end reaches towards target, bending towards the pole. False, with nothing
// moved, when a bone or the reach is too short or no side to bend to is found.
bool SolveTwoBones(const Math::Vector3& root, Math::Vector3& middle, Math::Vector3& end, const Math::Vector3& target,
                   const Math::Vector3& pole, float fBlend, float fSlack);

// Gives the joint that world placement as GraphNode::ForceWorldMatrix does, bit for bit, with
// its parent's world placement (GetWorldMatrix of the parent; unused for a joint without
// parent) already at hand instead of asked again.
void PlaceJoint(Graphics::GraphNode& joint, const Math::Matrix34& parentWorld, const Math::Matrix34& world);

class IKSimple2BonesSolver {
public:
    // The three joints (not owned: the skeleton outlives the solver) and the pole direction
    // (world) the middle joint bends towards.
    IKSimple2BonesSolver(Graphics::GraphNode* pRoot, Graphics::GraphNode* pMiddle, Graphics::GraphNode* pEnd,
                         const Math::Vector3& pole);

    // The engine's two solver settings: a blend of the solved pose over the animated one
    // (0 the solved pose in full) and the slack kept from full reach (m, >= 0).
    void SetSettings(float fBlend, float fSlack);
    // Solves towards the target (world); a target out of reach straightens the arm towards
    // it. Nothing for a missing joint or a zero-length bone.
    void PostUpdate(const Math::Vector3& target);
    // The same for a caller that goes on placing the end joint: endWorld is the end's world
    // placement as it stands (its GetWorldMatrix, which the caller found anyway), and the
    // world placement of the end's parent after the solve comes back in endParentWorld (as it
    // stands when nothing was solved; identity for an end without parent).
    void PostUpdate(const Math::Vector3& target, const Math::Matrix34& endWorld, Math::Matrix34& endParentWorld);

private:
    Graphics::GraphNode* m_pRoot;
    Graphics::GraphNode* m_pMiddle;
    Graphics::GraphNode* m_pEnd;
    Math::Vector3 m_pole;
    float m_fBlend = 0.f;
    float m_fSlack = 0.f; // m
};

} // namespace Brenmor::Anim
