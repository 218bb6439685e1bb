// What the race selection draws: its cells (the rally's flag, the weather's sky and icons)
// and the stage information panel beside the lines.
#include "game/common/QorStageLength.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorRaceSelectionSubmenu.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/HudWidgets.h"
#include "platform/locale/LocaleManager.h"

#include <cstdio>
#include <string>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

constexpr Graphics::Pivot kTopLeft = Graphics::PIVOT_TOP_LEFT;

// Gives an empty string when there is no locale manager or the id is negative, so a title without
// text still gets its label.
std::u16string LocalText(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

// A title line of the panel's stack in a font, 32 HUD units high whatever the font's size.
// Null when the font does not load.
Graphics::HudTextLabel* AddTitle(Graphics::HudStack& stack, const char* pName, const char* pFont,
                                 const Math::Color& color, const std::u16string& sText)
{
    Graphics::FontPtr pFontResource;
    // A status of 0 does not settle it: the pointer and the resource behind it are tested too,
    // because the size is read from that resource below.
    if (Graphics::GetFontManager()->Load(pFont, pFontResource) != 0 || !pFontResource || !pFontResource->Get()) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorRaceSelectionSubmenu::RefreshStageInfo", "Cannot load the font %s", pFont);
        return nullptr;
    }
    // The label is created at the font's own size and then scaled to 32 units: a size of 64 gives
    // a scale of 0.5, a size of 16 gives 2. A size of zero or less is replaced by 32, which keeps
    // the division valid and gives a scale of 1.
    const float fLineHeight = pFontResource->Get()->m_fSize > 0.f ? pFontResource->Get()->m_fSize : 32.f;
    Graphics::HudTextLabel* pLabel = stack.AddText(pName, pFont, fLineHeight, Graphics::PIVOT_LEFT, color);
    const float fScale = QorRaceSelectionSubmenu::kTitleTextHeight / fLineHeight;
    pLabel->SetScale(Math::Vector2(fScale, fScale));
    pLabel->SetText(sText);
    return pLabel;
}

} // namespace

// The base class fills the cell first, then this adds pictures for the rally and weather lines;
// the other two lines need nothing more. The pictures come from the lines' selected choices, not
// from m_CurrentSelection.
void QorRaceSelectionSubmenu::FillItem(HudNode* pCell, int iIndex, bool bPrevious)
{
    QorPagedSubmenu::FillItem(pCell, iIndex, bPrevious);
    const Line* pLine = GetLine(iIndex);
    if (!pCell || !pLine || pLine->m_aChoices.empty())
        return;
    // A cell has two content branches, and bPrevious picks the one to fill. The same prefix must
    // lead the flag, icon and sky paths, or one branch would be cleared and the other filled.
    const std::string sPrefix = bPrevious ? "ContenuP." : "Contenu.";
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // The rally line's choice values are countries, whereas m_CurrentSelection.m_iRally is an
    // index; the two need different lookups in the race manager.
    const int eCountry = GetSelectedValue(LINE_RALLY, -1);
    const RallyData* pRally = pRaces && eCountry >= 0 ? pRaces->GetRallyDataByCountry(eCountry) : nullptr;

    if (iIndex == LINE_RALLY) {
        const std::string sFlag = sPrefix + "Championnat_Drapeau";
        if (pCell->GetChild(sFlag.c_str())) {
            pCell->ClearDummy(sFlag.c_str());
            pCell->AddSkin(sFlag.c_str(), kRallyFlagSkinset, QorNationality(eCountry).GetName(),
                           Graphics::HC_HUDCOORDS_1, kTopLeft, kTopLeft);
        }
        return;
    }
    if (iIndex != LINE_WEATHER)
        return;

    // The weather content has its own label for the cell that is the selection node, so the label
    // is chosen again at each fill.
    const bool bSelection = pCell == GetSelectionNode();
    pCell->SubAutoplay(bPrevious ? "ContenuP" : "Contenu", bSelection ? "course_meteo_S" : "course_meteo");
    const std::string sIcon = sPrefix + "Meteo_Icone";
    const std::string sSky = sPrefix + "Meteo_Fond";
    // Both dummies are emptied before anything is added, because AddSkin puts a skin beside those
    // already there. The strong precipitation case below relies on that to combine two icons.
    pCell->ClearDummy(sIcon.c_str());
    pCell->ClearDummy(sSky.c_str());
    const bool bNight = IsNight();
    const int eWeather = GetSelectedValue(LINE_WEATHER, QorWeather::Clear);
    const auto add = [&](const std::string& sDummy, const char* pTexture) {
        pCell->AddSkin(sDummy.c_str(), kWeatherSkinset, pTexture, Graphics::HC_HUDCOORDS_1, kTopLeft, kTopLeft);
    };
    switch (eWeather) {
    case QorWeather::Cloudy:
        add(sSky, bNight ? "Meteo_Fond_CouvertNuit" : "Meteo_Fond_CouvertJour");
        add(sIcon, "Meteo_Icone_NuageBlanc");
        break;
    case QorWeather::StrongPrecipitations:
        add(sSky, bNight ? "Meteo_Fond_CouvertNuit" : "Meteo_Fond_CouvertJour");
        add(sIcon, "Meteo_Icone_NuageGris");
        // Second skin on the same icon dummy, after the grey cloud. Snow is drawn when the rally's
        // weather type is Snow; another type, or no rally found, gives rain.
        add(sIcon, pRally && pRally->m_eWeatherType == QorWeatherType::Snow ? "Meteo_Icone_Neige" : "Meteo_Icone_Pluie");
        break;
    // Takes Clear, which is also the fallback when the line has no selected value, and whatever
    // value has no case above.
    default:
        add(sSky, bNight ? "Meteo_Fond_DegageNuit" : "Meteo_Fond_DegageJour");
        add(sIcon, bNight ? "Meteo_Icone_Lune" : "Meteo_Icone_Soleil");
        break;
    }
}

