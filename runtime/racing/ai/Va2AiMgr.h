#pragma once
// The racing library's AI: one per level. Owns one driver per car driven by a virtual
// controller; every frame it picks each driver's mode, aims it at a point ahead on its
// racing line, lets the forecaster push that point away from borders and other cars, turns
// the aim into steering and pedals, and runs the recovery timers. No property table of its own.
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

class Va2ForeCaster;
class Va2AISettings;
class Va2AiPathSet;
class Va2AiDriver;
class Va2FastPathComp;
class Va2Vehicle;
class Va2VirtualController;

class Va2AiMgr : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(Va2AiMgr)

public:
    static constexpr int kMaxDrivers = 32;

    // The live manager (the last one constructed), or null.
    static Va2AiMgr* s_pInstance;

    Va2AiMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2AiMgr() override;

    // Needs the default Va2AISettings on its own actor: 0x10000 without.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Builds the path set and a driver for every virtual controller of the level.
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // Link of the AI path list: the level's AI racing lines.
    struct PathLink {
        Va2FastPathComp* pPath = nullptr;
        PathLink* pNext = nullptr;
    };

    // Re-assigns every driver's racing line and borders once the level is ready.
    virtual void RefreshBorders();
    virtual void RefreshBordersForVehicle(int iVehicleIndex);
    // Hook on the aim point before the forecaster's shift; does nothing here.
    virtual void AdjustAimPoint(Va2AiDriver& driver, Brenmor::Math::Vector3& aimPoint) {}
    // Writes the driver's mode's steering and pedals into its controller.
    virtual void DriveVehicle(Va2AiDriver& driver);
    virtual void AddVehicle(Va2Vehicle& vehicle);
    virtual void AddObstacle(Brenmor::GameServices::Component& obstacle);
    virtual void AddAttractor(Brenmor::GameServices::Component& attractor);
    virtual void RemoveForecastEntity(Brenmor::GameServices::Component& component);
    virtual void AddVirtualController(Va2VirtualController& controller);
    // m/s the car may take a turn of that radius at (m, either sign); the top speed for 0.
    virtual float GetMaxSpeedForRadius(float fRadius, const Va2Vehicle& vehicle) const;

    void RemoveVirtualController(Va2VirtualController& controller);
    // Puts every driver and forecast back to its start (the race put the cars back).
    static void ResetAll();

    // Path following: pedal (-1 brake, 0 coast, 1 accelerate), steering (-1..1, + towards
    // the car's +X side) and handbrake (always off).
    struct DriveOutput {
        float fPedal = 0.f;
        float fSteering = 0.f;
        bool bHandbrake = false;
    };
    DriveOutput DriveAlongPath(Va2AiDriver& driver);
    // Pedal for a target speed (km/h) cut by how hard the forecaster squeezes the car.
    float ComputeSpeedControl(const Va2Vehicle& vehicle, const Va2AISettings& settings, float fSqueeze,
                              float fAllowedKmh) const;
    // Signed radius (m) of the circle through the car that reaches the point; + towards the
    // car's +X side, 0 straight ahead.
    static float GetTurningRadiusTo(const Va2Vehicle& vehicle, const Brenmor::Math::Vector3& point);
    // The settings in force for a car's actor: its own, else the manager's (each driver keeps
    // what this gave at its creation).
    Va2AISettings* SettingsFor(const Brenmor::GameServices::Actor* pCarActor) const;

    // The AI path list, refilled when a race registers its race path.
    void ClearAiPaths();
    void AppendAiPath(Va2FastPathComp* pPath);
    int GetAiPathCount() const { return m_iAiPathCount; }
    // Path i in list order, or null.
    Va2FastPathComp* GetAiPath(int i) const;

    int GetDriverCount() const { return m_iDriverCount; }
    // Driver i (0 .. count - 1), or null.
    Va2AiDriver* GetDriver(int i) const { return i >= 0 && i < m_iDriverCount ? m_apDrivers[i] : nullptr; }
    // The driver of a car, or null.
    Va2AiDriver* FindDriver(const Va2Vehicle* pVehicle) const;
    Va2ForeCaster* GetForeCaster() const { return m_pForeCaster; }
    const Va2AiPathSet* GetPathSet() const { return m_pPathSet; }

protected:
    void SelectModes();
    // Gives the driver a line from the path set and hands its borders to the forecaster.
    void AssignLine(Va2AiDriver& driver, bool bCreateForecast);
    void SetForecastActive(Va2AiDriver& driver, bool bActive);
    void DeleteDrivers();

    PathLink* m_pAiPaths = nullptr;            // filled when a race registers its race path
    int m_iAiPathCount = 0;
    Va2ForeCaster* m_pForeCaster = nullptr;    // on the manager's own actor, may be absent
    Va2AiPathSet* m_pPathSet = nullptr;        // owned once built at start
    Va2AiDriver* m_apDrivers[kMaxDrivers] = {}; // owned
    int m_iDriverCount = 0;
    Va2AISettings* m_pDefaultSettings = nullptr; // on the manager's own actor
};
