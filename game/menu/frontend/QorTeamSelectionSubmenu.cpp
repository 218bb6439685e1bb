/*
 * Lets the player pick a crew through three dependent lines: category, team or manufacturer, then
 * crew. The race manager's data is sorted into m_aCategories, and the selected index of each line
 * leads one level deeper into it. A change on one line refills the lines below and ends in
 * RefreshTeamInfo, which asks the car preview for the crew's car and fills the information panel.
 * Create has to succeed first, since the lines and the panel are made there; SelectTeam then
 * rebuilds the lists and places the lines on a given crew.
 */
#include "game/menu/frontend/QorTeamSelectionSubmenu.h"

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorTeamDriversId.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cstdio>

using namespace Brenmor;

namespace {

// Preloaded by Create before anything is built; the first set that fails to load stops the
// creation.
constexpr const char* kPanelSkinsets[] = {
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_1.psk", "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_2.psk",
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_3.psk", "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_4.psk",
    "DATA:/GUI_QOR5/Textures/Menus/Pilotage_Pilotes_5.psk", QorTeamSelectionSubmenu::kTeamButtons,
    QorTeamSelectionSubmenu::kCrewButtons,
};

// Panel position: 128 left of the right edge, 753 below the top (HUD units).
constexpr float kPanelX = -128.f;
constexpr float kPanelY = 753.f;

// A negative id or a missing locale manager gives an empty string, so callers need no test of
// their own.
std::u16string TextOfId(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

// "CATEGORIES_SHORT_QOR1" for the top category, "CATEGORIES_SHORT_<name>" for the others.
std::string CategoryShortTextKey(int eChampionship)
{
    if (eChampionship == QorChampionships::QOR)
        return "CATEGORIES_SHORT_QOR1";
    return std::string("CATEGORIES_SHORT_") + QorChampionships(eChampionship).GetName();
}

// Without a lock manager no team counts as locked.
bool IsTeamValueLocked(int eTeamId)
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    return pLocks && pLocks->IsTeamLocked(QorTeamDriversId(eTeamId));
}

// Shows driver and co-driver on separate lines around an "&", and keeps the team id as the
// choice's value.
QorPagedSubmenu::Choice CrewChoice(const TeamData& crew)
{
    QorPagedSubmenu::Choice choice =
        QorPagedSubmenu::MakeChoice(WSprintf(u"%ls\n&\n%ls", crew.m_sDriverFullName.c_str(), crew.m_sCopilotFullName.c_str()),
                                    QorTeamSelectionSubmenu::kCrewButtons, crew.m_sDriverSkin, QorPagedSubmenu::CHOICE_PLAIN);
    choice.m_iValue = crew.m_eTeamId;
    return choice;
}

// The text goes in by path; the fit to the label's size is only set when the child really is a
// text label.
void SetFitText(Graphics::HudNode* pPanel, const char* pPath, const std::u16string& sText)
{
    pPanel->FillSublabel(pPath, sText.c_str());
    if (auto* pLabel = dynamic_cast<Graphics::HudTextLabel*>(pPanel->GetChild(pPath)))
        pLabel->SetFit(true);
}

// Clears first, because the panel is filled again for each crew shown and AddSkin alone would
// leave the former picture in the dummy.
void PutSkin(Graphics::HudNode* pPanel, const char* pDummy, const std::string& sSkinset, const std::string& sSkin)
{
    pPanel->ClearDummy(pDummy);
    pPanel->AddSkin(pDummy, sSkinset.c_str(), sSkin.c_str(), Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT,
                    Graphics::PIVOT_TOP_LEFT);
}

} // namespace

QorTeamSelectionSubmenu::QorTeamSelectionSubmenu() = default;

// The panel hangs under the GUI's root node, not under this submenu, so it must be unlinked here
// before the reference is dropped. The categories hold plain pointers to game data, which clearing
// them does not delete.
QorTeamSelectionSubmenu::~QorTeamSelectionSubmenu()
{
    m_aCategories.clear();
    if (m_pInfoPanel)
        m_pInfoPanel->Unlink();
    m_pInfoPanel.Reset();
}

// A preview set on this submenu wins over the front end's own. The result can still be null, and
// RefreshTeamInfo tests for that.
QorMenuCarPreview* QorTeamSelectionSubmenu::GetCarPreview() const
{
    if (m_pCarPreview)
        return m_pCarPreview;
    return QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr;
}

