#pragma once
// The music after the finish: the slow-motion piece plays over the end camera, and when it
// ends the audio driver calls this object, which follows it with the win piece when the
// local player ranks first and the lose piece otherwise. Owned by the race.
#include <cstdint>

class QorRaceEndMusic {
public:
    static constexpr const char* kWinPath = "DATA:/Sounds/Music/Win.PAF";
    static constexpr const char* kLosePath = "DATA:/Sounds/Music/Lose.PAF";

    // Prepares both streams (nothing without an audio driver).
    QorRaceEndMusic();
    // Releases both streams.
    ~QorRaceEndMusic();
    QorRaceEndMusic(const QorRaceEndMusic&) = delete;
    QorRaceEndMusic& operator=(const QorRaceEndMusic&) = delete;

    // The slow-motion music ended: win (local rank 0) or lose (also without statistics),
    // volume 1, heard from 50 to 500 m.
    void OnSlowMotionEnded();
    // Stops the piece playing, if any.
    void Stop();
    uint32_t GetPlaying() const { return m_uPlaying; }

private:
    uint32_t m_uWin = 0;
    uint32_t m_uLose = 0;
    uint32_t m_uPlaying = 0; // channel, 0 for none
};
