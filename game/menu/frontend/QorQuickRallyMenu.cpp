/*
 * Runs a two-step choice in which a team selection and a rally selection take turns on screen,
 * both working from one remembered team. Create builds the items, the grid scene, both submenus
 * and the description panel, and ties their callbacks to the methods below. Open takes the team
 * from the profile and starts on the team selection; validating there passes to the rallies, and
 * cancelling the rallies comes back. m_pChosenTeam carries the choice between the steps, and
 * SetChosenTeam keeps the car preview in line with it. The description panel hangs under the
 * shared selection node during the team step and is detached when the flow moves on or the menu is
 * left.
 */
#include "game/menu/frontend/QorQuickRallyMenu.h"

#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

#include <iterator>
#include <string>

using namespace Brenmor;

namespace {

constexpr float kPanelWidth = 400.f;   // HUD units
constexpr float kPanelMargin = 30.f;   // HUD units from the selection node's corner
constexpr float kLabelInset = -16.f;   // HUD units: the label is the panel's width less 16
constexpr float kDescriptionSize = 24.f;

// The description of each championship, by QorChampionships value (QOR, QOR2, JQOR).
constexpr const char* kChampionshipInfo[] = {"QOR_CATEGORY_CATEGORY3_INFO", "QOR_CATEGORY_CATEGORY2_INFO",
                                             "QOR_CATEGORY_CATEGORY1_INFO"};

} // namespace

QorQuickRallyMenu::QorQuickRallyMenu()
{
    m_iTitle = QorMenuTextId("MENU_SOLOSEASONMODE_TITLE");
    SetWantedCamera(StringId(kWantedCamera));
    // Each %%%% in the format comes out as %%, so the finished legend reads %%Cancel%% and the
    // back text, then %%Validate%% and the select text.
    m_sLegend = WSprintf(u"%%%%Cancel%%%% %ls %%%%Validate%%%% %ls", QorMenuText("GUI_BACK").c_str(),
                         QorMenuText("GUI_SELECT").c_str());
    SetDepthLevel(kDepthLevel);
}

QorQuickRallyMenu::~QorQuickRallyMenu()
{
    m_pLife.reset(); // animation ends and prompts still pending find the menu gone
    // Create hung the scene under the GUI's root node, which does not belong to this menu, so it
    // has to be taken out of that tree here.
    if (m_pGridScene)
        m_pGridScene->Unlink();
    if (m_pDescriptionPanel)
        m_pDescriptionPanel->Unlink();
    // The submenus are members: they go before the navigation-menu base.
}

// The order of the steps matters: the items exist before the base Create runs, the base's
// selection node is there before the team selection is built on it, and the grid scene before the
// rally selection. The first failing status ends the method and leaves what was built before it in
// place for the destructor.
int QorQuickRallyMenu::Create(const char* pTableName, const char* pLuaFile)
{
    // Clearing first keeps a second Create from listing the two items twice.
    m_aItems.clear();
    // The rows must stay in the order of ItemIndex, because ChangeSelection is called with
    // ITEM_TEAM (0) and ITEM_RALLIES (1) to highlight them.
    const struct {
        const char* pTitle;
        const char* pInfo;
        void (QorQuickRallyMenu::*pAction)();
    } kItems[] = {
        {"MENU_SOLOQUICKSTAGE_CHANGETEAM", "MENU_SOLOQUICKSTAGE_CHANGETEAM_TIPS", &QorQuickRallyMenu::OpenTeamSelection},
        {"MENU_SOLOSEASONMODE_SELECT_RALLY", "MENU_SOLOSEASONMODE_SELECT_RALLY_TIPS", &QorQuickRallyMenu::OpenRallySelection},
    };
    for (const auto& entry : kItems) {
        QorNavigationMenuItem item;
        item.m_iTitle = QorMenuTextId(entry.pTitle);
        item.m_iInformation = QorMenuTextId(entry.pInfo);
        item.m_pCallback = QorMakeGuardedCallback(m_pLife, entry.pAction, this);
        m_aItems.push_back(std::move(item));
    }
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;

    m_pGridScene = new Graphics::FlashRenderer();
    // On failure the pointer is reset, so GetGridScene returns null and the destructor has nothing
    // to unlink.
    if (const int iStatus = m_pGridScene->CreateFromFile(kGridScene)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorQuickRallyMenu::Create", "Season grid scene %s not created", kGridScene);
        m_pGridScene.Reset();
        return iStatus;
    }
    m_pGridScene->SetPivots(Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudNode* pRoot = pGui->GetRootNode())
            pRoot->AddNode(m_pGridScene.Get());

    if (const int iStatus = m_TeamSelection.Create(this, QorNavigationMenu::GetSelectionNode()))
        return iStatus;
    // Validate is the first slot and cancel the third; the two others stay empty.
    m_TeamSelection.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorQuickRallyMenu::OnTeamChosen, this), nullptr,
                                 QorMakeGuardedCallback(m_pLife, &QorQuickRallyMenu::OnTeamSelectionCancelled, this),
                                 nullptr);
    m_TeamSelection.SetWantedCamera(StringId(kTeamCamera));
    // The category line refills the teams; the description follows the championship.
    if (QorPagedSubmenu::Line* pCategories = m_TeamSelection.GetLine(QorTeamSelectionSubmenu::LINE_CATEGORY))
        pCategories->m_pChangeCallback = QorMakeGuardedCallback(m_pLife, &QorQuickRallyMenu::OnCategoryChanged, this,
                                                                CallbackPtr(pCategories->m_pChangeCallback));

    if (const int iStatus = m_RallySelection.Create(this, m_pGridScene.Get()))
        return iStatus;
    // Only the cancel slot is filled. It leads back to the team selection, which closes the loop
    // between the two steps.
    m_RallySelection.SetCallbacks(nullptr, nullptr, QorMakeGuardedCallback(m_pLife, &QorQuickRallyMenu::OpenTeamSelection, this),
                                  nullptr);
    return CreateDescriptionPanel();
}

