// The podium screens at the end of a rally and of a season of the career and season modes:
// the HUD root plays "podium" with the rally's plates or the season's row of rally plates, a
// title, the player's place and a place animation.
#include "game/hud/QorHUD.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

#include <cstdio>
#include <string>

using namespace Brenmor;
using Graphics::FlashRenderer;

namespace {

// Both plate patterns take exactly one %s, the rally's name, which PlatePath fills in.
constexpr const char* kRallyPlatePath = "DATA:/GUI_QOR5/TEXTURES/INGAME/RALLIES/%s.PTX";
constexpr const char* kSmallRallyPlatePath = "DATA:/GUI_QOR5/TEXTURES/INGAME/RALLIES/%s_XS.PTX";
constexpr const char* kStripePath = "DATA:/ENGINE/TEXTURES/WHITE.PTX";
constexpr float kScrollSpeed = 100.f;     // HUD units per second, 1920 x 1080 reference
constexpr float kReferenceWidth = 1920.f; // HUD units
constexpr float kSeasonRowHeight = 10.f;  // HUD units

// A rally named FOO gives ".../RALLIES/FOO_XS.PTX" with the small pattern. A result longer than
// 255 characters is cut off by snprintf, and the texture would then be looked up under the
// shortened path.
std::string PlatePath(const char* pPattern, const RallyData& rally)
{
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), pPattern, rally.GetName().c_str());
    return acPath;
}

// A texture panel placed in the dummy of the node (centred); false when the texture is missing.
bool AddTexture(Graphics::HudNode& node, const char* pDummy, const std::string& sPath)
{
    StrongPtr<Graphics::HudPanel> pPanel =
        Graphics::CreateTexture(sPath.c_str(), Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    if (!pPanel)
        return false;
    pPanel->SetName(pDummy);
    // Tries the dummy first and falls back to the node itself, so a scene without that dummy still
    // gets the panel. Both calls report success as 0. The podium screens ignore the result: a
    // missing plate does not stop the screen.
    return node.AddSubNode(pDummy, pPanel.Get()) == 0 || node.AddNode(pPanel.Get()) == 0;
}

// The place animation of a 0-based place.
const char* PlaceLabel(int iPlace)
{
    switch (iPlace) {
    case 0:
        return "place_first";
    case 1:
        return "place_second";
    case 2:
        return "place_third";
    default:
        return "place_others";
    }
}

// Null for a category without a name, which includes the 3 that ShowSeasonPodium uses when there
// is no team; the caller then puts an empty name in the title.
const char* CategoryNameKey(int eCategory)
{
    switch (eCategory) {
    case 0:
        return "CATEGORIES_LONG_QOR1";
    case 1:
        return "CATEGORIES_LONG_QOR2";
    case 2:
        return "CATEGORIES_LONG_JQOR";
    default:
        return nullptr;
    }
}

// A null rally gives an empty string, so ShowRallyPodium can pass the current rally straight in
// without a test of its own.
std::u16string RallyName(const RallyData* pRally)
{
    return pRally ? Core::LocaleManager::GetInstance()->GetString16(pRally->m_iNameId) : std::u16string();
}

// Places are counted from 0 in the code and from 1 on screen: place 0 reads "1".
std::u16string PlaceText(int iPlace) { return Core::Utf8ToWide(std::to_string(iPlace + 1)); }

} // namespace

// Attaches the HUD root to the GUI and starts its "podium" label. A non-null result guarantees
// that m_pHudRoot exists, and both podium screens and PlayPodiumPlace use it without testing
// again.
QorHUD* QorHUD::StartPodium()
{
    // The cast gives null when there is no HUD or when the current one is of another class.
    QorHUD* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    if (!pHud || !pHud->m_pHudRoot)
        return nullptr;
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
        pGui->GetHudRootNode()->AddNode(pHud->m_pHudRoot.Get());
    pHud->m_pHudRoot->AutoPlay("podium");
    return pHud;
}

// Takes a 0-based place: 0 shows "1" with "place_first", 5 shows "6" with "place_others". Call it
// only after StartPodium has succeeded, as m_pHudRoot is not tested here.
void QorHUD::PlayPodiumPlace(int iPlace)
{
    FlashRenderer* pPodium = m_pHudRoot->GetSymbol("Element_Podium");
    if (!pPodium)
        return; // the title stays; only the place animation is missing
    pPodium->PlayThenStop("idle_start", "idle_end");
    pPodium->FillSublabel("TXT_Place", PlaceText(iPlace).c_str());
    pPodium->AutoPlay(PlaceLabel(iPlace), nullptr, true);
}

