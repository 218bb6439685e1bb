/*
 * Resolves a resource number to an event path in the actor's list and starts that event on the
 * audio driver, with each lookup passing through GetResource's check.
 */
#include "platform/audio/BankSound.h"

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(BankSound, "BankSound", Component)

void BankSound::RegisterMembers()
{
    Core::MemberTable<BankSound> t;
    if (!t.IsNew())
        return;
    t.Field("Sounds", &BankSound::m_vSounds);
}

int BankSound::GetResource(int iIndex) const
{
    // The range tests must come first, since they guard the element read; with two entries, the
    // second empty, both 1 and 2 give -1.
    if (iIndex < 0 || iIndex >= GetResourceCount() || m_vSounds[static_cast<size_t>(iIndex)].empty())
        return -1;
    return iIndex;
}

std::string BankSound::GetSoundPath(int iResource) const
{
    return GetResource(iResource) == -1 ? std::string() : m_vSounds[static_cast<size_t>(iResource)];
}

uint32_t BankSound::Play(int iResource, const Math::Vector3* pPosition, const Audio::EventStartParams* pParams)
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    const std::string sPath = GetSoundPath(iResource);
    // These cases return silently; only a refusal by the driver is logged below.
    if (!pAudio || sPath.empty())
        return 0;
    const uint32_t uInstance = pAudio->PlayEvent(sPath.c_str(), pPosition, pParams, 0);
    if (uInstance == 0)
        QMU_LOG(Core::LOG_ERROR, 0, "bank sound %d of '%s': no loaded bank holds the event %s", iResource,
                GetOwner() ? GetOwner()->GetName().c_str() : "?", sPath.c_str());
    return uInstance;
}

} // namespace Brenmor::GameServices
