#include "game/vehicle/QorVehicleSnd.h"

#include "game/vehicle/QorTreeReverb.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleSnd, "QorVehicleSnd", Va2VehicleSnd)

QorVehicleSnd::QorVehicleSnd(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2VehicleSnd(owner, desc)
{
}

QorVehicleSnd::~QorVehicleSnd()
{
    if (m_hBank != 0)
        if (Audio::IAudioDriver* pDriver = Audio::GetAudioDriver())
            pDriver->UnloadBank(&m_hBank);
}

void QorVehicleSnd::RegisterMembers()
{
    Core::MemberTable<QorVehicleSnd> t;
    if (!t.IsNew())
        return;
    t.Field("Bank Name", &QorVehicleSnd::m_sBankName);
}

int QorVehicleSnd::PostObjectInit(GameServices::CreationDesc&)
{
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    QorCopilotVoiceQueue::InitSettingsOnce();
    return 0;
}

void QorVehicleSnd::LoadResources(GameServices::CreationDesc&, Core::SerializationContext&)
{
    if (m_sBankName.empty())
        m_sBankName = kDefaultBankName;
    const std::string sPath = std::string(kBankFolder) + m_sBankName + ".bank";
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorVehicleSnd::LoadResources", "QorVehicleSnd: Loading %s ", sPath.c_str());
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (pDriver && m_hBank == 0)
        m_hBank = pDriver->LoadBank(sPath.c_str());
}

int QorVehicleSnd::Start(Game::GameContext&)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return 0x10000;
    if (m_hBank == 0) {
        GameServices::CreationDesc desc;
        Core::SerializationContext context;
        LoadResources(desc, context);
    }
    if (m_hBank != 0 && pDriver->IsBankLoaded(m_hBank))
        ResolveEvents();
    return 0;
}

int QorVehicleSnd::Manage(Game::GameContext& context)
{
    if (!m_bEventsReady && m_hBank != 0) {
        Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
        if (!pDriver || !pDriver->IsBankLoaded(m_hBank))
            return 0; // nothing sounds before the car's events are known
        ResolveEvents();
    }
    m_voiceQueue.Process(context.GetTime());
    // the camera wind of the followed car echoes off roadside trees and tunnel walls
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (pCameras && pCameras->GetTargetVehicle() &&
        pCameras->GetTargetVehicle() == GameServices::GetComponent<QorVehicle>(GetOwner()))
        QorTreeReverb::Update(*this, static_cast<float>(context.GetClock()));
    return 0;
}

int QorVehicleSnd::Stop(Game::GameContext& context)
{
    m_voiceQueue.Stop();
    return Va2VehicleSnd::Stop(context);
}

void QorVehicleSnd::ResolveEvents()
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (m_bEventsReady || !pDriver)
        return;
    for (int i = 0; i < kImpactKindCount; ++i)
        m_auImpactEvents[i] = pDriver->GetEvent(kImpactEvents[i]);
    m_auEventDescriptions[kPlateHitSlot] = pDriver->GetEvent(kPlateHitEvent);
    m_bEventsReady = true;
}
