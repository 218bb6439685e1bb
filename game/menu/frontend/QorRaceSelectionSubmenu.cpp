/*
 * Builds four lines (rally, stage, time of day, weather) and keeps the choices made on them as one
 * QorRaceSelection in m_CurrentSelection. Create fills the lines from the availability settings
 * and the race manager, and ApplySelection moves them to a given selection, replacing what is
 * locked or absent. The lines depend on one another: a new rally rebuilds the stages, the
 * evening's label and the weathers, and a new time rebuilds the weathers, so rally and time must
 * be settled before stage and weather. m_AppliedSelection holds the selection last handed over,
 * and Cancel compares against it to tell whether anything changed. Validate checks the rally and
 * stage again before the base class accepts them.
 */
#include "game/menu/frontend/QorRaceSelectionSubmenu.h"

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

// Indexed by QorTimeofDay value, so the order must stay Dawn 0, Noon 1, Evening 2. Each name
// serves both as the text id and as the texture name in the weather skinset.
constexpr const char* kTimeTexts[] = {"TIME_DAWN", "TIME_NOON", "TIME_DUSK"};
// Takes the place of kTimeTexts[2] on the evening choice while the selected rally has a night; see
// OnRallyChanged.
constexpr const char* kNightText = "TIME_NIGHT";
constexpr const char* kStageTextureFormat = "Speciale_%d";
constexpr const char* kRallyTexture = "Rendu";
constexpr const char* kWeatherTexture = "Meteo_Fond_DegageJour";
constexpr const char* kNotInstalledBox = "StreamingNotYetLoaded";

// Null until the race manager exists, so callers test the result before using it.
const QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }
const QorContentLockManager* Locks() { return QorContentLockManager::s_pInstance; }

// A negative id or a missing locale manager gives an empty string, which leaves the label blank.
std::u16string LocalText(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

std::string Format(const char* pFormat, const char* pText)
{
    // snprintf cuts the result at 255 characters and still terminates it, so a long name gives a
    // shortened path rather than an overrun.
    char acBuffer[256];
    std::snprintf(acBuffer, sizeof(acBuffer), pFormat, pText);
    return acBuffer;
}

std::string Format(const char* pFormat, int iValue)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof(acBuffer), pFormat, iValue);
    return acBuffer;
}

const char* CountryName(int eCountry) { return QorNationality(eCountry).GetName(); }

// Without content-availability settings nothing is locked.
bool IsRallyLocked(int eCountry) { return Locks() && Locks()->IsRallyLocked(QorNationality(eCountry)); }
bool IsSpecialLocked(int eCountry, int iSpecial)
{
    return Locks() && Locks()->IsSpecialLocked(QorNationality(eCountry), iSpecial);
}
bool IsTimeLocked(int eTime) { return Locks() && Locks()->IsTimeOfDayLocked(QorTimeofDay(eTime)); }
bool IsWeatherLocked(int eWeather) { return Locks() && Locks()->IsWeatherLocked(QorWeather(eWeather)); }

// The countries of the rallies offered, in the settings' order; without settings, the
// countries of the race manager's rallies.
std::vector<int> AvailableRallyCountries()
{
    std::vector<int> aCountries;
    // The settings' list is taken as it stands; countries without a rally in the race manager are
    // dropped later, in Create.
    if (const QorContentLockManager* pLocks = Locks()) {
        for (uint32_t i = 0; i < pLocks->GetAvailableRallyCount(); ++i)
            aCountries.push_back(pLocks->GetAvailableRally(i).GetIntValue());
    } else if (const QorRaceManager* pRaces = Races()) {
        // Two rallies of one country give one entry: the rally line finds its rally by country, so
        // a second entry would lead to the same rally.
        for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i)
            if (const RallyData* pRally = pRaces->GetRallyDataByIndex(static_cast<int>(i)))
                if (std::find(aCountries.begin(), aCountries.end(), pRally->m_eCountry) == aCountries.end())
                    aCountries.push_back(pRally->m_eCountry);
    }
    return aCountries;
}

