#pragma once
// The showroom's orbit camera: circles a pivot point, turning by itself while
// auto-rotating, turned, tilted and zoomed by the player while interactive. Angles are in
// degrees except the field of view (radians, the camera mode's own).
#include <cstdint>

#include "platform/camera/QMUCameraMode.h"
#include "platform/math/Vector.h"

class Va2ShowroomOrbitCamMode : public QMUCameraMode {
public:
    static constexpr const char* kModeName = "Va2ShowroomOrbitCamMode";
    static constexpr float kVerticalAngleLimit = 89.f; // degrees
    static constexpr float kMinRadiusLimit = 0.1f;     // m

    // Field of view 45 degrees, near 0.1 m, far 10000 m, both mode flags on.
    Va2ShowroomOrbitCamMode();
    ~Va2ShowroomOrbitCamMode() override = default;

    // Input events the mode reads (axes and buttons of the engine input configuration).
    static constexpr uint32_t kEventToggleState = 43;
    static constexpr uint32_t kEventTimeModifier = 74; // held: the buttons set the time of day instead
    static constexpr uint32_t kEventTurnLeft = 28, kEventTurnRight = 29;
    static constexpr uint32_t kEventTiltUp = 26, kEventTiltDown = 27;
    static constexpr uint32_t kEventZoomIn = 6, kEventZoomOut = 7;
    static constexpr uint32_t kEventMouseX = 0x80000027u, kEventMouseY = 0x80000028u;

    // Per frame while active: state toggle, auto-rotation, stick, mouse and zoom, then the
    // look-at matrix from the new spherical position.
    void Update(QMUCamera* pCamera, float fSeconds) override;
    // One frame of turning and zooming from the given inputs (stick axes up to 32767).
    void Step(float fSeconds, int32_t iH, int32_t iV, int32_t iZ, int32_t iMouseX, int32_t iMouseY);
    // The camera at the spherical position round the world origin, looking at the pivot.
    void UpdateMatrix();

    // (radius, azimuth, elevation): the radius kept within [min, max radius], the elevation
    // within [min, max vertical angle].
    void SetSphericalPosition(const Brenmor::Math::Vector3& v);
    Brenmor::Math::Vector3 GetSphericalPosition() const { return {m_fRadius, m_fAzimuth, m_fElevation}; }
    // Not above the minimum: the minimum; otherwise at most 89.
    void SetMaxVerticalAngle(float f);
    // Not above -89: -89; otherwise at most the maximum.
    void SetMinVerticalAngle(float f);
    // At least the minimum radius.
    void SetMaxRadius(float f);
    // Not above 0.1: 0.1; otherwise at most the maximum radius.
    void SetMinRadius(float f);

    int32_t m_iState = 1;               // 0 auto-rotating, 1 interactive
    float m_fRotationSpeed = 10.f;      // degrees per second while auto-rotating
    float m_fRotationSensitivity = 0.1f; // 0..1
    float m_fMaxVerticalAngle = 60.f;   // degrees, at most 89
    float m_fMinVerticalAngle = -60.f;  // degrees, at least -89
    float m_fZoomSpeed = 1.f;           // recomputed each update from the radius
    float m_fZoomSensitivity = 1.f;     // 0.01..10
    bool m_bVerticalInversion = false;
    bool m_bHorizontalInversion = false;
    float m_fMinRadius = 0.1f;          // m, at least 0.1
    float m_fMaxRadius = 200.f;         // m, at least the min radius
    Brenmor::Math::Vector3 m_vPivot;    // world
    float m_fAzimuth = -60.f;           // degrees
    float m_fElevation = 10.f;          // degrees
    float m_fRadius = 5.f;              // m
    float m_fHorizontalRamp = 0.f;      // -1..1
    float m_fVerticalRamp = 0.f;        // -1..1
};
