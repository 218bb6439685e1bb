#pragma once
// Voice-over player of the menus: thirteen spoken hints that guide a new player through the
// front end, the career and the rally school, each heard at most once per profile. One
// voice-over plays at a time; while it plays a small animated microphone shows in the
// bottom-right corner. One instance, created with the game managers and updated last in the
// game-engine object's manage hook.
#include <cstdint>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/gui/FlashRenderer.h"


class QorVoiceOver {
public:
    static constexpr int kVoiceOverCount = 13; // numbers 0 to 12
    static constexpr int kStateIdle = 13;      // current number when nothing plays
    static constexpr const char* kMicFlashPath = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_MIC_L.FLS";
    static constexpr const char* kMicAnimation = "speak_selection";

    static QorVoiceOver* s_pInstance;

    // Creates the player in its idle state and its microphone element: 0, 0x10000 when it
    // exists, or the engine's status when the microphone cannot be built (the player then
    // stays, without microphone).
    static int Create();
    // Stops its voice-over, deletes it and clears the instance pointer: 0, or 0x10000 when
    // there is none.
    static int Destroy();

    // Plays voice-over n (0 to 12) unless the profile has heard it, it is the one playing,
    // or it is 5 while 0 is still audible. Marks it heard in the profile before it starts.
    static void Play(QorVoiceOver* pPlayer, int iNumber);
    // Ends the playing voice-over, if any.
    static void Stop(QorVoiceOver* pPlayer);

    // "VOICE/<language>/Voice over/VOICEOVER_<n + 1, two digits>"; empty for a number
    // outside 0 to 12.
    static std::string GetEventPath(const std::string& sLanguage, int iNumber);

    virtual ~QorVoiceOver();
    // Per-frame update: hides the microphone once the voice-over has ended.
    virtual void Update();

    // The current voice-over number, kStateIdle when none.
    int GetState() const { return m_iCurrent; }
    // A voice-over instance is stored (it may have ended on its own since).
    bool IsPlaying() const { return m_uInstance != 0; }
    uint32_t GetInstance() const { return m_uInstance; }
    Brenmor::Graphics::FlashRenderer* GetMicrophone() const { return m_pMicrophone.Get(); }
    // Same as the static Stop, for callers that hold the player.
    void Stop() { Stop(this); }

private:
    // The audio driver is asked for at each use: the engine may replace it (tests do).
    QorVoiceOver();
    int CreateMicrophone();
    void EndInstance();

    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pMicrophone; // null until created
    int m_iCurrent = kStateIdle;                   // 0 to 12, or 13 for none
    uint32_t m_uEvent = 0;                         // description of the last voice-over looked up
    uint32_t m_uInstance = 0;                      // instance started last, 0 = none
};
