#pragma once
// The career's calendar: in the headquarters a row of the championship's rallies and, for
// the chosen rally, a row of its specials; in the motor home only the current rally's
// specials. A side panel shows the chosen rally (name, date, flag, done, current or later),
// the chosen special (map, name, length, surfaces) and the rally's three-day itinerary with
// the state of every special. It reads the active career record and changes nothing.
//
// Browsing a row stops at its first and last item: the calendar is a time line, and a
// rally list that wrapped around would jump from the season's end back to its start.
//
// Owners create it with the shared navigation flash's "Selection" node and open it through
// their navigation menu (PlayOpenAnimation).
#include "game/menu/framework/QorPagedSubmenu.h"
#include "platform/gui/FlashRenderer.h"

#include <string>
#include <vector>

class RallyData;

class QorCareerCalendarSubmenu : public QorPagedSubmenu {
public:
    static constexpr const char* kInfoPanelScene = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_CARR_CALENDAR.FLS";
    static constexpr const char* kInfoPanelName = "CareerCalendarInfo";
    static constexpr const char* kRallySkinsetFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kSpecialButtons = "DATA:/GUI_QOR5/TEXTURES/MENUS/BOUTON_COURSE_SPECIALES.PSK";
    static constexpr const char* kFlags = "DATA:/GUI_QOR5/TEXTURES/MENUS/Drapeaux.PSK";
    static constexpr const char* kRallyFlags = "DATA:/GUI_QOR5/TEXTURES/MENUS/BOUTON_COURSE_CHAMPIONNATS_DRAPEAUX.PSK";
    static constexpr const char* kSurfaceLegend = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS";
    static constexpr float kPanelX = -146.f; // HUD units, from the screen's centre
    static constexpr int kDayCount = 3;

    QorCareerCalendarSubmenu();
    ~QorCareerCalendarSubmenu() override;

    // Stores the mode, preloads the rallies' pictures, the buttons, the flags and the surface
    // legend, builds the info panel, then the paged submenu. The first failing status, else 0.
    int Create(bool bHeadquarters, QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot);
    // The same in the mode already stored (the motor home's by default).
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Builds the rows (the championship row on the current rally when it is listed), fills
    // the specials and opens.
    void Open() override;
    // The panel slides out, then the base close.
    void Close(Brenmor::CallbackPtr pCallback) override;
    // The base drawing; in the headquarters the championship row's cell gets the rally's flag.
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;
    // An information screen: validating does nothing.
    void Validate() override {}

    // The specials row of the shown rally, on the current special when it is this rally's.
    void FillSpecials();
    // The side panel for the shown rally and the chosen special.
    void RefreshInfo(bool bPlayIdle);
    // The rally's three days into the node ("Day_1".."Day_3"): each special's short name and
    // its state (done, next, normal; "_selected" on the chosen playlist position). With
    // bSetDayLayouts each day is laid out for its number of specials. The motor home's
    // special panel calls it too.
    static void FillItinerary(const RallyData& rally, Brenmor::Graphics::HudNode* pNode, int iChosenEntry,
                              bool bSetDayLayouts);

    // "done", "current" or "later" against the active record.
    static const char* GetRallyState(const RallyData& rally);

    bool IsHeadquarters() const { return m_bHeadquarters; }
    const std::vector<const RallyData*>& GetRallies() const { return m_aRallies; }
    // The rally the specials row belongs to: the chosen one in the headquarters, else the
    // current rally; null when there is none.
    const RallyData* GetShownRally() const;
    // The specials row (1 in the headquarters, else 0).
    int GetSpecialsLine() const { return m_bHeadquarters ? 1 : 0; }
    Brenmor::Graphics::FlashRenderer* GetInfoPanel() const { return m_pInfoPanel.Get(); }

private:
    int CreateInfoPanel();
    void FillSpecialsAndRefresh() { FillSpecials(); }
    void RefreshInfoQuiet() { RefreshInfo(false); }

    bool m_bHeadquarters = false;
    Brenmor::Graphics::FlashRendererPtr m_pInfoPanel;
    std::vector<const RallyData*> m_aRallies; // the race manager's, not owned; row order
};
