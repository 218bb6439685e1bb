#pragma once
// QorSpecialSelectionSubmenu: the season grid of the quick rally. Once the player has a team,
// it shows the rallies of the team's championship as a grid of buttons (three columns,
// a header with the category and a footer with the count of ticked rallies), lets the
// player tick the rallies of his season within the championship's limit and, after a
// confirmation box, writes the new season into the profile's season record and starts it.
//
// A submenu with its own grid navigation (moves by one across, by three down, no wrap) and
// key bindings in place of the list cells of the other submenus. The owner hands in the
// grid's scene (RALLYERAPIDE.FLS) at Create, calls SetTeam before each opening and installs
// only a cancel callback: the season starts from the confirmation box.
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "platform/gui/GuiResources.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QorCareerManager;
class RallyData;
class TeamData;
struct QorContractTeam;

class QorSpecialSelectionSubmenu : public QorNavigationSubmenu {
public:
    static constexpr const char* kWantedCamera = "QS_SpecialSelection";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Bouton_Course_Championnats_Drapeaux.PSK";
    static constexpr const char* kRallyTextureFormat = "DATA:/GUI_QOR5/TEXTURES/MENUS/RALLIES/%s.PTX";
    static constexpr const char* kVisualFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kTitleFont = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kTitleBackground = "DATA:/ENGINE/TEXTURES/WHITE.PTX";
    static constexpr const char* kLimitBox = "SeasonQOR2Max";
    static constexpr const char* kConfirmBox = "SeasonConf";
    static constexpr int kButtonCount = 15;  // "Bouton01".."Bouton15"
    static constexpr int kColumnCount = 3;
    static constexpr int kMaxSeasonRallies = 13; // the profile's season list
    static constexpr uint32_t kTickAllInput = 9; // generic input of the tick-all key
    static constexpr uint8_t kEndOfList = 255;
    static constexpr float kOpenSpeed = 1.f;
    static constexpr float kCloseSpeed = 10.f;

    QorSpecialSelectionSubmenu();
    ~QorSpecialSelectionSubmenu() override;

    // Grid moves: by three rows up and down, by one across; clamped to the rallies shown.
    void MoveUp() override;
    void MoveDown() override;
    void MoveLeft() override;
    void MoveRight() override;
    // Asks to confirm the season (nothing with no rally ticked).
    void Validate() override;
    // Ticks or unticks the highlighted rally.
    void Secondary() override;

    // Keeps the owner and the grid scene, stops the scene and preloads the flags and the
    // rally pictures. The first failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Shows the grid on rally 0, takes the inputs and switches the profile to the season mode.
    void Open() override;
    // Leaves the inputs and lets the grid slide out; the owner's close animation follows.
    void Close(Brenmor::CallbackPtr pCallback) override;
    // Highlights a rally (clamped to those shown) and rebuilds the key bindings.
    void SetSelection(int iIndex) override;
    void FillItem(Brenmor::Graphics::HudNode*, int, bool) override {}
    // The rallies shown on the grid.
    int GetItemCount() const override { return m_iRallyCount; }

    // Lays the grid out for the team's championship, every rally unticked.
    void SetTeam(const TeamData* pTeam);
    // Ticks or unticks one rally; a tick past the season limit shows the limit box instead.
    void ToggleRally(int iRally);
    // Unticks all when the season is full, else ticks the first rallies up to the limit.
    void TickAll();
    // The confirmation box's yes: the ticked rallies, the player and the contract into the
    // profile's season record, then the season begins.
    void LaunchSeason();

    const TeamData* GetTeam() const { return m_pTeam; }
    int GetFirstButton() const { return m_iFirstButton; }
    int GetLastButton() const { return m_iLastButton; }
    int GetSeasonLimit() const { return m_iSeasonLimit; }
    bool IsTicked(int iRally) const;
    int GetTickedCount() const;
    // Rally i of the grid (of the team's championship), or null.
    const RallyData* GetRally(int iRally) const;
    // The message of the last confirmation box.
    const std::u16string& GetConfirmMessage() const { return m_sConfirmMessage; }

    // How a launched season enters the career: by default the career manager's EnterSeason;
    // tests install their own (null: the default). Without a career manager the launch keeps
    // the season in the profile and only switches the game mode to MODE_SEASON, which the
    // front end reopens on.
    using SeasonEntry = std::function<void(QorCareerManager&)>;
    static void SetSeasonEntry(SeasonEntry entry) { s_SeasonEntry = std::move(entry); }

private:
    std::string ButtonName(int iButton) const;
    void RefreshBindings();
    void RepaintRally(int iRally);
    void WriteCounter();
    void LayOutButton(int iButton);
    // The grid reached its start: the owner closes with the callback.
    void FinishGridClose(Brenmor::CallbackPtr pCallback);

    int m_iFirstButton = 1;
    int m_iLastButton = 15;
    int m_iSeasonLimit = 13;
    const TeamData* m_pTeam = nullptr; // the race manager's, not owned
    uint32_t m_uTicked = 0;            // bit i: rally i is in the season
    int m_iRallyCount = 0;             // rallies shown: the rally buttons, or fewer rallies
    std::u16string m_sConfirmMessage;
    std::vector<Brenmor::Graphics::TexturePtr> m_aRallyPictures; // kept loaded while the menu lives

    static inline SeasonEntry s_SeasonEntry;
};
