#pragma once
// Optic units: one lamp mesh of one car made switchable. A unit finds its lamp mesh by node
// name in the car's mesh component, gives the mesh private copies of its (up to two)
// materials so that lighting one car never lights another sharing the same material files,
// remembers the lamp levels the materials were authored with, and moves each lamp's
// intensity parameter towards a requested level, at once or at m_fSpeed per second. The
// light sources and lens flares placed near the lamp follow the lamp parameters.
//
// Sides: side 1 is the copy of the mesh's material 0, side 0 the copy of its material 1
// (absent for a mesh with one material). Colours and the coupled lights follow side 1.
// Units are values: a copy shares the material copies of its source.
#include <cfloat>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/math/Color.h"
#include "platform/render/Material.h"

namespace Brenmor::GameServices {
class Mesh;
class LightBase;
class OmniLight;
class SpotLight;
class LensFlareComponent;
} // namespace Brenmor::GameServices

class Va2Optic {
public:
    static constexpr int kSides = 2;
    static constexpr float kUnset = -FLT_MAX; // an initial level the material does not define
    enum TransitionState : int32_t { STATE_RISING = 0, STATE_FALLING = 1, STATE_IDLE = 2 };

    virtual ~Va2Optic() = default;
    // Advances every transition by dt seconds (below 0 counts as 0) and refreshes the lights.
    virtual void Update(float fDt) = 0;

    // The lamp mesh named sName among the mesh nodes of the mesh component (depth first);
    // null when there is none.
    static Brenmor::Graphics::Mesh* FindLampMesh(const std::string& sName, Brenmor::GameServices::Mesh* pMeshComponent);

    Brenmor::StrongPtr<Brenmor::Graphics::Material> m_aspMaterials[kSides]; // by side; null when absent
    float m_fSpeed = 25.f; // parameter units per second of a transition, >= 0

protected:
    // Gives the lamp mesh its private material copies (side 1 from material 0, side 0 from 1).
    void CloneMaterials(const std::string& sName, Brenmor::GameServices::Mesh* pMeshComponent);
    // The side's current value of that parameter; 0 without material or parameter.
    float ReadParameter(int iSide, Brenmor::StringId id) const;
    void WriteParameter(int iSide, Brenmor::StringId id, float fValue);
};

// The lamp functions of one kind of unit: kChannels intensity parameters and their colours.
template <int kChannels>
class Va2OpticChannels : public Va2Optic {
public:
    static constexpr int kChannelCount = kChannels;

    // Sets where one channel of one side goes (a negative level goes to 0). Without
    // transition the parameter is written at once and the lights refreshed; with one, the
    // channel rises or falls from its current value in Update. Nothing on a side without
    // material or outside the unit's sides and channels.
    void SetLevel(int iSide, int iChannel, float fLevel, bool bTransition);
    // The current value of the channel's intensity parameter on that side; 0 when the side
    // has no material or the material does not define the parameter.
    float GetLevel(int iChannel, int iSide) const;
    void Update(float fDt) override;

    float m_afInitial[kSides][kChannels];
    float m_afTarget[kSides][kChannels];
    int32_t m_aeState[kSides][kChannels];
    Brenmor::Math::Color m_aColors[kChannels]; // from side 1, alpha 1

private:
    // The side's entry of the channel's intensity parameter, as GetFloat finds it (the first
    // of that name, null without material or parameter). A unit reads every lamp level every
    // frame: the entry's place is kept and checked by name at the next read, so the
    // material's list is walked only when the place no longer holds that parameter.
    const Brenmor::Graphics::MaterialDefinition::Parameter* FindLevel(int iSide, int iChannel) const;
    // The level as ReadParameter gives it: 0 without a float parameter of that name.
    float ReadLevel(int iSide, int iChannel) const;

    // Whether the frame's inputs are those kept at the last settled frame.
    bool KeptInputsHold() const;

    mutable int32_t m_aiLevelIndex[kSides][kChannels]; // -1: not found yet
    mutable const Brenmor::StringId* m_pIntensityIds = nullptr; // IntensityIds(), once asked
    // A settled frame left every transition at its end level (risen to its target, faded to
    // 0) and refreshed the lights from the inputs kept here. While they all hold, the next
    // frame would write the same levels and give the lights the same values again: it is
    // skipped. The lamp parameters of the unit's material copies are written through the
    // unit alone (SetLevel ends a settled stretch).
    bool m_bSettled = false;
    float m_afKeptTarget[kSides][kChannels];
    int32_t m_aeKeptState[kSides][kChannels];
    Brenmor::Math::Color m_aKeptColors[kChannels];
    const Brenmor::Graphics::Material* m_apKeptMaterials[kSides] = {};

protected:
    // Whether the coupled lights, their bases and the values they show are those kept after
    // the last refresh; KeepLights keeps them.
    virtual bool LightsHold() const = 0;
    virtual void KeepLights() = 0;
    Va2OpticChannels();
    // Reads the authored levels and colours of the fresh copies.
    void ReadInitialValues();
    // The unit's intensity and colour parameter names, by channel.
    virtual const Brenmor::StringId* IntensityIds() const = 0;
    virtual const Brenmor::StringId* ColorIds() const = 0;
    // Applies the current parameter values to the coupled lights.
    virtual void RefreshLights() = 0;
    bool IsValid(int iSide, int iChannel) const
    {
        return iSide >= 0 && iSide < kSides && iChannel >= 0 && iChannel < kChannels;
    }
};

