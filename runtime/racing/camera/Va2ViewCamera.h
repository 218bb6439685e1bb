#pragma once
// Set-up of one fixed view around the followed car, on a child actor of the camera-mode
// manager named "Rear", "Left", "Right", "Front" or "Up". Mirrored in the settings
// "<manager actor>.OtherCam.<actor>"; every change shows at once in its view mode.
#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/settings/Va2SettingPush.h"

class Va2ViewCameraMode;

class Va2ViewCamera : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2ViewCamera, Brenmor::GameServices::Component)

public:
    Va2ViewCamera(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2ViewCamera() override;

    // Builds the prefix and declares the six settings; 0x10000 without a parent actor.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to the six settings and reads them (the view mode follows every change).
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Re-reads the six settings and shows them in the view mode.
    void UpdateSettingValue(uint32_t uSettingId) override;

    Brenmor::Math::Vector3 GetOffset() const { return m_offset; }
    void SetOffset(const Brenmor::Math::Vector3& offset);
    float GetDistance() const { return m_fDistance; }
    void SetDistance(const float& fDistance);
    float GetYaw() const { return m_fYaw; }
    void SetYaw(const float& fYaw);
    float GetPitch() const { return m_fPitch; }
    void SetPitch(const float& fPitch);

    // Set by the manager when it builds the view modes.
    void SetMode(Va2ViewCameraMode* pMode) { m_pMode = pMode; }
    Va2ViewCameraMode* GetMode() const { return m_pMode; }
    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }
    const char* GetSettingPrefix() const { return m_prefix.Get(); }

private:
    // Push of the changed value (while live), then the copy into the view mode.
    void AfterSet(const char* pPropertyName);
    void CopyToMode();

    Brenmor::Math::Vector3 m_offset{0.f, 0.f, 0.f}; // m, point of the car the camera turns around
    float m_fDistance = 0.f;                        // m, radius of the sphere
    float m_fYaw = 0.f;                             // rad, azimuth
    float m_fPitch = 0.f;                           // rad, from the car's up axis
    Va2SettingPrefix m_prefix;
    bool m_bSettingsDeclared = false;
    bool m_bReadingSettings = false;
    Va2ViewCameraMode* m_pMode = nullptr;           // owned by the manager
};
