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
namespace Brenmor::GameServices {
class SoundListener3D;
}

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

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Outside edit mode: finds the target (or the first car that is not a ghost), the
    // spring set-ups among the children, builds every mode and enters the chase mode.
    int Start(Brenmor::Game::GameContext& context) override;
    // Removes and destroys every mode.
    int Stop(Brenmor::Game::GameContext& context) override;
    // Keeps the target's sound listener on the camera.
    int Manage(Brenmor::Game::GameContext& context) override;
    int BeforePhysicsStep(Brenmor::Game::GameContext& context) override;
    int AfterPhysicsStep(Brenmor::Game::GameContext& context) override;

    // Own operations, in this order; the game's manager replaces the chase mode.
    virtual void AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera);
    virtual Va2CameraMode* CreateViewMode(const char* pName);
    virtual Va2CameraMode* CreateScenaricFollowMode(const char* pName);
    virtual void AddIntroMode();
    void AddEndMode();

    // Leaves the current mode and enters slot iSlot (-1: none). Nothing when the slot is
    // already current, or for the end slot when the level has no end camera.
    void SetCurrentMode(int iSlot);
    int GetCurrentModeIndex() const { return m_iCurrentMode; }
    Va2CameraMode* GetMode(int iSlot) const { return iSlot >= 0 && iSlot < MODE_COUNT ? m_apModes[iSlot] : nullptr; }
    Va2CameraMode* GetCurrentMode() const { return GetMode(m_iCurrentMode); }
    // The followed car; null when none, or once that car is gone.
    Va2Vehicle* GetTargetVehicle() const;
    // The followed car's sound listener (null without one).
    Brenmor::GameServices::SoundListener3D* GetListener() const;
    // The vehicle the cameras follow; null follows none (the chase mode is then left).
    void SetTarget(Va2Vehicle* pVehicle);
    // Writes the vehicle's actor into "Target", then follows it.
    void SetTargetVehicle(Va2Vehicle* pVehicle);
    // The chase mode takes the next spring set-up, keeping its motion.
    void NextViewCamera();
    int GetViewCameraIndex() const { return m_iViewCameraIndex; }
    const std::vector<Va2SpringCamera*>& GetSpringCameras() const { return m_vSpringCameras; }

    Brenmor::GameServices::EntityProperty m_target; // "Target": the actor whose Va2Vehicle the cameras follow

protected:
    // The view modes of the children named "Rear", "Left", "Right", "Front" and "Up".
    void CreateViewModes(Brenmor::GameServices::Actor& actor);
    // Hands the mode to the engine camera (when there is one) and keeps it in its slot; a
    // mode already in the slot (a second start) is removed and destroyed first.
    void InstallMode(int iSlot, Va2CameraMode* pMode);
    // Takes every mode off the engine camera and destroys it; the view set-ups forget them.
    void DestroyModes();
    // The view set-ups under the actor that point at one of our modes (only pOnly when
    // given) let go of it.
    void ForgetViewModes(Brenmor::GameServices::Actor& actor, const Va2CameraMode* pOnly);

    Va2CameraMode* m_apModes[MODE_COUNT] = {}; // owned once the modes are made
    int m_iCurrentMode = -1;                   // -1: no mode entered
    // The followed car (checked against the live cars before use) and its listener (checked
    // against its handle): a car removed from the level leaves the cameras without a target
    // instead of a dangling one.
    Va2Vehicle* m_pTargetVehicle = nullptr;
    Brenmor::GameServices::SoundListener3D* m_pListener = nullptr; // the target actor's 3D sound listener
    uint32_t m_uListenerHandle = 0;
    std::vector<Va2SpringCamera*> m_vSpringCameras;          // child settings, by "CameraId"
    int m_iViewCameraIndex = 0;                              // into m_vSpringCameras
};
