#pragma once
// The payloads of the game's peer messages as plain records, and their bit layouts
// (docs/race-messages.md). Writers take any value and send what the field can carry
// (clamped, truncated); readers fail on a stream too short for the record and leave the
// judging of the values to the caller (IsPlausible, the range checks of the receive
// handlers).
#include <array>
#include <cstdint>
#include <string>

#include "platform/online/peer/BitStream.h"

namespace QorRPCMessages {

// Bounds of the fields of a car state.
inline constexpr float kMaxLinearSpeed = 200.f;   // m/s per axis
inline constexpr float kMaxAngularSpeed = 100.f;  // rad/s per axis
inline constexpr float kMaxEngineSpeed = 1500.f;  // rad/s
// Farther from the world origin than any stage reaches (m): a state placing a car there is refused.
inline constexpr float kMaxPositionDistance = 100000.f;
inline constexpr unsigned kSlotBits = 4;
inline constexpr size_t kSetupBytes = 16;
inline constexpr size_t kMaxNameLength = 32; // code units of a player name

// Message 0.
struct VehicleState {
    uint8_t uSlot = 0;                             // 0..15 on the wire
    float afPosition[3] = {};                      // m, world
    float afOrientation[4] = {0.f, 0.f, 0.f, 1.f}; // x, y, z, w
    float afLinearVelocity[3] = {};                // m/s
    float afAngularVelocity[3] = {};               // rad/s
    bool bTeleported = false;
    float fSteering = 0.f; // -1..1, 15ths
    uint8_t uGear = 0;     // 0..7
    uint8_t uLightMode = 0; // 0..7
    float fThrottle = 0.f; // 0..1, 15ths
    float fBrake = 0.f;    // 0..1, 15ths
    bool bHandbrake = false;
    float fEngineSpeed = 0.f; // rad/s
};
void WriteVehicleState(RakNet::BitStream& stream, const VehicleState& state);
bool ReadVehicleState(RakNet::BitStream& stream, VehicleState& state);
// Every value finite and the position within kMaxPositionDistance of the origin.
bool IsPlausible(const VehicleState& state);
// The 5-bit two's complement steering field: trunc(steer x 15), -15..15.
uint32_t EncodeSteering(float fSteering);
float DecodeSteering(uint32_t uBits);

// Message 1.
struct CheckPoint {
    uint8_t uAction = 0; // 0 start line, 1 end line, 2 checkpoint
    uint8_t uFlag = 0;
    int32_t iCheckPoint = 0;
    uint8_t uVehicle = 0; // 4 bits
    int32_t iTime = 0;    // ms of race time
};
void WriteCheckPoint(RakNet::BitStream& stream, const CheckPoint& message);
bool ReadCheckPoint(RakNet::BitStream& stream, CheckPoint& message);

// Message 2.
void WriteSpectatorTarget(RakNet::BitStream& stream, bool bWatched);
bool ReadSpectatorTarget(RakNet::BitStream& stream, bool& bWatched);

// Message 3.
struct BreakableForce {
    uint8_t uVehicle = 0;   // 4 bits
    int32_t iPosition = 0;  // a CollisionLocation value
    float fForce = 0.f;
};
void WriteBreakableForce(RakNet::BitStream& stream, const BreakableForce& message);
bool ReadBreakableForce(RakNet::BitStream& stream, BreakableForce& message);

// Messages 4 (penalty) and 6 (finish): a car and a time.
struct VehicleTime {
    uint8_t uVehicle = 0; // 4 bits
    int32_t iTime = 0;    // ms
};
void WriteVehicleTime(RakNet::BitStream& stream, const VehicleTime& message);
bool ReadVehicleTime(RakNet::BitStream& stream, VehicleTime& message);

// Messages 7 (eight of them) and 8 (one).
struct SlotRecord {
    uint64_t uGuid = ~0ull; // all ones: a free slot
    uint64_t uOnlineId = 0;
    std::u16string sName;   // at most 32 code units
    bool bSpectator = false;
    uint8_t uTeam = 0;
    uint8_t uCountry = 0;
    std::array<uint8_t, kSetupBytes> auSetup{};
};
// A longer name is cut to 32 code units.
void WriteSlotRecord(RakNet::BitStream& stream, const SlotRecord& record);
// Refuses a name above 32 code units without reading past the data.
bool ReadSlotRecord(RakNet::BitStream& stream, SlotRecord& record);

// Message 10.
struct Track {
    uint8_t uRally = 0;     // 4 bits
    uint8_t uStage = 0;     // 4 bits
    uint8_t uTimeOfDay = 0; // 3 bits
    uint8_t uWeather = 0;   // 3 bits
    bool bResetReady = false;
};
void WriteTrack(RakNet::BitStream& stream, const Track& message);
bool ReadTrack(RakNet::BitStream& stream, Track& message);

// Message 12: a joiner's join proof, its 64 hexadecimal digits as ASCII bytes. The reader takes
// exactly 64 bytes (what follows is ignored) and refuses a shorter message.
inline constexpr size_t kJoinProofBytes = 64;
void WriteJoinProof(RakNet::BitStream& stream, const std::string& sProof);
bool ReadJoinProof(RakNet::BitStream& stream, std::string& sProof);

} // namespace QorRPCMessages
