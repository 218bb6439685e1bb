-- Driving wear rules of the sample rally car (format: docs/driving-wear.md). One table per rule;
-- rules are taken in the order of their names. Context (QorDrivingWATContext): 0 OnRoad,
-- 1 OffRoad, 2 MatchingSurface, 3 NonMatchingSurface, 4 SlipAmount, 5 SteerAmount,
-- 6 SuspJounceHit, 7 SuspLimitHitCount, 8 RedRpmTime, 9 HandbrakeDistance, 10 EndRace.
-- RepairTypes (QorRepairType): 0 Engine, 1 Steering, 2 Gearbox, 3 Brakes, 4 Tyres,
-- 5 Suspension, 6 Electronics, 7 Bodywork. Damages go with the repair types by position.
DrivingWAT = {
    -- What a stage takes out of the car when it ends, as a share of each part's life: the
    -- brakes and the tyres most, then the clutch (gearbox) and the engine. The tyres' share
    -- also sets the scale of the tyre wear by surface.
    StageEnd = {
        Context = 10,
        Distance = 1,
        RepairTypes = { 3, 4, 2, 0 },
        Damages = { 0.06, 0.08, 0.03, 0.02 },
    },
}