// Works from m_CurrentSelection, so that must be up to date before the call. The title stack is
// built completely before the panel is touched: a missing rally or stage, or a font that does not
// load, returns early and leaves the panel showing what it had.
void QorRaceSelectionSubmenu::RefreshStageInfo()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    FlashRenderer* pPanel = m_pInformationPanel.Get();
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(m_CurrentSelection.m_iRally) : nullptr;
    const SpecialData* pStage = pRally ? pRally->GetSpecialData(m_CurrentSelection.m_iSpecial) : nullptr;
    if (!pPanel || !pStage)
        return;
    const char* pCountry = QorNationality(pRally->m_eCountry).GetName();

    // Rally title, flag and stage title, one under the other.
    QorHudStackDesc stackDesc;
    stackDesc.sName = "SpecialTitle";
    stackDesc.eStackingPivot = Graphics::PIVOT_LEFT;
    stackDesc.position = Graphics::HudCoords(0.f, kTitleTextHeight, 0.f, 0.f);
    stackDesc.fSpacing = 16.f;
    StrongPtr<Graphics::HudStack> pStack(new Graphics::HudStack());
    if (pStack->Create(stackDesc) != 0)
        return;
    if (!AddTitle(*pStack, "RallyTitle", kTitleFont, Math::Color(1.f, 1.f, 1.f, 1.f), LocalText(pRally->m_iNameId)))
        return;
    pStack->AddSkin(pCountry, kFlagSkinset, pCountry, Graphics::HC_HUDCOORDS_Y, kTopLeft, kTopLeft);
    if (!AddTitle(*pStack, "SpecialeTitle", kStageFont, Math::Color(1.f, 1.f, 1.f, 230.f / 255.f),
                  LocalText(pStage->m_iNameId)))
        return;
    // Laid out once the two titles and the flag are in, since their sizes decide where the next
    // one goes.
    pStack->Layout();
    pPanel->ClearDummy("Speciale.Titre");
    pPanel->AddSubNode("Speciale.Titre", pStack.Get());

    QorStageChart::FillSurfaceInformations(nullptr, pPanel->GetSymbol("Speciale.Surface"), *pStage, nullptr);

    // the stage's length is kept in metres; the panel shows kilometres
    pPanel->FillSublabel("Speciale.TXT_Longueur_Info",
                         (QorStageLengthText(pStage->m_fLength) + u" " + QorMenuText("DISTANCE_UNIT_KM")).c_str());

    char acSkinset[160];
    std::snprintf(acSkinset, sizeof(acSkinset), kRallySkinsetFormat, pCountry);
    // The load id counts from 0 and the picture names from 1: id 0 uses Visuel_1 and GCarte_1,
    // both from the skinset named after the rally's country.
    const std::string sNumber = std::to_string(pStage->m_iSelectiveLoadId + 1);
    pPanel->ClearDummy("Speciale.Visuel");
    pPanel->AddSkin("Speciale.Visuel", acSkinset, ("Visuel_" + sNumber).c_str(), Graphics::HC_HUDCOORDS_1, kTopLeft,
                    kTopLeft);
    pPanel->ClearDummy("Speciale.Carte");
    pPanel->AddSkin("Speciale.Carte", acSkinset, ("GCarte_" + sNumber).c_str(), Graphics::HC_HUDCOORDS_1, kTopLeft,
                    kTopLeft);

    const Line* pRallies = GetLine(LINE_RALLY);
    // A negative cursor turns into a huge unsigned value, fails the size test below and so counts
    // as not locked, without reading outside the flags.
    const size_t uCursor = pRallies ? static_cast<size_t>(pRallies->m_iSelectedChoice) : 0;
    if (pRallies && uCursor < pRallies->m_abLocked.size() && pRallies->m_abLocked[uCursor]) {
        pPanel->FillSublabel("Speciale.TXT_Message", QorMenuTextId("STREAMING_NOTYETLOADED"));
        pPanel->SubAutoplay("Speciale", "locked");
    } else {
        pPanel->SubAutoplay("Speciale", "idle");
    }
}
