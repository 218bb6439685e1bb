#pragma once
// Skid marks of one wheel: while the tyre marks the ground, a strip of textured quads is
// laid under the wheel from a fixed ring pool; each quad fades out. One instance sits on
// each wheel actor of a car; its tunables live under "<car>.<wheel>.Va2SkidMarks".
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

class Va2PhysicWheel;
class Va2Vehicle;

// One pool entry. Corners 0 and 3 lie on one edge of the strip, 1 and 2 on the other; it is
// drawn as triangles (0, 1, 2) and (0, 2, 3).
struct Va2SkidMarkQuad {
    Brenmor::Math::Vector3 m_avCorners[4];
    Brenmor::Math::Vector2 m_avUVs[4];
    float m_fAlpha = 1.f;
    float m_fFadeRate = 1.f; // alpha lost per second
    bool m_bActive = false;
};

class Va2SkidMarks : public Brenmor::GameServices::Component, public Va2SettingListener, public Va2VehicleListener {
    QMU_DECLARE_COMPONENT(Va2SkidMarks, Brenmor::GameServices::Component)

public:
    // Actor flag that keeps a component from declaring its live settings.
    static constexpr uint32_t kActorFlagNoSettings = 0x8;

    Va2SkidMarks(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2SkidMarks() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    void UpdateSettingValue(uint32_t uSettingId) override {}
    // A teleport breaks the strip: the next mark starts a new one.
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;
    virtual void UpdateWheelData() {}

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
    int32_t m_iCurrentQuad = 0;
    bool m_bStripActive = false;
    Brenmor::Math::Vector3 m_vLastPoint;
    Brenmor::Math::Vector3 m_vLastSide;
    bool m_bSettingsDeclared = false;
    float m_fForwardSpeed = 0.f; // m/s
    float m_fDriveInput = 0.f;   // +1 accelerating, -1 braking, 0 otherwise
    float m_fAverageLateralSlip = 0.f;
    float m_fLateralSlip = 0.f;
    float m_fLongitudinalSlip = 0.f;
    Brenmor::Math::Vector3 m_vContactNormal;
    Brenmor::Math::Vector3 m_vContactPoint;

protected:
    bool ShouldPush() const;

private:
    // Keeps the car's component alive while it still holds this listener.
    Brenmor::Core::StrongPtr<Brenmor::GameServices::Component> m_pListenedVehicle;
    static int s_iInstanceCount;
};
