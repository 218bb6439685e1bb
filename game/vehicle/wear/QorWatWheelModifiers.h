#pragma once
// What worn parts change on one wheel: its suspension damping and spring strength switch to
// the worn values once the parts feeding them are used up (a sum of 1), and its tyre's grip
// on every surface drops by the wear-and-tear manager's tyre factors. As for the car, a type
// is applied only in the frames where its sum changed.
//   8 SuspensionDamping, 9 SuspensionStrength, 10 TireWearLevel, 11 WHEEL_ALL
class VA2VehicleSDK;
class QorWearAndTearManager;

class QorWatWheelModifiers {
public:
    static constexpr int kSuspensionDamping = 8;
    static constexpr int kSuspensionStrength = 9;
    static constexpr int kTireWearLevel = 10;
    static constexpr int kAll = 11; // WHEEL_ALL

    // Binds the wheel of the drive train and reads its base suspension values from the built
    // vehicle (0 without one). Nothing without a drive train.
    void Init(VA2VehicleSDK* pVehicleSDK, int iWheel, float fTireWearValue, float fCompressionDamping,
              float fExtensionDamping, float fSpringStrength, int iTyreType, QorWearAndTearManager* pManager);
    // Adds a positive amount to the sums of the type (damping: both compression and extension).
    void Accumulate(int iType, float fAmount);
    // Applies each type whose sum differs from the one applied last, then clears the sums.
    void ApplyChanges();
    // Applies one type (WHEEL_ALL: all of them); with bReset its sums are cleared first.
    void Apply(int iType, bool bReset);
    // The tyre's wear on each surface: the manager's factor (percent of grip) at the share of a
    // stage's tyre wear (the driving wear rules' EndRace rate for Tyres) the sum stands for,
    // held to 0..1, written into the grip of the wheel's own tyre type. Nothing without a
    // manager or a tyre-grip component on the wheel.
    void ApplyTyreWear();

    VA2VehicleSDK* m_pVehicleSDK = nullptr; // not owned
    int m_iWheel = 0;                       // 0 FL, 1 FR, 2 RL, 3 RR
    QorWearAndTearManager* m_pManager = nullptr;
    int m_iTyreType = 0;                    // QorTyreType of the wheel at the start
    float m_fTireWearSum = 0.f, m_fTireWearApplied = 0.f, m_fTireWearValue = 0.f;
    float m_fCompressionSum = 0.f, m_fCompressionApplied = 0.f, m_fCompressionBase = 0.f, m_fCompressionValue = 0.f;
    float m_fExtensionSum = 0.f, m_fExtensionApplied = 0.f, m_fExtensionBase = 0.f, m_fExtensionValue = 0.f;
    float m_fSpringSum = 0.f, m_fSpringApplied = 0.f, m_fSpringBase = 0.f, m_fSpringValue = 0.f;
};
