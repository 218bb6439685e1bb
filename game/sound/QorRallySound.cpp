/*
 * Plays a stage's ambience and its distant cars as two looked-after 3D sounds, split over the
 * component's life. Start chooses the ambience kind and requests both banks, Manage polls them
 * each frame and starts each sound when its bank is in, Stop ends the ambience and waits out banks
 * still loading, and the destructor unloads them. The handles carry the progress between these
 * calls, with 0 meaning not there yet. The kind is stored once in Start, so the bank loaded, the
 * event played and the path logged all follow from the same choice.
 */
#include "game/sound/QorRallySound.h"

#include "game/app/QorGameEngine.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRallySound, "QorRallySound", Brenmor::GameServices::Component)

QorRallySound* QorRallySound::s_pInstance = nullptr;

namespace {

// The match is exact: "None" means no name, while "none" would be taken as a real one.
bool NamesNothing(const std::string& sText) { return sText.empty() || sText == "None"; }

} // namespace

QorRallySound::QorRallySound(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 10;
    // A newer instance simply takes the pointer over from an older one still alive.
    s_pInstance = this;
}

QorRallySound::~QorRallySound()
{
    // unloading the far-cars bank ends its sound, which Stop leaves playing
    if (Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver()) {
        // A handle is 0 when Start was skipped, found no driver or got no bank, and there is then
        // nothing to unload.
        if (m_uFarCarsBank != 0)
            pAudio->UnloadBank(&m_uFarCarsBank);
        if (m_uAmbienceBank != 0)
            pAudio->UnloadBank(&m_uAmbienceBank);
    }
    // If another instance was constructed since, the pointer already names that one and has to
    // survive this destructor.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorRallySound::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRallySound> t;
    // Fields are added only to a new table, so a repeated call does not register them twice.
    if (!t.IsNew())
        return;
    t.Field("Event Bank", &QorRallySound::m_sEventBank);
    t.Field("Event", &QorRallySound::m_sEvent);
    t.Field("Use Rain Event", &QorRallySound::m_bUseRainEvent);
    t.Field("Min Trees Reverb", &QorRallySound::m_fMinTreesReverb);
    t.Field("Max Trees Reverb", &QorRallySound::m_fMaxTreesReverb);
    t.Field("Trees Reverb Height Threshold", &QorRallySound::m_fTreesReverbHeightThreshold);
}

int QorRallySound::PostObjectInit(Brenmor::GameServices::CreationDesc&)
{
    RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    return 0;
}

// The headless engine draws no editor icons.
int QorRallySound::DrawGizmo(const Brenmor::GameServices::ViewContext&) { return 0; }

// Rain is tested before night, so a wet night gets the rain ambience. With the rain event
// disallowed, the same race falls through to the night test and may still get the night ambience.
int QorRallySound::ChooseAmbience() const
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces || !pRaces->GetCurrentRace() || pRaces->m_iRallyIndex < 0 || pRaces->m_iSpecialIndex < 0)
        return AMBIENCE_LEVEL; // the menus, or a level run outside a race
    // an unset weather or hour (the end value) counts as wet and late
    if (pRaces->m_Weather > QorWeather::Cloudy && m_bUseRainEvent)
        return AMBIENCE_RAIN;
    const RallyData* pRally = pRaces->GetCurrentRallyData();
    // A late hour alone is not enough: a rally without a night, or no rally data at all, keeps the
    // level's own ambience.
    if (pRaces->m_TimeOfDay > QorTimeofDay::Noon && pRally && pRally->m_bHasNight)
        return AMBIENCE_NIGHT;
    return AMBIENCE_LEVEL;
}

void QorRallySound::GetAmbienceBankPath(int iKind, std::string& sPath) const
{
    // Clearing first makes empty the answer for an unnamed bank and for an unknown kind, whatever
    // the caller's string held.
    sPath.clear();
    switch (iKind) {
    case AMBIENCE_LEVEL:
        // A bank named "Forest" gives "DATA:/SOUNDS/Forest.bank"; the night and rain banks are
        // fixed and ignore this member.
        if (!NamesNothing(m_sEventBank))
            sPath = "DATA:/SOUNDS/" + m_sEventBank + ".bank";
        break;
    case AMBIENCE_NIGHT:
        sPath = "DATA:/SOUNDS/AmbNight.bank";
        break;
    case AMBIENCE_RAIN:
        sPath = "DATA:/SOUNDS/AmbRain.bank";
        break;
    default:
        break;
    }
}

void QorRallySound::GetAmbienceEventPath(int iKind, std::string& sPath) const
{
    sPath.clear();
    switch (iKind) {
    case AMBIENCE_LEVEL:
        if (!NamesNothing(m_sEvent))
            sPath = m_sEvent;
        break;
    case AMBIENCE_NIGHT:
        sPath = "FX/Ambiences/Night";
        break;
    case AMBIENCE_RAIN:
        sPath = "FX/Ambiences/Rain";
        break;
    default:
        break;
    }
}

