// A car's camera views file ("Cameras File" of QorGameCameraViews, which users edit): the
// bytes are the file, read as the car reads it (the Lua sandbox, then the GameViewCameras
// table into the view entries), then the views are stepped through and selected by every
// id, with the replay director on and off. Every entry must name a view or none, and the
// current entry must stay inside the list.
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

namespace {

void CheckViews(const QorGameCameraViews& views)
{
    for (const QorGameCameraViews::View& view : views.m_views) {
        const int iView = view.view.GetIntValue();
        if (!(iView >= QorGameCameraViewId::Follow && iView <= QorGameCameraViewId::Top) &&
            iView != QorGameCameraViewId::eGameCameraUndef)
            std::abort();
    }
    const int iCurrent = views.m_iCurrentView;
    if (iCurrent < -1 || iCurrent >= static_cast<int>(views.m_views.size()))
        std::abort();
    if ((views.GetCurrentEntry() != nullptr) != (iCurrent >= 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("GameViewCameras.cfg", pData, uSize);
    Brenmor::Core::LuaScript::ResetInstance();
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    Brenmor::GameServices::Actor* pCar = factory.CreateActor(Brenmor::StringId("Car"));
    auto* pViews = new QorGameCameraViews(*pCar, desc);
    pCar->AddComponent(pViews);
    pViews->m_sCamerasFile = "DATA:/GameViewCameras.cfg";
    (void)pViews->PostObjectInit(desc);
    CheckViews(*pViews);
    // the player's views, then with the director on the replay positions too
    for (int iDirector = 0; iDirector < 2; ++iDirector) {
        std::unique_ptr<QorScenaricCameraMgr> pDirector;
        if (iDirector) {
            pDirector = std::make_unique<QorScenaricCameraMgr>(*factory.CreateActor(Brenmor::StringId("D")), desc);
            pDirector->m_bActive = true;
        }
        for (size_t i = 0; i < pViews->m_views.size() + 2; ++i) {
            (void)pViews->SelectNextView();
            CheckViews(*pViews);
        }
    }
    for (int iView = -1; iView <= QorGameCameraViewId::eGameCameraUndef + 1; ++iView) {
        (void)pViews->SelectViewById(iView);
        CheckViews(*pViews);
        (void)pViews->GetCurrentViewId();
    }
    return 0;
}
