#pragma once
// The car's lights: position, fog, low and high beams at the front; side, stop and
// reversing lamps at the rear. Each lamp is a lamp mesh of the car driven through optic
// units (runtime/racing/optics/Va2Optic.h), so lamps fade at the transition speed and carry
// the light sources and lens flares of the car's child actors named in the properties.
// The car's beam level picks the front and side lamps, the reverse gear lights the
// reversing lamps and the brake the stop lamps. A lamp group whose breakable part breaks
// goes dark with a glass sound: a front group lights again once repaired, a rear group only
// at the next start. The reversing and stop lamps are recorded for replays and ghosts
// (docs/car-lights.md).
//
// The showroom variant is driven by developer keys and takes its lights from the parent
// actor; the garage variant shows one fixed beam level.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/replay/QorReplayableElement.h"
#include "platform/object/Component.h"
#include "runtime/racing/optics/Va2Optic.h"

class QorVehicle;
class VA2VehicleSDK;
struct BreakableData;
namespace Brenmor::GameServices {
class Actor;
class Mesh;
} // namespace Brenmor::GameServices

// One replay sample of the lights: bit 0 reversing lamps on, bit 1 stop lamps on.
struct QorVehicleOpticsControllerReplayable {
    static constexpr uint8_t kReversing = 0x1;
    static constexpr uint8_t kStop = 0x2;
    uint8_t m_uFlags = 0;

    int Read(Brenmor::Core::VirtualFile& file) { return file.Read(m_uFlags); }
    int Write(Brenmor::Core::VirtualFile& file) const { return file.Write(m_uFlags); }
};

