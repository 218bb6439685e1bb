-- Livery layouts ("DATA:/TUNING/LIVERIES.LUA"), read once at start-up in the Lua sandbox.
-- Liveries maps a layout name (any case) to its Stickers, a list of sticker tables:
--   Type     what the sticker shows (integer):
--              0 driver's name, 1 driver's flag, 2 co-driver's name, 3 co-driver's flag,
--              4 the rally's front plate, 5 small number (needs both side plates),
--              6 big number, 7 black number (needs the rally's top texture),
--              8 left side plate, 9 right side plate, 10 roof texture, 11 back texture
--   Position {x, y} and Size {width, height} in HUD units of the body texture, which the
--            1920 x 1080 HUD covers whole; sizes are not negative
--   Rotation degrees (optional, 0)
--   Order    drawing order, higher over lower (optional, 0; equal orders keep list order)
-- A car's layout is named after the car (its name in CARS.CFG). A rally country's plate
-- layouts are named after its QorNationality name ("FI"), with "_Left" and "_Right" for
-- the side plates; plate layouts use the number types 5, 6 and 7 (side plates: 5 only).
-- A bad sticker or layout is logged and skipped; the others are kept.
Liveries = {
    Volkswagen_Polo_R = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 }, Order = 1 },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 }, Order = 1 },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 }, Order = 1 },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 }, Order = 1 },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Rotation = 90, Order = 2 },
            { Type = 4, Position = { 860, 60 }, Size = { 400, 120 } },
            { Type = 8, Position = { 300, 500 }, Size = { 360, 100 } },
            { Type = 9, Position = { 1260, 500 }, Size = { 360, 100 } },
            { Type = 5, Position = { 960, 200 }, Size = { 80, 40 }, Order = 2 },
            { Type = 7, Position = { 960, 620 }, Size = { 200, 200 }, Order = 2 },
            { Type = 10, Position = { 760, 520 }, Size = { 400, 400 } },
        },
    },
    Citroen_DS3 = {
        Stickers = {
            { Type = 0, Position = { 140, 820 }, Size = { 400, 44 } },
            { Type = 1, Position = { 60, 820 }, Size = { 64, 40 } },
            { Type = 2, Position = { 140, 880 }, Size = { 400, 44 } },
            { Type = 3, Position = { 60, 880 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1480, 320 }, Size = { 220, 220 }, Order = 1 },
            { Type = 11, Position = { 860, 940 }, Size = { 300, 100 } },
        },
    },
    BMW_Mini_S2000 = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    Citroen_DS3_R3 = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    Ford_Fiesta_RS = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    Ghost = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    Hyundai_I20 = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    Renault_Clio_R3 = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    Subaru_Impreza_WRX = {
        Stickers = {
            { Type = 0, Position = { 120, 840 }, Size = { 420, 48 } },
            { Type = 1, Position = { 40, 840 }, Size = { 64, 40 } },
            { Type = 2, Position = { 120, 900 }, Size = { 420, 48 } },
            { Type = 3, Position = { 40, 900 }, Size = { 64, 40 } },
            { Type = 6, Position = { 1500, 300 }, Size = { 240, 240 }, Order = 1 },
        },
    },
    -- Finland: the front plate with its big number, the side plates with the small one.
    FI = {
        Stickers = {
            { Type = 6, Position = { 200, 20 }, Size = { 100, 80 } },
            { Type = 5, Position = { 40, 20 }, Size = { 60, 30 } },
            { Type = 1, Position = { 0, 0 }, Size = { 10, 10 } }, -- not drawn on a plate
        },
    },
    FI_Left = {
        Stickers = {
            { Type = 5, Position = { 300, 30 }, Size = { 50, 40 } },
        },
    },
    FI_Right = {
        Stickers = {
            { Type = 5, Position = { 10, 30 }, Size = { 50, 40 } },
        },
    },
}
