#pragma once
// The level's time of day: the hour and minute the sky, sun and lights are drawn for.
// Headless, the clock is kept for the game to set and read.
#include "platform/object/Component.h"

namespace Brenmor::GameServices {

class DayTime : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(DayTime)

public:
    DayTime(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    // Hours 0..23 and minutes 0..59; a value outside is logged and changes nothing.
    void SetClock(int iHours, int iMinutes);
    int GetHours() const { return m_iHours; }
    int GetMinutes() const { return m_iMinutes; }

private:
    int m_iHours = 12;
    int m_iMinutes = 0;
};

} // namespace Brenmor::GameServices
