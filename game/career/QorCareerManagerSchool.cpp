// The career's steps that happen in the rally-school level: the first lesson and the driving
// style, the contract choice and the headquarters. Elsewhere the level is loaded and the
// school picks the stored state up once it runs.
#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/rallyschool/QorHeadQuarters.h"
#include "game/rallyschool/QorRallySchool.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"

namespace {

// The school's headquarters while the rally-school level runs.
QorHeadQuarters* HeadQuarters() { return g_pQorRallySchool ? g_pQorRallySchool->GetHeadQuarters() : nullptr; }

void LoadRallySchool(bool bAsRallySchool)
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    if (!pEngine)
        return;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCareerManager", "Career: to the rally school");
    // the first lesson enters as the school's own mode does; the headquarters keep the career's
    if (QorGameEngine* pGame = dynamic_cast<QorGameEngine*>(pEngine); pGame && bAsRallySchool)
        pGame->SoloRallySchool();
    else
        pEngine->SetNextLevel(QorCareerManager::kRallySchoolLevel);
}

} // namespace

void QorCareerManager::EnterFirstLesson()
{
    if (g_pQorRallySchool) {
        // the school decides from the stored state what to show next frame
        g_pQorRallySchool->SetFlowState(QorRallySchool::kDeciding);
        return;
    }
    LoadRallySchool(true);
}

void QorCareerManager::EnterChooseContract()
{
    SaveCareer();
    if (QorHeadQuarters* pHeadQuarters = HeadQuarters())
        pHeadQuarters->OpenContractChoice();
    else
        LoadRallySchool(false);
}

void QorCareerManager::EnterHeadQuarters()
{
    QorHeadQuarters* pHeadQuarters = HeadQuarters();
    if (!pHeadQuarters) {
        LoadRallySchool(false);
        return;
    }
    // after the season's last rally the headquarters offer the next contract
    const QorCareerData* pRecord = GetActiveRecord();
    if (pRecord && pRecord->m_uState == QorCareerState::SeasonPodium)
        pHeadQuarters->OpenContractChoice();
    else
        pHeadQuarters->OpenHeadQuarters();
}
