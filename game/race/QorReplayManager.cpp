#include "game/race/QorReplayManager.h"

QorReplayManager* QorReplayManager::s_pSingletonInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorReplayManager, "QorReplayManager", Brenmor::Game::BaseObject)

QorReplayManager::QorReplayManager() = default;

QorReplayManager::~QorReplayManager()
{
    if (QorReplayManager::s_pSingletonInstance == this)
        QorReplayManager::s_pSingletonInstance = nullptr;
}

int QorReplayManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    QorReplayManager::s_pSingletonInstance = this;
    return 0;
}
