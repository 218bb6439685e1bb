#pragma once
// Text conversions used by the HUD (UTF-8 manifests and logs, UTF-16 display texts).
#include <string>

namespace Brenmor::Graphics {
std::u16string GuiUtf8ToWide(const std::string& sText);
std::string GuiWideToUtf8(const std::u16string& sText);
} // namespace Brenmor::Graphics
