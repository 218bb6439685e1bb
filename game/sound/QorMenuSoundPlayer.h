#pragma once
// Plays the interface sounds of the menus. Embedded in the game-engine object, which
// publishes its address as s_pInstance; the events it started are handed back to the
// audio driver by StopAll once per frame.
#include <cstddef>
#include <vector>

class QorMenuSoundPlayer {
public:
    static QorMenuSoundPlayer* s_pInstance;

    QorMenuSoundPlayer() = default;
    ~QorMenuSoundPlayer() = default;

    // Hands every sound event it started to the audio driver's stop and empties its list.
    void StopAll();
    size_t GetEventCount() const { return m_vEvents.size(); }

private:
    std::vector<int> m_vEvents; // audio event handles started by Play
};
