/*
 * Builds a statistics panel once, with its fixed titles, and rewrites its values from the game
 * engine's counters at each opening. Summarise first reduces the raw counters to two car indices,
 * two rally totals and two gauge frames; FillStatistics then writes these and the per-championship
 * counts into the panel by sublabel name. The panel is created and filled whether or not it is on
 * screen: OnSelectionChanged links it under the GUI manager's menu root for the statistics item
 * and unlinks it for the others. Create has to come first, since the other methods work on the
 * panel it makes.
 */
#include "game/menu/frontend/QorDriverProfileMenu.h"

#include "game/app/QorGameEngine.h"
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorSetupCareerPlayer.h"
#include "game/profile/QorPlayerStats.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/WString.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;

namespace {

// Stands in for power, weight and wheel drive when there is no car to describe.
constexpr char16_t kNoValue[] = u"-";

// The counters are unsigned but the format takes a signed int, hence the cast.
std::u16string Number(uint32_t uValue) { return Brenmor::WSprintf(u"%d", static_cast<int>(uValue)); }

// The index whose count is strictly the largest, the lowest index among equals; -1 while
// every count is 0 (no car raced or won with yet), so that the first car of the factory is
// a car like the others.
int IndexOfLargest(const QorPlayerStats& stats, uint32_t uFirst)
{
    int iBest = -1;
    uint32_t uBest = 0;
    // The strict comparison settles both rules: with counts 0, 4, 7, 7 the best moves to index 1,
    // then to 2, and stays there because 7 is not greater than 7.
    for (uint32_t i = 0; i < QorPlayerStats::kCarCount; ++i)
        if (stats.GetCounter(uFirst + i) > uBest) {
            uBest = stats.GetCounter(uFirst + i);
            iBest = static_cast<int>(i);
        }
    return iBest;
}

// Counting each flag as 0 or 1 keeps the total within kRallyCount, which in turn keeps the gauge
// frames worked out from it in range.
uint32_t SumOfFlags(const QorPlayerStats& stats, uint32_t uFirst)
{
    uint32_t uSum = 0;
    for (uint32_t i = 0; i < QorPlayerStats::kRallyCount; ++i)
        uSum += stats.GetCounter(uFirst + i) != 0 ? 1u : 0u; // a damaged flag counts once
    return uSum;
}

// A path that finds no node and a node that is not a flash renderer both give null in the cast,
// and the gauge is then left as it is.
void GaugeFrame(FlashRenderer* pPanel, const char* pPath, int iFrame)
{
    if (auto* pGauge = dynamic_cast<FlashRenderer*>(pPanel->GetChild(pPath)))
        pGauge->GotoFrame(iFrame);
}

} // namespace

// Works from the statistics alone and touches neither the panel nor the engine, so it can be
// called without a menu.
QorDriverProfileMenu::Summary QorDriverProfileMenu::Summarise(const QorPlayerStats& stats)
{
    Summary summary;
    summary.iFavouriteCar = IndexOfLargest(stats, QorPlayerStats::kCarStarts);
    summary.iMostWinningCar = IndexOfLargest(stats, QorPlayerStats::kCarWins);
    summary.uRalliesCompleted = SumOfFlags(stats, QorPlayerStats::kRallyCompleted);
    summary.uRalliesWon = SumOfFlags(stats, QorPlayerStats::kRallyWon);
    // Multiplying before dividing keeps the integer percentage from collapsing to 0. With 13
    // rallies, 5 completed give 500 / 13 = 38, so frame 40; none gives frame 2 and all 13 give
    // frame 102.
    summary.iCompletionFrame = static_cast<int>(summary.uRalliesCompleted * 100u / QorPlayerStats::kRallyCount + 2u);
    summary.iVictoryFrame = static_cast<int>(summary.uRalliesWon * 100u / QorPlayerStats::kRallyCount + 2u);
    return summary;
}

QorDriverProfileMenu::QorDriverProfileMenu() = default;

QorDriverProfileMenu::~QorDriverProfileMenu()
{
    // The panel hangs under the GUI manager's root, not under this menu, so it has to be taken out
    // of that tree here.
    if (m_pStatistics)
        m_pStatistics->Unlink();
}

