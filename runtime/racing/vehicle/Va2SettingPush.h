#pragma once
// Setting pushes of the tunable components' property setters: while the component-skip
// (edit) flag of the game context is set, an edited property also lands in the racing
// setting tree, so the tuning browser and the level stay in step.
#include <cstdint>
#include <string>

namespace Va2SettingPush {

// True while the game context exists and its component-skip flag is set.
bool IsComponentSkip();

// Path from a key format whose first %s is the prefix ("%s.BrakingTime"), and with an
// optional integer after it ("%s.SpeedRef.%d"). Limited to 255 characters.
std::string MakePath(const std::string& sPrefix, const char* pKeyFormat);
std::string MakePath(const std::string& sPrefix, const char* pKeyFormat, int iIndex);

// Writes the value to the setting of that path (an unknown path is reported by the setting
// manager and otherwise ignored). Nothing without a setting manager.
void PushFloat(const std::string& sPath, float fValue);
void PushInt(const std::string& sPath, int iValue);

} // namespace Va2SettingPush
