/*
 * Draws a small graph of fed points on screen, with a look that can be tuned through settings held
 * by Va2SettingMgr. The owner calls Init to fix the path, then SetDisplay and SetRanges, then
 * DeclareSettings, which turns the current members into setting defaults, and last AddListeners.
 * From then on, tuned values come back through UpdateSettingValue into the same members, which
 * MapPoint and Draw read. Points gather through AddPoint and stay until ClearPoints, Reset or Init
 * drops them; drawing does not consume them.
 */
#include "runtime/racing/settings/Va2CurveSetting.h"

#include <algorithm>

#include "platform/render/RenderUtils.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace {
namespace RenderUtils = Brenmor::Graphics::RenderUtils;
using Brenmor::Math::Color;
using Brenmor::Math::Vector2;

// The integer flags of the table below, in declaration order.
constexpr const char* kDrawCurve = "Draw Curve";
constexpr const char* kBackgroundColor = "Background Color";
constexpr const char* kBackgroundTransparency = "Background Transparency";
constexpr const char* kCurveColor = "Curve Color";
constexpr const char* kDisplayText = "Display Text";
constexpr const char* kAutoAdjust = "Auto Adjust";
constexpr const char* kPropagateLastPoint = "Propagate Last Point";
constexpr const char* kDisplayAxes = "Display Axes";
constexpr const char* kSize = "Size";
constexpr const char* kUpperRightX = "UpperRight.x";
constexpr const char* kUpperRightY = "UpperRight.y";
constexpr const char* kXMin = "Axes.XMin";
constexpr const char* kXMax = "Axes.XMax";
constexpr const char* kYMin = "Axes.YMin";
constexpr const char* kYMax = "Axes.YMax";

// AddListeners walks this table, so a new setting needs an entry here and a matching
// kSettingCount, besides its lines in DeclareSettings and UpdateSettingValue. A count larger than
// the list would leave null names at the end, which SettingPath cannot append.
constexpr const char* kAllSettings[Va2CurveSetting::kSettingCount] = {
    kDrawCurve, kBackgroundColor, kBackgroundTransparency, kCurveColor, kDisplayText, kAutoAdjust,
    kPropagateLastPoint, kDisplayAxes, kSize, kUpperRightX, kUpperRightY, kXMin, kXMax, kYMin, kYMax};

// Divides safely: a flat range (one point, or equal bounds) maps onto the range start.
float Ratio(float fValue, float fMin, float fMax)
{
    // The result is not clamped. With bounds 10 and 20, a value of 15 gives 0.5 but 25 gives 1.5,
    // so a point beyond the bounds is drawn outside the box.
    const float fRange = fMax - fMin;
    return fRange != 0.f ? (fValue - fMin) / fRange : 0.f;
}
} // namespace

// The constructor runs this too. It empties the path, so Init has to follow before settings are
// declared.
void Va2CurveSetting::Reset()
{
    m_sPath.clear();
    m_sTitle.clear();
    m_bDrawCurve = false;
    m_bAutoAdjust = false;
    m_bPropagateLastPoint = false;
    m_fSize = 0.5f;
    m_bDisplayText = true;
    m_fUpperRightX = m_fUpperRightY = 1.f;
    m_fXMin = m_fYMin = 0.f;
    m_fXMax = m_fYMax = 1.f;
    m_fXRangeMin = 0.f, m_fXRangeMax = 1.f, m_fXStep = 0.1f;
    m_fYRangeMin = 0.f, m_fYRangeMax = 1.f, m_fYStep = 0.1f;
    m_points.clear();
    m_textColor = Brenmor::Graphics::O_YELLOW;
    m_bDrawBackground = true;
    m_iBackgroundColor = 0;
    m_bBackgroundTransparency = false;
    m_iCurveColor = 2;
    m_bDisplayAxes = true;
}

void Va2CurveSetting::Init(const std::string& sName, const std::string& sOwnerPrefix)
{
    Reset();
    // The setting names are appended after this cut, so a full setting path can exceed
    // kMaxTextLength. Curves whose paths agree over the first 127 characters would share one set
    // of settings.
    m_sPath = (sOwnerPrefix + "." + sName + ".Curve").substr(0, kMaxTextLength);
    m_sTitle = sName.substr(0, kMaxTextLength);
    m_bDrawCurve = false;
    m_bAutoAdjust = false;
    // Reset leaves propagation off; a curve set up through Init starts with it on.
    m_bPropagateLastPoint = true;
}

void Va2CurveSetting::SetDisplay(float fSize, float fUpperRightX, float fUpperRightY, float fXMin, float fYMin,
                                 float fXMax, float fYMax)
{
    m_fSize = fSize;
    m_fUpperRightX = fUpperRightX;
    m_fUpperRightY = fUpperRightY;
    m_fXMin = fXMin;
    m_fYMin = fYMin;
    m_fXMax = fXMax;
    m_fYMax = fYMax;
}

