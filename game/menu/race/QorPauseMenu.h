#pragma once
// The menu of a paused stage: resume, the weekly event's information (weekly challenge
// only), options, restart, give up and return to the main menu, beside a panel with the
// stage time, the penalties, team and car, the restarts and snapshots left, the car's
// condition per part, the schematic, the progress bar and the rally card. The race builds
// it with the level and makes it the GUI manager's pause menu, which the pause input opens.
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/gui/FlashRenderer.h"

#include <array>
#include <cstdint>
#include <vector>

class QorRace;
class QorPauseOptionsMenu;
class QorWearAndTearManager;

class QorPauseMenu : public QorNavigationMenu {
public:
    static constexpr const char* kSceneFile = "DATA:/GUI_QOR5/FLASH/Ingame/Pause.FLS";
    static constexpr const char* kEventPanelFile = "DATA:/GUI_QOR5/Flash/Menus/Information_Defis.fls";
    static constexpr const char* kMarkerFile = "DATA:/GUI_QOR5/Flash/HUD/HUD_HS_Arrow.fls";
    static constexpr const char* kRepairIcons = "DATA:/GUI_QOR5/TEXTURES/MENUS/REPARATION_ICONES.PSK";
    static constexpr int kSceneDepth = 5;
    static constexpr int kMarkerCount = 8;
    static constexpr int kPartCount = 8; // repair types, in their order

    QorPauseMenu();
    // Unlinks the pause scene and the event panel; the markers and both nodes go with it.
    ~QorPauseMenu() override;

    // Builds the scenes, the items and the fixed texts; the first failing status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // Sets the restart action, shows the pause scene, opens the list, refreshes the panel and
    // plays "idle" on its sub-scenes.
    void Open() override;
    void Close() override;
    // Each frame while open: the panel, and the weekly event panel while its item is selected.
    int Manage() override;
    // Weekly challenge: selecting the event item swaps the pause panel for the event panel.
    void OnSelectionChanged() override;

    // Item actions.
    void AskRestart();
    void OpenOptions();
    void AskGiveUp();
    void AskReturnMain();

    // The panel's texts and gauges from the current race.
    void RefreshRaceInfo();

    // The car's condition: the k-th listed part (QorRepairType values in repair order) goes
    // to the slot named after the k-th repair type, with its icon, its name and a gauge of
    // (1 - damage) x 6.1 levels (0..5 "zero_end".."five_end", anything else "idle"); the
    // slots left over are stopped. A damage outside 0..1 is clamped into it.
    static void FillCarCondition(Brenmor::Graphics::HudNode& scene, const std::vector<int>& aiParts,
                                 const std::array<float, kPartCount>& afDamages);
    // The repair types (in repair order) of the parts a car's wear covers.
    static std::vector<int> GetListedRepairParts(const QorWearAndTearManager& wear);
    // The gauge's label for a part's damage 0..1 (1 - damage taken over six bars).
    static const char* GetGaugeLabel(float fDamage);
    // "%%Infinite%%" for a negative count (unlimited), else the count.
    static std::u16string FormatCount(int iCount);

    Brenmor::Graphics::FlashRenderer* GetScene() const { return m_pPauseNode.Get(); }
    Brenmor::Graphics::FlashRenderer* GetEventPanel() const { return m_pEventPanel.Get(); }
    Brenmor::Graphics::FlashRenderer* GetMarker(int i) const
    {
        return i >= 0 && i < kMarkerCount ? m_apMarkers[static_cast<size_t>(i)].Get() : nullptr;
    }
    int GetRestartItem() const { return m_iRestartItem; }
    int GetEventItem() const { return m_iEventItem; }
    bool IsWaitingForScores() const { return m_bScoresRequested; }

    QorPauseOptionsMenu* m_pOptionsMenu = nullptr; // not owned; set by the race

private:
    Brenmor::Graphics::FlashRendererPtr m_pPauseNode;
    Brenmor::Graphics::FlashRendererPtr m_pEventPanel;
    std::array<Brenmor::Graphics::FlashRendererPtr, kMarkerCount> m_apMarkers;
    Brenmor::Graphics::FlashResourcePtr m_pMarkerScene;
    int m_iRestartItem = 2;
    int m_iEventItem = -1;
    bool m_bScoresRequested = false; // the weekly event panel waits for its scores
    int m_iCountdownMinutes = -1;    // the minutes the event panel's countdown showed
    Brenmor::CallbackPtr m_pCloseCallback;
};
