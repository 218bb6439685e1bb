#pragma once
// Body shaders of the car: every car gets private copies of its body materials (so that
// colouring or fading one car never touches another that shares the files), the stage's
// mud, dirt or snow textures in place of the placeholder dirt textures, and each frame the
// car's axes, its dirt coat, its tyre compounds and the rain with the windscreen wipers.
// The player's camera view switches the car between its exterior and interior rendering.
// No reflected properties. Material parameters: docs/materials.md.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/render/Material.h"

class QorVehicle;
class QorVehicleShaders;

// Materials of the car that get the same shader parameters. A material is held once.
class QorMaterialGroup {
public:
    virtual ~QorMaterialGroup() = default;

    // Empties the group (the materials of a new start come in again).
    virtual void Reset() { m_materials.clear(); }
    // Takes the material when it belongs here; true when it was taken.
    virtual bool Offer(Brenmor::Graphics::Material& material, Brenmor::Graphics::Mesh& mesh) = 0;
    // The group's per-frame parameters; 0 or a status code.
    virtual int Apply() { return 0; }

    // Where a material's definition held a parameter (iAt; -1: it held none) while its layout
    // stamp was uLayout (0: not looked for yet).
    struct KeptPlace {
        uint64_t uLayout = 0;
        int32_t iAt = -1;
    };

    QorVehicleShaders* m_pOwner = nullptr;
    Brenmor::StringId m_effect; // the shader effect the group takes
    std::vector<Brenmor::StrongPtr<Brenmor::Graphics::Material>> m_materials; // in offering order

protected:
    // Appends the material unless held already; true when it was appended.
    bool Add(Brenmor::Graphics::Material& material);
};

// Every material of one shader effect: the dirt coat in "ColorParam".
class QorEffectGroup : public QorMaterialGroup {
public:
    bool Offer(Brenmor::Graphics::Material& material, Brenmor::Graphics::Mesh& mesh) override;
    int Apply() override;

private:
    // The coat last applied and its shader value; where each material holds "ColorParam",
    // by m_materials index.
    bool m_bCoatKept = false;
    float m_fKeptCoat = 0.f;
    float m_fKeptCoatValue = 0.f;
    std::vector<KeptPlace> m_colorParamPlaces;
};

// The tyre materials of one wheel: "TireType" from the wheel's compound, applied once after
// each change.
class QorWheelGroup : public QorMaterialGroup {
public:
    void Reset() override;
    bool Offer(Brenmor::Graphics::Material& material, Brenmor::Graphics::Mesh& mesh) override;
    int Apply() override;
    // The compound fitted: applied on the next frame.
    void SetTyreType(int iTyreType);

    Brenmor::Graphics::GraphNode* m_pWheelNode = nullptr; // the wheel actor's node; null: none
    int m_iTyreType = 0;                                  // QorTyreType value, TARMAC at first
    bool m_bApplied = false;
};

// The side glass and the windscreen, seen through from inside in the cockpit views.
class QorGlassGroup : public QorMaterialGroup {
public:
    void Reset() override;
    bool Offer(Brenmor::Graphics::Material& material, Brenmor::Graphics::Mesh& mesh) override;
    // Both "DiffuseColor"s as found, or less opaque for a view from inside.
    void SetInterior(bool bInterior);

    Brenmor::StrongPtr<Brenmor::Graphics::Material> m_pGlass, m_pWindscreen; // null until offered
    Brenmor::Math::Vector4 m_vGlassColor, m_vWindscreenColor; // "DiffuseColor" as found
    bool m_bWindscreenBlends = false; // the windscreen blends by itself
};

class QorVehicleShaders : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleShaders, Brenmor::GameServices::Component)

