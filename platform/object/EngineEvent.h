#pragma once
// Engine events: notices the engine or the game broadcasts to every component that
// subscribed with RegisterCallback(CALLBACK_EVENT); each gets Component::OnEvent.
#include <cstdint>

#include "platform/core/StringId.h"
#include "platform/object/EngineTypes.h"

namespace Brenmor::GameServices {

struct Event {
    StringId name;
    // Parameters the event carries, as its signature spells them: one 'i' per int32
    // ("ii": two ints); empty for an event without parameters.
    static constexpr int kMaxParams = 4;
    const char* pSignature = "";
    int32_t aiParams[kMaxParams] = {};

    bool operator==(const Event& other) const { return name == other.name; }

    // The display or quality settings changed (resolution, shadows, filtering, ...).
    static const Event s_evPlatformSettingsChanged;
};

// Delivers the event at once, through the object factory, to the subscribed components
// in their update order; answers how many handled it (OnEvent answered true).
int SendEventImmediate(const Event& event);
// Delivers the event at once to the components of one actor, in their order on it,
// whether or not they subscribed; answers how many handled it.
int SendEventImmediate(const Event& event, Actor& target);

} // namespace Brenmor::GameServices
