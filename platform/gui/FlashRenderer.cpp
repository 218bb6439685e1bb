/*
 * Plays the timelines of Flash scenes that are built as trees of HUD nodes, with a nested renderer
 * for each clip. Create and Build set up the tree; the play and goto calls then turn labels into
 * frame numbers and store a target, a direction and an After action. AdvanceAll moves the awake
 * scenes, and Advance carries out the After action once the target is reached. End callbacks are
 * collected in a list for the caller and not run here. Two shared lists in creation order track
 * the live and the awake scenes, so whatever starts a play or makes a callback due must call Wake.
 */
#include "platform/gui/FlashRenderer.h"

#include "platform/core/Log.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/HudWidgets.h"

#include <algorithm>
#include <cmath>

namespace Brenmor::Graphics {

namespace {
// The labels a scene started, kept for tests and scripts: the last kPlayedLabelsKept at
// least, never twice as many, so a scene a screen keeps starting for hours holds a bounded
// record (the oldest half goes at once: the cost stays constant a start).
constexpr size_t kPlayedLabelsKept = 1024;
void RecordPlayed(std::vector<std::string>& played, const std::string& sLabel)
{
    // At 2048 entries the oldest 1024 are erased and the new label makes 1025, so the next erase
    // is over a thousand plays away.
    if (played.size() >= 2 * kPlayedLabelsKept)
        played.erase(played.begin(), played.end() - static_cast<std::ptrdiff_t>(kPlayedLabelsKept));
    played.push_back(sLabel);
}
} // namespace

namespace {
// Live scenes in creation order, so the frame update visits them in a fixed order.
std::vector<FlashRenderer*>& LiveRenderers()
{
    // Never destroyed: scenes still alive at exit (held by other statics) must find it.
    static auto* s_pLive = new std::vector<FlashRenderer*>();
    return *s_pLive;
}
// The live scenes that play or have an end due, in creation order: most scenes of a HUD
// rest on a frame, and the frame update visits only these. A scene that comes to rest
// leaves the list at the update that finds it so.
std::vector<FlashRenderer*>& AwakeRenderers()
{
    static auto* s_pAwake = new std::vector<FlashRenderer*>();
    return *s_pAwake;
}
// Numbers scenes as they are created. Wake sorts by this number, so the awake list keeps creation
// order however scenes wake.
uint64_t s_uCreated = 0;
} // namespace

FlashRenderer::FlashRenderer()
{
    m_eKind = Kind::Flash;
    m_uCreation = ++s_uCreated;
    LiveRenderers().push_back(this);
}

FlashRenderer::~FlashRenderer()
{
    // Both lists hold raw pointers, so a scene must leave them before it is gone or the next
    // AdvanceAll would use a dead object.
    auto& live = LiveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_bOnAwakeList) {
        auto& awake = AwakeRenderers();
        awake.erase(std::remove(awake.begin(), awake.end(), this), awake.end());
    }
}

void FlashRenderer::Wake()
{
    // The flag keeps a scene from being listed twice, which would advance it twice in one update.
    if (m_bOnAwakeList)
        return;
    auto& awake = AwakeRenderers();
    // Finds the first scene created later than this one: with 2, 5 and 9 awake, scene 7 goes in
    // before 9.
    const auto it = std::upper_bound(awake.begin(), awake.end(), m_uCreation,
                                     [](uint64_t u, const FlashRenderer* p) { return u < p->m_uCreation; });
    awake.insert(it, this);
    m_bOnAwakeList = true;
}

size_t FlashRenderer::GetLiveCount() { return LiveRenderers().size(); }

int FlashRenderer::Create(const HudNode::Desc& desc)
{
    HudNode::Create(desc);
    // The base Desc type is accepted by the signature, but only a FlashRenderer::Desc carries a
    // resource, so any other kind fails here.
    const auto* pDesc = dynamic_cast<const Desc*>(&desc);
    if (!pDesc || !pDesc->pResource || !pDesc->pResource->Get()) {
        QMU_LOG(Core::LOG_ERROR, 5, "Flash scene '%s' created without a resource", desc.sName.c_str());
        return HUD_STATUS_FAILED;
    }
    m_fColorFactor = pDesc->fColorFactor;
    m_pResource = pDesc->pResource;
    // A scene given in the description is built in place of the resource's root, which allows a
    // part of a file to be shown alone.
    Build(pDesc->pScene ? *pDesc->pScene : m_pResource->Get()->m_root);
    return HUD_STATUS_OK;
}

