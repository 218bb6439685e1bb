/*
 * Records debug drawing calls instead of drawing them, in one static frame with a list per kind of
 * primitive. The drawing functions append in call order, the getters expose the lists, and
 * ClearFrame empties them all together.
 */
#include "platform/render/RenderUtils.h"

#include <cstdarg>
#include <cstdio>

namespace Brenmor::Graphics::RenderUtils {
namespace {
struct Frame {
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;
    std::vector<DrawnQuad> quads;
    std::vector<DrawnBox> boxes;
};
Frame& CurrentFrame()
{
    static Frame s_frame;
    return s_frame;
}
} // namespace

void Printf2D(float fX, float fY, const Math::Color& color, float fScale, const char* pFormat, ...)
{
    char buffer[512]; // long lines are cut, never overrun
    va_list args;
    va_start(args, pFormat);
    // vsnprintf counts the terminator in the size: a 600-character result keeps its first 511
    // characters.
    std::vsnprintf(buffer, sizeof(buffer), pFormat, args);
    va_end(args);
    CurrentFrame().texts.push_back({{fX, fY}, color, fScale, buffer});
}

void Add2DLine(const Math::Vector2& from, const Math::Vector2& to, const Math::Color& colorFrom,
               const Math::Color& colorTo)
{
    CurrentFrame().lines.push_back({from, to, colorFrom, colorTo});
}

void AddColorQuad(const Math::Vector2& position, const Math::Vector2& size, const Math::Color& color)
{
    CurrentFrame().quads.push_back({position, size, color});
}

void AddWireOrientedBox(const Math::Matrix34& placement, const Math::Vector3& extents, const Math::Color& color,
                        bool bDepthTest)
{
    CurrentFrame().boxes.push_back({placement, extents, color, bDepthTest});
}

// These references stay bound to the static frame: they show later additions and read empty after
// ClearFrame, so copy a list to keep it.
const std::vector<DrawnText>& GetTexts() { return CurrentFrame().texts; }
const std::vector<DrawnLine>& GetLines() { return CurrentFrame().lines; }
const std::vector<DrawnQuad>& GetQuads() { return CurrentFrame().quads; }
const std::vector<DrawnBox>& GetBoxes() { return CurrentFrame().boxes; }

void ClearFrame()
{
    CurrentFrame() = Frame();
}

} // namespace Brenmor::Graphics::RenderUtils