void QorHUD::ShowRallyPodium()
{
    // Runs before the record and manager are tested, so the root is already attached and playing
    // "podium" if one of them is missing and the method returns.
    QorHUD* pHud = StartPodium();
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pHud || !pRecord || !pManager)
        return;
    // The rally just finished, not the current one: GetCurrentRally supplies the name of the next
    // rally in the title below.
    const RallyData* pRally = g_pQorCareerManager->GetLastPlayedRally();
    if (!pRally) {
        QMU_LOG(Core::LOG_WARNING, 0, "QorHUD::ShowRallyPodium : no rally played");
        return;
    }
    Graphics::HudNode& root = *pHud->m_pHudRoot;
    for (const char* pDummy : {"PlatesL", "PlatesR"}) {
        // Takes away the plate of an earlier podium, which would otherwise stay in the dummy
        // together with the new one.
        root.ClearDummy(pDummy);
        AddTexture(root, pDummy, PlatePath(kRallyPlatePath, *pRally));
    }

    // A morale of 49 picks the bad-morale texts, 50 the good ones.
    const bool bBadMorale = pRecord->m_Contract.m_uMorale < 50;
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    const std::u16string sRally = RallyName(pRally);
    std::u16string sTitle;
    // In the Podium state the title names both this rally and the next. In other states the
    // "_LAST" texts are used, which get only this rally's name; keep keys and arguments matched
    // when changing either.
    if (pRecord->m_uState == QorCareerData::Podium) {
        const std::u16string sNext = RallyName(g_pQorCareerManager->GetCurrentRally());
        sTitle = pLocale->PrintString16(bBadMorale ? "RALLY_END_BAD_MORAL" : "RALLY_END_GOOD_MORAL", sRally.c_str(),
                                        sNext.c_str());
    } else {
        sTitle = pLocale->PrintString16(bBadMorale ? "RALLY_END_BAD_MORAL_LAST" : "RALLY_END_GOOD_MORAL_LAST",
                                        sRally.c_str());
    }
    root.FillSublabel("TXT_Podium", sTitle.c_str());

    // The rally's position is stored by index, so the pointer is first turned into its place in
    // the manager's rally list.
    const int iRally = pManager->GetRallyFactory().IndexOfElement(pRally);
    pHud->PlayPodiumPlace(pRecord->GetPlayerRallyPosition(iRally));
}

void QorHUD::ShowSeasonPodium()
{
    QorHUD* pHud = StartPodium();
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pHud || !pRecord || !pManager)
        return;
    Graphics::HudNode& root = *pHud->m_pHudRoot;
    // The HUD root is shared with the rally podium, so that screen's plates have to go as well as
    // an old stripe.
    root.ClearDummy("PlatesL");
    root.ClearDummy("PlatesR");
    root.ClearDummy("Stripe");
    if (StrongPtr<Graphics::HudPanel> pStripe =
            Graphics::CreateTexture(kStripePath, Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER)) {
        pStripe->SetName("Stripe");
        // The texture is plain white, so the panel's colour alone decides what is seen: an opaque
        // black band.
        pStripe->SetColor(Math::Color{0.f, 0.f, 0.f, 1.f});
        root.AddSubNode("Stripe", pStripe.Get());
    }

    // the season's row: one plate per rally the player's team drove, with its place
    const TeamData* pTeam = g_pQorCareerManager->GetPlayerTeam();
    Podium& podium = pHud->m_podium;
    // Becomes true once the stack exists and goes back to false if a plate cannot be created. The
    // row is then not attached at all, so a partly built season is not shown.
    bool bRowComplete = false;
    if (podium.pSeasonStack) {
        // The stack is kept between podiums, so the plates of the last one must be removed before
        // new ones are added.
        podium.pSeasonStack->RemoveAllChildren();
        bRowComplete = true;
        const bool bCareer = pManager->GetGameMode() == QorGameMode::MODE_CAREER;
        for (uint32_t i = 0; pTeam && i < pManager->GetRallyCount(); ++i) {
            const RallyData* pRally = pManager->GetRallyDataByIndex(static_cast<int>(i));
            // A rally counts when the team takes part in it; in career mode a team of category 0
            // gets a plate for each rally. Without a team the loop condition ends at once and the
            // row stays empty.
            if (!pRally ||
                !(TeamData::TakesPartInRally(static_cast<int>(i), *pTeam) || (bCareer && pTeam->m_eCategory == 0)))
                continue;
            Graphics::FlashRendererPtr pPlate(new FlashRenderer());
            FlashRenderer::Desc desc;
            desc.sName = pRally->GetName().c_str();
            desc.pResource = podium.pPlatesScene;
            if (!podium.pPlatesScene || pPlate->Create(desc) != 0) {
                bRowComplete = false;
                break;
            }
            AddTexture(*pPlate, "Plates_XS", PlatePath(kSmallRallyPlatePath, *pRally));
            pPlate->FillSublabel("TXT_Position",
                                 PlaceText(pRecord->GetPlayerRallyPosition(static_cast<int>(i))).c_str());
            podium.pSeasonStack->AddNode(pPlate.Get());
        }
    }
    // A row left out here has no parent from this call, and ScrollSeasonRallies skips a stack
    // without one.
    if (bRowComplete) {
        podium.pSeasonStack->SetPivots(9, 10);
        podium.pSeasonStack->Layout();
        root.AddSubNode("Stripe", podium.pSeasonStack.Get());
    }

    // title: the drivers' championship, then (QOR and QOR2) the manufacturers'
    const int eCategory = pTeam ? pTeam->m_eCategory : 3;
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    const char* pCategoryKey = CategoryNameKey(eCategory);
    const std::u16string sCategory = pCategoryKey ? pLocale->GetString16(pCategoryKey) : std::u16string();
    const int iChampionship = pRecord->GetPlayerChampionshipPosition();
    std::u16string sTitle;
    // Position 0 is the champion, 1 and 2 the rest of the podium. From fourth place on, sTitle
    // stays empty and the title can still consist of the manufacturers' part alone.
    if (iChampionship == 0)
        sTitle = pLocale->PrintString16("SEASON_END_CHAMPION_CATEGORY", sCategory.c_str());
    else if (iChampionship == 1 || iChampionship == 2)
        sTitle = pLocale->PrintString16("SEASON_END_PODIUM_CATEGORY", sCategory.c_str());
    if (eCategory == 0 || eCategory == 1) {
        const int iManufacturer = pRecord->GetPlayerManufacturerPosition();
        if (iManufacturer < 3) {
            // The row is chosen by place, the column by category: manufacturer place 2 in category
            // 1 gives row 1, column 1, "SEASON_END_PODIUM_TEAM". The category test above keeps the
            // column within the table.
            static const char* const kKeys[2][2] = {
                {"SEASON_END_CHAMPION_MANUFACTURER", "SEASON_END_CHAMPION_TEAM"},
                {"SEASON_END_PODIUM_MANUFACTURER", "SEASON_END_PODIUM_TEAM"},
            };
            // The blank line separates two parts, so it is added only when there is a drivers'
            // title to separate from.
            if (!sTitle.empty())
                sTitle += u"\n\n";
            sTitle += pLocale->PrintString16(kKeys[iManufacturer == 0 ? 0 : 1][eCategory], sCategory.c_str());
        }
    }
    root.FillSublabel("TXT_Podium", sTitle.c_str());
    pHud->PlayPodiumPlace(iChampionship);
}

