/*
 * Runs the career calendar page: a list for choosing a rally (at headquarters only) and one of its
 * stages, beside an info panel with the rally, the chosen stage and the itinerary by day. Create
 * preloads the pictures and builds the panel, and Open then fills the lines and preselects the
 * career's current rally and stage. Choosing another rally rebuilds the stage line and refreshes
 * the panel, while choosing another stage only refreshes the panel. The rally line's choices and
 * m_aRallies run in parallel, so a selected index leads straight to its rally. What counts as
 * done, current or still to come is read from the active career record.
 */
#include "game/career/QorCareerCalendarSubmenu.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorStageLength.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/QMUGuiManager.h"

#include <cstdio>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

constexpr int kLocKilometres = 1105;  // DISTANCE_UNIT_KM
constexpr int kLocLengthTitle = 1106; // SPECIALSTAGE_LENGTH_TITLE
constexpr int kLocDays[QorCareerCalendarSubmenu::kDayCount] = {1261, 1262, 1263}; // DAY_ONE..DAY_THREE

// The pattern must hold exactly one %s. Text that does not fit in the 256 bytes is cut off, still
// with its terminator.
std::string Format(const char* pFormat, const char* pText)
{
    char ac[256];
    std::snprintf(ac, sizeof(ac), pFormat, pText);
    return ac;
}

std::string Format(const char* pFormat, int i)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), pFormat, i);
    return ac;
}

std::string Format(const char* pFormat, int i, int j)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), pFormat, i, j);
    return ac;
}

// Never null, because the result goes into a %s and into std::string, neither of which accepts a
// null pointer.
const char* Identifier(const RallyData& rally)
{
    const char* pName = QorNationality(rally.m_eCountry).GetName();
    return pName ? pName : "";
}

// Null without a career manager, so callers have to check the result before reading progress from
// it.
const QorCareerData* Record()
{
    return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
}

// The rally is looked up by its address, so pass the factory's own element and not a copy. Without
// a race manager the result is -1, which GetRallyState treats as done.
int PositionOf(const RallyData& rally)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetRallyFactory().IndexOfElement(&rally) : -1;
}

// The panel's parts are looked up by name: a scene without one is logged and the rest filled.
void PanelText(HudNode* pPanel, const std::string& sPath, int iTextId)
{
    if (pPanel->FillSublabel(sPath.c_str(), iTextId) != 0)
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerCalendarSubmenu: no text \"%s\" in the panel", sPath.c_str());
}

void PanelText(HudNode* pPanel, const std::string& sPath, const std::u16string& sText)
{
    if (pPanel->FillSublabel(sPath.c_str(), sText.c_str()) != 0)
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerCalendarSubmenu: no text \"%s\" in the panel", sPath.c_str());
}

void PanelPlay(HudNode* pPanel, const std::string& sPath, const std::string& sLabel)
{
    if (pPanel->SubAutoplay(sPath.c_str(), sLabel.c_str()) != 0)
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerCalendarSubmenu: cannot play \"%s\" on \"%s\"", sLabel.c_str(),
                sPath.c_str());
}

void PanelSkin(HudNode* pNode, const std::string& sPath, const std::string& sSkinset, const std::string& sSkin)
{
    if (!pNode->GetChild(sPath.c_str())) {
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerCalendarSubmenu: no picture place \"%s\"", sPath.c_str());
        return;
    }
    // Each refresh fills the same place again, so it is cleared before the new picture is added.
    pNode->ClearDummy(sPath.c_str());
    pNode->AddSkin(sPath.c_str(), sSkinset.c_str(), sSkin.c_str(), Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);
}

} // namespace

QorCareerCalendarSubmenu::QorCareerCalendarSubmenu() = default;

QorCareerCalendarSubmenu::~QorCareerCalendarSubmenu()
{
    // The panel hangs under the GUI root and not under this page, so it has to be unlinked here;
    // dropping the pointer alone would not take it out of the root.
    if (m_pInfoPanel)
        m_pInfoPanel->Unlink();
    m_pInfoPanel.Reset();
}

// Keeps the headquarters setting the object already has; the other overload changes it.
int QorCareerCalendarSubmenu::Create(QorNavigationMenu* pOwner, HudNode* pRoot)
{
    return Create(m_bHeadquarters, pOwner, pRoot);
}

