/*
 * Keeps a small fixed set of cameras, each steered by the top of a stack of modes it does not own.
 * A mode has to be added before it can be entered, and its m_pCamera pointer records where:
 * AddMode sets it, EnterMode and RemoveMode check it, Detach clears it. Update runs the top mode,
 * copies its matrix and lenses, ages the shakes and lays their motion over a copy of the base
 * matrix, so shaking does not build up in the pose.
 */
#include "platform/camera/QMUCamera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/Log.h"

namespace {

// A function-local static is built on the first call, so use during static initialization of
// another file finds it ready.
std::array<std::unique_ptr<QMUCamera>, QMUCamera::kMaxCameras>& Cameras()
{
    static std::array<std::unique_ptr<QMUCamera>, QMUCamera::kMaxCameras> s_apCameras;
    return s_apCameras;
}

} // namespace

QMUCamera::~QMUCamera()
{
    // Modes outlive the camera in some owners' teardown; they must not point at it.
    for (QMUCameraMode* pMode : m_aModes)
        pMode->m_pCamera = nullptr;
}

QMUCamera* QMUCamera::GetInstance(int iIndex)
{
    if (iIndex < 0 || iIndex >= kMaxCameras)
        return nullptr;
    std::unique_ptr<QMUCamera>& pCamera = Cameras()[iIndex];
    if (!pCamera)
        pCamera = std::make_unique<QMUCamera>();
    return pCamera.get();
}

// Pointers taken from GetInstance earlier dangle after this; the next call makes a fresh camera.
void QMUCamera::ResetInstances()
{
    for (std::unique_ptr<QMUCamera>& pCamera : Cameras())
        pCamera.reset();
}

void QMUCamera::UpdateAll(float fSeconds)
{
    for (std::unique_ptr<QMUCamera>& pCamera : Cameras()) {
        if (pCamera)
            pCamera->Update(fSeconds);
    }
}

void QMUCamera::ClearAllShakes()
{
    for (std::unique_ptr<QMUCamera>& pCamera : Cameras()) {
        if (pCamera)
            pCamera->ClearShakes();
    }
}

// --- modes ------------------------------------------------------------------------------------

int QMUCamera::AddMode(QMUCameraMode* pMode)
{
    if (!pMode || (pMode->m_pCamera && pMode->m_pCamera != this))
        return 0x10000;
    // Adding again succeeds without a second list entry.
    if (pMode->m_pCamera == this)
        return 0;
    // Names must stay unique because GetMode returns the first match.
    if (QMUCameraMode* pOther = GetMode(pMode->GetName()); pOther && pOther != pMode) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QMUCamera::AddMode", "A camera mode named %s is already added",
                   pMode->GetName().c_str());
        return 0x10000;
    }
    m_aModes.push_back(pMode);
    pMode->m_pCamera = this;
    return 0;
}

int QMUCamera::RemoveMode(QMUCameraMode* pMode)
{
    if (!pMode || pMode->m_pCamera != this)
        return 0x10000;
    // Exits before detaching, so PreExit and Exit run while the mode is still added.
    if (IsModeEntered(pMode))
        ExitMode(pMode);
    Detach(pMode);
    return 0;
}

// An unknown name becomes a null mode, which the pointer overload answers with 0x10000; entering
// and exiting by name work likewise.
int QMUCamera::RemoveMode(const Brenmor::StringId& name) { return RemoveMode(GetMode(name)); }

void QMUCamera::Detach(QMUCameraMode* pMode)
{
    m_aModes.erase(std::remove(m_aModes.begin(), m_aModes.end(), pMode), m_aModes.end());
    m_aStack.erase(std::remove(m_aStack.begin(), m_aStack.end(), pMode), m_aStack.end());
    pMode->m_pCamera = nullptr;
}

QMUCameraMode* QMUCamera::GetMode(const Brenmor::StringId& name) const
{
    for (QMUCameraMode* pMode : m_aModes) {
        if (pMode->GetName() == name)
            return pMode;
    }
    return nullptr;
}

bool QMUCamera::IsModeEntered(const QMUCameraMode* pMode) const
{
    return std::find(m_aStack.begin(), m_aStack.end(), pMode) != m_aStack.end();
}

int QMUCamera::EnterMode(QMUCameraMode* pMode)
{
    if (!pMode || pMode->m_pCamera != this)
        return 0x10000;
    if (GetActiveMode() == pMode)
        return 0;
    // PreEnter runs while the old stack is still in place.
    pMode->PreEnter(this);
    if (pMode->m_pCamera != this) // PreEnter removed it
        return 0x10000;
    // Dropping the old place first keeps a mode on the stack at most once: entering A on A, B, C
    // gives B, C, A, and C is told it was overridden.
    m_aStack.erase(std::remove(m_aStack.begin(), m_aStack.end(), pMode), m_aStack.end());
    if (QMUCameraMode* pBelow = GetActiveMode())
        pBelow->Overrided(this);
    m_aStack.push_back(pMode);
    pMode->Enter(this);
    return 0;
}

int QMUCamera::EnterMode(const Brenmor::StringId& name) { return EnterMode(GetMode(name)); }

