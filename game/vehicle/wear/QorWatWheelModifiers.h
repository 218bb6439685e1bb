#pragma once
// What worn parts change on one wheel: its suspension damping and spring strength switch to
// the worn values once the parts feeding them are used up (a sum of 1). As for the car, a
// type is applied only in the frames where its sum changed.
//   8 SuspensionDamping, 9 SuspensionStrength, 10 TireWearLevel, 11 WHEEL_ALL
// The tyre wear's sum is gathered and kept; it changes no grip until the wear-and-tear
// manager's tyre factors by surface are there to scale it.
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

    VA2VehicleSDK* m_pVehicleSDK = nullptr; // not owned
    int m_iWheel = 0;                       // 0 FL, 1 FR, 2 RL, 3 RR
    QorWearAndTearManager* m_pManager = nullptr;
    int m_iTyreType = 0;                    // QorTyreType of the wheel at the start
    float m_fTireWearSum = 0.f, m_fTireWearApplied = 0.f, m_fTireWearValue = 0.f;
    float m_fCompressionSum = 0.f, m_fCompressionApplied = 0.f, m_fCompressionBase = 0.f, m_fCompressionValue = 0.f;
    float m_fExtensionSum = 0.f, m_fExtensionApplied = 0.f, m_fExtensionBase = 0.f, m_fExtensionValue = 0.f;
    float m_fSpringSum = 0.f, m_fSpringApplied = 0.f, m_fSpringBase = 0.f, m_fSpringValue = 0.f;
};
