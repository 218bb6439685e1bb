/*
 * Turns the message records into bits and back. The stream carries no field names or widths, so
 * each writer and its reader must list the same fields in the same order with the same sizes and
 * bounds, or everything after the first difference is misread. Record readers work on local copies
 * and assign the caller's record only after the last read succeeds, so a short message leaves it
 * as it was. Reading does not judge values: a car state goes through IsPlausible afterwards, and
 * the other messages through checks in their receive handlers.
 */
#include "game/network/QorRPCMessages.h"

#include <algorithm>
#include <cmath>

namespace QorRPCMessages {

namespace {

// trunc(v x 15) of a value clamped to [lo, hi] (15ths of the input's range).
int Fifteenths(float fValue, float fLow, float fHigh)
{
    // std::clamp lets NaN through, and converting NaN to an integer is undefined.
    if (!(fValue == fValue)) // NaN: nothing pressed
        return 0;
    // Clamping comes before the conversion so the integer always fits its field. Truncation goes
    // toward zero, so 0.5 gives 7 and -0.5 gives -7.
    return static_cast<int>(std::clamp(fValue, fLow, fHigh) * 15.f);
}

bool Finite3(const float afV[3])
{
    return std::isfinite(afV[0]) && std::isfinite(afV[1]) && std::isfinite(afV[2]);
}

} // namespace

// The mask keeps the low five bits of the negative number: -1 becomes -15, which is sent as 17.
uint32_t EncodeSteering(float fSteering)
{
    return static_cast<uint32_t>(Fifteenths(fSteering, -1.f, 1.f)) & 0x1Fu;
}

// Bit 4 is the sign, so subtracting 32 restores a negative value: 17 becomes -15 and then -1.0,
// while 7 becomes about 0.467.
float DecodeSteering(uint32_t uBits)
{
    uBits &= 0x1Fu;
    const int iValue = (uBits & 0x10u) != 0 ? static_cast<int>(uBits) - 32 : static_cast<int>(uBits);
    return static_cast<float>(iValue) / 15.f;
}

void WriteVehicleState(RakNet::BitStream& stream, const VehicleState& state)
{
    stream.WriteBitsValue(state.uSlot, kSlotBits);
    stream.WriteVector(state.afPosition[0], state.afPosition[1], state.afPosition[2]);
    float afQ[4] = {state.afOrientation[0], state.afOrientation[1], state.afOrientation[2], state.afOrientation[3]};
    const float fLength = std::sqrt(afQ[0] * afQ[0] + afQ[1] * afQ[1] + afQ[2] * afQ[2] + afQ[3] * afQ[3]);
    // The quaternion is sent as a unit one, so (0, 0, 0, 2) goes out as (0, 0, 0, 1). A zero or
    // non-finite length cannot be divided by, and the identity rotation is sent instead.
    if (fLength > 0.f && std::isfinite(fLength)) {
        for (float& f : afQ)
            f /= fLength;
    } else {
        afQ[0] = afQ[1] = afQ[2] = 0.f;
        afQ[3] = 1.f;
    }
    // The record keeps w last but the stream call takes it first; the reader undoes this through
    // fW.
    stream.WriteNormQuat(afQ[3], afQ[0], afQ[1], afQ[2]);
    // Sixteen bits are spread over the whole range, a step of about 0.006 m/s here. Only the
    // position within the range travels, so the reader must use the same bounds.
    for (float f : state.afLinearVelocity)
        stream.WriteFloat16(f, -kMaxLinearSpeed, kMaxLinearSpeed);
    for (float f : state.afAngularVelocity)
        stream.WriteFloat16(f, -kMaxAngularSpeed, kMaxAngularSpeed);
    stream.Write(state.bTeleported);
    stream.WriteBitsValue(EncodeSteering(state.fSteering), 5);
    // Three bits hold 0 to 7, so a gear of 9 is sent as 7.
    stream.WriteBitsValue(std::min<uint32_t>(state.uGear, 7u), 3);
    stream.WriteBitsValue(std::min<uint32_t>(state.uLightMode, 7u), 3);
    // Full throttle is 15, the largest value four bits hold; half throttle becomes 7 and is read
    // back as about 0.467.
    stream.WriteBitsValue(static_cast<uint32_t>(Fifteenths(state.fThrottle, 0.f, 1.f)), 4);
    stream.WriteBitsValue(static_cast<uint32_t>(Fifteenths(state.fBrake, 0.f, 1.f)), 4);
    stream.Write(state.bHandbrake);
    stream.WriteFloat16(state.fEngineSpeed, -kMaxEngineSpeed, kMaxEngineSpeed);
}

bool ReadVehicleState(RakNet::BitStream& stream, VehicleState& state)
{
    VehicleState read;
    uint32_t uSlot = 0, uSteering = 0, uGear = 0, uLight = 0, uThrottle = 0, uBrake = 0;
    float fW = 1.f;
    bool bOk = stream.ReadBitsValue(uSlot, kSlotBits) &&
               stream.ReadVector(read.afPosition[0], read.afPosition[1], read.afPosition[2]) &&
               stream.ReadNormQuat(fW, read.afOrientation[0], read.afOrientation[1], read.afOrientation[2]);
    // Once a read has failed, bOk short-circuits the later ones, so the loops finish without
    // touching the stream again.
    for (float& f : read.afLinearVelocity)
        bOk = bOk && stream.ReadFloat16(f, -kMaxLinearSpeed, kMaxLinearSpeed);
    for (float& f : read.afAngularVelocity)
        bOk = bOk && stream.ReadFloat16(f, -kMaxAngularSpeed, kMaxAngularSpeed);
    bOk = bOk && stream.Read(read.bTeleported) && stream.ReadBitsValue(uSteering, 5) &&
          stream.ReadBitsValue(uGear, 3) && stream.ReadBitsValue(uLight, 3) && stream.ReadBitsValue(uThrottle, 4) &&
          stream.ReadBitsValue(uBrake, 4) && stream.Read(read.bHandbrake) &&
          stream.ReadFloat16(read.fEngineSpeed, -kMaxEngineSpeed, kMaxEngineSpeed);
    if (!bOk)
        return false;
    read.uSlot = static_cast<uint8_t>(uSlot);
    read.afOrientation[3] = fW;
    read.fSteering = DecodeSteering(uSteering);
    read.uGear = static_cast<uint8_t>(uGear);
    read.uLightMode = static_cast<uint8_t>(uLight);
    read.fThrottle = static_cast<float>(uThrottle) / 15.f;
    read.fBrake = static_cast<float>(uBrake) / 15.f;
    state = read;
    return true;
}

// Throttle and brake are not tested: ReadVehicleState builds them from a 4-bit count divided by
// 15, so they lie within 0 to 1.
bool IsPlausible(const VehicleState& state)
{
    if (!Finite3(state.afPosition) || !Finite3(state.afLinearVelocity) || !Finite3(state.afAngularVelocity))
        return false;
    for (float f : state.afOrientation)
        if (!std::isfinite(f))
            return false;
    if (!std::isfinite(state.fEngineSpeed) || !std::isfinite(state.fSteering))
        return false;
    const float fDistance = std::sqrt(state.afPosition[0] * state.afPosition[0] +
                                      state.afPosition[1] * state.afPosition[1] +
                                      state.afPosition[2] * state.afPosition[2]);
    // The limit itself is accepted: (60000, 0, 80000) lies exactly 100000 m out. A finite
    // coordinate so large that its square overflows gives an infinite distance and is refused.
    return fDistance <= kMaxPositionDistance;
}

// The 4-bit vehicle index sits between whole-byte fields, so the time does not start on a byte
// boundary. The payload is 84 bits.
void WriteCheckPoint(RakNet::BitStream& stream, const CheckPoint& message)
{
    stream.Write(message.uAction);
    stream.Write(message.uFlag);
    stream.Write(message.iCheckPoint);
    stream.WriteBitsValue(message.uVehicle, kSlotBits);
    stream.Write(message.iTime);
}

// An unknown action still reads successfully; Receive_CheckPoint passes no crossing to the race
// for it.
bool ReadCheckPoint(RakNet::BitStream& stream, CheckPoint& message)
{
    CheckPoint read;
    uint32_t uVehicle = 0;
    if (!(stream.Read(read.uAction) && stream.Read(read.uFlag) && stream.Read(read.iCheckPoint) &&
          stream.ReadBitsValue(uVehicle, kSlotBits) && stream.Read(read.iTime)))
        return false;
    read.uVehicle = static_cast<uint8_t>(uVehicle);
    message = read;
    return true;
}

void WriteSpectatorTarget(RakNet::BitStream& stream, bool bWatched) { stream.Write(bWatched); }

bool ReadSpectatorTarget(RakNet::BitStream& stream, bool& bWatched) { return stream.Read(bWatched); }

void WriteBreakableForce(RakNet::BitStream& stream, const BreakableForce& message)
{
    stream.WriteBitsValue(message.uVehicle, kSlotBits);
    stream.Write(message.iPosition);
    stream.Write(message.fForce);
}

// The force is taken as raw float bits and may be NaN, infinite or negative here;
// Receive_BreakableForce refuses those.
bool ReadBreakableForce(RakNet::BitStream& stream, BreakableForce& message)
{
    BreakableForce read;
    uint32_t uVehicle = 0;
    if (!(stream.ReadBitsValue(uVehicle, kSlotBits) && stream.Read(read.iPosition) && stream.Read(read.fForce)))
        return false;
    read.uVehicle = static_cast<uint8_t>(uVehicle);
    message = read;
    return true;
}

void WriteVehicleTime(RakNet::BitStream& stream, const VehicleTime& message)
{
    stream.WriteBitsValue(message.uVehicle, kSlotBits);
    stream.Write(message.iTime);
}

// A negative time is read as it stands, and both the penalty and the finish handler refuse it.
bool ReadVehicleTime(RakNet::BitStream& stream, VehicleTime& message)
{
    uint32_t uVehicle = 0;
    int32_t iTime = 0;
    if (!(stream.ReadBitsValue(uVehicle, kSlotBits) && stream.Read(iTime)))
        return false;
    message.uVehicle = static_cast<uint8_t>(uVehicle);
    message.iTime = iTime;
    return true;
}

void WriteSlotRecord(RakNet::BitStream& stream, const SlotRecord& record)
{
    stream.Write(record.uGuid);
    stream.Write(record.uOnlineId);
    // ReadSlotRecord refuses a name over the limit, so sending 33 code units uncut would lose the
    // whole record, not just the last character.
    stream.WriteWString(record.sName.size() > kMaxNameLength ? record.sName.substr(0, kMaxNameLength) : record.sName);
    stream.Write(record.bSpectator);
    stream.Write(record.uTeam);
    stream.Write(record.uCountry);
    stream.Write(reinterpret_cast<const char*>(record.auSetup.data()), static_cast<unsigned>(kSetupBytes));
}

// The slot list is eight of these back to back, so each read must end exactly where the next
// record begins.
bool ReadSlotRecord(RakNet::BitStream& stream, SlotRecord& record)
{
    SlotRecord read;
    if (!(stream.Read(read.uGuid) && stream.Read(read.uOnlineId) &&
          stream.ReadWString(read.sName, static_cast<unsigned>(kMaxNameLength)) && stream.Read(read.bSpectator) &&
          stream.Read(read.uTeam) && stream.Read(read.uCountry) &&
          stream.Read(reinterpret_cast<char*>(read.auSetup.data()), static_cast<unsigned>(kSetupBytes))))
        return false;
    record = read;
    return true;
}

// The fields take 15 bits in all.
void WriteTrack(RakNet::BitStream& stream, const Track& message)
{
    stream.WriteBitsValue(message.uRally, 4);
    stream.WriteBitsValue(message.uStage, 4);
    stream.WriteBitsValue(message.uTimeOfDay, 3);
    stream.WriteBitsValue(message.uWeather, 3);
    stream.Write(message.bResetReady);
}

// The fields can carry more than the game offers, such as a weather of 7, so Receive_LobbyTrack
// checks each against the existing choices.
bool ReadTrack(RakNet::BitStream& stream, Track& message)
{
    uint32_t uRally = 0, uStage = 0, uTime = 0, uWeather = 0;
    bool bReset = false;
    if (!(stream.ReadBitsValue(uRally, 4) && stream.ReadBitsValue(uStage, 4) && stream.ReadBitsValue(uTime, 3) &&
          stream.ReadBitsValue(uWeather, 3) && stream.Read(bReset)))
        return false;
    message.uRally = static_cast<uint8_t>(uRally);
    message.uStage = static_cast<uint8_t>(uStage);
    message.uTimeOfDay = static_cast<uint8_t>(uTime);
    message.uWeather = static_cast<uint8_t>(uWeather);
    message.bResetReady = bReset;
    return true;
}

void WriteJoinProof(RakNet::BitStream& stream, const std::string& sProof)
{
    // No length is sent, so exactly 64 bytes must go out: a shorter proof is filled up with '0'
    // characters and a longer one is cut.
    for (size_t i = 0; i < kJoinProofBytes; ++i)
        stream.Write(static_cast<uint8_t>(i < sProof.size() ? sProof[i] : '0'));
}

bool ReadJoinProof(RakNet::BitStream& stream, std::string& sProof)
{
    // Filled locally, so a message that ends after 40 bytes leaves the caller's string alone. The
    // bytes are not checked for being hexadecimal digits.
    std::string sRead(kJoinProofBytes, '\0');
    for (char& c : sRead) {
        uint8_t u = 0;
        if (!stream.Read(u))
            return false;
        c = static_cast<char>(u);
    }
    sProof = std::move(sRead);
    return true;
}

} // namespace QorRPCMessages
