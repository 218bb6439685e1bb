#pragma once
// Small value types shared by every HUD node: coordinates, pivots, blend and colour modes.
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/RenderUtils.h"

#include <cstdint>

namespace Brenmor::Graphics {

// A place or size on the HUD: an offset in HUD units (1920 x 1080 virtual screen) plus a
// fraction of the parent's rectangle. Mode 0 reads both pairs; mode 1 reads the fraction only.
struct HudCoords {
    Math::Vector2 vOffset;   // HUD units
    Math::Vector2 vFraction; // of the parent's rectangle, 0 to 1
    int iMode = 0;

    constexpr HudCoords() = default;
    constexpr HudCoords(float fOffsetX, float fOffsetY, float fFractionX, float fFractionY)
        : vOffset(fOffsetX, fOffsetY), vFraction(fFractionX, fFractionY)
    {
    }
    constexpr HudCoords(const Math::Vector2& offset, const Math::Vector2& fraction, int mode)
        : vOffset(offset), vFraction(fraction), iMode(mode)
    {
    }
    constexpr bool operator==(const HudCoords& o) const
    {
        return vOffset == o.vOffset && vFraction == o.vFraction && iMode == o.iMode;
    }
};

inline constexpr HudCoords HC_HUDCOORDS_0{0.f, 0.f, 0.f, 0.f};
inline constexpr HudCoords HC_HUDCOORDS_1{0.f, 0.f, 1.f, 1.f}; // the whole parent
inline constexpr HudCoords HC_HUDCOORDS_Y{0.f, 0.f, 0.f, 1.f}; // the parent's full height

// Pivot: a bit set on a rectangle; 0 is the centre.
using Pivot = int;
inline constexpr Pivot PIVOT_CENTER = 0;
inline constexpr Pivot PIVOT_LEFT = 1;
inline constexpr Pivot PIVOT_RIGHT = 2;
inline constexpr Pivot PIVOT_TOP = 4;
inline constexpr Pivot PIVOT_BOTTOM = 8;
inline constexpr Pivot PIVOT_TOP_LEFT = 5;
inline constexpr Pivot PIVOT_TOP_RIGHT = 6;
inline constexpr Pivot PIVOT_BOTTOM_LEFT = 9;
inline constexpr Pivot PIVOT_BOTTOM_RIGHT = 10;

using HudBlendMode = int; // 0 normal
using HudColorMode = int; // 0 the node's colour only
using HorizontalTextAlign = int; // 0 left, 1 right, 2 centre

// Packs a colour of four 0..255 channels (blue lowest byte, alpha highest).
inline constexpr Math::Color32 MakeColor32(int r, int g, int b, int a)
{
    return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
           (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}
inline Math::Color ToColor(Math::Color32 c)
{
    return Math::Color(((c >> 16) & 0xFF) / 255.f, ((c >> 8) & 0xFF) / 255.f, (c & 0xFF) / 255.f,
                       ((c >> 24) & 0xFF) / 255.f);
}
inline constexpr Math::Color32 ToColor32(const Math::Color& c)
{
    auto channel = [](float f) { return static_cast<int>(f <= 0.f ? 0.f : (f >= 1.f ? 255.f : f * 255.f + 0.5f)); };
    return MakeColor32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}
// The engine's named colours, packed.
inline constexpr Math::Color32 O_WHITE32 = ToColor32(O_WHITE);
inline constexpr Math::Color32 O_BLACK32 = ToColor32(O_BLACK);

} // namespace Brenmor::Graphics
