// The service park's panel about the coming special: the car and its tyres, the rally, the
// special's map, weather, surfaces and length.
#include <cstdio>
#include <string>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorMotorHome.h"
#include "game/common/QorStageLength.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

constexpr int kPresetTitleText = 336; // MENU_CARSETUP_PRESET
// Indexed directly by the setup's tyre type, so the order must follow QorTyreType from tarmac to
// snow. OpenSetup checks the range first.
constexpr int kTyreTexts[] = {373, 374, 375}; // CAR_PARAMETER_TYRE_TARMAC, _GRAVEL, _SNOWICE
constexpr int kKilometreText = 1105;  // DISTANCE_UNIT_KM

// The dummy is emptied first because the panel is filled anew each time the menu opens; without
// that, the new picture would be added on top of the last one.
void PutSkin(Graphics::HudNode* pNode, const char* pDummy, const char* pSkinset, const std::string& sTexture)
{
    pNode->ClearDummy(pDummy);
    pNode->AddSkin(pDummy, pSkinset, sTexture.c_str(), Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
}

// Returns its own copy, empty when there is no locale manager, so callers can join it to other
// text without a test.
std::u16string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(iId)) : std::u16string();
}

// As Text, but for texts found by a key built at run time, such as the special's number.
std::u16string TextOfKey(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(pKey)) : std::u16string();
}

} // namespace

void QorMotorHome::OpenSetup()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorRacePlayer* pPlayer = pRaces ? pRaces->GetRacePlayerByIndex(0) : nullptr;
    const QorProfile* pProfile = QorProfile::Get();
    // Everything the car's part needs is tested before the first change, so a missing player, car,
    // sign-in or panel leaves the panel as it was and plays no voice.
    if (!pPlayer || !pPlayer->m_pCar || !pProfile || !pProfile->IsUserSignedIn(0) || !m_pSpecialPanel)
        return;
    Graphics::FlashRenderer* pPanel = m_pSpecialPanel.Get();
    const CarData& car = *pPlayer->m_pCar;

    QorVoiceOver::Play(QorVoiceOver::s_pInstance, kPanelVoiceOver);
    PutSkin(pPanel, "Presets_Car", kCarSkinset, car.m_sSkin);
    pPanel->FillSublabel("TXT_Presets_Titre", kPresetTitleText);
    pPanel->FillSublabel("TXT_Nom", car.m_iNameId);

    // Taken from the profile's current setup, not from the career record, which receives its copy
    // only in LaunchSpecial.
    const int eTyre = pProfile->GetRecord().m_CurrentSetup.m_uTyreType;
    // The test guards the array access. An unknown type is logged and the tyre line keeps its
    // former text, while the rest of the panel is still filled.
    if (eTyre >= QorTyreType::TYPE_TARMAC && eTyre <= QorTyreType::TYPE_SNOW)
        pPanel->FillSublabel("TXT_Presets_Tyre", kTyreTexts[eTyre]);
    else
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMotorHome::OpenSetup", "Invalid Tyre type");

    // The counterpart of PostUpdate's move to "idle_start" when the menu closes.
    pPanel->SmoothGoto("idle_end");
    // Kept apart from the car's part: when the career lacks a rally or special, the details are
    // left out but the car and tyres still show.
    FillSpecialDetails();
}

void QorMotorHome::FillSpecialDetails()
{
    if (!g_pQorCareerManager)
        return;
    const RallyData* pRally = g_pQorCareerManager->GetCurrentRally();
    const SpecialPlaylistEntry* pEntry = g_pQorCareerManager->GetCurrentPlaylistEntry();
    const SpecialData* pSpecial = g_pQorCareerManager->GetCurrentSpecialData();
    const QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord();
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    QorRacePlayer* pPlayer = QorRaceManager::s_pSingletonInstance->GetRacePlayerByIndex(0);
    if (!pRally || !pEntry || !pSpecial || !pRecord || !pRaces || !pPlayer || !pPlayer->m_pCar)
        return;
    // Not tested here, as OpenSetup has already returned if there is no panel; another caller
    // would have to make sure of it.
    Graphics::FlashRenderer* pPanel = m_pSpecialPanel.Get();

    // The flag's texture bears the same nationality name that SpecialSkinset puts into the map
    // set's path.
    PutSkin(pPanel, "Drapeau", kFlagSkinset, QorNationality(pRally->m_eCountry).GetName());
    pPanel->FillSublabel("TXT_Rallye", pRally->m_iNameId);
    // A car without a constructor leaves the logo's place untouched.
    if (const ConstructorData* pConstructor = pPlayer->m_pCar->m_pConstructor)
        PutSkin(pPanel, "Logo", kConstructorSkinset, pConstructor->m_sSkin);
    // The load id counts from 0 and the map textures from 1: id 0 shows "GCarte_1" and id 4 shows
    // "GCarte_5".
    PutSkin(pPanel, "Map", SpecialSkinset(*pRally).c_str(), "GCarte_" + std::to_string(pSpecial->m_iSelectiveLoadId + 1));

    // Put together from two sources: the hour belongs to the playlist entry, while the weather is
    // the one held in the career record.
    QorRaceSelection selection;
    selection.m_iRally = pRecord->m_uCurrentRally;
    selection.m_iSpecial = pRecord->m_uCurrentSpecial;
    selection.m_eTimeOfDay = pEntry->m_eHour;
    selection.m_eWeather = pRecord->m_uWeather;
    QorStagePanel::FillWeatherIcons(selection, pPanel, "Meteo");

    pPanel->FillSublabel("TXT_SS_Name", pSpecial->m_iNameId);
    // The index counts from 0. In a playlist of 15, index 14 is the last and takes the
    // "RALLY_PW_SHORT" text, while index 13 is numbered as special 14.
    const bool bLast = pEntry->m_iIndex + 1 >= static_cast<int>(pRally->m_aPlaylist.size());
    char acKey[32];
    // The number is padded to two digits, so index 2 gives "RALLY_SS03_SHORT". The key is built
    // for the last special too, but is not used there.
    std::snprintf(acKey, sizeof(acKey), "RALLY_SS%02d_SHORT", pEntry->m_iIndex + 1);
    pPanel->FillSublabel("TXT_SS_Number", TextOfKey(bLast ? "RALLY_PW_SHORT" : acKey).c_str());
    // the calendar's itinerary of the rally's days attaches here once the calendar exists

    QorStageChart::FillSurfaceInformations(nullptr, dynamic_cast<Graphics::FlashRenderer*>(pPanel->GetChild("Surface")),
                                           *pSpecial, nullptr);
    // Joins the length and the unit with a space; if the unit's text is empty, the length still
    // shows.
    pPanel->FillSublabel("TXT_Longueur_Info", (QorStageLengthText(pSpecial->m_fLength) + u" " + Text(kKilometreText)).c_str());
}
