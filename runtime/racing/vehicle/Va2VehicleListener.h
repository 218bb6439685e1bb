#pragma once
// The vehicle's listener hub: components of a car hear about teleports, state changes,
// control changes, race resets and race-statistic events through it.
#include <cstdint>

class Va2Vehicle;

// Kinds of vehicle events (16 listener slots each).
enum Va2VehicleEventKind : int32_t {
    VA2_VEHICLE_EVENT_TELEPORTED = 0,     // after the car was moved; data: the vehicle
    VA2_VEHICLE_EVENT_STATE_CHANGED = 1,  // after a state flag changed; data: the record's payload
    VA2_VEHICLE_EVENT_CONTROL_CHANGED = 2, // the car's control changed; data: the vehicle
    VA2_VEHICLE_EVENT_RACE_RESET = 3,     // race reset of this car; data: the vehicle
    VA2_VEHICLE_EVENT_RACE_FINISHED = 4,
    VA2_VEHICLE_EVENT_TIME_RECORDED = 5,  // lap or stage time recorded
    VA2_VEHICLE_EVENT_FINISH_CROSSED_AGAIN = 6,
    VA2_VEHICLE_EVENT_CHECKPOINT = 7,
    VA2_VEHICLE_EVENT_LAP_LINE = 8,
    VA2_VEHICLE_EVENT_RESET = 9,          // after Va2Vehicle::Reset; data: the vehicle
    VA2_VEHICLE_EVENT_KIND_COUNT = 10
};

// Every event record begins with its kind.
struct Va2VehicleEvent {
    int32_t iKind = 0;
};

// Record of a state change: the payload (index, flag, vehicle) is what listeners get as data.
struct Va2VehicleStateEvent : Va2VehicleEvent {
    struct Payload {
        int32_t iIndex = 0;
        bool bFlag = false;
        Va2Vehicle* pVehicle = nullptr;
    } payload;
};

class Va2VehicleListener {
public:
    virtual ~Va2VehicleListener() = default;
    virtual void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) = 0;
};
