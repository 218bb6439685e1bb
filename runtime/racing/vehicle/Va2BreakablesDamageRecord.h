#pragma once
// The damage of a car's breakable parts carried between stages: copied from the car after a
// stage, kept in the player's save record as bytes (layout in docs/breakables.md), applied
// to the next car before its stage, and repaired at the service park.
#include <cstddef>
#include <cstdint>

class Va2VehicleBreakables;

struct Va2BreakableStateDamage {
    static constexpr size_t kBytes = 36;
    uint8_t uType = 4; // BreakableType
    float fLife = 0.f;
    float fMaxLife = 0.f;
    uint8_t uIntactJoints = 0; // joints that exist, live and are not broken
    uint8_t uJointCount = 0;   // anchors of the state, 0..4
    float afJointLives[4] = {}; // -1 for a broken joint
    uint8_t uValid = 0;         // 1 when captured from a state
};

struct Va2BreakablePartDamage {
    static constexpr size_t kBytes = 156;
    static constexpr int kEntries = 4;
    Va2BreakableStateDamage aEntries[kEntries];
    uint8_t uCurrentType = 4; // BreakableType of the part's current state
    uint8_t uEntryCount = 0;
    int32_t iRepairPriorityIndex = -1;
    uint8_t uCanTakeDamage = 1; // 0 at the last state with no life left
};

struct Va2BreakablesDamageState {
    static constexpr int kParts = 16;
    static constexpr size_t kBytes = 2497;
    Va2BreakablePartDamage aParts[kParts];
    uint8_t uCount = 0; // part records in use

    void Reset();
    // Copies the state of every part (in the component's part order); null: nothing.
    void Capture(const Va2VehicleBreakables* pBreakables);
    // Puts the record on the started parts, pairing them by position; null: nothing.
    void Apply(Va2VehicleBreakables* pBreakables) const;
    // 0..1, 1 for an undamaged car; 0 for an empty record.
    float GetHealth() const;
    // Repairs fully the share fFraction (0..1) of the parts, the most damaged first.
    void RepairFraction(float fFraction);
    // Between the stages of a leg: the current state of every part that can still take
    // damage gets its life back; no part goes back to an earlier state.
    void Recover();

    // Little-endian layout of kBytes; padding bytes of the target are left as they are.
    void Write(uint8_t* pBytes) const;
    // False (logged, record unchanged) when the bytes hold counts the record cannot.
    bool Read(const uint8_t* pBytes, size_t uSize);
};
