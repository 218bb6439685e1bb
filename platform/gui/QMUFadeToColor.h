#pragma once
// Full-screen fade to or from a colour. Headless nothing is drawn: the fade keeps what it
// was asked for and runs on the frame clock so tests can read its progress.
#include "platform/math/Color.h"

class QMUFadeToColor {
public:
    enum Kind : int { FADE_FROM_COLOR = 0, FADE_TO_COLOR = 1 };

    // Starts a fade: kind, fade time and time held on the colour (s), the colour, a
    // layer and whether the fade ignores the game's time factor.
    static void Activate(int iKind, float fFadeTime, float fBlackTime, const Brenmor::Math::Color& color,
                         int iLayer, bool bUnmodifiedTime);
    // Advances the active fade (frame loop).
    static void Update(float fSeconds);
    static bool IsActive();
    static int GetKind();
    static float GetFadeTime();
    static float GetBlackTime();
    static const Brenmor::Math::Color& GetColor();
    static int GetActivationCount();
    static void Reset();
};