// DeclareSettings passes these on as limits and steps of the four axis bounds, so call this before
// it. They do not clamp the bounds given to SetDisplay.
void Va2CurveSetting::SetRanges(float fXRangeMin, float fXRangeMax, float fXStep, float fYRangeMin, float fYRangeMax,
                                float fYStep)
{
    m_fXRangeMin = fXRangeMin;
    m_fXRangeMax = fXRangeMax;
    m_fXStep = fXStep;
    m_fYRangeMin = fYRangeMin;
    m_fYRangeMax = fYRangeMax;
    m_fYStep = fYStep;
}

void Va2CurveSetting::DeclareSettings()
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    constexpr int INT = Va2SettingValue::TYPE_INT;
    constexpr int FLOAT = Va2SettingValue::TYPE_FLOAT;
    auto flag = [](bool b) { return b ? 1.f : 0.f; };
    // After the type come default, step, minimum and maximum. The default travels as a float even
    // for integer settings, and AddSetting truncates it back.
    pMgr->AddSetting(SettingPath(kDrawCurve), INT, flag(m_bDrawCurve), 1, 0, 1);
    // The range 0 to 7 matches ColorOfIndex, where 0 has no case of its own and gives white.
    pMgr->AddSetting(SettingPath(kBackgroundColor), INT, static_cast<float>(m_iBackgroundColor), 1, 0, 7);
    pMgr->AddSetting(SettingPath(kBackgroundTransparency), INT, flag(m_bBackgroundTransparency), 1, 0, 1);
    pMgr->AddSetting(SettingPath(kCurveColor), INT, static_cast<float>(m_iCurveColor), 1, 0, 7);
    pMgr->AddSetting(SettingPath(kDisplayText), INT, flag(m_bDisplayText), 1, 0, 1);
    pMgr->AddSetting(SettingPath(kAutoAdjust), INT, flag(m_bAutoAdjust), 1, 0, 1);
    pMgr->AddSetting(SettingPath(kPropagateLastPoint), INT, flag(m_bPropagateLastPoint), 1, 0, 1);
    pMgr->AddSetting(SettingPath(kDisplayAxes), INT, flag(m_bDisplayAxes), 1, 0, 1);
    pMgr->AddSetting(SettingPath(kSize), FLOAT, m_fSize, 0.1f, 0.1f, 2.f);
    pMgr->AddSetting(SettingPath(kUpperRightX), FLOAT, m_fUpperRightX, 0.1f, -1.f, 1.f);
    pMgr->AddSetting(SettingPath(kUpperRightY), FLOAT, m_fUpperRightY, 0.1f, -1.f, 1.f);
    pMgr->AddSetting(SettingPath(kXMin), FLOAT, m_fXMin, m_fXStep, m_fXRangeMin, m_fXRangeMax);
    pMgr->AddSetting(SettingPath(kXMax), FLOAT, m_fXMax, m_fXStep, m_fXRangeMin, m_fXRangeMax);
    pMgr->AddSetting(SettingPath(kYMin), FLOAT, m_fYMin, m_fYStep, m_fYRangeMin, m_fYRangeMax);
    pMgr->AddSetting(SettingPath(kYMax), FLOAT, m_fYMax, m_fYStep, m_fYRangeMin, m_fYRangeMax);
}

// Must follow DeclareSettings, because the manager ignores a listener for an id it does not know.
void Va2CurveSetting::AddListeners()
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    for (const char* pName : kAllSettings)
        pMgr->AddListener(Va2SettingMgr::ComputeId(SettingPath(pName)), this);
}

// The id is ignored and all fifteen values are read again, whichever one changed. A setting that
// was not declared reads as 0, which would for instance shrink the graph to size 0.
void Va2CurveSetting::UpdateSettingValue(uint32_t)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    auto readInt = [&](const char* pName) { return pMgr->GetInt(Va2SettingMgr::ComputeId(SettingPath(pName))); };
    auto readFloat = [&](const char* pName) {
        return pMgr->GetFloat(Va2SettingMgr::ComputeId(SettingPath(pName)));
    };
    m_bDrawCurve = readInt(kDrawCurve) > 0;
    m_iBackgroundColor = readInt(kBackgroundColor);
    m_bBackgroundTransparency = readInt(kBackgroundTransparency) > 0;
    m_iCurveColor = readInt(kCurveColor);
    m_bDisplayText = readInt(kDisplayText) > 0;
    m_bAutoAdjust = readInt(kAutoAdjust) > 0;
    // Red text tells the viewer that the bounds shown are fitted to the points rather than taken
    // from the settings.
    m_textColor = m_bAutoAdjust ? Brenmor::Graphics::O_RED : Brenmor::Graphics::O_YELLOW;
    m_bPropagateLastPoint = readInt(kPropagateLastPoint) > 0;
    m_bDisplayAxes = readInt(kDisplayAxes) > 0;
    m_fSize = readFloat(kSize);
    m_fUpperRightX = readFloat(kUpperRightX);
    m_fUpperRightY = readFloat(kUpperRightY);
    // Draw may have overwritten the bounds while auto adjust was on. Reading them again here
    // brings back the tuned values once it is switched off.
    m_fXMin = readFloat(kXMin);
    m_fXMax = readFloat(kXMax);
    m_fYMin = readFloat(kYMin);
    m_fYMax = readFloat(kYMax);
}