int QorDriverProfileMenu::Create(const char* pTableName, const char* pLuaFile)
{
    m_pStatistics = Brenmor::Graphics::FlashRendererPtr(new FlashRenderer());
    QorFlashNodeDesc desc;
    desc.sName = "PlayerStatistics";
    desc.fColorFactor = 1.f;
    desc.eAnchor = 0;
    desc.ePivot = 0;
    // A failure here or in the panel's Create returns before the navigation menu is set up, so the
    // caller gets the panel's status.
    if (const int iStatus = Brenmor::Graphics::GetFlashResourceManager()->Load(kStatsScene, desc.pResource))
        return iStatus;
    if (const int iStatus = m_pStatistics->Create(desc))
        return iStatus;

    struct Title {
        const char* pSublabel;
        const char* pText;
    };
    // These titles do not depend on the player, so they are written once; FillStatistics writes
    // the values beside them.
    static const Title kTitles[] = {
        {"TXT_CarPlay_Titre", "MENU_DRIVER_PROFILE_CARPLAY"},
        {"TXT_CarPlay_Chevaux_Titre", "CARWORDS_HORSEPOWER"},
        {"TXT_CarVict_Chevaux_Titre", "CARWORDS_HORSEPOWER"},
        {"TXT_CarPlay_Poids_Titre", "CARWORDS_WEIGHT"},
        {"TXT_CarVict_Poids_Titre", "CARWORDS_WEIGHT"},
        {"TXT_CarPlay_RoueMotrice_Titre", "CARWORDS_WHEELDRIVE"},
        {"TXT_CarVict_RoueMotrice_Titre", "CARWORDS_WHEELDRIVE"},
        {"TXT_CarVict_Titre", "MENU_DRIVER_PROFILE_CARVICT"},
        {"TXT_NbPod_Titre", "MENU_DRIVER_PROFILE_PODIUMTITLE"},
        {"TXT_NbVict_Titre", "MENU_DRIVER_PROFILE_VICTORYTITLE"},
        {"TXT_NbPod_QOR1_Titre", "CATEGORIES_SHORT_QOR1"},
        {"TXT_NbVict_QOR1_Titre", "CATEGORIES_SHORT_QOR1"},
        {"TXT_NbPod_QOR2_Titre", "CATEGORIES_SHORT_QOR2"},
        {"TXT_NbVict_QOR2_Titre", "CATEGORIES_SHORT_QOR2"},
        {"TXT_NbPod_JQOR_Titre", "CATEGORIES_SHORT_JQOR"},
        {"TXT_NbVict_JQOR_Titre", "CATEGORIES_SHORT_JQOR"},
        {"TXT_Ratio_Titre", "MENU_DRIVER_PROFILE_RATIO"},
        {"TXT_Ration_Rly_Prct_Titre", "MENU_DRIVER_PROFILE_RATIORALLY"},
        {"TXT_Ratio_Vict_Prct_Titre", "MENU_DRIVER_PROFILE_RATIOVICTORY"},
        {"TXT_SS_Titre", "MENU_DRIVER_PROFILE_SS"},
        {"TXT_Starts_Titre", "MENU_DRIVER_PROFILE_STARTED"},
    };
    for (const Title& title : kTitles)
        m_pStatistics->FillSublabel(title.pSublabel, QorMenuTextId(title.pText));

    // Set before the navigation menu's Create, which reads the declaration.
    SetActionTables({"QorMainMenu"});
    return QorNavigationMenu::Create(pTableName, pLuaFile);
}

void QorDriverProfileMenu::Open()
{
    QorNavigationMenu::Open();
    // Filling at each opening picks up counters that changed since the last visit.
    FillStatistics();
}

void QorDriverProfileMenu::Close()
{
    if (m_pStatistics)
        m_pStatistics->Unlink();
    // The preview belongs to another menu that this one merely points to, so it is stopped here
    // but not released.
    if (m_pDriverCreation)
        m_pDriverCreation->StopIdle();
    QorNavigationMenu::Close();
}

void QorDriverProfileMenu::FillCar(const char* pPrefix, int iCarIndex)
{
    // The prefix selects one of the panel's two car blocks: "CarPlay" leads to "CarPlay_Voitures"
    // and "TXT_CarPlay_Name", "CarVict" to the same names for the other block.
    const std::string sPrefix(pPrefix);
    const std::string sDummy = sPrefix + "_Voitures";
    const std::string sPower = "TXT_" + sPrefix + "_Chevaux_Info";
    const std::string sName = "TXT_" + sPrefix + "_Name";
    const std::string sWeight = "TXT_" + sPrefix + "_Poids_Info";
    const std::string sWheels = "TXT_" + sPrefix + "_RoueMotrice_Info";

    // Cleared before the car is looked up, so the previous picture also goes when no car replaces
    // it.
    m_pStatistics->ClearDummy(sDummy.c_str());
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // The sign is tested before the cast, because -1 as an unsigned index would become 4294967295.
    // A missing race manager and an unknown car end in the same "no car" branch.
    const CarData* pCar = pRaces && iCarIndex >= 0
                              ? pRaces->GetCarFactory().GetElementAt(static_cast<uint32_t>(iCarIndex))
                              : nullptr;
    if (!pCar) {
        // -1 stands for "no car yet": a new profile has every count at 0
        m_pStatistics->FillSublabel(sPower.c_str(), kNoValue);
        m_pStatistics->FillSublabel(sWeight.c_str(), kNoValue);
        m_pStatistics->FillSublabel(sWheels.c_str(), kNoValue);
        m_pStatistics->FillSublabel(sName.c_str(), u"");
        return;
    }
    m_pStatistics->AddSkin(sDummy.c_str(), kCarSkinset, pCar->m_sSkin.c_str(), Brenmor::Graphics::HC_HUDCOORDS_1,
                           Brenmor::Graphics::PIVOT_CENTER, Brenmor::Graphics::PIVOT_CENTER);
    m_pStatistics->FillSublabel(sPower.c_str(), Brenmor::WSprintf(u"%d", pCar->m_iHorsePower).c_str());
    m_pStatistics->FillSublabel(sName.c_str(), pCar->m_iNameId);
    // The unit follows the number directly: a weight of 1230 with the unit text "kg" reads
    // "1230kg".
    m_pStatistics->FillSublabel(
        sWeight.c_str(),
        Brenmor::WSprintf(u"%d%ls", pCar->m_iWeight, QorMenuText("CARWORDS_KILOGRAMS_SHORT").c_str()).c_str());
    m_pStatistics->FillSublabel(sWheels.c_str(), Brenmor::WSprintf(u"%d", pCar->m_iWheelDrive).c_str());
}

