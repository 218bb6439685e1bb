#pragma once
// The sound settings menu of the options, reached from the front end or, over a paused
// stage, from the pause options (the first flag of the menu base: 1 from the pause).
#include "game/menu/QorNavigationMenu.h"

class QorSoundSettingsMenu : public QorNavigationMenu {
public:
    QorSoundSettingsMenu();
    // The declaration (none over a paused stage). 0 or the base's status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
};