int FlashRenderer::CreateFromFile(const char* pFlashPath, const char* pName)
{
    Desc desc;
    desc.sName = pName ? pName : "";
    // A nonzero status alone is not fatal: if Load still supplied a resource, creation goes on
    // with it.
    if (GetFlashResourceManager()->Load(pFlashPath, desc.pResource) != 0 && !desc.pResource)
        return HUD_STATUS_FAILED;
    return Create(desc);
}

// Builds the declared children of a scene node under a HUD node; clips get a timeline of
// their own, plain nodes and dummies keep their declared children.
static void BuildChildren(HudNode& parent, const FlashSceneNode& scene, const FlashResourcePtr& pResource,
                          void (*buildClip)(FlashRenderer&, const FlashSceneNode&, const FlashResourcePtr&))
{
    // Walks the children in declared order and adds each to the parent once its own subtree is
    // complete. Clips are handed to buildClip, which gives them their own frame count, rate and
    // labels.
    for (const FlashSceneNode& childScene : scene.children) {
        HudNodePtr pChild;
        switch (childScene.eKind) {
        case FlashNodeKind::Clip: {
            FlashRendererPtr pClip(new FlashRenderer());
            pClip->SetName(childScene.sName.c_str());
            buildClip(*pClip, childScene, pResource);
            pChild = pClip.Get();
            break;
        }
        case FlashNodeKind::Text: {
            StrongPtr<HudTextLabel> pLabel(new HudTextLabel());
            pLabel->SetText(GuiUtf8ToWide(childScene.sText).c_str());
            pChild = pLabel.Get();
            break;
        }
        case FlashNodeKind::Dummy:
            pChild = HudNodePtr(new HudDummy());
            break;
        case FlashNodeKind::Node:
            pChild = HudNodePtr(new HudNode());
            break;
        }
        pChild->SetName(childScene.sName.c_str());
        // Clips have already built their children through buildClip, so descending into them here
        // would add those children twice. Children declared under a text node are not built.
        if (childScene.eKind == FlashNodeKind::Node || childScene.eKind == FlashNodeKind::Dummy)
            BuildChildren(*pChild, childScene, pResource, buildClip);
        parent.AddNode(pChild.Get());
    }
}

void FlashRenderer::Build(const FlashSceneNode& scene)
{
    // A raw pointer that FindRange reads later for labels, so the scene tree must stay alive as
    // long as this renderer uses it.
    m_pScene = &scene;
    // At least one frame and a positive rate: the last frame index is then never negative and
    // GetAnimDuration never divides by zero.
    m_iFrameCount = std::max(1, scene.iFrameCount);
    m_fFrameRate = scene.fFrameRate > 0.f ? scene.fFrameRate : 30.f;
    RemoveAllChildren();
    BuildChildren(*this, scene, m_pResource,
                  [](FlashRenderer& clip, const FlashSceneNode& clipScene, const FlashResourcePtr& pResource) {
                      // Set before Build, because Build passes m_pResource on to the clips nested
                      // inside this one.
                      clip.m_pResource = pResource;
                      clip.Build(clipScene);
                  });
}

bool FlashRenderer::FindRange(const char* pLabel, int& iStart, int& iEnd) const
{
    // No label means the whole timeline, so GetLabelFrame answers 0 for an empty name and not -1.
    // Callers that need a real label test for that themselves.
    if (!pLabel || !*pLabel) {
        iStart = 0;
        iEnd = m_iFrameCount - 1;
        return true;
    }
    const FlashLabel* pFound = m_pScene ? m_pScene->FindLabel(pLabel) : nullptr;
    if (!pFound)
        return false;
    iStart = pFound->iStartFrame;
    iEnd = pFound->iEndFrame;
    return true;
}

