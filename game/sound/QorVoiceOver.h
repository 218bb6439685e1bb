#pragma once
#include <cstdint>

// Voice-over player of the menus: plays one voice event at a time. One instance,
// updated once per frame by the game-engine object.
class QorVoiceOver {
public:
    static constexpr int kStateIdle = 13;

    static QorVoiceOver* s_pInstance;

    // Creates the player in its idle state: 0, or 0x10000 when it exists.
    static int Create();
    // Stops its event, deletes it and clears the instance pointer: 0, or 0x10000 when
    // there is none.
    static int Destroy();

    virtual ~QorVoiceOver() = default;
    // Per-frame update.
    virtual void Update();

    int GetState() const { return m_iState; }
    // A voice event is playing.
    bool IsPlaying() const { return m_uEventHandle != 0; }
    // Stops the playing event (if any) and returns to the idle state.
    void Stop();

private:
    QorVoiceOver() = default;

    int m_iState = kStateIdle;
    uint32_t m_uEventHandle = 0; // audio instance playing, 0 when none
};
