#pragma once
// Replay manager: records the race, plays replays and ghosts back.
// Engine-managed object created by the game-engine object under the name "QorReplayManager".
#include "platform/object/BaseObject.h"

class QorReplayManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorReplayManager)

public:
    // The instance, from its creation to its destruction; null otherwise.
    static QorReplayManager* s_pSingletonInstance;

    QorReplayManager();
    ~QorReplayManager() override;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
};
