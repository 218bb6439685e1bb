#pragma once
// Shows the stage from the current trackside (scenaric) camera: the eye on the camera's
// actor, looking at the followed car or along the actor's own -Y axis. Which camera is
// current is the game's director's choice.
#include "runtime/racing/camera/Va2CameraMode.h"

class Va2ScenaricCamera;

class Va2ScenaricFollowCameraMode : public Va2CameraMode {
public:
    Va2ScenaricFollowCameraMode(const char* pName, Va2CameraModeMgr* pManager);

    // Forgets the current camera before the engine's exit.
    void Exit(QMUCamera* pCamera) override;
    // Rebuilds the look-at every frame (whatever the look-at-valid flag).
    void Update(QMUCamera* pCamera, float fSeconds) override;

    void SetScenaricCamera(Va2ScenaricCamera* pCamera) { m_pScenaricCamera = pCamera; }
    Va2ScenaricCamera* GetScenaricCamera() const { return m_pScenaricCamera; }

private:
    Va2ScenaricCamera* m_pScenaricCamera = nullptr;
};