bool FlashRenderer::HasLabel(const char* pLabel) const
{
    int iStart, iEnd;
    // The explicit test is needed because FindRange succeeds for an empty label.
    return pLabel && *pLabel && FindRange(pLabel, iStart, iEnd);
}

int FlashRenderer::GetLabelFrame(const char* pLabel) const
{
    int iStart, iEnd;
    return FindRange(pLabel, iStart, iEnd) ? iStart : -1;
}

int FlashRenderer::GetLabelEndFrame(const char* pLabel) const
{
    int iStart, iEnd;
    return FindRange(pLabel, iStart, iEnd) ? iEnd : -1;
}

float FlashRenderer::GetAnimDuration(const char* pLabel) const
{
    int iStart, iEnd;
    if (!FindRange(pLabel, iStart, iEnd))
        return 0.f;
    // Both ends count: frames 10 to 39 are 30 frames, which last one second at 30 frames a second.
    return static_cast<float>(iEnd - iStart + 1) / m_fFrameRate;
}

int FlashRenderer::GetCurrentFrame() const
{
    // While a play runs, m_fFrame may pass the last frame on its way to a target one beyond it;
    // the clamp keeps the answer a real frame. 4.9 gives frame 4.
    const float fFrame = std::clamp(m_fFrame, 0.f, static_cast<float>(m_iFrameCount - 1));
    return static_cast<int>(std::floor(fFrame));
}

// Reports failure but still lets the end callback come: it is marked due and handed over at the
// next update, so a caller waiting on it does not hang. A callback already pending is replaced.
// Without a callback, the current play goes on untouched.
int FlashRenderer::MissingLabel(const char* pLabel, CallbackPtr pOnEnd)
{
    QMU_LOG(Core::LOG_WARNING, 5, "Flash scene '%s' has no label '%s'", GetName().c_str(), pLabel ? pLabel : "");
    if (pOnEnd) {
        m_pOnEnd = std::move(pOnEnd);
        m_bEndDueNow = true;
        Wake();
    }
    return HUD_STATUS_FAILED;
}

// The common start of every play. It overwrites the target, the After action, the hold frame and
// any earlier callback, which is dropped without being called. Callers must therefore set
// m_fJumpFrame, m_fLoopEnd or a different m_fHoldFrame after this call. With bRecord false the
// current label and the record stay as they were.
void FlashRenderer::StartPlay(const std::string& sLabel, float fFrom, float fTarget, After eAfter,
                              CallbackPtr pOnEnd, bool bRecord)
{
    m_fFrame = fFrom;
    m_fTarget = fTarget;
    // Equal frames count as forward, so such a play is found finished at the next update.
    m_fDirection = fTarget >= fFrom ? 1.f : -1.f;
    m_eAfter = eAfter;
    m_pOnEnd = std::move(pOnEnd);
    m_bEndDueNow = false;
    m_eMode = Mode::Playing;
    Wake();
    m_fHoldFrame = fTarget;
    if (bRecord) {
        m_sCurrentLabel = sLabel;
        RecordPlayed(m_playedLabels, sLabel);
    }
}

int FlashRenderer::AutoPlay(const char* pLabel, CallbackPtr pOnEnd, bool bLoop)
{
    int iStart, iEnd;
    if (!FindRange(pLabel, iStart, iEnd))
        return MissingLabel(pLabel, std::move(pOnEnd));
    // A play runs to the end of its last frame, so a one-frame label lasts one frame.
    StartPlay(pLabel ? pLabel : "", static_cast<float>(iStart), static_cast<float>(iEnd + 1),
              bLoop ? After::Loop : After::Hold, std::move(pOnEnd), true);
    // For a label on frames 10 to 19 the play runs from 10 to 20 and, when held, rests on 19;
    // resting on 20 would show the first frame after the label. A loop returns to 10.
    m_fJumpFrame = static_cast<float>(iStart);
    m_fHoldFrame = static_cast<float>(iEnd); // a label play holds its own last frame
    return HUD_STATUS_OK;
}