int QMUCamera::ExitMode(QMUCameraMode* pMode)
{
    if (!pMode || !IsModeEntered(pMode))
        return 0x10000;
    // PreExit sees the mode still on the stack, Exit sees it gone. The mode below gets no call; it
    // simply drives from the next Update.
    pMode->PreExit(this);
    m_aStack.erase(std::remove(m_aStack.begin(), m_aStack.end(), pMode), m_aStack.end());
    pMode->Exit(this);
    return 0;
}

int QMUCamera::ExitMode(const Brenmor::StringId& name) { return ExitMode(GetMode(name)); }

// --- frame -------------------------------------------------------------------------------------

void QMUCamera::Update(float fSeconds)
{
    // With an empty stack the last base matrix and lenses stay, so values from SetMatrix and
    // SetFov hold until a mode drives.
    if (QMUCameraMode* pMode = GetActiveMode()) {
        pMode->Update(this, fSeconds);
        if (QMUCameraMode* pActive = GetActiveMode()) { // Update may have changed the stack
            m_baseMatrix = pActive->m_matrix;
            m_fFov = pActive->m_fFov;
            m_fNear = pActive->m_fNear;
            m_fFar = pActive->m_fFar;
        }
    }

    // Ageing and erasing come before summing, so a 0.2 s shake met by a 0.25 s step ends without
    // moving the camera.
    for (Shake& shake : m_aShakes)
        shake.fElapsed += fSeconds;
    m_aShakes.erase(std::remove_if(m_aShakes.begin(), m_aShakes.end(),
                                   [](const Shake& shake) { return shake.fElapsed >= shake.fDuration; }),
                    m_aShakes.end());
    m_fShakeTime += fSeconds;

    float fPosition = 0.f, fRotation = 0.f;
    for (const Shake& shake : m_aShakes) {
        if (shake.bRGB)
            continue;
        if (shake.bPosition)
            fPosition += shake.Current();
        if (shake.bRotation)
            fRotation += shake.Current();
    }
    // Incommensurate frequencies (Hz) so the motion does not look periodic.
    const float t = m_fShakeTime * 6.2831853f;
    // The phase offsets keep the axes from starting together. Each axis stays within plus or minus
    // fPosition, the sum of the running position shakes.
    m_shakeOffset = Brenmor::Math::Vector3(std::sin(t * 13.f), std::sin(t * 17.f + 1.f), std::sin(t * 11.f + 2.f)) *
                    fPosition;
    m_matrix = m_baseMatrix;
    m_matrix.translation += m_shakeOffset;
    if (fRotation > 0.f) {
        const float fPitch = fRotation * std::sin(t * 19.f + 0.5f);
        const float fYaw = fRotation * std::sin(t * 23.f + 1.5f);
        // Built from the axes before they change; turning all three by the same rotation keeps
        // them at right angles. The translation is not turned.
        const auto q = Brenmor::Math::Quaternion::FromAngleAxis(fYaw, m_matrix.zAxis) *
                       Brenmor::Math::Quaternion::FromAngleAxis(fPitch, m_matrix.xAxis);
        m_matrix.xAxis = q.Rotate(m_matrix.xAxis);
        m_matrix.yAxis = q.Rotate(m_matrix.yAxis);
        m_matrix.zAxis = q.Rotate(m_matrix.zAxis);
    }
}

// --- shakes ------------------------------------------------------------------------------------

float QMUCamera::Shake::Current() const
{
    // Example: amplitude 0.2 over 2 s has 0.2 * (1 - 0.25) = 0.15 left after 0.5 s.
    return fDuration > 0.f ? fAmplitude * std::max(0.f, 1.f - fElapsed / fDuration) : 0.f;
}

void QMUCamera::AddSmoothShake(float fAmplitude, float fDuration, bool bPosition, bool bRotation)
{
    // NaN passes the <= tests, so isfinite is needed to catch it; an infinite duration would keep
    // the shake from running out.
    if (fAmplitude <= 0.f || fDuration <= 0.f || !std::isfinite(fAmplitude) || !std::isfinite(fDuration))
        return;
    m_aShakes.push_back(Shake{fAmplitude, fDuration, 0.f, bPosition, bRotation, false});
}

void QMUCamera::AddRGBShift(float fAmplitude, float fDuration)
{
    if (fAmplitude <= 0.f || fDuration <= 0.f || !std::isfinite(fAmplitude) || !std::isfinite(fDuration))
        return;
    // With both motion flags off, Update ages this entry but does not move the camera by it.
    m_aShakes.push_back(Shake{fAmplitude, fDuration, 0.f, false, false, true});
}

void QMUCamera::ClearShakes()
{
    m_aShakes.clear();
    m_shakeOffset = Brenmor::Math::Vector3();
    // Restores the unshaken pose at once, without waiting for the next Update.
    m_matrix = m_baseMatrix;
}

// A shake that moves both position and rotation counts once.
float QMUCamera::GetShakeAmplitude() const
{
    float fSum = 0.f;
    for (const Shake& shake : m_aShakes) {
        if (!shake.bRGB)
            fSum += shake.Current();
    }
    return fSum;
}

float QMUCamera::GetRGBShiftAmplitude() const
{
    float fSum = 0.f;
    for (const Shake& shake : m_aShakes) {
        if (shake.bRGB)
            fSum += shake.Current();
    }
    return fSum;
}
