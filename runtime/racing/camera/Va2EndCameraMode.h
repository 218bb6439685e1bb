#pragma once
// Va2EndCameraMode: once the race is over, the level's fixed camera "EndCam" watches the
// car in slow motion for a look time on the engine clock, then asks the race to show its
// results; the slowed time factor is given back exactly once, at the end of the look or
// when the mode is left early.
// Va2FallCameraMode: stays where the camera was and keeps looking at the car.
#include <cstdint>

#include "runtime/racing/camera/Va2CameraMode.h"

class QMUCameraFixed;

class Va2EndCameraMode : public Va2CameraMode {
public:
    static constexpr float kLookTime = 3.5f;        // s on the engine clock
    static constexpr float kSlowMotionFactor = 0.25f; // 1 in a network session

    explicit Va2EndCameraMode(Va2CameraModeMgr* pManager);
    ~Va2EndCameraMode() override;

    void Enter(QMUCamera* pCamera) override;
    void Exit(QMUCamera* pCamera) override;
    void Update(QMUCamera* pCamera, float fSeconds) override;

    // The level has an "EndCam" fixed camera; without one the mode does nothing.
    bool HasEndCamera() const { return GetFixedCamera() != nullptr; }
    bool IsDone() const { return m_bDone; }
    // A slowed time factor of this mode is on the game context's stack.
    bool HasPushedTimeFactor() const { return m_bPushed; }
    float GetCarHeight() const { return m_fCarHeight; }
    float GetElapsed() const { return m_fElapsed; }
    float GetSlowMotionFactor() const { return m_fSlowMotionFactor; }
    float GetLookTime() const { return m_fLookTime; }

private:
    // The level's end camera while it exists (the level may drop it before the mode goes).
    QMUCameraFixed* GetFixedCamera() const;

    QMUCameraFixed* m_pFixedCamera = nullptr;
    uint32_t m_uFixedCameraHandle = 0; // finds nothing once the end camera is gone
    float m_fLookTime = kLookTime;
    float m_fSlowMotionFactor = kSlowMotionFactor;
    float m_fElapsed = 0.f;  // s on the engine clock since entering
    bool m_bDone = false;
    bool m_bPushed = false;  // a time factor of ours is on the stack
    float m_fCarHeight = 1.f; // m, height of the car's first shape
};

class Va2FallCameraMode : public Va2CameraMode {
public:
    Va2FallCameraMode(Va2CameraModeMgr* pManager, bool bFollowTarget);

    // The base enter, with the eye kept where the camera was.
    void Enter(QMUCamera* pCamera) override;
    void Update(QMUCamera* pCamera, float fSeconds) override;

    bool m_bFollowTarget = false;
};
