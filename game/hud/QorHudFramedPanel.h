#pragma once
// A vertical panel on a dark, slightly transparent frame: the background of the rally
// school's objectives, explanations and lesson descriptions, and of the repair submenu.
// Its children are stacked from the top, 20 units apart.
#include "platform/gui/HudWidgets.h"

// The frame's skin set: corners "Fond_CoinTL/TR/BL/BR" and the stretched "Fond_M".
inline constexpr const char* kQorFramedPanelSkinset = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/FOND.PSK";
// The frame's tint: near black at three quarters opacity.
inline constexpr Brenmor::Math::Color kQorFramedPanelTint{0.011764706f, 0.011764706f, 0.011764706f, 0.75f};

// A framed stack named pName, not yet in any tree. The frame is drawn from the skin set
// when it loads; a missing skin set or element leaves that part out (logged by the loader)
// and the panel still stacks its children.
Brenmor::StrongPtr<Brenmor::Graphics::HudStack> QorHudCreateFramedPanel(const char* pName);
