#pragma once
// QorQuickRallyMenu: a new quick season. The player picks a team (the team selection), then
// the rallies of that team's championship (the season grid), confirms, and the season is
// written into the profile's season record and handed to the career, which runs it in
// MODE_SEASON. Continuing a saved season does not pass through here.
//
// A navigation menu of two items, "change team" and "select rallies", built in code: the
// front-end owner constructs it once, calls Create("", "") (nothing is read from Lua) and
// opens it with QMUGuiManager::OpenMenu. Every opening starts on the team selection with the
// remembered team: the season contract's team while a season exists, else the profile's
// current team. The flow loops team selection -> season grid -> (cancel) team selection and
// is left by cancelling the team selection (back to the menu below) or by launching the
// season from the grid's confirmation box.
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorSeasonRallySelectionSubmenu.h"
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"

class QorMenuCarPreview;
class TeamData;

class QorQuickRallyMenu : public QorNavigationMenu {
public:
    static constexpr const char* kGridScene = "DATA:/GUI_QOR5/FLASH/MENUS/RALLYERAPIDE.FLS";
    static constexpr const char* kWantedCamera = "QS_SpecialSelection";
    static constexpr const char* kTeamCamera = "QS_TeamSelection";
    static constexpr const char* kWelcomeBox = "QuickRallyFirstWelcome";
    static constexpr const char* kDescriptionName = "RepairDesc";
    static constexpr const char* kDescriptionFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    // The selection node's cell that holds the description while the team selection is open.
    static constexpr const char* kDescriptionCell = "Case_1";
    static constexpr int kDepthLevel = 2;

    enum ItemIndex : int { ITEM_TEAM = 0, ITEM_RALLIES = 1 };

    QorQuickRallyMenu();
    // Unlinks the grid scene and the description panel; the submenus go before the base.
    ~QorQuickRallyMenu() override;

    // Makes the two items, runs the base Create with the given (empty) names, creates the
    // grid scene, the team selection on the shared selection node, the season grid on its
    // scene and the description panel. 0 or the first failing status.
    int Create(const char* pTableName = "", const char* pLuaFile = "") override;
    // Base Open, then the remembered team, the team selection, and the welcome box the first
    // time on this profile.
    void Open() override;
    // Keeps a submenu that opened while the previous one's closing animation was still
    // running (team chosen -> season grid): only a closed submenu is forgotten.
    void SetActiveSubmenu(QorNavigationSubmenu* pSubmenu) override;

    // Remembers the team (none: the first team of the game data) and asks the car preview
    // for its car.
    void SetChosenTeam(const TeamData* pTeam);
    // Item 0, and the season grid's cancel: the description under the selection node, the
    // team selection on the remembered team.
    void OpenTeamSelection();
    // Item 1, and a chosen team: the grid laid out for the team under the cursor.
    void OpenRallySelection();
    // The description of the crew's championship under the team selection.
    void RefreshDescription();

    const TeamData* GetChosenTeam() const { return m_pChosenTeam; }
    QorTeamSelectionSubmenu& GetTeamSelection() { return m_TeamSelection; }
    QorSpecialSelectionSubmenu& GetRallySelection() { return m_RallySelection; }
    Brenmor::Graphics::FlashRenderer* GetGridScene() const { return m_pGridScene.Get(); }
    Brenmor::Graphics::HudStack* GetDescriptionPanel() const { return m_pDescriptionPanel.Get(); }
    Brenmor::Graphics::HudTextLabel* GetDescriptionLabel() const { return m_pDescriptionLabel.Get(); }
    // The preview the menu and its team selection drive; the front end's when none was given.
    void SetCarPreview(QorMenuCarPreview* pPreview);
    QorMenuCarPreview* GetCarPreview() const;

private:
    int CreateDescriptionPanel();
    void DetachDescription();
    // The team selection's validate and cancel callbacks.
    void OnTeamChosen();
    void OnTeamSelectionCancelled();
    // The category line's change: its own refill first, then the description when it succeeded.
    void OnCategoryChanged(Brenmor::CallbackPtr pPrevious);

    Brenmor::Graphics::FlashRendererPtr m_pGridScene;
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pDescriptionPanel;
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pDescriptionLabel;
    QorTeamSelectionSubmenu m_TeamSelection;
    QorSpecialSelectionSubmenu m_RallySelection;
    const TeamData* m_pChosenTeam = nullptr; // the race manager's, not owned
    QorMenuCarPreview* m_pCarPreview = nullptr; // not owned; null: the front end's
    QorLifeToken m_pLife = QorMakeLifeToken();
};
