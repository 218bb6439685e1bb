-- Debris thrown by the sample rally car's hits (format: docs/breakables.md). Each entry
-- names a debris model, the nodes of that model thrown as pieces, and a particle effect.
BreakablesFX = {
    Glass = {
        Model = "models/debris/glass_shards.mdl",
        ParticleMeshes = { "Shard_01", "Shard_02", "Shard_03" },
        FX = "fx/debris/glass_burst.fx",
    },
    Plastic = {
        Model = "models/debris/plastic_bits.mdl",
        ParticleMeshes = { "Bit_01", "Bit_02" },
        FX = "",
    },
}
