/*
 * Shows contracts as cards of one flash scene and hands the chosen one to the career manager. Open
 * takes the offers from the active career record into m_aOffers; RefreshOffers then copies these
 * or, in review mode, the record's own contract into m_aShown. The cards, the car preview and the
 * signing read that list by position, with m_iSelected as the current one. Move changes the
 * selection through the base menu and refills the card nodes around it with FillCard. Confirming
 * ends the review and brings the offers, or outside the review puts up a message box whose
 * callback signs.
 */
#include "game/menu/frontend/QorContractInfo.h"

#include <cstdio>
#include <string>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

// Indexed by the team's category, which FillCard checks to be 0 to 2 before reading here.
constexpr int kChampionshipTexts[3] = {1113, 1114, 1116}; // QOR, QOR2, JQOR
constexpr int kConditionTexts[3] = {419, 420, 421};       // per team mentality
constexpr int kExperienceText = 2845;
constexpr int kExperienceOneText = 2846;
constexpr int kWeightUnitText = 1104;

// Without a locale manager the result is an empty string, so a legend or unit stays blank and the
// menu goes on.
std::u16string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(iId)) : std::u16string();
}

// Widens byte by byte, which holds for 7-bit characters only, such as the digits and minus sign
// that Number passes in.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Number(int iValue) { return Ascii(std::to_string(iValue)); }

// A contract holds its team as an index, looked up again at each use. Null comes back without a
// race manager or for an index at or past the team count, so callers must test it: an item then
// gets title -1 and FillCard leaves out the team and car parts.
const TeamData* TeamOf(const QorContractTeam& contract)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager && contract.m_uTeamIndex < pManager->GetTeamCount()
               ? pManager->GetTeamDataByIndex(contract.m_uTeamIndex)
               : nullptr;
}

// Null without a career manager. Callers then carry on with no offers, no seasons added to the
// experience, and no car preview.
QorCareerData* ActiveRecord() { return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr; }

void StopVoiceOver() { QorVoiceOver::Stop(QorVoiceOver::s_pInstance); }

} // namespace

// The bands are tested from the top, so each test needs only its lower bound: 84 fails the first
// and is "Good", 49 falls through to "Bad". Nothing is clamped, so a value over 100 reads as
// "VeryGood" and a negative one as "VeryBad".
QorContractInfo::IconText QorContractInfo::MoraleBand(int iMorale)
{
    if (iMorale > 84)
        return {"VeryGood", 427};
    if (iMorale >= 65)
        return {"Good", 425};
    if (iMorale >= 50)
        return {"Average", 426};
    if (iMorale >= 25)
        return {"Bad", 428};
    return {"VeryBad", 429};
}

// The range test keeps the index inside the table: 2 gives "Reliable", while 3 or -1 falls back to
// "Speed".
QorContractInfo::IconText QorContractInfo::MentalityBand(int eMentality)
{
    static constexpr IconText kBands[3] = {{"Speed", 415}, {"Balanced", 416}, {"Reliable", 417}};
    return kBands[eMentality >= 0 && eMentality < 3 ? eMentality : 0];
}

// Same fallback as MentalityBand, which here means that an unknown skill reads as the lowest,
// "Bad" with text 316.
QorContractInfo::IconText QorContractInfo::SkillBand(int eSkill)
{
    static constexpr IconText kBands[3] = {{"Bad", 316}, {"Good", 317}, {"VeryGood", 318}};
    return kBands[eSkill >= 0 && eSkill < 3 ? eSkill : 0];
}

QorContractInfo::QorContractInfo() = default;

// Create puts the scene under the HUD root, so it has to leave that tree when the menu goes.
QorContractInfo::~QorContractInfo()
{
    if (m_pCards)
        m_pCards->Unlink();
}

// ---- Building -------------------------------------------------------------------------------