public:
    enum EffectGroup { EFFECT_TIRE = 0, EFFECT_PAINT = 1, EFFECT_GENERIC = 2, EFFECT_OPTICS_FRONT = 3,
                       EFFECT_OPTICS_REAR = 4, kEffectGroupCount = 5 };

    // Dirt texture slots, in the order they are swapped.
    static constexpr const char* kDirtSlots[3] = {"DirtMap", "DirtNormalMap", "DirtStructureMap"};
    static constexpr const char* kDirtPlaceholder = "FAKE";

    QorVehicleShaders(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleShaders() override;

    // 0x10000 when the actor has no car.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // Body colour (red, green, blue 0..1) and its fall-off on every private copy; the
    // fourth values stay.
    void SetColor(const Brenmor::Math::Vector3& color);
    // The fourth value of "Color" and "ColorFalloff" on every private copy (0 unseen, 1 solid).
    void SetOpacity(float fOpacity);
    // Leaves the current view and applies that one (a QorGameCameraViewId value); the same
    // view again does nothing.
    void SetCameraView(int eView);
    // Undoes the current view's settings (the view stays the current one).
    void LeaveCameraView();
    // A wheel's new compound (QorTyrePosition, QorTyreType values); out of range: nothing.
    void SetWheelTyreType(int iWheel, int iTyreType);
    int GetCameraView() const { return m_eCameraView; }

    // The stage's dirt kind for a surface's physical-material bit and the weather: "MUD",
    // "DIRT", "SNOW", or null for a surface that leaves the placeholders.
    static const char* DirtKind(uint32_t uSurfaceFlag, int eWeather);
    // Puts the stage's dirt textures in the material's dirt slots (no level surface, no kind
    // or no such texture file: the placeholders stay).
    static void ApplyDirtTextures(Brenmor::Graphics::Material& material);
    // The wiper phase after a frame: the wipers finish a sweep under way once the rain
    // stops, then rest at 0.
    static float NextWiperPhase(float fCycles, float fClock, float fRain, float fLastPhase);

    // A body material: the shared one as loaded, the car's copy and where the copy is used.
    struct BodyMaterial {
        struct Use {
            Brenmor::Graphics::Mesh* pMesh = nullptr;
            size_t uLod = 0, uIndex = 0;
        };
        Brenmor::StrongPtr<Brenmor::Graphics::Material> pShared, pCopy;
        std::vector<Use> uses;
        // where the copy holds "Color" and "ColorFalloff"
        QorMaterialGroup::KeptPlace colorPlace, colorFalloffPlace;
    };

    QorVehicle* m_pVehicle = nullptr; // set at post-initialisation
    std::vector<QorMaterialGroup*> m_groups; // every group below, in offering order; empty when stopped
    std::array<QorEffectGroup, kEffectGroupCount> m_effectGroups;
    std::array<QorWheelGroup, 4> m_wheelGroups; // QorTyrePosition order
    QorGlassGroup m_glassGroup;
    int m_eCameraView = 0;            // QorGameCameraViewId applied now (Follow)
    int m_eLastCameraView = 0;        // the last view below eGameCameraCount applied
    Brenmor::Math::Vector4 m_vSavedSceneSetting;      // scene render setting saved in a cockpit view
    float m_fCockpitSceneSetting = 1.5f;              // first scene value in a cockpit view
    Brenmor::Math::Vector3 m_vSavedSsao{0.36f, 0.9f, 3.0f}; // SSAO values saved in a cockpit view
    Brenmor::Graphics::Mesh* m_pBodyMesh = nullptr;   // "Body"; null: none
    Brenmor::Graphics::Mesh* m_pInternMesh = nullptr; // "Intern"; null: none
    Brenmor::Graphics::GraphNode* m_pDriverHead = nullptr;   // the interior driver's "PilotHead"
    Brenmor::Graphics::GraphNode* m_pDriverHelmet = nullptr; // the interior driver's "Helmet"
    Brenmor::Graphics::GraphNode* m_pLightpod = nullptr;
    Brenmor::Graphics::GraphNode* m_pWiperLeft = nullptr;
    Brenmor::Graphics::GraphNode* m_pWiperRight = nullptr;
    std::vector<BodyMaterial> m_bodyMaterials; // the private copies, made at the first start
    bool m_bLightpodVisible = false;                  // written by the car
    Brenmor::Math::Vector4 m_vRainParam{0.f, 0.f, 0.4f, 0.f}; // wiper clock, signed rain, wiper speed, phase
    float m_fWiperClock = 0.f;                        // accumulated wiper time
    float m_fWiperCycles = 2.6f;                      // sweeps per unit of wiper time
    Brenmor::Math::Vector4 m_vWiperLimits{0.f, -1.7f, 0.f, -1.7f}; // rad: left rest, left end, right rest, right end

private:
    void MakePrivateCopies();
    void UpdateRainAndWipers(float fFrameTime);
    void ApplyView(int eView);
    void LeaveView(int eView);
    // Every node of the car: its own model, then its child actors' in child order, depth first.
    std::vector<Brenmor::Graphics::GraphNode*> CollectNodes() const;
};
