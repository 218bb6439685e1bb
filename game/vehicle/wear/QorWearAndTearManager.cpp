#include "game/vehicle/wear/QorWearAndTearManager.h"

#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/engine/GameContext.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"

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

int QorWearAndTearManager::PostObjectInit(GameServices::CreationDesc&)
{
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorWearAndTearManager::Manage(Game::GameContext& context)
{
    if (context.IsEditMode() || !m_bActivate)
        return 0;
    const Va2RaceManager* pRaces = Va2RaceManager::s_pSingletonInstance;
    if (pRaces && pRaces->m_pRace && pRaces->m_pRace->GetState() != Va2Race::STATE_RACING)
        return 0;
    for (const WearPart& part : m_parts) {
        const bool bOnAWheel = part.iPosition >= 0 && part.iPosition <= 3;
        const size_t uCount = std::min(part.dynaModifiers.size(), part.percentages.size());
        for (size_t i = 0; i < uCount; ++i)
            if (!bOnAWheel) // the wheels' modifiers come with the suspension and tyre wear
                m_CarModifiers.Accumulate(part.dynaModifiers[i], part.percentages[i] * GetWearRatio(part));
    }
    m_CarModifiers.ApplyChanges();
    return 0;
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
