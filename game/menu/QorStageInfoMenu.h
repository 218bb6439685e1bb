#pragma once
// The stage card on the start line: launch the stage, options, give up, return to the menus.
#include "game/menu/QorNavigationMenu.h"

class QorRace;

class QorStageInfoMenu : public QorNavigationMenu {
public:
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // Closes the menu once the countdown starts.
    void Dismiss();
    class QorPauseOptionsMenu* m_pOptionsMenu = nullptr; // not owned
};
