-- Pages of the 3D home menu ("DATA:/TUNING/Main3dPages.LUA"), read once when the menu is
-- created, in the Lua sandbox. MainMenuPages maps a page name to its page:
--   Title         localisation id of the page title (integer)
--   Icon          skin of the page's icon in the title bar, in IconSkinset (strings)
--   RootActor     the level actor the board hangs under while the page shows (string)
--   PreviousPage  the page Cancel goes back to (string; none on a root page)
--   Items         the tiles, at most one per slot:
--     Type        the slot, a QorMainMenu3dItemType value (required)
--     Loca, Description  localisation ids of the caption and of the information line
--     Callback    the action when the tile is validated: one call of a QorMainMenu3d or QorMainMenu
--                 function (or QORGameEngine's SoloQuickStage, SoloCareer, SoloRallySchool) with
--                 literal arguments, never run as Lua (none: the tile does nothing)
--     Skin, Skinset      the tile's picture
--     CamId       the camera wanted while the tile is selected
--     LockID      the QorMenuEntryId the tile stands for (locks and install checks)
--     DataType    a QorMainMenuItemDataType value (Standard when absent)
-- A page declared again with the suffix "_PC" replaces it on this platform. A page with a
-- missing key or a bad tile is logged and left out; the other pages load.
-- "Main", "Multijoueur" and "MultiEnLigne" have roles in the game (home, multiplayer,
-- online); the others are free.

local Slot = QorMainMenu3dItemType
local Entry = QorMenuEntryId
local Icons = "DATA:/GUI_QOR5/Textures/Menus/Menu3D_Icones.psk"
local Root = "HUD_Target_Tree"

MainMenuPages = {
    Main = {
        Title = 27, -- GUI_MAIN_MENU
        Icon = "Accueil", IconSkinset = Icons, RootActor = Root,
        Items = {
            { Type = Slot.St_Fond_01, Loca = 188, Description = 193, Skin = "Solo", Skinset = Icons,
              CamId = "Cam_Solo", LockID = Entry.eMenuMainSolo, Callback = "QorMainMenu3d.OpenPage(\"Solo\")" },
            { Type = Slot.St_Fond_02, Loca = 189, Description = 194, Skin = "Multi", Skinset = Icons,
              CamId = "Cam_Multi", LockID = Entry.eMenuMainMulti, Callback = "QorMainMenu3d.OpenPage(\"Multijoueur\")" },
            { Type = Slot.St_Fond_03, Loca = 192, Description = 196, Skin = "Options", Skinset = Icons,
              CamId = "Cam_Options", LockID = Entry.eMenuMainOptions, Callback = "QorMainMenu3d.OpenPage(\"Options\")" },
            { Type = Slot.St_Fond_04, Loca = 198, Description = 205, Skin = "EpreuveRapide", Skinset = Icons,
              CamId = "Cam_Solo", LockID = Entry.eMenuSoloQuickStage, Callback = "QorMainMenu.OpenQuickRace()" },
            -- the online events fill these three once the event list arrives
            { Type = Slot.Ev1_Fond_01, Description = 850, LockID = Entry.eMenuMainWeekly1,
              DataType = QorMainMenuItemDataType.Weekly },
            { Type = Slot.Ev2_Fond_03, Description = 850, LockID = Entry.eMenuMainWeekly2,
              DataType = QorMainMenuItemDataType.Weekly },
            { Type = Slot.Ev2_Fond_04, Description = 850, LockID = Entry.eMenuMainWeekly3,
              DataType = QorMainMenuItemDataType.Weekly },
        },
    },
    Solo = {
        Title = 188, -- MENU_MAIN_SOLO
        Icon = "Solo", IconSkinset = Icons, RootActor = Root, PreviousPage = "Main",
        Items = {
            { Type = Slot.St_Fond_01, Loca = 198, Description = 205, Skin = "EpreuveRapide", Skinset = Icons,
              LockID = Entry.eMenuSoloQuickStage, Callback = "QorMainMenu.OpenQuickRace()" },
            { Type = Slot.St_Fond_02, Loca = 197, Description = 204, Skin = "Carriere", Skinset = Icons,
              LockID = Entry.eMenuSoloCareer, Callback = "QorMainMenu.NewCareer()" },
            { Type = Slot.St_Fond_03, Loca = 253, Description = 255, Skin = "RallyeRapide", Skinset = Icons,
              LockID = Entry.eMenuSoloSeasonContinue, Callback = "QorMainMenu.ContinueQuickSeason()" },
            { Type = Slot.St_Fond_04, Loca = 254, Description = 256, Skin = "RallyeRapide", Skinset = Icons,
              LockID = Entry.eMenuSoloSeason, Callback = "QorMainMenu.NewQuickSeason()" },
            { Type = Slot.St_Fond_05, Loca = 201, Description = 207, Skin = "Profil", Skinset = Icons,
              LockID = Entry.eMenuOptionsDriverProfile, Callback = "QorMainMenu.OpenDriverProfileMenu()" },
            -- locked while no career is under way
            { Type = Slot.St_Fond_06, Loca = 259, Description = 2879, Skin = "Carriere", Skinset = Icons,
              LockID = Entry.eMenuSoloCareerContinue, Callback = "QORGameEngine.SoloCareer()" },
            { Type = Slot.St_Fond_07, Loca = 200, Description = 206, Skin = "Ecole", Skinset = Icons,
              LockID = Entry.eMenuSoloRallySchool, Callback = "QORGameEngine.SoloRallySchool()" },
        },
    },
    Multijoueur = {
        Title = 189, -- MENU_MAIN_MULTIPLAYER
        Icon = "Multi", IconSkinset = Icons, RootActor = Root, PreviousPage = "Main",
        Items = {
            { Type = Slot.St_Fond_01, Loca = 840, Description = 843, Skin = "HotSeat", Skinset = Icons,
              LockID = Entry.eMenuMainHotSeat, Callback = "QorMainMenu.OpenHotSeat()" },
            { Type = Slot.St_Fond_02, Loca = 191, Description = 195, Skin = "EnLigne", Skinset = Icons,
              LockID = Entry.eMenuMainOnline, Callback = "QorMainMenu3d.OpenPage(\"MultiEnLigne\")" },
        },
    },
    MultiEnLigne = {
        Title = 191, -- MENU_MAIN_ONLINEMULTI
        Icon = "EnLigne", IconSkinset = Icons, RootActor = Root, PreviousPage = "Multijoueur",
        Items = {
            { Type = Slot.St_Fond_01, Loca = 845, Description = 849, Skin = "EnLigne", Skinset = Icons,
              LockID = Entry.eMenuOnlineQuickStage, Callback = "QorMainMenu.QuickMatch()" },
            { Type = Slot.St_Fond_02, Loca = 847, Description = 851, Skin = "Classements", Skinset = Icons,
              LockID = Entry.eMenuOnlineLeaderboards, Callback = "QorMainMenu.OpenLeaderboardMenu()" },
            { Type = Slot.Ev3_Fond_01, Loca = 1964, Description = 1968, Skin = "EnLigne", Skinset = Icons,
              Callback = "QorMainMenu.CreatePublic()" }, -- MENU_ONLINE_CREATE_PUBLIC_360
            { Type = Slot.Ev3_Fond_02, Loca = 1963, Description = 1967, Skin = "EnLigne", Skinset = Icons,
              Callback = "QorMainMenu.CreatePrivate()" }, -- MENU_ONLINE_CREATE_PRIVATE_360
            { Type = Slot.Ev3_Fond_03, Loca = 1965, Description = 1969, Skin = "EnLigne", Skinset = Icons,
              Callback = "QorMainMenu.ShowInvitations()" }, -- MENU_ONLINE_INVITE_360
        },
    },
    Options = {
        Title = 192, -- MENU_MAIN_OPTIONS
        Icon = "Options", IconSkinset = Icons, RootActor = Root, PreviousPage = "Main",
        Items = {
            { Type = Slot.St_Fond_01, Loca = 530, Description = 540, Skin = "Options", Skinset = Icons,
              LockID = Entry.eMenuOptionsGameplay, Callback = "QorMainMenu.OpenGameplayMenu()" },
            { Type = Slot.St_Fond_02, Loca = 532, Description = 542, Skin = "Options", Skinset = Icons,
              LockID = Entry.eMenuOptionsDisplay, Callback = "QorMainMenu.OpenDisplaySettingsMenu()" },
            { Type = Slot.St_Fond_03, Loca = 531, Description = 541, Skin = "Options", Skinset = Icons,
              LockID = Entry.eMenuOptionsSound, Callback = "QorMainMenu.OpenSoundSettingsMenu()" },
            { Type = Slot.St_Fond_04, Loca = 533, Description = 543, Skin = "Options", Skinset = Icons,
              LockID = Entry.eMenuOptionsInputs, Callback = "QorMainMenu.OpenInputMenu()" },
            { Type = Slot.Ev2_Fond_01, Loca = 538, Description = 549, Skin = "Profil", Skinset = Icons,
              LockID = Entry.eMenuOptionsCredits, Callback = "QorMainMenu.OpenCreditsMenu()" },
        },
    },
}
