#pragma once
// Small helpers shared across the game: a float clamp, packed-colour conversion, the
// fixed player colours, tyre/surface matching and the normalised car-setup value.
#include "platform/math/Color.h"

#include <cstdint>
#include <functional>

// min when value <= min (also when the comparison is unordered, so NaN gives min),
// else max when value >= max, else value.
float ClampFloat(float fValue, float fMin, float fMax);

// Packed colour (blue in the lowest byte, then green, red, alpha) to four floats 0..1.
Brenmor::Math::Color Color32ToColor(Brenmor::Math::Color32 uColor);

// Fixed colour of player 0..7; other indices wrap round (index modulo 8).
Brenmor::Math::Color GetPlayerColor(int iPlayer);

// True when a tyre type (QorTyreType value) suits a surface with these physical-material
// flags: tarmac needs 0x400000, gravel one of 0xa00000, snow one of 0x1200000.
bool TyreTypeMatchesSurfaceFlags(int iTyreType, uint32_t uSurfaceFlags);

// What the normalised setup value needs from the race: the game mode and, in career, the
// tuning value of a car-tuning parameter entry for the career team's mentality. The race
// manager fills it; tests fill it by hand.
struct QorSetupContext {
    int iGameMode = 0;   // QorGameMode value
    int iMentality = 0;  // QorMentality value of the active career record
    // Tuning value of car-tuning parameter entry iEntry for a mentality; returns false when
    // the factory has no such entry.
    std::function<bool(int iEntry, int iMentality, float& fTuning)> fnGetTuningValue;
};

// Bytes of a car-setup block: the tyre type, then one level byte per setup part.
constexpr uint32_t kQorCarSetupBlockSize = 16;

// Level of a setup part (QorCarSetupPart value) read from a car-setup block, normalised to
// 0..1: level x 0.125. In career the level is first pulled into the window of levels the
// team's step count t reaches (truncated and kept to 1..9; levels (9 - t) / 2 onwards, t of
// them, centred on 4), the window the garage shows; the block's level already includes the
// window's offset. A part outside the fifteen (or a null block) reads the middle level 4; a
// part without a tuning entry keeps its level.
float GetNormalisedSetupValue(const uint8_t* pSetupBlock, int iPart, const QorSetupContext& context);
