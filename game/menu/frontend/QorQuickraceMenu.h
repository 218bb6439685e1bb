#pragma once
// QorQuickraceMenu: the quick stage. The player picks a crew (the team selection), a stage
// with its time of day and weather (the race selection), may choose a setup preset or open
// the garage (the setup submenu), may look at the car in a free orbit view, and launches
// the stage: the launch hands the player, his setup and driving aids, the selection and
// MODE_QUICKRACE to the race manager and asks it to load the stage. The launch opens no
// menu: the level change takes the front end down.
//
// Owned by the front-end owner: constructed once, Create("QuickRaceMenu",
// "DATA:/TUNING/QUICKRACEMENU.LUA"), OnStart when the front end starts, opened with
// QMUGuiManager::OpenMenu after setting m_eOrigin. The leaderboard opens it too and then
// calls ApplyRaceSettings with its stage.
//
// Lua table QorQuickraceMenu (published by Create, removed with the menu):
//   LaunchSpecial()  OpenTeamSubmenu()  EditSpecial()  OpenGarage()
// Declaration keys beyond the navigation menu's: "TeamSelectionCamera",
// "SpecialSelectionCamera" (camera names).
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/menu/frontend/QorRaceSelectionSubmenu.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"
#include "platform/core/StringEnumeration.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/math/Vector.h"

#include <vector>

class QorMenuCarPreview;
class RallyData;
class TeamData;
struct SpecialData;

// Where the quick race menu was opened from; the launch and Back follow it.
enum class QorQuickRaceOrigin : int { MainMenu = 0, Leaderboard = 1, PlayAgainstGhost = 2 };
// The origins' names as data and logs write them: "MainMenu" 0, "Leaderboard" 1,
// "PlayAgainstGhost" 2, closed by "The end" 3.
namespace QorQuickRaceOriginTable {
constexpr uint32_t kEntryCount = 4;
const Brenmor::Core::StringEnumerator* GetTable();
// The name of an origin; "The end" for a value outside the enumeration.
const char* GetName(QorQuickRaceOrigin eOrigin);
} // namespace QorQuickRaceOriginTable

class QorQuickraceMenu : public QorNavigationMenu {
public:
    static constexpr const char* kLuaTable = "QorQuickraceMenu";
    static constexpr const char* kDeclarationTable = "QuickRaceMenu";
    static constexpr const char* kDeclarationFile = "DATA:/TUNING/QUICKRACEMENU.LUA";
    static constexpr const char* kWeatherSkinset = "DATA:/GUI_QOR5/Textures/Menus/Meteo.psk";
    static constexpr const char* kSummaryScene = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_RESUME.fls";
    static constexpr const char* kSummaryName = "QuickraceInfo";
    static constexpr const char* kStageNode = "Piste";
    static constexpr const char* kNotInstalledBox = "StreamingNotYetLoaded";
    static constexpr const char* kNoSetupBox = "JQORNoSetup";
    static constexpr const char* kShowroomActor = "Car_Position";
    static constexpr int kDepthLevel = 2;
    static constexpr int kStageItem = 0;
    static constexpr int kJuniorChampionship = 2; // QorChampionships value without setups
    // Legend-only inputs of the car view: orbit, zoom out, zoom in, demo turn.
    static constexpr uint32_t kOrbitMoveInput = 0;
    static constexpr uint32_t kOrbitDezoomInput = 46;
    static constexpr uint32_t kOrbitZoomInput = 45;
    static constexpr uint32_t kOrbitDemoInput = 43;
    // The orbit camera's engine blend while the player turns round the car, and after.
    static constexpr float kCarViewBlend = 10.f;
    static constexpr float kMenuBlend = 0.f;

    // What the leaderboard hands over when it opens the menu on its stage.
    struct RaceSettings {
        QorRaceSelection selection;
        QorQuickRaceOrigin eOrigin = QorQuickRaceOrigin::MainMenu;
    };

    QorQuickraceMenu();
    // Unlinks the summary panel, removes the Lua table; the submenus go before the base.
    ~QorQuickraceMenu() override;

    // Preloads the weather icons, publishes the Lua table, builds the summary panel, reads
    // the declaration, creates the three submenus, the car view's input handler and its
    // legend (hidden). 0 or the first failing status.
    int Create(const char* pTableName, const char* pLuaFile) override;
    bool SetScriptLua() override;
    void GetDeclarationKeys(std::vector<std::string>& keys) const override;
    // The setup submenu's garage starts; the showroom's orbit camera is remembered.
    void OnStart() override;
    // Rereads the team and stage from the profile (anything locked or not installed gives
    // way to the first allowed one, written back), resets the race players to the local
    // player and shows the summary.
    void Open() override;
    void Close() override;
    // From a leaderboard: back to the leaderboard menu with the pending ghost cleared.
    void Cancel() override;
    // Secondary: the car view.
    void Secondary() override { EnterCarView(); }
    void PlayOpenAnimation(QorNavigationSubmenu* pSubmenu) override;
    void PlayCloseAnimation(Brenmor::CallbackPtr pCallback) override;

