#pragma once
// The game's race of a stage: the racing library's race with the game's respawn rules
// (wrong way, too far from the racing line) and the editor's checkpoint generation.
#include "runtime/racing/race/Va2Race.h"

class QorRace : public Va2Race {
    QMU_DECLARE_COMPONENT(QorRace, Va2Race)

public:
    QorRace(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRace() override;

    // Set by the replay manager while its replay of this race plays.
    void SetInReplay(bool bInReplay) { m_bReplayViewing = bInReplay; }
    bool IsInReplay() const { return m_bReplayViewing; }

    // Editor action: recreates the checkpoint actors along the race spline.
    void RebuildCheckPoints();

    // Whether the player may go back to the last validated checkpoint now. The race flow
    // that keeps checkpoints is not in place yet, so no race allows it.
    virtual bool CanRestartFromCheckpoint() const { return false; }
    // Goes back to the last validated checkpoint.
    virtual void RestartFromCheckpoint() { ++m_iCheckpointRestarts; }

    // Reflected properties.
    bool m_bReverseRespawnEnable = true;            // respawn a car driving the wrong way
    bool m_bDistanceRespawnEnable = true;           // respawn a car too far from its racing line
    float m_fReverseAngle = 1.5707964f;             // rad, angle to the course beyond which a car is reversed
    float m_fReverseTimeBeforeDisplay = 0.f;        // s driving reversed before the warning shows
    float m_fReverseTimeBeforeRespawn = 0.f;        // s driving reversed before the respawn
    float m_fSplineSquareDistanceRespawn = 15.f;    // m, added to a car's allowance before squaring

protected:
    int m_iPreviousState = STATE_NONE; // race state of the previous frame
    bool m_bReplayViewing = false;     // set while the replay plays
    int m_iHotSeatFinishedTurns = 0;
    int m_iCheckpointRestarts = 0;
    int m_iSavedPenalty = 0;           // ms
    int m_iSavedStepCounter = 0;
    int m_iTries = 0;                  // countdowns started since the level loaded
    bool m_bOnlineResultsShown = false;
};