int QorContractInfo::Create(const char* /*pTableName*/, const char* /*pLuaFile*/)
{
    // The flag skinset and scene are loaded ahead because FillCard adds one flag per rally from
    // them each time it fills a card.
    if (const int iStatus = PreloadSkinset(kFlagSkinset))
        return iStatus;
    if (const int iStatus = PreloadFlash(kFlagScene))
        return iStatus;
    m_iTitle = kTitleText;
    m_pCancelCallback = QorMakeMemberCallback(this, &QorContractInfo::QuitToMainMenu);
    if (const int iStatus = QorNavigationMenu::Create(nullptr, nullptr))
        return iStatus;

    if (m_pCards)
        m_pCards->Unlink(); // built again: the old scene goes
    m_pCards = Graphics::FlashRendererPtr(new Graphics::FlashRenderer());
    if (const int iStatus = m_pCards->CreateFromFile(kScene, kRendererName)) {
        // A null m_pCards is how the other methods know that there is no scene: they test it and
        // skip the drawing.
        m_pCards.Reset();
        return iStatus;
    }
    if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetHudRootNode())
        pRoot->AddNode(m_pCards.Get());
    // The scene stands still until RefreshOffers starts its "idle" animation on opening.
    m_pCards->Stop();
    // Move fills both of these nodes for a single change, one with the new contract and one with
    // the old, so both need the fixed captions.
    FillStaticCaptions("Contrat");
    FillStaticCaptions("Contrat_old");
    SetLegend(true);
    return 0;
}

// Joins card and label into a dotted path, so "Contrat" and "TXT_Rallies" give
// "Contrat.TXT_Rallies". These texts are the same for all contracts, which is why FillCard does
// not touch them. The scene must exist when this is called.
void QorContractInfo::FillStaticCaptions(const char* pCard)
{
    static constexpr struct {
        const char* pLabel;
        int iText;
    } kCaptions[] = {
        {"TXT_Car_Titre", 218},         {"TXT_RoueMotrice_Titre", 1103}, {"TXT_Poids_Titre", 1102},
        {"TXT_Chevaux_Titre", 1098},    {"TXT_CoDriver_Titre", 1087},    {"TXT_Mentality_Titre", 412},
        {"TXT_Mechanic_Titre", 1089},   {"TXT_TeamMentality_Titre", 413}, {"TXT_Effectiveness_Titre", 414},
        {"TXT_Rallies", 277},
    };
    for (const auto& caption : kCaptions)
        m_pCards->FillSublabel((std::string(pCard) + "." + caption.pLabel).c_str(), caption.iText);
}

// The names between doubled percent signs stay in the string as they are; only the words beside
// them are looked up. The cancel part is left out during the review, where Cancel does nothing.
void QorContractInfo::SetLegend(bool bWithCancel)
{
    m_sLegend = u"%%Validate%% " + Text(kValidateText);
    if (bWithCancel)
        m_sLegend += u"   %%Cancel%% " + Text(kCancelText);
    RefreshButtonLegend();
}

// ---- Opening and closing --------------------------------------------------------------------

void QorContractInfo::Open()
{
    QorNavigationMenu::Open();
    const QorCareerData* pRecord = ActiveRecord();
    // The offers are made even in review mode, so that ConfirmContract can bring them up later
    // from m_aOffers without asking the record again.
    m_aOffers = pRecord ? pRecord->GenerateContractOffers() : std::vector<QorContractTeam>();
    RefreshOffers();
    if (pRecord && pRecord->m_uSeasons == 1)
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, kFirstSeasonVoiceOver);
    // For the first 2.5 seconds of the review Move and ConfirmContract return at once, and the
    // legend is empty to match. The lock is released by the timed event alone.
    if (m_bReviewMode) {
        m_iTitle = kReviewTitleText;
        m_bInputLocked = true;
        m_sLegend.clear();
        RefreshButtonLegend();
        QMUScriptEventManager::AddTimedEvent(
            kReviewInputDelay, QorMakeGuardedCallback(m_pLife, &QorContractInfo::OnReviewDelayElapsed, this));
    }
}

// The legend comes back without its cancel part, since the review can still be left only by
// confirming.
void QorContractInfo::OnReviewDelayElapsed()
{
    m_bInputLocked = false;
    SetLegend(false);
}

void QorContractInfo::Close()
{
    QorNavigationMenu::Close();
    if (m_pCards)
        m_pCards->Stop();
}

// In review mode this returns before the sound and the cancel action, so the player has to confirm
// the ending contract before being able to go back.
void QorContractInfo::Cancel()
{
    if (m_bReviewMode)
        return;
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    OnCancel();
    StopVoiceOver();
}

