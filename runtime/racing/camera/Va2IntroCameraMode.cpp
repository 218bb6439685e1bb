#include "runtime/racing/camera/Va2IntroCameraMode.h"

#include "platform/camera/CameraComponents.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/HeightmapComponent.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/camera/Va2PathCameraMode.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/paths/Va2Geometry.h"

using Brenmor::GameServices::Actor;

namespace {

Actor* FindActor(const char* pName)
{
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    return pFactory ? pFactory->GetActorByName(Brenmor::StringId(pName)) : nullptr;
}

// The line the drive follows: the AI's first racing line, else the level's "AIPath1".
Actor* FindPathActor()
{
    if (const Va2AiMgr* pAi = Va2AiMgr::s_pInstance; pAi && pAi->GetAiPathCount() > 0) {
        if (const Va2FastPathComp* pPath = pAi->GetAiPath(0); pPath && pPath->GetOwner())
            return pPath->GetOwner();
    }
    return FindActor("AIPath1");
}

// The component when it still lives under its handle, else null.
template <class T>
T* Live(T* pComponent, uint32_t uHandle)
{
    if (!pComponent)
        return nullptr;
    return Brenmor::GameServices::Component::FindByHandleId(uHandle) == pComponent ? pComponent : nullptr;
}

} // namespace

Va2IntroCameraMode::Va2IntroCameraMode(Va2CameraModeMgr* pManager) : Va2CameraMode("Intro", pManager)
{
    m_bFlag1 = 1;
    if (const Actor* pIntroCam = FindActor("IntroCam")) {
        m_pCamAnim = Brenmor::GetComponent<QMUCamAnim>(pIntroCam);
        m_pMenuCameras = Brenmor::GetComponent<QMUMenuCamera>(pIntroCam);
        m_uCamAnimHandle = m_pCamAnim ? m_pCamAnim->GetHandleId() : 0u;
        m_uMenuCamerasHandle = m_pMenuCameras ? m_pMenuCameras->GetHandleId() : 0u;
    }
    if (!m_pCamAnim) {
        if (const Actor* pPathActor = FindPathActor()) {
            m_pPathMode = std::make_unique<Va2PathCameraMode>("IntroPath", pManager);
            m_pPathMode->SetPath(*pPathActor, kPathSpeed);
            QMUCamera::GetInstance(0)->AddMode(m_pPathMode.get());
        }
    }
    // The terrain around the first placed camera is made ready before it is shown.
    if (Brenmor::GameServices::HeightmapComponent* pHeightmap = FindFirstHeightmapComponent()) {
        if (m_pMenuCameras && m_pMenuCameras->GetCount() >= 1) {
            if (const Actor* pFirst = m_pMenuCameras->GetCamera(0))
                pHeightmap->PreloadFromPos(pFirst->GetPos());
        }
    }
}

Va2IntroCameraMode::~Va2IntroCameraMode()
{
    if (m_pPathMode) {
        if (QMUCamera* pCamera = m_pPathMode->GetCamera())
            pCamera->RemoveMode(m_pPathMode.get());
        m_pPathMode.reset();
    }
}

QMUMenuCamera* Va2IntroCameraMode::GetMenuCameras() const { return Live(m_pMenuCameras, m_uMenuCamerasHandle); }

QMUCamAnim* Va2IntroCameraMode::GetCameraAnimation() const { return Live(m_pCamAnim, m_uCamAnimHandle); }

// What the level offered when the intro was built decides the kind of view; the components
// are only used while they still exist.
void Va2IntroCameraMode::Enter(QMUCamera* pCamera)
{
    QMUCameraMode::Enter(pCamera);
    if (m_pMenuCameras) {
        m_iCurrentMenuCamera = 0;
        m_fElapsed = 0.f;
        QMUMenuCamera* pMenuCameras = GetMenuCameras();
        if (pMenuCameras && pMenuCameras->GetCamera(0))
            pMenuCameras->Enter(0);
        else if (pCamera && pCamera->GetMode(GetName()) == this)
            pCamera->EnterMode(this);
    } else if (m_pCamAnim) {
        if (QMUCamAnim* pCamAnim = GetCameraAnimation())
            pCamAnim->Play();
    } else if (m_pPathMode) {
        m_pPathMode->Enter(pCamera);
    } else {
        Va2CameraMode::Enter(pCamera);
    }
}

void Va2IntroCameraMode::OnBeforePhysicsStep()
{
    if (m_pMenuCameras) {
        // A frame's time counts once, however many physics steps the frame runs, so that each
        // placed camera shows for 10 s of game time.
        const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
        if (pContext && pContext->GetFrameIndex() != m_uLastCountedFrame) {
            m_uLastCountedFrame = pContext->GetFrameIndex();
            m_fElapsed += pContext->GetTime();
        }
        QMUMenuCamera* pMenuCameras = GetMenuCameras();
        const int iCount = pMenuCameras ? pMenuCameras->GetCount() : 0;
        if (m_fElapsed > kMenuCameraTime && m_iCurrentMenuCamera < iCount) {
            // After the last placed camera the view stays on it.
            ++m_iCurrentMenuCamera;
            m_fElapsed = 0.f;
            if (m_iCurrentMenuCamera < iCount)
                pMenuCameras->Enter(m_iCurrentMenuCamera);
        }
        return;
    }
    if (m_pCamAnim)
        return;
    if (m_pPathMode)
        m_pPathMode->OnBeforePhysicsStep();
}

void Va2IntroCameraMode::OnAfterPhysicsStep()
{
    Va2CameraMode::OnAfterPhysicsStep();
    if (m_pPathMode && !m_pMenuCameras)
        m_pPathMode->OnAfterPhysicsStep();
}

void Va2IntroCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    if (m_pCamAnim)
        return;
    if (m_pPathMode) {
        m_pPathMode->Update(pCamera, fSeconds);
        // The intro is the mode the engine camera runs; when it drives along the line it
        // shows what the drive sees.
        if (!m_pMenuCameras) {
            m_matrix = m_pPathMode->m_matrix;
            m_fFov = m_pPathMode->m_fFov;
        }
    } else if (const QMUMenuCamera* pMenuCameras = GetMenuCameras(); pMenuCameras && pMenuCameras->GetCount() > 0) {
        Va2CameraMode::Update(pCamera, fSeconds);
    }
}

void Va2IntroCameraMode::PreExit(QMUCamera* pCamera)
{
    if (QMUMenuCamera* pMenuCameras = GetMenuCameras())
        pMenuCameras->Exit();
    if (QMUCamAnim* pCamAnim = GetCameraAnimation())
        pCamAnim->StopAnim();
    if (m_pPathMode)
        m_pPathMode->Exit(pCamera);
}