// The stages of a country's rally the settings offer that the rally has (a listed stage
// past the rally's extra special is logged and left out).
std::vector<int> AvailableSpecials(int eCountry, const RallyData* pRally)
{
    std::vector<int> aSpecials;
    if (!pRally)
        return aSpecials;
    // Without settings the count is one more than the regular specials, to reach the extra
    // special. With 5 regular ones the loop tries 0 to 5, and 5 is the extra; if the rally has
    // none, the null check below drops it.
    const int iCount = Locks() ? Locks()->GetAvailableSpecialCount(QorNationality(eCountry))
                               : static_cast<int>(pRally->m_aSpecials.size()) + 1;
    for (int i = 0; i < iCount; ++i) {
        // With settings, i is only a position in their list and the special's own index is the
        // value stored there; the two can differ when some stages are left out.
        const int iSpecial = Locks() ? Locks()->GetAvailableSpecial(QorNationality(eCountry), i) : i;
        if (!pRally->GetSpecialData(iSpecial)) {
            // the availability settings list specials by country; a rally of that country
            // may hold fewer (the sample stage's rally holds one): nothing is wrong
            QMU_LOG_FN(Core::LOG_INFO, 0, "QorRaceSelectionSubmenu::OnRallyChanged",
                       "Rally %s has no special stage %d; not offered", pRally->GetName().c_str(), iSpecial);
            continue;
        }
        aSpecials.push_back(iSpecial);
    }
    return aSpecials;
}

// Whether the rally's level is on disk; without install streaming, everything is.
bool IsRallyInstalled(const RallyData* pRally)
{
    // No rally counts as not installed, so a choice without a rally is shown locked and Validate
    // refuses it.
    if (!pRally)
        return false;
    const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance;
    return !pInstaller || pInstaller->IsAccessible(pRally->GetLevelFolder().c_str());
}

// The time (or weather) put in place of a locked one: the first the settings list, else
// the default.
template <typename T>
int LockFallback(const std::vector<T>& aAvailable, int iDefault)
{
    // The list's first entry is used only when the settings are valid and the list is not empty,
    // since front() on an empty vector is undefined.
    const QorContentLockManager* pLocks = Locks();
    if (pLocks && pLocks->IsSettingsValid() && !aAvailable.empty())
        return aAvailable.front().GetIntValue();
    return iDefault;
}

// Noon is the default because it is never a night, whatever the rally, so it does not narrow the
// weather line.
int TimeFallback() { return Locks() ? LockFallback(Locks()->GetAvailableTimes(), QorTimeofDay::Noon) : QorTimeofDay::Noon; }
int WeatherFallback()
{
    return Locks() ? LockFallback(Locks()->GetAvailableWeathers(), QorWeather::Clear) : QorWeather::Clear;
}

// m_iValue carries the country, special, time or weather that the choice stands for. Lines leave
// out locked entries, so a choice's position is not its value: with Dawn locked, Noon (1) sits at
// position 0.
QorPagedSubmenu::Choice MakeValueChoice(const std::u16string& sLabel, const std::string& sSkinset,
                                        const std::string& sTexture, int iValue)
{
    QorPagedSubmenu::Choice choice =
        QorPagedSubmenu::MakeChoice(sLabel, sSkinset, sTexture, QorPagedSubmenu::CHOICE_PLAIN);
    choice.m_iValue = iValue;
    return choice;
}

} // namespace

QorRaceSelectionSubmenu::QorRaceSelectionSubmenu() = default;

QorRaceSelectionSubmenu::~QorRaceSelectionSubmenu()
{
    // Create hangs the panel under the GUI's root node, not under this submenu, so it has to be
    // unlinked there before the reference is dropped. The pointer is null when Create did not get
    // as far as the panel.
    if (m_pInformationPanel)
        m_pInformationPanel->Unlink();
    m_pInformationPanel.Reset();
}

