#pragma once
// A Flash-style scene on the HUD: a node tree built from a scene manifest, with a timeline
// of frames and named labels. Animations advance only with the frame clock
// (QMUGuiManager::Update); an end callback becomes due when its animation ends and runs from
// that update, never inside the call that started the animation.
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudNode.h"

#include <string>
#include <vector>

namespace Brenmor::Graphics {

class FlashRenderer : public HudNode {
public:
    struct Desc : HudNode::Desc {
        float fColorFactor = 1.f;
        uint32_t uFlags = 0;
        FlashResourcePtr pResource; // the scene; required
        // A clip inside the resource to build instead of the whole scene (null: the scene).
        const FlashSceneNode* pScene = nullptr;
    };

    FlashRenderer();
    ~FlashRenderer() override;
    size_t SizeOf() const override { return sizeof(FlashRenderer); }

    // Builds the scene's nodes from the description's resource. 0, or 0x10000 without one.
    int Create(const HudNode::Desc& desc) override;
    // Loads the scene file and builds it (a shorthand for a description with that resource).
    int CreateFromFile(const char* pFlashPath, const char* pName = nullptr);

    // Plays a label from its first to its last frame, then holds the last frame (or loops the
    // label). The callback runs once, at the end of the first pass. An empty label is the
    // whole timeline. A missing label logs a warning, leaves the scene where it is and makes
    // the callback due at the next update so flows waiting on it go on; returns 0x10000.
    int AutoPlay(const char* pLabel, CallbackPtr pOnEnd = nullptr, bool bLoop = false);
    // Plays a label, then jumps to the first frame of another and stops there (stop) or
    // holds there (pause). An empty second label is the timeline's last frame.
    int PlayThenStop(const char* pLabel, const char* pStopLabel);
    int PlayThenPause(const char* pLabel, const char* pPauseLabel);
    // Plays the start label (an empty one: none), then loops the loop label. A non-empty
    // end label stretches the loop between the first frames of the loop and end labels.
    int PlayThenLoop(const char* pLoopLabel, const char* pStartLabel, const char* pLoopEndLabel);
    // Jumps and holds.
    int GotoLabel(const char* pLabel);
    int GotoFrame(int iFrame);
    int GotoTime(float fFrame); // fractional frame
    // Holds the point at fraction p (0..1) between the first frames of two labels.
    int GotoBlend(const char* pFromLabel, const char* pToLabel, float fFraction);
    // Plays from where the scene is, forwards or backwards, to a label's first frame (or a
    // frame, or a time in seconds), then holds (SmoothGoto) or stops (SmoothStop).
    int SmoothGoto(const char* pLabel, CallbackPtr pOnEnd = nullptr);
    int SmoothGotoTime(float fFrame, CallbackPtr pOnEnd = nullptr);
    int SmoothGotoClock(float fSeconds, CallbackPtr pOnEnd = nullptr);
    int SmoothStop(const char* pLabel, CallbackPtr pOnEnd = nullptr);
    // Stops: the scene is no longer drawn and any pending end callback is dropped.
    void Stop();
    // Holds the current frame; a pending end callback is dropped.
    void Pause();
    // Takes another scene's frame and playback state.
    void Mimic(const FlashRenderer* pOther);

    bool IsStopped() const { return m_eMode == Mode::Stopped; }
    bool IsPlaying() const { return m_eMode == Mode::Playing; }
    bool IsDrawn() const override { return IsVisible() && !IsStopped(); }
    // First frame of a label, or -1 when the scene has no such label.
    int GetLabelFrame(const char* pLabel) const;
    int GetLabelEndFrame(const char* pLabel) const;
    bool HasLabel(const char* pLabel) const;
    // Seconds a label plays (an empty label: the whole timeline); 0 when missing.
    float GetAnimDuration(const char* pLabel) const;
    int GetCurrentFrame() const;
    float GetCurrentTime() const { return m_fFrame; }
    // The label most recently started by a play call ("" when none).
    const std::string& GetCurrentLabel() const { return m_sCurrentLabel; }
    // The labels started on this scene, oldest first: the last 1,024 or more (tests read it).
    const std::vector<std::string>& GetPlayedLabels() const { return m_playedLabels; }
    int GetFrameCount() const { return m_iFrameCount; }
    // Speed of the timeline against its frame rate (1 by default; 10 plays ten times as
    // fast). Values at or below 0 are refused and leave the speed.
    void SetPlaySpeed(float fSpeed)
    {
        if (fSpeed > 0.f)
            m_fPlaySpeed = fSpeed;
    }
    float GetPlaySpeed() const { return m_fPlaySpeed; }
    float GetFrameRate() const { return m_fFrameRate; }
    // A Flash scene (clip) anywhere below this one, by name or dotted path.
    FlashRenderer* GetSymbol(const char* pName) const;
    const FlashResourcePtr& GetResource() const { return m_pResource; }
    // The part of the resource this scene was built from (a clip's own timeline and nodes).
    const FlashSceneNode* GetSceneNode() const { return m_pScene; }

    // Advances every live scene by dt seconds; end callbacks that became due are appended to
    // the list in the order the scenes were created.
    static void AdvanceAll(float fDeltaSeconds, std::vector<CallbackPtr>& due);
    static size_t GetLiveCount();

private:
    enum class Mode { Stopped, Paused, Playing };
    enum class After { Hold, Stop, Loop, JumpStop, JumpPause, JumpLoop };

    void Advance(float fDeltaSeconds, std::vector<CallbackPtr>& due);
    // Whether the frame update has something to do for it: it plays, or an end is due.
    bool IsAwake() const { return m_eMode == Mode::Playing || m_bEndDueNow; }
    // Puts it on the list of scenes the frame update visits (at its place in creation order).
    void Wake();
    void Build(const FlashSceneNode& scene);
    bool FindRange(const char* pLabel, int& iStart, int& iEnd) const;
    void StartPlay(const std::string& sLabel, float fFrom, float fTarget, After eAfter, CallbackPtr pOnEnd,
                   bool bRecord);
    int MissingLabel(const char* pLabel, CallbackPtr pOnEnd);

    FlashResourcePtr m_pResource;            // keeps the scene loaded
    const FlashSceneNode* m_pScene = nullptr; // inside m_pResource
    int m_iFrameCount = 1;
    float m_fFrameRate = 30.f;
    float m_fColorFactor = 1.f;
    float m_fPlaySpeed = 1.f;

    Mode m_eMode = Mode::Paused;
    After m_eAfter = After::Hold;
    float m_fFrame = 0.f;      // current frame, fractional
    float m_fTarget = 0.f;     // where the running play ends
    float m_fDirection = 1.f;  // +1 forwards, -1 backwards
    float m_fJumpFrame = 0.f;  // after a play: the frame to jump to (Jump*) or loop start
    float m_fLoopEnd = 0.f;    // last frame of the loop
    float m_fHoldFrame = 0.f;  // where a play that holds or stops comes to rest
    CallbackPtr m_pOnEnd;
    bool m_bEndDueNow = false; // the callback is due at the next update
    bool m_bOnAwakeList = false;
    uint64_t m_uCreation = 0;  // creation order among all scenes: the frame update's order
    std::string m_sCurrentLabel;
    std::vector<std::string> m_playedLabels;
};

using FlashRendererPtr = StrongPtr<FlashRenderer>;

} // namespace Brenmor::Graphics