// Any non-zero status ends the creation at once and is passed on. Without an owner nothing is
// preloaded, but the panel and the page are still created.
int QorCareerCalendarSubmenu::Create(bool bHeadquarters, QorNavigationMenu* pOwner, HudNode* pRoot)
{
    m_bHeadquarters = bHeadquarters;
    if (pOwner) {
        if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
            const auto& rallies = pRaces->GetRallyFactory();
            // Covers every rally of the factory, not only those of the player's team, because that
            // choice is not made before Open.
            for (uint32_t i = 0; i < rallies.GetCount(); ++i)
                if (const RallyData* pRally = rallies.GetElementAt(i))
                    if (const int iStatus =
                            pOwner->PreloadSkinset(Format(kRallySkinsetFormat, Identifier(*pRally)).c_str()))
                        return iStatus;
        }
        for (const char* pSkinset : {kSpecialButtons, kFlags, kRallyFlags})
            if (const int iStatus = pOwner->PreloadSkinset(pSkinset))
                return iStatus;
        if (const int iStatus = pOwner->PreloadFlash(kSurfaceLegend))
            return iStatus;
    }
    if (const int iStatus = CreateInfoPanel())
        return iStatus;
    return QorPagedSubmenu::Create(pOwner, pRoot);
}

int QorCareerCalendarSubmenu::CreateInfoPanel()
{
    QorFlashNodeDesc desc;
    desc.sName = kInfoPanelName;
    desc.eAnchor = Graphics::PIVOT_RIGHT;
    desc.ePivot = Graphics::PIVOT_RIGHT;
    desc.position = Graphics::HudCoords(kPanelX, 0.f, 0.f, 0.f);
    // The scene has to be loaded into the description first, since the panel is created from it
    // just below.
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kInfoPanelScene, desc.pResource))
        return iStatus;
    Graphics::FlashRendererPtr pPanel(new FlashRenderer());
    if (const int iStatus = pPanel->Create(desc))
        return iStatus;
    // Stored only once creation has succeeded, so m_pInfoPanel never points to a half-made panel.
    m_pInfoPanel = pPanel;
    // Scene names count days from 1 and the table from 0: d = 0 fills TXT_Day_1 with text 1261.
    for (int d = 0; d < kDayCount; ++d)
        PanelText(m_pInfoPanel.Get(), Format("TXT_Day_%d", d + 1), kLocDays[d]);
    PanelText(m_pInfoPanel.Get(), "Items.TXT_Length_Titre", kLocLengthTitle);
    PanelText(m_pInfoPanel.Get(), "Items.TXT_Length_Sys", kLocKilometres);
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (HudNode* pGuiRoot = pGui->GetRootNode())
            pGuiRoot->AddNode(m_pInfoPanel.Get());
    // Stays stopped until RefreshInfo is called with bPlayIdle set.
    m_pInfoPanel->Stop();
    return 0;
}