int QorRallySound::Start(Brenmor::Game::GameContext& context)
{
    // Leaving here keeps both bank handles 0, which also keeps Manage from starting anything.
    if (context.IsComponentSkip())
        return 0;
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (!pAudio)
        return 0;
    // Stored rather than asked again later, since the race manager's weather or hour could give
    // another answer once the bank is loading.
    m_iAmbience = ChooseAmbience();
    std::string sBank;
    GetAmbienceBankPath(m_iAmbience, sBank);
    // A handle already held is kept, so a second Start does not load another bank over it.
    if (!sBank.empty() && m_uAmbienceBank == 0)
        m_uAmbienceBank = pAudio->LoadBank(sBank.c_str());
    if (m_uFarCarsBank == 0)
        m_uFarCarsBank = pAudio->LoadBank(kFarCarsBankPath);
    return 0;
}

uint32_t QorRallySound::PlayAtActor(const std::string& sEvent) const
{
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (sEvent.empty() || !pAudio)
        return 0;
    const Brenmor::Math::Matrix34 world = GetOwner()->GetWorldTransform();
    const Brenmor::Audio::EventStartParams params; // defaults, no listener
    // A result of 0 is passed on to Manage, which stores it and so tries again next frame.
    uint32_t uInstance = pAudio->PlayEvent(sEvent.c_str(), &world.translation, &params, 0);
    if (uInstance == 0)
        return 0;
    Brenmor::Audio::Audio3DAttributes attributes;
    // The initialiser fills the whole structure first; the three fields below then replace its
    // defaults with the actor's place and orientation.
    Brenmor::Audio::Sound3DAttributesInit(&attributes);
    attributes.position = world.translation;
    attributes.forward = world.yAxis;
    attributes.up = world.zAxis;
    // Sent once, right after the start, so the sound does not follow an actor that moves later.
    pAudio->ControlInstance(&uInstance, Brenmor::Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &attributes);
    return uInstance;
}

int QorRallySound::Manage(Brenmor::Game::GameContext&)
{
    // This only holds back sounds not yet started: one already playing goes on, and a waiting one
    // starts once the setting is off again.
    if (g_pQorGameEngine && g_pQorGameEngine->GetDebugSettings().m_bDisableCarSounds)
        return 0;
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (!pAudio)
        return 0;
    // until its bank has loaded a sound is tried again every frame; once started it stays put
    if (m_uAmbienceInstance == 0 && m_uAmbienceBank != 0 &&
        pAudio->GetBankLoadingState(m_uAmbienceBank) == Brenmor::Audio::AUDIO_BANK_LOADED) {
        std::string sEvent;
        GetAmbienceEventPath(m_iAmbience, sEvent);
        m_uAmbienceInstance = PlayAtActor(sEvent);
    }
    // Tested apart from the ambience, so a missing or failed ambience bank does not keep the
    // distant cars silent.
    if (m_uFarCarsInstance == 0 && m_uFarCarsBank != 0 &&
        pAudio->GetBankLoadingState(m_uFarCarsBank) == Brenmor::Audio::AUDIO_BANK_LOADED)
        m_uFarCarsInstance = PlayAtActor(kFarCarsEvent);
    return 0;
}

// Needs an audio driver, which Stop has checked for before calling.
void QorRallySound::WaitForBank(uint32_t uBank, const char* pName, const std::string& sPath) const
{
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    const double dStart = Brenmor::Core::GetClock()->GetCurrentClockPrecise();
    int iUpdates = 0;
    while (pAudio->GetBankLoadingState(uBank) == Brenmor::Audio::AUDIO_BANK_LOADING &&
           iUpdates < kMaxStopWaitUpdates) {
        // The loop counts on these updates to move the load forward, since the frame loop is not
        // running meanwhile; no time passes for the sounds.
        pAudio->Update(0.0f);
        ++iUpdates;
    }
    const double dWaited = Brenmor::Core::GetClock()->GetCurrentClockPrecise() - dStart;
    // Time and update count are judged apart: a bank that loads after 0.3 seconds and 40 updates
    // logs this warning and nothing more.
    if (dWaited > kBlockingWarningSeconds)
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorRallySound::Stop",
                   "/!\\ Blocking %f seconds while waiting for event bank %s to finish loading", dWaited, pName);
    // Read again because the loop ends either on a new state or on the update limit, and only the
    // state tells which.
    const int iState = pAudio->GetBankLoadingState(uBank);
    // bounded: a bank that never finishes would otherwise hold the level's exit for ever
    if (iState == Brenmor::Audio::AUDIO_BANK_LOADING)
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRallySound::Stop",
                   "Event bank %s still loading after %d audio updates; stopping without it", sPath.c_str(),
                   iUpdates);
    else if (iState != Brenmor::Audio::AUDIO_BANK_LOADED)
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorRallySound::Stop",
                   "Event bank %s failed to load; its ambience was not heard", sPath.c_str());
}

int QorRallySound::Stop(Brenmor::Game::GameContext&)
{
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (!pAudio)
        return 0;
    if (m_uAmbienceInstance != 0) {
        uint32_t uInstance = m_uAmbienceInstance; // the handle stays stored: the sound never restarts
        pAudio->ControlInstance(&uInstance, Brenmor::Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    }
    // A bank already loaded passes through the wait at once. It is not unloaded here but in the
    // destructor.
    if (m_uAmbienceBank != 0) {
        std::string sPath;
        GetAmbienceBankPath(m_iAmbience, sPath);
        WaitForBank(m_uAmbienceBank, m_sEventBank.c_str(), sPath);
    }
    // the far-cars sound goes on until the destructor unloads its bank
    if (m_uFarCarsBank != 0)
        WaitForBank(m_uFarCarsBank, "AmbFarCars", kFarCarsBankPath);
    return 0;
}
