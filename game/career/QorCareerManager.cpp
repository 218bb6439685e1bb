#include "game/career/QorCareerManager.h"

#include "game/career/QorCareerData.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"

namespace {
int GetRaceGameMode()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetGameMode() : QorGameMode::MODE_NONE;
}
} // namespace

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

QorCareerData* QorCareerManager::GetActiveRecord() const
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return nullptr;
    QorSaveRecord& record = pProfile->GetRecord();
    return IsSeasonMode() ? &record.m_Season : &record.m_Career;
}

const RallyData* QorCareerManager::GetCurrentRally() const
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const QorCareerData* pRecord = GetActiveRecord();
    if (!pRaceManager || !pRecord || pRecord->m_uCurrentRally >= pRaceManager->GetRallyCount())
        return nullptr;
    return pRaceManager->GetRallyDataByIndex(pRecord->m_uCurrentRally);
}

bool QorCareerManager::IsSeasonMode() { return GetRaceGameMode() == QorGameMode::MODE_SEASON; }

bool QorCareerManager::IsCareerOrSeasonMode()
{
    const int eMode = GetRaceGameMode();
    return eMode == QorGameMode::MODE_CAREER || eMode == QorGameMode::MODE_SEASON;
}

void QorCareerManager::EnterCareer()
{
    if (QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
        pRaceManager->SetGameMode(QorGameMode::MODE_CAREER);
}
