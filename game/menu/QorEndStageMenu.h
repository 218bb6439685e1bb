#pragma once
// The results screen of a stage: the result for the game mode and the ways out (continue, restart, replay, quit).
#include "platform/gui/QMUMenuBase.h"

class QorRace;

class QorEndStageMenu : public QMUMenuBase {
public:
    // Loads what the screen shows; the first failing status.
    int PreloadResources();
    // Evaluates the stage just ended for the game mode, then binds the buttons.
    void ProcessStageResult();
};
