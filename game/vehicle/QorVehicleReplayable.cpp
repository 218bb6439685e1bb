#include "game/vehicle/QorVehicleReplayable.h"

#include "game/app/QorGameEngine.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUFadeToColor.h"

#include <algorithm>
#include <cmath>

using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

namespace {

bool IsFiniteHalf(Brenmor::Math::Half h)
{
    return (h & 0x7C00u) != 0x7C00u; // all exponent bits set: infinity or not a number
}

Quaternion Scaled(const Quaternion& q, float f)
{
    return {q.x * f, q.y * f, q.z * f, q.w * f};
}

Quaternion Negated(const Quaternion& q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}

// q or -q, whichever lies in the hemisphere of the reference.
Quaternion InHemisphereOf(const Quaternion& q, const Quaternion& reference)
{
    return q.Dot(reference) < 0.f ? Negated(q) : q;
}

// Logarithm of a unit quaternion: the pure quaternion of half its rotation angle.
Quaternion Log(const Quaternion& q)
{
    const float fSin = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (fSin < 1e-7f)
        return {0.f, 0.f, 0.f, 0.f};
    const float fScale = std::atan2(fSin, q.w) / fSin;
    return {q.x * fScale, q.y * fScale, q.z * fScale, 0.f};
}

// Exponential of a pure quaternion (w ignored).
Quaternion Exp(const Quaternion& q)
{
    const float fAngle = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (fAngle < 1e-7f)
        return {q.x, q.y, q.z, 1.f};
    const float fScale = std::sin(fAngle) / fAngle;
    return {q.x * fScale, q.y * fScale, q.z * fScale, std::cos(fAngle)};
}

// The fade times of a respawn (the first two of the game's fade times); none without the game.
void RespawnFadeTimes(float& fFade, float& fBlack)
{
    fFade = 0.f;
    fBlack = 0.f;
    if (const auto* pEngine = dynamic_cast<const QorGameEngine*>(Brenmor::Game::GameEngine::s_pInstance)) {
        fFade = pEngine->m_fFadeRespawn;
        fBlack = pEngine->m_fBlackFadeRespawn;
    }
}

} // namespace

int QorVehicleReplayable::Read(Brenmor::Core::VirtualFile& file)
{
    float aFloats[7] = {};
    uint16_t aWords[2] = {};
    if (int iStatus = file.Read32(aFloats, sizeof(aFloats)))
        return iStatus; // a cut record changes nothing
    if (int iStatus = file.Read16(aWords, sizeof(aWords)))
        return iStatus;
    for (float f : aFloats) {
        if (!std::isfinite(f))
            return 0x10000;
    }
    if (!IsFiniteHalf(aWords[0]) || !IsFiniteHalf(aWords[1]))
        return 0x10000;
    m_vPosition = Vector3(aFloats[0], aFloats[1], aFloats[2]);
    m_qRotation = Quaternion(aFloats[3], aFloats[4], aFloats[5], aFloats[6]);
    m_hDirt = aWords[0];
    m_hDamage = aWords[1];
    return 0;
}

int QorVehicleReplayable::Write(Brenmor::Core::VirtualFile& file) const
{
    const float aFloats[7] = {m_vPosition.x, m_vPosition.y, m_vPosition.z, m_qRotation.x,
                              m_qRotation.y, m_qRotation.z, m_qRotation.w};
    const uint16_t aWords[2] = {m_hDirt, m_hDamage};
    if (int iStatus = file.Write32(aFloats, sizeof(aFloats)))
        return iStatus;
    return file.Write16(aWords, sizeof(aWords));
}

