// What stands in for the service park still to come, so that a career can be driven rally
// after rally meanwhile: it says in the log what it waits for and goes on the way a player
// would, the mechanics repair the car and the next special starts.
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "platform/core/Log.h"

void QorCareerManager::StandInMotorHome()
{
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCareerManager", "%s",
               "QorCareerManager: no service park yet; the mechanics repair the car and the next special starts");
    if (QorCareerData* pRecord = GetActiveRecord())
        pRecord->m_Contract.m_CarState.ResetDamages();
    LaunchSpecial();
}
