#pragma once
// The controller settings menu of the options. Reached from the front end and, over a
// paused stage, from the pause options; the first flag of the menu base says which
// (1: opened from the pause). The binding screens it leads to are the front end's.
#include "game/menu/QorNavigationMenu.h"

class QorInputMenu : public QorNavigationMenu {
public:
    QorInputMenu();
    // The declaration (none over a paused stage), then the title. 0 or the base's status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
};
