-- Set-up values that differ from the defaults.
BreakablesSetup = {
    MinForceDetection = 11, MaxForce = 900, MaxSpeedHit = 160, MinTimeBetweenCollision = 0.5,
    MinDistBetweenCollision = 0.25, DynamicFactor = 0.05, RearFactor = 0.4, MassiveDynamicWeight = 800,
    RadiusMin = 1.5, RadiusMax = 2.5, DamagesFactors = { 1.0, "x", 0.5 },
}