int QorRaceSelectionSubmenu::Create(QorNavigationMenu* pOwner, HudNode* pRoot)
{
    SetButtonLegend(u"%%Secondary%% " + QorMenuText("MENU_SOLOQUICKSTAGE_RANDOM") + u"   %%Cancel%% " +
                    QorMenuText("GUI_BACK") + u"   %%Validate%% " + QorMenuText("GUI_VALIDATE"));
    // Any status other than 0 ends Create at once; the lines and the panel are then not built, and
    // the other methods rely on their null and count checks.
    if (const int iStatus = QorPagedSubmenu::Create(pOwner, pRoot))
        return iStatus;

    // Preloading goes through the owner, so without one it is skipped and the lines are still
    // built. The skinsets are loaded for all rallies of the race manager, including those the
    // settings do not offer.
    if (pOwner) {
        if (const QorRaceManager* pRaces = Races())
            for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i)
                if (const RallyData* pRally = pRaces->GetRallyDataByIndex(static_cast<int>(i)))
                    if (const int iStatus =
                            pOwner->PreloadSkinset(Format(kRallySkinsetFormat, CountryName(pRally->m_eCountry)).c_str()))
                        return iStatus;
        for (const char* pSkinset : {kFlagSkinset, kWeatherSkinset, kRallyFlagSkinset, kStageSkinset})
            if (const int iStatus = pOwner->PreloadSkinset(pSkinset))
                return iStatus;
        for (const char* pFlash : {QorStageChart::kColumnElementFlash, QorStageChart::kLegendFlash})
            if (const int iStatus = pOwner->PreloadFlash(pFlash))
                return iStatus;
    }

    // pOnChange is the method run when the player changes the line. The rally line has its own,
    // because a new rally replaces the contents of other lines.
    struct LineDesc {
        const char* pTitle;
        const char* pElement;
        const char* pAnimation;
        void (QorRaceSelectionSubmenu::*pOnChange)();
    };
    // The rows must stand in the order of the LINE_ indices, because the loop below copies row i
    // to line i.
    const LineDesc descs[LINE_COUNT] = {
        {"QOR_RALLY", "Championnat", "course_championnat", &QorRaceSelectionSubmenu::OnRallyChanged},
        {"QOR_SPECIALSTAGE", "Speciale", "course_speciale", &QorRaceSelectionSubmenu::OnChoiceChanged},
        {"TIME_OF_THE_DAY", "Heure", "course_heure", &QorRaceSelectionSubmenu::OnChoiceChanged},
        {"WEATHER", "Meteo", "course_meteo", &QorRaceSelectionSubmenu::OnChoiceChanged},
    };
    std::vector<Line> aLines(LINE_COUNT);
    for (int i = 0; i < LINE_COUNT; ++i) {
        aLines[static_cast<size_t>(i)].m_sTitle = QorMenuText(descs[i].pTitle);
        aLines[static_cast<size_t>(i)].m_sElementName = descs[i].pElement;
        aLines[static_cast<size_t>(i)].m_sAnimationName = descs[i].pAnimation;
        aLines[static_cast<size_t>(i)].m_pChangeCallback = QorMakeGuardedCallback(m_pLife, descs[i].pOnChange, this);
    }

    // Rallies: one per available country that the race manager has.
    Line& rallyLine = aLines[LINE_RALLY];
    const QorRaceManager* pRaces = Races();
    for (int eCountry : AvailableRallyCountries()) {
        // The country is the link between the settings and the race manager; the rally found here
        // is the one GetSelectedRally and OnRallyChanged will find again from the choice's value.
        const RallyData* pRally = pRaces ? pRaces->GetRallyDataByCountry(eCountry) : nullptr;
        if (!pRally) {
            QMU_LOG_FN(Core::LOG_WARNING, 0, "QorRaceSelectionSubmenu::Create",
                       "No rally for the available country %s; not offered", CountryName(eCountry));
            continue;
        }
        rallyLine.m_aChoices.push_back(
            MakeValueChoice(u"", Format(kRallySkinsetFormat, CountryName(eCountry)), kRallyTexture, eCountry));
        // m_abLocked runs parallel to m_aChoices, so both get an entry in the same pass and a
        // skipped country adds to neither. Here locked means not installed, not barred by the
        // content settings.
        rallyLine.m_abLocked.push_back(!IsRallyInstalled(pRally));
    }

    // Times of day, whichever the settings allow; never an empty line.
    Line& timeLine = aLines[LINE_TIME];
    for (int eTime = QorTimeofDay::Dawn; eTime <= QorTimeofDay::Evening; ++eTime)
        if (!IsTimeLocked(eTime))
            timeLine.m_aChoices.push_back(
                MakeValueChoice(QorMenuText(kTimeTexts[eTime]), kWeatherSkinset, kTimeTexts[eTime], eTime));
    if (timeLine.m_aChoices.empty()) {
        // The fallback can come from the settings, and kTimeTexts has only three entries, so the
        // value is held to 0..2 before it is used as an index; 3 (unset) would become 2.
        const int eTime = std::clamp(TimeFallback(), static_cast<int>(QorTimeofDay::Dawn),
                                     static_cast<int>(QorTimeofDay::Evening));
        timeLine.m_aChoices.push_back(
            MakeValueChoice(QorMenuText(kTimeTexts[eTime]), kWeatherSkinset, kTimeTexts[eTime], eTime));
    }
    // FillWeatherChoices reaches the lines through GetLine and asks IsNight, which reads the rally
    // and time lines, so it must come after SetLines. The weather line is handed over empty and
    // gets its choices there.
    SetLines(aLines, LINE_RALLY);
    FillWeatherChoices();

    // The information panel beside the lines.
    QorFlashNodeDesc desc;
    desc.sName = "QuickraceInfo";
    desc.fColorFactor = 1.f;
    desc.eAnchor = Graphics::PIVOT_RIGHT;
    desc.ePivot = Graphics::PIVOT_RIGHT;
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kPanelFlash, desc.pResource))
        return iStatus;
    Graphics::FlashRendererPtr pPanel(new FlashRenderer());
    if (const int iStatus = pPanel->Create(desc))
        return iStatus;
    // The member is set only once the panel has been created, so after a failure above it stays
    // null and Open, Close and the destructor skip it.
    m_pInformationPanel = pPanel;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->GetRootNode()->AddNode(pPanel.Get());
    pPanel->Stop();
    pPanel->FillSublabel("Speciale.TXT_Longueur_Titre", QorMenuTextId("SPECIALSTAGE_LENGTH_TITLE"));
    pPanel->FillSublabel("Speciale.TXT_Surface_Titre", QorMenuTextId("RALLYMAP_SURFACE"));
    return 0;
}