    // Lua functions.
    // Launches the selected stage; a rally not installed or locked content shows
    // "StreamingNotYetLoaded" and changes nothing. 0, or 0x10000 when refused.
    int LaunchSpecial();
    void OpenTeamSubmenu();
    void EditSpecial();
    void OpenGarage();

    // The leaderboard's stage (and origin); a ghost race cannot change the stage.
    void ApplyRaceSettings(const RaceSettings& settings);
    // Install streaming: the rally of that chunk is marked (not) installed on the race
    // selection; a chunk that names no rally (a car) changes nothing.
    void OnRallyInstalled(const char* pChunkName, bool bNotInstalled);

    // The selection becomes the profile's last stage (with the setup of the stage's tyres)
    // and the menu's; then the summary.
    void StoreSelection(const QorRaceSelection& selection);
    void RefreshSummary();
    void RefreshDriverPanel();
    // Car view: the car-view handler goes on the input stack, the orbit camera comes back to
    // the position it had when the front end started (kept within the showroom's limits) and
    // re-enters with the car-view blend, the panels slide away and the legend shows.
    void EnterCarView();
    // Back from car view: the camera re-enters with no blend, the panels come back, the
    // legend hides and the handler leaves the input stack.
    void ExitCarView();
    bool IsInCarView() const { return m_bCarView; }

    // The chunk a rally's level installs with: the folder of its level path.
    static std::string GetRallyChunkName(const RallyData& rally);

    const QorRaceSelection& GetSelection() const { return m_aSelections.front(); }
    int GetTeamIndex() const { return m_iTeam; }
    QorTeamSelectionSubmenu& GetTeamSelection() { return m_TeamSelection; }
    QorRaceSelectionSubmenu& GetRaceSelection() { return m_RaceSelection; }
    QorSetupSubmenu& GetSetupSubmenu() { return m_SetupSubmenu; }
    Brenmor::Graphics::FlashRenderer* GetSummaryPanel() const { return m_pSummaryPanel.Get(); }
    Brenmor::Input::GenericInputHandler& GetCarViewHandler() { return m_CarViewHandler; }
    // The orbit controls' legend: shown only in car view; null when its resources are missing.
    Brenmor::Graphics::HudNode* GetCarViewLegend() const { return m_pCarViewLegend.Get(); }
    const Brenmor::Math::Vector3& GetSavedOrbit() const { return m_vSavedOrbit; }
    // The preview the menu drives; the front end's when none was given.
    void SetCarPreview(QorMenuCarPreview* pPreview);
    QorMenuCarPreview* GetCarPreview() const;

    QorQuickRaceOrigin m_eOrigin = QorQuickRaceOrigin::MainMenu;

private:
    void OnTeamChosen();
    void OnTeamSelectionCancelled();
    void OnRaceSelectionValidated();
    // The special of a selection, or null when it names none.
    static const SpecialData* SelectedSpecial(const QorRaceSelection& selection);
    void SetStageCallback(bool bEditable);

    // The car view takes the inputs over the menu (Back must reach it, not the menu), below
    // the submenus' text fields and the prompts.
    class CarViewHandler : public Brenmor::Input::GenericInputHandler {
    public:
        static constexpr int kPriority = QMUMenuBase::kPriority + 1;
        int GetPriority() const override { return kPriority; }
    };
    CarViewHandler m_CarViewHandler;
    QorTeamSelectionSubmenu m_TeamSelection;
    QorRaceSelectionSubmenu m_RaceSelection;
    QorSetupSubmenu m_SetupSubmenu;
    Brenmor::Graphics::FlashRendererPtr m_pSummaryPanel;
    Brenmor::Graphics::HudNodePtr m_pCarViewLegend;
    std::vector<QorRaceSelection> m_aSelections; // exactly one here: the chosen stage
    int m_iTeam = 0;             // position in the race manager's teams
    int m_iSelectionSlot = 0;    // entry of m_aSelections a new selection replaces
    Brenmor::StringId m_sSpecialSelectionCamera;
    Brenmor::Math::Vector3 m_vSavedOrbit{0.f, 0.f, 0.f}; // radius (m), horizontal, vertical angle (deg)
    bool m_bOrbitSaved = false;
    bool m_bCarView = false;
    bool m_bLuaTablePublished = false;
    QorMenuCarPreview* m_pCarPreview = nullptr; // not owned; null: the front end's
    QorLifeToken m_pLife = QorMakeLifeToken();
};
