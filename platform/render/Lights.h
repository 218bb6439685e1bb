#pragma once
// Headless stand-ins for the engine's light sources and lens flares placed on actors. Nothing
// is lit or drawn: each keeps what the game sets on it (intensity, colour, shadow casting,
// a flare's visible angle) so that code driving lights can be checked.
#include "platform/core/Intrusive.h"
#include "platform/math/Color.h"
#include "platform/object/Component.h"

namespace Brenmor::Graphics {

// The drawn flare of a lens-flare component: shown within its visible angle of the view
// direction; an angle of 0 hides it.
class LensFlareInstance : public Core::Intrusive {
public:
    float GetVisibleAngleRadian() const { return m_fVisibleAngle; }
    void SetVisibleAngleRadian(float fAngle) { m_fVisibleAngle = fAngle; }

private:
    float m_fVisibleAngle = 0.f; // radians, >= 0
};

} // namespace Brenmor::Graphics

namespace Brenmor::GameServices {

class ObjectFactory;

// What omni and spot lights share.
class LightBase : public Component {
    QMU_DECLARE_COMPONENT(LightBase, Component)

public:
    LightBase(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    virtual float GetIntensity() const { return m_fIntensity; }
    virtual void SetIntensity(float fIntensity) { m_fIntensity = fIntensity; }
    void SetColor(const Math::Color& color) { m_color = color; }
    const Math::Color& GetColor() const { return m_color; }
    void SetCastShadow(bool bCast) { m_bCastShadow = bCast; }
    bool GetCastShadow() const { return m_bCastShadow; }

protected:
    float m_fIntensity = 1.f; // brightness factor, >= 0
    Math::Color m_color{1.f, 1.f, 1.f, 1.f};
    bool m_bCastShadow = false;
};

// A light shining in every direction from its actor.
class OmniLight : public LightBase {
    QMU_DECLARE_COMPONENT(OmniLight, LightBase)

public:
    OmniLight(Actor& owner, CreationDesc& desc) : LightBase(owner, desc) {}
};

// A light shining in a cone along its actor's axis.
class SpotLight : public LightBase {
    QMU_DECLARE_COMPONENT(SpotLight, LightBase)

public:
    SpotLight(Actor& owner, CreationDesc& desc) : LightBase(owner, desc) {}
};

// A lens flare drawn where its actor is, while the view looks within its visible angle.
class LensFlareComponent : public Component {
    QMU_DECLARE_COMPONENT(LensFlareComponent, Component)

public:
    LensFlareComponent(Actor& owner, CreationDesc& desc);

    // The drawn flare; lives as long as the component.
    Graphics::LensFlareInstance* GetLensFlare() const { return m_pFlare.Get(); }
    float GetVisibleAngle() const { return m_pFlare->GetVisibleAngleRadian(); }
    void SetVisibleAngle(const float& fAngle) { m_pFlare->SetVisibleAngleRadian(fAngle > 0.f ? fAngle : 0.f); }
    // A flare switched off is not drawn whatever the view (a lamp knocked dark); on by default.
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }

private:
    StrongPtr<Graphics::LensFlareInstance> m_pFlare;
    bool m_bEnabled = true;
};

// Registers the light and flare components with the object factory.
void RegisterLightComponents(ObjectFactory* pFactory);

} // namespace Brenmor::GameServices
