// The weekly menu's panels: an event's panel (title, modifiers, records, countdown and the
// day strip), the stage summary with its difficulty lines, and the team.
#include "game/online/QorWeeklyMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/math/Random.h"

using namespace Brenmor;

namespace {

// Turns an event, a stage selection and a team into text, icons, colours and animation labels on
// the menu's panels. FillEventPanel does the bulk: it picks a panel label from the kind of event
// and the number of modifiers, then shows either the countdown with its day strip or the ended
// state. It returns today's cell, which FillEventInfoPanel keeps in m_iTodayCell for the code that
// later highlights that cell. The date arithmetic sits apart in ComputeDayStrip, which touches no
// panel. Child nodes are found by dotted paths, so the strings here must match the names in the
// panel scenes.
constexpr int64_t kSecondsPerDay = 86400;
const Math::Color kRed = Graphics::ToColor(Graphics::MakeColor32(255, 39, 39, 255));
const Math::Color kGreen = Graphics::ToColor(Graphics::MakeColor32(220, 255, 40, 255));

std::u16string Text(const char* pKey) { return QorMenuText(pKey); }
std::u16string Colon(const char* pKey) { return WSprintf(u"%ls:", Text(pKey).c_str()); }

// A path that finds no node is skipped, but pPanel itself must not be null.
void SetColor(Graphics::HudNode* pPanel, const char* pPath, const Math::Color& color)
{
    if (Graphics::HudNode* pNode = pPanel->GetChild(pPath))
        pNode->SetColor(color);
}

// One modifier line of the table.
struct Modifier {
    std::u16string sTitle;
    std::u16string sValue;
    Math::Color color;
    // Skin name inside kModifierSkinset. Only the pointer is kept, so it must outlive the entry;
    // FillEventPanel passes string literals.
    const char* pIcon;
};

// "Bonus" or "malus" by the sign, the absolute value per unit.
Modifier RateModifier(int iValue, const char* pBonus, const char* pMalus, const std::u16string& sUnit,
                      const char* pIcon)
{
    // The absolute value of INT32_MIN does not fit in an int, so it is shown as INT32_MAX instead.
    const int iAbsolute = iValue == INT32_MIN ? INT32_MAX : std::abs(iValue);
    // A value of -5 with unit "m" gives the malus title, the text "5/m" and red; 5 gives the bonus
    // title and green. Zero would count as a malus, but the callers leave out zero values.
    return {Colon(iValue > 0 ? pBonus : pMalus), WSprintf(u"%d/%ls", iAbsolute, sUnit.c_str()),
            iValue > 0 ? kGreen : kRed, pIcon};
}

// Walks all the slots and not just the entries given, so slots used by an earlier event are
// stopped when this one has fewer modifiers. Entries beyond kModifierSlots are not shown.
void FillGroup(Graphics::FlashRenderer* pPanel, const char* pGroup, const char* pTitleKey,
               const std::vector<Modifier>& aModifiers)
{
    char acPath[96];
    std::snprintf(acPath, sizeof(acPath), "%s.TXT_ScoreMod", pGroup);
    pPanel->FillSublabel(acPath, Text(pTitleKey).c_str());
    for (int iSlot = 1; iSlot <= QorWeeklyMenu::kModifierSlots; ++iSlot) {
        char acSlot[64];
        std::snprintf(acSlot, sizeof(acSlot), "%s.ScoreMod%d", pGroup, iSlot);
        if (iSlot > static_cast<int>(aModifiers.size())) {
            pPanel->StopSubFlash(acSlot);
            continue;
        }
        // Slots are numbered from 1 in the scene and entries from 0 in the vector: ScoreMod1 shows
        // aModifiers[0].
        const Modifier& modifier = aModifiers[static_cast<size_t>(iSlot - 1)];
        pPanel->SubAutoplay(acSlot, "idle");
        std::snprintf(acPath, sizeof(acPath), "%s.TXT_Titre", acSlot);
        pPanel->FillSublabel(acPath, modifier.sTitle.c_str());
        std::snprintf(acPath, sizeof(acPath), "%s.TXT_Valeur", acSlot);
        pPanel->FillSublabel(acPath, modifier.sValue.c_str());
        SetColor(pPanel, acPath, modifier.color);
        std::snprintf(acPath, sizeof(acPath), "%s.Icone", acSlot);
        if (Graphics::HudNode* pIcon = pPanel->GetChild(acPath)) {
            // The panel is refilled for other events, so the previous skin is removed first;
            // otherwise the icons would pile up in the node.
            pIcon->RemoveAllChildren();
            pIcon->AddSkin("Icone", QorWeeklyMenu::kModifierSkinset, modifier.pIcon, Graphics::HC_HUDCOORDS_0,
                           Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
        }
    }
}

// Picks the panel label from the sizes of the two tables. Two car and three score modifiers give
// "score3", while two and four give "score4". A time attack has no score modifiers, so it ends on
// "timeattack", or on "score1" if it has a car modifier.
const char* ModifierLabel(size_t uCar, size_t uScore)
{
    if (uScore == 0)
        return uCar == 0 ? "timeattack" : "score1";
    if (uScore <= 3)
        return uCar == 0 ? "score1" : "score3";
    return uCar == 0 ? "score2" : "score4";
}

} // namespace

// Months count from 0, as in std::tm.
int QorWeeklyMenu::DaysInMonth(int iYear, int iMonth)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Wraps a month outside the year into 0 to 11, negative ones too: -1 becomes (-1 + 12) % 12 =
    // 11, December. The year is not adjusted, so the caller must do that itself.
    iMonth = ((iMonth % 12) + 12) % 12;
    // 2024 and 2000 are leap years, 1900 is not.
    const bool bLeap = (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0;
    return kDays[iMonth] + (iMonth == 1 && bLeap ? 1 : 0);
}

// Works on whole UTC days counted from 1970 and fills the strip from its last cell, the event's
// end date, back to the first. It depends only on its two arguments.
QorWeeklyMenu::DayStrip QorWeeklyMenu::ComputeDayStrip(int64_t iNow, const std::tm& dateEnd)
{
    DayStrip strip;
    std::tm endDay = dateEnd;
    endDay.tm_hour = endDay.tm_min = endDay.tm_sec = 0;
    const int64_t iEnd = QorEvent::MakeUtcTime(endDay);
    if (iEnd < 0 || iNow < 0)
        return strip; // no date to count from: the cells keep their defaults
    const int64_t iEndDayNumber = iEnd / kSecondsPerDay;
    // If the last day is number 20000 and today is 19997, the raw cell is kDayCells - 3. A day too
    // early for the strip lands on cell 1, and one after the end lands on the last cell.
    const int64_t iToday = iNow / kSecondsPerDay;
    // today's cell counts back from the last day; clamped, since it names a cell of the panel
    strip.iTodayCell = static_cast<int>(std::clamp<int64_t>(iToday - iEndDayNumber + kDayCells, 1, kDayCells));
    // The last cell is the end date; the ones before step back a day at a time.
    int iYear = dateEnd.tm_year + 1900;
    int iMonth = std::clamp(dateEnd.tm_mon, 0, 11);
    // The day is clamped after the year and month are settled, because the upper limit depends on
    // them: the 31st in a 30-day month becomes the 30th.
    int iDay = std::clamp(dateEnd.tm_mday, 1, DaysInMonth(iYear, iMonth));
    for (int iCell = kDayCells; iCell >= 1; --iCell) {
        // The day number runs alongside the calendar date and gives the weekday without any
        // calendar arithmetic.
        const int64_t iDayNumber = iEndDayNumber - (kDayCells - iCell);
        DayCell& cell = strip.aCells[iCell - 1];
        cell.iDay = iDay;
        // Adding 7 keeps the remainder positive for days before 1970. Day 0 gives (0 + 7 + 4) % 7
        // = 4, Thursday in a week that starts with Sunday as 0, which is the order of kWeekdays in
        // FillDayStrip.
        cell.iWeekday = static_cast<int>(((iDayNumber % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
        cell.pLabel = iCell < strip.iTodayCell ? "passe" : (iCell == strip.iTodayCell ? "present" : "futur");
        // Prepares the date of the cell to the left. From 1 March the day drops to 0, so the month
        // becomes February and the day 28 or 29; from 1 January it goes to 31 December of the year
        // before.
        if (--iDay < 1) {
            if (--iMonth < 0) {
                iMonth = 11;
                --iYear;
            }
            iDay = DaysInMonth(iYear, iMonth);
        }
    }
    return strip;
}

// Uses the event's server time, not the local clock, to decide which day is today. The cell is
// computed before the panel is checked, so a caller without a panel still gets it.
int QorWeeklyMenu::FillDayStrip(Graphics::HudNode* pPanel, const QorEvent& event)
{
    static constexpr const char* kWeekdays[] = {"EVENT_DAY_SUN", "EVENT_DAY_MON", "EVENT_DAY_TUE", "EVENT_DAY_WED",
                                                "EVENT_DAY_THU", "EVENT_DAY_FRI", "EVENT_DAY_SAT"};
    const DayStrip strip = ComputeDayStrip(event.GetServerNow(), event.m_DateEnd);
    if (!pPanel)
        return strip.iTodayCell;
    for (int iCell = 1; iCell <= kDayCells; ++iCell) {
        const DayCell& cell = strip.aCells[iCell - 1];
        char acPath[64];
        std::snprintf(acPath, sizeof(acPath), "Compteur_Jours.Case%d", iCell);
        pPanel->SubAutoplay(acPath, cell.pLabel);
        std::snprintf(acPath, sizeof(acPath), "Compteur_Jours.Case%d.TXT_Numero", iCell);
        pPanel->FillSublabel(acPath, WSprintf(u"%d", cell.iDay).c_str());
        std::snprintf(acPath, sizeof(acPath), "Compteur_Jours.Case%d.TXT_Jour", iCell);
        // The weekday is clamped because it indexes the seven keys above.
        pPanel->FillSublabel(acPath, Text(kWeekdays[std::clamp(cell.iWeekday, 0, 6)]).c_str());
    }
    return strip.iTodayCell;
}

void QorWeeklyMenu::FillCountdown(Graphics::HudNode* pCounter) { FillEventCountdown(pCounter, m_CurrentEvent, m_iLastMinutes); }

// iLastMinutes belongs to the caller and carries the last minute shown from one call to the next,
// so each counter needs its own variable.
void QorWeeklyMenu::FillEventCountdown(Graphics::HudNode* pCounter, const QorEvent& event, int& iLastMinutes)
{
    if (!pCounter)
        return;
    const QorEvent::TimeRemaining left = event.GetTimeRemaining();
    // The day counter has two frames: 9 days left uses frame 0, 10 days uses frame 1 for the
    // second digit.
    if (auto* pDays = dynamic_cast<Graphics::FlashRenderer*>(pCounter->GetChild("Jours")))
        pDays->GotoFrame(left.iDays > 9 ? 1 : 0);
    pCounter->FillSublabel("Jours.TXT_Jours_N", WSprintf(u"%d", left.iDays).c_str());
    pCounter->FillSublabel("Heures.TXT_Heures_N", WSprintf(u"%02d", left.iHours).c_str());
    pCounter->FillSublabel("Minutes.TXT_Minutes_Num", WSprintf(u"%02d", left.iMinutes).c_str());
    pCounter->FillSublabel("Secondes.TXT_Secondes_Num", WSprintf(u"%02d", left.iSeconds).c_str());
    // The animation is started when the minute differs from the last one shown, not on each call.
    // Going from 05:00 to 04:59 starts it; 04:59 to 04:58 does not.
    if (left.iMinutes != iLastMinutes)
        if (auto* pFlash = dynamic_cast<Graphics::FlashRenderer*>(pCounter))
            pFlash->AutoPlay("seconde");
    iLastMinutes = left.iMinutes;
}

void QorWeeklyMenu::FillEventInfoPanel(Graphics::FlashRenderer* pPanel, const QorEvent& event)
{
    // FillEventPanel returns 0 for a missing panel or an event that is not running. The last known
    // cell is then kept, as PollOpeningTryRequest builds a node path from it.
    if (const int iToday = FillEventPanel(pPanel, event); iToday > 0)
        m_iTodayCell = iToday;
}

// Fills the panel from the event alone and returns today's cell, or 0 when there is none to show.
int QorWeeklyMenu::FillEventPanel(Graphics::FlashRenderer* pPanel, const QorEvent& event)
{
    if (!pPanel)
        return 0;
    // Blanks the scores of the event shown before. PollScores writes them again when answers
    // arrive, so a refill of the current event's panel has to be followed by a new score request,
    // as Manage does at the event's end.
    for (const char* pText : {"TXT_ScoreOnline", "TXT_TempsOnline", "TXT_ScorePersonnel", "TXT_TempsPersonnel"})
        pPanel->FillSublabel(pText, u"");
    for (const char* pGroup : {"Modificateurs_Score", "Modificateurs_Voiture"})
        pPanel->SubAutoplay(pGroup, "idle");
    const std::u16string sTitle = event.GetLocalizedTitle();
    // Both tests are needed: the active flag can still be set when the end time has just passed,
    // until Manage clears it.
    const bool bRunning = event.m_bIsEventActive && !event.HasEnded();

    // Events with one try a day show no modifier tables, only a title. It goes to both title
    // fields, since the label chosen depends on whether the event is still running.
    if (event.m_bLimitedTryPerDay) {
        pPanel->GotoLabel(bRunning ? "score_dlc" : "timeattack");
        pPanel->FillSublabel("TXT_Titre_DLC", sTitle.c_str());
        pPanel->FillSublabel("TXT_Titre_TimeAttack", sTitle.c_str());
    } else {
        pPanel->FillSublabel("TXT_Titre_Score", sTitle.c_str());
        pPanel->FillSublabel("TXT_Titre_TimeAttack", sTitle.c_str());
        std::vector<Modifier> aCar;
        std::vector<Modifier> aScore;
        const std::u16string sDisabled = Text("EVENT_MODIFICATION_DESABLE");
        if (event.m_bHandBreakDisable)
            aCar.push_back({Text("EVENT_MODIFICATION_HANDBRAKE"), sDisabled, kRed, "Frein"});
        if (event.m_bCoDriverDisable)
            aCar.push_back({Text("EVENT_MODIFICATION_COPILOT"), sDisabled, kRed, "Copilote"});
        // A time attack skips the points modifiers, so aScore stays empty and ModifierLabel sees a
        // count of 0.
        if (!event.m_bTimeAttack) {
            const std::u16string sSecond = Text("EVENT_MODIFICATION_UNIT_SECOND");
            const std::u16string sMeter = Text("EVENT_MODIFICATION_UNIT_METER");
            if (event.m_iInitialScore != 0)
                aScore.push_back({Colon("EVENT_MODIFICATION_INIT_SCORE"), WSprintf(u"%d", event.m_iInitialScore),
                                  kGreen, "Score"});
            // Written with its own sign and always in red, unlike the entries that go through
            // RateModifier: a value of 10 shows as "10/" and the unit for seconds.
            if (event.m_iMalusPerSeconde != 0)
                aScore.push_back({Colon("EVENT_MODIFICATION_TIME_MALUS"),
                                  WSprintf(u"%d/%ls", event.m_iMalusPerSeconde, sSecond.c_str()), kRed, "Temps"});
            if (event.m_iJumpDistancePoints != 0)
                aScore.push_back(RateModifier(event.m_iJumpDistancePoints, "EVENT_MODIFICATION_JUMP_BONUS",
                                              "EVENT_MODIFICATION_JUMP_MALUS", sMeter, "Sauts"));
            if (event.m_iDriftDistancePoints != 0)
                aScore.push_back(RateModifier(event.m_iDriftDistancePoints, "EVENT_MODIFICATION_DRIFT_BONUS",
                                              "EVENT_MODIFICATION_DRIFT_MALUS", sMeter, "Derapage"));
            if (event.m_iOffRoadDistancePoints != 0) {
                // The same malus key is passed twice so that a positive value gets the malus title
                // as well.
                Modifier offRoad = RateModifier(event.m_iOffRoadDistancePoints, "EVENT_MODIFICATION_OFF_ROAD_MALUS",
                                                "EVENT_MODIFICATION_OFF_ROAD_MALUS", sMeter, "HorsPiste");
                offRoad.color = kRed; // leaving the road is never rewarded on the panel
                aScore.push_back(offRoad);
            }
            // The unit is a plain percent sign. It is passed to WSprintf as an argument, not as
            // part of the format, so it needs no escaping.
            if (event.m_iDamagePoints != 0)
                aScore.push_back(RateModifier(event.m_iDamagePoints, "EVENT_MODIFICATION_DAMAGE_BONUS",
                                              "EVENT_MODIFICATION_DAMAGE_MALUS", u"%", "Dommages"));
        }
        // a time attack shows its car modifiers where a points challenge shows its score ones
        const char* pCarGroup = event.m_bTimeAttack ? "Modificateurs_Score" : "Modificateurs_Voiture";
        const char* pScoreGroup = event.m_bTimeAttack ? "Modificateurs_Voiture" : "Modificateurs_Score";
        FillGroup(pPanel, pCarGroup, "EVENT_CAR_MOFICATIONS", aCar);
        if (!event.m_bTimeAttack)
            FillGroup(pPanel, pScoreGroup, "EVENT_SCORE_MODIFICATIONS", aScore);
        // The label depends on the final sizes of both lists, so it is chosen after all modifiers
        // have been collected.
        pPanel->GotoLabel(ModifierLabel(aCar.size(), aScore.size()));
    }

    pPanel->FillSublabel("TXT_RecordOnline", Colon("EVENT_ONLINE_RECORD").c_str());
    pPanel->FillSublabel("TXT_RecordPersonnel", Colon("EVENT_PERSONAL_BEST").c_str());

    int iTodayCell = 0;
    if (bRunning) {
        pPanel->SubAutoplay("Compteur_Restant", "idle");
        pPanel->FillSublabel("TXT_TempsRestant", Text("EVENT_REMAINING_TIME").c_str());
        // The ended branch paints this same node red, so white has to be set again when a running
        // event is shown.
        SetColor(pPanel, "TXT_TempsRestant", Math::Color(1.f, 1.f, 1.f, 1.f));
        pPanel->FillSublabel("Compteur_Restant.Jours.TXT_Jours_T", Text("DATE_DAY_INITIAL").c_str());
        pPanel->FillSublabel("Compteur_Restant.Heures.TXT_Heures_T", Text("DATE_HOUR_INITIAL").c_str());
        pPanel->FillSublabel("Compteur_Restant.Minutes.TXT_Minutes_T", Text("DATE_MINUTE_INITIAL").c_str());
        pPanel->FillSublabel("Compteur_Restant.Secondes.TXT_Secondes_T", Text("DATE_SECOND_INITIAL").c_str());
        pPanel->FillSublabel("Compteur_Restant.Secondes.TXT_Restant", Text("TIME_REMAINING").c_str());
        iTodayCell = FillDayStrip(pPanel, event);
    } else {
        pPanel->StopSubFlash("Compteur_Restant");
        pPanel->FillSublabel("TXT_TempsRestant", Text("EVENT_ENDED").c_str());
        SetColor(pPanel, "TXT_TempsRestant", kRed);
        // With the event over there is no current day, so the whole strip is set to the past
        // label. The day numbers and weekdays are left untouched.
        for (int iCell = 1; iCell <= kDayCells; ++iCell) {
            char acPath[64];
            std::snprintf(acPath, sizeof(acPath), "Compteur_Jours.Case%d", iCell);
            pPanel->SubAutoplay(acPath, "passe");
        }
    }
    return iTodayCell;
}

// Shows the selected stage, then asks the car preview for the setup that fits it.
void QorWeeklyMenu::FillStagePanel()
{
    if (m_pRaceInfo)
        if (Graphics::HudNode* pStage = m_pRaceInfo->GetChild("Piste"))
            QorStagePanel::FillStagePanel(pStage, &m_Selection);
    const SpecialData* pStage = SelectedSpecial();
    const QorProfile* pProfile = QorProfile::Get();
    // The first allowed tyre is used as the index into the profile's setups. A stage without a
    // tyre list, or an index outside the setups, leaves the preview's setup as it is.
    if (pProfile && pStage && !pStage->m_aAllowedTyres.empty()) {
        const int eTyre = pStage->m_aAllowedTyres.front();
        const auto& setups = pProfile->GetRecord().m_aTyreSetups;
        if (eTyre >= 0 && eTyre < static_cast<int>(setups.size()))
            if (QorMenuCarPreview* pPreview = GetCarPreview())
                pPreview->RequestSetup(setups[static_cast<size_t>(eTyre)]);
    }
    FillDifficultyInfo();
}

void QorWeeklyMenu::FillDifficultyInfo()
{
    // the quick race's summary scene has no game lines: nothing to fill there
    if (!m_pRaceInfo || !m_pRaceInfo->GetChild("Jeu"))
        return;
    Graphics::FlashRenderer& panel = *m_pRaceInfo;
    char acKey[64];
    // The key is put together from the level's name, so a new level needs a matching
    // INFO_DIFFICULTY_ text.
    std::snprintf(acKey, sizeof(acKey), "INFO_DIFFICULTY_%s", QorParLevel(m_eDifficulty).GetName());
    panel.FillSublabel("Jeu.TXT_Difficulte_Titre", Colon("MENU_SOLOQUICKSTAGE_DIFFICULTY").c_str());
    panel.FillSublabel("Jeu.TXT_Difficulte_Info", Text(acKey).c_str());
    panel.FillSublabel("Jeu.TXT_Pistes_Titre", Colon("MENU_SOLOQUICKSTAGE_TRACKLIST").c_str());
    // A weekly event runs on one stage, so the count is a constant 1.
    panel.FillSublabel("Jeu.TXT_Pistes_Info", WSprintf(u"%d %ls", 1, Text("MENU_SOLOQUICKSTAGE_TRACK").c_str()).c_str());
    panel.FillSublabel("Jeu.TXT_Saison_Titre", Colon("MENU_SOLOQUICKSTAGE_SEASONMODE").c_str());
    panel.FillSublabel("Jeu.TXT_Saison_Info", Text("GUI_OFF").c_str());
}

void QorWeeklyMenu::ApplyTeam(int iTeam)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // An empty team list is ruled out here, as it would make the upper limit of the draw below -1.
    if (!pRaces || pRaces->GetTeamCount() == 0)
        return;
    if (iTeam < 0) // the event leaves the team to chance
        iTeam = Math::RandomIntInRange(0, static_cast<int>(pRaces->GetTeamCount()) - 1);
    // Stored before the lookup, so the launch uses this number even if no team data is found and
    // the panels stay unchanged.
    m_iTeam = iTeam;
    const TeamData* pTeam = pRaces->GetTeamDataByIndex(static_cast<uint32_t>(iTeam));
    if (!pTeam)
        return;
    if (m_pRaceInfo)
        QorStagePanel::FillDriverPanel(m_pRaceInfo.Get(), *pTeam);
    if (QorMenuCarPreview* pPreview = GetCarPreview())
        pPreview->RequestCar(QorLiveryInfo::FromTeam(*pTeam));
}

void QorWeeklyMenu::LogScreen() const
{
    static constexpr const char* kKinds[] = {"weekly challenge", "special event", "DLC event", "stream"};
    const int eKind = m_CurrentEvent.m_eKind.GetIntValue();
    // The kind indexes the four names above, so a value outside 0 to 3 is logged as a plain
    // "event".
    const char* pKind = eKind >= 0 && eKind < 4 ? kKinds[eKind] : "event";
    const std::string sTitle = Core::WideToUtf8(m_CurrentEvent.GetLocalizedTitle());
    if (!IsCurrentEventRunning()) {
        QMU_LOG(Core::LOG_INFO, 1, "screen %s: %s, ended", pKind, sTitle.c_str());
        return;
    }
    const QorEvent::TimeRemaining left = m_CurrentEvent.GetTimeRemaining();
    QMU_LOG(Core::LOG_INFO, 1, "screen %s: %s, ends in %d d %02d:%02d:%02d", pKind, sTitle.c_str(), left.iDays,
            left.iHours, left.iMinutes, left.iSeconds);
}
