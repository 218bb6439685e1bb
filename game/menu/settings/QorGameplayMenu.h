#pragma once
// The gameplay settings of the front end: how hard racing is. Two items: the driving style,
// which opens the driving-aids menu (its options panel previews the aids in force while the
// item is highlighted), and the difficulty, whose option line edits the profile's par level
// (the restarts a stage allows). Each choice is stored in the profile and saved at once;
// cancelling an edited difficulty asks "PromptCancel" first.
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorOptionsSubmenu.h"

#include <memory>

class QorDrivingAidsMenu;

class QorGameplayMenu : public QorNavigationMenu {
public:
    enum Item : int { eItemDrivingStyle = 0, eItemDifficulty = 1 };

    static constexpr const char* kWantedCamera = "Main_OnLine_2";
    static constexpr const char* kTitle = "MENU_OPTIONS_GAMEPLAYSETTINGS";
    // The difficulty's choices, one per QorParLevel value.
    static constexpr const char* kDifficulties[4] = {"INFO_DIFFICULTY_EASY", "INFO_DIFFICULTY_MEDIUM",
                                                     "INFO_DIFFICULTY_HARD", "INFO_DIFFICULTY_EXPERT"};

    QorGameplayMenu();
    // Deletes the driving-aids menu, then releases the difficulty line's callbacks.
    ~QorGameplayMenu() override;

    // Unlinks the shared options panel, then closes the strip.
    void Close() override;
    // Always the front end's "Main_OnLine_2" camera.
    Brenmor::StringId GetWantedCamera() const override;
    // Builds the title, the two items and the difficulty line in code (both arguments are
    // ignored: the menu reads no Lua), then creates the driving-aids menu. 0, or the first
    // failing status (the options submenu's, then the driving-aids menu's).
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // The driving style item previews the aids in force; the difficulty item shows the
    // stored par level.
    void OnSelectionChanged() override;

    // Item actions.
    void OpenDrivingAidsMenu();
    void OpenDifficulty();

    QorDrivingAidsMenu* GetDrivingAidsMenu() const { return m_pDrivingAidsMenu.get(); }
    QorOptionsSubmenu& GetOptions() { return m_Options; }
    const QorOptionsSubmenu& GetOptions() const { return m_Options; }

private:
    // Validate of the line (once the submenu has closed): the par level is stored and saved.
    void StoreDifficulty();
    // Value changed: the submenu asks before a cancel drops an edit.
    void TestDifficultyChange();

    QorOptionsSubmenu m_Options;
    std::unique_ptr<QorDrivingAidsMenu> m_pDrivingAidsMenu;
};
