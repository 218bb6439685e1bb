#pragma once
// The stage's opening view before the countdown: the level's animated camera "IntroCam",
// else its placed menu cameras one after the other (10 s each), else a drive along the
// first AI line.
#include <cstdint>
#include <memory>

#include "runtime/racing/camera/Va2CameraMode.h"

class QMUMenuCamera;
class QMUCamAnim;
class Va2PathCameraMode;

class Va2IntroCameraMode : public Va2CameraMode {
public:
    static constexpr float kMenuCameraTime = 10.f; // s on each placed camera
    static constexpr float kPathSpeed = 30.f;      // m/s of the drive along the line

    explicit Va2IntroCameraMode(Va2CameraModeMgr* pManager);
    ~Va2IntroCameraMode() override;

    void Enter(QMUCamera* pCamera) override;
    void PreExit(QMUCamera* pCamera) override;
    void Update(QMUCamera* pCamera, float fSeconds) override;
    void OnBeforePhysicsStep() override;
    // The drive along the line needs its look-at made valid as well.
    void OnAfterPhysicsStep() override;

    // The level's components while they exist (null once the level dropped them).
    QMUMenuCamera* GetMenuCameras() const;
    QMUCamAnim* GetCameraAnimation() const;
    Va2PathCameraMode* GetPathMode() const { return m_pPathMode.get(); }
    int GetCurrentMenuCamera() const { return m_iCurrentMenuCamera; }

private:
    QMUMenuCamera* m_pMenuCameras = nullptr;
    uint32_t m_uMenuCamerasHandle = 0;
    int m_iCurrentMenuCamera = 0;
    float m_fElapsed = 0.f;                  // s on the current menu camera
    uint64_t m_uLastCountedFrame = 0;        // the frame whose time m_fElapsed took last
    std::unique_ptr<Va2PathCameraMode> m_pPathMode; // only without a camera animation
    QMUCamAnim* m_pCamAnim = nullptr;
    uint32_t m_uCamAnimHandle = 0;
};
