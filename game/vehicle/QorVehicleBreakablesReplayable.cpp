/*
 * Holds one replay sample of a car's breakable parts, builds it, compares it, stores it and blends
 * between samples. The kind byte decides which member of the union is meant, so code here looks at
 * it before touching the transform or the list. Samples come from the two Make functions, with
 * AddState filling a list, or from Read, which takes back the byte sequence Write produces. For
 * playback, Interpolate builds a sample between the second and third of four neighbours, using
 * Slerp for the rotation. The field order in Read and Write must stay identical, or stored
 * recordings no longer load.
 */
#include "game/vehicle/QorVehicleBreakablesReplayable.h"

#include "platform/core/Log.h"
#include "runtime/racing/replay/Va2ScenePath.h"

#include <cmath>
#include <cstring>

using Brenmor::Core::VirtualFile;

QorVehicleBreakablesReplayable QorVehicleBreakablesReplayable::MakeTransform(
    const Brenmor::Math::Vector3& vPosition, const Brenmor::Math::Quat3s16Normalized& rotation, uint8_t uState,
    uint8_t uJointFlags)
{
    QorVehicleBreakablesReplayable r;
    r.m_uKind = kKindTransform;
    r.m_Transform.m_vPosition = vPosition;
    r.m_Transform.m_Rotation = rotation;
    r.m_Transform.m_uState = uState;
    r.m_Transform.m_uJointFlags = uJointFlags;
    return r;
}

QorVehicleBreakablesReplayable QorVehicleBreakablesReplayable::MakeStateList()
{
    QorVehicleBreakablesReplayable r;
    r.m_uKind = kKindStateList;
    // The default constructor filled the transform, which shares its memory with the list.
    // Assigning a fresh StateList clears those bytes, so AddState starts from count 0.
    r.m_StateList = StateList();
    return r;
}

bool QorVehicleBreakablesReplayable::AddState(uint8_t uState)
{
    // The kind is tested first because m_uCount has no meaning while the union holds a transform.
    // With kMaxStates at 19, the twentieth call returns false and leaves the list as it was.
    if (!IsStateList() || m_StateList.m_uCount >= kMaxStates)
        return false;
    m_StateList.m_aStates[m_StateList.m_uCount++] = uState;
    return true;
}

bool QorVehicleBreakablesReplayable::operator==(const QorVehicleBreakablesReplayable& o) const
{
    if (m_uKind != o.m_uKind)
        return false;
    if (IsStateList()) {
        // Only the values in use are compared; bytes beyond the count do not make two lists
        // differ. Two empty lists of the same kind are equal.
        return m_StateList.m_uCount == o.m_StateList.m_uCount &&
               std::memcmp(m_StateList.m_aStates, o.m_StateList.m_aStates, m_StateList.m_uCount) == 0;
    }
    const Transform& a = m_Transform;
    const Transform& b = o.m_Transform;
    return a.m_uState == b.m_uState && a.m_uJointFlags == b.m_uJointFlags && a.m_Rotation.x == b.m_Rotation.x &&
           a.m_Rotation.y == b.m_Rotation.y && a.m_Rotation.z == b.m_Rotation.z && a.m_vPosition == b.m_vPosition;
}

int QorVehicleBreakablesReplayable::Read(VirtualFile& file)
{
    uint8_t uKind = 0;
    int iStatus;
    if ((iStatus = file.Read(uKind)) != 0)
        return iStatus;
    // Everything is read into a local record that replaces this one only at the end. A failed read
    // therefore leaves the old sample untouched, though the file has already moved on.
    QorVehicleBreakablesReplayable read;
    read.m_uKind = uKind;
    if (uKind == kKindTransform) {
        float aPosition[3] = {0.f, 0.f, 0.f};
        int16_t aRotation[3] = {0, 0, 0};
        Transform& t = read.m_Transform;
        // The chain stops at the first non-zero status and returns it. The order matches Write: 12
        // bytes of position, 6 of rotation, then the two single bytes, 21 with the kind byte.
        if ((iStatus = file.Read32(aPosition, sizeof(aPosition))) != 0 ||
            (iStatus = file.Read16(aRotation, sizeof(aRotation))) != 0 || (iStatus = file.Read(t.m_uState)) != 0 ||
            (iStatus = file.Read(t.m_uJointFlags)) != 0)
            return iStatus;
        t.m_vPosition = Brenmor::Math::Vector3(aPosition[0], aPosition[1], aPosition[2]);
        t.m_Rotation = {aRotation[0], aRotation[1], aRotation[2]};
    } else {
        read.m_StateList = StateList();
        uint8_t uCount = 0;
        if ((iStatus = file.Read(uCount)) != 0)
            return iStatus;
        // clamp nothing: a longer list than the record holds is damage, not a shorter list
        if (uCount > kMaxStates) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorVehicleBreakablesReplayable::Read",
                       "QorVehicleBreakablesReplayable::Read : State list of %u values, more than the %u a record holds",
                       static_cast<unsigned>(uCount), static_cast<unsigned>(kMaxStates));
            return VirtualFile::kFailure;
        }
        if ((iStatus = file.Read8(read.m_StateList.m_aStates, uCount)) != 0)
            return iStatus;
        read.m_StateList.m_uCount = uCount;
    }
    *this = read;
    return 0;
}

