/*
 * Gives one car its voice on top of the racing library's sound feed, with events taken from the
 * car's own bank and from shared folders. LoadResources requests the bank, UpdateTillReady holds
 * the level load while it arrives, and ResolveEvents turns slot numbers into event descriptions
 * once it is there. From then on Manage runs each frame: it refreshes the road wetness, lets the
 * base class work, then drives the co-driver's words, the tree echo, water and scraping. A slot
 * number indexes both the descriptions and the live instances, and 0 means none in either. Stop
 * drops the resolved state but keeps the bank, so a restart only looks the events up again.
 */
#include "game/vehicle/QorVehicleSnd.h"

#include "game/sound/QorRallySound.h"

#include "game/vehicle/QorTreeReverb.h"
#include "game/vehicle/QorVehicle.h"
#include <algorithm>
#include <cmath>

#include "game/camera/QorSpringCameraMode.h"
#include "game/enums/QorMenuEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorReplayManager.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/WeatherRenderer.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleSnd, "QorVehicleSnd", Va2VehicleSnd)

const QorVehicleSnd::SlotEvent QorVehicleSnd::kSlotEvents[kEventCount] = {
    {true, "EngineFront"},
    {true, "EngineExhaust"},
    {true, "Transmission"},
    {false, "FX/Common/Brake/Brake"},
    {false, "FX/Common/Brake/Handbrake"},
    {false, "FX/Common/Misc/CameraWind"},
    {true, "GearLever"},
    {true, "GearUpFront"},
    {true, "GearUpExhaust"},
    {true, "GearDownFront"},
    {true, "GearDownExhaust"},
    {true, "GearBox"},
    {true, "ALS"},
    {true, "BackFire"},
    {false, "FX/Common/Tires/TiresAsphalt"},
    {false, "FX/Common/Tires/TiresGravel"},
    {false, "FX/Common/Tires/TiresGravelWet"},
    {false, "FX/Common/Tires/TiresMud"},
    {false, "FX/Common/Tires/TiresSnow"},
    {false, "FX/Common/Tires/TiresSnowPowder"},
    {false, "FX/Common/Tires/TiresGrass"},
    {false, "FX/Common/Suspension/SuspHit"},
    {false, kPlateHitEvent},
    {true, "Turbo"},
    {false, "FX/Common/Impact/Waterpool"},
    {false, "FX/Common/Impact/Scrape"},
};

namespace {

const Audio::EventStartParams kSoundSettings{nullptr, 1.f, 50.f, 500.f, 0, 0};

// Wet gravel this wet is mud.
constexpr float kMudWetness = 0.4f;
// Forward speed of the loudest scrape.
constexpr float kFullScrapeKmh = 120.f;

} // namespace

// The emitter offsets are inherited fields, so they are set in the body after the base constructor
// has run. Without a QorRallySound the tree height threshold keeps its default of 14 m.
QorVehicleSnd::QorVehicleSnd(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2VehicleSnd(owner, desc)
{
    // the engine sits under the bonnet, the exhaust leaves at the back (forward is -Y)
    m_vEngineEmitterOffset = {0.f, -1.2f, 0.5f};
    m_vExhaustEmitterOffset = {0.f, 1.7f, 0.f};
    // the level decides which trees are tall enough to echo; it is built before its cars
    if (const QorRallySound* pRallySound = QorRallySound::s_pInstance)
        m_fTreesHeightThreshold = pRallySound->m_fTreesReverbHeightThreshold;
}

QorVehicleSnd::~QorVehicleSnd()
{
    RemoveReverbDebugEntries(); // a menu entry must never point into a freed car
    // The bank is released here and not in Stop, so it stays loaded across restarts of the same
    // car.
    if (m_hBank != 0)
        if (Audio::IAudioDriver* pDriver = Audio::GetAudioDriver())
            pDriver->UnloadBank(&m_hBank);
}

void QorVehicleSnd::RegisterMembers()
{
    Core::MemberTable<QorVehicleSnd> t;
    // The table is shared by the whole class; the test keeps a second call from registering the
    // field twice.
    if (!t.IsNew())
        return;
    t.Field("Bank Name", &QorVehicleSnd::m_sBankName);
}

int QorVehicleSnd::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iBase = Va2VehicleSnd::PostObjectInit(desc))
        return iBase; // the car has no Va2Vehicle
    // Reached only when the base accepted the car; a failing status has already gone back to the
    // caller.
    QorCopilotVoiceQueue::InitSettingsOnce();
    return 0;
}