void QorCareerCalendarSubmenu::Open()
{
    std::vector<Line> aLines(m_bHeadquarters ? 2 : 1);
    m_aRallies.clear();
    if (m_bHeadquarters) {
        Line& championship = aLines[0];
        championship.m_sTitle = QorMenuText("QOR_RALLY");
        championship.m_pChangeCallback =
            QorMakeGuardedCallback(m_pLife, &QorCareerCalendarSubmenu::FillSpecialsAndRefresh, this);
        championship.m_sAnimationName = "course_championnat";
        championship.m_sElementName = "Championnat";
        const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
        const TeamData* pTeam = g_pQorCareerManager ? g_pQorCareerManager->GetPlayerTeam() : nullptr;
        if (pRaces && pTeam) {
            const auto& rallies = pRaces->GetRallyFactory();
            // A team of the QOR category in career mode sees all rallies; in other cases only
            // those its team takes part in are listed. The index i is the position in the factory,
            // so it must not be replaced by a count of listed rallies.
            const bool bWholeChampionship =
                pRaces->GetGameMode() == QorGameMode::MODE_CAREER && pTeam->m_eCategory == QorChampionships::QOR;
            for (uint32_t i = 0; i < rallies.GetCount(); ++i) {
                const RallyData* pRally = rallies.GetElementAt(i);
                if (!pRally || !(bWholeChampionship || TeamData::TakesPartInRally(static_cast<int>(i), *pTeam)))
                    continue;
                // Both lists grow together and skip the same rallies. Adding to one alone would
                // make a choice show the wrong rally.
                m_aRallies.push_back(pRally);
                championship.m_aChoices.push_back(
                    MakeChoice(u"", Format(kRallySkinsetFormat, Identifier(*pRally)), "Rendu", CHOICE_PLAIN));
            }
        }
    }
    Line& specials = aLines[static_cast<size_t>(GetSpecialsLine())];
    specials.m_sTitle = QorMenuText("QOR_SPECIALSTAGE");
    specials.m_pChangeCallback = QorMakeGuardedCallback(m_pLife, &QorCareerCalendarSubmenu::RefreshInfoQuiet, this);
    specials.m_sAnimationName = "course_speciale";
    specials.m_sElementName = "Speciale";

    SetLines(aLines, 0);
    QorNavigationSubmenu::Open();

    // Looks for the current rally among those listed. If the team does not take part in it, the
    // selection stays as it was.
    if (m_bHeadquarters && g_pQorCareerManager) {
        const RallyData* pCurrent = g_pQorCareerManager->GetCurrentRally();
        for (size_t i = 0; i < m_aRallies.size(); ++i)
            if (m_aRallies[i] == pCurrent) {
                m_aLines[0].m_iSelectedChoice = static_cast<int>(i);
                RefreshItem(0);
                break;
            }
    }
    // Has to come after the selection above, because GetShownRally reads the rally line to decide
    // whose stages are listed. It also fills the panel for the first time.
    FillSpecials();
}

const RallyData* QorCareerCalendarSubmenu::GetShownRally() const
{
    if (!m_bHeadquarters)
        return g_pQorCareerManager ? g_pQorCareerManager->GetCurrentRally() : nullptr;
    const Line* pLine = GetLine(0);
    if (!pLine || pLine->m_iSelectedChoice < 0 || static_cast<size_t>(pLine->m_iSelectedChoice) >= m_aRallies.size())
        return nullptr;
    return m_aRallies[static_cast<size_t>(pLine->m_iSelectedChoice)];
}

void QorCareerCalendarSubmenu::FillSpecials()
{
    Line* pLine = GetLine(GetSpecialsLine());
    if (!pLine)
        return;
    // The selection goes back to the first stage, since the new rally may have fewer stages than
    // the old index needs.
    pLine->m_aChoices.clear();
    pLine->m_iSelectedChoice = 0;
    const RallyData* pRally = GetShownRally();
    const QorCareerData* pRecord = Record();
    const bool bCurrentRally = pRally && g_pQorCareerManager && pRally == g_pQorCareerManager->GetCurrentRally();
    if (pRally) {
        const int iCount = static_cast<int>(pRally->m_aPlaylist.size());
        for (int n = 1; n <= iCount; ++n) {
            // The last stage has its own text key whatever its number. Three stages give
            // RALLY_SS01_LONG, RALLY_SS02_LONG and RALLY_PW_LONG, while the pictures simply run
            // from Speciale_1 to Speciale_3.
            const std::string sKey = n == iCount ? std::string("RALLY_PW_LONG") : Format("RALLY_SS%02d_LONG", n);
            Choice choice = MakeChoice(QorMenuText(sKey.c_str()), kSpecialButtons, Format("Speciale_%d", n), CHOICE_PLAIN);
            choice.m_iValue = pRally->m_aPlaylist[static_cast<size_t>(n - 1)].m_iIndex;
            pLine->m_aChoices.push_back(choice);
            // The record counts from 0 and n from 1: a current special of 2 selects the third
            // choice. For any other rally the first stage stays selected, as the record's number
            // does not apply there.
            if (bCurrentRally && pRecord && n - 1 == pRecord->m_uCurrentSpecial)
                pLine->m_iSelectedChoice = n - 1;
        }
    }
    RefreshItem(GetSpecialsLine());
    RefreshInfo(true);
}

