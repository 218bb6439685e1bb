// The standings panel's life cycle: scene, resources, opening, bindings and the views the
// owners ask for.
#include "game/career/QorRankingPanel.h"

#include <algorithm>
#include <cstdio>

#include "game/career/QorRankingPanelHelpers.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "platform/core/Log.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"

using namespace QorRankingPanelDetail;

namespace {

// The rallies whose pictures the panel shows, by country name.
constexpr const char* kRallyPictures[] = {"AR", "AU", "DE", "ES", "FI", "FR", "GB",
                                          "IT", "MC", "MX", "PL", "PT", "SE"};
// Where the career's and the weekly challenge's panel sits: a little lower than the stage's.
constexpr Brenmor::Graphics::HudCoords kCareerPosition{0.f, 0.f, 0.f, 0.02f};

// The format must hold exactly one %s, filled by pText: kRallyTextureFormat with "FI" gives
// "DATA:/GUI_QOR5/TEXTURES/MENUS/RALLIES/FI.PTX". A result longer than 255 characters is cut
// short, so the path would then name another file.
std::string Format(const char* pFormat, const char* pText)
{
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), pFormat, pText);
    return acPath;
}

// Works for textures, skinsets and flash scenes alike, because each manager's Load takes a path,
// fills a pointer and gives 0 on success. The reference added to the list is what keeps the
// resource loaded for the panel; a null manager adds nothing.
template <class Manager, class Ptr>
void Keep(Manager* pManager, const std::string& sPath, std::vector<Ptr>& list)
{
    Ptr pResource;
    // a resource that fails to load is left out; its pictures stay empty
    if (pManager && pManager->Load(sPath.c_str(), pResource) == 0 && pResource)
        list.push_back(pResource);
}

} // namespace

QorRankingPanel::~QorRankingPanel()
{
    // The scene may still hang under the menu root, so it is taken out of the tree before the
    // panel drops its reference. It goes before the lists below, so that the resources outlast it.
    if (m_pScene)
        m_pScene->Unlink();
    m_pScene.Reset();
    m_aTextures.clear();
    m_aScenes.clear();
    m_aSkinsets.clear();
}

// The owner kind decides which special maps are loaded, so m_iContext has to be set before Create
// gets here.
void QorRankingPanel::LoadResources()
{
    using namespace Brenmor::Graphics;
    Keep(GetFlashResourceManager(), kCellScenePath, m_aScenes);
    // When the list starts empty, its last entry at this point can only be the cell scene. This
    // has to stay ahead of the surface legend, which joins the same list at the end.
    if (!m_aScenes.empty())
        m_pCellResource = m_aScenes.back();
    Keep(GetSkinsetManager(), kFlagSkinset, m_aSkinsets);
    Keep(GetSkinsetManager(), kMakerSkinset, m_aSkinsets);
    // A picture that fails to load leaves no gap, so an index in m_aTextures does not match the
    // index in kRallyPictures.
    for (const char* pRally : kRallyPictures)
        Keep(GetTextureManager(), Format(kRallyTextureFormat, pRally), m_aTextures);
    // The map is chosen by the value m_iRally has during Create, so an end-of-stage owner sets the
    // rally beforehand; without a valid rally no map is loaded.
    if (m_iContext == kContextDefault) {
        // the end of a stage only ever shows the rally being driven
        if (const RallyData* pRally = RallyAt(m_iRally))
            Keep(GetSkinsetManager(), Format(kSpecialMapFormat, QorNationality(pRally->m_eCountry).GetName()),
                 m_aSkinsets);
    } else {
        for (int i = 0; i < RallyCount(); ++i)
            if (const RallyData* pRally = RallyAt(i))
                Keep(GetSkinsetManager(), Format(kSpecialMapFormat, QorNationality(pRally->m_eCountry).GetName()),
                     m_aSkinsets);
    }
    Keep(GetFlashResourceManager(), kSurfaceLegendPath, m_aScenes);
}

