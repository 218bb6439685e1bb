#pragma once
// Breakable parts of a car as its description files declare them (docs/breakables.md): a
// part, the states it goes through, and the debris effects. A part binds to nodes of the
// car's model when the car starts; a hanging (Physic) state then carries a small rigid body
// held to the car by up to four joints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/Log.h"
#include "platform/core/StringId.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaObject.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/render/SceneGraph.h"
#include "runtime/factory/QMUFactory.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

namespace Brenmor::Physics {
class PhysicActor;
class Joint;
} // namespace Brenmor::Physics

class Va2VehicleBreakables;
struct BreakableData;

// Bounds of what a description may declare: the car's damage record keeps this many parts
// and states per part, and a hanging state has one joint slot per anchor.
constexpr int kBreakableMaxParts = 16;
constexpr int kBreakableMaxStates = 4;
constexpr int kBreakableMaxAnchors = 4;

// World matrix of a node: its local matrix and those of its parents.
Brenmor::Math::Matrix34 BreakableNodeWorldMatrix(const Brenmor::Graphics::GraphNode* pNode);
// The first node of that name under pRoot (pRoot itself excluded), depth first; null when none.
Brenmor::Graphics::GraphNode* BreakableFindNode(Brenmor::Graphics::GraphNode* pRoot, const std::string& sName);

struct BreakableState {
    // Lower and upper angle (degrees) of one angular limit, and whether the file gave it.
    struct Limit {
        float afRange[2] = {0.f, 0.f};
        bool bGiven = false;
    };

    bool bActive = false; // this is the part's current state
    BreakableData* pOwner = nullptr;
    BreakableType::Value eType = BreakableType::eTypeUndef;
    std::string sElementName; // node under the part's root that shows this state
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> pNode;
    bool bShown = false; // whether the state's node is drawn
    float fMaxLife = 100.f;
    float fLife = 0.f;
    std::vector<std::string> anchorNames;
    std::vector<Brenmor::StrongPtr<Brenmor::Graphics::GraphNode>> anchorNodes;
    int32_t iJointType = 6; // 0 none, 1 hinge, 2 cone, 6 six-axis
    float fMass = 1.f;      // kg of the loose part once it has settled
    Limit swing1, swing2, twist;
    Brenmor::Math::Vector3 vExtent;         // m, box of the loose part; computed when zero
    float afLimitPair[2] = {-30.f, 30.f};    // degrees, lower and upper
    float afBreakLimit[2] = {100.f, 100.f};  // N and N m of an arcade part's joints
    Brenmor::Math::Matrix34 restMatrix;      // node's place under the part's root
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> pLinkedNode; // carries the loose body
    Brenmor::Physics::PhysicActor* pPhysicActor = nullptr;         // owned by its scene
    Brenmor::Physics::Joint* apJoints[kBreakableMaxAnchors] = {};
    float afJointLives[kBreakableMaxAnchors] = {100.f, 100.f, 100.f, 100.f}; // -1 once broken
    float fTimer = -1.f; // s: auto-break countdown, then settle countdown once loose
    bool bAutoBreakJoint = false;
    bool bBreakable = false; // joints take damage
    bool bReportContact = false;
    bool bRandomizeJoint = false;
    bool bDetached = false;
    uint8_t uHideMode = 0; // 0 normal, 1 models hidden by the owner
    // Expire when the scene destroys the bodies: joints and body are used only while both live.
    std::weak_ptr<const void> bodyLife;
    std::weak_ptr<const void> carLife;

    // Reads one entry of a part's States; false at the first missing or wrong key.
    bool Load(BreakableData* pPart, const Brenmor::Core::LuaObject& table);
    // Binds the state to its node under the part's root and prepares its body: 0, or 0x10000.
    int Build(Brenmor::Graphics::GraphNode* pRoot, Va2VehicleBreakables& component);
    int CreatePhysicActor(Va2VehicleBreakables& component);
    int CreateJoints(Va2VehicleBreakables& component);
    void ReleaseJoints();
    // Undoes Build: node back under the root, body and linked node gone.
    int Unbind();
    // Whether a hanging state still holds on: a joint that exists and is not broken.
    bool HasIntactJoint() const;
    // Number of joint slots that hold a joint.
    int JointCount() const;
    Brenmor::Physics::PhysicActor* LiveBody() const;
    // The joint of slot i while it and both its bodies live, else null.
    Brenmor::Physics::Joint* LiveJoint(int i) const;
    // Makes the joint of slot i give at once (its slot is kept).
    void BreakJoint(int i);
};

struct BreakableData {
    bool bEnabled = false;
    Va2VehicleBreakables* pOwner = nullptr;
    Brenmor::StringId name;
    std::string sVehicleRootName;
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> pRootNode;
    bool bUseAnchorOrientation = false;
    std::vector<std::string> anchorNames;
    std::vector<Brenmor::StrongPtr<Brenmor::Graphics::GraphNode>> anchorNodes;
    int32_t iRightAnchorIndex = -1; // with two anchors, the first whose name holds "Right"
    bool bArcade = false;
    BreakableState* pCurrentState = nullptr;
    std::vector<BreakableState> states;
    CollisionLocation::Value eLocation = CollisionLocation::Value(8); // "The end": none
    int32_t iRepairPriorityIndex = -1;
    bool bHitThisFrame = false;
    bool bChassis = false; // the bumpers: scraped by the underbody too
    bool bRenderModeApplied = false; // alternate render mode of the part's shown state
    bool bRenderModeWanted = false;

    BreakableData() = default;
    BreakableData(const BreakableData&) = delete;
    BreakableData& operator=(const BreakableData&) = delete;

    // The factory's element builder; false (logged) refuses the part.
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& elementName);
    // Binds the part and its states to the car's model: 0, or 0x10000 for a missing node.
    int Init(Brenmor::Graphics::GraphNode* pModelRoot, Va2VehicleBreakables& component);
    std::vector<std::string> GetElementNames() const;
    int StateIndex(const BreakableState* pState) const;
};

struct BreakableFXDesc {
    Brenmor::StringId name;
    std::string sModel;
    std::vector<std::string> particleMeshes;
    std::string sFx;

    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& elementName);
};

// One slot of the debris pool. Headless there is no model to throw, so a slot keeps its
// description and its timing only.
struct BreakableFX {
    const BreakableFXDesc* pDesc = nullptr;
    bool bPlaying = false;
    float fAge = 0.f; // s since the slot last started
    Brenmor::Math::Vector3 vPosition;
    float fStrength = 0.f; // 0..50

    void Play(const Brenmor::Math::Vector3& position, float fStrengthIn);
    void Stop() { bPlaying = false; }
};
