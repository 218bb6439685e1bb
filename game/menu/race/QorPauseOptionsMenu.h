#pragma once
// The options reached from the pause menu and the stage-information menu: the controller,
// sound and display settings of the front end, opened over the paused race. The race builds
// it with the level; the two menus that open it do not own it. The first flag of the menu
// base is the opened-from-pause flag (1 from the pause menu, 0 from the stage information),
// handed on to the settings menu it opens.
#include "game/menu/framework/QorNavigationMenu.h"

#include <memory>

class QorInputMenu;
class QorDisplaySettingsMenu;
class QorSoundSettingsMenu;

class QorPauseOptionsMenu : public QorNavigationMenu {
public:
    QorPauseOptionsMenu();
    // Deletes the sound, display and controller menus, in that order.
    ~QorPauseOptionsMenu() override;

    // The list (no declaration), the three items, then the three settings menus; the first
    // failing status (the settings menus made before it stay owned).
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;

    // Item actions: each pushes its settings menu with this menu's opened-from-pause flag;
    // nothing when the menu is missing.
    void OpenControllerMenu();
    void OpenSoundMenu();
    void OpenDisplayMenu();

    QorInputMenu* GetControllerMenu() const { return m_pControllerMenu.get(); }
    QorDisplaySettingsMenu* GetDisplayMenu() const { return m_pDisplayMenu.get(); }
    QorSoundSettingsMenu* GetSoundMenu() const { return m_pSoundMenu.get(); }

private:
    void OpenSubMenu(QorNavigationMenu* pMenu);

    std::unique_ptr<QorInputMenu> m_pControllerMenu;
    std::unique_ptr<QorDisplaySettingsMenu> m_pDisplayMenu;
    std::unique_ptr<QorSoundSettingsMenu> m_pSoundMenu;
};