void QorVehicleSnd::LoadResources(GameServices::CreationDesc&, Core::SerializationContext&)
{
    // The default is written back to the member because UpdateTillReady and ResolveEvents build
    // their own paths from it. An empty name thus gives "DATA:/SOUNDS/PoloR.bank" here and the
    // event folder "FX/Cars/PoloR/" later.
    if (m_sBankName.empty())
        m_sBankName = kDefaultBankName;
    const std::string sPath = std::string(kBankFolder) + m_sBankName + ".bank";
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorVehicleSnd::LoadResources", "QorVehicleSnd: Loading %s ", sPath.c_str());
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    // Both the engine and Start may call this; the handle test stops a second load from
    // overwriting the first handle, which would then never be unloaded. A non-zero handle does not
    // mean loaded: the state is polled elsewhere.
    if (pDriver && m_hBank == 0)
        m_hBank = pDriver->LoadBank(sPath.c_str());
}

int QorVehicleSnd::Start(Game::GameContext& context)
{
    if (const int iBase = Va2VehicleSnd::Start(context))
        return iBase; // no audio driver
    if (const int iStatus = m_replayElement.Start())
        return iStatus;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    // LoadResources ignores both arguments, so empty ones are enough.
    if (m_hBank == 0) {
        GameServices::CreationDesc desc;
        Core::SerializationContext serialization;
        LoadResources(desc, serialization);
    }
    // The driver is used without a null test, relying on the base start to have returned a status
    // when there is none.
    pDriver->SetBusVolume("VEHICLE", GetProfileVehicleVolume());
    pDriver->SetPaused(false);
    AddReverbDebugEntries();
    // every stage's echo starts from silence, not from the last stage's trees
    m_reverbHistory.assign(QorTreeReverb::kHistoryLength, 0.f);
    // A restart gets the full waiting time again, even if the previous start gave up on the bank.
    m_iBankWaitFrames = 0;
    m_bBankGivenUp = false;
    // On a restart the bank is usually loaded already, so the events are known before the first
    // frame; otherwise Manage resolves them later.
    if (m_hBank != 0 && pDriver->IsBankLoaded(m_hBank))
        ResolveEvents();
    return 0;
}

int QorVehicleSnd::UpdateTillReady(Game::GameContext&, float& fProgress, bool& bReady)
{
    // Ready is the default answer, so every early return below lets the level go on; only the
    // waiting branch takes it back.
    fProgress = 1.f;
    bReady = true;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver || m_hBank == 0 || m_bBankGivenUp)
        return 0;
    const int iState = pDriver->GetBankLoadingState(m_hBank);
    if (iState == Audio::AUDIO_BANK_LOADED)
        return 0;
    const std::string sPath = std::string(kBankFolder) + m_sBankName + ".bank";
    // Any state other than loaded or loading counts as a failure and ends the wait at once.
    if (iState != Audio::AUDIO_BANK_LOADING) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSnd::UpdateTillReady",
                   "QorVehicleSnd: bank %s failed to load; the car is silent", sPath.c_str());
        m_bBankGivenUp = true;
        return 0;
    }
    // Call 150 reports progress 0.5; call 299 is the last that waits, and call 300 falls through
    // to give up.
    if (++m_iBankWaitFrames < kBankWaitFrames) {
        bReady = false;
        fProgress = static_cast<float>(m_iBankWaitFrames) / kBankWaitFrames;
        return 0;
    }
    // bounded: a bank that never finishes must not hold the level load
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSnd::UpdateTillReady",
               "QorVehicleSnd: bank %s still loading after %d frames; the car starts without its sounds", sPath.c_str(),
               kBankWaitFrames);
    // Only the level load stops waiting. Manage still polls the bank, so a late one brings its
    // sounds in during the stage.
    m_bBankGivenUp = true;
    return 0;
}

