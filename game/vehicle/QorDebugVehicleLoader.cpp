#include "game/vehicle/QorDebugVehicleLoader.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorDebugVehicleLoader, "QorDebugVehicleLoader", GameServices::Component)

namespace {

Core::DynamicStringEnum& CarChoice()
{
    static Core::DynamicStringEnum s_choice;
    return s_choice;
}

} // namespace

void QorDebugVehicleLoader::SetCarChoice(const Core::DynamicStringEnum& choice)
{
    CarChoice() = choice;
}

const Core::DynamicStringEnum& QorDebugVehicleLoader::GetCarChoice()
{
    return CarChoice();
}

QorDebugVehicleLoader::QorDebugVehicleLoader(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_carType(GetCarChoice()), m_tyreType(QorTyreType::TYPE_TARMAC)
{
}

void QorDebugVehicleLoader::RegisterMembers()
{
    Core::MemberTable<QorDebugVehicleLoader> t;
    if (!t.IsNew())
        return;
    t.Field("Car Type", &QorDebugVehicleLoader::m_carType);
    t.Field("Tyre Type", &QorDebugVehicleLoader::m_tyreType);
}
