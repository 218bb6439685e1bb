-- Livery declarations with one fault per entry; only "GOOD" and "lower_case" survive
-- whole, "PARTLY" keeps its two sound stickers.
Liveries = {
    GOOD = { Stickers = { { Type = 6, Position = { 10, 20 }, Size = { 30, 40 } } } },
    lower_case = { Stickers = { { Type = 0, Position = { 1, 2 }, Size = { 3, 4 }, Rotation = 90 } } },
    PARTLY = {
        Stickers = {
            { Type = 6, Position = { 0, 0 }, Size = { 1, 1 }, Order = 5 },
            { Type = "six", Position = { 0, 0 }, Size = { 1, 1 } },
            { Type = 12, Position = { 0, 0 }, Size = { 1, 1 } },
            { Type = 6, Position = { 0 }, Size = { 1, 1 } },
            { Type = 6, Position = { 0, 0 }, Size = { -1, 1 } },
            { Type = 6, Position = { 0, 0 }, Size = { 1, 1 }, Rotation = "ninety" },
            { Type = 6, Position = { 0, 0 }, Size = { 1, 1 }, Order = 1.5 },
            { Type = 6, Position = { 0, 1 / 0 }, Size = { 1, 1 } },
            "not a table",
            { Type = 0, Position = { 0, 0 }, Size = { 1, 1 }, Order = -1 },
        },
    },
    NO_STICKERS = {},
    NOT_A_TABLE = 3,
    HOLES = { Stickers = { [1] = { Type = 6, Position = { 0, 0 }, Size = { 1, 1 } }, x = 1 } },
    [7] = { Stickers = {} },
    Good = { Stickers = {} }, -- the same name as GOOD: the second one is refused
}
