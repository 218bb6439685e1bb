#include "game/menu/frontend/QorStageChart.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/enums/QorVehicleEnums.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiText.h"

using Brenmor::Graphics::FlashRenderer;

namespace {

// The names one kind of chart uses for its parts.
struct ChartNames {
    const char* pBase;          // sub-clip playing the surface label
    const char* pSecond;        // second sub-clip
    const char* pSecondSuffix;  // appended to the surface label on it
    const char* pThird;         // third sub-clip
    const char* pThirdSuffix;
    const char* pSecondDummy;   // holds the second surface's element
    const char* pElementFlash;  // the second surface's element
    const char* pTitleLabel;    // legend title sub-label
    const char* pShareLabel;    // legend percentage sub-label
};

constexpr ChartNames kColumnNames = {"Clmn", "Oval_B", "_B", "Oval_T", "_T", "column",
                                     QorStageChart::kColumnElementFlash, "TXT_TXT_Surface_Titre",
                                     "TXT_Surface_Prct"};
constexpr ChartNames kSegmentNames = {"Base", "Face", "", "Sommet", "", "Suivant",
                                      QorStageChart::kSegmentElementFlash, "TXT_Surface_Titre", "TXT_Surface"};

constexpr const char* kLegendDummy = "Legende";

// Plays the surface on the three sub-clips of a chart or of a second-surface element.
void PlaySurface(FlashRenderer& clip, const ChartNames& names, const char* pLabel)
{
    clip.SubAutoplay(names.pBase, pLabel);
    clip.SubAutoplay(names.pSecond, (std::string(pLabel) + names.pSecondSuffix).c_str());
    clip.SubAutoplay(names.pThird, (std::string(pLabel) + names.pThirdSuffix).c_str());
}

// The legend of one surface: the caller's, else (segment chart only) a new one in the
// holder's "Legende" dummy; null when there is none.
FlashRenderer* FindOrMakeLegend(FlashRenderer* pGiven, bool bColumn, FlashRenderer& holder)
{
    if (pGiven || bColumn)
        return pGiven;
    holder.ClearDummy(kLegendDummy);
    return holder.AddFlash(kLegendDummy, QorStageChart::kLegendFlash);
}

void FillLegend(FlashRenderer& legend, const ChartNames& names, const char* pLabel, int eSurface, int iShare)
{
    legend.AutoPlay(pLabel);
    // the title names the surface as the data does: wet gravel is drawn as gravel but
    // still called wet gravel
    const std::string sKey = std::string("SURFACE_TYPE_") + QorSurfaceTypes(eSurface).GetName();
    legend.FillSublabel(names.pTitleLabel, QorMenuTextId(sKey.c_str()));
    char acShare[16];
    std::snprintf(acShare, sizeof(acShare), "%d%%", iShare);
    legend.FillSublabel(names.pShareLabel, Brenmor::Graphics::GuiUtf8ToWide(acShare).c_str());
}

bool IsSurfaceInEnumeration(int eSurface) { return eSurface >= QorSurfaceTypes::TARMAC && eSurface <= QorSurfaceTypes::WATER; }

} // namespace

const char* QorStageChart::GetSurfaceLabel(int eSurface)
{
    switch (eSurface) {
    case QorSurfaceTypes::TARMAC:
        return "tarmac";
    case QorSurfaceTypes::GRAVEL:
    case QorSurfaceTypes::WETGRAVEL:
        return "gravel";
    case QorSurfaceTypes::MUD:
        return "mud";
    case QorSurfaceTypes::SAND:
        return "sand";
    case QorSurfaceTypes::SNOW:
        return "snow";
    case QorSurfaceTypes::ICE:
        return "ice";
    default:
        return nullptr;
    }
}

int QorStageChart::GetShareFrame(bool bColumn, int iShare)
{
    // clamp: a data file may claim more than the whole road, or less than none of it
    const int iPercent = std::clamp(iShare, 0, 100);
    return bColumn ? std::max(iPercent - 1, 0) : iPercent / 5;
}

void QorStageChart::FillSurfaceInformations(FlashRenderer* pFirstLegend, FlashRenderer* pChart,
                                            const SpecialData& special, FlashRenderer* pSecondLegend)
{
    if (!pChart)
        return;
    const bool bColumn = pChart->GetLabelFrame("idle_end") == kColumnEndFrame;
    const ChartNames& names = bColumn ? kColumnNames : kSegmentNames;
    FlashRenderer* pMainLegend = bColumn ? pSecondLegend : pFirstLegend;
    FlashRenderer* pOtherLegend = bColumn ? pFirstLegend : pSecondLegend;

    const int iShare = std::clamp(special.m_iSurfaceRatio, 0, 100);
    const bool bTwoSurfaces = iShare < 100;
    const char* pMainLabel = GetSurfaceLabel(special.m_eSurface);
    const char* pSecondLabel = bTwoSurfaces ? GetSurfaceLabel(special.m_eSurface2) : "";
    const int eInvalid = !pMainLabel ? special.m_eSurface : !pSecondLabel ? special.m_eSurface2 : -1;
    if (!pMainLabel || !pSecondLabel) {
        const char* pName = IsSurfaceInEnumeration(eInvalid) ? QorSurfaceTypes(eInvalid).GetName() : "out of range";
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorStageChart::FillSurfaceInformations",
                   "Invalid special surface type : %s", pName);
        return;
    }

    // The main surface.
    if (bColumn)
        pChart->AutoPlay(pMainLabel);
    pChart->GotoFrame(GetShareFrame(bColumn, iShare));
    PlaySurface(*pChart, names, pMainLabel);
    pChart->ClearDummy(names.pSecondDummy); // the element of an earlier call goes
    if (FlashRenderer* pLegend = FindOrMakeLegend(pMainLegend, bColumn, *pChart))
        FillLegend(*pLegend, names, pMainLabel, special.m_eSurface, iShare);

    if (!bTwoSurfaces) {
        if (pOtherLegend)
            pOtherLegend->Stop();
        return;
    }

    // The second surface, in an element of its own.
    FlashRenderer* pElement = pChart->AddFlash(names.pSecondDummy, names.pElementFlash);
    if (!pElement) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorStageChart::FillSurfaceInformations",
                   "Cannot add the second surface element %s", names.pElementFlash);
        return;
    }
    const int iOtherShare = 100 - iShare;
    if (bColumn)
        pElement->AutoPlay(pSecondLabel);
    pElement->GotoFrame(bColumn ? std::max(99 - iShare, 0) : iOtherShare / 5);
    PlaySurface(*pElement, names, pSecondLabel);
    if (FlashRenderer* pLegend = FindOrMakeLegend(pOtherLegend, bColumn, *pElement))
        FillLegend(*pLegend, names, pSecondLabel, special.m_eSurface2, iOtherShare);
}
