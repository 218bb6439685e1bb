#pragma once
// The transport bar of the replay of the stage just driven.
#include "platform/gui/QMUMenuBase.h"

class QorRace;

class QorReplayMenu : public QMUMenuBase {
public:
    // Builds the scene and its labels; 0 or the failing status.
    int Init();
};
