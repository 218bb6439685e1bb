/*
 * Keeps a single fade in a static state: Activate overwrites it, Update adds the frame's seconds
 * until the fade and hold times have passed, and the getters read it. Ending clears only the
 * active flag, so the kind, times and colour of the last fade stay readable until the next
 * Activate or Reset.
 */
#include "platform/gui/QMUFadeToColor.h"

namespace {

struct FadeState {
    bool bActive = false;
    int iKind = 0;
    float fFadeTime = 0.f;
    float fBlackTime = 0.f;
    float fElapsed = 0.f;
    Brenmor::Math::Color color;
    int iLayer = 0;
    bool bUnmodifiedTime = false;
    int iActivations = 0;
};

FadeState& State()
{
    static FadeState s_state;
    return s_state;
}

} // namespace

void QMUFadeToColor::Activate(int iKind, float fFadeTime, float fBlackTime, const Brenmor::Math::Color& color,
                              int iLayer, bool bUnmodifiedTime)
{
    FadeState& state = State();
    state.bActive = true;
    state.iKind = iKind;
    // A negative time counts as zero, so the total compared in Update cannot be negative.
    state.fFadeTime = fFadeTime > 0.f ? fFadeTime : 0.f;
    state.fBlackTime = fBlackTime > 0.f ? fBlackTime : 0.f;
    state.fElapsed = 0.f;
    state.color = color;
    state.iLayer = iLayer;
    state.bUnmodifiedTime = bUnmodifiedTime;
    ++state.iActivations;
}

void QMUFadeToColor::Update(float fSeconds)
{
    FadeState& state = State();
    if (!state.bActive)
        return;
    state.fElapsed += fSeconds;
    // A fade of 0.5 s held for 1 s ends once 1.5 s have elapsed; with both times zero, an Update
    // of 0 s ends it.
    if (state.fElapsed >= state.fFadeTime + state.fBlackTime)
        state.bActive = false;
}

bool QMUFadeToColor::IsActive() { return State().bActive; }
int QMUFadeToColor::GetKind() { return State().iKind; }
float QMUFadeToColor::GetFadeTime() { return State().fFadeTime; }
float QMUFadeToColor::GetBlackTime() { return State().fBlackTime; }
const Brenmor::Math::Color& QMUFadeToColor::GetColor() { return State().color; }
int QMUFadeToColor::GetActivationCount() { return State().iActivations; }
void QMUFadeToColor::Reset() { State() = FadeState(); }