Quaternion QorVehicleReplayable::QorVehicleReplayableInterp::Slerp(const Quaternion& a, const Quaternion& b, float f)
{
    const Quaternion qA = a.Normalized();
    Quaternion qB = InHemisphereOf(b.Normalized(), qA);
    const float fCos = std::min(qA.Dot(qB), 1.f);
    float fWeightA = 1.f - f;
    float fWeightB = f;
    // nearly the same rotation: the arc is a straight line and sin(angle) would vanish
    if (fCos < 0.9995f) {
        const float fAngle = std::acos(fCos);
        const float fSin = std::sin(fAngle);
        fWeightA = std::sin((1.f - f) * fAngle) / fSin;
        fWeightB = std::sin(f * fAngle) / fSin;
    }
    const Quaternion q(qA.x * fWeightA + qB.x * fWeightB, qA.y * fWeightA + qB.y * fWeightB,
                       qA.z * fWeightA + qB.z * fWeightB, qA.w * fWeightA + qB.w * fWeightB);
    return q.Normalized();
}

Quaternion QorVehicleReplayable::QorVehicleReplayableInterp::QuadranglePoint(const Quaternion& qPrev,
                                                                              const Quaternion& q,
                                                                              const Quaternion& qNext)
{
    const Quaternion qCentre = q.Normalized();
    const Quaternion qInverse = qCentre.Conjugate();
    const Quaternion lNext = Log(qInverse * InHemisphereOf(qNext.Normalized(), qCentre));
    const Quaternion lPrev = Log(qInverse * InHemisphereOf(qPrev.Normalized(), qCentre));
    const Quaternion sum(lNext.x + lPrev.x, lNext.y + lPrev.y, lNext.z + lPrev.z, 0.f);
    return (qCentre * Exp(Scaled(sum, -0.25f))).Normalized();
}

Quaternion QorVehicleReplayable::QorVehicleReplayableInterp::Squad(const Quaternion& q1, const Quaternion& q2,
                                                                    const Quaternion& a1, const Quaternion& a2, float f)
{
    return Slerp(Slerp(q1, q2, f), Slerp(a1, a2, f), 2.f * f * (1.f - f));
}

void QorVehicleReplayable::QorVehicleReplayableInterp::Interpolate(
    const QorVehicleReplayable& s0, const QorVehicleReplayable& s1, const QorVehicleReplayable& s2,
    const QorVehicleReplayable& s3, float t0, float t1, float t2, float t3, QorVehicleReplayable* pOut, float f,
    float fDivisor) const
{
    const float d02 = (s2.m_vPosition - s0.m_vPosition).LengthSquared();
    const float d12 = (s2.m_vPosition - s1.m_vPosition).LengthSquared();
    const float d13 = (s3.m_vPosition - s1.m_vPosition).LengthSquared();

    // A teleport (respawn, restart) in the recording: show the later pose, never a slide.
    if (d12 > kJumpNextSq || d02 > kJumpSpanSq) {
        *pOut = s2;
        // a ghost snaps silently; the player's car hides the snap behind one fade
        if (m_pVehicle && !m_pVehicle->m_bGhost && !QMUFadeToColor::IsActive()) {
            float fFade = 0.f;
            float fBlack = 0.f;
            RespawnFadeTimes(fFade, fBlack);
            QMUFadeToColor::Activate(QMUFadeToColor::FADE_FROM_COLOR, fFade, fBlack,
                                     Brenmor::Math::Color(0.f, 0.f, 0.f), 0, true);
            m_pVehicle->m_bReplayJump = true;
        }
        return;
    }

    // The second next sample is far away: its tangent would bend the path, so go straight.
    if (d13 > kGapSq) {
        *pOut = s1 + (s2 - s1) * f;
        pOut->m_qRotation = Slerp(s1.m_qRotation, s2.m_qRotation, f);
        return;
    }

    Va2ScenePathDefaultInterpolation<QorVehicleReplayable>().Interpolate(s0, s1, s2, s3, t0, t1, t2, t3, pOut, f,
                                                                         fDivisor);
    const Quaternion q1 = s1.m_qRotation.Normalized();
    const Quaternion q2 = s2.m_qRotation.Normalized(); // every slerp takes the short arc whatever its sign
    const Quaternion a1 = QuadranglePoint(s0.m_qRotation, q1, q2);
    const Quaternion a2 = QuadranglePoint(q1, q2, s3.m_qRotation);
    pOut->m_qRotation = Squad(q1, q2, a1, a2, f);
}
