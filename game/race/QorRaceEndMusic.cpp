/*
 * Prepares two audio streams for the object's lifetime and, when the slow-motion piece ends,
 * starts one of them and keeps its channel for Stop. The driver is fetched anew in each function,
 * so each one copes with there being none.
 */
#include "game/race/QorRaceEndMusic.h"

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/audio/IAudioDriver.h"

using namespace Brenmor;

QorRaceEndMusic::QorRaceEndMusic()
{
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver()) {
        m_uWin = pAudio->CreateStream(kWinPath);
        m_uLose = pAudio->CreateStream(kLosePath);
    }
}

QorRaceEndMusic::~QorRaceEndMusic()
{
    if (Audio::IAudioDriver* pAudio = Audio::GetAudioDriver()) {
        pAudio->ReleaseStream(&m_uWin);
        pAudio->ReleaseStream(&m_uLose);
    }
}

void QorRaceEndMusic::OnSlowMotionEnded()
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    if (!pAudio)
        return;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorRace* pRace = pRaces ? pRaces->GetCurrentRace() : nullptr;
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    // Ranks count from 0, so 0 is first place.
    const bool bWon = pStats && pStats->GetRank() == 0;
    m_uPlaying = pAudio->PlayStream(bWon ? m_uWin : m_uLose, 1.f, 50.f, 500.f);
}

void QorRaceEndMusic::Stop()
{
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    if (pAudio && m_uPlaying != 0 && pAudio->IsStreamPlaying(m_uPlaying))
        pAudio->ControlStream(m_uPlaying, Audio::AUDIO_STREAM_STOP);
    // Cleared even when the piece ended by itself or no driver exists, so a second Stop does
    // nothing.
    m_uPlaying = 0;
}
