#pragma once
// Race manager: the game mode, the race players, the race selection and the current race.
// Engine-managed object created by the game-engine object under the name "QorRaceManager".
#include "platform/object/BaseObject.h"

class QorRaceManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorRaceManager)

public:
    // The instance, from its creation to its destruction; null otherwise.
    static QorRaceManager* s_pSingletonInstance;

    QorRaceManager();
    ~QorRaceManager() override;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
};
