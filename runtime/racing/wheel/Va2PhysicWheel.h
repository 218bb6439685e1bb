#pragma once
// One physics wheel of a car, on each of the four wheel actors ("front_left_wheel",
// "front_right_wheel", "rear_left_wheel", "rear_right_wheel", children of the car actor).
// It owns the wheel's vehicle-layer blocks (wheel, tyre with the grip curve, suspension),
// exposes them as properties and live settings, and keeps the wheel's per-step results.
// While the component-skip (edit) flag is set, an edited value is mirrored to the other
// wheel of the same axle.
#include <cstdint>
#include <string>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/render/SceneGraph.h"
#include "platform/vehicle/VehicleData.h"
#include "runtime/racing/settings/Va2CurveSetting.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class VA2VehicleSDK;

class Va2PhysicWheel : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2PhysicWheel, Brenmor::GameServices::Component)

public:
    using WheelData = Brenmor::Vehicle::PxVehicleWheelData;
    using TireData = Brenmor::Vehicle::PxVehicleTireData;
    using SuspensionData = Brenmor::Vehicle::PxVehicleSuspensionData; // 112 bytes, handed over whole
    using WheelQueryResult = Brenmor::Vehicle::PxWheelQueryResult;

    static constexpr float kMaxSteerLimit = 1.57f; // rad

    Va2PhysicWheel(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2PhysicWheel() override;

    bool ShouldOwnerBeDynamic() const override { return true; }
    void OnPropertyModified(const Brenmor::StringId& name) override;
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-applies every setting that differs from the wheel's value; the grip curve is kept
    // in order (corrected points are written back to the tree at the next Manage).
    void UpdateSettingValue(uint32_t uSettingId) override;
    // Orients the wheel actor from Euler angles (rotation about the axle, 0, steer angle),
    // mirrored for a right-side wheel; a non-finite vector is ignored.
    virtual void SetVisualRotation(const Brenmor::Math::Vector3& euler);
    // Actor position := the position raised by the visual radius offset.
    virtual void SetPosition(const Brenmor::Math::Vector3& position);
    // Copies the valid suspension raycast hit into the contact fields.
    void ApplySuspensionHit();
    // Finds the "Wheel" and "Brake" child nodes of the wheel actor's node; the brake node
    // takes the actor's rotation. Without a node (or a child) the link stays empty.
    void FindWheelNodes();
    // "<car>.Va2PhysicWheel.<wheel>", empty when either actor has no name.
    std::string GetSettingPrefix() const;

    // Property accessors. Each setter stores (with its clamp), then mirrors to the other
    // wheel of the axle while the component-skip flag is set.
    float GetWheelRadius() const { return m_wheelData.mRadius; }
    void SetWheelRadius(const float& f);
    float GetVisualRadiusOffset() const { return m_fVisualRadiusOffset; }
    void SetVisualRadiusOffset(const float& f);
    float GetWheelMass() const { return m_wheelData.mMass; }
    void SetWheelMass(const float& f);
    float GetMaxSteer() const { return m_wheelData.mMaxSteer; }
    void SetMaxSteer(const float& f);
    float GetMaxHandBrakeTorque() const { return m_wheelData.mMaxHandBrakeTorque; }
    void SetMaxHandBrakeTorque(const float& f);
    float GetMaxBrakeTorque() const { return m_wheelData.mMaxBrakeTorque; }
    void SetMaxBrakeTorque(const float& f);
    Brenmor::Math::Vector2 GetGripCurveP1() const { return GetGripCurvePoint(0); }
    void SetGripCurveP1(const Brenmor::Math::Vector2& v) { SetGripCurvePoint(0, v); }
    Brenmor::Math::Vector2 GetGripCurveP2() const { return GetGripCurvePoint(1); }
    void SetGripCurveP2(const Brenmor::Math::Vector2& v) { SetGripCurvePoint(1, v); }
    Brenmor::Math::Vector2 GetGripCurveP3() const { return GetGripCurvePoint(2); }
    void SetGripCurveP3(const Brenmor::Math::Vector2& v) { SetGripCurvePoint(2, v); }
    float GetLatStiffX() const { return m_tireData.mLatStiffX; }
    void SetLatStiffX(const float& f);
    float GetLatStiffY() const { return m_tireData.mLatStiffY; }
    void SetLatStiffY(const float& f);
    float GetLongitudinalStiffness() const { return m_tireData.mLongitudinalStiffnessPerUnitGravity; }
    void SetLongitudinalStiffness(const float& f);
    float GetCamberStiffness() const { return m_tireData.mCamberStiffnessPerUnitGravity; }
    void SetCamberStiffness(const float& f);
    float GetSpringStrength() const { return m_suspension.mSpringStrength; }
    void SetSpringStrength(const float& f);
    float GetCompressionDamping() const { return m_suspension.mSpringDamperRateCompression; }
    void SetCompressionDamping(const float& f);
    float GetHugeCompressionDamping() const { return m_suspension.mHugeCompressionDamperRate; }
    void SetHugeCompressionDamping(const float& f);
    float GetExtensionDamping() const { return m_suspension.mExtensionDamperRate; }
    void SetExtensionDamping(const float& f);
    float GetMaxDroop() const { return m_suspension.mMaxDroop; }
    void SetMaxDroop(const float& f);

    Brenmor::Math::Vector2 GetGripCurvePoint(int iPoint) const;
    // Stores the point (x within [0, 1], y within [0, 2.5]) and shares x, then y, with the
    // wheels of the same axle.
    void SetGripCurvePoint(int iPoint, const Brenmor::Math::Vector2& v);
    // Copies one coordinate (0 x, 1 y) of a grip-curve point to the same-axle wheels whose
    // value differs, while the component-skip flag is set.
    void ShareGripCurvePoint(int iPoint, int iCoordinate);
    // Applies a tyre type (the world physics' value): the tyre block's type and "Wheel Type".
    void SetTireType(int32_t iTireType);

    // The car's vehicle physics component (on the parent actor), or null.
    VA2VehicleSDK* FindVehicleSDK() const;
    bool IsRearAxle() const { return m_iRearAxle == 1; }
    bool IsRightSide() const { return m_iRightSide == 1; }

    const WheelData& GetWheelData() const { return m_wheelData; }
    const TireData& GetTireData() const { return m_tireData; }
    const SuspensionData& GetSuspensionData() const { return m_suspension; }
    WheelData& GetWheelData() { return m_wheelData; }
    TireData& GetTireData() { return m_tireData; }
    SuspensionData& GetSuspensionData() { return m_suspension; }

    Brenmor::Math::Vector3 m_vContactPoint;  // last suspension raycast hit, world
    Brenmor::Math::Vector3 m_vContactNormal;
    uint32_t m_uSurfaceMask = 0;             // material mask of the surface under the wheel
    float m_fContactHeight = 0.f;            // m, z of the contact point
    float m_fHitDistance = 0.f;              // m along the raycast
    Brenmor::Math::Vector3 m_vRestPosition;  // actor's local position at initialisation
    float m_fVisualRadiusOffset = 0.f;       // m, "Wheel Visual Radius Offset"
    bool m_bSettingsDeclared = false;
    SuspensionData m_suspension;
    TireData m_tireData;
    WheelData m_wheelData;
    WheelQueryResult m_stepResults;          // written by the vehicle every physics step
    Brenmor::Vehicle::PxRaycastHit m_raycastHit; // suspension raycast hit, with its valid flag
    int32_t m_iRightSide = 2; // 1 when the wheel's local x <= 0, else 0; 2 before initialisation
    int32_t m_iRearAxle = 2;  // 1 when the wheel's local y > 0, else 0; 2 before initialisation
    // Held: the render side may drop the actor's graph while the wheel lives.
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> m_pWheelNode;
    Brenmor::StrongPtr<Brenmor::Graphics::GraphNode> m_pBrakeNode;
    bool m_bGripCurveDirty = false;
    Va2CurveSetting m_gripCurveSetting; // the grip curve's drawing and its settings
    int32_t m_iWheelType = 0;     // "Wheel Type": the tyre type value
    std::string m_sWheelTypeName; // "Wheel Type ": the tyre type's name
    uint32_t m_uTrackerGroup = 0; // value-tracker group of the step results, 0: none

    // The last turn about one axis and the angle it was made for, bit for bit: the steer
    // (and the brake's fixed quarter turn) stays the same over many frames, and its sine and
    // cosine need not be taken again.
    struct KeptTurn {
        uint32_t uAngleBits = 0;
        bool bKept = false;
        Brenmor::Math::Quaternion q;
    };
    KeptTurn m_steerTurn; // about the up axis
    KeptTurn m_brakeTurn; // the brake's turn about the axle

protected:
    // Runs the same setter on the other wheels of the axle whose value differs.
    void MirrorFloat(void (Va2PhysicWheel::*setter)(const float&), float (Va2PhysicWheel::*getter)() const);
    void RecomputeInertia();

private:
    // Calls visit(wheel) for each other wheel of the car on this axle, while the
    // component-skip flag is set and the car's vehicle physics is found.
    template <typename Visit>
    void ForEachAxlePartner(Visit&& visit);
};