// Channels 0 position, 1 fog, 2 high beam, 3 low beam; an omni light, two spots, two flares.
class Va2FrontOptic : public Va2OpticChannels<4> {
public:
    enum Channel { CHANNEL_POSITION = 0, CHANNEL_FOG = 1, CHANNEL_HIGH = 2, CHANNEL_LOW = 3 };

    Va2FrontOptic(const std::string& sName, Brenmor::GameServices::Mesh* pMeshComponent,
                  Brenmor::GameServices::OmniLight* pOmni, Brenmor::GameServices::SpotLight* pHighSpot,
                  Brenmor::GameServices::SpotLight* pLowSpot, Brenmor::GameServices::LensFlareComponent* pHighFlare,
                  Brenmor::GameServices::LensFlareComponent* pLowFlare);

    static const Brenmor::StringId* IntensityParameters();
    static const Brenmor::StringId* ColorParameters();

    // Omni colour: the side-1 colours weighted by their targets; intensity: the base times
    // the sum of the side-1 values over the sum of the targets (1 when that is 0).
    void UpdateOmniLight();
    // A spot's intensity: its base times the side-1 value over the target (1 when 0).
    void UpdateHighBeamSpot();
    void UpdateLowBeamSpot();

    Brenmor::GameServices::OmniLight* m_pOmni = nullptr; // not owned; may be null
    float m_fOmniIntensity = 0.f;
    Brenmor::GameServices::SpotLight* m_pHighSpot = nullptr;
    float m_fHighSpotIntensity = 0.f;
    Brenmor::GameServices::SpotLight* m_pLowSpot = nullptr;
    float m_fLowSpotIntensity = 0.f;
    Brenmor::GameServices::LensFlareComponent* m_pHighFlare = nullptr;
    Brenmor::GameServices::LensFlareComponent* m_pLowFlare = nullptr;
    float m_fHighFlareAngle = 0.f; // radians, as built
    float m_fLowFlareAngle = 0.f;

protected:
    const Brenmor::StringId* IntensityIds() const override { return IntensityParameters(); }
    const Brenmor::StringId* ColorIds() const override { return ColorParameters(); }
    void RefreshLights() override;
    bool LightsHold() const override;
    void KeepLights() override;

private:
    void UpdateSpot(Brenmor::GameServices::SpotLight* pSpot, int iChannel, float fBase);

    // A light, its base and what it showed after the last refresh.
    struct KeptLight {
        const Brenmor::GameServices::LightBase* pLight = nullptr;
        float fBase = 0.f;
        float fIntensity = 0.f;
        Brenmor::Math::Color color;
    };
    KeptLight m_aKeptLights[3]; // omni, high spot, low spot
};

// Channels 0 side lamp, 1 stop lamp, 2 reversing lamp; one spot following the stop lamp.
class Va2RearOptic : public Va2OpticChannels<3> {
public:
    enum Channel { CHANNEL_SIDE = 0, CHANNEL_STOP = 1, CHANNEL_REVERSING = 2 };

    Va2RearOptic(const std::string& sName, Brenmor::GameServices::Mesh* pMeshComponent,
                 Brenmor::GameServices::SpotLight* pSpot);

    static const Brenmor::StringId* IntensityParameters();
    static const Brenmor::StringId* ColorParameters();

    // The spot's intensity: its base times the side-1 stop-lamp value.
    void UpdateLight();

    Brenmor::GameServices::SpotLight* m_pSpot = nullptr; // not owned; may be null
    float m_fSpotIntensity = 0.f;

protected:
    const Brenmor::StringId* IntensityIds() const override { return IntensityParameters(); }
    const Brenmor::StringId* ColorIds() const override { return ColorParameters(); }
    void RefreshLights() override { UpdateLight(); }
    bool LightsHold() const override;
    void KeepLights() override;

private:
    const Brenmor::GameServices::SpotLight* m_pKeptSpot = nullptr; // the spot, base and values after the last refresh
    float m_fKeptBase = 0.f;
    float m_fKeptIntensity = 0.f;
    Brenmor::Math::Color m_keptColor;
};
