-- Tyre wear of the sample rally car by tyre type and surface (format:
-- docs/wear-and-tear.md). Factor: the grip lost, in percent, on that surface by tyres whose
-- wear has reached the end-of-stage rate of the driving wear rules; surfaces left out lose
-- nothing.
EndRaceTyresWears = {
    Tarmac = { TyreType = QorTyreType.TYPE_TARMAC, DamagesRatio = 0,
               Modifiers = {
                   { SurfaceType = QorSurfaceTypes.TARMAC, Factor = 8 },
                   { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = 15 },
                   { SurfaceType = QorSurfaceTypes.WETGRAVEL, Factor = 15 },
                   { SurfaceType = QorSurfaceTypes.MUD, Factor = 15 },
                   { SurfaceType = QorSurfaceTypes.SNOW, Factor = 10 },
               } },
    Gravel = { TyreType = QorTyreType.TYPE_GRAVEL, DamagesRatio = 0,
               Modifiers = {
                   { SurfaceType = QorSurfaceTypes.TARMAC, Factor = 12 },
                   { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = 6 },
                   { SurfaceType = QorSurfaceTypes.WETGRAVEL, Factor = 6 },
                   { SurfaceType = QorSurfaceTypes.MUD, Factor = 8 },
                   { SurfaceType = QorSurfaceTypes.SNOW, Factor = 8 },
               } },
    Snow = { TyreType = QorTyreType.TYPE_SNOW, DamagesRatio = 0,
             Modifiers = {
                 { SurfaceType = QorSurfaceTypes.TARMAC, Factor = 20 },
                 { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = 10 },
                 { SurfaceType = QorSurfaceTypes.SNOW, Factor = 4 },
                 { SurfaceType = QorSurfaceTypes.DEEPSNOW, Factor = 4 },
                 { SurfaceType = QorSurfaceTypes.ICE, Factor = 4 },
             } },
}
