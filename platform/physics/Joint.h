#pragma once
// Joints between two actors (or an actor and the world): a hinge with an angular limit
// pair, a limit cone, and a six-axis joint whose swing and twist axes can be limited.
// A joint breaks when the force or torque it carries exceeds its break values; a broken
// joint no longer acts.
// A weld joint holds its second actor fixed on the first outside the solver: the second
// rides with the first (no solver work, no contacts) until its last weld breaks, and then
// leaves as a body of its own with the first's velocity at its place. Its limits do not act
// while it holds; the force it carries is what keeps the second actor moving with the first.
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsTypes.h"

class btTypedConstraint;
struct btJointFeedback;

namespace Brenmor::Physics {

class PhysicsScene;

// A value that may be left unset; reading an unset one logs a warning and gives the default.
template <class T>
class WrapperParam {
public:
    WrapperParam() = default;
    WrapperParam(T value) : m_value(value), m_bValid(true) {}
    WrapperParam& operator=(T value)
    {
        m_value = value;
        m_bValid = true;
        return *this;
    }
    bool IsValid() const { return m_bValid; }
    void Invalidate() { m_bValid = false; }
    T GetIfValid(T defaultValue) const
    {
        if (m_bValid)
            return m_value;
        QMU_LOG(Core::LOG_WARNING, 0, "a physics parameter is not valid");
        return defaultValue;
    }

private:
    T m_value{};
    bool m_bValid = false;
};

enum class JointType : int32_t { None = 0, Hinge = 1, Cone = 2, SixAxis = 6 };

struct JointLimitDesc {
    WrapperParam<float> lower;           // rad
    WrapperParam<float> upper;           // rad
    WrapperParam<float> contactDistance; // rad, how early the limit starts acting
    WrapperParam<float> restitution;     // 0..1
    WrapperParam<float> spring;          // N m / rad, 0: hard limit
    WrapperParam<float> damping;         // N m s / rad
};

struct JointDesc {
    std::string name;
    PhysicsScene* scene = nullptr;
    JointType type = JointType::None;
    PhysicActor* actors[2] = {nullptr, nullptr}; // actors[1] none: fixed to the world
    // Joint frame in each actor's frame: anchor point, axis (hinge axis / twist axis) and
    // normal (orthogonalised against the axis). For a world-fixed joint frame 1 is in world.
    Math::Vector3 localAnchor[2];
    Math::Vector3 localAxis[2] = {{1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}};
    Math::Vector3 localNormal[2] = {{0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}};

    JointLimitDesc hingeLimit;           // Hinge
    WrapperParam<float> coneYAngle;      // Cone: half angle about the normal, rad
    WrapperParam<float> coneZAngle;      // Cone: half angle about the binormal, rad
    WrapperParam<float> coneContactDistance;
    // SixAxis: the limited angular axes; the others stay locked, as do the linear ones.
    bool swing1Limited = false, swing2Limited = false, twistLimited = false;
    JointLimitDesc swing1, swing2, twist;

    float breakForce = FLT_MAX;  // N
    float breakTorque = FLT_MAX; // N m
    // Hold actors[1] fixed on actors[0] (a moving body) outside the solver; see above.
    bool weld = false;
};

class Joint {
public:
    ~Joint();
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    const std::string& GetName() const { return m_sName; }
    JointType GetType() const { return m_eType; }
    PhysicActor* GetActor(int i) const { return (i == 0 || i == 1) ? m_pActors[i] : nullptr; }
    bool IsBroken() const { return m_bBroken; }
    bool IsWeld() const { return m_bWeld; }
    void SetBreakForce(float fForce, float fTorque);
    float GetBreakForce() const { return m_fBreakForce; }
    float GetBreakTorque() const { return m_fBreakTorque; }
    // Force (N) and torque (N m) the joint carried in the last step.
    float GetLastForce() const { return m_fLastForce; }
    float GetLastTorque() const { return m_fLastTorque; }
    void Break();

    btTypedConstraint* GetBtConstraint() const { return m_pConstraint.get(); }

private:
    friend class PhysicsScene;
    Joint() = default;
    // After a step: reads the carried force and torque and breaks when over the limits.
    void CheckBreak();
    // A weld's carried load of the last step, from the scene that carries its actor.
    void CheckWeldBreak(float fForce, float fTorque);

    std::string m_sName;
    JointType m_eType = JointType::None;
    PhysicsScene* m_pScene = nullptr;
    PhysicActor* m_pActors[2] = {nullptr, nullptr};
    std::unique_ptr<btTypedConstraint> m_pConstraint;
    std::unique_ptr<btJointFeedback> m_pFeedback;
    float m_fBreakForce = FLT_MAX;
    float m_fBreakTorque = FLT_MAX;
    float m_fLastForce = 0.f;
    float m_fLastTorque = 0.f;
    bool m_bBroken = false;
    bool m_bWeld = false;
};

} // namespace Brenmor::Physics
