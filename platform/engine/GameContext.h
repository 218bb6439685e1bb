#pragma once
// The frame's context: handed to every component and engine-managed object hook. It
// carries the engine's state flags (one flag set), the frame's time step with and
// without the time factor, the game clock and the time-factor stack.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Brenmor::Graphics {
class HudItemList;
}

namespace Brenmor::Game {

// Bit values of the game context's flag set. The bit positions of flags 5 and 7 are
// the numbers game code tests them by.
enum GameContextFlag : uint32_t {
    // Component-skip / edit mode: the level is open for editing rather than played.
    // Components skip their start, per-frame and stop work; property setters do their
    // editor work (mirroring, pushing values into the setting tree).
    GC_FLAG_EDIT_MODE = 1u << 0,
    // An editor is attached to the process (editor-only properties stay available).
    GC_FLAG_EDITOR_PRESENT = 1u << 1,
    // The game is paused: the frame still runs but game time stands still.
    GC_FLAG_PAUSED = 1u << 2,
    // Level transitions: set from the start of a level load until it is ready, and
    // from the start of an unload until it is done.
    GC_FLAG_LEVEL_LOADING = 1u << 3,
    GC_FLAG_LEVEL_UNLOADING = 1u << 4,
    // Flag 5: presentation-only run (animation and post-update work held).
    GC_FLAG_5 = 1u << 5,
    // Actors may be stopped and restarted in place by a race reset.
    GC_FLAG_ACTOR_RESTART = 1u << 6,
    // Flag 7 (the "second flag"): the level is opened as a tool load: no stage or car
    // archives are added and pooled effects load all at once when the level is loaded.
    GC_FLAG_7 = 1u << 7,
};

class GameContext {
public:
    GameContext();
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    static GameContext* s_pInstance;

    // Flags.
    uint32_t GetFlags() const { return m_uFlags; }
    bool HasFlag(uint32_t uFlag) const { return (m_uFlags & uFlag) != 0; }
    void SetFlag(uint32_t uFlag, bool bSet);
    bool IsEditMode() const { return HasFlag(GC_FLAG_EDIT_MODE); }
    bool IsComponentSkip() const { return HasFlag(GC_FLAG_EDIT_MODE); } // same flag
    bool IsEditorPresent() const { return HasFlag(GC_FLAG_EDITOR_PRESENT); }
    bool IsPaused() const { return HasFlag(GC_FLAG_PAUSED); }
    bool IsSecondFlag() const { return HasFlag(GC_FLAG_7); }
    // Either of the two level-transition flags.
    bool IsInLevelTransition() const { return HasFlag(GC_FLAG_LEVEL_LOADING | GC_FLAG_LEVEL_UNLOADING); }
    bool IsActorRestartAllowed() const { return HasFlag(GC_FLAG_ACTOR_RESTART); }

    // Time. GetTime is the frame's game time step (seconds, >= 0): the unscaled step
    // times the current time factor, 0 while paused. GetUnmodifiedTime is the frame's
    // step as the engine ran it (seconds, > 0), untouched by factor and pause.
    float GetTime() const { return m_fTime; }
    float GetUnmodifiedTime() const { return m_fUnmodifiedTime; }
    // Game clock: the sum of the game time steps since the context was made (seconds).
    double GetClock() const { return m_dClock; }
    // Unscaled clock: the sum of the unmodified steps (seconds).
    double GetUnmodifiedClock() const { return m_dUnmodifiedClock; }
    // Frames begun since the context was made; the first frame is 1.
    uint64_t GetFrameIndex() const { return m_uFrameIndex; }

    // Time-factor stack. The effective factor is the top of the stack, 1 when empty.
    // Push/Pop bracket a temporary factor (slow motion, pause of a replay); Set replaces
    // the top (the base factor when nothing is pushed). Factors are clamped to >= 0.
    void PushTimeFactor(float fFactor);
    void PopTimeFactor(); // popping an empty stack changes nothing
    void SetTimeFactor(float fFactor);
    float GetTimeFactor() const;
    size_t GetTimeFactorDepth() const { return m_vTimeFactors.size(); }

    // The GUI's drawing list by number (QMUGuiManager::GetHudItemList): -1 the top list,
    // 0 the HUD list; null for a number the GUI has no list for.
    Graphics::HudItemList* GetHudItemList(int iList) const;

    // Starts a frame of the given unscaled step (seconds, > 0): sets both time steps and
    // advances both clocks. Called by the frame loop only.
    void BeginFrame(float fUnmodifiedStep);
    // The game was paused during this frame (the pause menu opened in its input): the
    // frame's game step becomes 0 and the game clock gives it back. Frame loop only.
    void HoldFrameStep();

private:
    uint32_t m_uFlags = 0;
    float m_fTime = 0.0f;
    float m_fUnmodifiedTime = 0.0f;
    double m_dClock = 0.0;
    double m_dUnmodifiedClock = 0.0;
    uint64_t m_uFrameIndex = 0;
    float m_fBaseTimeFactor = 1.0f;
    std::vector<float> m_vTimeFactors;
};

// The engine's global name for the current context; always the same object as
// GameContext::s_pInstance.
inline GameContext*& g_pGameContext = GameContext::s_pInstance;

} // namespace Brenmor::Game

// The engine utility layer's static access to the current context's time. Each call
// acts on GameContext::s_pInstance and does nothing (answers 0) without one.
class QMUGameContext {
public:
    static void PushTimeFactor(float fFactor);
    static void PopTimeFactor();
    static void SetTimeFactor(float fFactor);
    static float GetTimeFactor();
    static float GetUnmodifiedTime();
    static float GetTime();
};
