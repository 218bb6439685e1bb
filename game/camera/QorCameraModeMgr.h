#pragma once
// The game's camera-mode manager: the racing library's manager with the game's chase mode
// and start. No properties and no fields of its own.
#include "runtime/racing/camera/Va2CameraModeMgr.h"

class QorCameraModeMgr : public Va2CameraModeMgr {
    QMU_DECLARE_COMPONENT(QorCameraModeMgr, Va2CameraModeMgr)

public:
    QorCameraModeMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorCameraModeMgr() override;
};