// Works the flags out again for the whole rally line, since an install may have finished after
// Create. assign first brings the flags to the number of choices, which makes the indexed writes
// below valid.
void QorRaceSelectionSubmenu::RefreshInstallFlags()
{
    Line* pLine = GetLine(LINE_RALLY);
    if (!pLine)
        return;
    const QorRaceManager* pRaces = Races();
    pLine->m_abLocked.assign(pLine->m_aChoices.size(), false);
    for (size_t i = 0; i < pLine->m_aChoices.size(); ++i)
        pLine->m_abLocked[i] = !IsRallyInstalled(pRaces ? pRaces->GetRallyDataByCountry(pLine->m_aChoices[i].m_iValue)
                                                        : nullptr);
}

void QorRaceSelectionSubmenu::Open()
{
    // The flags are brought up to date before the base class opens the lines, so that they are
    // shown with the present install state.
    RefreshInstallFlags();
    QorPagedSubmenu::Open();
    RefreshStageInfo();
    if (m_pInformationPanel)
        m_pInformationPanel->AutoPlay("idle");
}

void QorRaceSelectionSubmenu::Close(CallbackPtr pCallback)
{
    QorPagedSubmenu::Close(std::move(pCallback));
    if (m_pInformationPanel)
        m_pInformationPanel->AutoPlay("sortie");
}

// Gives the value of the selected choice, not its position. iDefault comes back when the line does
// not exist, has no choices or has a selected position outside them, so callers can use it before
// Create.
int QorRaceSelectionSubmenu::GetSelectedValue(int iLine, int iDefault) const
{
    const Line* pLine = GetLine(iLine);
    if (!pLine || pLine->m_iSelectedChoice < 0 || pLine->m_iSelectedChoice >= static_cast<int>(pLine->m_aChoices.size()))
        return iDefault;
    return pLine->m_aChoices[static_cast<size_t>(pLine->m_iSelectedChoice)].m_iValue;
}

// Only moves the selected position: it draws nothing, runs no change callback and leaves
// m_CurrentSelection alone, so the caller has to do that. When the value is not on the line the
// old position stays and false is returned.
bool QorRaceSelectionSubmenu::SelectChoiceByValue(int iLine, int iValue)
{
    Line* pLine = GetLine(iLine);
    if (!pLine)
        return false;
    for (size_t i = 0; i < pLine->m_aChoices.size(); ++i)
        if (pLine->m_aChoices[i].m_iValue == iValue) {
            pLine->m_iSelectedChoice = static_cast<int>(i);
            return true;
        }
    return false;
}

const RallyData* QorRaceSelectionSubmenu::GetSelectedRally() const
{
    const int eCountry = GetSelectedValue(LINE_RALLY, -1);
    return Races() && eCountry >= 0 ? Races()->GetRallyDataByCountry(eCountry) : nullptr;
}

