#pragma once
// Input filters: turn the local player's raw input events into the steering, accelerator,
// brake and handbrake values of the drive-input stage. One filter per kind of device: the
// pad rate-limits and damps a shaped stick, the keyboard ramps digital keys, the wheel
// applies a speed-dependent gain; "Neutral" and "Null" are fixed filters and "ForceBrake"
// stops the car. The driving-input handler creates them and attaches the active one to the
// car's VA2VehicleSDK.
#include <cstdint>
#include <vector>

class VA2VehicleSDK;
namespace Brenmor::Core {
class LuaObject;
}

class Va2InputFilter {
public:
    // Engine input events read for player 0; values are scaled so that 32768 is full.
    enum Event : uint32_t {
        EVENT_ACCELERATE = 100,
        EVENT_BRAKE = 101,
        EVENT_STEER_LEFT = 102,
        EVENT_STEER_RIGHT = 103,
        EVENT_STEER_AXIS = 104,
        EVENT_HANDBRAKE = 113,
        EVENT_GEAR_UP = 114,
        EVENT_GEAR_DOWN = 115,
    };
    static constexpr float kEventScale = 32768.f;
    static constexpr int kCurvePoints = 5;
    struct CurvePoint {
        float x = 0.f; // 0..1, ascending
        float y = 0.f;
    };
    using Curve = CurvePoint[kCurvePoints];

    Va2InputFilter() = default;
    // Takes its debug-menu directory along when the menu still shows this filter's values.
    virtual ~Va2InputFilter();
    Va2InputFilter(const Va2InputFilter&) = delete;
    Va2InputFilter& operator=(const Va2InputFilter&) = delete;

    virtual void SetVehicle(VA2VehicleSDK* pVehicleSDK) { m_pVehicleSDK = pVehicleSDK; }
    virtual float GetSteering();      // -1..1
    virtual float GetBrake();         // 0..1
    virtual float GetHandbrake();     // 0..1
    virtual float GetAccelerator();   // 0..1
    virtual float GetRawSteering();   // -1..1, unfiltered
    virtual void SetAccSensitivity(float) {}
    virtual void SetAccDeadZone(float) {}
    virtual void SetBrakeSensitivity(float) {}
    virtual void SetBrakeDeadZone(float) {}
    virtual void SetDeadZone(float) {}
    virtual void SetSteerSensitivity(float fSensitivity);
    virtual float GetAccSensitivity() const { return m_fAccSensitivity; }
    virtual float GetAccDeadZone() const { return m_fAccDeadZone; }
    virtual float GetBrakeSensitivity() const { return m_fBrakeSensitivity; }
    virtual float GetBrakeDeadZone() const { return m_fBrakeDeadZone; }
    virtual float GetDeadZone() const { return m_fDeadZone; }
    virtual float GetSteerSensitivity() const { return m_fSteerSensitivity; }
    virtual float ApplySpeedCurve(float x);
    virtual float LimitSteeringRate(float fTarget, float fPrevious);
    virtual const char* GetName() const = 0;
    virtual float ApplySensitivity(float x);
    virtual float ApplyDamping(float x, float fPrevious);
    virtual float FilterSteering(float x);
    virtual float ApplyDeadZone(float x);
    // Adds the filter's tuning to the debug menu under "QOR", "DeviceFiltering" and the
    // device's directory; the fixed filters have none.
    virtual void AddDebugMenu() {}

    // Five-point curve at x (clamped to 0..1): linear inside the first segment that holds
    // x (x_i < x <= x_i+1), 1 when no segment holds it.
    static float EvaluateCurve(const Curve& curve, float x);
    // |forward speed| / top speed of the attached car; 0 without one.
    float GetNormalisedSpeed() const;
    // Event value / 32768 for player 0; a blocked event reads 0.
    float ReadEvent(uint32_t uEvent) const;
    // Accelerator or brake chain on a raw pedal value (dead zone, shape, rise limit); the
    // result becomes the previous output.
    static float PedalChain(float fRaw, float fSensitivity, float fSpeedLimitIncrease, float fDeadZone,
                            float& fPrevious);
    float ForwardSpeed() const;

    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    float m_afUnused[2] = {0.f, 0.f};
    float m_fSteeringOutput = 0.f;      // last filtered steering, before the speed curve
    float m_fSteeringOutputCopy = 0.f;
    float m_fAcceleratorOutput = 0.f;
    float m_fBrakeOutput = 0.f;
    float m_fSteerSpeedLimitIncrease = 4.f;  // per 100 calls, toward a larger lock
    float m_fSteerSpeedLimitDecrease = 12.f; // per 100 calls, back toward the centre
    float m_fCounterSteerSpeedLimit = 16.f;  // per 100 calls, across the centre
    float m_fDamping = 0.f;                  // 0..1, weight of the previous output
    float m_fDeadZone = 10.f;                // percent of the axis
    float m_fSensitivityExponent = 1.f;
    float m_fSteerSensitivity = 0.5f;        // 0..1; 0.5 keeps the axis linear
    float m_fAccSensitivity = 1.f;
    float m_fAccSpeedLimitIncrease = 3.4028235e38f; // per 100 calls
    float m_fAccDeadZone = 0.f;                     // percent
    float m_fBrakeSensitivity = 1.f;
    float m_fBrakeSpeedLimitIncrease = 3.4028235e38f;
    float m_fBrakeDeadZone = 0.f;
    std::vector<int32_t> m_aiBlockedEvents; // read as 0 while listed
    Curve m_speedCurve = {{0.f, 1.f}, {0.25f, 0.35f}, {0.5f, 0.25f}, {0.75f, 0.2f}, {1.f, 0.1f}};
    Curve m_rateCurve = {{0.f, 1.f}, {0.25f, 0.5f}, {0.5f, 0.4f}, {0.75f, 0.3f}, {1.f, 0.2f}};
};

