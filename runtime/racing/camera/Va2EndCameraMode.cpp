#include "runtime/racing/camera/Va2EndCameraMode.h"

#include "platform/core/Clock.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using Brenmor::Core::MenuDebug;
using Brenmor::GameServices::Actor;
using Brenmor::Math::Vector3;

namespace {

constexpr const char* kMenuRoot = "QOR";
constexpr const char* kMenuCamera = "Camera";
constexpr const char* kMenuEndRace = "EndRace";
constexpr const char* kMenuSlowMotion = "Slow Motion Factor";
constexpr const char* kMenuLookTime = "Time To LookAt Target";

bool IsSessionActive()
{
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const Brenmor::Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive();
}

// Height (m) of the car's first collision shape, or fDefault when the car has none.
float FirstShapeHeight(const Va2Vehicle& vehicle, float fDefault)
{
    const Brenmor::GameServices::RigidBody* pBody = vehicle.m_pRigidBody;
    if (!pBody && vehicle.GetOwner())
        pBody = Brenmor::GetComponent<Brenmor::GameServices::RigidBody>(vehicle.GetOwner());
    const Brenmor::Physics::ShapeDesc* pShape = pBody ? pBody->GetPhysicShape(0) : nullptr;
    if (!pShape)
        return fDefault;
    switch (pShape->type) {
    case Brenmor::Physics::ShapeType::Box:
        return pShape->dimensions.z;
    case Brenmor::Physics::ShapeType::Sphere:
        return 2.f * pShape->dimensions.x;
    case Brenmor::Physics::ShapeType::Capsule:
        return 2.f * pShape->dimensions.x + pShape->dimensions.y;
    default:
        return fDefault;
    }
}

// Removes a float entry of the end-race directory when it is still bound to pValue (a newer
// end mode may have bound it anew).
void RemoveOwnEntry(const char* pName, const float* pValue)
{
    const Brenmor::Core::MenuDebugEntry* pEntry = MenuDebug::FindEntry({kMenuRoot, kMenuCamera, kMenuEndRace, pName});
    if (pEntry && pEntry->GetFloatPointer() == pValue)
        MenuDebug::RemoveEntry({kMenuRoot, kMenuCamera, kMenuEndRace, pName});
}

} // namespace

Va2EndCameraMode::Va2EndCameraMode(Va2CameraModeMgr* pManager) : Va2CameraMode("End", pManager)
{
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    if (const Actor* pEndCam = pFactory ? pFactory->GetActorByName(Brenmor::StringId("EndCam")) : nullptr)
        m_pFixedCamera = Brenmor::GetComponent<QMUCameraFixed>(pEndCam);
    m_uFixedCameraHandle = m_pFixedCamera ? m_pFixedCamera->GetHandleId() : 0u;
    // No slow motion in a network game: the other players' cars run on their own time.
    m_fSlowMotionFactor = IsSessionActive() ? 1.f : kSlowMotionFactor;
    m_fLookTime = kLookTime;

    MenuDebug::OpenDirectory(kMenuRoot);
    MenuDebug::OpenDirectory(kMenuCamera);
    MenuDebug::OpenDirectory(kMenuEndRace);
    MenuDebug::AddFloat(kMenuSlowMotion, &m_fSlowMotionFactor, 0.f, 1.f, 0.01f);
    MenuDebug::AddFloat(kMenuLookTime, &m_fLookTime, 0.f, 100.f, 0.1f);
    MenuDebug::CloseDirectory();
    MenuDebug::CloseDirectory();
    MenuDebug::CloseDirectory();
}

Va2EndCameraMode::~Va2EndCameraMode()
{
    // Destroyed while still slowing the game: give the time factor back.
    if (m_bPushed)
        QMUGameContext::PopTimeFactor();
    m_bPushed = false;
    // The end camera must not go on placing a mode that no longer exists.
    if (QMUCameraFixed* pFixed = GetFixedCamera(); pFixed && pFixed->GetDrivenMode() == this)
        pFixed->OnExit(GetCamera(), this);
    RemoveOwnEntry(kMenuSlowMotion, &m_fSlowMotionFactor);
    RemoveOwnEntry(kMenuLookTime, &m_fLookTime);
}

