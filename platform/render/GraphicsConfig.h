#pragma once
// Start-up configuration of the headless video device, renderer and crowd manager from
// the engine's configuration tables (the built-in script, then the user's settings
// file): "Engine.Device" (display mode, full screen, vertical sync) and
// "Engine.Renderer" (texture filtering of sampler states 8 to 11, crowd size), each with
// the virtual platform's sub-table winning over the common keys.
#include <string>

namespace Brenmor::Graphics {

// Sampler states that materials share for their high- and medium-quality textures:
// 8 and 9 high, 10 and 11 medium.
inline constexpr int kSamplerHighQuality = 8;
inline constexpr int kSamplerHighQualityAlt = 9;
inline constexpr int kSamplerMediumQuality = 10;
inline constexpr int kSamplerMediumQualityAlt = 11;

// The filter a texture-filtering quality name stands for: anisotropic for exactly
// "Anisotropic" (case matters), linear for any other text.
int FilterFromQualityName(const std::string& sName);

// Reads the tables and sets the devices; missing keys leave a device's value as it is.
void ConfigureGraphicsFromScript();

} // namespace Brenmor::Graphics
