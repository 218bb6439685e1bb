#pragma once
// The options reached from the pause menu and the stage-information menu.
#include "game/menu/QorNavigationMenu.h"

class QorRace;

class QorPauseOptionsMenu : public QorNavigationMenu {
public:
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
};
