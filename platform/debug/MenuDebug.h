#pragma once
// The engine's developer debug menu. Headless: it keeps whether a restart was asked for
// after a tuning change that only takes effect on restart.
namespace Brenmor::Core {

class MenuDebug {
public:
    static void SetNeedRestart(bool bNeedRestart);
    static bool GetNeedRestart();
};

} // namespace Brenmor::Core
