/*
 * Keeps two static views and projects world points to their pixels: offset from the camera,
 * components along its axes, division by depth, then scaling to the picture.
 */
#include "platform/render/ViewContext.h"

#include <cmath>

namespace Brenmor::Graphics {

namespace {
constexpr int kViewCount = 2;
ViewContext s_aViews[kViewCount];
} // namespace

bool ViewContext::WorldToScreen(const Math::Vector3& world, Math::Vector2& screen) const
{
    // The negated range test also turns away a NaN field of view, which a plain "out of range"
    // comparison would let through.
    if (iWidth <= 0 || iHeight <= 0 || !(fVerticalFov > 0.f && fVerticalFov < 3.14159f))
        return false;
    const Math::Vector3 d = world - camera.translation;
    const float fx = d.Dot(camera.xAxis), fy = d.Dot(camera.yAxis), fz = d.Dot(camera.zAxis);
    if (!(fz > 1e-6f))
        return false;
    const float fTan = std::tan(fVerticalFov * 0.5f);
    const float fAspect = static_cast<float>(iWidth) / static_cast<float>(iHeight);
    const float fNdcX = fx / (fz * fTan * fAspect);
    const float fNdcY = fy / (fz * fTan);
    // Y is flipped because pixels count downwards: a point straight ahead lands at (960, 540) in a
    // 1920 x 1080 picture.
    const Math::Vector2 projected((fNdcX + 1.f) * 0.5f * static_cast<float>(iWidth),
                                  (1.f - fNdcY) * 0.5f * static_cast<float>(iHeight));
    if (!std::isfinite(projected.x) || !std::isfinite(projected.y))
        return false;
    screen = projected;
    return true;
}

ViewContext* GetViewContext(int iView)
{
    return iView >= 0 && iView < kViewCount ? &s_aViews[iView] : nullptr;
}

void ResetViewContexts()
{
    for (ViewContext& view : s_aViews)
        view = ViewContext();
}

} // namespace Brenmor::Graphics