int FlashRenderer::PlayThenStop(const char* pLabel, const char* pStopLabel)
{
    int iStart, iEnd, iStop, iStopEnd;
    if (!FindRange(pLabel, iStart, iEnd))
        return MissingLabel(pLabel, nullptr);
    // An empty stop label means the last frame of the timeline, whereas FindRange would give frame
    // 0. Both labels are resolved before StartPlay, so a missing one leaves the current play
    // running.
    if (!pStopLabel || !*pStopLabel)
        iStop = m_iFrameCount - 1;
    else if (!FindRange(pStopLabel, iStop, iStopEnd))
        return MissingLabel(pStopLabel, nullptr);
    StartPlay(pLabel ? pLabel : "", static_cast<float>(iStart), static_cast<float>(iEnd + 1), After::JumpStop,
              nullptr, true);
    m_fJumpFrame = static_cast<float>(iStop);
    return HUD_STATUS_OK;
}

int FlashRenderer::PlayThenPause(const char* pLabel, const char* pPauseLabel)
{
    const int iStatus = PlayThenStop(pLabel, pPauseLabel);
    // Changed after the call, since PlayThenStop has just stored JumpStop. The frame reached is
    // the same; the mode differs, and a later SmoothGotoTime glides from a paused scene but jumps
    // in a stopped one.
    if (iStatus == HUD_STATUS_OK)
        m_eAfter = After::JumpPause;
    return iStatus;
}

int FlashRenderer::PlayThenLoop(const char* pLoopLabel, const char* pStartLabel, const char* pLoopEndLabel)
{
    int iLoop, iLoopLast, iLoopEnd, iUnused;
    if (!pLoopLabel || !*pLoopLabel || !FindRange(pLoopLabel, iLoop, iLoopLast))
        return MissingLabel(pLoopLabel, nullptr);
    // Without an end label the loop covers its own label. With one, it runs up to and including
    // that label's first frame: a loop label at 20 and an end label at 50 repeat frames 20 to 50.
    if (!pLoopEndLabel || !*pLoopEndLabel)
        iLoopEnd = iLoopLast;
    else if (!FindRange(pLoopEndLabel, iLoopEnd, iUnused))
        return MissingLabel(pLoopEndLabel, nullptr);
    // Labels given in reverse timeline order still make a forward loop.
    if (iLoopEnd < iLoop)
        std::swap(iLoop, iLoopEnd);
    if (!pStartLabel || !*pStartLabel) {
        // No introduction: the loop starts at once.
        StartPlay(pLoopLabel, static_cast<float>(iLoop), static_cast<float>(iLoopEnd + 1), After::Loop, nullptr,
                  true);
        m_fJumpFrame = static_cast<float>(iLoop);
        return HUD_STATUS_OK;
    }
    int iStart, iEnd;
    if (!FindRange(pStartLabel, iStart, iEnd))
        return MissingLabel(pStartLabel, nullptr);
    StartPlay(pStartLabel, static_cast<float>(iStart), static_cast<float>(iEnd + 1), After::JumpLoop, nullptr, true);
    // The introduction plays to its own end first; Advance then uses these two values to turn
    // JumpLoop into an ordinary Loop.
    m_fJumpFrame = static_cast<float>(iLoop);
    m_fLoopEnd = static_cast<float>(iLoopEnd);
    return HUD_STATUS_OK;
}

int FlashRenderer::GotoLabel(const char* pLabel)
{
    int iStart, iEnd;
    if (!FindRange(pLabel, iStart, iEnd))
        return MissingLabel(pLabel, nullptr);
    // Pause also drops a pending end callback without calling it, so a direct goto cancels
    // whatever was waiting on the earlier play.
    Pause();
    m_fFrame = static_cast<float>(iStart);
    m_sCurrentLabel = pLabel ? pLabel : "";
    return HUD_STATUS_OK;
}

int FlashRenderer::GotoFrame(int iFrame) { return GotoTime(static_cast<float>(iFrame)); }

