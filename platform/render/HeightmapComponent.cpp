#include "platform/render/HeightmapComponent.h"

#include "platform/object/ComponentCreator.h"

QMU_IMPLEMENT_TYPE(Brenmor::GameServices::HeightmapComponent, "HeightmapComponent", Brenmor::GameServices::Component)

namespace Brenmor::GameServices {

void RegisterRenderComponents(ObjectFactory* pFactory)
{
    if (pFactory)
        RegisterComponent<HeightmapComponent>(pFactory);
}

} // namespace Brenmor::GameServices
