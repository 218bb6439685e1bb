#pragma once
// The game's garage setup: the racing library's fifteen sliders plus a pair of ride heights
// for loose surfaces. Gravel and snow tyres take the gravel heights; tarmac tyres the
// heights the car was built with.
#include "game/enums/QorVehicleEnums.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"

class QorGarageSetupInfosMenu : public Va2GarageSetupInfos {
    QMU_DECLARE_COMPONENT(QorGarageSetupInfosMenu, Va2GarageSetupInfos)

public:
    QorGarageSetupInfosMenu(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Va2GarageSetupInfos(owner, desc)
    {
    }

    // The base reading, then the built heights are kept as the tarmac heights.
    void ReadFromVehicle() override;
    // Copies the heights for the fitted tyres into the height sliders (directly, so nothing
    // moves before the drive's next setup); returns the tyre type's value.
    int ApplyPreset(const QorTyreType& tyreType);

    // Level data only: storing a gravel height applies nothing to the car.
    RangedFloat GetFrontHeightGravel() const { return m_frontHeightGravel; }
    void SetFrontHeightGravel(const RangedFloat& r) { m_frontHeightGravel = r; }
    RangedFloat GetRearHeightGravel() const { return m_rearHeightGravel; }
    void SetRearHeightGravel(const RangedFloat& r) { m_rearHeightGravel = r; }

    RangedFloat m_frontHeightGravel; // front ride height for gravel and snow tyres
    RangedFloat m_rearHeightGravel;  // rear ride height for gravel and snow tyres
    RangedFloat m_TarmacFrontHeight; // the front ride height read from the car
    RangedFloat m_TarmacRearHeight;  // the rear ride height read from the car
};
