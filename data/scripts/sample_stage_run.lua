-- The headless demonstration run of tools/run-game.sh: once the menus are up, load the
-- Finnish rally's sample stage, let it run for a few seconds of game time, then go back
-- to the menus. Times are seconds of game time (the headless frame is 1/60 s).
QMUEngine.AddTimedEvent(1.0, function()
    QMUEngine.SetNextLevel("DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM")
    QMUEngine.AddTimedEvent(2.5, function()
        QMUEngine.ReturnMain()
    end)
end)