int QorVehicleBreakablesReplayable::Write(VirtualFile& file) const
{
    int iStatus;
    // The kind byte goes first because Read needs it to know which layout follows. A failure later
    // on leaves the bytes already written in the file.
    if ((iStatus = file.Write(m_uKind)) != 0)
        return iStatus;
    if (!IsStateList()) {
        const Transform& t = m_Transform;
        const float aPosition[3] = {t.m_vPosition.x, t.m_vPosition.y, t.m_vPosition.z};
        const int16_t aRotation[3] = {t.m_Rotation.x, t.m_Rotation.y, t.m_Rotation.z};
        if ((iStatus = file.Write32(aPosition, sizeof(aPosition))) != 0 ||
            (iStatus = file.Write16(aRotation, sizeof(aRotation))) != 0 || (iStatus = file.Write(t.m_uState)) != 0)
            return iStatus;
        return file.Write(t.m_uJointFlags);
    }
    // a list is never longer than the record: AddState stops at kMaxStates
    const uint8_t uCount = m_StateList.m_uCount <= kMaxStates ? m_StateList.m_uCount : uint8_t(kMaxStates);
    if ((iStatus = file.Write(uCount)) != 0)
        return iStatus;
    return file.Write8(m_StateList.m_aStates, uCount);
}

Brenmor::Math::Quaternion QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp::Slerp(
    const Brenmor::Math::Quaternion& a, const Brenmor::Math::Quaternion& b, float f)
{
    const float d = a.Dot(b);
    // A quaternion and its negative are the same rotation. A negative dot product means b lies on
    // the far side, so its weight is negated to turn the short way.
    const float s = d < 0.f ? -1.f : 1.f;
    const float fAbs = std::fabs(d);
    float k1 = 1.f - f;
    float k2 = s * f;
    // Close to 1 the sine in the divisor goes to zero, and rounding may push the dot product above
    // 1, where acos gives NaN. Both cases take the blend below. Example for this branch: a dot
    // product of 0 and f = 0.5 give 0.7071 for both weights.
    if (fAbs < 0.99999f) {
        const float fTheta = std::acos(fAbs);
        const float fSin = std::sin(fTheta);
        k1 = std::sin((1.f - f) * fTheta) / fSin;
        k2 = s * std::sin(f * fTheta) / fSin;
        return Brenmor::Math::Quaternion(a.x * k1 + b.x * k2, a.y * k1 + b.y * k2, a.z * k1 + b.z * k2,
                                         a.w * k1 + b.w * k2);
    }
    // nearly the same rotation: a straight blend, normalised
    return Brenmor::Math::Quaternion(a.x * k1 + b.x * k2, a.y * k1 + b.y * k2, a.z * k1 + b.z * k2,
                                     a.w * k1 + b.w * k2)
        .Normalized();
}

void QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp::Interpolate(
    const QorVehicleBreakablesReplayable& s0, const QorVehicleBreakablesReplayable& s1,
    const QorVehicleBreakablesReplayable& s2, const QorVehicleBreakablesReplayable& s3, float t0, float t1, float t2,
    float t3, QorVehicleBreakablesReplayable* pOut, float f, float fDivisor) const
{
    using Brenmor::Math::Quaternion;
    using Brenmor::Math::Vector3;
    // The states are element types, which have no values in between, so the earlier list is kept
    // until the next sample takes over.
    if (s1.IsStateList()) {
        *pOut = s1;
        return;
    }
    const Vector3& p0 = s0.m_Transform.m_vPosition;
    const Vector3& p1 = s1.m_Transform.m_vPosition;
    const Vector3& p2 = s2.m_Transform.m_vPosition;
    const Vector3& p3 = s3.m_Transform.m_vPosition;
    // The limits are squared distances, 25 m and 50 m, which saves the square roots. A move of
    // (20, 15, 0) gives exactly 625 and is still interpolated.
    if ((p2 - p1).LengthSquared() > 625.f || (p2 - p0).LengthSquared() > 2500.f) {
        *pOut = s2; // the part jumped: no path in between
        return;
    }
    Vector3 position;
    // A jump after s2 would pull the curve towards a place the part has not reached yet, so this
    // stretch uses only p1 and p2.
    if ((p3 - p1).LengthSquared() > 2500.f) {
        position = p1 + (p2 - p1) * f;
    } else {
        Va2ScenePathDefaultInterpolation<Vector3>().Interpolate(p0, p1, p2, p3, t0, t1, t2, t3, &position, f, fDivisor);
    }
    // The packed rotations are expanded to full quaternions for the blend, and the result is
    // packed again to fit the record.
    Quaternion q1;
    q1 = s1.m_Transform.m_Rotation;
    Quaternion q2;
    q2 = s2.m_Transform.m_Rotation;
    *pOut = MakeTransform(position, Brenmor::Math::PackQuaternion16(Slerp(q1, q2, f)), s1.m_Transform.m_uState,
                          s1.m_Transform.m_uJointFlags);
}
