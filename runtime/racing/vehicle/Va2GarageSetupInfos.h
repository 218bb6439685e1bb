#pragma once
// The car's garage setup: fifteen sliders (ride height, damping, springs and anti-roll of
// each axle, the differentials, the top speed, the handbrake and the brake bias). Each slider
// is a ranged value around a mid taken from the car as built. The drive takes the values
// when it builds its vehicle; in the editor a slider changes the car at once.
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class VA2VehicleSDK;
class Va2PhysicWheel;

class Va2GarageSetupInfos : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2GarageSetupInfos, Brenmor::GameServices::Component)

public:
    using RangedFloat = Brenmor::Core::RelativeRangedFloat;

    Va2GarageSetupInfos(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // In edit mode the sliders follow the car every frame.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Finds the car's wheels and takes the sliders' values and mids from the car (the left
    // wheels decide); nothing without the drive.
    virtual void ReadFromVehicle();

    // Slider accessors. Outside edit mode, or without a drive, a setter only stores the four
    // numbers; in edit mode it first applies the value to the car.
    RangedFloat GetFrontHeight() const { return m_frontHeight; }
    void SetFrontHeight(const RangedFloat& r);
    RangedFloat GetFrontCompression() const { return m_frontCompression; }
    void SetFrontCompression(const RangedFloat& r);
    RangedFloat GetFrontExtension() const { return m_frontExtension; }
    void SetFrontExtension(const RangedFloat& r);
    RangedFloat GetFrontSpring() const { return m_frontSpring; }
    void SetFrontSpring(const RangedFloat& r);
    RangedFloat GetFrontDifferential() const { return m_frontDifferential; }
    void SetFrontDifferential(const RangedFloat& r);
    RangedFloat GetFrontAntiroll() const { return m_frontAntiroll; }
    void SetFrontAntiroll(const RangedFloat& r);
    RangedFloat GetRearHeight() const { return m_rearHeight; }
    void SetRearHeight(const RangedFloat& r);
    RangedFloat GetRearCompression() const { return m_rearCompression; }
    void SetRearCompression(const RangedFloat& r);
    RangedFloat GetRearExtension() const { return m_rearExtension; }
    void SetRearExtension(const RangedFloat& r);
    RangedFloat GetRearSpring() const { return m_rearSpring; }
    void SetRearSpring(const RangedFloat& r);
    RangedFloat GetRearDifferential() const { return m_rearDifferential; }
    void SetRearDifferential(const RangedFloat& r);
    RangedFloat GetRearAntiroll() const { return m_rearAntiroll; }
    void SetRearAntiroll(const RangedFloat& r);
    RangedFloat GetMaxSpeedKph() const { return m_maxSpeedKph; }
    void SetMaxSpeedKph(const RangedFloat& r);
    RangedFloat GetHandbrakeTorque() const { return m_handbrakeTorque; }
    void SetHandbrakeTorque(const RangedFloat& r);
    RangedFloat GetBrakeBias() const { return m_brakeBias; }
    void SetBrakeBias(const RangedFloat& r);

    // Top speed in km/h of a final ratio, and the final ratio of a top speed (inverse).
    float ComputeMaxSpeedKph(float fFinalRatio) const;
    float ComputeFinalRatio(float fKph) const;
    // Front and rear brake torque (N m per wheel) of the brake bias: the left wheels' torques
    // make the total, the front wheels get bias x total, the rear ones the rest.
    void ComputeBrakeTorques(float& fRear, float& fFront) const;

    RangedFloat m_frontHeight;
    RangedFloat m_frontCompression;
    RangedFloat m_frontExtension;
    RangedFloat m_frontSpring;
    RangedFloat m_frontDifferential;
    RangedFloat m_frontAntiroll;
    RangedFloat m_rearHeight;
    RangedFloat m_rearCompression;
    RangedFloat m_rearExtension;
    RangedFloat m_rearSpring;
    RangedFloat m_rearDifferential;
    RangedFloat m_rearAntiroll;
    RangedFloat m_maxSpeedKph;
    RangedFloat m_handbrakeTorque;
    RangedFloat m_brakeBias; // front share of the brake torque, 0..1
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    Va2PhysicWheel* m_pWheels[4] = {}; // front left, front right, rear left, rear right
    bool m_bInitialised = false;       // the sliders hold the car's values

protected:
    // True while edit mode is on and the setup is attached to a drive.
    bool ShouldApply() const;

private:
    // While ShouldApply: the value to each wheel of the axle through the wheel's setter, or
    // as the ride height of each wheel actor on the axle.
    void ApplyToAxle(bool bRear, void (Va2PhysicWheel::*pSetter)(const float&), float fValue);
    void ApplyAxleHeight(bool bRear, float fHeight);
};
