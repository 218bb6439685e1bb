#pragma once
// Engine events: notices the engine or the game broadcasts to every component that
// subscribed with RegisterCallback(CALLBACK_EVENT); each gets Component::OnEvent.
#include "platform/core/StringId.h"
#include "platform/object/EngineTypes.h"

namespace Brenmor::GameServices {

struct Event {
    StringId name;

    bool operator==(const Event& other) const { return name == other.name; }

    // The display or quality settings changed (resolution, shadows, filtering, ...).
    static const Event s_evPlatformSettingsChanged;
};

// Delivers the event at once, through the object factory, to the subscribed components
// in their update order; answers how many handled it (OnEvent answered true).
int SendEventImmediate(const Event& event);

} // namespace Brenmor::GameServices
