#pragma once
// The four-line submenu where the player chooses where and when to race: a rally, one of
// its special stages, the time of day and the weather, each a line of choices paged with
// left and right. Beside it a stage information panel shows the rally and stage titles,
// the flag, the stage's visual and map, its surface chart and its length.
//
// The quick race, the hot seat and the lobby each own one: they Create it once, put a
// starting selection on it with ApplySelection, open it through their navigation menu and
// read m_CurrentSelection in the validate callback they set (SetCallbacks). It offers only
// what the content-availability settings allow, marks rallies whose level is not installed
// yet and refuses to validate those. Secondary picks a random allowed selection.
#include "game/menu/framework/QorPagedSubmenu.h"
#include "game/menu/frontend/QorRaceSelection.h"

class RallyData;
struct SpecialData;

class QorRaceSelectionSubmenu : public QorPagedSubmenu {
public:
    enum LineIndex : int { LINE_RALLY = 0, LINE_SPECIAL = 1, LINE_TIME = 2, LINE_WEATHER = 3, LINE_COUNT = 4 };

    static constexpr const char* kRallySkinsetFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kWeatherSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Bouton_Course_Meteo.PSK";
    static constexpr const char* kRallyFlagSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Bouton_Course_Championnats_Drapeaux.PSK";
    static constexpr const char* kStageSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Bouton_Course_Speciales.PSK";
    static constexpr const char* kPanelFlash = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_COURSES.fls";
    static constexpr const char* kTitleFont = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kStageFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    static constexpr float kTitleTextHeight = 32.f; // HUD units

    QorRaceSelectionSubmenu();
    // Takes the information panel off the HUD.
    ~QorRaceSelectionSubmenu() override;

    // Refused (the "StreamingNotYetLoaded" box) when the rally is not installed, its
    // country or the stage is locked, or no stage is selected; otherwise closes with the
    // owner's validate callback. Either way the car preview learns whether it is night.
    void Validate() override;
    // Closes at once when nothing changed since ApplySelection; else asks "PromptCancel".
    void Cancel() override;
    // A random allowed selection.
    void Secondary() override { PickRandomSelection(); }
    // Legend, paged submenu, preloads, the four lines and the information panel; the first
    // failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Marks the rallies not installed again, opens, refreshes and shows the panel.
    void Open() override;
    void Close(Brenmor::CallbackPtr pCallback) override;
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;

    // Puts a selection on the lines (current and applied). Locked content falls back to
    // the first installed rally, the first available stage, the first available time
    // (else Noon) and weather (else Clear); a rally index outside the race manager's
    // rallies is logged and treated as locked.
    void ApplySelection(const QorRaceSelection& selection);
    // The not-installed flag of the rally choice; a choice outside the line is logged and
    // ignored. Clearing it on the selected rally refreshes the panel.
    void SetRallyInstallLock(int iChoice, bool bNotInstalled);
    // An installed, available rally, one of its available stages, and a time and weather
    // among the lines' choices. Nothing changes (a warning) when no rally qualifies.
    void PickRandomSelection();

    // Change callbacks of the lines.
    void OnRallyChanged();
    void OnChoiceChanged();
    // The weather line for the selected rally and time: Clear alone by night.
    void FillWeatherChoices();
    // Titles, flag, chart, length, pictures and the not-installed message of the panel.
    void RefreshStageInfo();

    Brenmor::Graphics::FlashRenderer* GetInformationPanel() const { return m_pInformationPanel.Get(); }
    const QorRaceSelection& GetAppliedSelection() const { return m_AppliedSelection; }

    // What the lines show; the owners read it after validation.
    QorRaceSelection m_CurrentSelection;

private:
    // The value of the line's selected choice, or iDefault when it has none.
    int GetSelectedValue(int iLine, int iDefault) const;
    // Moves a line's cursor to the choice with the value; false when none has it.
    bool SelectChoiceByValue(int iLine, int iValue);
    const RallyData* GetSelectedRally() const;
    bool IsNight() const;
    void UpdateCarPreviewNight() const;
    // Rebuilds the rally line's not-installed flags for its choices.
    void RefreshInstallFlags();

    Brenmor::Graphics::FlashRendererPtr m_pInformationPanel;
    QorRaceSelection m_AppliedSelection;
};
