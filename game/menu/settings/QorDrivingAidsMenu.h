#pragma once
// The driving-aids menu of the gameplay settings: one item per driving style (the four
// built-in presets, then the custom set) over the options panel that shows the five aids of
// the highlighted style. Moving only previews; choosing a preset stores that style, and the
// custom item opens the five aid lines, whose validation stores them as the custom set and
// chooses the custom style. Both save the profile at once and go back to the gameplay menu.
// Leaving while another style than the stored one is highlighted asks "PromptCancel".
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorOptionsSubmenu.h"
#include "game/profile/QorCarSetup.h"
#include "platform/core/Callback.h"

class QorDrivingAidsMenu;

// The callback of a preset item: calls a member function of the menu with the item's style
// and answers 0.
class QorDrivingStyleCallback : public Brenmor::CallbackBase {
public:
    using Function = void (QorDrivingAidsMenu::*)(int);

    QorDrivingStyleCallback(QorDrivingAidsMenu* pMenu, Function pFunction, QorDrivingStyle eStyle)
        : m_pMenu(pMenu), m_pFunction(pFunction), m_eStyle(eStyle)
    {
    }
    size_t SizeOf() const override { return sizeof(QorDrivingStyleCallback); }
    int Invoke() override;
    const QorDrivingStyle& GetStyle() const { return m_eStyle; }

private:
    QorDrivingAidsMenu* m_pMenu; // not owned: the menu owns its items and this callback
    Function m_pFunction;
    QorDrivingStyle m_eStyle;
};

class QorDrivingAidsMenu : public QorNavigationMenu {
public:
    // The option lines, in this order.
    enum QorDrivingAid : int {
        eDSBrakingHelp = 0,    // choices on, off
        eDSStabilityHelp = 1,  // choices on, off
        eDSPhysicalDamage = 2, // choices light, medium, high
        eDSDamageImpact = 3,   // choices visual only, affects the driving
        eDSGearbox = 4,        // choices automatic, manual
        eDSCount = 5,
    };

    QorDrivingAidsMenu();
    // Releases the lines' callbacks with the options submenu, then the navigation menu.
    ~QorDrivingAidsMenu() override;

    // With another style than the stored one highlighted: "PromptCancel", whose yes plays
    // "GUI/Back" and leaves, and whose no keeps the menu open. Else "GUI/Back" and leave.
    void Cancel() override;
    // Highlights the profile's style, then opens the strip (which previews it).
    void Open() override;
    // Builds the title, the five style items and the five aid lines in code; reads no Lua
    // (both arguments are ignored). 0, or the options submenu's creation status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // Previews the highlighted style's aids (the custom set for the custom item) on the
    // panel and notes whether it differs from the stored style.
    void OnSelectionChanged() override;

    // Shows the aids in force (QorProfile::GetDrivingAidSettings) on the options panel.
    void ShowCurrentSettings();
    // A preset item's action: stores the style, saves the profile, back to the menu below.
    void ChoosePreset(int eStyle);

    // Fills the five lines from a record (each value clamped to its line's choices).
    void FillLines(const QorDrivingAidBlock& aids);
    // The custom record that validating the lines would store: the profile's custom record
    // with the five shown bytes taken from the lines.
    QorDrivingAidBlock GetEditedCustomAids() const;

    QorOptionsSubmenu& GetOptions() { return m_Options; }
    const QorOptionsSubmenu& GetOptions() const { return m_Options; }
    // The highlighted item differs from the stored style.
    bool IsStyleChanged() const { return m_bStyleChanged; }

    // The menu's texts by localisation key.
    static constexpr const char* kTitle = "MENU_GPSETTINGS_DRIVINGSTYLE";
    static constexpr const char* kStyleTitles[5] = {
        "MENU_DRIVINGSTYLE_AMATEUR", "MENU_DRIVINGSTYLE_SEMIPRO", "MENU_DRIVINGSTYLE_PRO",
        "MENU_DRIVINGSTYLE_SIMULATION", "MENU_DRIVINGSTYLE_CUSTOM"};
    static constexpr const char* kLineTips[eDSCount] = {
        "MENU_GPSETTINGS_BRAKINGHELP_TIPS", "MENU_GPSETTINGS_STABILITYHELP_TIPS",
        "MENU_GPSETTINGS_PHYSICALDAMAGE_TIPS", "MENU_GPSETTINGS_DAMAGEIMPACT_TIPS", "MENU_GPSETTINGS_GEARBOX_TIPS"};

private:
    // Validate of the lines (once the submenu has closed): the custom set and the custom
    // style are stored, the profile saved, back to the menu below.
    void StoreCustomAids();
    // Selection changed in the lines: the highlighted line's tip in the information line.
    void ShowLineTip();
    // Cancel of the lines: they show the stored custom set again.
    void RestoreCustomLines();
    // Value changed in the lines: the submenu asks before a cancel drops an edit.
    void TestCustomChange();
    // Yes to the leaving prompt.
    void ConfirmLeave();

    QorOptionsSubmenu m_Options;
    bool m_bStyleChanged = false;
    // The leaving prompt may be answered after the menu is gone.
    QorLifeToken m_pLife = QorMakeLifeToken();
};
