#pragma once
// The HUD's pace-note display: the signs of the notes the co-driver calls, shown as small
// pictures of the navigation skinset in six slots of the "Pacenotes" element, each sign
// leaving its slot as the car passes the point of the stage where it applies.
//
// A slot is a sign panel in an "Indication<n>" dummy with the "Fond_<n>" clip behind it; the
// background plays the label named like the sign's skin while the sign shows, "idle" while
// the slot is empty. Slot k uses the nodes of number (k + 1) mod 6: slots 0 to 4 are the
// upcoming signs, slot 5 (number 0) the sign being passed.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/math/Vector.h"

// A pace note as the co-driver's trigger called it: either the note's own signs and texts (a
// note of the stage's own file) or the index of a note of the game's pace-note table, with the
// trigger's place and, per sign, the distance after the trigger (m along the stage) at which
// it applies.
struct QorPaceNoteCall {
    std::vector<std::string> signs;   // empty for a table note
    std::vector<std::string> texts;
    std::vector<float> distances;     // m after the trigger, one per sign
    Brenmor::Math::Vector3 triggerPos;
    int iNoteIndex = -1;              // position in the pace-note table; -1 for a note of its own
};

struct QorHUDPaceNotes {
    static constexpr int kSlotCount = 6;
    static constexpr size_t kMaxCalls = 64; // calls kept for the overlay and tools, newest last
    static constexpr const char* kRootNode = "Pacenotes";
    static constexpr const char* kSignNodePattern = "Indication%d";
    static constexpr const char* kBackgroundNodePattern = "Fond_%d";
    // Skin shown for a sign the skinset does not have.
    static constexpr const char* kDefaultSkin = "Default";

    struct Slot {
        Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> pSign;
        Brenmor::Graphics::FlashRendererPtr pBackground; // null when the scene has none
    };

    // The note queue: parallel lists, one entry per queued sign.
    struct Queue {
        std::vector<std::string> texts; // one per sign with a text (debug overlay only)
        std::vector<std::string> skins; // never empty names
        std::vector<float> distances;   // m along the stage spline where each sign is passed
        std::vector<float> triggerDistances; // m along the stage spline of the trigger that called it
        size_t uCursor = 0;             // the next sign to pass; 0 when empty

        size_t Remaining() const { return uCursor < skins.size() ? skins.size() - uCursor : 0; }
        void Clear()
        {
            texts.clear();
            skins.clear();
            distances.clear();
            triggerDistances.clear();
            uCursor = 0;
        }
    };

    Brenmor::Graphics::FlashRendererPtr pRoot; // "Pacenotes"
    std::array<Slot, kSlotCount> slots;
    bool bSlotsEnabled = true; // false while the car's electronics are worn out
    Queue queue;
};
