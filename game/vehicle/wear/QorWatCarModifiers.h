#pragma once
// What worn parts change on the car as a whole. Each frame the wear rules add the wear of every
// part to the sums of the modifier types (QorDynaWatModifier 0..6) that part drives; a type is
// applied only in the frames where its sum changed, so the car is touched only when some part's
// wear did. A sum of 1 means the parts feeding a type have used up their full shares.
//   0 FrontAeroDownForce, 1 RearAeroDownForce: base + value x sum (kg at saturation speed)
//   2 Electronic: from 1 the co-driver's radio and the part warnings go, below 0.5 they come back
//   3 EnginePeakTorque: base x (1 - value x sum); from 1 the engine has failed
//   4 GearboxSwitchTime: from 1 the gearbox has failed (third gear on the throttle, else neutral,
//     and the gear keys do nothing for this car)
//   5 BrakingAttenuation: from 1 the brakes work at a quarter of their strength
//   6 SteeringModulation: from 0.6 the steering pulls to the side of the last front corner hit
//   7 DYNA_ALL: all of them but the electronics (putting the car back at the end)
class VA2VehicleSDK;

class QorWatCarModifiers {
public:
    static constexpr int kTypeCount = 7;   // FrontAeroDownForce .. SteeringModulation
    static constexpr int kFrontAeroDownForce = 0;
    static constexpr int kRearAeroDownForce = 1;
    static constexpr int kElectronic = 2;
    static constexpr int kEnginePeakTorque = 3;
    static constexpr int kGearboxSwitchTime = 4;
    static constexpr int kBrakingAttenuation = 5;
    static constexpr int kSteeringModulation = 6;
    static constexpr int kAll = 7;         // DYNA_ALL

    // The strength of each modifier type ("Value" of the modifier file; 0 for a type none gives).
    struct Values {
        float fFrontAeroDownForce = 0.f;
        float fRearAeroDownForce = 0.f;
        float fEnginePeakTorque = 0.f;
        float fGearboxSwitchTime = 0.f;
        float fBrakingAttenuation = 0.f;
        float fSteeringModulation = 0.f;
    };

    // Binds the drive train: saves its drive-input flags (manual gearbox, reverse switch,
    // accelerator) and base values, clears every sum and the steer side. Nothing without one.
    void Init(VA2VehicleSDK* pVehicleSDK, const Values& values);
    // Adds to the sum of a type 0..6; other types are ignored.
    void Accumulate(int iType, float fAmount);
    // Applies each type whose sum differs from the one applied last, then clears the sums.
    void ApplyChanges();
    // Applies one type's sum (with bReset, sum and applied sum are cleared first; DYNA_ALL
    // clears all and applies every type but the electronics). The electronics need only a
    // HUD; the other types need the drive train (the gearbox also its built vehicle).
    void Apply(int iType, bool bReset);

    VA2VehicleSDK* m_pVehicleSDK = nullptr; // not owned
    bool m_bSavedManualGearbox = false;
    bool m_bSavedAutoReverse = true;
    bool m_bSavedDriveAccelerator = true;
    float m_afSums[kTypeCount] = {};
    float m_afAppliedSums[kTypeCount] = {};
    float m_fBaseFrontAeroDownforce = 0.f; // kg at the saturation speed
    float m_fBaseRearAeroDownforce = 0.f;  // kg at the saturation speed
    float m_fBasePeakTorque = 0.f;         // N m
    float m_fBaseGearboxSwitchTime = 0.f;  // s, kept; the gearbox fails by its sum
    Values m_values;
    // The side a worn steering pulls to: true the right, false the left. A hit on the front
    // right corner sets it, one on the front left clears it.
    bool m_bSteerSide = false;

private:
    void ApplyElectronic(float fSum);
    void ApplyEngine(float fSum);
    void ApplyGearbox(float fSum);
    void ApplySteering(float fSum);
};
