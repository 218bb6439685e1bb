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
    // Takes the orbit mode off the main camera before the mode goes.
    ~Va2Showroom() override;

    // Adds the orbit mode to the main camera and enters it.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Finds the level's clock (the first actor with a day-time component).
    int Start(Brenmor::Game::GameContext& context) override;
    // With the time button held, buttons set the time of day: 23:00, 06:00, 12:00 or 18:00.
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override { return 0; }

    static constexpr uint32_t kEventNight = 10;   // 23:00
    static constexpr uint32_t kEventMorning = 8;  // 06:00
    static constexpr uint32_t kEventNoon = 9;     // 12:00
    static constexpr uint32_t kEventEvening = 11; // 18:00
    Brenmor::GameServices::DayTime* GetDayTime() const { return m_pDayTime; }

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
