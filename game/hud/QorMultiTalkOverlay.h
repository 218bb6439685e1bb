#pragma once
// Voice-chat indicator: during a network session, one microphone per session slot with the
// player's name, animated while that player talks and marked when the player drops out.
// Owned by the game-engine object between the creation and the destruction of the game
// managers; it only polls the network manager, once every 0.8 s.
#include "platform/gui/FlashRenderer.h"

#include <string>

class QorMultiTalkOverlay {
public:
    static constexpr int kTalkerCount = 8; // one per session slot
    static constexpr const char* kScenePath = "DATA:/GUI_QOR5/FLASH/INGAME/MULTITALK.FLS";
    static constexpr float kUpdatePeriod = 0.8f; // s between two looks at the session
    static constexpr float kLeaveHold = 4.f;     // s a dropped player's mark stays up at least
    // Session states (the network manager's GetNetworkState) in which the indicator works.
    static constexpr int kStateInLobby = 9;
    static constexpr int kStateRaceLoading = 11;
    static constexpr int kStateRacePlaying = 13;
    static constexpr int kStateRaceFinished = 14;
    static constexpr int kStateRaceGameResults = 15;

    enum TalkState { TALK_NONE = 0, TALK_TALKING = 1, TALK_DISCONNECTED = 2 };

    struct Talker {
        Brenmor::Graphics::FlashRenderer* pSymbol = nullptr; // "Mic_Player_<n>"; the scene owns it; null when missing
        std::u16string sName;
        bool bPresent = false; // the slot had a player at the last refresh
        int iState = TALK_NONE;
        float fHoldTimer = 0.f; // s, >= 0
    };

    // Builds the overlay on the GUI's overlay root; without its scene it stays inert.
    static QorMultiTalkOverlay* Create();

    ~QorMultiTalkOverlay() = default;
    // Clears the eight talker slots and unlinks the overlay from the GUI.
    void Release();
    // Takes the session's player names; every slot starts again from "not talking".
    void RefreshPlayers();
    // Per-frame hook: one look at the session every 0.8 s of unscaled time.
    void Update();

    bool IsTalking(int iSlot) const { return IsSlot(iSlot) && m_aTalkers[iSlot].iState == TALK_TALKING; }
    const Talker* GetTalker(int iSlot) const { return IsSlot(iSlot) ? &m_aTalkers[iSlot] : nullptr; }
    // The overlay's scene, null while it has none (the loading screen carries it over loads).
    Brenmor::Graphics::FlashRenderer* GetNode() const { return m_pRenderer.Get(); }

private:
    QorMultiTalkOverlay() = default;
    static bool IsSlot(int iSlot) { return iSlot >= 0 && iSlot < kTalkerCount; }
    void UpdateTalkers();

    Brenmor::Graphics::FlashRendererPtr m_pRenderer;
    Talker m_aTalkers[kTalkerCount];
    float m_fUpdateTimer = 0.f; // s since the last look, < 0.8
};
