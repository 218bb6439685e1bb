#pragma once
// A pace note the co-driver has called, waiting for the HUD's pace-note display: either the
// note's own signs and texts (a note of the stage's own file) or the index of a note of the
// game's pace-note table, with the trigger's place and, per sign, the distance after the
// trigger (m along the stage) at which it applies.
#include <string>
#include <vector>

#include "platform/math/Vector.h"

struct QorPaceNoteCall {
    std::vector<std::string> signs;   // empty for a table note
    std::vector<std::string> texts;
    std::vector<float> distances;     // m after the trigger, one per sign
    Brenmor::Math::Vector3 triggerPos;
    int iNoteIndex = -1;              // position in the pace-note table; -1 for a note of its own
};
