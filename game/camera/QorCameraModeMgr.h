#pragma once
// The game's camera-mode manager: the racing library's manager with the game's chase mode
// and start. No properties and no fields of its own.
#include "runtime/racing/camera/Va2CameraModeMgr.h"

class QorCameraModeMgr : public Va2CameraModeMgr {
    QMU_DECLARE_COMPONENT(QorCameraModeMgr, Va2CameraModeMgr)

public:
    QorCameraModeMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorCameraModeMgr() override;

    // The base start, then the intro camera beside the first start position when the
    // level places no intro cameras.
    int Start(Brenmor::Game::GameContext& context) override;
    // The game's chase mode (QorSpringCameraMode).
    void AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera) override;
};
