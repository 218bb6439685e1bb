/*
 * Switches a car's two ride-height sliders between the heights it was built with and the gravel
 * pair from level data. ApplyPreset chooses by tyre type and needs the built heights that
 * ReadFromVehicle captures.
 */
#include "game/vehicle/QorGarageSetupInfosMenu.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorGarageSetupInfosMenu, "QorGarageSetupInfosMenu", Va2GarageSetupInfos)

void QorGarageSetupInfosMenu::ReadFromVehicle()
{
    Va2GarageSetupInfos::ReadFromVehicle();
    // Taken straight after the base reading, before a preset can overwrite the sliders with gravel
    // heights.
    m_TarmacFrontHeight = m_frontHeight;
    m_TarmacRearHeight = m_rearHeight;
}

int QorGarageSetupInfosMenu::ApplyPreset(const QorTyreType& tyreType)
{
    if (!m_bInitialised)
        ReadFromVehicle();
    // Whatever is not tarmac takes the gravel pair, so a newly added tyre type would too.
    if (tyreType.GetIntValue() != QorTyreType::TYPE_TARMAC) {
        m_frontHeight = m_frontHeightGravel;
        m_rearHeight = m_rearHeightGravel;
    } else {
        m_frontHeight = m_TarmacFrontHeight;
        m_rearHeight = m_TarmacRearHeight;
    }
    return tyreType.GetIntValue();
}

void QorGarageSetupInfosMenu::RegisterMembers()
{
    Core::MemberTable<QorGarageSetupInfosMenu> t;
    if (!t.IsNew())
        return;
    t.Accessor("Front Height Gravel", &QorGarageSetupInfosMenu::GetFrontHeightGravel,
               &QorGarageSetupInfosMenu::SetFrontHeightGravel);
    t.Accessor("Rear Height Gravel", &QorGarageSetupInfosMenu::GetRearHeightGravel,
               &QorGarageSetupInfosMenu::SetRearHeightGravel);
}