void QorContractInfo::QuitToMainMenu()
{
    if (g_pQorCareerManager)
        g_pQorCareerManager->QuitToMainMenu();
}

// ---- The cards ------------------------------------------------------------------------------

void QorContractInfo::RefreshOffers()
{
    // The order matters: the list, the items and the selection must be in place before the cards
    // and the preview are refreshed, because FillCard and UpdateCarPreview read them.
    m_aShown.clear();
    if (m_bReviewMode) {
        // Without a record the list stays empty, and FillCard and UpdateCarPreview then return
        // without doing anything.
        if (const QorCareerData* pRecord = ActiveRecord())
            m_aShown.push_back(pRecord->m_Contract);
    } else {
        m_aShown = m_aOffers;
    }
    m_aItems.clear();
    for (const QorContractTeam& contract : m_aShown) {
        QorNavigationMenuItem item;
        const TeamData* pTeam = TeamOf(contract);
        item.m_iTitle = pTeam ? pTeam->m_iTeamNameId : -1;
        item.m_pCallback = QorMakeMemberCallback(this, &QorContractInfo::ConfirmContract);
        m_aItems.push_back(item);
    }
    m_iSelected = 0;
    m_iFirstVisible = 0;
    if (m_pCards) {
        Graphics::FlashRenderer* pCards = m_pCards.Get();
        const int iShown = static_cast<int>(m_aShown.size());
        // The card for the contract being left is filled by the callback given to the "idle"
        // animation. It shows contract 0 like the front card, as no move has been made yet.
        pCards->AutoPlay("idle", QorMakeGuardedCallback(m_pLife, &QorContractInfo::FillCard,
                                                         this, pCards->GetChild("Contrat_old"), 0));
        FillCard(pCards->GetChild("Contrat"), 0);
        // Contract 0 has no left neighbour. The right one and the "Next" arrow need at least two
        // contracts, so the review, with its single contract, always takes the other branch.
        pCards->StopSubFlash("Contrat_tmp_0");
        if (iShown >= 2) {
            pCards->SubAutoplay("Next", "normal");
            FillCard(pCards->GetChild("Contrat_tmp_1"), 1);
        } else {
            pCards->StopSubFlash("Contrat_tmp_1");
        }
    }
    RefreshItems(0);
    UpdateCarPreview();
}

// A node past an end is stopped so that it does not go on with an earlier contract. With three
// contracts and the last selected, "Contrat_tmp_0" gets contract 1 and "Contrat_tmp_1" stops. The
// caller must have checked m_pCards.
void QorContractInfo::RefreshNeighbours()
{
    const int iShown = static_cast<int>(m_aShown.size());
    if (m_iSelected > 0)
        FillCard(m_pCards->GetChild("Contrat_tmp_0"), m_iSelected - 1);
    else
        m_pCards->StopSubFlash("Contrat_tmp_0");
    if (m_iSelected + 1 < iShown)
        FillCard(m_pCards->GetChild("Contrat_tmp_1"), m_iSelected + 1);
    else
        m_pCards->StopSubFlash("Contrat_tmp_1");
}

void QorContractInfo::ShowPreviousOffer() { Move(-1); }
void QorContractInfo::ShowNextOffer() { Move(+1); }