// The result is both an animation label of the panel and a key for FillItinerary, which tests its
// first letter. With the current rally at position 4, position 6 is "later" and position 2 is
// "done". Without a record, or for a rally not found (-1), the answer is "done".
const char* QorCareerCalendarSubmenu::GetRallyState(const RallyData& rally)
{
    if (g_pQorCareerManager && &rally == g_pQorCareerManager->GetCurrentRally())
        return "current";
    const QorCareerData* pRecord = Record();
    const int iPosition = PositionOf(rally);
    return pRecord && iPosition > static_cast<int>(pRecord->m_uCurrentRally) ? "later" : "done";
}

// With bPlayIdle set the day layouts are chosen again and the panel's animation restarts, as
// needed for another rally. Without it only the contents change, so stepping through the stages
// does not replay the animation.
void QorCareerCalendarSubmenu::RefreshInfo(bool bPlayIdle)
{
    if (!m_pInfoPanel)
        return;
    HudNode* pPanel = m_pInfoPanel.Get();
    const RallyData* pRally = GetShownRally();
    if (!pRally) {
        // No rally to show (no player team, no listed rally): the panel stays empty.
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerCalendarSubmenu::RefreshInfo: no rally to show");
        return;
    }
    const Line* pLine = GetLine(GetSpecialsLine());
    // Without a valid choice, entry and stage are null: the rally's name, date, flag and itinerary
    // are still filled, and only the stage details are left as they were.
    const int iChoice = pLine ? pLine->m_iSelectedChoice : -1;
    const SpecialPlaylistEntry* pEntry = iChoice >= 0 && static_cast<size_t>(iChoice) < pRally->m_aPlaylist.size()
                                             ? &pRally->m_aPlaylist[static_cast<size_t>(iChoice)]
                                             : nullptr;
    const SpecialData* pSpecial = pEntry ? pRally->GetSpecialData(pEntry->m_iSpecialId) : nullptr;

    PanelPlay(pPanel, "Reminder", GetRallyState(*pRally));
    PanelText(pPanel, "TXT_Rally_Name", pRally->m_iNameId);
    PanelText(pPanel, "TXT_Rally_Date", pRally->m_iDate);
    PanelSkin(pPanel, "Rally_Drapeau", kFlags, Identifier(*pRally));

    PanelPlay(pPanel, "Items", "idle");
    if (pSpecial) {
        // Map pictures count from 1, so a load id of 0 shows GCarte_1.
        PanelSkin(pPanel, "Items.Map", Format(kRallySkinsetFormat, Identifier(*pRally)),
                  Format("GCarte_%d", pSpecial->m_iSelectiveLoadId + 1));
        PanelText(pPanel, "Items.TXT_SS_Name", pSpecial->m_iNameId);
        PanelText(pPanel, "Items.TXT_Length_Sys", kLocKilometres);
        PanelText(pPanel, "Items.TXT_Length_Titre", kLocLengthTitle);
        PanelText(pPanel, "Items.TXT_Length_Val", QorStageLengthText(pSpecial->m_fLength));
        if (FlashRenderer* pChart = m_pInfoPanel->GetSymbol("Items.Surface"))
            QorStageChart::FillSurfaceInformations(nullptr, pChart, *pSpecial, nullptr);
        else
            QMU_LOG(Core::LOG_WARNING, 0, "QorCareerCalendarSubmenu: no surface chart \"Items.Surface\"");
    }

    // Formatting halves the percent signs, so the legend receives the button mark as %%Cancel%%
    // followed by the text.
    SetButtonLegend(WSprintf(u"%%%%Cancel%%%% %ls", QorMenuText("GUI_BACK").c_str()));
    // Passing -1 means that no stage is marked as selected.
    FillItinerary(*pRally, pPanel, pEntry ? pEntry->m_iIndex : -1, bPlayIdle);
    if (m_pOwner)
        m_pOwner->RefreshButtonLegend();
    if (bPlayIdle)
        m_pInfoPanel->AutoPlay("idle");
}

