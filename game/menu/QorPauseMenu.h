#pragma once
// The menu of a paused stage.
#include "game/menu/QorNavigationMenu.h"

class QorRace;

class QorPauseMenu : public QorNavigationMenu {
public:
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    class QorPauseOptionsMenu* m_pOptionsMenu = nullptr; // not owned
};
