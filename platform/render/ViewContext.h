#pragma once
// The renderer's views: what a view's camera sees and how large its picture is, so that game
// code can place screen elements over world points (labels over cars, tails to car parts).
// Headless nothing is drawn; a view keeps the size and camera it was given (a 1920 x 1080
// picture from the world origin until told otherwise) and projects with a pinhole camera.
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"

namespace Brenmor::Graphics {

struct ViewContext {
    int iWidth = 1920;  // pixels, > 0
    int iHeight = 1080; // pixels, > 0
    // Camera to world: the camera looks along its z axis, x to the right of the picture,
    // y up.
    Math::Matrix34 camera;
    float fVerticalFov = 1.0471976f; // radians, 0 < fov < pi

    // Screen pixels of a world point (0, 0 top left). False, and nothing written, for a
    // point at or behind the camera plane or with a view that cannot project.
    bool WorldToScreen(const Math::Vector3& world, Math::Vector2& screen) const;
};

// The view of that index (0 is the main one); null past the last view.
ViewContext* GetViewContext(int iView);
// Puts every view back to its defaults (tests, level changes).
void ResetViewContexts();

} // namespace Brenmor::Graphics