// Spreads the playlist over the days with one running index that is not reset between days, so the
// playlist has to be in day order. With days of 3, 4 and 2 stages, Day_2.SS_1 shows playlist entry
// 3.
void QorCareerCalendarSubmenu::FillItinerary(const RallyData& rally, HudNode* pNode, int iChosenEntry,
                                             bool bSetDayLayouts)
{
    if (!pNode)
        return;
    const char* pRallyState = GetRallyState(rally);
    // Relies on the three state names starting with different letters; renaming one in
    // GetRallyState must keep this in step.
    const bool bCurrent = pRallyState[0] == 'c';
    const bool bLater = pRallyState[0] == 'l';
    const QorCareerData* pRecord = Record();
    const int iCurrentSpecial = pRecord ? pRecord->m_uCurrentSpecial : 0;
    const size_t uLast = rally.m_aPlaylist.size();
    size_t uEntry = 0;
    for (int d = 1; d <= kDayCount; ++d) {
        const int iDaySpecials = static_cast<int>(rally.m_aSpecialsByDay[d - 1].size());
        // The layout label carries the number of stages, for example SS_3. It depends only on the
        // rally, so a change of stage can leave it alone.
        if (bSetDayLayouts)
            PanelPlay(pNode, Format("Day_%d", d), Format("SS_%d", iDaySpecials));
        for (int k = 1; k <= iDaySpecials && uEntry < uLast; ++k, ++uEntry) {
            // a day list longer than the playlist ends the itinerary: nothing past the list is read
            const SpecialPlaylistEntry& entry = rally.m_aPlaylist[uEntry];
            const std::string sSlot = Format("Day_%d.SS_%d", d, k);
            // The last entry is recognised by its place in the playlist, the number of the others
            // comes from the entry's own index plus one.
            const std::string sKey =
                uEntry + 1 == uLast ? std::string("RALLY_PW_SHORT") : Format("RALLY_SS%02d_SHORT", entry.m_iIndex + 1);
            PanelText(pNode, sSlot + ".TXT_SS", QorMenuText(sKey.c_str()));
            std::string sState = "done";
            // In the current rally with current special 2, entries 0 and 1 are "done", 2 is "next"
            // and 3 onward are "normal". A later rally is "normal" throughout, a past one "done".
            if (bCurrent)
                sState = entry.m_iIndex < iCurrentSpecial ? "done" : entry.m_iIndex == iCurrentSpecial ? "next" : "normal";
            else if (bLater)
                sState = "normal";
            // The suffix is added to whichever state was found, giving labels such as
            // next_selected, so the scene needs a selected form of each state.
            if (entry.m_iIndex == iChosenEntry)
                sState += "_selected";
            PanelPlay(pNode, sSlot, sState);
        }
    }
}

// The base class fills the cell first, then the rally line gets its flag. bPrevious picks the
// cell's other content branch: ContenuP.Championnat_Drapeau instead of
// Contenu.Championnat_Drapeau.
void QorCareerCalendarSubmenu::FillItem(HudNode* pCell, int iIndex, bool bPrevious)
{
    QorPagedSubmenu::FillItem(pCell, iIndex, bPrevious);
    if (!m_bHeadquarters || iIndex != 0 || !pCell)
        return;
    const Line* pLine = GetLine(0);
    const int iChoice = pLine ? pLine->m_iSelectedChoice : -1;
    // The index is checked against m_aRallies and not against the line's choices, because the flag
    // is read from there.
    if (iChoice < 0 || static_cast<size_t>(iChoice) >= m_aRallies.size())
        return;
    const std::string sPath = std::string(bPrevious ? "ContenuP." : "Contenu.") + pLine->m_sElementName + "_Drapeau";
    if (!pCell->GetChild(sPath.c_str()))
        return; // the shared list scenes have the flag only in the championship cells
    pCell->ClearDummy(sPath.c_str());
    pCell->AddSkin(sPath.c_str(), kRallyFlags, Identifier(*m_aRallies[static_cast<size_t>(iChoice)]),
                   Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
}

// The panel is not a child of the page, so closing the page does not end it; its own closing
// animation is started here first.
void QorCareerCalendarSubmenu::Close(CallbackPtr pCallback)
{
    if (m_pInfoPanel)
        m_pInfoPanel->SmoothStop("idle_start");
    QorPagedSubmenu::Close(pCallback);
}