Color Va2CurveSetting::ColorOfIndex(int iIndex, bool bTransparent)
{
    Color color;
    switch (iIndex) {
    case 1: color = Brenmor::Graphics::O_BLACK; break;
    case 2: color = Brenmor::Graphics::O_RED; break;
    case 3: color = Brenmor::Graphics::O_GREEN; break;
    case 4: color = Brenmor::Graphics::O_BLUE; break;
    case 5: color = Brenmor::Graphics::O_CYAN; break;
    case 6: color = Brenmor::Graphics::O_MAGENTA; break;
    case 7: color = Brenmor::Graphics::O_YELLOW; break;
    default: color = Brenmor::Graphics::O_WHITE; break;
    }
    if (bTransparent)
        color.a = 0.5f;
    return color;
}

// Scales the point into the box and shifts it by the corner opposite the upper right one. With
// size 0.5, upper right at 1 and bounds 0 to 1, x = 0 maps to 0.5, x = 0.5 to 0.75 and x = 1 to 1.
Vector2 Va2CurveSetting::MapPoint(const Vector2& point) const
{
    return {Ratio(point.x, m_fXMin, m_fXMax) * m_fSize + (m_fUpperRightX - m_fSize),
            Ratio(point.y, m_fYMin, m_fYMax) * m_fSize + (m_fUpperRightY - m_fSize)};
}

void Va2CurveSetting::Draw()
{
    // The fit replaces the members only and is not written to the settings. It has to come before
    // any MapPoint call, so that axes, curve and text share the same bounds.
    if (m_bAutoAdjust && !m_points.empty()) {
        m_fXMin = m_fXMax = m_points[0].x;
        m_fYMin = m_fYMax = m_points[0].y;
        for (const Vector2& point : m_points) {
            m_fXMin = std::min(m_fXMin, point.x);
            m_fXMax = std::max(m_fXMax, point.x);
            m_fYMin = std::min(m_fYMin, point.y);
            m_fYMax = std::max(m_fYMax, point.y);
        }
    }

    const Vector2 corner(m_fUpperRightX - m_fSize, m_fUpperRightY - m_fSize);
    if (m_bDrawBackground)
        RenderUtils::AddColorQuad(corner, {m_fSize, m_fSize}, ColorOfIndex(m_iBackgroundColor, m_bBackgroundTransparency));

    if (m_bDisplayAxes) {
        // The cross marks the curve's own zero, not the corner of the box, so it falls outside the
        // box when the bounds exclude 0. Each arm is an eighth of the size: 0.0625 for a size of
        // 0.5.
        const Vector2 origin = MapPoint({0.f, 0.f});
        const float h = m_fSize / 8.f;
        const Color& axis = Brenmor::Graphics::O_TRANSPARENT_BLACK;
        RenderUtils::Add2DLine({origin.x - h, origin.y}, {origin.x + h, origin.y}, axis, axis);
        RenderUtils::Add2DLine({origin.x, origin.y - h}, {origin.x, origin.y + h}, axis, axis);
    }

    if (m_points.size() >= 2) {
        const Color curve = ColorOfIndex(m_iCurveColor, false);
        // Points are joined in the order they were added, without sorting, so n points give n - 1
        // segments.
        for (size_t i = 0; i + 1 < m_points.size(); ++i)
            RenderUtils::Add2DLine(MapPoint(m_points[i]), MapPoint(m_points[i + 1]), curve, curve);
        // Holds the last value flat up to the right edge of the box. A single point gets no such
        // line, since this sits inside the test for two points.
        if (m_bPropagateLastPoint) {
            const Vector2 last = MapPoint(m_points.back());
            RenderUtils::Add2DLine(last, {m_fUpperRightX, last.y}, curve, curve);
        }
    }

    if (m_bDisplayText) {
        // The default size of 0.5 gives a text scale of 1.
        const float fScale = m_fSize * 2.f;
        RenderUtils::Printf2D(corner.x, corner.y, m_textColor, fScale, "(%.2f ; %.2f) - %s",
                              static_cast<double>(m_fXMin), static_cast<double>(m_fXMax), m_sTitle.c_str());
        // The Y bounds are shifted off the corner in proportion to the size, to keep clear of the
        // X line: with size 0.5 and corner (0.5, 0.5) they start at (0.325, 0.55).
        RenderUtils::Printf2D(corner.x - m_fSize * 0.35f, corner.y + m_fSize * 0.1f, m_textColor, fScale,
                              "(%.2f ; %.2f)", static_cast<double>(m_fYMin), static_cast<double>(m_fYMax));
    }
}
