#pragma once
// Career manager: the career and season records and their state machines.
// Engine-managed object created by the game-engine object under the name "QorCareerManager".
#include "platform/object/BaseObject.h"

class QorCareerManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorCareerManager)

public:
    QorCareerManager();
    ~QorCareerManager() override;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
};

// The instance, from its construction to its destruction; null otherwise.
extern QorCareerManager* g_pQorCareerManager;
