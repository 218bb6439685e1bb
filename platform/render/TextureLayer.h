#pragma once
// One layer painted into a texture by the texture baker. Nothing is drawn headless: a
// baked texture keeps the list of its layers, in drawing order (later over earlier), so
// tools and tests can read what the image would show.
#include <string>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"

namespace Brenmor::Graphics {

struct TextureLayer {
    enum class Kind { Image, Skin, Text };

    Kind eKind = Kind::Image;
    std::string sNode;    // name of the HUD node it came from ("DriverName"; may be empty)
    std::string sParent;  // name of that node's parent in the baked list ("" at the top)
    int iDepth = 0;       // 0 for the list's own children, 1 for theirs (a plate's number)
    std::string sSource;  // Image: texture id; Skin: skin set path; Text: font path
    std::string sContent; // Skin: element name ("FI"); Text: the text (UTF-8)
    Math::Vector2 vPosition; // HUD units (offset part of the node's position)
    Math::Vector2 vSize;     // HUD units (offset part of the node's size)
    float fRotation = 0.f;   // radians
    Math::Color color;       // 0..1 per channel
    float fTextScale = 1.f;  // Text: 0.5 for half-size text
    bool bFit = false;       // Text: shrunk to fit its rectangle
    int iAlign = 0;          // Text: 0 left, 1 right, 2 centre
};

} // namespace Brenmor::Graphics
