#include "game/sound/QorVoiceOver.h"

#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/profile/QorProfile.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"

QorVoiceOver* QorVoiceOver::s_pInstance = nullptr;

namespace {

// The number whose voice-over must not be cut short, and the one that would cut it: the
// home menu's welcome is followed at once by the weekly challenge's hint when the player
// lands on that tile.
constexpr int kWelcomeVoiceOver = 0;
constexpr int kWeeklyVoiceOver = 5;

// Node setting shared with the profile's save indicator.
constexpr uint32_t kMicNodeFlags = 32;

} // namespace

QorVoiceOver::QorVoiceOver() = default;

QorVoiceOver::~QorVoiceOver()
{
    if (m_pMicrophone) {
        m_pMicrophone->Stop();
        m_pMicrophone->Unlink();
    }
}

int QorVoiceOver::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorVoiceOver();
    return s_pInstance->CreateMicrophone();
}

int QorVoiceOver::CreateMicrophone()
{
    Brenmor::Graphics::FlashRenderer::Desc desc;
    desc.sName = "VoiceMic";
    desc.fColorFactor = 1.f;
    desc.uFlags = kMicNodeFlags;
    int iResult = Brenmor::Graphics::GetFlashResourceManager()->Load(kMicFlashPath, desc.pResource);
    if (iResult != 0 && !desc.pResource)
        return iResult;
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> pMic(new Brenmor::Graphics::FlashRenderer());
    m_pMicrophone = pMic;
    iResult = pMic->Create(desc);
    if (iResult != 0)
        return iResult;
    pMic->SetDepth(-10000);
    // 150 to the left of and 110 above the screen's bottom-right corner
    pMic->SetPivots(Brenmor::Graphics::PIVOT_BOTTOM_RIGHT, Brenmor::Graphics::PIVOT_BOTTOM_RIGHT);
    pMic->SetPosition(Brenmor::Graphics::HudCoords(-150.f, -110.f, 0.f, 0.f));
    pMic->Stop(); // nothing shows until a voice-over plays
    return 0;
}

int QorVoiceOver::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    s_pInstance->EndInstance();
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

std::string QorVoiceOver::GetEventPath(const std::string& sLanguage, int iNumber)
{
    if (iNumber < 0 || iNumber >= kVoiceOverCount)
        return std::string();
    char acSuffix[32];
    std::snprintf(acSuffix, sizeof(acSuffix), "/Voice over/VOICEOVER_%02d", iNumber + 1);
    return "VOICE/" + sLanguage + acSuffix;
}

void QorVoiceOver::Play(QorVoiceOver* pPlayer, int iNumber)
{
    if (!pPlayer)
        return;
    // the profile keeps exactly one flag per voice-over: a number past them names none
    if (iNumber < 0 || iNumber >= kVoiceOverCount) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorVoiceOver::Play", "No voice-over %d (0 to %d)", iNumber,
                   kVoiceOverCount - 1);
        return;
    }
    QorProfile* pProfile = QorProfile::Get();
    auto* pFlags = pProfile ? &pProfile->GetRecord().m_auVoiceOverPlayed : nullptr;
    if (pFlags && (*pFlags)[iNumber] == 1)
        return; // heard once in this profile
    if (iNumber == pPlayer->m_iCurrent)
        return;
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (iNumber == kWeeklyVoiceOver && pPlayer->m_iCurrent == kWelcomeVoiceOver && pAudio &&
        pAudio->IsInstancePlaying(pPlayer->m_uInstance))
        return;

    if (pFlags) {
        (*pFlags)[iNumber] = 1; // before the sound starts, and saved: heard once per profile
        pProfile->AutoSave(0, true);
    }
    pPlayer->EndInstance();

    if (Brenmor::Graphics::FlashRenderer* pMic = pPlayer->m_pMicrophone.Get()) {
        Brenmor::Game::GameContext* pContext = Brenmor::Game::g_pGameContext;
        Brenmor::Graphics::HudItemList* pList = pContext ? pContext->GetHudItemList(-1) : nullptr;
        if (pList && pMic->GetParent() != pList)
            pList->AddNode(pMic);
        pMic->AutoPlay(kMicAnimation, nullptr, false);
    }

    const std::string sLanguage = g_pQorGameEngine ? g_pQorGameEngine->GetVoiceLanguage() : std::string();
    pPlayer->m_iCurrent = iNumber;
    const std::string sPath = GetEventPath(sLanguage, iNumber);
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorVoiceOver::Play", "voice-over %d: %s", iNumber, sPath.c_str());
    if (!pAudio)
        return;
    pPlayer->m_uEvent = pAudio->GetEvent(sPath.c_str());
    Brenmor::Audio::EventStartParams params; // defaults, no listener
    pPlayer->m_uInstance = pAudio->CreateInstance(pPlayer->m_uEvent, nullptr, &params, false);
}

void QorVoiceOver::Stop(QorVoiceOver* pPlayer)
{
    if (pPlayer)
        pPlayer->EndInstance();
}

void QorVoiceOver::EndInstance()
{
    if (m_uInstance == 0)
        return;
    if (Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver())
        pAudio->ControlInstance(&m_uInstance, Brenmor::Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    m_uInstance = 0;
    m_iCurrent = kStateIdle;
}

void QorVoiceOver::Update()
{
    if (!m_pMicrophone || m_pMicrophone->IsStopped())
        return;
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    const bool bPlaying = pAudio && m_uInstance != 0 && pAudio->IsInstancePlaying(m_uInstance);
    if (!bPlaying)
        m_pMicrophone->Stop(); // the node stays in the HUD list for the next voice-over
}
