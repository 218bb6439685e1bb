#pragma once
// Names of the orders the crew's animation automates play. They are also the state names
// in the automate resources of the driver, co-driver, pace-note book and steering-wheel
// models, so a renamed entry silently stops that animation. Built once before the program
// starts and never changed; names are compared by id.
#include "platform/core/StringId.h"

namespace QorAnimOrderNames {

// The co-driver's set: the body's orders, then the pace-note book's matching ones.
enum CopilotOrder {
    COPILOT_IDLE_SIT,       // seated, below 20 km/h (also forced at start)
    COPILOT_IDLE_RUN,       // braced, above 20 km/h
    COPILOT_LOOK_DOWN,      // looks into the book as a note is called
    COPILOT_IDLE_LOOK_DOWN, // keeps reading once the look-down has played
    COPILOT_BOOK_IDLE_SIT,
    COPILOT_BOOK_IDLE_RUN,
    COPILOT_BOOK_LOOK_DOWN,
    COPILOT_BOOK_IDLE_LOOK_DOWN,
    COPILOT_ORDER_COUNT
};

// The driver's set, played on the driver's body and the steering wheel.
enum PilotOrder {
    PILOT_TURN_LEFT,  // steering value above 0
    PILOT_TURN_RIGHT, // steering value below 0
    PILOT_IDLE_SIT,   // centred steering, below 20 km/h
    PILOT_IDLE_RUN,   // centred steering, above 20 km/h
    PILOT_BRAKE,      // reach for the hand brake
    PILOT_NONE,       // the rest pose of the hand channels and the wheel
    PILOT_GEAR_UP,    // played backwards for a change down
    PILOT_ORDER_COUNT
};

// Indexed by CopilotOrder and PilotOrder. The two sets share "IDLE_SIT" and "IDLE_RUN".
extern const Brenmor::StringId g_aCopilot[COPILOT_ORDER_COUNT];
extern const Brenmor::StringId g_aPilot[PILOT_ORDER_COUNT];

} // namespace QorAnimOrderNames
