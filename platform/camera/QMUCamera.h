#pragma once
// The engine camera: a list of modes by name and a stack of entered modes; the top one
// drives the camera. Each frame Update runs the active mode, takes its matrix and lenses,
// and adds the shakes that are running. Shakes decay linearly to nothing over their
// duration; their motion is a fixed sum of sines, so runs are reproducible.
#include <memory>
#include <vector>

#include "platform/camera/QMUCameraMode.h"

class QMUCamera {
public:
    static constexpr int kMaxCameras = 4;

    QMUCamera() = default;
    ~QMUCamera();
    QMUCamera(const QMUCamera&) = delete;
    QMUCamera& operator=(const QMUCamera&) = delete;

    // The engine's cameras (0 is the main one), made on first use.
    static QMUCamera* GetInstance(int iIndex = 0);
    // Drops every camera (tests, shutdown); modes still added are detached first.
    static void ResetInstances();
    // Updates every camera made so far.
    static void UpdateAll(float fSeconds);
    // Stops the shakes of every camera (the engine's ClearAllShakes).
    static void ClearAllShakes();

    // Adds a mode under its name (the camera does not own it). 0, or 0x10000 for a null
    // mode, a mode added to another camera or a name already used by another mode.
    int AddMode(QMUCameraMode* pMode);
    // Exits the mode when entered and forgets it. 0 or 0x10000.
    int RemoveMode(QMUCameraMode* pMode);
    int RemoveMode(const Brenmor::StringId& name);
    QMUCameraMode* GetMode(const Brenmor::StringId& name) const;
    size_t GetModeCount() const { return m_aModes.size(); }

    // Pushes an added mode: PreEnter on it, Overrided on the mode below, Enter on it. A mode
    // already entered moves to the top (no new Enter when it already is the top). 0 or
    // 0x10000 for a mode not added.
    int EnterMode(QMUCameraMode* pMode);
    int EnterMode(const Brenmor::StringId& name);
    // Takes an entered mode off (PreExit, Exit); the mode below, if any, drives again.
    int ExitMode(QMUCameraMode* pMode);
    int ExitMode(const Brenmor::StringId& name);
    QMUCameraMode* GetActiveMode() const { return m_aStack.empty() ? nullptr : m_aStack.back(); }
    bool IsModeEntered(const QMUCameraMode* pMode) const;

    // Runs the active mode, then takes its matrix and lenses and applies the shakes.
    void Update(float fSeconds);

    // Current camera to world matrix, shakes included, and lenses (rad, m).
    const Brenmor::Math::Matrix34& GetMatrix() const { return m_matrix; }
    const Brenmor::Math::Matrix34& GetGfxMatrix() const { return m_matrix; }
    float GetFov() const { return m_fFov; }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    // Places the camera when no mode drives it.
    void SetMatrix(const Brenmor::Math::Matrix34& matrix) { m_baseMatrix = m_matrix = matrix; }
    void SetFov(float fFov) { m_fFov = fFov; }

    // Shakes: fAmplitude in m (position) and rad (rotation), fDuration in s.
    void AddSmoothShake(float fAmplitude, float fDuration, bool bPosition, bool bRotation);
    // Colour-channel split of the picture, fAmplitude in screen fractions.
    void AddRGBShift(float fAmplitude, float fDuration);
    void ClearShakes();
    // Sum of the running shakes' current amplitudes.
    float GetShakeAmplitude() const;
    float GetRGBShiftAmplitude() const;
    size_t GetShakeCount() const { return m_aShakes.size(); }
    // Offset the shakes add to the translation this frame.
    const Brenmor::Math::Vector3& GetShakeOffset() const { return m_shakeOffset; }

private:
    struct Shake {
        float fAmplitude;
        float fDuration;
        float fElapsed = 0.f;
        bool bPosition;
        bool bRotation;
        bool bRGB;
        float Current() const;
    };
    void Detach(QMUCameraMode* pMode);
    friend class QMUCameraMode;

    std::vector<QMUCameraMode*> m_aModes;  // added, in adding order
    std::vector<QMUCameraMode*> m_aStack;  // entered, active last
    std::vector<Shake> m_aShakes;
    Brenmor::Math::Matrix34 m_baseMatrix;
    Brenmor::Math::Matrix34 m_matrix;
    Brenmor::Math::Vector3 m_shakeOffset;
    float m_fFov = 1.0471976f;
    float m_fNear = 0.1f;
    float m_fFar = 10000.f;
    float m_fShakeTime = 0.f;  // s, drives the shake motion
};
