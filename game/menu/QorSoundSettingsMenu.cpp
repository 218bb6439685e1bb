/*
 * Sets the menu's title by name on construction and leaves reading the declaration to the base.
 */
#include "game/menu/QorSoundSettingsMenu.h"

#include "game/menu/QorMenuTextIds.h"

QorSoundSettingsMenu::QorSoundSettingsMenu() { m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_SOUND"); }

int QorSoundSettingsMenu::Create(const char* pTableName, const char* pLuaFile)
{
    return QorNavigationMenu::Create(pTableName, pLuaFile);
}
