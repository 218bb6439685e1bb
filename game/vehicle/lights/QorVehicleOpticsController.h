#pragma once
// The car's lights: head, rear, brake and reversing lamps, coupled to the light sources and
// lens flares of the car's child actors named in the properties. The showroom variant is
// driven by developer keys and takes its lights from the parent actor; the garage variant
// shows a fixed headlight beam level.
#include <cfloat>
#include <string>

#include "platform/object/Component.h"

class QorVehicle;
class VA2VehicleSDK;
class Va2VehicleBreakables;

class QorVehicleOpticsController : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleOpticsController, Brenmor::GameServices::Component)

public:
    // A lamp group: one unit's lamps, which may light and which are on, and whether the
    // group's breakable part is broken. Levels are captured from the materials at set-up
    // (-FLT_MAX until then).
    template <int kLamps, int kLevels>
    struct LampGroup {
        bool m_abEnabled[kLamps] = {};
        bool m_abOn[kLamps] = {};
        bool m_bBroken = false;
        void* m_pPart = nullptr; // the group's breakable part, or null
        float m_afLevels[kLevels] = {};

        LampGroup()
        {
            for (bool& b : m_abEnabled)
                b = true;
            for (float& f : m_afLevels)
                f = -FLT_MAX;
        }
    };
    using RearGroup = LampGroup<3, 7>;      // side, stop, reversing
    using RearMidGroup = LampGroup<3, 1>;   // only the stop lamp is ever switched
    using FrontGroup = LampGroup<4, 13>;    // high beam, low beam, fog, position

    QorVehicleOpticsController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    float GetTransitionSpeed() const { return m_fTransitionSpeed; }
    void SetTransitionSpeed(const float& fSpeed);

    RearGroup m_RearLeft;
    RearGroup m_RearRight;
    RearMidGroup m_RearMid;
    FrontGroup m_FrontLeft;
    FrontGroup m_FrontRight;

    // Names of the car's child actors carrying the coupled light or flare; empty couples nothing.
    std::string m_sCoupledSpotRearLeft;
    std::string m_sCoupledSpotRearRight;
    std::string m_sCoupledOmniFrontLeft;
    std::string m_sCoupledOmniFrontRight;
    std::string m_sCoupledSpotFrontLeftHigh;
    std::string m_sCoupledSpotFrontRightHigh;
    std::string m_sCoupledSpotFrontLeftLow;
    std::string m_sCoupledSpotFrontRightLow;
    std::string m_sCoupledFlareFrontRight;
    std::string m_sCoupledFlareFrontLeft;
    std::string m_sCoupledFlareLowRight;
    std::string m_sCoupledFlareLowLeft;
    float m_fTransitionSpeed = 0.f; // level units per second of the rear-light transitions, >= 0
    QorVehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    bool m_bFirstSetup = true;
};

// The lights of the car shown in the showroom.
class QorVehicleOpticsControllerShowroom : public QorVehicleOpticsController {
    QMU_DECLARE_COMPONENT(QorVehicleOpticsControllerShowroom, QorVehicleOpticsController)

public:
    QorVehicleOpticsControllerShowroom(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // Developer-key lamp switches: position, fog, low beam, high beam, side, stop, reversing.
    bool m_abDebugLamps[7] = {};
    uint32_t m_uShowroomWord = 0;
    uint16_t m_uShowroomHalf = 0;
    uint8_t m_uShowroomByte = 0;
};

// The lights of the car shown in the garage, at a fixed beam level.
class QorVehicleOpticsControllerGarage : public QorVehicleOpticsControllerShowroom {
    QMU_DECLARE_COMPONENT(QorVehicleOpticsControllerGarage, QorVehicleOpticsControllerShowroom)

public:
    QorVehicleOpticsControllerGarage(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    unsigned long m_uBeamLevel = 0; // headlight beam level shown, 0-4
};
