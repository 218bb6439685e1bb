/*
 * Sets the title's text id at construction and leaves the declaration to
 * QorNavigationMenu::Create.
 */
#include "game/menu/QorInputMenu.h"

#include "game/menu/QorMenuTextIds.h"

QorInputMenu::QorInputMenu() { m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_CONTROLLER"); }

int QorInputMenu::Create(const char* pTableName, const char* pLuaFile)
{
    return QorNavigationMenu::Create(pTableName, pLuaFile);
}
