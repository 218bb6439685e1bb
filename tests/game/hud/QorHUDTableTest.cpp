#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/hud/QorHUD.h"

using namespace QorTest;

// No properties; the newest HUD is the racing library's HUD instance, updated second.
TEST(QorHUDTable, NoPropertiesAndTheNewestIsTheInstance)
{
    CheckPropertyTable<QorHUD>(std::span<const PropertyRow>());
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    {
        QorHUD hud(*factory.CreateActor(StringId("Hud")), desc);
        EXPECT_EQ(Va2BaseHUD::s_pInstance, &hud);
        EXPECT_EQ(hud.GetOrder(), 2);
        EXPECT_EQ(hud.m_fadeColor, (Brenmor::Math::Color{1.f, 1.f, 1.f, 1.f}));
    }
    EXPECT_EQ(Va2BaseHUD::s_pInstance, nullptr);
}