float QorVehicleSnd::GetScrapeIntensity(float fForwardSpeed)
{
    // 3.6 turns m/s into km/h: 16.67 m/s is 60 km/h and gives 0.5. The finite test comes before
    // the clamp because std::clamp lets NaN through; an infinite speed also gives 0, not 1.
    const float fIntensity = fForwardSpeed * 3.6f / kFullScrapeKmh;
    return std::isfinite(fIntensity) ? std::clamp(fIntensity, 0.f, 1.f) : 0.f; // reversing scrapes silently
}

float QorVehicleSnd::GetProfileVehicleVolume()
{
    const QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return 1.f;
    // The profile stores percent, so 80 becomes 0.8.
    return pProfile->GetRecord().m_Options.m_aiVolumes[QorVolumeOption::eVolumeVehicle] / 100.f;
}

int QorVehicleSnd::Manage(Game::GameContext& context)
{
    // The early return applies only while a bank is pending. With no handle at all the frame
    // carries on.
    if (!m_bEventsReady && m_hBank != 0) {
        Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
        if (!pDriver || !pDriver->IsBankLoaded(m_hBank))
            return 0; // nothing sounds before the car's events are known
        ResolveEvents();
    }
    // the tyre sound on wet gravel turns to mud in heavy rain; no weather renderer: dry
    const Graphics::WeatherRenderer* pWeather = Graphics::WeatherRenderer::GetInstance();
    // Set before the base frame so that a GetSurfaceEvent call made there sees this frame's
    // wetness.
    m_fRoadWetness = pWeather ? pWeather->GetWetness() : 0.f;
    if (const int iBase = Va2VehicleSnd::Manage(context))
        return iBase;
    m_voiceQueue.Process(context.GetTime());
    // the camera wind of the followed car echoes off roadside trees and tunnel walls
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    // The target is tested for null first; otherwise a missing target would equal the null result
    // of an owner without a QorVehicle.
    if (pCameras && pCameras->GetTargetVehicle() &&
        pCameras->GetTargetVehicle() == GameServices::GetComponent<QorVehicle>(GetOwner()))
        QorTreeReverb::Update(*this, static_cast<float>(context.GetClock()));
    // Skipped frames leave water and scraping as they were, while the co-driver and the echo above
    // still run.
    if (!context.IsComponentSkip()) {
        UpdateWaterSound();
        UpdateScrapeSound();
    }
    return 0;
}

int QorVehicleSnd::Stop(Game::GameContext& context)
{
    m_replayElement.Stop();
    if (const int iBase = Va2VehicleSnd::Stop(context))
        return iBase;
    m_voiceQueue.Stop();
    RemoveReverbDebugEntries();
    m_bEventsReady = false; // a restart takes the events again
    if (Audio::IAudioDriver* pDriver = Audio::GetAudioDriver()) {
        // The rate must be reset here, since Start sets the bus volume again but not the rate.
        pDriver->SetPlaybackRate(1, 1.f);
        pDriver->SetBusVolume("VEHICLE", GetProfileVehicleVolume());
    }
    return 0;
}

void QorVehicleSnd::UpdateSoundValues()
{
    // Without a replay manager the car counts as being driven live.
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    if (pReplay && pReplay->IsReplaying())
        return;
    Va2VehicleSnd::UpdateSoundValues();
}

// The order of the tests is the priority when several bits are set: asphalt with snow gives
// asphalt, and the off-road bit 0x1000 counts only when none of the others match.
int32_t QorVehicleSnd::GetSurfaceEvent(uint32_t uFlags) const
{
    if (uFlags & (0x400000u | 0x4000000u))
        return SLOT_TIRES_ASPHALT;
    if (uFlags & 0x800000u)
        return SLOT_TIRES_GRAVEL;
    if (uFlags & 0x80000u)
        return SLOT_TIRES_MUD;
    // Strictly above the limit: a wetness of exactly 0.4 is still wet gravel.
    if (uFlags & 0x200000u)
        return m_fRoadWetness > kMudWetness ? SLOT_TIRES_MUD : SLOT_TIRES_GRAVEL_WET;
    if (uFlags & 0x1000000u)
        return SLOT_TIRES_SNOW;
    if (uFlags & 0x2000000u)
        return SLOT_TIRES_SNOW_POWDER;
    if (uFlags & 0x1000u) {
        // ground that takes the level's off-road surface; grass when the level names none
        const QorSurfaceLevel* pLevel = QorSurfaceLevel::s_pInstance;
        const bool bDeepSnow = pLevel && pLevel->GetOffRoadSurface().GetIntValue() == QorSurfaceTypes::DEEPSNOW;
        return bDeepSnow ? SLOT_TIRES_SNOW_POWDER : SLOT_TIRES_GRASS;
    }
    return kNoSurfaceEvent;
}

