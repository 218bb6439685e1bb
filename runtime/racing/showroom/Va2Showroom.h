#pragma once
// Showroom of a menu level: presents a car under an orbit camera that the player can turn,
// tilt and zoom. Every property lives in the orbit camera mode the component owns.
#include <memory>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/showroom/Va2ShowroomOrbitCamMode.h"

namespace Brenmor::GameServices {
class DayTime;
}

class Va2Showroom : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2Showroom, Brenmor::GameServices::Component)

public:
    static constexpr float kDegreesToRadians = 0.017453293f;
    static constexpr float kRadiansToDegrees = 57.29578f;

    // Makes its orbit camera mode; without memory for it the showroom lives without one.
    Va2Showroom(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2Showroom() override;

    Va2ShowroomOrbitCamMode* GetOrbitMode() const { return m_pOrbitMode.get(); }

    Brenmor::Math::Vector3 GetPivot() const;
    void SetPivot(const Brenmor::Math::Vector3& v);
    float GetFovDegrees() const;
    void SetFovDegrees(const float& f);
    Brenmor::Math::Vector3 GetInitialPosition() const;
    void SetInitialPosition(const Brenmor::Math::Vector3& v);
    float GetRotationSpeed() const;
    void SetRotationSpeed(const float& f);
    float GetMaxVerticalAngle() const;
    void SetMaxVerticalAngle(const float& f);
    float GetMinVerticalAngle() const;
    void SetMinVerticalAngle(const float& f);
    float GetMaxRadius() const;
    void SetMaxRadius(const float& f);
    float GetMinRadius() const;
    void SetMinRadius(const float& f);
    bool GetHorizontalInversion() const;
    void SetHorizontalInversion(const bool& b);
    bool GetVerticalInversion() const;
    void SetVerticalInversion(const bool& b);
    float GetZoomSensitivity() const;
    void SetZoomSensitivity(const float& f);
    float GetRotationSensitivity() const;
    void SetRotationSensitivity(const float& f);

private:
    const Va2ShowroomOrbitCamMode& ModeForReading() const;

    std::unique_ptr<Va2ShowroomOrbitCamMode> m_pOrbitMode;
    Brenmor::GameServices::DayTime* m_pDayTime = nullptr; // the level's clock, found at start
    bool m_bModeEntered = false;                          // the mode was added to the camera
};
