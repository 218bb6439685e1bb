/*
 * Sets the hour and minute as a pair: both are range-checked before either is stored, so a refused
 * call leaves the old time whole.
 */
#include "platform/world/DayTime.h"

#include "platform/core/Log.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(DayTime, "DayTime", Component)

void DayTime::SetClock(int iHours, int iMinutes)
{
    if (iHours < 0 || iHours > 23 || iMinutes < 0 || iMinutes > 59) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "DayTime::SetClock", "Time of day %d:%02d out of range", iHours, iMinutes);
        return;
    }
    m_iHours = iHours;
    m_iMinutes = iMinutes;
}

} // namespace Brenmor::GameServices
