// A loaded level shows its race's weather through the weather renderer.
#include <gtest/gtest.h>

#include "game/app/QorGameEngine.h"
#include "game/enums/QorWeatherEnums.h"
#include "platform/render/WeatherRenderer.h"

using Brenmor::Graphics::WeatherRenderer;

// The table is run in order against one renderer: nothing destroys it between cases, so the zero
// expected for Clear right after StrongPrecipitations also shows that earlier rain and wetness go
// back to 0.
TEST(QorRaceWeather, OnlyStrongPrecipitationRainsAndWetsTheRoad)
{
    struct Case {
        int eWeather;
        float fExpected;
    };
    const Case kCases[] = {
        {QorWeather::StrongPrecipitations, 1.f},
        {QorWeather::Clear, 0.f},
        {QorWeather::Cloudy, 0.f},
        {3, 0.f},  // unset
        {-1, 0.f}, // not a weather
    };
    // Drops any renderer an earlier test left, so old rain cannot leak into the first case.
    WeatherRenderer::Destroy();
    for (const Case& c : kCases) {
        QorGameEngine::ShowRaceWeather(c.eWeather);
        ASSERT_NE(WeatherRenderer::GetInstance(), nullptr) << c.eWeather;
        EXPECT_EQ(WeatherRenderer::GetInstance()->GetRainAmount(), c.fExpected) << c.eWeather;
        EXPECT_EQ(WeatherRenderer::GetInstance()->GetWetness(), c.fExpected) << c.eWeather;
    }
    WeatherRenderer::Destroy();
}
