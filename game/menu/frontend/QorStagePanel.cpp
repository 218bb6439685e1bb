/*
 * Writes the chosen stage and the chosen crew onto nodes the caller passes in, keeping no state
 * between calls. The stage path goes from the selection's rally and stage indices through the race
 * manager to the game data, and ends in skins, localised labels and the car preview's night flag.
 * The crew path reads one TeamData with the car and constructor it points to. Dummies are emptied
 * before they are filled, so the same node can be filled again for another choice.
 */
#include "game/menu/frontend/QorStagePanel.h"

#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"

#include <cstdio>
#include <string>

using namespace Brenmor;
using Graphics::HudNode;
using Graphics::HudTextLabel;

namespace {

constexpr Graphics::Pivot kTopLeft = Graphics::PIVOT_TOP_LEFT;
// Where the crew pictures' skin sets live, named by the team's "Skinset".
constexpr const char* kCrewPictureFolder = "DATA:/GUI_QOR5/Textures/Menus/";

// Gives null when the path leads to something other than a text label; the helpers below then do
// nothing, so the rest of the panel is still filled.
HudTextLabel* Label(HudNode* pNode, const char* pPath) { return dynamic_cast<HudTextLabel*>(pNode->GetChild(pPath)); }

// Long names shrink onto their one line rather than overflow it.
void FitToSingleLine(HudNode* pNode, const char* pPath)
{
    if (HudTextLabel* pLabel = Label(pNode, pPath)) {
        pLabel->SetSingleLine(true);
        pLabel->SetFit(true);
    }
}

void SetText(HudNode* pNode, const char* pPath, const std::u16string& sText)
{
    if (HudTextLabel* pLabel = Label(pNode, pPath))
        pLabel->SetText(sText);
}

void PutSkin(HudNode* pNode, const char* pDummy, const std::string& sSkinset, const std::string& sTexture)
{
    pNode->ClearDummy(pDummy);
    pNode->AddSkin(pDummy, sSkinset.c_str(), sTexture.c_str(), Graphics::HC_HUDCOORDS_1, kTopLeft, kTopLeft);
}

// A localisation id: the label shows its text in the current language.
void SetTextId(HudNode* pNode, const char* pPath, int iId)
{
    if (HudTextLabel* pLabel = Label(pNode, pPath))
        pLabel->SetTextId(iId);
}

// Adds without emptying the dummy. The cloudy icons rely on this to put two skins in one dummy, so
// clearing is left to the caller.
void AddSkin(HudNode* pNode, const char* pDummy, const char* pSkinset, const char* pTexture)
{
    pNode->AddSkin(pDummy, pSkinset, pTexture, Graphics::HC_HUDCOORDS_1, kTopLeft, kTopLeft);
}

// Null without a race manager, so callers must test the result before using it.
const RallyData* SelectedRally(const QorRaceSelection& selection)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetRallyDataByIndex(selection.m_iRally) : nullptr;
}

// Night needs both a rally that has one and a time of day after Noon in the enumeration's order; a
// null rally counts as day.
bool IsNight(const QorRaceSelection& selection, const RallyData* pRally)
{
    return pRally && pRally->m_bHasNight && selection.m_eTimeOfDay > QorTimeofDay::Noon;
}

} // namespace

void QorStagePanel::FillStagePanel(HudNode* pNode, const QorRaceSelection* pSelection)
{
    if (!pNode)
        return;
    // Emptied before the stage is looked up, so that the early return below leaves no picture of
    // the previous stage either.
    pNode->ClearDummy("Drapeau");
    pNode->ClearDummy("Meteo");
    pNode->ClearDummy("Trace");

    const RallyData* pRally = pSelection ? SelectedRally(*pSelection) : nullptr;
    const SpecialData* pStage = pRally ? pRally->GetSpecialData(pSelection->m_iSpecial) : nullptr;
    // a selection naming no stage (an old save, a rally gone from the data) shows as none
    if (!pStage) {
        for (const char* pLabel : {"TXT_Speciale", "TXT_Heure", "TXT_Rallye"})
            SetText(pNode, pLabel, u"");
        return;
    }

    const char* pCountry = QorNationality(pRally->m_eCountry).GetName();
    char acSkinset[160];
    std::snprintf(acSkinset, sizeof(acSkinset), kRallySkinsetFormat, pCountry);
    // The map textures are numbered one above the load id: id 0 shows PCarte_1, id 4 shows
    // PCarte_5.
    AddSkin(pNode, "Trace", acSkinset, ("PCarte_" + std::to_string(pStage->m_iSelectiveLoadId + 1)).c_str());
    AddSkin(pNode, "Drapeau", kFlagSkinset, pCountry);
    FillWeatherIcons(*pSelection, pNode, "Meteo");

    SetTextId(pNode, "TXT_Speciale", pStage->m_iNameId);
    FitToSingleLine(pNode, "TXT_Speciale");
    SetTextId(pNode, "TXT_Rallye", pRally->m_iNameId);
    FitToSingleLine(pNode, "TXT_Rallye");

    // Reached only with a valid stage; without one the preview keeps the flag it had.
    if (QorMenuCarPreview* pPreview = QorMain::s_pInstance ? QorMain::s_pInstance->GetCarPreview() : nullptr)
        pPreview->m_bNight = IsNight(*pSelection, pRally);
}

