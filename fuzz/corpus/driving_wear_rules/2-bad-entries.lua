DrivingWAT = {
    A = { Context = 10, RepairTypes = { 3, nil, 4 }, Damages = { 1, 1, 1 } },
    B = { Context = 12 },
    C = { Context = 'EndRace' },
    D = { Context = 10, Distance = 1e-30, RepairTypes = { 3 }, Damages = { 1e30 } },
    E = { Context = 10, Distance = 0, RepairTypes = { 0, 1, 2 }, Damages = { 0.5 } },
    F = { Context = 9.5, RepairTypes = 3 },
    G = { Context = 10, RepairTypes = { 8 }, Damages = { 0/0 } },
}