// Builds the panel and its label without showing them: OpenTeamSelection attaches the panel to its
// cell later. If the label fails, the panel stays and m_pDescriptionLabel is null, which
// RefreshDescription checks for.
int QorQuickRallyMenu::CreateDescriptionPanel()
{
    // A framed column: the multi-line description stacked from the top.
    Graphics::HudStack::Desc panel;
    panel.sName = "QuickRallyDescription";
    panel.size = Graphics::HudCoords(kPanelWidth, 0.f, 0.f, 0.f);
    // The panel's top left corner is tied to its parent's top right corner, so it stands beside
    // the parent instead of over it; the margin then shifts it by 30 units on both axes.
    panel.eAnchor = Graphics::PIVOT_TOP_RIGHT;
    panel.ePivot = Graphics::PIVOT_TOP_LEFT;
    panel.position = Graphics::HudCoords(kPanelMargin, kPanelMargin, 0.f, 0.f);
    panel.eStackingPivot = Graphics::PIVOT_TOP;
    m_pDescriptionPanel = new Graphics::HudStack();
    if (const int iStatus = m_pDescriptionPanel->Create(panel)) {
        m_pDescriptionPanel.Reset();
        return iStatus;
    }

    Graphics::HudTextLabel::Desc label;
    label.sName = kDescriptionName;
    label.sFontPath = kDescriptionFont;
    label.fFontSize = kDescriptionSize;
    label.eAnchor = Graphics::PIVOT_LEFT;
    label.ePivot = Graphics::PIVOT_LEFT;
    // A relative width of 1 with an absolute part of -16 gives 400 - 16 = 384 units inside the
    // 400-unit panel.
    label.size = Graphics::HudCoords(kLabelInset, 0.f, 1.f, 0.f);
    m_pDescriptionLabel = new Graphics::HudTextLabel();
    if (const int iStatus = m_pDescriptionLabel->Create(label)) {
        m_pDescriptionLabel.Reset();
        return iStatus;
    }
    m_pDescriptionLabel->SetSingleLine(false);
    m_pDescriptionPanel->AddNode(m_pDescriptionLabel.Get());
    m_pDescriptionPanel->Layout();
    return 0;
}

// Menu and team selection each ask for cars on their own, so both must get the same preview.
// Passing null sends the menu back to the front end's preview.
void QorQuickRallyMenu::SetCarPreview(QorMenuCarPreview* pPreview)
{
    m_pCarPreview = pPreview;
    m_TeamSelection.SetCarPreview(pPreview);
}

// The front end's preview is looked up at each call instead of being stored. The result is null
// while there is no front end, so callers have to test it.
QorMenuCarPreview* QorQuickRallyMenu::GetCarPreview() const
{
    if (m_pCarPreview)
        return m_pCarPreview;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr;
}

void QorQuickRallyMenu::Open()
{
    QorNavigationMenu::Open();

    QorProfile* pProfile = QorProfile::Get();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // Stays null without a profile or race manager. SetChosenTeam then takes the first team, or
    // leaves no team chosen if there is no race manager to ask.
    const TeamData* pTeam = nullptr;
    if (pProfile && pRaces) {
        const QorSaveRecord& record = pProfile->GetRecord();
        // A season in progress (finished included) keeps its contract's team.
        const uint32_t uTeam = record.m_Season.m_uState == QorCareerData::Uninitialized
                                   ? record.m_uTeam
                                   : record.m_Season.m_Contract.m_uTeamIndex;
        pTeam = pRaces->GetTeamDataByIndex(uTeam); // null past the count: the first team
    }
    // Has to come before OpenTeamSelection, which puts the cursor on m_pChosenTeam.
    SetChosenTeam(pTeam);
    OpenTeamSelection();

    if (pProfile && pProfile->GetRecord().m_uQuickRallyPromptShown == 0) {
        const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
        const int iWelcome = QorMenuTextId("QUICKRALLY_WELCOME");
        if (pLocale && iWelcome >= 0 && !std::u16string(pLocale->GetString16(iWelcome).c_str()).empty()) {
            if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
                pBoxes->PopMessageBox(StringId(kWelcomeBox), nullptr, nullptr);
            // Set once the welcome text is known to exist, even if no message box manager was
            // there to show it. With a missing or empty text the flag stays 0 and the next Open
            // tries again.
            pProfile->GetRecord().m_uQuickRallyPromptShown = 1;
        }
    }
}

