#include "game/inputs/QorBindingManager.h"

QorBindingManager* QorBindingManager::s_pInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorBindingManager, "QorBindingManager", Brenmor::Game::BaseObject)

QorBindingManager::QorBindingManager() { QorBindingManager::s_pInstance = this; }

QorBindingManager::~QorBindingManager()
{
    if (QorBindingManager::s_pInstance == this)
        QorBindingManager::s_pInstance = nullptr;
}

int QorBindingManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    return 0;
}
