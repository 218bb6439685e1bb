#pragma once
// What the forecaster knows of one thing on the road: a car, an obstacle or an attractor,
// modelled as a capsule lying on the ground and moved ahead in time. Va2DriverForecast is
// the record of one AI car: its own capsule, laid along its racing line around its aim
// point, and the sideways pushes the other capsules and the road borders give it.
#include <cstdint>

#include "platform/math/Quaternion.h"
#include "platform/math/SplineTracker.h"
#include "platform/math/Vector.h"
#include "runtime/racing/paths/Va2PathProjection.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

namespace Brenmor::GameServices {
class Actor;
}
class Va2AiDriver;
class Va2FastPath;
class Va2Vehicle;

class Va2ForecastEntity {
public:
    enum Kind : int { KIND_ATTRACTOR = 1, KIND_OBSTACLE = 2, KIND_VEHICLE = 3 };

    // Takes the actor's pose and the capsule from its collision shapes (in the actor's
    // frame): along local -Y or +X, whichever the shapes are longer along, as long as the
    // shapes are along it and as thick as half their other size. An actor without shapes
    // gives a point (length and radius 0). The range and weight come from the setting-tree
    // values of the two ids (ReadSettings).
    Va2ForecastEntity(Brenmor::GameServices::Actor* pActor, int iKind, uint32_t uRangeId, uint32_t uWeightId);
    virtual ~Va2ForecastEntity() = default;
    Va2ForecastEntity(const Va2ForecastEntity&) = delete;
    Va2ForecastEntity& operator=(const Va2ForecastEntity&) = delete;

    // Moves the capsule fForecastTime s ahead from the actor's motion over the frame (the
    // game context's frame time; a frame of 0 s keeps the last velocity and turn rate).
    // Obstacles and attractors do not move: they take UpdateStatic instead.
    virtual void Update(float fForecastTime);
    // Keeps the capsule where the entity was made, turned as the actor was last frame.
    virtual void UpdateStatic();
    virtual void DrawDebug() const;
    // Range and weight from the setting tree (0 without a tree or a setting).
    virtual void ReadSettings();
    virtual float GetWeight() const { return m_fWeight; }
    virtual bool IsAttractor() const { return m_iKind == KIND_ATTRACTOR; }
    virtual bool CanInfluence() const { return true; }

    // Whether Update would move this entity exactly as it moves other from their present
    // states: both cars of the same actor, with bit for bit the same capsule and motion.
    bool MovesAs(const Va2ForecastEntity& other) const;
    // Takes the motion other got from its Update this frame, which MovesAs held before.
    void CopyMotion(const Va2ForecastEntity& other);

    // Sets the capsule's size (m); negative or non-finite values are refused (false).
    bool SetCapsule(float fLength, float fRadius);

    // The actor's forward (local -Y), side (local +X) and up (local +Z) axes at the stored rotation.
    Brenmor::Math::Vector3 GetForwardAxis() const;
    Brenmor::Math::Vector3 GetSideAxis() const;
    Brenmor::Math::Vector3 GetUpAxis() const;

    Brenmor::GameServices::Actor* m_pActor = nullptr; // non-owning; the AI manager removes the entity before the actor goes
    bool m_bEnabled = true;
    float m_fRange = 0.f;  // m
    float m_fWeight = 0.f;
    uint32_t m_uRangeId = 0;  // setting-tree ids of the kind's range and weight
    uint32_t m_uWeightId = 0;
    int m_iKind = 0;

    // Capsule, in the actor's frame.
    Brenmor::Math::Vector3 m_vAxis{0.f, -1.f, 0.f}; // unit, local -Y or +X
    float m_fLength = 0.f;                            // m, of the centre segment
    float m_fRadius = 0.f;                            // m
    Brenmor::Math::Vector3 m_vCentreOffset;           // m, local