// The scene is built in a local pointer and becomes m_pScene only once its creation succeeded, so
// the member never holds a half-made scene.
int QorRankingPanel::Create()
{
    using namespace Brenmor::Graphics;
    if (m_pScene) {
        // created again (a menu preloading twice): the first scene leaves the screen
        m_pScene->Unlink();
        m_pScene.Reset();
        // The tabs are plain pointers into the scene just released, so they must be cleared
        // together with it.
        m_pFirstTab = m_pSecondTab = nullptr;
        m_aTextures.clear();
        m_aScenes.clear();
        m_aSkinsets.clear();
        m_pCellResource.Reset();
    }
    FlashRenderer::Desc desc;
    desc.sName = "RankingPanel";
    // The result of Load is not read; an empty pResource below is what marks the failure.
    GetFlashResourceManager()->Load(kScenePath, desc.pResource);
    Brenmor::StrongPtr<FlashRenderer> pScene(new FlashRenderer());
    if (!desc.pResource || pScene->Create(desc) != 0)
        pScene.Reset();
    // Runs before the failure return, so the shared resources are kept even when the scene could
    // not be made.
    LoadResources();
    if (!pScene) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRankingPanel::Create", "Cannot create the scene %s", kScenePath);
        return 0x10000;
    }
    m_pScene = pScene;
    m_pScene->SetPivots(PIVOT_CENTER, PIVOT_CENTER);
    // Without a GUI manager or a root node the scene stays without a parent, and Open tries to
    // attach it again.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (HudNode* pRoot = pGui->GetMenuRootNode())
            pRoot->AddNode(m_pScene.Get());
    if (m_iContext == kContextCareer || m_iContext == kContextWeekly)
        m_pScene->SetPosition(kCareerPosition);
    m_pScene->Stop();
    if (auto* pLabel = dynamic_cast<HudTextLabel*>(m_pScene->GetChild("Infos_SS.TXT_SS")))
        pLabel->SetSingleLine(true);
    for (const char* pArrow : {"TXT_Ranking_InfoG", "TXT_Ranking_InfoD"})
        if (HudNode* pLabel = m_pScene->GetChild(pArrow))
            pLabel->SetColor(O_BLACK);
    m_pFirstTab = m_pScene->GetDirectChild("Tab1");
    m_pSecondTab = m_pScene->GetDirectChild("Tab2");
    // The log names one tab only: with both missing it reports "Tab1".
    if (!m_pFirstTab || !m_pSecondTab) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRankingPanel::Create", "The scene %s has no tab %s", kScenePath,
                   m_pFirstTab ? "Tab2" : "Tab1");
        return 0x10000;
    }
    return 0;
}

// Sets the player's slot, then the view and selection, then resets the paging, and only then
// draws. The leaderboard and weekly kinds leave early and do not reach BindInputs at the end.
void QorRankingPanel::Open()
{
    if (InCareerOrSeason())
        if (const QorCareerData* pRecord = ActiveRecord())
            m_iPlayerSlot = pRecord->GetPlayerSlot();
    // A stage result handed over through SetStageResult before opening is left alone: at the end
    // of a stage its view and its team's championship survive this step.
    if (m_iContext == kContextCareer || (m_iContext == kContextDefault && m_eView != VIEW_STAGE_RESULT)) {
        m_eView = VIEW_STAGE_TIMES;
        m_eChampionship = PlayerChampionship();
    }
    if (m_iContext == kContextCareer) {
        // the career's tables open on the total of the rally being driven, or on the drivers'
        // standings before any of its specials was run
        const QorCareerData* pRecord = ActiveRecord();
        m_iRally = pRecord ? pRecord->GetCurrentRally() : -1;
        // Read after m_iRally is set, because the length belongs to the selected rally. With a
        // playlist of 6, positions 0 to 5 are specials and 6 is the total.
        m_iSpecial = PlaylistLength();
        if (!pRecord || pRecord->GetCurrentSpecial() == 0 || !RallyAt(m_iRally)) {
            m_eView = VIEW_DRIVER_STANDINGS;
            if (!RallyAt(m_iRally))
                m_iRally = 0;
        }
    }
    // -1 makes the next refresh place the page around the player's row instead of keeping the page
    // from the last opening.
    m_iFirstRow = -1;
    m_bRedrawPage = false;
    // Has to be off before SetLeaderboardMode(true) below, which refuses a mode that is already
    // set; a panel last closed on the boards would otherwise not enter them again.
    m_bLeaderboardMode = false;
    m_bPageChanged = true;
    // The parent test keeps a scene that Create has already attached from being added a second
    // time.
    if (m_pScene && !m_pScene->GetParent())
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            if (Brenmor::Graphics::HudNode* pRoot = pGui->GetMenuRootNode())
                pRoot->AddNode(m_pScene.Get());
    if (m_iContext == kContextLeaderboard) {
        m_eView = VIEW_STAGE_TIMES;
        SetLeaderboardMode(true);
        DrawLeaderboardPage();
        Refresh();
        return;
    }
    if (m_iContext == kContextWeekly) {
        // the weekly menu binds its own buttons
        m_eView = VIEW_STAGE_TIMES;
        OpenWeeklyLeaderboard();
        Refresh();
        return;
    }
    BindInputs();
    Refresh();
}

void QorRankingPanel::PlayTransition()
{
    if (!m_pScene)
        return;
    // Both standings views share one pair of animation labels; the times and the stage result
    // share the other.
    const bool bStandings = m_eView == VIEW_DRIVER_STANDINGS || m_eView == VIEW_MANUFACTURER_STANDINGS;
    m_pScene->PlayThenStop(bStandings ? "rank_carr_end" : "rank_leaderboard_end",
                           bStandings ? "rank_carr_start" : "rank_leaderboard_start");
    // shown again, the panel comes in with its intro rather than with its closing
    m_bPlayIntro = true;
    if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance; pBoards && pBoards->IsEntered())
        pBoards->ExitLeaderBoard();
}

