#pragma once
// The ranking board of a stage: the race players with their time, gap to the first,
// position, flag and car maker, drawn into the HUD's own scene once the local player has
// finished (or at any time for a spectator of a network race). A menu inside the HUD, opened
// and closed by the race through the GUI manager. Online it refreshes every frame and the
// player moves a selection over the rows and opens the selected player's profile card.
#include "game/race/QorRacePlayer.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUMenuBase.h"

#include <array>
#include <string>
#include <vector>

class QorHUDRanking : public QMUMenuBase {
public:
    static constexpr int kCellCount = 8; // rows beyond the eighth are not shown
    static constexpr const char* kCellScenePath = "DATA:/GUI_QOR5/Flash/HUD/HUD_RANKING_CELL.fls";
    static constexpr const char* kFlagSkinsetPath = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kMakerSkinsetPath = "DATA:/GUI_QOR5/TEXTURES/MENUS/CONSTRUCTEURSAUTOMOBILE.PSK";
    static constexpr const char* kLegendFontPath = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    static constexpr const char* kLegendSkinsetPath = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";
    // Menu inputs of the online board.
    static constexpr uint32_t kInputPrevious = 18;
    static constexpr uint32_t kInputNext = 19;
    static constexpr uint32_t kInputGamerCard = 43;

    QorHUDRanking();
    ~QorHUDRanking() override;

    // Keeps the board (the HUD root), preloads the cell scene and the flag and maker skin
    // sets and builds the cells. 0 or the first failing status.
    int Init(Brenmor::Graphics::FlashRenderer* pBoard);

    // Shows the board when the local player has a result (a spectator of a network race:
    // always); otherwise nothing happens.
    void Open() override;
    void Close() override;
    // Online: the rows follow the race every frame. Returns 0.
    int Manage() override;

    // The button legend of the board's bindings, under the GUI manager's menu node.
    void BuildInputStack();
    // Refills the cells from the race manager's players; bOpening for the refresh of Open.
    void Refresh(bool bOpening);

    // The board's order outside the online mode: finished players by time, then the players
    // without a time, those still without a result first, each group by key.
    static bool CompareEntries(const QorRacePlayer& a, const QorRacePlayer& b);
    // The cell animation of a row: "selection_" when selected, "dnf" or "idle", "_player" on
    // the local player's row, "_end" on the refreshes after the opening one.
    static std::string GetCellAnimation(bool bSelected, bool bDnf, bool bPlayer, bool bEnd);

    // Online input callbacks.
    void SelectPrevious();
    void SelectNext();
    // Shows the selected player's profile card: 0, or 0x10000 offline or outside the online mode.
    int ShowSelectedGamerCard();

    // What the board shows (tests and scripts).
    const std::vector<QorRacePlayer>& GetRows() const { return m_aRows; }
    int GetSelectedRow() const { return m_iSelectedRow; }
    int GetSelectedKey() const { return m_iSelectedKey; }
    Brenmor::Graphics::FlashRenderer* GetCell(int iIndex) const;
    Brenmor::Graphics::FlashRenderer* GetBoard() const { return m_pBoard.Get(); }
    Brenmor::Graphics::HudStack* GetLegend() const { return m_pLegend.Get(); }

private:
    void UnlinkLegend();
    void FillCell(Brenmor::Graphics::FlashRenderer& cell, int iRow, bool bOpening);

    Brenmor::Graphics::FlashRendererPtr m_pBoard;
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pLegend;
    std::array<Brenmor::Graphics::FlashRendererPtr, kCellCount> m_apCells;
    std::vector<QorRacePlayer> m_aRows; // the race players, sorted
    int m_iSelectedRow = -1;            // -1 when none
    int m_iSelectedKey = -1;            // the selected player's key, -1 until one is chosen
};