// Returns the first failing status and leaves the later steps undone; 0 means that everything was
// built. Without an owner the preloading is skipped.
int QorTeamSelectionSubmenu::Create(QorNavigationMenu* pOwner, Graphics::HudNode* pRoot)
{
    if (pOwner)
        for (const char* pSkinset : kPanelSkinsets)
            if (const int iStatus = pOwner->PreloadSkinset(pSkinset))
                return iStatus;
    if (const int iStatus = QorPagedSubmenu::Create(pOwner, pRoot))
        return iStatus;
    // The owners put their own validate callback in place of this one.
    m_pValidateCallback = CallbackPtr(new QorMemberCallback<QorTeamSelectionSubmenu>(nullptr, this));
    if (const int iStatus = CreateInfoPanel())
        return iStatus;

    std::vector<Line> aLines(LINE_COUNT);
    // One row per line in the order of the LINE_ constants, because row i names line i. The team
    // title is only a start value: FillTeamLine replaces it with the title of the selected
    // category.
    const struct {
        const char* pElement;
        const char* pAnimation;
        const char* pTitleKey;
    } kLines[LINE_COUNT] = {
        {"Categorie", "categorie", "CATEGORY"}, {"Equipe", "equipe", "QOR_TEAM"}, {"Pilotes", "pilotes", "QOR_DRIVERS"}};
    for (int i = 0; i < LINE_COUNT; ++i) {
        aLines[static_cast<size_t>(i)].m_sElementName = kLines[i].pElement;
        aLines[static_cast<size_t>(i)].m_sAnimationName = kLines[i].pAnimation;
        aLines[static_cast<size_t>(i)].m_sTitle = QorMenuText(kLines[i].pTitleKey);
    }
    // Each callback refills the line below its own: the category refills the teams, the team
    // refills the crews, and the crew, having no line below, only refreshes the panel and the car.
    aLines[LINE_CATEGORY].m_pChangeCallback = QorMakeGuardedCallback(m_pLife, &QorTeamSelectionSubmenu::FillTeamLine, this);
    aLines[LINE_TEAM].m_pChangeCallback = QorMakeGuardedCallback(m_pLife, &QorTeamSelectionSubmenu::FillCrewLine, this);
    aLines[LINE_CREW].m_pChangeCallback =
        QorMakeGuardedCallback(m_pLife, &QorTeamSelectionSubmenu::RefreshInfoAnimated, this);
    SetLines(aLines, LINE_CATEGORY);
    // Has to follow SetLines, since it writes its choices into the category line that SetLines
    // puts in place.
    BuildCategoryLists();
    return 0;
}

// Builds the panel and attaches it to the GUI's root node. m_pInfoPanel is set only once loading
// and creation have succeeded, so after a failure it stays null, which the other methods test
// before using it.
int QorTeamSelectionSubmenu::CreateInfoPanel()
{
    QorFlashNodeDesc desc;
    desc.sName = kInfoPanelName;
    desc.eAnchor = Graphics::PIVOT_TOP_RIGHT;
    desc.ePivot = Graphics::PIVOT_TOP_RIGHT;
    desc.position = Graphics::HudCoords(kPanelX, kPanelY, 0.f, 0.f);
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kInfoPanelScene, desc.pResource))
        return iStatus;
    Graphics::FlashRendererPtr pPanel(new Graphics::FlashRenderer());
    if (const int iStatus = pPanel->Create(desc))
        return iStatus;
    m_pInfoPanel = pPanel;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudNode* pRoot = pGui->GetRootNode())
            pRoot->AddNode(m_pInfoPanel.Get());
    // These titles do not depend on the crew, so they are filled once here; FillInfoPanel writes
    // only the values beside them.
    SetFitText(m_pInfoPanel.Get(), "Information_Equipe_Vehicule.TXT_Poids_Titre", QorMenuText("CARWORDS_WEIGHT"));
    SetFitText(m_pInfoPanel.Get(), "Information_Equipe_Vehicule.TXT_Puissance_Titre", QorMenuText("CARWORDS_HORSEPOWER"));
    SetFitText(m_pInfoPanel.Get(), "Information_Equipe_Vehicule.TXT_Couple_Titre", QorMenuText("CARWORDS_TORQUE"));
    // The panel waits stopped until RefreshTeamInfo has filled it and plays "idle".
    m_pInfoPanel->Stop();
    // FillInfoPanel writes the team name here without setting the fit, so the fit is set once in
    // advance.
    if (auto* pTitle = dynamic_cast<Graphics::HudTextLabel*>(m_pInfoPanel->GetChild("Information_Equipe_Pilote.TXT_Titre")))
        pTitle->SetFit(true);
    return 0;
}