QMUCameraFixed* Va2EndCameraMode::GetFixedCamera() const
{
    if (!m_pFixedCamera)
        return nullptr;
    using Brenmor::GameServices::Component;
    const Component* pLive = Component::FindByHandleId(m_uFixedCameraHandle);
    return pLive == m_pFixedCamera ? m_pFixedCamera : nullptr;
}

void Va2EndCameraMode::Enter(QMUCamera* pCamera)
{
    QMUCameraFixed* pFixed = GetFixedCamera();
    if (!pFixed)
        return;
    // A new look starts whatever the previous one reached.
    m_fElapsed = 0.f;
    m_bDone = false;
    Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    if (!pTarget)
        return;
    pFixed->SetTarget(pTarget->GetOwner());
    pFixed->OnEnter(pCamera, this);
    m_bFlag1 = 0;
    QMUCameraMode::Enter(pCamera);
    if (!m_bPushed) {
        QMUGameContext::PushTimeFactor(m_fSlowMotionFactor);
        m_bPushed = true;
    }
    m_fCarHeight = FirstShapeHeight(*pTarget, m_fCarHeight);
}

void Va2EndCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    if (m_bDone)
        return;
    // Without its end camera the mode does nothing, unless a look already started: that one
    // still ends with the results.
    const QMUCameraFixed* pFixed = GetFixedCamera();
    if (!pFixed && !m_bPushed)
        return;
    const Brenmor::Core::Clock* pClock = Brenmor::Core::GetClock();
    m_fElapsed += pClock ? pClock->GetFrameTime() : 0.f;
    if (m_fElapsed < m_fLookTime) {
        if (const Actor* pTarget = pFixed ? pFixed->GetTarget() : nullptr) {
            const Brenmor::Math::Matrix34 targetWorld = pTarget->GetWorldTransform();
            const Vector3 lookAt = targetWorld.translation + targetWorld.Rotate({0.f, 0.f, m_fCarHeight * 0.5f});
            m_matrix = MakeLookAtMatrix(m_matrix.translation, lookAt, {0.f, 0.f, 1.f});
        }
        return;
    }
    if (Va2RaceManager* pRaceManager = Va2RaceManager::s_pSingletonInstance; pRaceManager && pRaceManager->m_pRace)
        pRaceManager->m_pRace->ShowResults();
    m_bDone = true;
    if (m_bPushed) {
        QMUGameContext::PopTimeFactor();
        m_bPushed = false;
    }
}

void Va2EndCameraMode::Exit(QMUCamera* pCamera)
{
    QMUCameraFixed* pFixed = GetFixedCamera();
    if (!pFixed) {
        // The end camera went away during the look: still give back what was pushed.
        if (m_bPushed)
            QMUGameContext::PopTimeFactor();
        m_bPushed = false;
        return;
    }
    // Only a factor this mode pushed is popped: an enter without a target pushed nothing,
    // and the end of the look already gave it back.
    if (!m_bDone && m_bPushed) {
        QMUGameContext::PopTimeFactor();
        m_bPushed = false;
    }
    pFixed->OnExit(pCamera, this);
    QMUCameraMode::Exit(pCamera);
    m_bDone = false;
}

Va2FallCameraMode::Va2FallCameraMode(Va2CameraModeMgr* pManager, bool bFollowTarget)
    : Va2CameraMode("Fall", pManager), m_bFollowTarget(bFollowTarget)
{
}

void Va2FallCameraMode::Enter(QMUCamera* pCamera)
{
    Va2CameraMode::Enter(pCamera);
    m_eye = m_matrix.translation;
}

void Va2FallCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    Va2CameraMode::Update(pCamera, fSeconds);
    if (!m_bFollowTarget || !m_pManager)
        return;
    if (const Va2Vehicle* pTarget = m_pManager->GetTargetVehicle(); pTarget && pTarget->GetOwner())
        m_lookAt = pTarget->GetOwner()->GetPos();
}
