/*
 * Lets the player tick rallies on a grid of buttons and launches a season made of them. SetTeam
 * picks the championship, which decides the button layout, the season limit and the rally list,
 * and Open then takes the input. The ticks are bits of m_uTicked, numbered by position in the
 * championship's list; the button painting, the counter, the legend and the launch all read them.
 * Validate asks for confirmation, and LaunchSeason, its callback, writes the season into the
 * profile record, saves and enters the career. Close rewinds the grid before the owner plays its
 * own closing.
 */
#include "game/menu/frontend/QorSeasonRallySelectionSubmenu.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorContractTeam.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/DummyCallback.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cstdio>

using namespace Brenmor;

namespace {

// The rally titles' green, dimmed (128) or full (255) alpha.
constexpr Math::Color kTitleGreen(140.f / 255.f, 199.f / 255.f, 45.f / 255.f, 128.f / 255.f);
// For the title of a ticked rally that is not highlighted; an unticked one keeps the dimmed green.
constexpr Math::Color kTitleGreenFull(140.f / 255.f, 199.f / 255.f, 45.f / 255.f, 1.f);
constexpr Math::Color kBlack(0.f, 0.f, 0.f, 1.f);
constexpr Math::Color kWhite(1.f, 1.f, 1.f, 1.f);
constexpr float kTitleSize = 24.f;   // HUD units
constexpr float kTitleMargin = 10.f; // HUD units each side of the title

// The first and last buttons are the header and the footer, and the rallies take those strictly
// between: 1 and 15 leave 13 rally buttons, 4 and 12 leave 7. The limit is separate, so a layout
// can show 13 rallies and allow 7.
struct Layout {
    int iFirst, iLast, iLimit;
};
// Per QorChampionships value: header and footer buttons, most rallies in a season.
constexpr Layout kLayouts[3] = {{1, 15, 13}, {1, 15, 7}, {4, 12, 7}};

std::u16string TextOfId(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

// Null for a null node or one that is not a flash renderer, so callers test the result before use.
Graphics::FlashRenderer* AsFlash(Graphics::HudNode* pNode) { return dynamic_cast<Graphics::FlashRenderer*>(pNode); }

// Returns a reference, hence the static empty list: it outlives the call when there is no race
// manager or no team.
const std::vector<const RallyData*>& ChampionshipRallies(const TeamData* pTeam)
{
    static const std::vector<const RallyData*> kNone;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces && pTeam ? pRaces->GetRalliesByChampionship(pTeam->m_eCategory) : kNone;
}

// Copies at most 16 characters and ends the name there.
void CopyName(std::array<char16_t, QorCareerPlayerInfo::kNameUnits>& acOut, const std::u16string& sName)
{
    // Zeroing the whole array first also clears what is left of a longer earlier name. The copy
    // stops one unit short of the end, so the last unit stays zero.
    acOut.fill(0);
    const size_t uCount = std::min(sName.size(), acOut.size() - 1);
    std::copy_n(sName.begin(), uCount, acOut.begin());
}

} // namespace

QorSpecialSelectionSubmenu::QorSpecialSelectionSubmenu()
{
    SetWantedCamera(StringId(kWantedCamera));
}

QorSpecialSelectionSubmenu::~QorSpecialSelectionSubmenu() = default;

// One-based and padded to two digits, as the grid names its buttons: 4 gives Bouton04, 12 gives
// Bouton12.
std::string QorSpecialSelectionSubmenu::ButtonName(int iButton) const
{
    char acName[24];
    std::snprintf(acName, sizeof(acName), "Bouton%02d", iButton);
    return acName;
}

// Loads the picture of each rally in the factory, whatever its championship, because the team is
// chosen separately through SetTeam. Returns the first failing status; pictures loaded before it
// stay in m_aRallyPictures until the next call clears them.
int QorSpecialSelectionSubmenu::Create(QorNavigationMenu* pOwner, Graphics::HudNode* pRoot)
{
    m_pOwner = pOwner;
    m_pRoot = pRoot;
    if (Graphics::FlashRenderer* pGrid = AsFlash(pRoot))
        pGrid->Stop();
    if (pOwner)
        if (const int iStatus = pOwner->PreloadSkinset(kFlagSkinset))
            return iStatus;
    m_aRallyPictures.clear();
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
        for (const auto& entry : pRaces->GetRallyFactory().GetElements()) {
            char acPath[160];
            std::snprintf(acPath, sizeof(acPath), kRallyTextureFormat, QorNationality(entry.second->m_eCountry).GetName());
            Graphics::TexturePtr pPicture;
            if (const int iStatus = Graphics::GetTextureManager()->Load(acPath, pPicture))
                return iStatus;
            m_aRallyPictures.push_back(pPicture);
        }
    }
    return 0;
}

