/*
 * Fills the card of the stage being raced by finding the rally from the engine's level path and
 * the special from the race manager's index. The parts are written from the rally picture down to
 * the weather, and a missing special ends the fill after the picture. Dummies that receive
 * pictures are emptied first, so the card can be filled again without stacking them.
 */
#include "game/menu/race/QorRallyCard.h"

#include <cstdio>
#include <string>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/common/QorStageLength.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

constexpr Graphics::Pivot kPivotTopLeft = Graphics::PIVOT_TOP_LEFT;

// Gives -1 when there is no locale manager, so callers pass that on as the text id.
int LocaId(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetLocaId(pKey) : -1;
}

// Null both when the path has no node and when the node is not a text label, so a scene without
// that label just goes without the text.
Graphics::HudTextLabel* Label(Graphics::HudNode& scene, const char* pPath)
{
    return dynamic_cast<Graphics::HudTextLabel*>(scene.GetChild(pPath));
}

// The weather icon's label for the race manager's selection.
const char* WeatherLabel(const QorRaceManager& races, const RallyData& rally)
{
    switch (races.m_Weather) {
    case QorWeather::Cloudy:
        return "nuage";
    case QorWeather::StrongPrecipitations:
        return rally.m_eWeatherType == QorWeatherType::Snow ? "neige" : "pluie";
    default:
        // The moon needs both an evening start and a rally that has a night; an evening without
        // one still shows the sun.
        return races.m_TimeOfDay == QorTimeofDay::Evening && rally.m_bHasNight ? "lune" : "soleil";
    }
}

} // namespace

void FillRallyCard(Graphics::HudNode* pScene)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (!pScene || !pRaces || !pEngine)
        return;
    const RallyData* pRally = pRaces->GetRallyDataByName(pEngine->GetLevelPath());
    if (!pRally)
        return;
    const std::string sRally = pRally->GetName().c_str();

    pScene->ClearDummy("Rally");
    const std::string sPicture = "DATA:/GUI_QOR5/TEXTURES/INGAME/RALLIES/" + sRally + ".PTX";
    if (Graphics::HudNode* pRallyNode = pScene->GetChild("Rally"))
        if (StrongPtr<Graphics::HudPanel> pPicture =
                Graphics::CreateTexture(sPicture.c_str(), Graphics::HC_HUDCOORDS_0, kPivotTopLeft, kPivotTopLeft)) {
            pPicture->SetName("Rally");
            pRallyNode->AddNode(pPicture.Get());
        }

    const SpecialData* pSpecial = pRally->GetSpecialData(pRaces->m_iSpecialIndex);
    if (!pSpecial)
        return;

    if (QorCareerManager::IsCareerOrSeasonMode() && g_pQorCareerManager)
        if (const QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord()) {
            // The current special counts from 0 and the playlist's last entry is shown under its
            // own key. With 6 entries iLast is 5: special 5 takes RALLY_PW_SHORT, while special 0
            // takes RALLY_SS01_SHORT. Outside career and season, or without an active record, the
            // label is left as it was.
            const int iSpecial = pRecord->GetCurrentSpecial();
            const int iLast = static_cast<int>(pRally->m_aPlaylist.size()) - 1;
            char acKey[32];
            if (iSpecial == iLast)
                std::snprintf(acKey, sizeof(acKey), "RALLY_PW_SHORT");
            else
                std::snprintf(acKey, sizeof(acKey), "RALLY_SS%02d_SHORT", iSpecial + 1);
            pScene->FillSublabel("Nom.TXT_SS", LocaId(acKey));
        }

    if (Graphics::HudTextLabel* pName = Label(*pScene, "Nom.TXT_SSName")) {
        pName->SetTextId(pSpecial->m_iNameId);
        pName->SetFit(true);
    }

    if (Graphics::HudTextLabel* pLength = Label(*pScene, "Trace.TXT_Longueur")) {
        const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
        const std::string sUnit = pLocale ? pLocale->GetString(LocaId("DISTANCE_UNIT_KM")) : std::string();
        // the special's length is kept in metres
        pLength->SetText(QorStageLengthText(pSpecial->m_fLength) + u" " + Graphics::GuiUtf8ToWide(sUnit));
        pLength->SetSize(Graphics::HudCoords(300.f, 30.f, 0.f, 0.f));
        pLength->SetFit(true);
    }

    pScene->ClearDummy("Trace.Trace");
    const std::string sSkinset = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/" + sRally + ".PSK";
    // The sketches are numbered from 1 and the load ids from 0, so id 0 takes the skin Trace_1.
    // The same name serves as node name and skin name.
    const std::string sTrace = "Trace_" + std::to_string(pSpecial->m_iSelectiveLoadId + 1);
    if (Graphics::HudNode* pTrace = pScene->GetChild("Trace.Trace"))
        pTrace->AddSkin(sTrace.c_str(), sSkinset.c_str(), sTrace.c_str(), Graphics::HC_HUDCOORDS_0, kPivotTopLeft,
                        kPivotTopLeft);

    if (auto* pChart = dynamic_cast<Graphics::FlashRenderer*>(pScene->GetChild("Piste.Surface")))
        QorStageChart::FillSurfaceInformations(nullptr, pChart, *pSpecial, nullptr);

    pScene->SubAutoplay("Temps.Meteo", WeatherLabel(*pRaces, *pRally));
}