void QorQuickRallyMenu::SetActiveSubmenu(QorNavigationSubmenu* pSubmenu)
{
    // Choosing a team makes the rally selection active while the team selection is still closing;
    // the null that arrives when that closing ends must not drop the open one. Only the legend is
    // refreshed for the submenu that stays, and the base is not called.
    if (!pSubmenu && m_pActiveSubmenu && m_pActiveSubmenu->IsOpen()) {
        RefreshButtonLegend();
        return;
    }
    QorNavigationMenu::SetActiveSubmenu(pSubmenu);
}

void QorQuickRallyMenu::SetChosenTeam(const TeamData* pTeam)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pTeam && pRaces)
        pTeam = pRaces->GetTeamDataByIndex(0);
    // Stored before the null check, so that a failed lookup clears the choice instead of leaving
    // the previous team in place.
    m_pChosenTeam = pTeam;
    if (!pTeam)
        return;
    if (QorMenuCarPreview* pPreview = GetCarPreview())
        pPreview->RequestCar(QorLiveryInfo::FromTeam(*pTeam)); // also lifts the unavailable text
}

void QorQuickRallyMenu::OpenTeamSelection()
{
    Graphics::HudNode* pSelection = QorNavigationMenu::GetSelectionNode();
    // The parent test lets this method run again while the panel is already in its cell. A failed
    // attachment is only logged, and the team selection opens without the description.
    if (m_pDescriptionPanel && !m_pDescriptionPanel->GetParent() && pSelection &&
        pSelection->AddSubNode(kDescriptionCell, m_pDescriptionPanel.Get()) != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorQuickRallyMenu::OpenTeamSelection",
                   "The selection scene has no cell %s; the championship description is not shown", kDescriptionCell);
    m_TeamSelection.SelectTeam(m_pChosenTeam);
    // This method is also reached from Open and from the rally selection's cancel, so the
    // highlighted item has to be moved to match the submenu.
    ChangeSelection(ITEM_TEAM);
    PlayOpenAnimation(&m_TeamSelection);
    // Comes after SelectTeam because it reads the team under the cursor.
    RefreshDescription();
}

// The second item leads here directly, without OnTeamChosen, so the panel is detached and the team
// under the cursor stored here too. Coming from OnTeamChosen, the detaching does nothing the
// second time and the same team is stored again.
void QorQuickRallyMenu::OpenRallySelection()
{
    DetachDescription();
    SetChosenTeam(m_TeamSelection.GetSelectedCrew());
    m_RallySelection.SetTeam(m_pChosenTeam);
    ChangeSelection(ITEM_RALLIES);
    PlayOpenAnimation(&m_RallySelection);
}

void QorQuickRallyMenu::RefreshDescription()
{
    const TeamData* pCrew = m_TeamSelection.GetSelectedCrew();
    if (!pCrew || !m_pDescriptionLabel)
        return;
    const int eChampionship = pCrew->m_eCategory;
    // The table runs against the numbers in its labels: championship 0 shows CATEGORY3_INFO and 2
    // shows CATEGORY1_INFO, while 3 equals the table's size and returns here.
    if (eChampionship < 0 || eChampionship >= static_cast<int>(std::size(kChampionshipInfo)))
        return; // another championship: the text stays
    m_pDescriptionLabel->SetTextId(QorMenuTextId(kChampionshipInfo[eChampionship]));
    // The new text can take another number of lines, so the stack is laid out again.
    if (m_pDescriptionPanel)
        m_pDescriptionPanel->Layout();
}

void QorQuickRallyMenu::DetachDescription()
{
    if (m_pDescriptionPanel && m_pDescriptionPanel->GetParent())
        m_pDescriptionPanel->Unlink();
}

void QorQuickRallyMenu::OnTeamChosen()
{
    // With no crew under the cursor this falls back to the first team.
    SetChosenTeam(m_TeamSelection.GetSelectedCrew());
    DetachDescription();
    OpenRallySelection();
}

// Browsing may have left another team's car in the preview, while m_pChosenTeam still holds the
// team from before. The menu is popped last, once preview and panel are restored.
void QorQuickRallyMenu::OnTeamSelectionCancelled()
{
    SetChosenTeam(m_pChosenTeam); // the remembered team's car back in the preview
    DetachDescription();
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->PopBack();
}

// pPrevious is the line's own change callback, taken before this one replaced it. It must run
// first because the description is read from the list it refills; a status other than 0 leaves the
// old text.
void QorQuickRallyMenu::OnCategoryChanged(CallbackPtr pPrevious)
{
    if (InvokeCallback(pPrevious) == 0)
        RefreshDescription();
}
