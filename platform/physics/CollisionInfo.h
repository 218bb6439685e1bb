#pragma once
// Records handed to components after a physics step: a collision of the component's body
// with another body (OnCollisionGameplay) and a body entering or leaving a trigger shape
// (OnTriggerPhysics). Contact data lives until the call returns.
#include <cstdint>

#include "platform/math/Vector.h"
#include "platform/physics/PhysicsTypes.h"

namespace Brenmor::GameServices {

class Actor;
class Component;

struct ContactPoint {
    Math::Vector3 position; // world, m
    Math::Vector3 normal;   // world, unit, pointing from the other body towards this one
    float separation = 0.f; // m, negative when penetrating
    float impulse = 0.f;    // N s applied along the normal during the step
};

struct CollisionInfo {
    enum Kind : int32_t { kSustained = 1, kImpact = 2 };

    Component* pOtherComponent = nullptr;         // the other body's rigid-body component, if any
    Actor* pOtherActor = nullptr;                 // the other body's owner, if any
    Physics::PhysicActor* pOtherPhysicActor = nullptr;
    Physics::PhysicActor* pPhysicActor = nullptr; // this component's body
    Math::Vector3 vOtherVelocity;                 // m/s, linear velocity of the other body
    const ContactPoint* pContacts = nullptr;      // first contact, or none
    uint32_t uContactCount = 0;
    float fTotalImpulse = 0.f;                    // N s, sum over the contacts
    uint32_t uFlags = 0;                          // the other body's material flags
    int32_t iKind = kSustained;                   // kImpact on the first step of a touch
    bool bOtherIsDynamic = false;
    float fOtherMass = 0.f;                       // kg, 0 for static bodies
};

struct TriggerInfo {
    static constexpr uint32_t kStatusEnter = 2u;
    static constexpr uint32_t kStatusLeave = 4u;

    Component* pTriggerComponent = nullptr;
    Actor* pTriggerActor = nullptr;
    Physics::PhysicActor* pTriggerPhysicActor = nullptr;
    Component* pOtherComponent = nullptr;
    Actor* pOtherActor = nullptr;
    Physics::PhysicActor* pOtherPhysicActor = nullptr;
    Physics::FilterData otherSimulationFilter; // word0: the other body's collision group
    uint32_t uStatus = 0;                      // kStatusEnter or kStatusLeave
};

} // namespace Brenmor::GameServices

namespace Brenmor::Physics {

// Receiver of the reports of one actor; the rigid-body component implements it and hands
// the records to the components of its engine actor.
class ContactReportSink {
public:
    virtual ~ContactReportSink() = default;
    virtual void OnPhysicsCollision(const GameServices::CollisionInfo& info) = 0;
    virtual void OnPhysicsTrigger(const GameServices::TriggerInfo& info) = 0;
};

} // namespace Brenmor::Physics
