-- How hits turn into damage for the cars that name this file (format: docs/breakables.md).
BreakablesSetup = {
    MinForceDetection = 10,
    MaxForce = 1000,
    MaxSpeedHit = 170,
    MinTimeBetweenCollision = 0.25, -- s between two underbody scrapes that count
    MinDistBetweenCollision = 0.5,  -- m^2 between two contact points of one hit
    DynamicFactor = 0.025,
    RearFactor = 0.5,
    MassiveDynamicWeight = 1000,    -- kg from which a moving obstacle counts as massive
    RadiusMin = 1.0,
    RadiusMax = 2.0,
    DamagesFactors = { 1.0, 1.0, 1.0, 1.0 },
}
