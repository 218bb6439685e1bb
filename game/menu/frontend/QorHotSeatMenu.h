#pragma once
// QorHotSeatMenu: hot-seat play. Up to eight players share the machine and drive the same
// special stage one after the other, each in the car of his own team. The menu builds the
// roster (a players list of eight seats: add, change team, remove), chooses the stage, and
// launches it in MODE_HOTSEAT; the race flow then runs the players in seat order.
//
// Players are not kept here: they are the race manager's race players, the key of each
// being his seat 0..7. The profile remembers the roster (a mask of used seats and a team per
// seat) at the launch, so the menu opens on the same players next time.
//
// Owned by the front-end owner: constructed once, Create("HotSeat",
// "DATA:/TUNING/HOTSEATMENU.LUA"), opened with QMUGuiManager::OpenMenu.
// Lua table QorHotSeatMenu (published by Create, removed with the menu):
//   LaunchSpecial()  OpenTeamSubmenu()  OpenPlayersSubmenu()  EditSpecial()
// Declaration keys beyond the navigation menu's: "TeamSelectionCamera" (the players list's
// camera), "SpecialSelectionCamera" (the race selection's).
#include "game/menu/framework/QorChecklistSubmenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/menu/frontend/QorRaceSelectionSubmenu.h"
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"
#include "platform/gui/FlashRenderer.h"

#include <string>
#include <vector>

class QorMenuCarPreview;
class TeamData;
struct QorRacePlayer;
struct SpecialData;

class QorHotSeatMenu : public QorNavigationMenu {
public:
    static constexpr const char* kLuaTable = "QorHotSeatMenu";
    static constexpr const char* kDeclarationTable = "HotSeat";
    static constexpr const char* kDeclarationFile = "DATA:/TUNING/HOTSEATMENU.LUA";
    static constexpr const char* kInfoScene = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_RESUME.fls";
    static constexpr const char* kInfoName = "QuickraceInfo";
    static constexpr const char* kTeamsScene = "DATA:/GUI_QOR5/Flash/Menus/HOTSEAT_EQUIPES.fls";
    static constexpr const char* kLegendFlash = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kCarSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kEditionSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/EDITION.PSK";
    static constexpr const char* kRallyFlagSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/BOUTON_COURSE_CHAMPIONNATS_DRAPEAUX.PSK";
    static constexpr const char* kStageSkinsetFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kNotEnoughBox = "HotseatNotEnough";
    static constexpr const char* kNotInstalledBox = "StreamingNotYetLoaded";
    static constexpr const char* kTeamCamera = "QS_TeamSelection";
    static constexpr const char* kFirstSlotName = "STD_PLAYER_1"; // "STD_PLAYER_1".."STD_PLAYER_8" follow
    static constexpr int kSlotCount = 8;
    static constexpr int kMinPlayers = 2;
    static constexpr int kDepthLevel = 2;
    static constexpr uint32_t kRemoveInput = 9; // the players list's remove button

    QorHotSeatMenu();
    // Unlinks the panels and removes the Lua table; the submenus go before the base.
    ~QorHotSeatMenu() override;

    // Preloads, publishes the Lua table, builds the two panels, reads the declaration and
    // creates the three submenus with their eight seat lines. 0 or the first failing status.
    int Create(const char* pTableName, const char* pLuaFile) override;
    bool SetScriptLua() override;
    void GetDeclarationKeys(std::vector<std::string>& keys) const override;
    // Rebuilds the roster from the profile (teams gone or locked give way to the first
    // allowed one), clears every result and shows the stage and the teams.
    void Open() override;
    void Close() override;
    void PlayOpenAnimation(QorNavigationSubmenu* pSubmenu) override;
    void PlayCloseAnimation(Brenmor::CallbackPtr pCallback) override;

    // Lua functions.
    // Fewer than two players: "HotseatNotEnough". Otherwise the players in seat order, each
    // with the stage's setup and the profile's driving aids, the roster into the profile,
    // the stage and MODE_HOTSEAT to the race manager, which loads it. 0, or 0x10000 when
    // refused.
    int LaunchSpecial();
    void OpenTeamSubmenu();
    void OpenPlayersSubmenu();
    void EditSpecial();

    // The players list's remove button: the highlighted seat's player leaves; an empty seat
    // does nothing.
    void RemoveHighlightedPlayer();
    // The highlighted seat, 0..7.
    int GetHighlightedSlot() const;
    // The localised "Player n" of a seat (0..7); empty outside.
    static std::u16string GetSlotName(int iSlot);
    // The seat's player, or null (also for a seat outside 0..7).
    static QorRacePlayer* FindSlotPlayer(int iSlot);

    void RefreshStageInfo();
    void RefreshTeamsPanel();

    const QorRaceSelection& GetStageSelection() const { return m_StageSelection; }
    QorTeamSelectionSubmenu& GetTeamSelection() { return m_TeamSelection; }
    QorRaceSelectionSubmenu& GetRaceSelection() { return m_RaceSelection; }
    QorChecklistSubmenu& GetPlayersList() { return m_PlayersList; }
    Brenmor::Graphics::FlashRenderer* GetInfoPanel() const { return m_pInfoPanel.Get(); }
    Brenmor::Graphics::FlashRenderer* GetTeamsPanel() const { return m_pTeamsPanel.Get(); }
    // The preview the menu drives; the front end's when none was given.
    void SetCarPreview(QorMenuCarPreview* pPreview);
    QorMenuCarPreview* GetCarPreview() const;

private:
    void OnTeamChosen();
    void OnStageChosen();
    // The stage selection from the profile's last hot-seat stage; one that is not installed,
    // is locked or does not exist gives way to the first stage the player can race.
    void LoadStageSelection();
    void OnPlayerHighlighted();
    void BackToMenu();
    void ShowSlotCar(int iSlot);
    // The stage selection's special, or null.
    const SpecialData* SelectedSpecial() const;
    static void FillPlayerLine(QorChecklistSubmenu* pSubmenu, Brenmor::Graphics::HudNode* pCell, int iIndex,
                               bool bPrevious);

    QorTeamSelectionSubmenu m_TeamSelection;
    QorRaceSelectionSubmenu m_RaceSelection;
    QorChecklistSubmenu m_PlayersList;
    Brenmor::Graphics::FlashRendererPtr m_pInfoPanel;
    Brenmor::Graphics::FlashRendererPtr m_pTeamsPanel;
    // The stage the players race; kept for the session (rally 0, special 0, Dawn, Clear at first).
    QorRaceSelection m_StageSelection{0, 0, 0, 0};
    Brenmor::StringId m_sStageSelectionCamera;
    bool m_bLuaTablePublished = false;
    QorMenuCarPreview* m_pCarPreview = nullptr; // not owned; null: the front end's
    QorLifeToken m_pLife = QorMakeLifeToken();
};
