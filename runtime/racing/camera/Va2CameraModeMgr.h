#pragma once
// Owner of every camera mode of a stage: a fixed table of eleven mode slots, the followed
// vehicle (its target) and that vehicle's sound listener. One per level, reached through
// s_pInstance. The game registers its own manager over this one.
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2Vehicle;
class Va2CameraMode;
class Va2SpringCamera;

class Va2CameraModeMgr : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2CameraModeMgr, Brenmor::GameServices::Component)

public:
    // Mode slots, each created under the name the engine camera knows it by.
    enum ModeSlot : int {
        MODE_INTRO = 0,
        MODE_END = 1,
        MODE_CHASE = 2, // the default follow mode
        MODE_REAR = 3,
        MODE_LEFT = 4,
        MODE_RIGHT = 5,
        MODE_FRONT = 6,
        MODE_UP = 7,
        MODE_FALL = 8,
        MODE_UNUSED = 9,
        MODE_SCENARIC_FOLLOW = 10,
        MODE_COUNT = 11,
    };

    static Va2CameraModeMgr* s_pInstance;

    Va2CameraModeMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2CameraModeMgr() override;

    // Own operations, in this order; the game's manager replaces the chase mode.
    virtual void AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera) {}
    virtual Va2CameraMode* CreateViewMode(const char* pName) { return nullptr; }
    virtual Va2CameraMode* CreateScenaricFollowMode(const char* pName) { return nullptr; }
    virtual void AddIntroMode() {}

    int GetCurrentModeIndex() const { return m_iCurrentMode; }
    Va2CameraMode* GetMode(int iSlot) const { return iSlot >= 0 && iSlot < MODE_COUNT ? m_apModes[iSlot] : nullptr; }
    Va2Vehicle* GetTargetVehicle() const { return m_pTargetVehicle; }
    // The vehicle the cameras follow; null follows none.
    void SetTarget(Va2Vehicle* pVehicle) { m_pTargetVehicle = pVehicle; }

    Brenmor::GameServices::EntityProperty m_target; // "Target": the actor whose Va2Vehicle the cameras follow

protected:
    Va2CameraMode* m_apModes[MODE_COUNT] = {}; // owned once the modes are made
    int m_iCurrentMode = -1;                   // -1: no mode entered
    Va2Vehicle* m_pTargetVehicle = nullptr;
    Brenmor::GameServices::Component* m_pListener = nullptr; // the target actor's 3D sound listener
    std::vector<Va2SpringCamera*> m_vSpringCameras;          // child settings, by "CameraId"
    int m_iViewCameraIndex = 0;                              // into m_vSpringCameras
};
