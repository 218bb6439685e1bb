-- The career's headquarters in the rally school ("DATA:/TUNING/HQMenu.lua"), read as data:
-- the next rally, the lessons, the calendar, the standings, the team, back to the main menu.
-- The functions live in the table "QorHQMenu" that the headquarters publishes.
HQMenu = {
    Loca = 257, -- MENU_RALLYSCHOOL_MAIN
    Items = {
        { Loca = 215, Info = 247, Callback = "QorHQMenu.GotoRally()" }, -- MENU_SOLOQUICKSTAGE_LAUNCH
        { Loca = 200, Info = 206, Callback = "QorHQMenu.OpenLessonsMenu(false)" }, -- MENU_SOLO_RALLYSCHOOL
        { Loca = 285, Info = 290, Callback = "QorHQMenu.OpenCalendar()" }, -- SERVICEPARK_CALENDAR
        { Loca = 815, Info = 818, Callback = "QorHQMenu.OpenRankingsMenu()" }, -- MENU_AFTERRACE_RANKINGS
        { Loca = 284, Info = 289, Callback = "QorHQMenu.OpenTeamSubmenu()" }, -- SERVICEPARK_TEAM
        { Loca = 805, Info = 2818, Callback = "QorHQMenu.ReturnMain()" }, -- MENU_PAUSE_EXITMAIN
    },
    WantedCamera = "CAM_MotorHome",
}
