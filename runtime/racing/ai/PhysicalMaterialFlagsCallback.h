#pragma once
// The racing library's physical-material flag callback: the flag word of a material
// from its name. The engine ORs it with the flags the material was made with.
#include <cstdint>

// Bit of racing-line materials (name containing "$LINE"); the border generator tests it.
inline constexpr uint32_t kPhysicalMaterialFlagLine = 0x20000;

uint32_t PhysicalMaterialFlagsCallback(const char* pMaterialName);
