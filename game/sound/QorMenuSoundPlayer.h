#pragma once
// Plays the interface sounds of the menus through the audio driver. Embedded in the
// game-engine object, which publishes its address as s_pInstance. The driver reports each
// instance the player started once its playback has finished; the player hands those back
// to the driver (stop and release) at its next StopAll, once per frame.
#include "game/enums/QorStringEnumerationClass.h"
#include "platform/audio/IAudioDriver.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The interface sounds; each name is also the event path inside the GUI bank.
class QorGuiSound : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Start = 0,
        MainMoveHorizontal = 1,
        MainMoveVertical = 2,
        SecondaryMove = 3,
        Valid = 4,
        Back = 5,
        XRay = 6,
        Tweak = 7,
        Set = 8,
        Countdown321Go = 9,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorGuiSound, 11)
};

class QorMenuSoundPlayer : public Brenmor::Audio::IAudioEventListener {
public:
    static QorMenuSoundPlayer* s_pInstance;

    QorMenuSoundPlayer() = default;
    ~QorMenuSoundPlayer() override;
    QorMenuSoundPlayer(const QorMenuSoundPlayer&) = delete;
    QorMenuSoundPlayer& operator=(const QorMenuSoundPlayer&) = delete;

    // Plays the sound as a 2D event with the player as listener. Returns the instance
    // handle, or 0 for "The end" and past it, without a player or without a driver.
    static int Play(QorMenuSoundPlayer* pPlayer, const QorGuiSound& sound);
    static int Play(QorMenuSoundPlayer* pPlayer, QorGuiSound::Value eSound) { return Play(pPlayer, QorGuiSound(eSound)); }

    // Stops and releases every recorded instance, in the order reported, and empties the
    // list (also when there is no driver).
    void StopAll();
    size_t GetEventCount() const { return m_vEvents.size(); }
    const std::vector<uint32_t>& GetRecordedInstances() const { return m_vEvents; }

    // The held looping sound (the blueprint view's "GUI/X-Ray"): the caller that starts it
    // stores the handle here and ends it itself (command 5), then sets the slot back to 0.
    uint32_t m_uHeldInstance = 0;

    // Audio driver notifications.
    void OnInstanceStarted(uint32_t uInstance) override {}
    void OnInstanceEnded(uint32_t uInstance) override;

private:
    std::vector<uint32_t> m_vEvents; // instances reported back, in order
};
