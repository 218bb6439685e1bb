#include "game/vehicle/QorLiveryManager.h"

QMU_IMPLEMENT_TYPE(QorLiveryManager, "QorLiveryManager", Brenmor::Game::BaseObject)

int QorLiveryManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    // Fonts and livery declarations join with the liveries themselves.
    return BaseObject::Create(pParent, pDesc);
}

int QorLiveryManager::Generate(const QorLiveryInfo& crew)
{
    ++m_iGenerated;
    return 0;
}