class Va2PadInputFilter : public Va2InputFilter {
public:
    void SetVehicle(VA2VehicleSDK* pVehicleSDK) override;
    float GetSteering() override;
    float GetRawSteering() override;
    void SetAccSensitivity(float f) override { m_fAccSensitivity = f; }
    void SetAccDeadZone(float f) override { m_fAccDeadZone = f; }
    void SetBrakeSensitivity(float f) override { m_fBrakeSensitivity = f; }
    void SetBrakeDeadZone(float f) override { m_fBrakeDeadZone = f; }
    void SetDeadZone(float f) override { m_fDeadZone = f; }
    void SetSteerSensitivity(float fSensitivity) override;
    const char* GetName() const override { return "Pad"; }
    void AddDebugMenu() override;

    Va2InputFilter* m_pDigitalSteering = nullptr; // filter of the direction keys; not owned
};

class Va2WheelInputFilter : public Va2InputFilter {
public:
    void SetAccSensitivity(float f) override { m_fAccSensitivity = f; }
    void SetAccDeadZone(float f) override { m_fAccDeadZone = f; }
    void SetBrakeSensitivity(float f) override { m_fBrakeSensitivity = f; }
    void SetBrakeDeadZone(float f) override { m_fBrakeDeadZone = f; }
    void SetDeadZone(float f) override { m_fDeadZone = f; }
    float LimitSteeringRate(float fTarget, float) override { return fTarget; }
    const char* GetName() const override { return "Wheel"; }
    void AddDebugMenu() override;
    // Speed-dependent gain: a low sensitivity rises toward 0.43 up to 25 km/h.
    float ApplySensitivity(float x) override;
    float ApplyDamping(float x, float) override { return x; }
};

class Va2KeyboardInputFilter : public Va2InputFilter {
public:
    Va2KeyboardInputFilter()
    {
        m_fAccSpeedLimitIncrease = 2.f;
        m_fBrakeSpeedLimitIncrease = 1.5f;
    }
    float GetSteering() override;
    float GetRawSteering() override;
    // Keys have no travel: the "sensitivity" of a pedal key is how fast it rises.
    void SetAccSensitivity(float f) override { m_fAccSpeedLimitIncrease = f; }
    void SetBrakeSensitivity(float f) override { m_fBrakeSpeedLimitIncrease = f; }
    float GetAccSensitivity() const override { return m_fAccSpeedLimitIncrease; }
    float GetBrakeSensitivity() const override { return m_fBrakeSpeedLimitIncrease; }
    const char* GetName() const override { return "Keyboard"; }
    void AddDebugMenu() override;
    float ApplySensitivity(float x) override { return x; }
    float ApplyDeadZone(float x) override { return x; }
};

class Va2NeutralInputFilter : public Va2InputFilter {
public:
    const char* GetName() const override { return "Neutral"; }
    float ApplySpeedCurve(float x) override { return x; }
    float LimitSteeringRate(float fTarget, float) override { return fTarget; }
    float ApplySensitivity(float x) override { return x; }
    float ApplyDamping(float x, float) override { return x; }
    float ApplyDeadZone(float x) override { return x; }
};

class Va2NullInputFilter : public Va2InputFilter {
public:
    const char* GetName() const override { return "Null"; }
    float GetSteering() override { return 0.f; }
    float GetBrake() override { return 0.f; }
    float GetHandbrake() override { return 0.f; }
    float GetAccelerator() override { return 0.f; }
    float GetRawSteering() override { return 0.f; }
};

// Brings the car to a stop: full brake until it is below 0.05 m/s, then the handbrake.
class Va2BrakingInputFilter : public Va2InputFilter {
public:
    const char* GetName() const override { return "ForceBrake"; }
    float GetSteering() override { return 0.f; }
    float GetBrake() override;
    float GetHandbrake() override;
    float GetAccelerator() override;

    bool m_bStopped = false;
    bool m_bAcceleratorAllowed = false;
};

// Reads a filter's tuning keys from a Lua table. Strict: the six steering keys and the two
// curve tables must be present, in that order; the first missing one gives 0x10002 with the
// values read before it kept. Lenient: every key, a missing one keeps its value. Returns 0.
int LoadFilterKeys(Va2InputFilter& filter, const Brenmor::Core::LuaObject& table, bool bStrict);

// Manual gearbox: the gear-up event requests the next gear, else gear-down the previous one;
// nothing while the car's gear is held (its gearbox is broken).
void HandleGearEvents(Va2InputFilter& filter);
