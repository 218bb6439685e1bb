#include "platform/gui/GuiText.h"

#include "platform/core/WString.h"

namespace Brenmor::Graphics {

std::u16string GuiUtf8ToWide(const std::string& sText) { return Core::Utf8ToWide(sText); }
std::string GuiWideToUtf8(const std::u16string& sText) { return Core::WideToUtf8(sText); }

} // namespace Brenmor::Graphics
