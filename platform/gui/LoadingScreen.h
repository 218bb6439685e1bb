#pragma once
// The engine's loading screen: a layer of the GUI shown while the engine loads a level.
// The game derives from it, builds its own nodes under GetRootNode() in Create (after this
// base's Create) and fills them in Begin. The engine calls, for every level load: Begin
// when the load starts, Update each frame while it runs, End when it is over (loaded or
// failed), then StopFinished, which hides the layer again.
#include "platform/gui/HudNode.h"

namespace Brenmor::Game {

class GameEngine;

class LoadingScreen {
public:
    LoadingScreen();
    virtual ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // Builds the layer's root node "LoadingScreen" on top of the GUI root, hidden.
    // 0, or 0x10000 when called twice.
    virtual int Create(GameEngine* pEngine);
    // A load starts: the layer is shown.
    virtual void Begin(GameEngine* pEngine);
    // Each frame of a load; fSeconds is the frame's unscaled step. Returns 0.
    virtual int Update(GameEngine* pEngine, float fSeconds);
    // The load is over (loaded or failed).
    virtual void End() {}
    // Hides the layer once the load is over.
    virtual void StopFinished();
    // Covers the screen in black (or uncovers it) with the panel the game gave to
    // SetBlackScreenPanel; without one only the state is kept.
    virtual void SetBlackScreen(bool bBlack);

    void SetBlackScreenPanel(Graphics::HudNode* pPanel);
    bool IsBlackScreen() const { return m_bBlackScreen; }
    bool IsLoading() const { return m_bLoading; }
    // Seconds since Begin of the current (or last) load.
    float GetLoadingTime() const { return m_fLoadingTime; }
    Graphics::HudNode* GetRootNode() const { return m_pRoot.Get(); }

private:
    Graphics::HudNodePtr m_pRoot;
    Graphics::HudNodePtr m_pBlackScreen;
    bool m_bLoading = false;
    bool m_bBlackScreen = false;
    float m_fLoadingTime = 0.f;
};

} // namespace Brenmor::Game
