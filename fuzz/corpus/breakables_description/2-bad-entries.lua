-- A good part and one that names a side the car does not have.
Breakables = {
    Good = { Enable = true, VehicleRoot = "G_Root", CollisionLocation = 0,
             States = { { Type = 0, ElementName = "G_Clean" } } },
    Nowhere = { Enable = true, VehicleRoot = "N_Root", CollisionLocation = 8,
                States = { { Type = 0, ElementName = "N_Clean" } } },
}
-- Two debris descriptions; the glass one lists a number among its node names.
BreakablesFX = {
    Glass = { Model = "models/debris/glass.mdl", ParticleMeshes = { "Shard_A", 7, "Shard_B" }, FX = "fx/glass.fx" },
    Metal = { Model = "models/debris/metal.mdl", ParticleMeshes = {}, FX = "" },
    NoModel = { ParticleMeshes = {}, FX = "" },
}