// Empties the dummy itself, so it also works when called on its own. Cloudy weather combines a
// covered sun or moon with a light cloud; strong precipitation shows a dark cloud with snow or
// rain and no sun or moon, rain being the choice for a null rally; other values show a clear sun
// or moon.
void QorStagePanel::FillWeatherIcons(const QorRaceSelection& selection, HudNode* pNode, const char* pDummy)
{
    if (!pNode || !pDummy)
        return;
    pNode->ClearDummy(pDummy);
    const RallyData* pRally = SelectedRally(selection);
    const bool bNight = IsNight(selection, pRally);
    switch (selection.m_eWeather) {
    case QorWeather::Cloudy:
        AddSkin(pNode, pDummy, kWeatherSkinset, bNight ? "LuneCouverte" : "SoleilCouvert");
        AddSkin(pNode, pDummy, kWeatherSkinset, "NuageClaire");
        break;
    case QorWeather::StrongPrecipitations:
        AddSkin(pNode, pDummy, kWeatherSkinset, "NuageSombre");
        AddSkin(pNode, pDummy, kWeatherSkinset,
                pRally && pRally->m_eWeatherType == QorWeatherType::Snow ? "Neige" : "Pluie");
        break;
    default:
        AddSkin(pNode, pDummy, kWeatherSkinset, bNight ? "LuneComplete" : "SoleilComplet");
        break;
    }
}

void QorStagePanel::FillDriverPanel(HudNode* pNode, const TeamData& team)
{
    if (!pNode)
        return;
    // Used by position below, so the order must stay: 0 co-driver, 1 team, 2 driver, 3
    // constructor, 4 car.
    const char* const apLabels[] = {"Pilotage.TXT_Copilote", "Pilotage.TXT_Equipe", "Pilotage.TXT_Pilote",
                                    "Pilotage.TXT_Constructeur", "Pilotage.TXT_Voiture"};
    for (const char* pLabel : apLabels)
        FitToSingleLine(pNode, pLabel);

    const CarData* pCar = team.m_pCar;
    const ConstructorData* pConstructor = pCar ? pCar->m_pConstructor : nullptr;
    SetText(pNode, apLabels[0], team.m_sCopilotFullName);
    SetTextId(pNode, apLabels[1], team.m_iTeamNameId);
    SetText(pNode, apLabels[2], team.m_sDriverFullName);
    if (pConstructor)
        SetTextId(pNode, apLabels[3], pConstructor->m_iNameId);
    else
        SetText(pNode, apLabels[3], u"");
    if (pCar)
        SetTextId(pNode, apLabels[4], pCar->m_iNameId);
    else
        SetText(pNode, apLabels[4], u"");

    // Emptied outside the test, so that a crew without a constructor does not keep the logo of the
    // crew shown before.
    pNode->ClearDummy("Pilotage.Constructeur");
    if (pConstructor)
        AddSkin(pNode, "Pilotage.Constructeur", kConstructorSkinset, pConstructor->m_sSkin.c_str());
    PutSkin(pNode, "Pilotage.Drapeau_Pilote", kFlagSkinset, QorNationality(team.m_eDriverCountry).GetName());
    PutSkin(pNode, "Pilotage.Drapeau_Copilote", kFlagSkinset, QorNationality(team.m_eCopilotCountry).GetName());
    PutSkin(pNode, "Pilotage.Pilotes", kCrewPictureFolder + team.m_sDriverSkinSet + ".PSK", team.m_sDriverSkin);
}
