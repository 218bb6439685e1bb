/*
 * Defines the terrain component's type and registers it, together with the light and flare
 * components, with the object factory; a null factory registers nothing.
 */
#include "platform/render/HeightmapComponent.h"

#include "platform/object/ComponentCreator.h"
#include "platform/render/Lights.h"

QMU_IMPLEMENT_TYPE(Brenmor::GameServices::HeightmapComponent, "HeightmapComponent", Brenmor::GameServices::Component)

namespace Brenmor::GameServices {

void RegisterRenderComponents(ObjectFactory* pFactory)
{
    if (!pFactory)
        return;
    RegisterComponent<HeightmapComponent>(pFactory);
    RegisterLightComponents(pFactory);
}

} // namespace Brenmor::GameServices
