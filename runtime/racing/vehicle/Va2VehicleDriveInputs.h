#pragma once
// The drive-input stage of a car: once per physics step it takes the pedals, handbrake and
// steering either from the AI controller or from the car's input filter, decides between
// forward and reverse on its own (automatic gearbox), applies the steering assist and the
// steering pull, and writes the analog inputs of the four-wheel drive. Held by value inside
// the car's VA2VehicleSDK.
#include <cstdint>

class VA2VehicleSDK;

class Va2VehicleDriveInputs {
public:
    // Analog input 5: a 0/1 signal beside the four pedal and steering inputs; the vehicle
    // layer reads it as "clutch open", so the engine is not dragged by a locked brake nor
    // by a change of direction.
    static constexpr uint32_t kToggleInput = 5;
    static constexpr float kReverseHoldTime = 0.2f; // s of holding before the direction changes
    static constexpr float kAiSteerMin = -0.9999f;
    static constexpr float kAiSteerMax = 0.99999f;

    // One physics step of dt seconds: writes analog inputs 0 to 5 of the drive. Writes
    // nothing for a car without human controller, with control "Network", or without drive.
    // While the human controller is disabled (the race's intro and finish) the player's
    // pedals and steering do not reach the drive; only a braking filter's hold or braking does.
    void Update(float dt);

    // Yaw-rate assist: steering that asks for the yaw rate the steering x would give on a
    // 4 m wheelbase, limited by the input filter's speed curve. Raw x below 0.1 m/s.
    float YawRateAssist(float x);

    int32_t m_iAbs = 0;              // non-zero: ABS on (read by the drive train's brake step)
    int32_t m_iSteeringAssist = 0;   // 1: yaw-rate assist, other values none
    VA2VehicleSDK* m_pVehicleSDK = nullptr; // back reference, set by the owner
    bool m_bSequentialShift = false;
    bool m_bManualGearbox = false;   // while set, forward and reverse never switch by themselves
    float m_fAssistErrorSum = 0.f;
    float m_fAssistPreviousError = 0.f;
    float m_fElapsedTime = 0.f;      // s
    bool m_bReverseEngaged = false;  // the drive's current gear was reverse at the last step
    bool m_bHoldRunning = false;
    float m_fHoldTime = 0.f;         // s
    bool m_bAutoReverse = true;      // holding the brake at standstill may select reverse
    bool m_bFullForceBrakes = true;  // while clear, brake and handbrake reach the drive at 0.25
    bool m_bDriveAccelerator = true; // while clear, the accelerator is not written
    // The AI controller drove the last step, with this accelerator pedal (0 or 1, before a
    // reverse gear swaps the pedals); otherwise the car's input filter holds the pedal.
    bool m_bAiDriving = false;
    float m_fAiAccelerator = 0.f;
    bool m_bPullNegative = false;    // pull the steering toward negative values
    bool m_bPullPositive = false;    // pull the steering toward positive values
    float m_fPullStrength = 0.f;     // f, 0..3
    float m_fPullAmount = 0.05f;     // g
};