int FlashRenderer::GotoTime(float fFrame)
{
    Pause();
    m_fFrame = std::clamp(fFrame, 0.f, static_cast<float>(m_iFrameCount - 1));
    return HUD_STATUS_OK;
}

int FlashRenderer::GotoBlend(const char* pFromLabel, const char* pToLabel, float fFraction)
{
    const int iFrom = GetLabelFrame(pFromLabel);
    const int iTo = GetLabelFrame(pToLabel);
    if (iFrom < 0)
        return MissingLabel(pFromLabel, nullptr);
    if (iTo < 0)
        return MissingLabel(pToLabel, nullptr);
    // The clamp keeps the result between the two labels: from frame 10 to 20, a fraction of 0.25
    // gives 12.5 and a fraction of 3 gives 20.
    const float fP = std::clamp(fFraction, 0.f, 1.f);
    return GotoTime(static_cast<float>(iFrom) + (static_cast<float>(iTo - iFrom)) * fP);
}

int FlashRenderer::SmoothGotoTime(float fFrame, CallbackPtr pOnEnd)
{
    const float fTarget = std::clamp(fFrame, 0.f, static_cast<float>(m_iFrameCount - 1));
    // A stopped scene starts at its target, so it jumps there and its callback falls due at the
    // next update. Otherwise it plays from where it is, backwards if the target lies earlier: from
    // 30 to 10 the direction is -1.
    const float fFrom = m_eMode == Mode::Stopped ? fTarget : m_fFrame;
    StartPlay("", fFrom, fTarget, After::Hold, std::move(pOnEnd), false);
    return HUD_STATUS_OK;
}

int FlashRenderer::SmoothGoto(const char* pLabel, CallbackPtr pOnEnd)
{
    const int iFrame = GetLabelFrame(pLabel);
    if (iFrame < 0)
        return MissingLabel(pLabel, std::move(pOnEnd));
    SmoothGotoTime(static_cast<float>(iFrame), std::move(pOnEnd));
    // SmoothGotoTime starts the play unrecorded, so the label is stored and recorded here.
    m_sCurrentLabel = pLabel ? pLabel : "";
    RecordPlayed(m_playedLabels, m_sCurrentLabel);
    return HUD_STATUS_OK;
}

int FlashRenderer::SmoothGotoClock(float fSeconds, CallbackPtr pOnEnd)
{
    // Seconds become frames at the scene's own rate: 2 seconds at 30 frames a second is frame 60,
    // before clamping.
    return SmoothGotoTime(fSeconds * m_fFrameRate, std::move(pOnEnd));
}

int FlashRenderer::SmoothStop(const char* pLabel, CallbackPtr pOnEnd)
{
    const int iStatus = SmoothGoto(pLabel, std::move(pOnEnd));
    // SmoothGoto stored Hold; this has an effect because Advance reads the action only when the
    // target is reached.
    if (iStatus == HUD_STATUS_OK)
        m_eAfter = After::Stop;
    return iStatus;
}

// The scene stays on the awake list until the next AdvanceAll finds it at rest and drops it.
void FlashRenderer::Stop()
{
    m_eMode = Mode::Stopped;
    m_pOnEnd = nullptr;
    m_bEndDueNow = false;
}

void FlashRenderer::Pause()
{
    m_eMode = Mode::Paused;
    m_pOnEnd = nullptr;
    m_bEndDueNow = false;
}

void FlashRenderer::Mimic(const FlashRenderer* pOther)
{
    if (!pOther || pOther == this)
        return;
    m_eMode = pOther->m_eMode;
    m_eAfter = pOther->m_eAfter;
    // The other scene may have a longer timeline, so its frame is limited to this one's.
    m_fFrame = std::clamp(pOther->m_fFrame, 0.f, static_cast<float>(m_iFrameCount - 1));
    m_fTarget = pOther->m_fTarget;
    m_fDirection = pOther->m_fDirection;
    m_fJumpFrame = pOther->m_fJumpFrame;
    m_fLoopEnd = pOther->m_fLoopEnd;
    m_sCurrentLabel = pOther->m_sCurrentLabel;
    m_pOnEnd = nullptr; // the other scene's callback stays with it
    if (IsAwake())
        Wake();
}

