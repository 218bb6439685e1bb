#pragma once
// 2D debug drawing. Headless: every primitive of the current frame is recorded so tests
// and tools can read what would have been drawn. The frame's list is cleared by
// ClearFrame (the engine calls it at the start of each frame).
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"

namespace Brenmor::Graphics::RenderUtils {

struct DrawnText {
    Math::Vector2 position;
    Math::Color color;
    float fScale = 1.f;
    std::string sText;
};

struct DrawnLine {
    Math::Vector2 from;
    Math::Vector2 to;
    Math::Color colorFrom;
    Math::Color colorTo;
};

struct DrawnQuad {
    Math::Vector2 position;
    Math::Vector2 size;
    Math::Color color;
};

// A wire box in the world: its placement (centre and axes) and its extents along the axes.
struct DrawnBox {
    Math::Matrix34 placement;
    Math::Vector3 extents;
    Math::Color color;
    bool bDepthTest = true;
};

void Printf2D(float fX, float fY, const Math::Color& color, float fScale, const char* pFormat, ...)
    __attribute__((format(printf, 5, 6)));
void Add2DLine(const Math::Vector2& from, const Math::Vector2& to, const Math::Color& colorFrom,
               const Math::Color& colorTo);
void AddColorQuad(const Math::Vector2& position, const Math::Vector2& size, const Math::Color& color);
void AddWireOrientedBox(const Math::Matrix34& placement, const Math::Vector3& extents, const Math::Color& color,
                        bool bDepthTest);

const std::vector<DrawnText>& GetTexts();
const std::vector<DrawnLine>& GetLines();
const std::vector<DrawnQuad>& GetQuads();
const std::vector<DrawnBox>& GetBoxes();
void ClearFrame();

} // namespace Brenmor::Graphics::RenderUtils

namespace Brenmor::Graphics {
// The engine's named colours.
inline constexpr Math::Color O_BLACK{0.f, 0.f, 0.f, 1.f};
inline constexpr Math::Color O_TRANSPARENT_BLACK{0.f, 0.f, 0.f, 0.5f};
inline constexpr Math::Color O_WHITE{1.f, 1.f, 1.f, 1.f};
inline constexpr Math::Color O_RED{1.f, 0.f, 0.f, 1.f};
inline constexpr Math::Color O_GREEN{0.f, 1.f, 0.f, 1.f};
inline constexpr Math::Color O_BLUE{0.f, 0.f, 1.f, 1.f};
inline constexpr Math::Color O_CYAN{0.f, 1.f, 1.f, 1.f};
inline constexpr Math::Color O_MAGENTA{1.f, 0.f, 1.f, 1.f};
inline constexpr Math::Color O_YELLOW{1.f, 1.f, 0.f, 1.f};
} // namespace Brenmor::Graphics