    // Motion.
    Brenmor::Math::Vector3 m_vCentre;          // m, world, at the last update (at creation for static kinds)
    Brenmor::Math::Quaternion m_qRotation;     // world, at the last update
    Brenmor::Math::Quaternion m_qPreviousRotation;
    Brenmor::Math::Quaternion m_qPredictedRotation;
    Brenmor::Math::Vector3 m_vVelocity;        // m/s
    Brenmor::Math::Vector3 m_vForecastCentre;  // m, world
    Brenmor::Math::Vector3 m_avEnds[2];        // ground ends of the moved capsule's segment (z = 0)
    bool m_bStatic = false; // static kinds; also set while it touches an AI car's capsule
    // The forecaster's slot of the driver forecast of the same car, when there is one (a hint,
    // checked before use).
    int m_iTwinSlot = -1;

private:
    // The forward axis at a rotation: the one kept when the rotation has the bits it was worked
    // out for (a car's rotation is turned twice a frame, as this frame's and as the previous one).
    Brenmor::Math::Vector3 ForwardAt(const Brenmor::Math::Quaternion& rotation) const;
    void KeepForward(const Brenmor::Math::Quaternion& rotation, const Brenmor::Math::Vector3& forward);

    // Only ever written together: m_vKeptForward is m_qKeptForwardOf's forward axis.
    // (the constructor sets the first pair)
    Brenmor::Math::Quaternion m_qKeptForwardOf;
    Brenmor::Math::Vector3 m_vKeptForward;
};

class Va2DriverForecast : public Va2ForecastEntity, public Va2VehicleListener {
public:
    // The forecast of the driver's car (kind vehicle); listens to the car's teleports and
    // control changes to re-project itself onto its borders.
    Va2DriverForecast(Va2AiDriver* pDriver, Va2Vehicle* pVehicle, uint32_t uRangeId, uint32_t uWeightId);
    ~Va2DriverForecast() override;

    // Predicts the car as an entity, then lays the forecast capsule along the aim direction
    // around the aim point and clears the four sums.
    void Update(float fForecastTime) override;
    void DrawDebug() const override;
    bool IsAttractor() const override { return false; }
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;

    // Projects the car's position onto each border that is set.
    void ProjectOnBorders();
    void SetBorders(const Va2FastPath* pLeft, const Va2FastPath* pRight);
    // The car while it is still alive, else null.
    Va2Vehicle* GetVehicle() const;
    Va2AiDriver* GetDriver() const { return m_pDriver; }

    bool m_bActive = true;
    // Its driver steers the car this frame: only then are the pushes summed (they are read by
    // nothing else). The AI manager sets it before each update.
    bool m_bDriving = true;
    // Pushes on the aim point: side sums are signed (negative pushes towards the car's +X
    // side), magnitudes are the sums of the pushes' sizes. Cleared every update.
    float m_fAttractionSide = 0.f;
    float m_fAttraction = 0.f;
    float m_fAvoidanceSide = 0.f;
    float m_fAvoidance = 0.f;
    Va2PathProjection m_leftProjection;  // on the left border
    Va2PathProjection m_rightProjection; // on the right border
    // Where the aim point was found on each border last step: the next search starts there
    // (the same answers as a search of the whole border).
    Brenmor::GameServices::SplineTracker m_borderTracker;
    Brenmor::Math::Vector3 m_avCapsuleEnds[2]; // the forecast capsule's ground ends (z = 0)
    float m_fCapsLength = 0.f; // m, copied from the forecaster
    float m_fCapsRadius = 0.f; // m
    const Va2FastPath* m_pLeftBorder = nullptr;  // non-owning, the AI path set's
    const Va2FastPath* m_pRightBorder = nullptr;

private:
    Va2AiDriver* m_pDriver = nullptr;  // owns this forecast's entry (deletes it before going)
    Va2Vehicle* m_pVehicle = nullptr;  // listened to; checked against the live cars before use
};