FlashRenderer* FlashRenderer::GetSymbol(const char* pName) const
{
    // Null when the child is not itself a renderer, as with a text or a plain node.
    return dynamic_cast<FlashRenderer*>(GetChild(pName));
}

void FlashRenderer::Advance(float fDeltaSeconds, std::vector<CallbackPtr>& due)
{
    // Handled before the mode test, because a callback owed for a missing label is due even when
    // the scene is not playing.
    if (m_bEndDueNow) {
        m_bEndDueNow = false;
        if (m_pOnEnd)
            due.push_back(std::move(m_pOnEnd));
        m_pOnEnd = nullptr;
    }
    if (m_eMode != Mode::Playing)
        return;
    // At 30 frames a second and speed 1, a tenth of a second moves the scene 3 frames.
    m_fFrame += fDeltaSeconds * m_fFrameRate * m_fPlaySpeed * m_fDirection;
    // A thousandth of a frame of slack: frame times summed in floats must not lose a frame.
    constexpr float kFrameSlack = 1e-3f;
    const bool bReached =
        m_fDirection > 0.f ? m_fFrame >= m_fTarget - kFrameSlack : m_fFrame <= m_fTarget + kFrameSlack;
    if (!bReached)
        return;

    // Taken out before the action runs, so a looping play hands over its callback at the first end
    // only.
    CallbackPtr pOnEnd = std::move(m_pOnEnd);
    m_pOnEnd = nullptr;
    const float fLast = static_cast<float>(m_iFrameCount - 1);
    switch (m_eAfter) {
    case After::Hold:
        // Limited to the last frame, as the hold frame may come from a label that reaches beyond
        // the timeline.
        m_fFrame = std::min(m_fHoldFrame, fLast);
        m_eMode = Mode::Paused;
        break;
    case After::Stop:
        m_fFrame = std::min(m_fHoldFrame, fLast);
        m_eMode = Mode::Stopped;
        break;
    case After::Loop: {
        const float fLength = m_fTarget - m_fJumpFrame;
        // The overshoot is carried into the next round to keep the loop's timing: looping from 10
        // to 20, frame 20.5 becomes 10.5, and after a long update 43 becomes 13. A zero length
        // would make fmod give NaN, so it goes to the jump frame.
        m_fFrame = fLength > 0.f ? m_fJumpFrame + std::fmod(m_fFrame - m_fTarget, fLength) : m_fJumpFrame;
        break;
    }
    case After::JumpStop:
        m_fFrame = m_fJumpFrame;
        m_eMode = Mode::Stopped;
        break;
    case After::JumpPause:
        m_fFrame = m_fJumpFrame;
        m_eMode = Mode::Paused;
        break;
    case After::JumpLoop:
        m_fFrame = m_fJumpFrame;
        // One past the last loop frame, so that frame is shown for its full time. m_fJumpFrame
        // still holds the loop's start for the rounds that follow.
        m_fTarget = m_fLoopEnd + 1.f;
        m_fDirection = 1.f;
        m_eAfter = After::Loop;
        break;
    }
    if (pOnEnd)
        due.push_back(std::move(pOnEnd));
}

void FlashRenderer::AdvanceAll(float fDeltaSeconds, std::vector<CallbackPtr>& due)
{
    // Nothing runs game code while scenes advance, so the list cannot change under us. A
    // scene at rest would do nothing here: it is visited again once it plays or has an end due.
    auto& awake = AwakeRenderers();
    // Compacts the list in place and in order: if the second of three scenes has come to rest, the
    // third moves into its slot and two remain.
    size_t uKept = 0;
    for (FlashRenderer* pRenderer : awake) {
        pRenderer->Advance(fDeltaSeconds, due);
        if (pRenderer->IsAwake())
            awake[uKept++] = pRenderer;
        else
            pRenderer->m_bOnAwakeList = false;
    }
    awake.resize(uKept);
}

} // namespace Brenmor::Graphics