// One step through the cards. With three contracts, going right from 0 puts contract 0 on
// "Contrat_old" and 1 on "Contrat", gives the neighbours 0 and 2, plays "change_right" and sets
// "Prev" back to "normal". The next step reaches 2, the end, and plays "change_right_last"
// instead.
void QorContractInfo::Move(int iStep)
{
    const int iShown = static_cast<int>(m_aShown.size());
    const int iTarget = m_iSelected + iStep;
    if (m_bInputLocked || iTarget < 0 || iTarget >= iShown)
        return; // the carousel does not wrap around
    const int iOld = m_iSelected;
    if (m_pCards)
        FillCard(m_pCards->GetChild("Contrat_old"), iOld);
    // The calls name the base class on purpose: this menu's own MoveLeft and MoveRight lead back
    // to Move and would recurse without end.
    if (iStep < 0)
        QorNavigationMenu::MoveLeft();
    else
        QorNavigationMenu::MoveRight();
    // Without a scene the selection has still moved; only the drawing is skipped.
    if (!m_pCards)
        return;
    FillCard(m_pCards->GetChild("Contrat"), m_iSelected);
    RefreshNeighbours();
    // Only the end in the direction of the move counts. With two contracts, a step right from 0 is
    // at the end at once, and the check at the bottom also frees "Prev".
    const bool bAtEnd = iStep < 0 ? m_iSelected == 0 : m_iSelected == iShown - 1;
    const char* pArrow = iStep < 0 ? "Prev" : "Next";
    const char* pOther = iStep < 0 ? "Next" : "Prev";
    if (bAtEnd) {
        m_pCards->AutoPlay(iStep < 0 ? "change_left_last" : "change_right_last");
        if (Graphics::FlashRenderer* pArrowNode = m_pCards->GetSymbol(pArrow))
            pArrowNode->PlayThenStop("active_start", "active_end");
    } else {
        m_pCards->AutoPlay(iStep < 0 ? "change_left" : "change_right");
        m_pCards->SubAutoplay(pArrow, "active");
    }
    // leaving an end: the arrow towards it is usable again
    if ((iStep < 0 && iOld == iShown - 1) || (iStep > 0 && iOld == 0))
        m_pCards->SubAutoplay(pOther, "normal");
}

