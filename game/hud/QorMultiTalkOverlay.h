#pragma once
// Voice-chat indicator: eight talker symbols over the HUD showing who is speaking.
// Owned by the game-engine object between the creation and the destruction of the
// game managers.
#include "platform/gui/FlashRenderer.h"

class QorMultiTalkOverlay {
public:
    static constexpr int kTalkerCount = 8;

    // Builds the overlay with its eight talker symbols on a new object.
    static QorMultiTalkOverlay* Create();

    ~QorMultiTalkOverlay() = default;
    // Clears the eight talker slots and unlinks the overlay from the HUD.
    void Release();
    // Per-frame update.
    void Update();

    bool IsTalking(int iSlot) const { return iSlot >= 0 && iSlot < kTalkerCount && m_abTalking[iSlot]; }
    // The overlay's scene, null while it has none (the loading screen carries it over loads).
    Brenmor::Graphics::FlashRenderer* GetNode() const { return m_pRenderer.Get(); }

private:
    QorMultiTalkOverlay() = default;

    Brenmor::Graphics::FlashRendererPtr m_pRenderer;
    bool m_abTalking[kTalkerCount] = {};
};