void QorVehicleSnd::UpdateCameraSpeed()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pCameras || !pDriver || !m_pVehicle || pCameras->GetTargetVehicle() != m_pVehicle)
        return; // another car's wind is not heard
    int iCameraType = 2; // a camera outside the car: no wind speed
    float fCameraFactor = 1.f;
    if (pCameras->GetCurrentModeIndex() == Va2CameraModeMgr::MODE_CHASE) {
        // The cast gives null for another kind of camera mode, which then counts as type 0, a
        // chase view outside the cockpit.
        const auto* pSpring = dynamic_cast<const QorSpringCameraMode*>(pCameras->GetCurrentMode());
        iCameraType = pSpring && pSpring->IsCockpitView() ? 1 : 0;
        fCameraFactor = 0.f;
    }
    // Sent only on a change; the member starts at -1, which neither factor equals, so the first
    // frame sends it.
    if (fCameraFactor != m_fCameraFactor) {
        m_fCameraFactor = fCameraFactor;
        pDriver->SetCameraFactor(fCameraFactor);
    }
    uint32_t& uInstance = m_auEventInstances[SLOT_CAMERA_WIND];
    if (uInstance == 0) {
        if (m_auEventDescriptions[SLOT_CAMERA_WIND] == 0)
            return;
        uInstance = pDriver->CreateInstance(m_auEventDescriptions[SLOT_CAMERA_WIND], nullptr, &kSoundSettings, false);
        if (uInstance == 0)
            return; // tried again next frame
    }
    const VA2VehicleSDK* pSDK = m_values.pVehicleSDK;
    const float fTop = pSDK ? pSDK->GetTopSpeed() : 0.f;
    // A positive top speed also proves the SDK pointer is set, so this guards both the division
    // and the access. 30 m/s with a top speed of 60 gives 0.5.
    const float fRatio = fTop > 0.f ? pSDK->GetForwardSpeed() / fTop : 0.f;
    const float fSpeed = iCameraType == 2 ? 0.f : std::clamp(fRatio, 0.f, 1.f);
    const float fType = static_cast<float>(iCameraType);
    // the three in one call, by numbers looked up once (a name without one is set by name)
    static const uint32_t s_auIds[3] = {Audio::GetAudioParameterId("ReverbType"),
                                        Audio::GetAudioParameterId("CameraType"),
                                        Audio::GetAudioParameterId("CameraSpeed")};
    // One missing number sends all three by name below, so the values never go out half one way
    // and half the other.
    if (s_auIds[0] != 0 && s_auIds[1] != 0 && s_auIds[2] != 0) {
        const Audio::AudioParameterValue aValues[3] = {{s_auIds[0], m_fReverb}, {s_auIds[1], fType}, {s_auIds[2], fSpeed}};
        pDriver->SetInstanceValues(&uInstance, nullptr, aValues, 3);
        return;
    }
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "ReverbType", &m_fReverb);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "CameraType", &fType);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "CameraSpeed", &fSpeed);
}

