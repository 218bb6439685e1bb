#pragma once
// A camera mode: one way of placing the engine camera (follow, cockpit, menu, fixed...).
// A mode is known to a camera by its name (QMUCamera::AddMode); entering it makes it
// drive the camera, which reads the mode's matrix and lenses every frame. Virtual
// operations, in order: destructor, PreEnter, Enter, Overrided, PreExit, Exit, Update,
// FillListener, CenterView, GetMode, Reset.
#include "platform/core/StringId.h"
#include "platform/math/Matrix34.h"

class QMUCamera;

class QMUCameraMode {
public:
    explicit QMUCameraMode(const char* pName);
    QMUCameraMode(const QMUCameraMode&) = delete;
    QMUCameraMode& operator=(const QMUCameraMode&) = delete;
    // A mode that goes away leaves the camera it was added to.
    virtual ~QMUCameraMode();

    // Before the mode is pushed (the previous mode is still active).
    virtual void PreEnter(QMUCamera* pCamera) {}
    // The mode is now the camera's active mode.
    virtual void Enter(QMUCamera* pCamera) {}
    // Another mode was entered over this one; this one stays entered underneath.
    virtual void Overrided(QMUCamera* pCamera) {}
    // Before the mode is taken off the camera.
    virtual void PreExit(QMUCamera* pCamera) {}
    // The mode no longer drives the camera.
    virtual void Exit(QMUCamera* pCamera) {}
    // Once per frame while active; fSeconds is the frame's game time step.
    virtual void Update(QMUCamera* pCamera, float fSeconds) {}
    // Writes where the 3D sound listener stands (by default the mode's matrix).
    virtual void FillListener(Brenmor::Math::Matrix34& listener) const { listener = m_matrix; }
    // Turns a free view back to its rest direction.
    virtual void CenterView() {}
    // The mode's name.
    virtual Brenmor::StringId GetMode() const { return m_name; }
    // Back to the state after construction (before a new enter).
    virtual void Reset() {}

    const Brenmor::StringId& GetName() const { return m_name; }
    QMUCamera* GetCamera() const { return m_pCamera; }

    // Lenses and placement the camera reads while the mode is active.
    Brenmor::Math::Matrix34 m_matrix;  // camera to world
    float m_fFov = 1.0471976f;         // rad, vertical field of view (60 degrees)
    float m_fNear = 0.1f;              // m
    float m_fFar = 10000.f;            // m
    float m_fFrontFov = 1.0471976f;    // rad, front render pass
    float m_fFrontNear = 0.05f;        // m
    float m_fFrontFar = 10.f;          // m
    bool m_bFrontPassEnabled = false;
    float m_fAspectRatio = 16.f / 9.f; // width / height, read only for modes
    float m_fBlend = 0.f;              // 0..1, how the engine blends the mode's first picture in (its own effect)
    uint8_t m_bFlag0 = 0;              // engine flag bytes; their meaning belongs to the modes using them
    uint8_t m_bFlag1 = 0;

private:
    friend class QMUCamera;
    Brenmor::StringId m_name;
    QMUCamera* m_pCamera = nullptr;  // the camera the mode was added to
};