// Leaves out locked teams and the concept car; a crew without a car passes. BuildCategoryLists
// applies this to the QOR category, while the other championships are filtered by the lock alone.
bool QorTeamSelectionSubmenu::IsTeamShown(const TeamData& crew)
{
    if (IsTeamValueLocked(crew.m_eTeamId))
        return false;
    return !crew.m_pCar || crew.m_pCar->GetName() != StringId(kConceptCarName);
}

// No car counts as not installed, so a crew without one can be listed but is marked locked.
// Without an installation manager, every existing car counts as installed.
bool QorTeamSelectionSubmenu::IsCarInstalled(const CarData* pCar)
{
    if (!pCar)
        return false;
    const QorInstallationManager* pInstall = QorInstallationManager::s_pInstance;
    return !pInstall || pInstall->IsAccessible(pCar->GetContentId().c_str());
}

// Rebuilds m_aCategories from the race manager and then the category line from it. In each
// category aTeamChoices and aGroups are filled in pairs, as are aCrews and aCrewChoices in each
// group, so an index chosen on a line is valid in the data too. Keep the pairs in step. Pointers
// obtained from GetSelectedCategory or GetSelectedGroup do not survive this call.
void QorTeamSelectionSubmenu::BuildCategoryLists()
{
    m_aCategories.clear();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        QMU_LOG(Core::LOG_ERROR, 0, "QorTeamSelectionSubmenu::BuildCategoryLists: no race manager, no team to offer");

    for (int c = 0; pRaces && c < kCategoryCount; ++c) {
        // A championship whose every team is locked is left out; the next ones move up.
        const std::vector<const TeamData*>& aTeams = pRaces->GetTeamsByChampionship(c);
        // A championship without teams is skipped as well, since none_of is true for an empty
        // list. Positions then differ from championship values: if 1 is skipped, 2 moves to
        // position 1, which is why eChampionship is stored.
        if (std::none_of(aTeams.begin(), aTeams.end(), [](const TeamData* p) { return !IsTeamValueLocked(p->m_eTeamId); }))
            continue;

        Category category;
        category.eChampionship = c;
        category.sShortName = QorChampionships(c).GetName();
        if (c == QorChampionships::QOR) {
            category.sTeamLineTitleKey = "QOR_TEAM";
            for (const QorRaceManager::TeamGroup& team : pRaces->GetTeamGroups(c)) {
                TeamGroup group;
                for (const TeamData* pCrew : team.aTeams) {
                    if (!pCrew || !IsTeamShown(*pCrew))
                        continue;
                    group.aCrews.push_back(pCrew);
                    group.aCrewChoices.push_back(CrewChoice(*pCrew));
                }
                if (group.aCrews.empty())
                    continue; // a team with no crew left is not offered
                // The name of the team's localisation id doubles as its button texture; an id
                // without a name gives an empty string instead of a null pointer.
                const char* pKey = QorGetLocalisationIdName(team.iTeamNameId);
                category.aTeamChoices.push_back(
                    MakeChoice(TextOfId(team.iTeamNameId), kTeamButtons, pKey ? pKey : "", CHOICE_PLAIN));
                category.aGroups.push_back(std::move(group));
            }
        } else {
            category.sTeamLineTitleKey = "CARWORDS_MANUFACTURER";
            for (const ConstructorData* pMaker : pRaces->GetConstructorsByChampionship(c)) {
                TeamGroup group;
                for (const TeamData* pCrew : aTeams) {
                    // Crews are matched to a maker through their car, so a crew without a car
                    // appears under no maker.
                    const bool bOfMaker = pCrew->m_pCar && pCrew->m_pCar->m_pConstructor == pMaker;
                    if (!bOfMaker || IsTeamValueLocked(pCrew->m_eTeamId))
                        continue;
                    group.aCrews.push_back(pCrew);
                    group.aCrewChoices.push_back(CrewChoice(*pCrew));
                }
                if (group.aCrews.empty())
                    continue; // a maker whose every crew is locked is not offered
                category.aTeamChoices.push_back(MakeChoice(TextOfId(pMaker->m_iNameId), kTeamButtons, pMaker->m_sSkin, CHOICE_PLAIN));
                category.aGroups.push_back(std::move(group));
            }
        }
        // Passing the lock test above is not enough: if the only unlocked QOR crews drive the
        // concept car, no group is left and the category is dropped here.
        if (!category.aGroups.empty())
            m_aCategories.push_back(std::move(category));
    }

    // The category line offers exactly the categories built: a selection never points past them.
    if (Line* pLine = GetLine(LINE_CATEGORY)) {
        pLine->m_aChoices.clear();
        pLine->m_abLocked.clear();
        for (const Category& category : m_aCategories)
            pLine->m_aChoices.push_back(MakeChoice(QorMenuText(CategoryShortTextKey(category.eChampionship).c_str()),
                                                   kTeamButtons, "Category_" + category.sShortName, CHOICE_PLAIN));
        const int iCount = static_cast<int>(pLine->m_aChoices.size());
        // Keeps the selection inside the new list: index 4 with three categories left becomes 2.
        // The empty list is handled apart, because std::clamp needs an upper bound no lower than
        // the lower one, and here it would be -1.
        pLine->m_iSelectedChoice = iCount > 0 ? std::clamp(pLine->m_iSelectedChoice, 0, iCount - 1) : 0;
    }
}

