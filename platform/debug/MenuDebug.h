#pragma once
// The engine's developer debug menu. Headless: it keeps whether a restart was asked for
// after a tuning change that only takes effect on restart.
namespace Brenmor::Core {

class MenuDebug {
public:
    static void SetNeedRestart(bool bNeedRestart);
    static bool GetNeedRestart();
    // Whether the developer debug menu is enabled (shown and taking input).
    static void SetEnable(bool bEnable);
    static bool GetEnable();
};

} // namespace Brenmor::Core
