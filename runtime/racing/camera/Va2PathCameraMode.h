#pragma once
// A slow drive along a racing line (the intro's flight when the level has no animated
// camera): two cursors 10 m apart on the line give the position and the direction, and
// the pose and the up vector are smoothed over 0.8 s. The look-at stands at the position
// and looks at the point ahead, so the mode's matrix shows the drive once the look-at is
// valid.
#include <memory>

#include "platform/math/Matrix34.h"
#include "platform/math/Quaternion.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2PathProjection.h"

namespace Brenmor::GameServices {
class Actor;
}

class Va2PathCameraMode : public Va2CameraMode {
public:
    Va2PathCameraMode(const char* pName, Va2CameraModeMgr* pManager);
    ~Va2PathCameraMode() override;

    void Enter(QMUCamera* pCamera) override;
    void Update(QMUCamera* pCamera, float fSeconds) override;
    void OnBeforePhysicsStep() override;

    // Builds the path from the actor's racing line; fSpeed in m/s. Both cursors start 20 m
    // along the line, the look-ahead 10 m further.
    void SetPath(const Brenmor::GameServices::Actor& pathActor, float fSpeed);

    virtual Brenmor::Math::Vector3 GetPosition() const { return m_position; }
    virtual Brenmor::Math::Quaternion GetOrientation() const { return m_orientation; }
    virtual Brenmor::Math::Vector3 GetUp() const { return m_upVector; }
    // The local -Y axis turned by the orientation.
    virtual Brenmor::Math::Vector3 GetForward() const;
    virtual bool IsFinished() const { return false; }

    int GetLapCount() const { return m_iLapCounter; }
    const Va2FastPath* GetPath() const { return m_pPath.get(); }

private:
    struct MatrixSmoother {
        bool bInitialised = false;
        Brenmor::Math::Matrix34 target;
        Brenmor::Math::Matrix34 current;
        Brenmor::Math::Matrix34 previous;
        float fDuration = 0.2f; // s
    };
    struct UpSmoother {
        bool bInitialised = false;
        Brenmor::Math::Vector3 start{0.f, 0.f, 1.f};
        Brenmor::Math::Vector3 target{0.f, 0.f, 1.f};
        Brenmor::Math::Vector3 current{0.f, 0.f, 1.f};
        float fDuration = 0.2f; // s
        float fElapsed = 0.f;   // s
        bool bActive = false;
    };

    // Sets the pose aimed at (the first target is also where the smoother starts).
    void SetSmootherTarget(const Brenmor::Math::Matrix34& target);
    void RetargetUp(const Brenmor::Math::Vector3& target, float fDuration);
    void StepMatrixSmoother(float dt);
    void StepUpSmoother(float dt);

    int m_iLapCounter = -1;
    std::unique_ptr<Va2FastPath> m_pPath;
    float m_fSpeed = 0.f; // m/s
    Va2PathProjection m_positionCursor;
    Va2PathProjection m_lookAheadCursor;
    Brenmor::Math::Vector3 m_position{0.f, 0.f, 0.f};
    Brenmor::Math::Quaternion m_orientation;
    Brenmor::Math::Vector3 m_upVector{0.f, 0.f, 1.f};
    MatrixSmoother m_matrixSmoother;
    UpSmoother m_upSmoother;
};
