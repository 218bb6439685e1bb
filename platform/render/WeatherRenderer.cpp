/*
 * Holds at most one weather renderer, living from Create to Destroy, and stores its amounts
 * clamped. GetInstance does not create one, so callers must handle null.
 */
#include "platform/render/WeatherRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Brenmor::Graphics {

namespace {
std::unique_ptr<WeatherRenderer>& Slot()
{
    static std::unique_ptr<WeatherRenderer> s_pWeather;
    return s_pWeather;
}

float Clamp01(float f)
{
    // The finite test comes first because std::clamp would return a NaN unchanged; positive
    // infinity therefore gives 0, not 1.
    return std::isfinite(f) ? std::clamp(f, 0.f, 1.f) : 0.f;
}
} // namespace

WeatherRenderer* WeatherRenderer::GetInstance()
{
    return Slot().get();
}

WeatherRenderer* WeatherRenderer::Create()
{
    if (!Slot())
        Slot().reset(new WeatherRenderer());
    return Slot().get();
}

void WeatherRenderer::Destroy()
{
    Slot().reset();
}

void WeatherRenderer::SetRainAmount(float fAmount)
{
    m_fRainAmount = Clamp01(fAmount);
}

void WeatherRenderer::SetWetness(float fWetness)
{
    m_fWetness = Clamp01(fWetness);
}

} // namespace Brenmor::Graphics