// Detaches the row and the root but keeps both pointers, so StartPodium can attach the root again
// for the next podium. Either may be null.
void QorHUD::HidePodium()
{
    if (m_podium.pSeasonStack)
        m_podium.pSeasonStack->Unlink();
    if (m_pHudRoot)
        m_pHudRoot->Unlink();
}

// Moves the season's row to the left and starts it again once it has gone by. Meant to be called
// with the time since the last call, so the speed does not depend on the frame rate.
void QorHUD::ScrollSeasonRallies(float fDeltaSeconds)
{
    Graphics::HudStack* pStack = m_podium.pSeasonStack.Get();
    if (!pStack || !pStack->GetParent())
        return;
    Graphics::HudCoords position = pStack->GetPosition();
    position.vOffset.x -= kScrollSpeed * fDeltaSeconds;
    // Layout's result serves as the row's width. For a width of 1000 the limit is -1920 - 1000 =
    // -2920, reached after about 29 seconds at 100 units per second; the offset then returns to 0.
    if (position.vOffset.x < -kReferenceWidth - pStack->Layout())
        position.vOffset.x = 0.f;
    position.vOffset.y = kSeasonRowHeight;
    pStack->SetPosition(position);
}

// Prepares what ShowSeasonPodium needs: the small plates, an empty stack and the scene its plates
// are created from. A missing texture is skipped, while a failure of the stack or the scene is
// returned as a non-zero status.
int QorHUD::BuildPodium()
{
    // the small plates of every rally stay loaded with the HUD; a missing one is only not shown
    if (const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance) {
        for (uint32_t i = 0; i < pManager->GetRallyCount(); ++i) {
            const RallyData* pRally = pManager->GetRallyDataByIndex(static_cast<int>(i));
            Graphics::TexturePtr pTexture;
            // Holding the texture in aSmallPlates is what keeps it loaded; the local pointer ends
            // with each pass of the loop.
            if (pRally && Graphics::GetTextureManager()->Load(PlatePath(kSmallRallyPlatePath, *pRally).c_str(), pTexture) == 0)
                m_podium.aSmallPlates.push_back(pTexture);
        }
    }
    m_podium.pSeasonStack = new Graphics::HudStack();
    Graphics::HudStack::Desc desc;
    desc.sName = "SeasonRalliesStack";
    desc.eStackingPivot = 1;
    desc.fSpacing = 150.f;
    desc.eColorMode = 3;
    if (const int iStatus = m_podium.pSeasonStack->Create(desc))
        return iStatus;
    // If the scene is missing, pPlatesScene is what ShowSeasonPodium tests before it creates a
    // plate, and the season's row is left out.
    return Graphics::GetFlashResourceManager()->Load(kPlatesScenePath, m_podium.pPlatesScene);
}
