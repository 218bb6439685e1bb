#pragma once
// The display settings menu of the options, reached from the front end or, over a paused
// stage, from the pause options (the first flag of the menu base: 1 from the pause). Its
// HUD items switch the HUD's elements on and off; a change is kept in the profile and, while
// a stage's HUD exists, shown at once.
#include "game/menu/QorNavigationMenu.h"

#include <cstdint>

class QorDisplaySettingsMenu : public QorNavigationMenu {
public:
    QorDisplaySettingsMenu();
    // The declaration (none over a paused stage), then one item per HUD element. 0 or the
    // base's status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;

    // The HUD options (bit i shows QorHudOptionItem i): the profile's, all shown without one.
    static uint32_t GetHudOptions();
    // Keeps the options (the low six bits) in the profile and hands them to the HUD while
    // one exists.
    static void StoreHudOptions(uint32_t uOptions);
    // Switches one HUD element (QorHudOptionItem 0..5); other values change nothing.
    static void ToggleHudOption(int iItem);
};
