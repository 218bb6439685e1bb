-- Tyre wear of the sample rally car by tyre type and surface (format:
-- docs/wear-and-tear.md). Factor: the grip lost, in percent, on that surface by tyres whose
-- wear has reached the end-of-stage rate of the driving wear rules, that is per stage's worth
-- of wear; surfaces left out lose nothing.
-- A tyre wears as a real one does: what it loses grows with the share of its life used, up to
-- the loss of a bald tyre (bald() below: a tarmac tyre keeps most of its grip on dry tarmac, a
-- tyre on a surface it is not made for loses more; a worn tyre on wet roads brakes about a
-- third less well, the worst of it). A stage uses STAGE of a tyre's life (the "Tyres" share of
-- the EndRace rule in data/tuning/car/sample_rally_car/DrivingWAT.lua; change both together),
-- so a stage's worth of wear costs STAGE of a bald tyre's loss: tyres the repair screen shows
-- at 8 % lose 8 % of what bald ones do.
local STAGE = 0.08
local function bald(percent) return percent * STAGE end
EndRaceTyresWears = {
    Tarmac = { TyreType = QorTyreType.TYPE_TARMAC, DamagesRatio = 0,
               Modifiers = {
                   { SurfaceType = QorSurfaceTypes.TARMAC, Factor = bald(8) },
                   { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = bald(15) },
                   { SurfaceType = QorSurfaceTypes.WETGRAVEL, Factor = bald(15) },
                   { SurfaceType = QorSurfaceTypes.MUD, Factor = bald(15) },
                   { SurfaceType = QorSurfaceTypes.SNOW, Factor = bald(10) },
               } },
    Gravel = { TyreType = QorTyreType.TYPE_GRAVEL, DamagesRatio = 0,
               Modifiers = {
                   { SurfaceType = QorSurfaceTypes.TARMAC, Factor = bald(12) },
                   { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = bald(6) },
                   { SurfaceType = QorSurfaceTypes.WETGRAVEL, Factor = bald(6) },
                   { SurfaceType = QorSurfaceTypes.MUD, Factor = bald(8) },
                   { SurfaceType = QorSurfaceTypes.SNOW, Factor = bald(8) },
               } },
    Snow = { TyreType = QorTyreType.TYPE_SNOW, DamagesRatio = 0,
             Modifiers = {
                 { SurfaceType = QorSurfaceTypes.TARMAC, Factor = bald(20) },
                 { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = bald(10) },
                 { SurfaceType = QorSurfaceTypes.SNOW, Factor = bald(4) },
                 { SurfaceType = QorSurfaceTypes.DEEPSNOW, Factor = bald(4) },
                 { SurfaceType = QorSurfaceTypes.ICE, Factor = bald(4) },
             } },
}
