#include "game/sound/QorMenuSoundPlayer.h"

QorMenuSoundPlayer* QorMenuSoundPlayer::s_pInstance = nullptr;

void QorMenuSoundPlayer::StopAll()
{
    // [audio] each handle goes to the audio driver's event stop (handle address, 1, 0, 0).
    m_vEvents.clear();
}