// The same buttons mean different things in the two modes, so this has to run again whenever
// m_bLeaderboardMode changes.
void QorRankingPanel::BindInputs()
{
    if (m_bLeaderboardMode) {
        // The callback carries the argument false, so in this mode the button asks for the local
        // tables rather than toggling.
        BindInput(kInputLeaderboard,
                  Brenmor::CallbackPtr(new QorMemberCallbackBool<QorRankingPanel>(&QorRankingPanel::SetLeaderboardMode,
                                                                                  this, false)),
                  QorMenuText("LEADERBOARD_LOCAL_PC"));
        BindMoveLeft(QorMakeMemberCallback(this, &QorRankingPanel::PreviousLeaderboardFilter));
        BindMoveRight(QorMakeMemberCallback(this, &QorRankingPanel::NextLeaderboardFilter));
        BindSecondary(QorMakeMemberCallback(this, &QorRankingPanel::ShowHandlersSelectedProfile),
                      QorMenuText("USER_SHOW_GAMERCARD_PC"));
        BindMoveUp(QorMakeMemberCallback(this, &QorRankingPanel::SelectPreviousLeaderboardRow),
                   QorMenuText("GUI_PREVIOUS"));
        BindMoveDown(QorMakeMemberCallback(this, &QorRankingPanel::SelectNextLeaderboardRow),
                     QorMenuText("GUI_NEXT"));
    } else {
        BindInput(kInputLeaderboard, QorMakeMemberCallback(this, &QorRankingPanel::ToggleLeaderboardMode),
                  QorMenuText("LEADERBOARD_PC"));
        BindMoveLeft(QorMakeMemberCallback(this, &QorRankingPanel::PreviousChampionship));
        BindMoveRight(QorMakeMemberCallback(this, &QorRankingPanel::NextChampionship));
        BindSecondary(QorMakeMemberCallback(this, &QorRankingPanel::NextView), QorMenuText("RANKING_CHANGE_TYPE"));
        BindMoveUp(QorMakeMemberCallback(this, &QorRankingPanel::PageUp), QorMenuText("GUI_PREVIOUS"));
        BindMoveDown(QorMakeMemberCallback(this, &QorRankingPanel::PageDown), QorMenuText("GUI_NEXT"));
    }
    // Comes last in both modes, so the owner adds its buttons after the panel's own are in place.
    Brenmor::InvokeCallback(m_pRebindCallback);
}

void QorRankingPanel::BindStageNavigationInputs()
{
    // Left, right and the other buttons from BindInputs would otherwise stay active for owners
    // that get no such binding below.
    ClearBindings();
    BindInput(kInputPreviousSpecial, QorMakeMemberCallback(this, &QorRankingPanel::PreviousSpecial));
    BindInput(kInputNextSpecial, QorMakeMemberCallback(this, &QorRankingPanel::NextSpecial));
    BindInput(kInputPreviousRally, QorMakeMemberCallback(this, &QorRankingPanel::PreviousRally));
    BindInput(kInputNextRally, QorMakeMemberCallback(this, &QorRankingPanel::NextRally));
    if (m_bLeaderboardMode) {
        BindMoveUp(QorMakeMemberCallback(this, &QorRankingPanel::SelectPreviousLeaderboardRow),
                   QorMenuText("GUI_PREVIOUS"));
        BindMoveDown(QorMakeMemberCallback(this, &QorRankingPanel::SelectNextLeaderboardRow),
                     QorMenuText("GUI_NEXT"));
    } else {
        BindMoveUp(QorMakeMemberCallback(this, &QorRankingPanel::PageUp), QorMenuText("GUI_PREVIOUS"));
        BindMoveDown(QorMakeMemberCallback(this, &QorRankingPanel::PageDown), QorMenuText("GUI_NEXT"));
    }
    if (m_iContext == kContextCareer) {
        BindMoveLeft(QorMakeMemberCallback(this, &QorRankingPanel::PreviousChampionship));
        BindMoveRight(QorMakeMemberCallback(this, &QorRankingPanel::NextChampionship));
        // One callback serves both modes: on the boards ToggleLeaderboardMode steps to the next
        // filter, so only the label changes.
        BindInput(kInputLeaderboard, QorMakeMemberCallback(this, &QorRankingPanel::ToggleLeaderboardMode),
                  QorMenuText(m_bLeaderboardMode ? "GUI_FILTER" : "LEADERBOARD_PC"));
        BindSecondary(QorMakeMemberCallback(this, &QorRankingPanel::NextView), QorMenuText("RANKING_CHANGE_TYPE"));
    }
    if (m_pScene) {
        // These prompts must agree with the inputs bound above: LB and RB step the special, LT and
        // RT the rally.
        m_pScene->FillSublabel("Infos_SS.TXT_Btn_L", u"%%LB%%");
        m_pScene->FillSublabel("Infos_SS.TXT_Btn_R", u"%%RB%%");
        m_pScene->FillSublabel("TXT_Btn_L", u"%%LT%%");
        m_pScene->FillSublabel("TXT_Btn_R", u"%%RT%%");
    }
}

