#include "game/career/QorCareerManager.h"

QorCareerManager* g_pQorCareerManager = nullptr;

QMU_IMPLEMENT_TYPE(QorCareerManager, "QorCareerManager", Brenmor::Game::BaseObject)

QorCareerManager::QorCareerManager() { g_pQorCareerManager = this; }

QorCareerManager::~QorCareerManager()
{
    if (g_pQorCareerManager == this)
        g_pQorCareerManager = nullptr;
}

int QorCareerManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    return 0;
}

// Placeholder bodies until the profile holds the career records.
QorCareerData* QorCareerManager::GetActiveRecord() const { return nullptr; }
const RallyData* QorCareerManager::GetCurrentRally() const { return nullptr; }
bool QorCareerManager::IsSeasonMode() const { return false; }
bool QorCareerManager::IsCareerOrSeasonMode() const { return false; }