void QorDriverProfileMenu::FillStatistics()
{
    if (!m_pStatistics || !g_pQorGameEngine)
        return;
    const QorPlayerStats& stats = g_pQorGameEngine->GetPlayerStats();
    const Summary summary = Summarise(stats);
    FillCar("CarPlay", summary.iFavouriteCar);
    FillCar("CarVict", summary.iMostWinningCar);

    // The order must match the championship indices the statistics use, since the position picks
    // the counter and the name picks the label: index 2 fills "TXT_NbPod_JQOR".
    static const char* const kChampionships[QorPlayerStats::kChampionshipCount] = {"QOR1", "QOR2", "JQOR"};
    for (int i = 0; i < static_cast<int>(QorPlayerStats::kChampionshipCount); ++i) {
        const std::string sPodiums = std::string("TXT_NbPod_") + kChampionships[i];
        const std::string sWins = std::string("TXT_NbVict_") + kChampionships[i];
        m_pStatistics->FillSublabel(sPodiums.c_str(), Number(stats.GetStagePodiums(i)).c_str());
        m_pStatistics->FillSublabel(sWins.c_str(), Number(stats.GetStageWins(i)).c_str());
    }
    // The texts show plain rally counts while the gauges below show percentages: 5 completed
    // rallies read "5" beside a gauge on frame 40.
    m_pStatistics->FillSublabel("TXT_Ratio_Rly_Prct", Number(summary.uRalliesCompleted).c_str());
    m_pStatistics->FillSublabel("TXT_Ratio_Vict_Prct", Number(summary.uRalliesWon).c_str());
    m_pStatistics->FillSublabel("TXT_SS", Number(stats.GetCounter(QorPlayerStats::kSpecialStages)).c_str());
    m_pStatistics->FillSublabel("TXT_Starts", Number(stats.GetCounter(QorPlayerStats::kStarts)).c_str());
    GaugeFrame(m_pStatistics.Get(), "Prct_Circ.Jauge_Circ_L", summary.iVictoryFrame);
    GaugeFrame(m_pStatistics.Get(), "Prct_Circ.Jauge_Circ_M", summary.iCompletionFrame);
}

void QorDriverProfileMenu::OnSelectionChanged()
{
    // Unlinking first, whatever the new item, removes the panel when the statistics item is left
    // and avoids linking it twice when the item is selected again.
    if (m_pStatistics)
        m_pStatistics->Unlink();
    // Four percent signs in the format leave two in the result, so the legend holds "%%Cancel%%"
    // as its input marker.
    m_sLegend = Brenmor::WSprintf(u"%%%%Cancel%%%% %ls   %%%%Validate%%%% %ls", QorMenuText("GUI_BACK").c_str(),
                                  QorMenuText("GUI_VALIDATE").c_str());
    const QorNavigationMenuItem* pItem = GetItem(m_iSelected);
    // Testing for a title of at least 0 keeps an item without a title from matching a text id that
    // could not be resolved either.
    if (pItem && pItem->m_iTitle >= 0 && pItem->m_iTitle == QorMenuTextId(kStatisticsItem)) {
        m_sLegend = Brenmor::WSprintf(u"%%%%Cancel%%%% %ls", QorMenuText("GUI_BACK").c_str());
        QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        if (HudNode* pRoot = pGui ? pGui->GetMenuRootNode() : nullptr; pRoot && m_pStatistics)
            pRoot->AddNode(m_pStatistics.Get());
    }
    // The profile-management item previews the career driver's identity; any other item
    // leaves the preview stopped.
    if (m_pDriverCreation) {
        m_pDriverCreation->StopIdle();
        if (pItem && pItem->m_iTitle >= 0 && pItem->m_iTitle == QorMenuTextId(kProfileManagementItem))
            m_pDriverCreation->RestartIdle();
    }
    // Comes last because the branches above decide which legend text is shown.
    RefreshButtonLegend();
}
