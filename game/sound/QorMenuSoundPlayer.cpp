/*
 * Starts menu sounds by their table name and gathers finished instances until they are given back.
 * Play stores no handle itself: one enters m_vEvents through OnInstanceEnded and leaves through
 * StopAll, which the destructor also runs.
 */
#include "game/sound/QorMenuSoundPlayer.h"

#include <iterator>

QorMenuSoundPlayer* QorMenuSoundPlayer::s_pInstance = nullptr;

const Brenmor::Core::StringEnumerator* QorGuiSound::GetTable()
{
    static Brenmor::Core::StringEnumerator s_table[] = {
        {0, "GUI/Start"}, {1, "GUI/MainMoveHorizontal"}, {2, "GUI/MainMoveVertical"}, {3, "GUI/SecondaryMove"},
        {4, "GUI/Valid"}, {5, "GUI/Back"},  {6, "GUI/X-Ray"},  {7, "GUI/Tweak"},
        {8, "GUI/Set"},   {9, "GUI/321Go"}, {10, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

QorMenuSoundPlayer::~QorMenuSoundPlayer() { StopAll(); }

int QorMenuSoundPlayer::Play(QorMenuSoundPlayer* pPlayer, const QorGuiSound& sound)
{
    // Row 10 closes the table and is no sound, so it is turned away before the driver is asked.
    if (!sound.CheckEnumIsValid() || sound.GetIntValue() >= 10)
        return 0;
    Brenmor::Audio::IAudioDriver* pDriver = Brenmor::Audio::GetAudioDriver();
    if (!pPlayer || !pDriver)
        return 0;
    Brenmor::Audio::EventStartParams params;
    params.pListener = pPlayer;
    // No position: an interface sound is not placed in the world.
    return static_cast<int>(pDriver->PlayEvent(sound.GetName(), nullptr, &params, 0));
}

void QorMenuSoundPlayer::StopAll()
{
    if (Brenmor::Audio::IAudioDriver* pDriver = Brenmor::Audio::GetAudioDriver())
        for (uint32_t& uInstance : m_vEvents)
            pDriver->ControlInstance(&uInstance, Brenmor::Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    m_vEvents.clear(); // keeps its storage
}

// Only noted here. An instance not yet reported is not in the list, so StopAll does not touch it.
void QorMenuSoundPlayer::OnInstanceEnded(uint32_t uInstance) { m_vEvents.push_back(uInstance); }