// Night needs both a rally that has one and a time after Noon: Evening (2) on such a rally is
// night, while Evening elsewhere is dusk and keeps every allowed weather. It reads the lines, so
// they must already hold the wanted rally and time.
bool QorRaceSelectionSubmenu::IsNight() const
{
    const RallyData* pRally = GetSelectedRally();
    return pRally && pRally->m_bHasNight && GetSelectedValue(LINE_TIME, QorTimeofDay::Noon) > QorTimeofDay::Noon;
}

// Sets both the current and the applied selection, so right after it Cancel sees no change unless
// a fallback altered the current one. Rally, time and weather go onto the lines first,
// OnRallyChanged then rebuilds what depends on them, and the stage and weather are selected again
// on the rebuilt lines.
void QorRaceSelectionSubmenu::ApplySelection(const QorRaceSelection& selection)
{
    m_CurrentSelection = selection;
    m_AppliedSelection = selection;
    if (GetItemCount() != LINE_COUNT)
        return; // not created yet: the lines take the selection when they exist

    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(selection.m_iRally) : nullptr;
    if (!pRally)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorRaceSelectionSubmenu::ApplySelection",
                   "No rally at index %d; the first installed rally is selected", selection.m_iRally);
    // True for a missing rally as well as a locked one, so pRally may be used wherever this is
    // false; the stage test further down relies on that.
    const bool bRallyLocked = !pRally || IsRallyLocked(pRally->m_eCountry);
    if (!bRallyLocked) {
        SelectChoiceByValue(LINE_RALLY, pRally->m_eCountry);
    } else {
        // Without settings the rally already on the line stays. The index stored here is
        // provisional: OnRallyChanged sets it again from what the line really shows, even if
        // eFirst was not among its choices.
        const int eFirst = Locks() ? Locks()->GetFirstInstalledRally().GetIntValue() : GetSelectedValue(LINE_RALLY, -1);
        SelectChoiceByValue(LINE_RALLY, eFirst);
        m_CurrentSelection.m_iRally = pRaces ? pRaces->GetRallyIndexByCountry(eFirst) : -1;
    }

    // An unset time (3) matches no choice, as the line holds only 0 to 2, so it ends in the
    // fallback too: Noon when there are no settings.
    if (IsTimeLocked(selection.m_eTimeOfDay) || !SelectChoiceByValue(LINE_TIME, selection.m_eTimeOfDay)) {
        const int eTime = TimeFallback();
        if (!SelectChoiceByValue(LINE_TIME, eTime))
            SelectChoiceByValue(LINE_TIME, GetSelectedValue(LINE_TIME, eTime));
        m_CurrentSelection.m_eTimeOfDay = GetSelectedValue(LINE_TIME, eTime);
    }
    // This selects among the weathers of the previous rally, mainly so that FillWeatherChoices
    // finds a value to carry over when the line is rebuilt.
    if (IsWeatherLocked(selection.m_eWeather)) {
        const int eWeather = WeatherFallback();
        SelectChoiceByValue(LINE_WEATHER, eWeather);
        m_CurrentSelection.m_eWeather = eWeather;
    } else {
        SelectChoiceByValue(LINE_WEATHER, selection.m_eWeather);
    }

    // Puts the stage line back to its first choice and stores that stage, so the asked stage can
    // only be selected after this call. It also needs the time line already set, because night
    // decides the weathers.
    OnRallyChanged();

    if (Line* pStages = GetLine(LINE_SPECIAL)) {
        // A locked rally has been replaced by another, where the asked stage number would mean a
        // different stage, so the first stage is taken. A stage that is simply not on the line
        // also leaves the first one, already stored by OnRallyChanged.
        if (bRallyLocked || IsSpecialLocked(pRally->m_eCountry, selection.m_iSpecial)) {
            pStages->m_iSelectedChoice = 0;
        } else if (SelectChoiceByValue(LINE_SPECIAL, selection.m_iSpecial)) {
            m_CurrentSelection.m_iSpecial = selection.m_iSpecial;
        }
    }
    // the weather line was rebuilt for the rally: keep the asked weather when offered
    if (!IsWeatherLocked(selection.m_eWeather) && SelectChoiceByValue(LINE_WEATHER, selection.m_eWeather))
        m_CurrentSelection.m_eWeather = selection.m_eWeather;
    else
        m_CurrentSelection.m_eWeather = GetSelectedValue(LINE_WEATHER, m_CurrentSelection.m_eWeather);
    // SelectChoiceByValue changes positions without drawing, so all lines are refreshed once the
    // selection is settled.
    for (int iLine = 0; iLine < LINE_COUNT; ++iLine)
        RefreshItem(iLine);
}

