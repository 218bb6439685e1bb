#pragma once
// The career's team screen: the co-driver with his flag and mentality, the chief mechanic
// with his flag, repair effectiveness and mentality (the team's), the team's name and the
// team morale with a gauge that shows its last change. It reads the active career record
// and changes nothing. A paged submenu without rows: the player only reads and cancels.
//
// Owners create it with the shared navigation flash's "Selection" node and open it through
// their navigation menu (PlayOpenAnimation).
#include "game/menu/framework/QorPagedSubmenu.h"
#include "platform/gui/FlashRenderer.h"

class QorCareerTeamSubmenu : public QorPagedSubmenu {
public:
    static constexpr const char* kInfoPanelScene = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_CARR_TEAM.FLS";
    static constexpr const char* kInfoPanelName = "CareerTeamInfo";
    static constexpr const char* kIcons = "DATA:/GUI_QOR5/Textures/Menus/Icons_Carr.psk";
    static constexpr const char* kFlags = "DATA:/GUI_QOR5/TEXTURES/MENUS/Drapeaux.PSK";
    static constexpr const char* kCars = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr float kGaugeDelay = 0.3f; // s before the large gauge moves to today's morale

    QorCareerTeamSubmenu();
    ~QorCareerTeamSubmenu() override;

    // The paged submenu, the pictures, then the info panel with its titles. The first
    // failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Fills the panel from the active record's contract, then opens.
    void Open() override;
    // The panel slides out, then the base close.
    void Close(Brenmor::CallbackPtr pCallback) override;
    void Validate() override {}

    // The icon skin and text key of a mentality (QorMentality value); null past the range.
    static const char* GetMentalityIcon(int eMentality);
    static const char* GetMentalityTextKey(int eMentality);
    // The effectiveness text key of a skill (QorSkillLevel value); null past the range.
    static const char* GetSkillTextKey(int eSkill);
    // The morale's icon skin and text key (0..100; above 100 counts as excellent).
    static const char* GetMoraleIcon(int iMorale);
    static const char* GetMoraleTextKey(int iMorale);
    // "status_good", "status_neutral" or "status_bad" by the sign of the gain.
    static const char* GetGainState(int iGain);

    Brenmor::Graphics::FlashRenderer* GetInfoPanel() const { return m_pInfoPanel.Get(); }

private:
    void FillPanel();
    // The large gauge goes to the frame of today's morale.
    void MoveLargeGauge(int iFrame);

    Brenmor::Graphics::FlashRendererPtr m_pInfoPanel;
};
