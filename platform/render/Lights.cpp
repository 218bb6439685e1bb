/*
 * Defines the types of the lights and the lens flare, lists the members that can be reached by
 * name, and registers the placeable types with the object factory. The fields both lights share
 * are listed once, on their base.
 */
#include "platform/render/Lights.h"

#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(LightBase, "LightBase", Component)
QMU_IMPLEMENT_TYPE(OmniLight, "OmniLight", LightBase)
QMU_IMPLEMENT_TYPE(SpotLight, "SpotLight", LightBase)
QMU_IMPLEMENT_TYPE(LensFlareComponent, "LensFlareComponent", Component)

void LightBase::RegisterMembers()
{
    Core::MemberTable<LightBase> t;
    if (!t.IsNew())
        return;
    t.Field("Intensity", &LightBase::m_fIntensity);
    t.Field("Color", &LightBase::m_color);
    t.Field("Cast Shadow", &LightBase::m_bCastShadow);
}

void OmniLight::RegisterMembers() { Core::MemberTable<OmniLight> t; }
void SpotLight::RegisterMembers() { Core::MemberTable<SpotLight> t; }

// The flare is created here because the angle accessors use it without a null check.
LensFlareComponent::LensFlareComponent(Actor& owner, CreationDesc& desc)
    : Component(owner, desc), m_pFlare(new Graphics::LensFlareInstance())
{
}

void LensFlareComponent::RegisterMembers()
{
    Core::MemberTable<LensFlareComponent> t;
    if (!t.IsNew())
        return;
    // Goes through the setter rather than the field, so a negative angle such as -0.5 is stored as
    // 0.
    t.Accessor("Visible Angle", &LensFlareComponent::GetVisibleAngle, &LensFlareComponent::SetVisibleAngle);
}

void RegisterLightComponents(ObjectFactory* pFactory)
{
    if (!pFactory)
        return;
    RegisterComponent<OmniLight>(pFactory);
    RegisterComponent<SpotLight>(pFactory);
    RegisterComponent<LensFlareComponent>(pFactory);
}

} // namespace Brenmor::GameServices
