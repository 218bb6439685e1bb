#include "runtime/racing/showroom/Va2ShowroomOrbitCamMode.h"

#include <algorithm>

namespace {

// Within [fMin, fMax], NaN giving fMin.
float Limit(float f, float fMin, float fMax)
{
    if (!(f > fMin))
        return fMin;
    return f < fMax ? f : fMax;
}

} // namespace

Va2ShowroomOrbitCamMode::Va2ShowroomOrbitCamMode() : QMUCameraMode(kModeName)
{
    m_fFov = 0.78539819f; // rad
    m_fNear = 0.1f;
    m_fFar = 10000.f;
    m_bFlag0 = 1;
    m_bFlag1 = 1;
}

void Va2ShowroomOrbitCamMode::SetSphericalPosition(const Brenmor::Math::Vector3& v)
{
    m_fRadius = Limit(v.x, m_fMinRadius, m_fMaxRadius);
    m_fAzimuth = v.y;
    m_fElevation = Limit(v.z, m_fMinVerticalAngle, m_fMaxVerticalAngle);
}

void Va2ShowroomOrbitCamMode::SetMaxVerticalAngle(float f)
{
    m_fMaxVerticalAngle = f > m_fMinVerticalAngle ? std::min(f, kVerticalAngleLimit) : m_fMinVerticalAngle;
}

void Va2ShowroomOrbitCamMode::SetMinVerticalAngle(float f)
{
    m_fMinVerticalAngle = f > -kVerticalAngleLimit ? std::min(f, m_fMaxVerticalAngle) : -kVerticalAngleLimit;
}

void Va2ShowroomOrbitCamMode::SetMaxRadius(float f)
{
    m_fMaxRadius = f > m_fMinRadius ? f : m_fMinRadius;
}

void Va2ShowroomOrbitCamMode::SetMinRadius(float f)
{
    m_fMinRadius = f > kMinRadiusLimit ? std::min(f, m_fMaxRadius) : kMinRadiusLimit;
}
