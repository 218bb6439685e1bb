#include "game/race/QorRaceManager.h"

QorRaceManager* QorRaceManager::s_pSingletonInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorRaceManager, "QorRaceManager", Brenmor::Game::BaseObject)

QorRaceManager::QorRaceManager() = default;

QorRaceManager::~QorRaceManager()
{
    if (QorRaceManager::s_pSingletonInstance == this)
        QorRaceManager::s_pSingletonInstance = nullptr;
}

int QorRaceManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    QorRaceManager::s_pSingletonInstance = this;
    return 0;
}
