#pragma once
// The descriptions menus and the HUD create engine HUD nodes from. The game's records are
// the engine's own descriptions, whose constructors give the game's defaults: no name,
// zero position and size, no rotation, unit scale, both pivots 5 (top left), blend and
// colour mode 0, white colours, integers 0 and switches true, false, false, true; the
// stack description adds stacking pivots 1 and 0, spacing 0 and clears the fourth switch.
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"

using QorHudNodeDesc = Brenmor::Graphics::HudNode::Desc;
using QorHudStackDesc = Brenmor::Graphics::HudStack::Desc;
// A Flash renderer's description: the node description with a colour factor (1), flags and
// the scene resource it holds a reference to.
using QorFlashNodeDesc = Brenmor::Graphics::FlashRenderer::Desc;
