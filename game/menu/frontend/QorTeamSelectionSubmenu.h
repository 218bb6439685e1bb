#pragma once
// The crew chooser that opens before a quick stage, a hot-seat game, a quick rally, a lobby
// race or a weekly challenge: a paged submenu of three lines, the championship category,
// then the team (in the two lower categories: the car maker), then the crew of driver and
// co-driver. A panel beside it shows the crew's drivers, flags, car and figures, and the
// front end's car preview shows the crew's car. Content that is not installed yet is listed
// with its lock mark but cannot be chosen; the preview shows the unavailable text instead.
//
// Owners create it on their scene, set its wanted camera and callbacks (the validate
// callback reads GetSelectedCrew), call SelectTeam before they open it, and open it with
// their PlayOpenAnimation.
#include "game/menu/framework/QorPagedSubmenu.h"

#include <string>
#include <vector>

class CarData;
class QorMenuCarPreview;
class TeamData;

class QorTeamSelectionSubmenu : public QorPagedSubmenu {
public:
    static constexpr const char* kInfoPanelScene = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_EQUIPE.fls";
    static constexpr const char* kInfoPanelName = "QuickraceInfo";
    static constexpr const char* kTeamButtons = "DATA:/GUI_QOR5/Textures/Menus/BOUTON_EQUIPE.psk";
    static constexpr const char* kCrewButtons = "DATA:/GUI_QOR5/Textures/Menus/BOUTON_PILOTES.psk";
    static constexpr const char* kFlags = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kMakerLogos = "DATA:/GUI_QOR5/Textures/Menus/ConstructeursAutomobile.psk";
    // The crew pictures: "<folder><team's Skinset>.PSK".
    static constexpr const char* kCrewPictureFolder = "DATA:/GUI_QOR5/Textures/Menus/";
    // The show car is never offered in the top category.
    static constexpr const char* kConceptCarName = "QOR_Concept";
    static constexpr int kCategoryCount = 3; // QOR, QOR2, JQOR
    static constexpr float kPanelRefreshSpeed = 2.f; // play-speed factor of the panel's refresh

    enum LineIndex : int { LINE_CATEGORY = 0, LINE_TEAM = 1, LINE_CREW = 2, LINE_COUNT = 3 };

    // One team of the top category, or one car maker of the lower ones, with its crews.
    struct TeamGroup {
        std::vector<Choice> aCrewChoices;
        std::vector<const TeamData*> aCrews; // the race manager's, not owned
    };
    struct Category {
        int eChampionship = 0;         // QorChampionships value
        std::string sShortName;        // "QOR", "QOR2", "JQOR"
        std::string sTeamLineTitleKey; // "QOR_TEAM" or "CARWORDS_MANUFACTURER"
        std::vector<Choice> aTeamChoices; // one per group
        std::vector<TeamGroup> aGroups;
    };

    QorTeamSelectionSubmenu();
    ~QorTeamSelectionSubmenu() override;

    // Validates only with a crew whose car is installed; otherwise nothing, no sound.
    void Validate() override;
    // Preloads the crew and button pictures, builds the lines, the crew panel and the
    // category lists. The first failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Opens on the category line and shows the selected crew.
    void Open() override;
    // Closes and lets the crew panel slide out.
    void Close(Brenmor::CallbackPtr pCallback) override;

    // Puts the three lines on that crew (null: only stops the panel); the panel stays
    // stopped until the submenu opens.
    void SelectTeam(const TeamData* pCrew);
    // Rebuilds the categories, teams and crews from the race manager and the content
    // settings (also after a download, so availability is current).
    void BuildCategoryLists();
    // The team line of the selected category, with its not-installed marks, then the crews.
    void FillTeamLine();
    // The crew line of the selected team, with its not-installed marks, then the panel.
    void FillCrewLine();
    // Slides the panel to its start, then refreshes it.
    void RefreshInfoAnimated();
    // The selected crew into the panel and the car preview, or the unavailable text.
    void RefreshTeamInfo();
    // A top-category crew is listed unless its team is locked or it drives the show car.
    static bool IsTeamShown(const TeamData& crew);
    // Whether the car's archive is installed (everything is without an installation manager).
    static bool IsCarInstalled(const CarData* pCar);

    // The crew under the cursor; null when the category has no team or the team no crew.
    const TeamData* GetSelectedCrew() const;
    const Category* GetSelectedCategory() const;
    const TeamGroup* GetSelectedGroup() const;
    const std::vector<Category>& GetCategories() const { return m_aCategories; }
    Brenmor::Graphics::FlashRenderer* GetInfoPanel() const { return m_pInfoPanel.Get(); }
    // The preview the submenu drives; the front end's when none was given.
    void SetCarPreview(QorMenuCarPreview* pPreview) { m_pCarPreview = pPreview; }
    QorMenuCarPreview* GetCarPreview() const;

private:
    int CreateInfoPanel();
    void FillInfoPanel(const TeamData& crew);
    // Whether the crew line marks the selected crew as not installed.
    bool IsSelectedCrewLocked() const;

    Brenmor::Graphics::FlashRendererPtr m_pInfoPanel;
    std::vector<Category> m_aCategories;
    QorMenuCarPreview* m_pCarPreview = nullptr; // not owned; null: the front end's
};
