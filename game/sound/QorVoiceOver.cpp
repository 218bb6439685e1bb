#include "game/sound/QorVoiceOver.h"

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
    // [audio] stop m_iEventHandle through the audio driver.
    m_iEventHandle = 0;
    m_iState = kStateIdle;
}
