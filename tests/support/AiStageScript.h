#pragma once
// The driving script of the AI stage tests: the sample stage loaded from the menus as a quick
// race and started at once, with iAiCars AI cars and (bAiDrive) the player's car handed to
// its AI driver as the race starts. A stage that cannot be loaded prints
// "AI stage: no sample stage" and quits.
#include <cstdio>
#include <string>

namespace TestSupport {

inline std::string AiStageScript(int iAiCars, bool bAiDrive)
{
    char acHead[128];
    std::snprintf(acHead, sizeof(acHead), "local AI_CARS, AI_DRIVE = %d, %s\n", iAiCars, bAiDrive ? "true" : "false");
    return std::string(acHead) + R"(
local started, aiOn = false, false
local function step()
    local state = QorRace.State()
    if state == 1 and not started then started = QorRace.Start() end
    if state == 3 and AI_DRIVE and not aiOn then aiOn = QorRace.AiDrive(true) end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end
QorDriving.AutomaticGearbox()
QorRace.AiCars(AI_CARS)
QMUEngine.AddTimedEvent(1.0, function()
    if not QorRace.LoadStage("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", 0) then
        print("AI stage: no sample stage")
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end)
)";
}

} // namespace TestSupport
