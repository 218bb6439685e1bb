/*
 * Adds two things to the racing library's camera-mode manager: an opening pose for levels that
 * place no intro cameras, and the chase mode built on a spring camera. Start lets the base start
 * run first, because the pose is written into the intro mode that the manager holds. AddChaseMode
 * puts its mode in the MODE_CHASE slot.
 */
#include "game/camera/QorCameraModeMgr.h"

#include "game/camera/QorSpringCameraMode.h"
#include "platform/camera/CameraComponents.h"
#include "platform/camera/QMUCamera.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/HeightmapComponent.h"
#include "runtime/racing/camera/Va2IntroCameraMode.h"
#include "runtime/racing/paths/Va2Geometry.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2StartPos.h"

QMU_IMPLEMENT_TYPE(QorCameraModeMgr, "QorCameraModeMgr", Va2CameraModeMgr)

QorCameraModeMgr::QorCameraModeMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Va2CameraModeMgr(owner, desc)
{
}

QorCameraModeMgr::~QorCameraModeMgr() = default;

void QorCameraModeMgr::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorCameraModeMgr> t; // no rows
}

int QorCameraModeMgr::Start(Brenmor::Game::GameContext& context)
{
    if (int iStatus = Va2CameraModeMgr::Start(context))
        return iStatus;
    if (context.IsEditMode())
        return 0;
    // A level without placed intro cameras opens beside the first start position.
    auto* pIntro = dynamic_cast<Va2IntroCameraMode*>(GetMode(MODE_INTRO));
    const QMUMenuCamera* pMenuCameras = pIntro ? pIntro->GetMenuCameras() : nullptr;
    const Va2Race* pRace = Va2Race::GetCurrent();
    const Va2StartPos* pStart = pRace ? pRace->GetStartPosition(0) : nullptr;
    // An intro camera in the level, or a missing race, start position or intro mode, leaves the
    // intro as the base start set it and is no error.
    if (!pMenuCameras || pMenuCameras->GetCount() != 0 || !pStart || !pStart->GetOwner())
        return 0;
    const Brenmor::Math::Matrix34 beside = Brenmor::Math::Matrix34::FromQuaternion(
        QuaternionFromEuler(0.9634602f, 1.4415948f, -3.1415892f), {-2.928833f, 5.758545f, 0.7037050f});
    // The fixed pose is in the start position's frame, about 6.5 m from its origin, so it turns
    // and moves with the start.
    pIntro->m_matrix = pStart->GetOwner()->GetWorldTransform() * beside;
    pIntro->m_fBlend = 1.f;
    if (Brenmor::GameServices::HeightmapComponent* pTerrain = FindFirstHeightmapComponent())
        pTerrain->PreloadFromPos(pIntro->m_matrix.translation);
    return 0;
}

void QorCameraModeMgr::AddChaseMode(const char* pName, Va2SpringCamera* pSpringCamera)
{
    // Returning here leaves the chase slot as it was.
    if (!pSpringCamera || !QMUCamera::GetInstance(0))
        return;
    InstallMode(MODE_CHASE, new QorSpringCameraMode(pName, this, pSpringCamera));
}