// Null when the line is missing or its index falls outside the built categories, for instance when
// none was built.
const QorTeamSelectionSubmenu::Category* QorTeamSelectionSubmenu::GetSelectedCategory() const
{
    const Line* pLine = GetLine(LINE_CATEGORY);
    if (!pLine || pLine->m_iSelectedChoice < 0 || pLine->m_iSelectedChoice >= static_cast<int>(m_aCategories.size()))
        return nullptr;
    return &m_aCategories[static_cast<size_t>(pLine->m_iSelectedChoice)];
}

// Reads the team line's index within the category selected now. The range test matters because the
// index may date from a longer list of another category.
const QorTeamSelectionSubmenu::TeamGroup* QorTeamSelectionSubmenu::GetSelectedGroup() const
{
    const Category* pCategory = GetSelectedCategory();
    const Line* pLine = GetLine(LINE_TEAM);
    if (!pCategory || !pLine || pLine->m_iSelectedChoice < 0 ||
        pLine->m_iSelectedChoice >= static_cast<int>(pCategory->aGroups.size()))
        return nullptr;
    return &pCategory->aGroups[static_cast<size_t>(pLine->m_iSelectedChoice)];
}

// Last step of the chain from category to group to crew; a null at either earlier level gives null
// here.
const TeamData* QorTeamSelectionSubmenu::GetSelectedCrew() const
{
    const TeamGroup* pGroup = GetSelectedGroup();
    const Line* pLine = GetLine(LINE_CREW);
    if (!pGroup || !pLine || pLine->m_iSelectedChoice < 0 ||
        pLine->m_iSelectedChoice >= static_cast<int>(pGroup->aCrews.size()))
        return nullptr;
    return pGroup->aCrews[static_cast<size_t>(pLine->m_iSelectedChoice)];
}

// Reads the flags written by FillCrewLine. A missing line counts as locked, but an index without a
// flag counts as unlocked, so an empty crew line answers false; callers therefore also test
// GetSelectedCrew for null.
bool QorTeamSelectionSubmenu::IsSelectedCrewLocked() const
{
    const Line* pLine = GetLine(LINE_CREW);
    if (!pLine)
        return true;
    const size_t uChoice = static_cast<size_t>(std::max(pLine->m_iSelectedChoice, 0));
    return uChoice < pLine->m_abLocked.size() && pLine->m_abLocked[uChoice];
}

// A team is locked only when none of its crews has an installed car: with one of three installed
// it stays open, and the other two are locked on the crew line. Without a category the line is
// emptied and keeps its title.
void QorTeamSelectionSubmenu::FillTeamLine()
{
    Line* pLine = GetLine(LINE_TEAM);
    if (!pLine)
        return;
    const Category* pCategory = GetSelectedCategory();
    pLine->m_abLocked.clear();
    if (pCategory) {
        for (const TeamGroup& group : pCategory->aGroups)
            pLine->m_abLocked.push_back(
                std::none_of(group.aCrews.begin(), group.aCrews.end(), [](const TeamData* p) { return IsCarInstalled(p->m_pCar); }));
        pLine->m_sTitle = QorMenuText(pCategory->sTeamLineTitleKey.c_str());
    }
    SetLineChoices(LINE_TEAM, pCategory ? pCategory->aTeamChoices : std::vector<Choice>());
    // Called directly, so the crew line follows even when this method was not started by the
    // player's change, as in SelectTeam.
    FillCrewLine();
}

