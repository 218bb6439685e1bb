#pragma once
// The driver profile screen of the front end: its items come from the declaration
// "DriverProfileMenu" of "DATA:/TUNING/DRIVERPROFILE.LUA"; the code adds the player
// statistics panel, shown while the statistics item is highlighted. The numbers are read
// from the game engine's player statistics at every Open; nothing is written.
//
// Use: construct, SetDepthLevel(2), Create(kTable, kFile) once, open through the GUI manager.
#include <cstdint>

#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/gui/FlashRenderer.h"

class QorPlayerStats;
class QorSetupCareerPlayer;

class QorDriverProfileMenu : public QorNavigationMenu {
public:
    static constexpr const char* kTable = "DriverProfileMenu";
    static constexpr const char* kFile = "DATA:/TUNING/DRIVERPROFILE.LUA";
    static constexpr const char* kStatsScene = "DATA:/GUI_QOR5/Flash/Menus/INFO_OPTIONS_STATS.fls";
    static constexpr const char* kCarSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kStatisticsItem = "MENU_DRIVER_PROFILE_STATISTICS";
    static constexpr const char* kProfileManagementItem = "MENU_DRIVER_PROFILE_PROFILEMANAGEMENT";

    // What the panel shows, worked out from the statistics (tests read it too).
    struct Summary {
        int iFavouriteCar = -1;   // car factory index with the most races; -1 (no race yet) shows no car
        int iMostWinningCar = -1; // car factory index with the most wins; -1 (no win yet) shows no car
        uint32_t uRalliesCompleted = 0; // 0..13
        uint32_t uRalliesWon = 0;       // 0..13
        int iCompletionFrame = 2;       // the completion gauge's frame, 2..102
        int iVictoryFrame = 2;          // the victory gauge's frame, 2..102
    };
    static Summary Summarise(const QorPlayerStats& stats);

    QorDriverProfileMenu();
    ~QorDriverProfileMenu() override;

    // The navigation menu's Open, then the statistics are filled in.
    void Open() override;
    // Takes the statistics panel away, then the navigation menu's Close.
    void Close() override;
    // Builds the statistics panel, then reads the declaration. The panel's failing status
    // (the scene does not load) comes first; otherwise the navigation menu's result.
    int Create(const char* pTableName, const char* pLuaFile) override;
    // The statistics item shows the panel and a legend without validate.
    void OnSelectionChanged() override;

    // The driver creation menu whose flash previews the career driver beside the
    // profile-management item (may stay null: no preview).
    void SetDriverCreationMenu(QorSetupCareerPlayer* pMenu) { m_pDriverCreation = pMenu; }

    // Writes the player's statistics into the panel (nothing without statistics).
    void FillStatistics();
    Brenmor::Graphics::FlashRenderer* GetStatisticsPanel() const { return m_pStatistics.Get(); }

private:
    void FillCar(const char* pPrefix, int iCarIndex);

    Brenmor::Graphics::FlashRendererPtr m_pStatistics;
    QorSetupCareerPlayer* m_pDriverCreation = nullptr;
};
