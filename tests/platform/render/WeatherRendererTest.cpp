// The renderer's weather: made once, amounts kept within [0, 1], a non-number reads as dry;
// and the particle stand-in's typed attributes and effect shapes.
#include "platform/render/WeatherRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/ParticleEffects.h"

using Brenmor::Graphics::HHParticleEffectInstance;
using Brenmor::Graphics::WeatherRenderer;

TEST(WeatherRenderer, ExistsOnceMadeAndKeepsItsAmountsWithinRange)
{
    // The instance is shared by the whole process, so one left by an earlier test would fail the
    // null check below.
    WeatherRenderer::Destroy();
    EXPECT_EQ(WeatherRenderer::GetInstance(), nullptr);
    WeatherRenderer* pWeather = WeatherRenderer::Create();
    // A fatal check, because the loop below dereferences the pointer.
    ASSERT_NE(pWeather, nullptr);
    EXPECT_EQ(WeatherRenderer::Create(), pWeather) << "made once";
    struct Case {
        float fIn;
        float fExpected;
    };
    // Clamping alone would not pass: 1.5 goes to 1 and -0.2 to 0, but positive infinity must give
    // 0, not 1, so non-finite input has to be caught before the upper limit applies.
    const Case kCases[] = {
        {0.4f, 0.4f}, {1.f, 1.f}, {1.5f, 1.f}, {-0.2f, 0.f},
        {std::numeric_limits<float>::quiet_NaN(), 0.f}, {std::numeric_limits<float>::infinity(), 0.f},
    };
    for (const Case& c : kCases) {
        pWeather->SetRainAmount(c.fIn);
        pWeather->SetWetness(c.fIn);
        EXPECT_EQ(pWeather->GetRainAmount(), c.fExpected) << c.fIn;
        EXPECT_EQ(pWeather->GetWetness(), c.fExpected) << c.fIn;
    }
    WeatherRenderer::Destroy();
    EXPECT_EQ(WeatherRenderer::GetInstance(), nullptr);
}

TEST(ParticleEffectsTyped, AttributesKeepTheirTypeAndAllTheirValues)
{
    HHParticleEffectInstance instance;
    const float fPower = 0.25f;
    const float afColor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const int32_t iSide = 1;
    // The value is passed by address, so the type number must match what lies there: here 28 goes
    // with one float, 31 with four floats and 22 with an int32_t.
    instance._SetAttributeImpl("Power", &fPower, 28);
    instance._SetAttributeImpl("CustomColor", afColor, 31);
    instance._SetAttributeImpl("LeftRightAttribute", &iSide, 22);
    instance._SetAttributeImpl("Unknown", &fPower, 5); // not a type the effects take
    struct Case {
        const char* pName;
        int iType;
        Brenmor::Math::Vector4 value;
    };
    // Scalars land in x with the other components zero. The integer 1 must read back as 1.f,
    // converted by value; its raw bits taken as a float would be a tiny denormal. The refused type
    // leaves type 0 and a zero vector.
    const Case kCases[] = {
        {"Power", 28, {0.25f, 0.f, 0.f, 0.f}},
        {"CustomColor", 31, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"LeftRightAttribute", 22, {1.f, 0.f, 0.f, 0.f}},
        {"Unknown", 0, {0.f, 0.f, 0.f, 0.f}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(instance.GetAttributeBaseType(c.pName), c.iType) << c.pName;
        EXPECT_EQ(instance.GetAttributeVector(c.pName), c.value) << c.pName;
    }
    EXPECT_FALSE(instance.HasAttribute("Unknown"));
    // The old 0.2, 0.3 and 0.4 must not survive in y, z and w.
    instance.SetAttribute("CustomColor", 0.5f); // the untyped setter replaces the colour
    EXPECT_EQ(instance.GetAttributeVector("CustomColor"), Brenmor::Math::Vector4(0.5f, 0.f, 0.f, 0.f));
}

TEST(ParticleEffectsTyped, ShapesKeepTheirSizeAndLastPlacement)
{
    HHParticleEffectInstance instance;
    EXPECT_FALSE(instance.HasShape("InsideCulling"));
    instance.SetShapeDimensions("InsideCulling", {1.f, 2.f, 3.f});
    Brenmor::Math::Matrix34 m;
    m.translation = {4.f, 5.f, 6.f};
    // Two different placements in a row: the count rises to 2 while the transform read back is the
    // second one.
    instance.SetShapeTransform("InsideCulling", Brenmor::Math::Matrix34());
    instance.SetShapeTransform("InsideCulling", m);
    EXPECT_TRUE(instance.HasShape("InsideCulling"));
    EXPECT_EQ(instance.GetShapeDimensions("InsideCulling"), Brenmor::Math::Vector3(1.f, 2.f, 3.f));
    EXPECT_EQ(instance.GetShapeTransform("InsideCulling"), m);
    EXPECT_EQ(instance.GetShapeTransformCount("InsideCulling"), 2);
    EXPECT_EQ(instance.GetShapeTransformCount("Other"), 0);
}
