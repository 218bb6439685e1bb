#include "platform/debug/MenuDebug.h"

namespace Brenmor::Core {
namespace {
bool s_bNeedRestart = false;
}

void MenuDebug::SetNeedRestart(bool bNeedRestart) { s_bNeedRestart = bNeedRestart; }
bool MenuDebug::GetNeedRestart() { return s_bNeedRestart; }

} // namespace Brenmor::Core
