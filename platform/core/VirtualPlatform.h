#pragma once
// The platform the engine runs as. Configuration tables keep one sub-table per platform
// ("Engine.Device.PC", "Engine.Renderer.PS3", ...) and the engine reads the one named
// after its virtual platform over the common keys. The headless program always runs as
// the PC.
namespace Brenmor::Core {

enum VirtualPlatform : int {
    PLATFORM_PC = 0,
    PLATFORM_X360 = 1,
    PLATFORM_PS3 = 2,
    PLATFORM_PS4 = 3,
    PLATFORM_PSVITA = 4,
    PLATFORM_XBOXONE = 5,
};

VirtualPlatform GetVirtualPlatform();
// The platform the program really runs on; it differs from the virtual one only when a
// machine plays another's part (a tool running console data).
VirtualPlatform GetHardwarePlatform();
// The name of the platform's configuration sub-tables ("PC", "X360", "PS3", "PS4",
// "PSVITA", "XBoxOne"); "" for a value out of range.
const char* GetVirtualPlatformName(int iPlatform);
inline const char* GetVirtualPlatformName() { return GetVirtualPlatformName(GetVirtualPlatform()); }

} // namespace Brenmor::Core
