#pragma once
// The stage card on the start line: launch the stage, options, give up, return to the menus.
// The race opens it on the start line and dismisses it when the countdown starts; the card
// hangs on a panel placed in front of the camera.
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudList3D.h"
#include "platform/math/Matrix34.h"

#include <cstdint>

class QorRace;
class QorPauseOptionsMenu;

class QorStageInfoMenu : public QorNavigationMenu {
public:
    static constexpr const char* kInfoScenePath = "DATA:/GUI_QOR5/FLASH/Ingame/INFO_RALLY.FLS";
    static constexpr const char* kEventPanelPath = "DATA:/GUI_QOR5/Flash/Menus/Information_Defis.fls";
    static constexpr const char* kChartPath = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_CHART.FLS";
    // The engine value written into the panel's 3D list at each opening (its field of view).
    static constexpr float k3DListValue = 89.99998f;

    QorStageInfoMenu();
    ~QorStageInfoMenu() override;

    // Legend, items and scenes; the card filled for the loaded rally and the title set to its
    // special's name. 0 or the failing status.
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // The first opening of a menu saves the profile (not online); the card is placed in front
    // of the camera and plays "idle".
    void Open() override;
    void Close() override;
    // Keeps the card in front of the moving camera until the countdown.
    int Manage() override;
    void OnSelectionChanged() override;
    // The countdown started: the menu stops taking inputs; the card stays until the race closes
    // the menu.
    void Dismiss();

    // Actions of the items.
    void Launch();
    void OpenOptions();
    void AskGiveUp();
    void AskReturnMain();

    // Where the card goes for a camera placed at cameraWorld.
    static Brenmor::Math::Matrix34 ComputePanelMatrix(const Brenmor::Math::Matrix34& cameraWorld);

    Brenmor::Graphics::FlashRenderer* GetInfoScene() const { return m_pInfoScene.Get(); }
    Brenmor::Graphics::FlashRenderer* GetEventPanel() const { return m_pEventPanel.Get(); }
    Brenmor::Graphics::HudList3D* Get3DList() const { return m_p3DList.Get(); }
    int GetEventItem() const { return m_iEventItem; }
    bool IsWaitingForScores() const { return m_bScoresRequested; }
    bool HasSavedOnce() const { return m_bSavedOnce != 0; }

    QorPauseOptionsMenu* m_pOptionsMenu = nullptr; // not owned

private:
    void Update3DListMatrix();

    Brenmor::Graphics::FlashRendererPtr m_pInfoScene;
    Brenmor::Graphics::FlashRendererPtr m_pEventPanel;
    Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> m_p3DList;
    int m_iEventItem = -1;          // the weekly event's item, -1 when none
    bool m_bScoresRequested = false; // the event's scores were asked for and not all answered
    uint8_t m_bSavedOnce = 0;        // the profile was saved at the first opening
    int m_iCountdownMinutes = -1;    // the minutes the event panel's countdown showed
};
