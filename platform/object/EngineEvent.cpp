#include "platform/object/EngineEvent.h"

#include <vector>

#include "platform/object/Actor.h"
#include "platform/object/Component.h"
#include "platform/object/ObjectFactory.h"

namespace Brenmor::GameServices {

const Event Event::s_evPlatformSettingsChanged{StringId("PlatformSettingsChanged")};

int SendEventImmediate(const Event& event)
{
    // held while delivering: a handler may destroy actors, and a component only this
    // list still holds has left its actor and is skipped
    std::vector<StrongPtr<Component>> components;
    for (Component* pComponent : ObjectFactory::GetInstance()->GetComponentsFor(CALLBACK_EVENT))
        components.emplace_back(pComponent);
    int iHandled = 0;
    for (const StrongPtr<Component>& pComponent : components) {
        if (pComponent->GetRefCount() > 1 && pComponent->OnEvent(event))
            ++iHandled;
    }
    return iHandled;
}

int SendEventImmediate(const Event& event, Actor& target)
{
    // a copy: a handler may add or remove components of the actor
    const std::vector<StrongPtr<Component>> components = target.GetComponents();
    int iHandled = 0;
    for (const StrongPtr<Component>& pComponent : components) {
        if (pComponent->GetRefCount() > 1 && pComponent->OnEvent(event))
            ++iHandled;
    }
    return iHandled;
}

} // namespace Brenmor::GameServices
