#include "game/sound/QorVoiceOver.h"

#include "platform/audio/IAudioDriver.h"

QorVoiceOver* QorVoiceOver::s_pInstance = nullptr;

int QorVoiceOver::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorVoiceOver();
    return 0;
}

int QorVoiceOver::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    s_pInstance->Stop();
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

void QorVoiceOver::Update() {}

void QorVoiceOver::Stop()
{
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (m_uEventHandle != 0 && pAudio)
        pAudio->ControlInstance(&m_uEventHandle, Brenmor::Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    m_uEventHandle = 0;
    m_iState = kStateIdle;
}
