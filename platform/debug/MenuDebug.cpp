#include "platform/debug/MenuDebug.h"

namespace Brenmor::Core {
namespace {
bool s_bNeedRestart = false;
bool s_bEnable = false;
} // namespace

void MenuDebug::SetNeedRestart(bool bNeedRestart) { s_bNeedRestart = bNeedRestart; }
bool MenuDebug::GetNeedRestart() { return s_bNeedRestart; }
void MenuDebug::SetEnable(bool bEnable) { s_bEnable = bEnable; }
bool MenuDebug::GetEnable() { return s_bEnable; }

} // namespace Brenmor::Core