// The index is a position in the team's championship list, not the race manager's index. Null
// outside the buttons in use or outside the list.
const RallyData* QorSpecialSelectionSubmenu::GetRally(int iRally) const
{
    const std::vector<const RallyData*>& aRallies = ChampionshipRallies(m_pTeam);
    return iRally >= 0 && iRally < m_iRallyCount && iRally < static_cast<int>(aRallies.size())
               ? aRallies[static_cast<size_t>(iRally)]
               : nullptr;
}

bool QorSpecialSelectionSubmenu::IsTicked(int iRally) const
{
    // The range test comes before the shift, which is undefined for a negative count or one of 32
    // and more.
    return iRally >= 0 && iRally < 32 && (m_uTicked >> iRally) & 1u;
}

int QorSpecialSelectionSubmenu::GetTickedCount() const
{
    int iCount = 0;
    for (int i = 0; i < 32; ++i)
        iCount += IsTicked(i) ? 1 : 0;
    return iCount;
}

// Drops the ticks, because a bit means a position in the previous championship's list and would
// name another rally in the new one. Then lays out the whole grid again.
void QorSpecialSelectionSubmenu::SetTeam(const TeamData* pTeam)
{
    m_pTeam = pTeam;
    m_uTicked = 0;
    const bool bKnown = pTeam && pTeam->m_eCategory >= 0 && pTeam->m_eCategory < 3;
    // A null team or an unknown category borrows the first layout, but the rally count is set to 0
    // below, which leaves just the header and footer showing.
    const Layout layout = bKnown ? kLayouts[pTeam->m_eCategory] : kLayouts[0];
    m_iFirstButton = layout.iFirst;
    m_iLastButton = layout.iLast;
    m_iSeasonLimit = layout.iLimit;
    // A championship with fewer rallies than rally buttons hides the spare buttons.
    m_iRallyCount = std::min(m_iLastButton - m_iFirstButton - 1, static_cast<int>(ChampionshipRallies(pTeam).size()));
    if (!bKnown)
        m_iRallyCount = 0;
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires: with no rallies the range is 0 to 0.
    m_iSelected = std::clamp(m_iSelected, 0, std::max(m_iRallyCount - 1, 0));
    // Goes through the whole grid, not just the layout's range, so that buttons used by an
    // earlier, wider layout are stopped.
    for (int n = 1; n <= kButtonCount; ++n)
        LayOutButton(n);
}