// Runs when the player changes the rally and from ApplySelection. It takes the rally from the
// line, then rebuilds the stages, the evening's label and the weathers in turn; the stage always
// returns to the first one offered.
void QorRaceSelectionSubmenu::OnRallyChanged()
{
    const int eCountry = GetSelectedValue(LINE_RALLY, -1);
    const QorRaceManager* pRaces = Races();
    m_CurrentSelection.m_iRally = pRaces && eCountry >= 0 ? pRaces->GetRallyIndexByCountry(eCountry) : -1;
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(m_CurrentSelection.m_iRally) : nullptr;

    std::vector<Choice> aStages;
    for (int iSpecial : AvailableSpecials(eCountry, pRally)) {
        const SpecialData* pStage = pRally->GetSpecialData(iSpecial);
        // The texture number is the load id plus one, so id 0 shows "Speciale_1", while the
        // choice's value stays the special's index in the rally.
        aStages.push_back(MakeValueChoice(LocalText(pStage->m_iNameId), kStageSkinset,
                                          Format(kStageTextureFormat, pStage->m_iSelectiveLoadId + 1), iSpecial));
    }
    if (Line* pStages = GetLine(LINE_SPECIAL)) {
        pStages->m_aChoices = aStages;
        pStages->m_iSelectedChoice = 0;
    }
    // an empty stage list selects nothing: Validate refuses it
    m_CurrentSelection.m_iSpecial = GetSelectedValue(LINE_SPECIAL, -1);
    RefreshItem(LINE_SPECIAL);

    if (!IsTimeLocked(QorTimeofDay::Evening))
        if (Line* pTimes = GetLine(LINE_TIME))
            for (Choice& choice : pTimes->m_aChoices)
                if (choice.m_iValue == QorTimeofDay::Evening) {
                    // Only the label and texture change; the value stays Evening (2), so the
                    // selected time survives a move between rallies with and without a night.
                    const char* pText = pRally && pRally->m_bHasNight ? kNightText : kTimeTexts[QorTimeofDay::Evening];
                    choice.m_sLabel = QorMenuText(pText);
                    choice.m_sTexture = pText;
                }

    FillWeatherChoices();
    RefreshItem(LINE_WEATHER);
    RefreshItem(LINE_TIME);
    RefreshStageInfo();
}

// Shared by the stage, time and weather lines. All three values are read back whichever line
// changed, then the weathers are rebuilt, as a new time may have brought or ended the night.
void QorRaceSelectionSubmenu::OnChoiceChanged()
{
    m_CurrentSelection.m_iSpecial = GetSelectedValue(LINE_SPECIAL, -1);
    m_CurrentSelection.m_eTimeOfDay = GetSelectedValue(LINE_TIME, m_CurrentSelection.m_eTimeOfDay);
    m_CurrentSelection.m_eWeather = GetSelectedValue(LINE_WEATHER, m_CurrentSelection.m_eWeather);
    FillWeatherChoices();
    // Only a time change can alter which weathers are offered here, so the weather line is redrawn
    // only then.
    if (GetSelectedIndex() == LINE_TIME)
        RefreshItem(LINE_WEATHER);
    RefreshStageInfo();
}

