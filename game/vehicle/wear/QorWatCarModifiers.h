#pragma once
// What worn parts change on the car as a whole. Each frame the wear rules add the wear of every
// part to the sums of the modifier types (QorDynaWatModifier 0..6) that part drives; a type is
// applied only in the frames where its sum changed, so the car is touched only when some part's
// wear did. Built so far: the electronics (2), which silence the co-driver's radio once fully
// worn and give it back once below half; the other types come with the drive train's wear rules.
class QorWatCarModifiers {
public:
    static constexpr int kTypeCount = 7;   // FrontAeroDownForce .. SteeringModulation
    static constexpr int kElectronic = 2;

    // Adds to the sum of a type 0..6; other types are ignored.
    void Accumulate(int iType, float fAmount);
    // Applies each type whose sum differs from the one applied last, then clears the sums.
    void ApplyChanges();
    // Applies one type's sum (with bReset, sum and applied sum are cleared first). Electronic,
    // only with a HUD: a sum of 1 or more breaks the co-driver's radio, below 0.5 mends it,
    // in between nothing changes.
    void Apply(int iType, bool bReset);

    float m_afSums[kTypeCount] = {};
    float m_afAppliedSums[kTypeCount] = {};
};
