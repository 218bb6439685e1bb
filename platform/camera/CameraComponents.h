#pragma once
// Camera components placed in levels:
// - QMUCameraFixed: a camera standing at its actor, looking along the actor or at a
//   target actor. Camera modes of the game borrow it through its enter and exit hooks.
// - QMUMenuCamera: placed cameras (the actor's children, in order) shown one at a time.
// - QMUCamAnim: a camera flying through keys (the actor's children, in order) spread
//   evenly over a duration.
// Each drives the main engine camera (QMUCamera::GetInstance(0)) through a mode of its
// own, named after its actor. Register them with RegisterCameraComponents.
#include <string>

#include "platform/camera/QMUCamera.h"
#include "platform/object/Component.h"

namespace Brenmor::GameServices {
class ObjectFactory;
}

// Camera to world matrix at eye P looking at T: Z = normalize(P - T) (the camera looks
// along -Z), X = normalize(U x Z), Y = Z x X, translation P.
Brenmor::Math::Matrix34 MakeCameraLookAt(const Brenmor::Math::Vector3& eye, const Brenmor::Math::Vector3& target,
                                         const Brenmor::Math::Vector3& up = Brenmor::Math::Vector3(0.f, 0.f, 1.f));

class QMUCameraFixed : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QMUCameraFixed, Brenmor::GameServices::Component)

public:
    QMUCameraFixed(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // The actor looked at; null to look along the camera actor's own axes.
    Brenmor::GameServices::Actor* GetTarget() const;
    void SetTarget(Brenmor::GameServices::Actor* pTarget);

    // Enter hook: from now on the camera places pMode (its own mode when null, which is
    // then added to the camera and entered). Exit hook: stops placing it (and exits its
    // own mode).
    virtual void OnEnter(QMUCamera* pCamera, QMUCameraMode* pMode);
    virtual void OnExit(QMUCamera* pCamera, QMUCameraMode* pMode);

    // Where the camera stands and looks right now.
    Brenmor::Math::Matrix34 ComputeMatrix() const;
    float GetFovRadians() const;
    QMUCameraMode& GetOwnMode() { return m_mode; }
    QMUCameraMode* GetDrivenMode() const { return m_pDriven; }

private:
    void PlaceDrivenMode();

    float m_fFovDegrees = 60.f;  // deg, vertical field of view, 1..179
    std::string m_sTargetName;   // actor looked at when the level starts ("" = none)
    unsigned long m_uTargetUID = 0;
    bool m_bHasTarget = false;
    QMUCameraMode* m_pDriven = nullptr;
    QMUCameraMode m_mode;
};

class QMUMenuCamera : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QMUMenuCamera, Brenmor::GameServices::Component)

public:
    QMUMenuCamera(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    int Stop(Brenmor::Game::GameContext& context) override;

    int GetCount() const;
    // Placed camera i (a child actor), null when out of range.
    Brenmor::GameServices::Actor* GetCamera(int iIndex) const;
    // Shows placed camera i on the main camera. 0, or 0x10000 when out of range.
    int Enter(int iIndex);
    void Exit();
    // Index shown, -1 when none.
    int GetCurrent() const { return m_iCurrent; }
    QMUCameraMode& GetMode() { return m_mode; }

private:
    float m_fFovDegrees = 60.f;  // deg, 1..179
    int m_iCurrent = -1;
    QMUCameraMode m_mode;
};

class QMUCamAnim : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QMUCamAnim, Brenmor::GameServices::Component)

public:
    QMUCamAnim(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    int Stop(Brenmor::Game::GameContext& context) override;

    // Starts from the first key on the main camera.
    void Play();
    void StopAnim();
    bool IsPlaying() const { return m_bPlaying; }
    float GetTime() const { return m_fTime; }
    // Pose at time t (s) from the start; the first key's pose before it, the last after.
    Brenmor::Math::Matrix34 Sample(float fTime) const;
    // Advances the animation (called by its mode each frame).
    void Advance(float fSeconds);

private:
    class AnimMode;

    float m_fDuration = 10.f;   // s, > 0: time from the first key to the last
    bool m_bLoop = false;
    float m_fFovDegrees = 60.f; // deg, 1..179
    float m_fTime = 0.f;        // s
    bool m_bPlaying = false;
    std::unique_ptr<QMUCameraMode> m_pMode;
};

// Registers the three camera components with the factory.
void RegisterCameraComponents(Brenmor::GameServices::ObjectFactory* pFactory);