// Rebuilds the weather line for the present rally and time and stores the result. For example,
// StrongPrecipitations (2) at Noon becomes Clear (0) when the player moves to a night; going back
// to Noon keeps Clear, because the earlier weather is not remembered.
void QorRaceSelectionSubmenu::FillWeatherChoices()
{
    Line* pLine = GetLine(LINE_WEATHER);
    if (!pLine)
        return;
    // Read before the choices are replaced; afterwards the old position could point at a different
    // weather.
    const int eBefore = GetSelectedValue(LINE_WEATHER, m_CurrentSelection.m_eWeather);
    std::vector<Choice> aWeathers;
    if (IsNight()) {
        if (!IsWeatherLocked(QorWeather::Clear))
            aWeathers.push_back(MakeValueChoice(u"", kWeatherSkinset, kWeatherTexture, QorWeather::Clear));
    }
    // by day every allowed weather; by night too when clear skies are not allowed, so the
    // line never runs out of choices
    if (aWeathers.empty())
        for (int eWeather = QorWeather::Clear; eWeather <= QorWeather::StrongPrecipitations; ++eWeather)
            if (!IsWeatherLocked(eWeather))
                aWeathers.push_back(MakeValueChoice(u"", kWeatherSkinset, kWeatherTexture, eWeather));
    // Reached when every weather is locked: the fallback goes on the line without a lock test, so
    // that there is always one choice to select.
    if (aWeathers.empty())
        aWeathers.push_back(MakeValueChoice(u"", kWeatherSkinset, kWeatherTexture, WeatherFallback()));

    pLine->m_aChoices = aWeathers;
    pLine->m_iSelectedChoice = 0;
    // By day the former weather is kept if it is still offered, else the first choice stands. At
    // night the first choice is taken.
    if (!IsNight())
        SelectChoiceByValue(LINE_WEATHER, eBefore);
    m_CurrentSelection.m_eWeather = GetSelectedValue(LINE_WEATHER, QorWeather::Clear);
}

// Works from m_CurrentSelection, not from the lines, and does nothing while the front end or its
// car preview does not exist.
void QorRaceSelectionSubmenu::UpdateCarPreviewNight() const
{
    QorMain* pMain = QorMain::s_pInstance;
    QorMenuCarPreview* pPreview = pMain ? pMain->GetCarPreview() : nullptr;
    if (!pPreview)
        return;
    const RallyData* pRally = Races() ? Races()->GetRallyDataByIndex(m_CurrentSelection.m_iRally) : nullptr;
    pPreview->m_bNight = pRally && pRally->m_bHasNight && m_CurrentSelection.m_eTimeOfDay > QorTimeofDay::Noon;
}

void QorRaceSelectionSubmenu::Validate()
{
    const RallyData* pRally = Races() ? Races()->GetRallyDataByIndex(m_CurrentSelection.m_iRally) : nullptr;
    // The null test has to come first, as the tests after it use pRally. Install state and locks
    // are tested again here because the rally line also shows rallies that are not installed.
    const bool bRefused = !pRally || !IsRallyInstalled(pRally) || IsRallyLocked(pRally->m_eCountry) ||
                          IsSpecialLocked(pRally->m_eCountry, m_CurrentSelection.m_iSpecial) ||
                          !pRally->GetSpecialData(m_CurrentSelection.m_iSpecial);
    if (bRefused) {
        if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
            pBoxes->PopMessageBox(StringId(kNotInstalledBox));
    } else {
        QorPagedSubmenu::Validate();
    }
    // Done after a refusal too, so the preview's light follows the current selection either way.
    UpdateCarPreviewNight();
}

void QorRaceSelectionSubmenu::Cancel()
{
    // Set before the base class handles the cancel, so whatever that sets off finds the flag up to
    // date. Going away from a choice and back to it counts as no change, since the values are
    // compared.
    m_bChanges = m_CurrentSelection == m_AppliedSelection ? 0 : 1;
    QorPagedSubmenu::Cancel();
}

// Updates one rally's flag while the menu may be on screen. iChoice is a position on the rally
// line, not the rally's index in the race manager; one outside the line is logged and ignored.
void QorRaceSelectionSubmenu::SetRallyInstallLock(int iChoice, bool bNotInstalled)
{
    Line* pLine = GetLine(LINE_RALLY);
    if (!pLine || iChoice < 0 || iChoice >= static_cast<int>(pLine->m_aChoices.size())) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorRaceSelectionSubmenu::SetRallyInstallLock", "No rally choice %d", iChoice);
        return;
    }
    // The flags may be fewer than the choices: with 2 flags and choice 3 the vector grows to 4,
    // and the new ones start unlocked.
    if (pLine->m_abLocked.size() <= static_cast<size_t>(iChoice))
        pLine->m_abLocked.resize(static_cast<size_t>(iChoice) + 1, false);
    pLine->m_abLocked[static_cast<size_t>(iChoice)] = bNotInstalled;
    // The pager dots show the selected line's choices: a rally's dot only while the rally
    // line is the one selected, never another line's dot at the same place.
    FlashRenderer* pDot = nullptr;
    if (GetSelectedIndex() == LINE_RALLY) {
        EnsureDotCount(iChoice + 1);
        if (static_cast<size_t>(iChoice) < GetDots().size())
            pDot = GetDots()[static_cast<size_t>(iChoice)].Get();
    }
    // The selected rally's dot keeps its selection look whether or not it is installed; the stage
    // information is refreshed once the rally becomes available.
    if (iChoice == pLine->m_iSelectedChoice) {
        if (pDot)
            pDot->AutoPlay("selection");
        if (!bNotInstalled)
            RefreshStageInfo();
    } else if (pDot) {
        pDot->AutoPlay(bNotInstalled ? "locked" : "base_end");
    }
}

