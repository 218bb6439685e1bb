/*
 * Defines the tables that turn an order's enum value into its StringId. Names match the enums by
 * position alone, so a new order needs its name at the same place in its table.
 */
#include "game/vehicle/anim/QorAnimOrderNames.h"

namespace QorAnimOrderNames {

const Brenmor::StringId g_aCopilot[COPILOT_ORDER_COUNT] = {
    Brenmor::StringId("IDLE_SIT"),      Brenmor::StringId("IDLE_RUN"),      Brenmor::StringId("LOOK_DOWN"),
    Brenmor::StringId("IDLE_LOOK_DOWN"), Brenmor::StringId("BOOK_IDLE_SIT"), Brenmor::StringId("BOOK_IDLE_RUN"),
    Brenmor::StringId("BOOK_LOOK_DOWN"), Brenmor::StringId("BOOK_IDLE_LOOK_DOWN"),
};

const Brenmor::StringId g_aPilot[PILOT_ORDER_COUNT] = {
    Brenmor::StringId("TURN_LEFT"), Brenmor::StringId("TURN_RIGHT"), Brenmor::StringId("IDLE_SIT"),
    Brenmor::StringId("IDLE_RUN"),  Brenmor::StringId("BRAKE"),      Brenmor::StringId("NONE"),
    Brenmor::StringId("GEAR_UP"),
};

} // namespace QorAnimOrderNames