// Writes one contract into any of the card nodes. The nodes are used again for other contracts, so
// each picture place is cleared before its new skin is added. Team and car parts are skipped when
// their data is not found; the crew and morale parts come from the contract itself and are always
// written.
void QorContractInfo::FillCard(Graphics::HudNode* pCard, int k)
{
    const int iShown = static_cast<int>(m_aShown.size());
    if (!pCard || k < 0 || k >= iShown)
        return;
    const QorContractTeam& contract = m_aShown[static_cast<size_t>(k)];
    const TeamData* pTeam = TeamOf(contract);
    const CarData* pCar = pTeam ? pTeam->m_pCar : nullptr;
    const QorCareerData* pRecord = ActiveRecord();

    pCard->FillSublabel("TXT_Contract_Nb", Number(iShown).c_str());
    pCard->FillSublabel("TXT_Contract_Num", Number(k + 1).c_str());
    if (pTeam) {
        pCard->FillSublabel("TXT_TeamName", pTeam->m_iTeamNameId);
        // The team's own experience grows with the seasons of the career: 0 plus one season gives
        // 1 and takes the singular text, 3 plus 2 gives 5 and takes the plural.
        const int iYears = pTeam->m_iExperience + static_cast<int>(pRecord ? pRecord->m_uSeasons : 0);
        const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
        if (pLocale)
            pCard->FillSublabel("TXT_Exp", pLocale->PrintString16(iYears == 1 ? kExperienceOneText : kExperienceText, iYears).c_str());
        pCard->FillSublabel("TXT_Exp_2P", u":");
        pCard->FillSublabel("TXT_Category_2P", u":");
        if (pTeam->m_eCategory >= 0 && pTeam->m_eCategory < 3)
            pCard->FillSublabel("TXT_Category", kChampionshipTexts[pTeam->m_eCategory]);
        pCard->ClearDummy("Flag");
        Graphics::HudNode* pFlags = pCard->GetChild("Flag");
        if (const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance; pManager && pFlags) {
            // the calendar's rallies, as the crew's rally list names them by calendar position
            const uint32_t uRallies = pManager->GetRallyCount();
            // Counts the flags added, not the calendar positions, so the names run on without
            // gaps: rallies 0, 2 and 5 become "Rally_0", "Rally_1" and "Rally_2".
            int iFlag = 0;
            // A QOR team gets a flag for each rally found. The other categories need their bit in
            // the rally mask: a mask of 5 has bits 0 and 2 set and lets positions 0 and 2 through.
            // The remainder keeps the shift below 32, so position 33 tests bit 1.
            for (uint32_t p = 0; p < uRallies; ++p) {
                const RallyData* pRally = pManager->GetRallyDataByIndex(static_cast<int>(p));
                if (!pRally ||
                    (pTeam->m_eCategory != QorChampionships::QOR && !((pTeam->m_uRallyMask >> (p % 32)) & 1u)))
                    continue;
                // one flag after the other inside the card's flag row; not named "Flag_<n>", which
                // a later flag would take for the skin place inside an earlier one
                const std::string sName = "Rally_" + std::to_string(iFlag++);
                if (Graphics::FlashRenderer* pFlag = pFlags->AddFlash(sName.c_str(), kFlagScene)) {
                    pFlag->SubAutoplay("rally_next", "noarrow");
                    QorNationality country;
                    country.SetValue(pRally->m_eCountry);
                    pFlag->AddSkin("Flag_1", kFlagSkinset, country.GetName(), Graphics::HC_HUDCOORDS_0,
                                   Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
                }
            }
        }
    }
    if (pCar) {
        pCard->ClearDummy("Voitures");
        pCard->AddSkin("Voitures", kCarSkinset, pCar->m_sSkin.c_str(), Graphics::HC_HUDCOORDS_0,
                       Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        if (pCar->m_pConstructor) {
            pCard->ClearDummy("Logo");
            pCard->AddSkin("Logo", kLogoSkinset, pCar->m_pConstructor->m_sSkin.c_str(), Graphics::HC_HUDCOORDS_0,
                           Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        }
        pCard->FillSublabel("TXT_Car_Name", pCar->m_iNameId);
        pCard->FillSublabel("TXT_Chevaux_Info", Number(pCar->m_iHorsePower).c_str());
        pCard->FillSublabel("TXT_Poids_Info", (Number(pCar->m_iWeight) + u" " + Text(kWeightUnitText)).c_str());
        pCard->FillSublabel("TXT_RoueMotrice_Info", Number(pCar->m_iWheelDrive).c_str());
    }

    const IconText coDriver = MentalityBand(contract.m_CoDriver.m_uMentality);
    pCard->ClearDummy("CoDriver_Mental_Icon");
    pCard->AddSkin("CoDriver_Mental_Icon", kIconSkinset, coDriver.pIcon, Graphics::HC_HUDCOORDS_0,
                   Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
    pCard->FillSublabel("TXT_Mentality_Info", coDriver.iText);

    // Limited here as well as in MentalityBand, because the value also indexes kConditionTexts
    // directly. An unknown 5 becomes 0 and gives "Speed" with condition text 419.
    const int eTeamMentality = contract.m_ChiefMechanic.m_uMentality < 3 ? contract.m_ChiefMechanic.m_uMentality : 0;
    const IconText team = MentalityBand(eTeamMentality);
    pCard->FillSublabel("TXT_TeamMentality_Info", team.iText);
    pCard->ClearDummy("Mecha_Mental_Icon");
    pCard->AddSkin("Mecha_Mental_Icon", kIconSkinset, team.pIcon, Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);
    pCard->ClearDummy("Conditions.Conditions_Icon");
    pCard->AddSkin("Conditions.Conditions_Icon", kIconSkinset, team.pIcon, Graphics::HC_HUDCOORDS_0,
                   Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
    pCard->FillSublabel("Conditions.TXT_Conditions", kConditionTexts[eTeamMentality]);
    // RefreshOffers fills "Contrat_old" with the same contract during the review, so without the
    // node comparison the verdict would be scheduled a second time.
    if (!m_bReviewMode)
        pCard->SubAutoplay("Conditions", "idle");
    else if (m_pCards && pCard == m_pCards->GetChild("Contrat")) // the verdict plays once, on the card in front
        QMUScriptEventManager::AddTimedEvent(
            kConditionsDelay, QorMakeGuardedCallback(m_pLife, &QorContractInfo::PlayConditionsAnimation, this));

    const IconText skill = SkillBand(contract.m_ChiefMechanic.m_uSkill);
    pCard->ClearDummy("Mecha_Effic_Icon");
    pCard->AddSkin("Mecha_Effic_Icon", kIconSkinset, skill.pIcon, Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);
    pCard->FillSublabel("TXT_Effectiveness_Info", skill.iText);

    const IconText morale = MoraleBand(contract.m_uMorale);
    pCard->ClearDummy("Team_Moral_Icon");
    pCard->AddSkin("Team_Moral_Icon", kIconSkinset, morale.pIcon, Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);
    pCard->FillSublabel("TXT_TeamMoral_Info", morale.iText);
}

// Runs from a timed event, so the scene and the record are looked up again and may be gone by
// then.
void QorContractInfo::PlayConditionsAnimation()
{
    const QorCareerData* pRecord = ActiveRecord();
    if (!m_pCards || !pRecord)
        return;
    Graphics::FlashRenderer* pConditions = m_pCards->GetSymbol("Contrat.Conditions");
    if (!pConditions)
        return;
    // The limit is the lower bound of the "Average" band: morale 49 plays to "conditions_bad", 50
    // to "conditions_good".
    pConditions->PlayThenStop("conditions", pRecord->m_Contract.m_uMorale < 50 ? "conditions_bad" : "conditions_good");
}

// Runs after each refresh of the list and whenever the selection changes. It needs a preview, a
// contract to show and a record, since the driver's name comes from the record and the rest from
// the contract and its team.
void QorContractInfo::UpdateCarPreview()
{
    const QorCareerData* pRecord = ActiveRecord();
    if (!m_pCarPreview || m_aShown.empty() || !pRecord)
        return;
    // The list is known not to be empty here, so the upper bound is at least 0 and the index is
    // valid.
    const int iSelected = std::clamp(m_iSelected, 0, static_cast<int>(m_aShown.size()) - 1);
    const QorContractTeam& contract = m_aShown[static_cast<size_t>(iSelected)];
    const TeamData* pTeam = TeamOf(contract);
    if (!pTeam)
        return;
    QorLiveryInfo info = QorLiveryInfo::FromTeam(*pTeam);
    // A value of 80 or more, or one the enum does not accept, gives an empty name instead of being
    // looked up.
    const auto nationalityName = [](uint8_t uValue) {
        QorNationality nationality;
        nationality.SetValue(uValue);
        return uValue < 80 && nationality.CheckEnumIsValid() ? std::string(nationality.GetName()) : std::string();
    };
    info.sDriverFirstName = QorCareerPlayerInfo::GetFirstName(pRecord->m_PlayerInfo);
    info.sDriverLastName = QorCareerPlayerInfo::GetLastName(pRecord->m_PlayerInfo);
    info.sDriverNationality = nationalityName(pRecord->m_PlayerInfo.m_uNationality);
    // Without a valid co-driver these three fields keep what FromTeam gave them.
    if (contract.m_CoDriver.IsValid()) {
        info.sCopilotFirstName = contract.m_CoDriver.GetFirstName();
        info.sCopilotLastName = contract.m_CoDriver.GetLastName();
        info.sCopilotNationality = nationalityName(contract.m_CoDriver.m_uNationality);
    }
    m_pCarPreview->RequestCar(info);
    if (const QorProfile* pProfile = QorProfile::Get())
        m_pCarPreview->RequestSetup(pProfile->GetRecord().m_aTyreSetups[0]);
}

// ---- Signing --------------------------------------------------------------------------------

void QorContractInfo::ConfirmContract()
{
    if (m_bInputLocked)
        return;
    StopVoiceOver();
    // The first confirmation only ends the review. The flag must be cleared before RefreshOffers,
    // which reads it to choose between the ending contract and the offers; nothing is signed on
    // this path.
    if (m_bReviewMode) {
        m_iTitle = kTitleText;
        m_bReviewMode = false;
        SetLegend(true);
        RefreshOffers();
        return;
    }
    if (m_aShown.empty())
        return;
    // Signing waits for the player's answer in OnContractConfirmed. The other answer has no
    // callback, so it leaves the selection as it is.
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(StringId("ConfirmContract"),
                              QorMakeGuardedCallback(m_pLife, &QorContractInfo::OnContractConfirmed, this), nullptr);
}

// The answer comes some time after the prompt was put up, so the list and the career manager are
// checked again before the selected contract is handed over.
void QorContractInfo::OnContractConfirmed()
{
    if (m_aShown.empty() || !g_pQorCareerManager)
        return;
    const int iSelected = std::clamp(m_iSelected, 0, static_cast<int>(m_aShown.size()) - 1);
    g_pQorCareerManager->OnContractChosen(m_aShown[static_cast<size_t>(iSelected)]);
}
