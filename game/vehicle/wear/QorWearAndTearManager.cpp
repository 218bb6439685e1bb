#include "game/vehicle/wear/QorWearAndTearManager.h"

#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/engine/GameContext.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorWearAndTearManager, "QorWearAndTearManager", GameServices::Component)

QorWearAndTearManager::QorWearAndTearManager(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 11; // after the wear monitor (10), whose records it applies
    Core::StringEnumeration::LuaRegister("QorDynaWatModifier", QorDynaWatModifier::GetTable(),
                                         QorDynaWatModifier::kEntryCount);
    Core::StringEnumeration::LuaRegister("QorTyrePosition", QorTyrePosition::GetTable(), QorTyrePosition::kEntryCount);
}

int QorWearAndTearManager::Start(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    m_CarModifiers.Apply(QorWatCarModifiers::kElectronic, true);
    return 0;
}

void QorWearAndTearManager::RegisterMembers()
{
    using C = QorWearAndTearManager;
    Core::MemberTable<C> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Config Files");
    t.Field("MechaPartsLife File", &C::m_strMechaPartsLifeFile);
    t.Field("BodyworkMechaPair File", &C::m_strBodyworkMechaPairFile);
    t.Field("DynaWatModifier File", &C::m_strDynaWatModifierFile);
    t.Field("EndRaceTyresWears File", &C::m_strEndRaceTyresWearsFile);
    t.EndCategory();
}