// Works on the group selected on the team line, so that line must be up to date first. Flags are
// pushed in the order of aCrews, one per choice, because IsSelectedCrewLocked looks them up by the
// same index.
void QorTeamSelectionSubmenu::FillCrewLine()
{
    Line* pLine = GetLine(LINE_CREW);
    if (!pLine)
        return;
    const TeamGroup* pGroup = GetSelectedGroup();
    pLine->m_abLocked.clear();
    if (pGroup)
        for (const TeamData* pCrew : pGroup->aCrews)
            pLine->m_abLocked.push_back(!IsCarInstalled(pCrew->m_pCar));
    SetLineChoices(LINE_CREW, pGroup ? pGroup->aCrewChoices : std::vector<Choice>());
    RefreshInfoAnimated();
}

// Swaps the content through the panel's animation: the fill runs from SmoothStop's callback at
// "idle_start". RefreshTeamInfo reads the selection at that moment, so it shows the crew selected
// then, not the one selected when the change began. Without a panel there is nothing to wait for
// and the refresh is immediate.
void QorTeamSelectionSubmenu::RefreshInfoAnimated()
{
    if (!m_pInfoPanel) {
        RefreshTeamInfo();
        return;
    }
    m_pInfoPanel->SetPlaySpeed(kPanelRefreshSpeed);
    m_pInfoPanel->SmoothStop("idle_start", QorMakeGuardedCallback(m_pLife, &QorTeamSelectionSubmenu::RefreshTeamInfo, this));
}

// End of every refresh, reached from the panel's callback or straight from Open. The preview and
// the panel are tested separately, so either works without the other.
void QorTeamSelectionSubmenu::RefreshTeamInfo()
{
    const TeamData* pCrew = GetSelectedCrew();
    QorMenuCarPreview* pPreview = GetCarPreview();
    if (!pCrew || IsSelectedCrewLocked()) {
        // Nothing to show or not installed: no car is loaded; the panel keeps its content.
        if (pPreview)
            pPreview->ShowUnavailable();
        return;
    }
    if (pPreview)
        pPreview->RequestCar(QorLiveryInfo::FromTeam(*pCrew));
    if (m_pInfoPanel) {
        FillInfoPanel(*pCrew);
        m_pInfoPanel->AutoPlay("idle");
    }
}

// Called for unlocked crews only. A crew without a car is flagged locked by FillCrewLine, so
// RefreshTeamInfo returns before reaching this method; the test on pCar below protects the vehicle
// values for any other caller.
void QorTeamSelectionSubmenu::FillInfoPanel(const TeamData& crew)
{
    Graphics::HudNode* pPanel = m_pInfoPanel.Get();
    pPanel->FillSublabel("Information_Equipe_Pilote.TXT_Pilote_Info", crew.m_sDriverFullName.c_str());
    PutSkin(pPanel, "Information_Equipe_Pilote.Pilote_Drapeau", kFlags, QorNationality(crew.m_eDriverCountry).GetName());
    PutSkin(pPanel, "Information_Equipe_Pilote.Pilotes", std::string(kCrewPictureFolder) + crew.m_sDriverSkinSet + ".PSK",
            crew.m_sDriverSkin);
    pPanel->FillSublabel("Information_Equipe_Pilote.TXT_Copilote_Info", crew.m_sCopilotFullName.c_str());
    PutSkin(pPanel, "Information_Equipe_Pilote.Copilote_Drapeau", kFlags, QorNationality(crew.m_eCopilotCountry).GetName());
    const CarData* pCar = crew.m_pCar;
    const ConstructorData* pMaker = pCar ? pCar->m_pConstructor : nullptr;
    PutSkin(pPanel, "Information_Equipe_Vehicule.Logo", kMakerLogos, pMaker ? pMaker->m_sSkin : std::string());

    pPanel->FillSublabel("Information_Equipe_Pilote.TXT_Category",
                         WSprintf(u"%ls : %ls", QorMenuText("CATEGORY").c_str(),
                                  QorMenuText(CategoryShortTextKey(crew.m_eCategory).c_str()).c_str())
                             .c_str());
    pPanel->FillSublabel("Information_Equipe_Pilote.TXT_Titre", TextOfId(crew.m_iTeamNameId).c_str());
    if (!pCar)
        return;
    // Torque with the engine speed it is reached at: 500 and 4000 give "500 nm (4000 " followed by
    // the localised unit and a closing bracket.
    SetFitText(pPanel, "Information_Equipe_Vehicule.TXT_Couple_Info",
               WSprintf(u"%d nm (%d %ls)", pCar->m_iTorque, pCar->m_iTorqueSpeed, QorMenuText("CARWORDS_TRMIN").c_str()));
    pPanel->FillSublabel("Information_Equipe_Vehicule.TXT_Nom", TextOfId(pCar->m_iNameId).c_str());
    SetFitText(pPanel, "Information_Equipe_Vehicule.TXT_Poids_Info",
               WSprintf(u"%d %ls", pCar->m_iWeight, QorMenuText("CARWORDS_KILOGRAMS_SHORT").c_str()));
    SetFitText(pPanel, "Information_Equipe_Vehicule.TXT_Puissance_Info", WSprintf(u"%d", pCar->m_iHorsePower));
}

