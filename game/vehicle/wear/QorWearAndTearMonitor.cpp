#include "game/vehicle/wear/QorWearAndTearMonitor.h"

#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorWearAndTearMonitor, "QorWearAndTearMonitor", GameServices::Component)

QorWearAndTearMonitor::QorWearAndTearMonitor(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 10;
    Core::StringEnumeration::LuaRegister("QorDrivingWATContext", QorDrivingWATContext::GetTable(),
                                         QorDrivingWATContext::kEntryCount);
}

void QorWearAndTearMonitor::RegisterMembers()
{
    Core::MemberTable<QorWearAndTearMonitor> t;
    if (!t.IsNew())
        return;
    t.Field("DrivingWAT File", &QorWearAndTearMonitor::m_strDrivingWATFile);
}