// Both labels are written on every call, so an arrow that no longer applies is wiped by the empty
// text.
void QorRankingPanel::SetPageArrows(bool bLeft, bool bRight)
{
    SetText("TXT_Ranking_InfoG", bLeft ? u"%%LB_Colored%%" : u"");
    SetText("TXT_Ranking_InfoD", bRight ? u"%%RB_Colored%%" : u"");
}

void QorRankingPanel::SetStageResult(int iPlayerTeam, const QorStageResultTable& table, int iRally, int iSpecial)
{
    const QorRaceManager* pManager = RaceManager();
    // The sign is tested first and the count cast to int, so -1 is never compared as a huge
    // unsigned number. Without a team the championship falls back to every team.
    const TeamData* pTeam = pManager && iPlayerTeam >= 0 && iPlayerTeam < static_cast<int>(pManager->GetTeamCount())
                                ? pManager->GetTeamDataByIndex(static_cast<uint32_t>(iPlayerTeam))
                                : nullptr;
    m_iPlayerSlot = iPlayerTeam;
    m_eChampionship = pTeam ? pTeam->m_eCategory : QorCareerData::kAllChampionships;
    // Only the map is copied. The team and result pointers inside still belong to others and must
    // stay valid while the panel shows these rows.
    m_StageResult = table;
    m_iRally = iRally;
    m_iSpecial = iSpecial;
    m_eView = VIEW_STAGE_RESULT;
    m_bLeaderboardMode = false;
    m_iFirstRow = -1;
    Refresh();
}

// Only the title is drawn here; the new selection waits for the next refresh. The title is stored
// even when there is no scene.
void QorRankingPanel::SetTitleAndSelection(int iRally, int iSpecial, int eLeaderboardTable,
                                           const std::u16string& sTitle, uint8_t uFlag)
{
    m_iRally = iRally;
    m_iSpecial = iSpecial;
    m_eLeaderboardTable = eLeaderboardTable;
    m_uSelectionFlag = uFlag;
    m_sTitle = sTitle;
    if (m_pScene)
        if (auto* pTitle = dynamic_cast<Brenmor::Graphics::HudTextLabel*>(m_pScene->GetChild("TXT_Ranking_Titre")))
            pTitle->SetText(m_sTitle);
}

void QorRankingPanel::ShowSpecialTimes(int iRally, int iSpecial)
{
    m_iRally = iRally;
    // The rally must be stored first, since PlaylistLength reads it. With a playlist of 6, a
    // request for 9 becomes 6, the rally's total, and -2 becomes 0.
    m_iSpecial = std::clamp(iSpecial, 0, PlaylistLength());
    m_eView = VIEW_STAGE_TIMES;
    m_iFirstRow = -1;
    Refresh();
}

void QorRankingPanel::ShowDriverStandings()
{
    m_eView = VIEW_DRIVER_STANDINGS;
    m_eChampionship = PlayerChampionship();
    // The standings count the rallies before the selected one: on current rally 4 of a running
    // season, rallies 0 to 3. Without a record or a valid current rally the selection stays as it
    // was.
    if (const QorCareerData* pRecord = ActiveRecord(); pRecord && RallyAt(pRecord->GetCurrentRally()))
        m_iRally = pRecord->GetCurrentRally();
    m_iFirstRow = -1;
    Refresh();
}

// Takes the same steps as ShowDriverStandings with another view, so a change to how the selection
// is made belongs in both.
void QorRankingPanel::ShowManufacturerStandings()
{
    m_eView = VIEW_MANUFACTURER_STANDINGS;
    m_eChampionship = PlayerChampionship();
    if (const QorCareerData* pRecord = ActiveRecord(); pRecord && RallyAt(pRecord->GetCurrentRally()))
        m_iRally = pRecord->GetCurrentRally();
    m_iFirstRow = -1;
    Refresh();
}

// m_eChampionship is public and may hold any number, so values outside 0 to 3 are read as 3: 2
// stays 2, while -1 and 5 both give 3. The field itself is not corrected.
int QorRankingPanel::GetShownChampionship() const
{
    return m_eChampionship >= 0 && m_eChampionship <= QorCareerData::kAllChampionships
               ? m_eChampionship
               : QorCareerData::kAllChampionships;
}