void QorVehicleSnd::UpdateWaterSound()
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return;
    uint32_t& uInstance = m_auEventInstances[SLOT_WATER];
    if (!m_bInWater) {
        // Handle 0 is treated as invalid without asking the driver. The stop is repeated each
        // frame until the driver reports the instance stopped or invalid.
        const int iState = uInstance != 0 ? pDriver->GetInstanceState(uInstance) : Audio::AUDIO_STATE_INVALID;
        if (iState != Audio::AUDIO_STATE_STOPPED && iState != Audio::AUDIO_STATE_INVALID)
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP_KEEP, nullptr, nullptr);
        return;
    }
    if (!EnsureInstance(SLOT_WATER, m_emitters.engine, false))
        return;
    // Started only when silent, so staying in water does not restart the splash every frame; the
    // speed and position below still follow the car.
    if (!pDriver->IsInstancePlaying(uInstance))
        pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "WheelRollingSpeed", &m_values.fRollingSpeed);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &m_emitters.engine.position);
}

void QorVehicleSnd::UpdateScrapeSound()
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return;
    uint32_t& uInstance = m_auEventInstances[SLOT_SCRAPE];
    if (!m_bScraping) {
        if (uInstance != 0 && pDriver->IsInstancePlaying(uInstance))
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP, nullptr, nullptr);
        return;
    }
    if (!EnsureInstance(SLOT_SCRAPE, m_emitters.engine, false))
        return;
    if (!pDriver->IsInstancePlaying(uInstance))
        pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
    const VA2VehicleSDK* pSDK = m_values.pVehicleSDK;
    // Without an SDK the speed counts as 0, so the scrape runs at intensity 0.
    const float fIntensity = GetScrapeIntensity(pSDK ? pSDK->GetForwardSpeed() : 0.f);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "Intensity", &fIntensity);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &m_emitters.engine.position);
}

void QorVehicleSnd::ResolveEvents()
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (m_bEventsReady || !pDriver)
        return;
    const std::string sCarFolder = std::string(kCarEventFolder) + m_sBankName + "/";
    // The table is read by slot number, so its rows must keep the order of the SLOT_ constants.
    // For bank "PoloR" the first row becomes "FX/Cars/PoloR/EngineFront".
    for (int i = 0; i < kEventCount; ++i) {
        const SlotEvent& slot = kSlotEvents[i];
        const std::string sPath = slot.bCarFolder ? sCarFolder + slot.pName : std::string(slot.pName);
        m_auEventDescriptions[i] = pDriver->GetEvent(sPath.c_str());
    }
    for (int i = 0; i < kImpactKindCount; ++i)
        m_auImpactEvents[i] = pDriver->GetEvent(kImpactEvents[i]);
    // Set even when some lookups gave 0, so missing events are not searched for again every frame.
    m_bEventsReady = true;
}

void QorVehicleSnd::AddReverbDebugEntries()
{
    Core::MenuDebug::OpenDirectory(kReverbDebugDirectory);
    Core::MenuDebug::OpenDirectory(kReverbDebugSubdirectory);
    // The menu keeps the addresses of these fields and edits them in place, which ties the entries
    // to the life of this car.
    Core::MenuDebug::AddBool("Force debug reverberation", &m_bForceDebugReverb);
    Core::MenuDebug::AddFloat("Reverberation Value", &m_fReverb, 0.f, 2.f, 1.f);
    Core::MenuDebug::AddInt("Side trees threshold", &m_iSideTreesThreshold, 0, 10, 1);
    Core::MenuDebug::AddFloat("Trees height threshold", &m_fTreesHeightThreshold, 0.f, 20.f, 0.5f);
    Core::MenuDebug::AddInt("Total trees threshold", &m_iTotalTreesThreshold, 0, 60, 1);
    Core::MenuDebug::AddFloat("Trees distance from road", &m_fTreesDistanceFromRoad, 0.f, 60.f, 0.5f);
    Core::MenuDebug::CloseDirectory();
    Core::MenuDebug::CloseDirectory();
}

void QorVehicleSnd::RemoveReverbDebugEntries()
{
    const Core::MenuDebugEntry* pForce =
        Core::MenuDebug::FindEntry({kReverbDebugDirectory, kReverbDebugSubdirectory, "Force debug reverberation"});
    // One entry stands for the whole subdirectory: if its pointer leads to another car, that car
    // has taken the entries over and they stay.
    if (pForce && pForce->GetBoolPointer() == &m_bForceDebugReverb)
        Core::MenuDebug::RemoveEntry({kReverbDebugDirectory, kReverbDebugSubdirectory});
}
