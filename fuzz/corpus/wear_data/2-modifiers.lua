-- Strength of each modifier the sample rally car's worn parts drive (format:
-- docs/wear-and-tear.md). Downforce: kg taken at full wear; peak torque: share lost at full
-- wear; suspension: the damping (N s/m) and spring strength (N/m) of a broken suspension;
-- the gearbox, brakes, steering and tyre entries are kept for reference (those modifiers
-- act by thresholds of their wear).
DynaWatModifiers = {
    FrontDownforce = { Type = QorDynaWatModifier.FrontAeroDownForce, Value = -40 },
    RearDownforce = { Type = QorDynaWatModifier.RearAeroDownForce, Value = -40 },
    PeakTorque = { Type = QorDynaWatModifier.EnginePeakTorque, Value = 0.4 },
    GearboxSwitch = { Type = QorDynaWatModifier.GearboxSwitchTime, Value = 0.5 },
    Braking = { Type = QorDynaWatModifier.BrakingAttenuation, Value = 0.25 },
    Steering = { Type = QorDynaWatModifier.SteeringModulation, Value = 1 },
    Damping = { Type = QorDynaWatModifier.SuspensionDamping, Value = 1500 },
    Spring = { Type = QorDynaWatModifier.SuspensionStrength, Value = 20000 },
    TyreWear = { Type = QorDynaWatModifier.TireWearLevel, Value = 1 },
}