void QorSpecialSelectionSubmenu::LayOutButton(int iButton)
{
    Graphics::HudNode* pGrid = m_pRoot.Get();
    if (!pGrid)
        return;
    const std::string sButton = ButtonName(iButton);
    // With a first button of 4, button 5 is rally 0 and button 11 is rally 6. The header comes out
    // as -1.
    const int iRally = iButton - m_iFirstButton - 1;
    // The footer is exempt from the rally count test: its computed index, 13 with buttons 1 and
    // 15, is never below the count, so it would be hidden as a spare button.
    if (iButton < m_iFirstButton || iButton > m_iLastButton || (iRally >= m_iRallyCount && iButton != m_iLastButton)) {
        pGrid->StopSubFlash(sButton.c_str());
        return;
    }
    if (iButton == m_iFirstButton) {
        pGrid->SubAutoplay(sButton.c_str(), "categorie");
        pGrid->FillSublabel((sButton + ".TXT_Categorie_Titre").c_str(), QorMenuTextId("CATEGORY"));
        const int eChampionship = m_pTeam ? m_pTeam->m_eCategory : 0;
        // QOR has a text key of its own; the other championships build theirs from the enum name.
        const std::string sKey = eChampionship == QorChampionships::QOR
                                     ? std::string("CATEGORIES_SHORT_QOR1")
                                     : std::string("CATEGORIES_SHORT_") + QorChampionships(eChampionship).GetName();
        pGrid->FillSublabel((sButton + ".TXT_Categorie").c_str(), QorMenuTextId(sKey.c_str()));
        return;
    }
    if (iButton == m_iLastButton) {
        pGrid->SubAutoplay(sButton.c_str(), "categorie");
        pGrid->FillSublabel((sButton + ".TXT_Categorie_Titre").c_str(), QorMenuTextId("QOR_RALLIES"));
        WriteCounter();
        return;
    }
    const RallyData* pRally = GetRally(iRally);
    if (!pRally)
        return;
    // SetTeam can lay the same button out again, so the flag, title and visual of the previous
    // rally are taken off before the new ones go on.
    for (const char* pDummy : {".Drapeau", ".Titre_Rallye", ".Visuel"})
        pGrid->ClearDummy((sButton + pDummy).c_str());
    const char* pCountry = QorNationality(pRally->m_eCountry).GetName();
    pGrid->AddSkin((sButton + ".Drapeau").c_str(), kFlagSkinset, pCountry, Graphics::HC_HUDCOORDS_1,
                   Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
    char acVisual[160];
    std::snprintf(acVisual, sizeof(acVisual), kVisualFormat, pCountry);
    pGrid->AddSkin((sButton + ".Visuel").c_str(), acVisual, "Rallye", Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);

    // The title: the rally's name between two margins on a black band.
    StrongPtr<Graphics::HudStack> pStack(new Graphics::HudStack());
    Graphics::HudStack::Desc stackDesc;
    // RepaintRally recolours the title through the path Titre_Rallye.Stack.Background and
    // Titre_Rallye.Stack.Text, so these node names must stay in step with it.
    stackDesc.sName = "Stack";
    stackDesc.size = Graphics::HC_HUDCOORDS_Y;
    pStack->Create(stackDesc);
    if (StrongPtr<Graphics::HudPanel> pBand = Graphics::CreateTexture(kTitleBackground, Graphics::HC_HUDCOORDS_1,
                                                                      Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT)) {
        pBand->SetName("Background");
        pBand->SetColor(kBlack);
        pStack->AddNode(pBand.Get());
    }
    // The array order is the order in the stack: a 10-unit empty node, the text, then another
    // empty node.
    for (const char* pMargin : {"marginLeft", "Text", "marginRight"}) {
        if (std::string(pMargin) == "Text") {
            if (Graphics::HudTextLabel* pText =
                    pStack->AddText("Text", kTitleFont, kTitleSize, Graphics::PIVOT_LEFT, kTitleGreen))
                pText->SetText(TextOfId(pRally->m_iNameId));
            continue;
        }
        StrongPtr<Graphics::HudNode> pSpacer(new Graphics::HudNode());
        Graphics::HudNode::Desc spacerDesc;
        spacerDesc.sName = pMargin;
        spacerDesc.size = Graphics::HudCoords(kTitleMargin, 0.f, 0.f, 0.f);
        pSpacer->Create(spacerDesc);
        pStack->AddNode(pSpacer.Get());
    }
    pStack->Layout();
    pGrid->AddSubNode((sButton + ".Titre_Rallye").c_str(), pStack.Get());
    // This is the look of an unticked, unhighlighted rally, which fits because SetTeam has just
    // cleared the ticks. The highlight comes with the next SetSelection.
    pGrid->SubAutoplay(sButton.c_str(), "idle");
}

// Shows ticked over allowed in the footer, for example 3/7. It has to follow a change of ticks or
// of the limit, as nothing else updates the text.
void QorSpecialSelectionSubmenu::WriteCounter()
{
    if (m_pRoot)
        m_pRoot->FillSublabel((ButtonName(m_iLastButton) + ".TXT_Categorie").c_str(),
                              WSprintf(u"%d/%d", GetTickedCount(), m_iSeasonLimit).c_str());
}

// Derives the button's look from two facts, highlighted and ticked, so it can be called after
// either changes. An index outside the rallies in use is ignored.
void QorSpecialSelectionSubmenu::RepaintRally(int iRally)
{
    if (!m_pRoot || iRally < 0 || iRally >= m_iRallyCount)
        return;
    // The extra 1 skips the header: with a first button of 1, rally 0 is Bouton02.
    const std::string sButton = ButtonName(m_iFirstButton + iRally + 1);
    const bool bHighlighted = iRally == m_iSelected;
    const bool bTicked = IsTicked(iRally);
    const char* pLabel = bHighlighted ? (bTicked ? "selection_Coche" : "selection") : (bTicked ? "base_Coche" : "idle");
    m_pRoot->SubAutoplay(sButton.c_str(), pLabel);
    m_pRoot->SetSubColor((sButton + ".Titre_Rallye.Stack.Background").c_str(), bHighlighted ? kWhite : kBlack);
    // The highlight wins over the tick in the title's colours: black text on a white band either
    // way. The ticked state still shows through the button's label.
    m_pRoot->SetSubColor((sButton + ".Titre_Rallye.Stack.Text").c_str(),
                         bHighlighted ? kBlack : (bTicked ? kTitleGreenFull : kTitleGreen));
}

// Accepts an index out of range and clamps it, which MoveDown and MoveRight rely on. The bindings
// are rebuilt because the secondary legend depends on whether the selected rally is ticked.
void QorSpecialSelectionSubmenu::SetSelection(int iIndex)
{
    const int iPrevious = m_iSelected;
    m_iSelected = m_iRallyCount > 0 ? std::clamp(iIndex, 0, m_iRallyCount - 1) : 0;
    // m_iSelected already holds the new index here, so the old button is repainted without its
    // highlight.
    if (m_iSelected != iPrevious)
        RepaintRally(iPrevious);
    RepaintRally(m_iSelected);
    RefreshBindings();
}

// From the first row the index would go negative and is held at 0, so the cursor lands on the
// first rally whatever its column. The sound plays when the selection has really moved.
void QorSpecialSelectionSubmenu::MoveUp()
{
    const int iBefore = m_iSelected;
    SetSelection(std::max(m_iSelected - kColumnCount, 0));
    if (m_iSelected != iBefore)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

// Past the last row the cursor goes to the last rally, through the clamp in SetSelection, rather
// than staying in its column.
void QorSpecialSelectionSubmenu::MoveDown()
{
    const int iBefore = m_iSelected;
    SetSelection(m_iSelected + kColumnCount);
    if (m_iSelected != iBefore)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

// Left and right step through the list itself, so they cross from one row to the next and stop at
// its two ends without wrapping.
void QorSpecialSelectionSubmenu::MoveLeft()
{
    const int iBefore = m_iSelected;
    SetSelection(std::max(m_iSelected - 1, 0));
    if (m_iSelected != iBefore)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

void QorSpecialSelectionSubmenu::MoveRight()
{
    const int iBefore = m_iSelected;
    SetSelection(m_iSelected + 1);
    if (m_iSelected != iBefore)
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

// Rebuilds the bindings from nothing, then the legend from the bindings, so the two agree. It has
// to run after a change of selection or of ticks.
void QorSpecialSelectionSubmenu::RefreshBindings()
{
    ClearBindings();
    const int iTicked = GetTickedCount();
    // With no rally ticked there is nothing to launch, so validate gets neither a binding nor a
    // legend.
    if (iTicked > 0)
        BindValidate(nullptr, QorMenuText("SEASONMODE_LAUNCH"));
    BindCancel(nullptr, QorMenuText("GUI_BACK"));
    BindSecondary(nullptr, QorMenuText(IsTicked(m_iSelected) ? "SEASONMODE_UNSELECT_RALLY" : "SEASONMODE_SELECT_RALLY"));
    const bool bFull = iTicked == m_iSeasonLimit;
    const bool bQor2 = m_pTeam && m_pTeam->m_eCategory == QorChampionships::QOR2;
    // One input serves both ways: it clears a full season and fills one that is not full. For QOR2
    // it is bound just when the season is full, so there it can clear but not fill.
    if (bFull || !bQor2)
        BindInput(kTickAllInput, QorMakeGuardedCallback(m_pLife, &QorSpecialSelectionSubmenu::TickAll, this),
                  QorMenuText(bFull ? "SEASONMODE_UNSELECT_ALL" : "SEASONMODE_SELECT_ALL"));

    std::u16string sLegend;
    for (const Input::InputBinding& binding : GetBindings()) {
        if (binding.sLegend.empty())
            continue;
        // A binding appears as its input's picture name between %% marks, a space, then its
        // legend, with three spaces between entries. The name is widened one character at a time,
        // which suits plain ASCII names.
        const char* pPicture = QMUMenuBase::GetInputPictureName(binding.uInputId);
        std::u16string sPicture;
        for (const char* p = pPicture ? pPicture : ""; *p; ++p)
            sPicture += static_cast<char16_t>(*p);
        sLegend += (sLegend.empty() ? u"" : u"   ") + (u"%%" + sPicture + u"%% ") + binding.sLegend;
    }
    SetButtonLegend(sLegend);
    QorNavigationSubmenu::OnSelectionChanged();
}

// Removing a tick is possible at any count; adding one at the limit pops the limit box and leaves
// the ticks as they were. The bindings are not refreshed here, so callers do that once they have
// finished toggling.
void QorSpecialSelectionSubmenu::ToggleRally(int iRally)
{
    if (iRally < 0 || iRally >= m_iRallyCount)
        return;
    if (IsTicked(iRally)) {
        m_uTicked &= ~(1u << iRally);
    } else if (GetTickedCount() >= m_iSeasonLimit) {
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kLimitBox), DummyCallback::s_GlobalDummyCallback, nullptr);
        RepaintRally(iRally);
        return;
    } else {
        m_uTicked |= 1u << iRally;
    }
    WriteCounter();
    RepaintRally(iRally);
}

void QorSpecialSelectionSubmenu::Secondary()
{
    ToggleRally(m_iSelected);
    RefreshBindings();
}

void QorSpecialSelectionSubmenu::TickAll()
{
    // Read before the ticks are cleared, since it decides between the two branches below.
    const int iTickedBefore = GetTickedCount();
    m_uTicked = 0;
    if (iTickedBefore == m_iSeasonLimit) {
        for (int i = 0; i < m_iRallyCount; ++i)
            RepaintRally(i);
    } else {
        // Ticks from the start of the list and ignores the earlier choice: with 13 rallies, a
        // limit of 7 and 3 ticked, the result is rallies 0 to 6. Stopping at the limit keeps
        // ToggleRally from popping its box.
        for (int i = 0; i < std::min(m_iSeasonLimit, m_iRallyCount); ++i)
            ToggleRally(i);
    }
    WriteCounter();
    RefreshBindings();
}

// Launches nothing itself: it prepares the message and pops the confirmation box, whose callback
// is LaunchSeason. A single ticked rally is a quick rally and is named; more are given as a
// number.
void QorSpecialSelectionSubmenu::Validate()
{
    const int iTicked = GetTickedCount();
    if (iTicked == 0)
        return;
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    if (iTicked == 1) {
        int iRally = 0;
        // Exactly one bit is set here, so the first one found is the rally; the bound ends the
        // search in any case.
        while (iRally < kMaxSeasonRallies && !IsTicked(iRally))
            ++iRally;
        const RallyData* pRally = GetRally(iRally);
        const std::u16string sName = pRally ? TextOfId(pRally->m_iNameId) : std::u16string();
        m_sConfirmMessage = pLocale ? pLocale->PrintString16("PROMPT_MSG_QUICKRALLY_CONF", sName.c_str()) : sName;
    } else {
        m_sConfirmMessage = pLocale ? pLocale->PrintString16("PROMPT_MSG_SEASON_CONF", iTicked)
                                    : WSprintf(u"%d", iTicked);
    }
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(StringId(kConfirmBox), QorMakeGuardedCallback(m_pLife, &QorSpecialSelectionSubmenu::LaunchSeason, this),
                              nullptr);
}

// Writes the rally list, the player, the cleared results and the contract into the profile's
// record, then saves, then enters the career. Without a profile, race manager or team it stops
// before changing anything.
void QorSpecialSelectionSubmenu::LaunchSeason()
{
    QorProfile* pProfile = QorProfile::Get();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pProfile || !pRaces || !m_pTeam) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorSpecialSelectionSubmenu::LaunchSeason: no profile, race manager or team; no season");
        return;
    }
    QorSaveRecord& record = pProfile->GetRecord();
    size_t uWritten = 0;
    for (int i = 0; i < kMaxSeasonRallies; ++i) {
        if (!IsTicked(i))
            continue;
        // A tick is a position in the championship's list, whereas the record keeps the index in
        // the race manager's rally factory, so each one is converted.
        const int iIndex = pRaces->GetRallyFactory().IndexOfElement(GetRally(i));
        // An index equal to kEndOfList would read back as the end of the list, and a larger one is
        // refused with it. The check also comes before the cast to a byte.
        if (iIndex < 0 || iIndex >= kEndOfList)
            continue; // not a rally of the game data: left out rather than stored as another
        record.m_auSeasonRallies[uWritten++] = static_cast<uint8_t>(iIndex);
    }
    // The end marker closes a list shorter than the array. A full array has no room for one, so a
    // reader must also stop at the array's size.
    if (uWritten < record.m_auSeasonRallies.size())
        record.m_auSeasonRallies[uWritten] = kEndOfList;

    QorCareerData& season = record.m_Season;
    season.m_uState = QorCareerData::Uninitialized;
    // A driver country outside 0 to 79 leaves the player's details in the record as they were,
    // names included; the season is still set up.
    if (m_pTeam->m_eDriverCountry >= 0 && m_pTeam->m_eDriverCountry < 80) {
        QorCareerPlayerInfo& player = season.m_PlayerInfo;
        player.m_uNationality = static_cast<uint8_t>(m_pTeam->m_eDriverCountry);
        CopyName(player.m_acFirstName, m_pTeam->m_sDriverFirstName);
        CopyName(player.m_acLastName, m_pTeam->m_sDriverLastName);
        player.m_uReservedSelector = 0;
        player.m_uCoDriverIsWoman = 0;
        player.m_uFirstLessonScore = QorCareerPlayerInfo::kDefaultFirstLessonScore;
    }
    season.ResetSeasonResults();
    QorContractTeam contract;
    contract.InitFromTeam(*m_pTeam);
    season.SignContract(contract);

    // The career runs the season from the record it was just given; without it the season
    // waits in the profile under the season mode.
    const bool bCareer = g_pQorCareerManager != nullptr;
    if (!bCareer) {
        QMU_LOG(Core::LOG_WARNING, 0,
                "QorSpecialSelectionSubmenu::LaunchSeason: no career to enter the season; it waits in the profile");
        if (QorRaceManager* pMutableRaces = QorRaceManager::s_pSingletonInstance)
            pMutableRaces->SetGameMode(QorGameMode::MODE_SEASON);
        else
            pProfile->SetGameMode(QorGameMode::MODE_SEASON);
    }
    // Saved after the record and, without a career, the game mode are written, and before the
    // career starts to run the season.
    pProfile->AutoSave(0, true);
    // When s_SeasonEntry is set it takes the place of EnterSeason and receives the career manager.
    if (bCareer && s_SeasonEntry)
        s_SeasonEntry(*g_pQorCareerManager);
    else if (bCareer)
        g_pQorCareerManager->EnterSeason();
}

void QorSpecialSelectionSubmenu::Open()
{
    if (Graphics::FlashRenderer* pGrid = AsFlash(m_pRoot.Get())) {
        pGrid->SetPlaySpeed(kOpenSpeed);
        pGrid->AutoPlay("idle");
    }
    Input::InputHandler::PushCurrentHandler(this);
    m_bOpen = true;
    // The selection is zeroed before the old button is repainted, so that button loses its
    // highlight. SetSelection(0) then sees no change, paints the first rally and builds the
    // bindings.
    const int iPrevious = m_iSelected;
    m_iSelected = 0;
    RepaintRally(iPrevious);
    SetSelection(0);
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_SEASON);
}

