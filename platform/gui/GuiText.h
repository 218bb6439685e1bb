#pragma once
// Text conversions used by the HUD (UTF-8 manifests and logs, UTF-16 display texts).
#include <string>

namespace Brenmor::Graphics {
std::u16string GuiUtf8ToWide(const std::string& sText);
std::string GuiWideToUtf8(const std::u16string& sText);
// A text labels draw with button pictures ("%%Secondary%% Random") as words for a plain
// text output: each picture token becomes the button's name in parentheses ("(Secondary)
// Random"), the coloured variants as the plain button ("%%LB_Colored%%" as "(LB)") and the
// unlimited sign as the word "unlimited". Anything else, a lone "%%" among it, is kept.
std::string GuiPicturesAsNames(const std::string& sText);
} // namespace Brenmor::Graphics