class QorVehicleOpticsController
    : public Brenmor::GameServices::Component,
      public QorReplayableElement<QorVehicleOpticsControllerReplayable,
                                  Va2ScenePathDefaultInterpolation<QorVehicleOpticsControllerReplayable>> {
    QMU_DECLARE_COMPONENT(QorVehicleOpticsController, Brenmor::GameServices::Component)

public:
    using Element = QorReplayableElement<QorVehicleOpticsControllerReplayable,
                                         Va2ScenePathDefaultInterpolation<QorVehicleOpticsControllerReplayable>>;
    // An actor carrying this flag is neither recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;
    // Breakable parts (and, without parts, lamp mesh names) of the five lamp groups.
    static constexpr const char* kRearLeftPart = "RearOpticsLeft";
    static constexpr const char* kRearRightPart = "RearOpticsRight";
    static constexpr const char* kRearMidPart = "RearOpticsMid";
    static constexpr const char* kFrontLeftPart = "FrontOpticsLeft";
    static constexpr const char* kFrontRightPart = "FrontOpticsRight";
    // The glass impact of the car's sound, and its strength for a side group and the mid one.
    static constexpr int kGlassImpact = 2;
    static constexpr float kGlassImpactIntensity = 1.f;
    static constexpr float kGlassImpactIntensityMid = 0.6f;
    // The driving aid that, when set, keeps the low beams lit on a broken front group.
    static constexpr int kDamageImpactAid = 5;

    // Lamps by status index.
    enum RearLamp { REAR_SIDE = 0, REAR_STOP = 1, REAR_REVERSING = 2 };
    enum FrontLamp { FRONT_HIGH = 0, FRONT_LOW = 1, FRONT_FOG = 2, FRONT_POSITION = 3 };

    // A lamp group: its units, which lamps may light and which are on, whether the group's
    // breakable part is broken, and the levels captured from the first unit at the first
    // set-up (-FLT_MAX until then).
    template <class Unit, int kLamps, int kLevels>
    struct LampGroup {
        std::vector<Unit> m_units;
        bool m_abEnabled[kLamps] = {};
        bool m_abOn[kLamps] = {};
        bool m_bBroken = false;
        BreakableData* m_pPart = nullptr; // the group's breakable part, or null
        float m_afLevels[kLevels] = {};

        LampGroup() { ResetLevels(); }
        void ResetStatus()
        {
            for (bool& b : m_abEnabled)
                b = true;
            for (bool& b : m_abOn)
                b = false;
            m_bBroken = false;
            m_pPart = nullptr;
        }
        void ResetLevels()
        {
            ResetStatus();
            for (float& f : m_afLevels)
                f = -FLT_MAX;
        }
    };
    // Captured levels: side, stop, reversing (side 0, side 1 each), then the spot's base.
    using RearGroup = LampGroup<Va2RearOptic, 3, 7>;
    // Captured level: the mid unit's side-1 side-lamp level, which its stop lamp lights to.
    using RearMidGroup = LampGroup<Va2RearOptic, 3, 1>;
    // Captured levels: position, fog, high, low (side 0, side 1 each), then the omni base,
    // low-spot base, high-spot base, high-flare angle, low-flare angle.
    using FrontGroup = LampGroup<Va2FrontOptic, 4, 13>;

    QorVehicleOpticsController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleOpticsController() override;

    // Engine component.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // Recorded element: one track of the reversing and stop lamps.
    int Start() override;
    using Element::Stop;
    void RecordFrame(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    int GetPriority() override { return 15; }

    // Lights the lamps of a beam level: 1 position; 2 adds fog and rear side lamps; 3 adds
    // the low beams; 4 the high beams; any other value none.
    virtual void SetBeamLevel(int iLevel);
    // The frame's lamp choice (per variant).
    virtual void UpdateLamps();
    // Builds the five groups from the breakable parts and lamp meshes, couples the lights
    // and resets every lamp dark.
    virtual void SetupOptics();
    // Breakage of each group's part: disables its lamps, plays the glass sound once.
    void UpdateBreakage();

    // Lamp switches.
    void SetPositionLamps(bool bOn);
    void SetFogLamps(bool bOn);
    void SetLowBeams(bool bOn);
    void SetHighBeams(bool bOn);
    void SetSideLamps(bool bOn);
    void SetReversingLamps(bool bOn);
    void SetStopLamps(bool bOn);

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
    float m_fTransitionSpeed = 0.f; // lamp level units per second of every fade, >= 0
    QorVehicle* m_pVehicle = nullptr;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    bool m_bFirstSetup = true;

protected:
    // The actor whose children carry the lights and whose breakables hold the parts.
    virtual Brenmor::GameServices::Actor* GetLightsActor() const;
    // Whether the lamps follow a car (beam level, brake, reverse): such lights need the car's
    // components; the showroom's keys and the garage's fixed level do without.
    virtual bool FollowsTheCar() const { return true; }
    void ClearGroups();

private:
    // What the frame's lamp choice depends on: its inputs and every group's enabled and on
    // lamps. A choice made from the same inputs over the lamps it left behind switches nothing,
    // so it is not made again (every car's lamps sit unchanged over most frames).
    struct LampChoice {
        int iBeamLevel = 0;
        int8_t iReversing = -1; // -1: not chosen (no drive train, or a replay runs)
        int8_t iStop = -1;
        uint8_t auGroupBits[5] = {}; // enabled lamps in the low bits, lit ones above
        bool operator==(const LampChoice& o) const
        {
            return iBeamLevel == o.iBeamLevel && iReversing == o.iReversing && iStop == o.iStop &&
                   std::memcmp(auGroupBits, o.auGroupBits, sizeof(auGroupBits)) == 0;
        }
    };
    void ReadLampBits(LampChoice& choice) const;
    LampChoice m_lastChoice;     // inputs and lamps right after the last choice made
    bool m_bLastChoice = false;  // m_lastChoice holds one

    bool IsSkipped() const;
    // One front lamp of both front groups (left then right).
    void SwitchFrontLamp(FrontGroup& group, int iLamp, bool bOn);
    // One rear lamp of a group; bStop: a side whose level is below 0 is left alone.
    template <class Group>
    void SwitchRearLamp(Group& group, int iLamp, float fLevel0, float fLevel1, bool bOn, bool bStop);
    void BuildRearGroup(RearGroup* pGroup, RearMidGroup* pMid, const char* pPart, Brenmor::GameServices::Actor* pLights,
                        Brenmor::GameServices::Mesh* pMesh, Brenmor::GameServices::SpotLight* pSpot);
    void BuildFrontGroup(FrontGroup& group, const char* pPart, Brenmor::GameServices::Actor* pLights,
                         Brenmor::GameServices::Mesh* pMesh, Brenmor::GameServices::OmniLight* pOmni,
                         Brenmor::GameServices::SpotLight* pHighSpot, Brenmor::GameServices::SpotLight* pLowSpot,
                         Brenmor::GameServices::LensFlareComponent* pHighFlare,
                         Brenmor::GameServices::LensFlareComponent* pLowFlare);
    // Breakage of one group: the new broken state, or the old one when nothing decides.
    template <class Group>
    void UpdateGroupBreakage(Group& group, bool bFront, float fImpactIntensity);
};

// The lights of the car shown in the showroom: developer keys toggle each lamp.
class QorVehicleOpticsControllerShowroom : public QorVehicleOpticsController {
    QMU_DECLARE_COMPONENT(QorVehicleOpticsControllerShowroom, QorVehicleOpticsController)

public:
    // Modifier events and the lamp keys read with them.
    static constexpr uint32_t kEventRearModifier = 75;
    static constexpr uint32_t kEventFrontModifier = 72;

    QorVehicleOpticsControllerShowroom(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    void UpdateLamps() override;

    // Developer-key lamp switches: position, fog, low beam, high beam, side, stop, reversing.
    bool m_abDebugLamps[7] = {};

protected:
    Brenmor::GameServices::Actor* GetLightsActor() const override;
    bool FollowsTheCar() const override { return false; }
};

// The lights of the car shown in the garage, at a fixed beam level.
class QorVehicleOpticsControllerGarage : public QorVehicleOpticsControllerShowroom {
    QMU_DECLARE_COMPONENT(QorVehicleOpticsControllerGarage, QorVehicleOpticsControllerShowroom)

public:
    QorVehicleOpticsControllerGarage(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    int Start(Brenmor::Game::GameContext& context) override;
    using QorVehicleOpticsController::Start;
    void UpdateLamps() override {}

    unsigned long m_uBeamLevel = 0; // headlight beam level shown, 0-4

protected:
    Brenmor::GameServices::Actor* GetLightsActor() const override;
};
