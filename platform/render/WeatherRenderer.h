#pragma once
// The renderer's weather: rain falling on the scene and the road's wetness. It exists
// while a level that shows weather is loaded; without it, games treat the weather as dry.
// Headless nothing is drawn: it keeps the amounts the game set so effects can read them.

namespace Brenmor::Graphics {

class WeatherRenderer {
public:
    // The current weather renderer, or null while none exists.
    static WeatherRenderer* GetInstance();
    // Makes the weather renderer (nothing when it exists) and returns it.
    static WeatherRenderer* Create();
    static void Destroy();

    // Rain falling now: 0 none, 1 the heaviest; clamped into [0, 1], a non-number reads 0.
    float GetRainAmount() const { return m_fRainAmount; }
    void SetRainAmount(float fAmount);
    // Water on the road: 0 dry, 1 soaked; clamped like the rain.
    float GetWetness() const { return m_fWetness; }
    void SetWetness(float fWetness);

private:
    WeatherRenderer() = default;

    float m_fRainAmount = 0.f;
    float m_fWetness = 0.f;
};

} // namespace Brenmor::Graphics
