#include "game/sound/QorRallySound.h"

#include "platform/audio/IAudioDriver.h"
#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRallySound, "QorRallySound", Brenmor::GameServices::Component)

QorRallySound* QorRallySound::s_pInstance = nullptr;

QorRallySound::QorRallySound(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pAudioDriver(Brenmor::Audio::GetAudioDriver())
{
    m_iOrder = 10;
    s_pInstance = this;
}

QorRallySound::~QorRallySound()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorRallySound::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRallySound> t;
    if (!t.IsNew())
        return;
    t.Field("Event Bank", &QorRallySound::m_sEventBank);
    t.Field("Event", &QorRallySound::m_sEvent);
    t.Field("Use Rain Event", &QorRallySound::m_bUseRainEvent);
    t.Field("Min Trees Reverb", &QorRallySound::m_fMinTreesReverb);
    t.Field("Max Trees Reverb", &QorRallySound::m_fMaxTreesReverb);
    t.Field("Trees Reverb Height Threshold", &QorRallySound::m_fTreesReverbHeightThreshold);
}
