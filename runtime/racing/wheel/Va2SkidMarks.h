#pragma once
// Skid marks of one wheel: while the tyre marks the ground, a strip of textured quads is
// laid under the wheel from a fixed ring pool; each quad fades out. One instance sits on
// each wheel actor of a car; its tunables live under "<car>.<wheel>.Va2SkidMarks". Every
// wheel of every car draws through one shared renderer (Va2SkidMarksRenderer).
//
// How strongly the tyre marks (0 none, 1 full): the car's mean lateral slip on known ground,
// braking while rolling forward for more than 0.3 s (half of the braking time, up to 1),
// 0.75 x the wheel's lateral slip, its longitudinal slip from 0.75 on; all of it scaled by
// the speed (nothing up to 10 km/h, full from 30 km/h) and "Global Alpha Factor". A quad
// starts at alpha half the strength and fades to nothing in "FadeOut Time" at full strength.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/wheel/Va2SkidMarksRenderer.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

class Va2PhysicWheel;
class Va2Vehicle;

// One pool entry. Corners 0 and 3 lie on one edge of the strip, 1 and 2 on the other; it is
// drawn as triangles (0, 1, 2) and (0, 2, 3). Whoever moves its corners or texture
// coordinates counts up m_uRevision (SetQuad does): the renderer rewrites a quad's vertices
// only when its revision, its colour or its place in the buffer changed.
struct Va2SkidMarkQuad {
    Brenmor::Math::Vector3 m_avCorners[4];
    Brenmor::Math::Vector2 m_avUVs[4];
    float m_fAlpha = 1.f;
    float m_fFadeRate = 1.f; // alpha lost per second
    bool m_bActive = false;
    uint32_t m_uRevision = 0; // counts the rewrites of the corners and texture coordinates
};

class Va2SkidMarks : public Brenmor::GameServices::Component, public Va2SettingListener, public Va2VehicleListener {
    QMU_DECLARE_COMPONENT(Va2SkidMarks, Brenmor::GameServices::Component)

public:
    // Actor flag that keeps a component from declaring its live settings.
    static constexpr uint32_t kActorFlagNoSettings = 0x8;

    Va2SkidMarks(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2SkidMarks() override;

    // Finds the wheel and the car (0x10000 without either), listens for the car's teleports,
    // declares the live settings and makes sure the shared renderer exists.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to its settings, re-reads them and allocates the pool.
    int Start(Brenmor::Game::GameContext& context) override;
    // Fades the pool, judges the strength, lays this frame's mark and hands the pool to the
    // renderer.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Takes the pool from the renderer and frees it.
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads width, length and offset from the setting tree, whatever the id.
    void UpdateSettingValue(uint32_t uSettingId) override;
    // A teleport breaks the strip: the next mark starts a new one.
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;
    // Refreshes the inputs (speed, drive input, slips, contact) from the wheel and the car;
    // the strength reads nothing else of the car, so fed-back inputs lay the same marks.
    virtual void UpdateWheelData();

    // One frame of dt seconds from the current inputs (Manage without the input refresh).
    void Step(float dt);
    // Fades every active quad by dt seconds and takes those gone out out of the set.
    void FadeQuads(float dt);
    // The strength of this frame's mark from the inputs; advances the braking timer by dt.
    float ComputeIntensity(float dt);
    // Writes the current quad: from the last point L (side SL) to P (side S), half-width w.
    void SetQuad(const Brenmor::Math::Vector3& P, const Brenmor::Math::Vector3& L, const Brenmor::Math::Vector3& SL,
                 const Brenmor::Math::Vector3& S, float w, float fAlpha, float fRate, bool bBackward);

    Brenmor::Math::Vector3 GetOffset() const { return m_vOffset; }
    void SetOffset(const Brenmor::Math::Vector3& v);
    float GetQuadWidth() const { return m_fQuadWidth; }
    void SetQuadWidth(const float& f);
    float GetQuadLength() const { return m_fQuadLength; }
    void SetQuadLength(const float& f);
    int GetPoolSize() const { return m_iPoolSize; }
    void SetPoolSize(const int& i);

    // "<car>.<wheel>.Va2SkidMarks", from the current actor names.
    std::string BuildSettingPrefix() const;
    static int GetInstanceCount() { return s_iInstanceCount; }
    // The renderer every skid mark draws through; null before the first component's
    // initialisation and after the last one is gone.
    static Va2SkidMarksRenderer* GetSharedRenderer() { return s_spRenderer.Get(); }
    // Makes the shared renderer (material, buffer) and links it under that scene node.
    static void CreateSharedRenderer(Brenmor::Graphics::GraphNode* pSceneNode);

    Va2PhysicWheel* m_pWheel = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    float m_fBrakeTimer = 0.f; // s braking while moving forward
    float m_fIntensity = 0.f;  // strength of this frame's mark
    int32_t m_iPoolSize = 0;   // "Pool size"
    float m_fQuadWidth = 0.f;  // m, half-width of the strip ("Quads width")
    float m_fQuadLength = 0.f; // m, ground-plane length of one quad ("Quads length")
    float m_fFadeOutTime = 5.f; // s, "FadeOut Time"
    Brenmor::Math::Vector3 m_vOffset; // "Offset": x lateral, y along the travel, z along the ground normal
    bool m_bSuppressed = false;       // no mark while set (the car crosses water)
    float m_fGlobalAlphaFactor = 1.f; // "Global Alpha Factor"
    std::unique_ptr<Va2SkidMarkQuad[]> m_pQuads; // the pool, allocated at start
    int32_t m_iQuadCount = 0;
    // One bit per quad of the pool, 64 to a word, set exactly while the quad is active: the
    // fade and the renderer visit the few active quads without reading the whole pool.
    std::unique_ptr<uint64_t[]> m_pActiveBits;
    int32_t m_iCurrentQuad = 0;
    bool m_bStripActive = false;
    Brenmor::Math::Vector3 m_vLastPoint;
    Brenmor::Math::Vector3 m_vLastSide;
    bool m_bSettingsDeclared = false;
    float m_fForwardSpeed = 0.f; // m/s
    float m_fDriveInput = 0.f;   // +1 accelerating, -1 braking, 0 otherwise
    float m_fAverageLateralSlip = 0.f; // the car's mean |lateral slip| on ground of a known material, else 0
    float m_fLateralSlip = 0.f;
    float m_fLongitudinalSlip = 0.f;
    Brenmor::Math::Vector3 m_vContactNormal;
    Brenmor::Math::Vector3 m_vContactPoint;

protected:
    bool ShouldPush() const;

private:
    // Keeps the car's component alive while it still holds this listener.
    Brenmor::Core::StrongPtr<Brenmor::GameServices::Component> m_pListenedVehicle;
    void ReleasePool();

    static int s_iInstanceCount;
    static Brenmor::StrongPtr<Va2SkidMarksRenderer> s_spRenderer;
};
