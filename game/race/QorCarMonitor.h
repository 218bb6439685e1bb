#pragma once
// The player's car as the log shows it: once per second of game time since the car was
// first seen, one line with its speed, gear, engine speed, position and wheels on the
// ground; when the handler that owns the monitor goes down, one line with the last state
// in exact (hexadecimal) floats, so two runs can be compared bit for bit.
#include <cstdint>
#include <string>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

class VA2VehicleSDK;

struct QorCarState {
    double dTime = 0.0;                    // s of game time since the car was first seen
    Brenmor::Math::Vector3 vPosition;      // m, world, the chassis body's origin
    Brenmor::Math::Quaternion rotation;    // chassis, world
    Brenmor::Math::Vector3 vLinearVelocity;  // m/s, world
    Brenmor::Math::Vector3 vAngularVelocity; // rad/s, world
    float afWheelSpeeds[4] = {};           // rad/s, positive rolling forward; FL, FR, RL, RR
    uint32_t uGear = 1;                    // the drive's gear: 0 reverse, 1 neutral, 2 first...
    float fEngineSpeed = 0.f;              // rad/s
    float fForwardSpeed = 0.f;             // m/s along the car's forward axis
    int iWheelsOnGround = 0;               // 0..4
};

class QorCarMonitor {
public:
    // Reads a built car; false (state unchanged) for a car without a built drive.
    static bool ReadState(const VA2VehicleSDK& car, QorCarState& state);
    // "R", "N", "1", "2"...
    static std::string GearName(uint32_t uGear);
    // The state's fields as exact hexadecimal floats, in declaration order.
    static std::string ExactText(const QorCarState& state);

    // One frame at the game clock dClock (s). A null car logs nothing; a car seen again
    // after one went away starts its seconds from 0.
    void Update(const VA2VehicleSDK* pCar, double dClock);
    // The last state line ("... final state ..."), once, when a car was seen.
    void LogFinalState();

    bool HasState() const { return m_bHasState; }
    const QorCarState& GetLastState() const { return m_lastState; }

private:
    QorCarState m_lastState;
    bool m_bHasState = false;
    bool m_bTracking = false; // a car was seen on the previous frame
    double m_dFirstClock = 0.0;
    int64_t m_iLoggedSecond = -1;
};