// Starts on the category line but keeps the choices made on all three lines, so a crew placed by
// SelectTeam is the one shown. The panel is filled at once, without the animated swap.
void QorTeamSelectionSubmenu::Open()
{
    QorNavigationSubmenu::SetSelection(LINE_CATEGORY);
    QorPagedSubmenu::Open();
    RefreshTeamInfo();
}

void QorTeamSelectionSubmenu::Close(CallbackPtr pCallback)
{
    QorPagedSubmenu::Close(std::move(pCallback));
    if (m_pInfoPanel) {
        // RefreshInfoAnimated may have left another play speed, so the normal one is restored
        // before the closing animation.
        m_pInfoPanel->SetPlaySpeed(1.f);
        m_pInfoPanel->PlayThenStop("idle_start", "idle_end");
    }
}

// Does nothing for a crew that cannot be chosen, so the submenu stays open. The lock flag dates
// from the last FillCrewLine, while IsCarInstalled asks the installation manager again now.
void QorTeamSelectionSubmenu::Validate()
{
    const TeamData* pCrew = GetSelectedCrew();
    // The same test that marks a crew not installed: a crew shown locked is never chosen.
    if (!pCrew || IsSelectedCrewLocked() || !IsCarInstalled(pCrew->m_pCar))
        return;
    QorPagedSubmenu::Validate();
}

// Places the three lines on the given crew. The crew is found by address, so it must be the race
// manager's own TeamData and not a copy. A null crew leaves the lines and lists untouched.
void QorTeamSelectionSubmenu::SelectTeam(const TeamData* pCrew)
{
    if (!pCrew) {
        if (m_pInfoPanel)
            m_pInfoPanel->Stop();
        return;
    }
    BuildCategoryLists();
    // The crew's category among those built (skipped championships move the others up);
    // a crew whose championship is not offered leaves the category line where it was.
    if (Line* pLine = GetLine(LINE_CATEGORY))
        for (size_t i = 0; i < m_aCategories.size(); ++i)
            if (m_aCategories[i].eChampionship == pCrew->m_eCategory)
                pLine->m_iSelectedChoice = static_cast<int>(i);
    RefreshItem(LINE_CATEGORY);
    // Fills the teams of the category just selected. If the crew is not found below, the lines
    // stay as this call leaves them.
    FillTeamLine();
    if (const Category* pCategory = GetSelectedCategory()) {
        for (size_t g = 0; g < pCategory->aGroups.size(); ++g) {
            const std::vector<const TeamData*>& aCrews = pCategory->aGroups[g].aCrews;
            const auto it = std::find(aCrews.begin(), aCrews.end(), pCrew);
            if (it == aCrews.end())
                continue;
            // The order matters: FillCrewLine reads the team line to know which crews to list, so
            // the team is set before it and the crew after it. For the third crew of the second
            // team, the team index is 1 and the crew index 2.
            GetLine(LINE_TEAM)->m_iSelectedChoice = static_cast<int>(g);
            RefreshItem(LINE_TEAM);
            FillCrewLine();
            GetLine(LINE_CREW)->m_iSelectedChoice = static_cast<int>(it - aCrews.begin());
            RefreshItem(LINE_CREW);
            // FillCrewLine has already asked for a refresh, but before the crew index was set;
            // this one follows the final selection.
            RefreshInfoAnimated();
            break;
        }
    }
    if (m_pInfoPanel)
        m_pInfoPanel->Stop(); // filled again when the submenu opens
}