void QorRaceSelectionSubmenu::PickRandomSelection()
{
    const QorRaceManager* pRaces = Races();
    if (!pRaces)
        return;
    // Every rally the player could choose and launch, with a stage to run; a rally its
    // country does not lead to is not on the rally line. No fixed table: the game data may
    // hold any number of rallies.
    std::vector<int> aCandidates;
    const std::vector<int> aCountries = AvailableRallyCountries();
    for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i) {
        const RallyData* pRally = pRaces->GetRallyDataByIndex(static_cast<int>(i));
        // The index test drops a second rally of a country: if rallies 1 and 4 share one and the
        // country leads to 1, then 4 is skipped, because ApplySelection selects by country and
        // would end on 1.
        if (!pRally || !IsRallyInstalled(pRally) || IsRallyLocked(pRally->m_eCountry) ||
            pRaces->GetRallyIndexByCountry(pRally->m_eCountry) != static_cast<int>(i) ||
            std::find(aCountries.begin(), aCountries.end(), pRally->m_eCountry) == aCountries.end() ||
            AvailableSpecials(pRally->m_eCountry, pRally).empty())
            continue;
        aCandidates.push_back(static_cast<int>(i));
    }
    if (aCandidates.empty()) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorRaceSelectionSubmenu::PickRandomSelection",
                   "No rally is both installed and available; the selection stays");
        return;
    }
    // A single entry gives 0 without drawing a random number.
    const auto pick = [](int iCount) { return iCount > 1 ? Math::RandomIntInRange(iCount - 1, 0) : 0; };
    QorRaceSelection selection;
    selection.m_iRally = aCandidates[static_cast<size_t>(pick(static_cast<int>(aCandidates.size())))];
    const RallyData* pRally = pRaces->GetRallyDataByIndex(selection.m_iRally);
    const std::vector<int> aStages = AvailableSpecials(pRally->m_eCountry, pRally); // never empty here
    selection.m_iSpecial = aStages[static_cast<size_t>(pick(static_cast<int>(aStages.size())))];

    // Times and weathers among the lines' present choices.
    const auto pickValue = [this](int iLine, int iDefault) {
        const Line* pLine = GetLine(iLine);
        // An empty line must return here: size() - 1 on an unsigned 0 would wrap to a huge number.
        if (!pLine || pLine->m_aChoices.empty())
            return iDefault;
        // Scales a 32-bit draw to a number from 0 up to but not including 1, then rounds to the
        // nearest position. With three choices, 0.3 gives floor(0.6 + 0.5) = 1 and 0.9 gives
        // floor(1.8 + 0.5) = 2.
        const double fUnit = Math::gen_rand32() * (1.0 / 4294967296.0);
        const size_t uIndex = static_cast<size_t>(std::floor(fUnit * (pLine->m_aChoices.size() - 1) + 0.5));
        return pLine->m_aChoices[std::min(uIndex, pLine->m_aChoices.size() - 1)].m_iValue;
    };
    selection.m_eTimeOfDay = pickValue(LINE_TIME, QorTimeofDay::Noon);
    // The weather comes from the line as it stood before the pick, so ApplySelection may replace
    // it: weather 2 drawn with Evening on a rally with a night ends as Clear when Clear is
    // allowed.
    selection.m_eWeather = pickValue(LINE_WEATHER, QorWeather::Clear);

    // The applied selection stays what the owner gave: leaving asks about the pick.
    const QorRaceSelection applied = m_AppliedSelection;
    // ApplySelection overwrites m_AppliedSelection as well, which is why the copy is taken before
    // the call and put back after it.
    ApplySelection(selection);
    m_AppliedSelection = applied;
    RefreshStageInfo();
    SetSelection(GetSelectedIndex());
}
