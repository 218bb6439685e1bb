/*
 * Computes the view matrix of a camera held in spherical coordinates: radius, azimuth and
 * elevation, with the angles in degrees. Update turns input states into signed axes and passes
 * them to Step, which moves the coordinates within their limits and calls UpdateMatrix. The limit
 * setters keep each minimum at or below its maximum, which Limit relies on.
 */
#include "runtime/racing/showroom/Va2ShowroomOrbitCamMode.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/CameraComponents.h"
#include "platform/input/InputManager.h"

namespace {

// Within [fMin, fMax], NaN giving fMin.
float Limit(float f, float fMin, float fMax)
{
    // Negated so that NaN lands here; with f <= fMin it would fall through and come out as fMax.
    if (!(f > fMin))
        return fMin;
    return f < fMax ? f : fMax;
}

} // namespace

Va2ShowroomOrbitCamMode::Va2ShowroomOrbitCamMode() : QMUCameraMode(kModeName)
{
    // 45 degrees.
    m_fFov = 0.78539819f; // rad
    m_fNear = 0.1f;
    m_fFar = 10000.f;
    m_bFlag0 = 1;
    m_bFlag1 = 1;
    UpdateMatrix();
}

void Va2ShowroomOrbitCamMode::SetSphericalPosition(const Brenmor::Math::Vector3& v)
{
    // Limited by the bounds in force now, so set the bounds first. The matrix is not rebuilt until
    // the next Step.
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
    // Capped by the current maximum: to move a range of 2 to 10 up to 20 to 30, raise the maximum
    // first, or the minimum stops at 10.
    m_fMinRadius = f > kMinRadiusLimit ? std::min(f, m_fMaxRadius) : kMinRadiusLimit;
}

void Va2ShowroomOrbitCamMode::Update(QMUCamera* pCamera, float fSeconds)
{
    Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    // Without input Step is not reached, so even the automatic rotation stands still.
    if (!pInput)
        return;
    auto state = [pInput](uint32_t uEvent) { return pInput->GetEventState(uEvent, -1); };
    // the toggle answers the press, so that holding the button does not flip it every frame
    if (pInput->IsEventPressed(kEventToggleState) && state(kEventTimeModifier) == 0)
        m_iState = m_iState == 0 ? 1 : 0;
    // Opposite directions are subtracted, so holding both equally cancels out.
    Step(fSeconds, state(kEventTurnRight) - state(kEventTurnLeft), state(kEventTiltUp) - state(kEventTiltDown),
         state(kEventZoomOut) - state(kEventZoomIn), state(kEventMouseX), state(kEventMouseY));
}

namespace {

float Ramp(float fRamp, int32_t iAxis)
{
    if (iAxis == 0)
        return 0.f;
    // A full axis of 32767 adds 0.0625 per call, reaching 1 after 16 calls; releasing it drops the
    // ramp to 0 at once.
    return Limit(fRamp + static_cast<float>(iAxis) / 32767.f * 0.0625f, -1.f, 1.f);
}

// The stick's turn, replaced by the mouse's when the mouse moved further.
float TurnInput(int32_t iAxis, float fRamp, int32_t iMouse)
{
    const float f = static_cast<float>(iAxis) * std::fabs(fRamp);
    // With the axis at 32767 and a ramp of 0.0625, f is about 2047.9 and truncates to 2047, so a
    // mouse value of 2048 or -2048 wins.
    if (std::trunc(std::fabs(f)) < std::fabs(static_cast<float>(iMouse)))
        return static_cast<float>(iMouse);
    return f;
}

} // namespace

void Va2ShowroomOrbitCamMode::Step(float fSeconds, int32_t iH, int32_t iV, int32_t iZ, int32_t iMouseX,
                                   int32_t iMouseY)
{
    // State 0 rotates by itself and still takes the input below; state 1 takes input only.
    if (m_iState == 0)
        m_fAzimuth += fSeconds * m_fRotationSpeed;
    else if (m_iState != 1)
        return;

    m_fHorizontalRamp = Ramp(m_fHorizontalRamp, iH);
    m_fVerticalRamp = Ramp(m_fVerticalRamp, iV);
    const float fX = TurnInput(iH, m_fHorizontalRamp, iMouseX);
    const float fY = TurnInput(iV, m_fVerticalRamp, iMouseY);

    const float k = fSeconds * 0.01f;
    // At sensitivity 1, a full axis and full ramp turn about 328 degrees per second.
    m_fAzimuth += k * m_fRotationSensitivity * fX * (m_bHorizontalInversion ? -1.f : 1.f);
    m_fElevation = Limit(m_fElevation + k * m_fRotationSensitivity * fY * (m_bVerticalInversion ? -1.f : 1.f),
                         m_fMinVerticalAngle, m_fMaxVerticalAngle);
    const float fZoom = static_cast<float>(std::clamp(iZ, -1, 1));
    m_fRadius = Limit(m_fRadius + k * fZoom * m_fZoomSpeed * m_fZoomSensitivity, m_fMinRadius, m_fMaxRadius);
    // Taken from the limited radius for the next step, so zooming slows close in: radius 2 gives
    // 10, radius 10 gives 250, and the cap applies from about 44.7.
    m_fZoomSpeed = std::min(2.5f * m_fRadius * m_fRadius, 5000.f);
    UpdateMatrix();
}

void Va2ShowroomOrbitCamMode::UpdateMatrix()
{
    constexpr float kDegToRad = 0.017453293f;
    const float fAzimuth = m_fAzimuth * kDegToRad;
    const float fElevation = m_fElevation * kDegToRad;
    // Z is the height: azimuth 0, elevation 0 and radius 5 give (5, 0, 0).
    const Brenmor::Math::Vector3 position(std::cos(fAzimuth) * std::cos(fElevation) * m_fRadius,
                                          std::sin(fAzimuth) * std::cos(fElevation) * m_fRadius,
                                          std::sin(fElevation) * m_fRadius);
    m_matrix = MakeCameraLookAt(position, m_vPivot);
}
