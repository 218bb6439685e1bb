-- Mechanical parts of the sample rally car (format: docs/wear-and-tear.md). Life is in
-- damage points: a hit takes 2 to 100 of them from the parts on its side. Each part drives
-- the modifiers it lists with the share (in percent) of its used life. Parts on a wheel
-- are named with that wheel's corner: _T_ front, _B_ rear, _L left, _R right.
MechaPartsLife = {
    Engine = { Life = 100, RepairType = QorRepairType.Engine,
               DynaModifier = { QorDynaWatModifier.EnginePeakTorque }, Percentage = { 100 } },
    Gearbox = { Life = 100, RepairType = QorRepairType.Gearbox,
                DynaModifier = { QorDynaWatModifier.GearboxSwitchTime }, Percentage = { 60 } },
    -- the clutch wears with the gearbox and fails it together with it
    Clutch = { Life = 100, RepairType = QorRepairType.Gearbox,
               DynaModifier = { QorDynaWatModifier.GearboxSwitchTime }, Percentage = { 40 } },
    Brakes = { Life = 100, RepairType = QorRepairType.Brakes,
               DynaModifier = { QorDynaWatModifier.BrakingAttenuation }, Percentage = { 100 } },
    Steering = { Life = 100, RepairType = QorRepairType.Steering,
                 DynaModifier = { QorDynaWatModifier.SteeringModulation }, Percentage = { 100 } },
    Electronics = { Life = 100, RepairType = QorRepairType.Electronics,
                    DynaModifier = { QorDynaWatModifier.Electronic }, Percentage = { 100 } },
    Suspension_T_L = { Life = 100, RepairType = QorRepairType.Suspension, WheelPosition = QorTyrePosition.front_left_wheel,
                       DynaModifier = { QorDynaWatModifier.SuspensionDamping, QorDynaWatModifier.SuspensionStrength },
                       Percentage = { 100, 100 } },
    Suspension_T_R = { Life = 100, RepairType = QorRepairType.Suspension, WheelPosition = QorTyrePosition.front_right_wheel,
                       DynaModifier = { QorDynaWatModifier.SuspensionDamping, QorDynaWatModifier.SuspensionStrength },
                       Percentage = { 100, 100 } },
    Suspension_B_L = { Life = 100, RepairType = QorRepairType.Suspension, WheelPosition = QorTyrePosition.rear_left_wheel,
                       DynaModifier = { QorDynaWatModifier.SuspensionDamping, QorDynaWatModifier.SuspensionStrength },
                       Percentage = { 100, 100 } },
    Suspension_B_R = { Life = 100, RepairType = QorRepairType.Suspension, WheelPosition = QorTyrePosition.rear_right_wheel,
                       DynaModifier = { QorDynaWatModifier.SuspensionDamping, QorDynaWatModifier.SuspensionStrength },
                       Percentage = { 100, 100 } },
    Tyre_T_L = { Life = 100, RepairType = QorRepairType.Tyres, WheelPosition = QorTyrePosition.front_left_wheel,
                 DynaModifier = { QorDynaWatModifier.TireWearLevel }, Percentage = { 100 } },
    Tyre_T_R = { Life = 100, RepairType = QorRepairType.Tyres, WheelPosition = QorTyrePosition.front_right_wheel,
                 DynaModifier = { QorDynaWatModifier.TireWearLevel }, Percentage = { 100 } },
    Tyre_B_L = { Life = 100, RepairType = QorRepairType.Tyres, WheelPosition = QorTyrePosition.rear_left_wheel,
                 DynaModifier = { QorDynaWatModifier.TireWearLevel }, Percentage = { 100 } },
    Tyre_B_R = { Life = 100, RepairType = QorRepairType.Tyres, WheelPosition = QorTyrePosition.rear_right_wheel,
                 DynaModifier = { QorDynaWatModifier.TireWearLevel }, Percentage = { 100 } },
}