// Input is given up first, so the grid takes no more moves while it rewinds. The caller's callback
// travels inside FinishGridClose and runs after the grid is done.
void QorSpecialSelectionSubmenu::Close(CallbackPtr pCallback)
{
    Input::InputHandler::PopCurrentHandler(this);
    m_bOpen = false;
    Graphics::FlashRenderer* pGrid = AsFlash(m_pRoot.Get());
    if (pGrid)
        pGrid->SetPlaySpeed(kCloseSpeed);
    SetSelection(0);
    CallbackPtr pDone = QorMakeGuardedCallback(m_pLife, &QorSpecialSelectionSubmenu::FinishGridClose, this, std::move(pCallback));
    // Without a flash renderer there is no rewind to wait for, so the closing goes on at once.
    if (!pGrid) {
        pDone->Invoke();
        return;
    }
    // The grid's rewind is a GUI transition on the owner's behalf: it ends with the rewind's
    // end, run or dropped, or with the owner's closing, whichever comes first.
    pDone = QMUGuiTransitions::StartUntil(m_pOwner, std::move(pDone));
    pGrid->SmoothStop("idle_start", std::move(pDone));
}

// Second half of Close. With an owner the callback goes on to its close animation; without one it
// is invoked here, if there is one.
void QorSpecialSelectionSubmenu::FinishGridClose(CallbackPtr pCallback)
{
    if (m_pOwner)
        m_pOwner->PlayCloseAnimation(std::move(pCallback));
    else if (pCallback)
        pCallback->Invoke();
}
