#pragma once
// A small on-screen graph of a curve a component wants to watch while it is tuned (the
// engine torque curve, gearbox ratios, grip curves). Its look is itself made of settings
// under "<owner prefix>.<name>.Curve". The owner feeds points each frame and draws.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class Va2CurveSetting : public Va2SettingListener {
public:
    static constexpr size_t kMaxTextLength = 127;
    static constexpr int kSettingCount = 15;

    Va2CurveSetting() { Reset(); }

    void Reset();
    void Init(const std::string& sName, const std::string& sOwnerPrefix);
    void SetDisplay(float fSize, float fUpperRightX, float fUpperRightY, float fXMin, float fYMin, float fXMax,
                    float fYMax);
    void SetRanges(float fXRangeMin, float fXRangeMax, float fXStep, float fYRangeMin, float fYRangeMax,
                   float fYStep);
    void DeclareSettings();
    void AddListeners();
    void UpdateSettingValue(uint32_t uSettingId) override;
    void AddPoint(float fX, float fY) { m_points.push_back({fX, fY}); }
    void Draw();
    void ClearPoints() { m_points.clear(); }

    // Maps a curve point into 2D debug-drawing units.
    Brenmor::Math::Vector2 MapPoint(const Brenmor::Math::Vector2& point) const;

    const std::string& GetPath() const { return m_sPath; }
    const std::string& GetTitle() const { return m_sTitle; }
    bool IsDrawCurve() const { return m_bDrawCurve; }
    bool IsAutoAdjust() const { return m_bAutoAdjust; }
    bool IsPropagateLastPoint() const { return m_bPropagateLastPoint; }
    float GetSize() const { return m_fSize; }
    const Brenmor::Math::Color& GetTextColor() const { return m_textColor; }
    int GetBackgroundColor() const { return m_iBackgroundColor; }
    int GetCurveColor() const { return m_iCurveColor; }
    float GetXMin() const { return m_fXMin; }
    float GetXMax() const { return m_fXMax; }
    float GetYMin() const { return m_fYMin; }
    float GetYMax() const { return m_fYMax; }
    const std::vector<Brenmor::Math::Vector2>& GetPoints() const { return m_points; }

    // Colour of an index: 1 black, 2 red, 3 green, 4 blue, 5 cyan, 6 magenta, 7 yellow, other white.
    static Brenmor::Math::Color ColorOfIndex(int iIndex, bool bTransparent);

private:
    std::string SettingPath(const char* pName) const { return m_sPath + "." + pName; }

    std::string m_sPath;
    std::string m_sTitle;
    bool m_bDrawCurve = false;
    bool m_bAutoAdjust = false;
    bool m_bPropagateLastPoint = false;
    float m_fSize = 0.5f;
    bool m_bDisplayText = true;
    float m_fUpperRightX = 1.f, m_fUpperRightY = 1.f;
    float m_fXMin = 0.f, m_fYMin = 0.f, m_fXMax = 1.f, m_fYMax = 1.f;
    float m_fXRangeMin = 0.f, m_fXRangeMax = 1.f, m_fXStep = 0.1f;
    float m_fYRangeMin = 0.f, m_fYRangeMax = 1.f, m_fYStep = 0.1f;
    std::vector<Brenmor::Math::Vector2> m_points;
    Brenmor::Math::Color m_textColor;
    bool m_bDrawBackground = true;
    int m_iBackgroundColor = 0;
    bool m_bBackgroundTransparency = false;
    int m_iCurveColor = 2;
    bool m_bDisplayAxes = true;
};
