/*
 * Checks that the component declares no properties and that its static instance pointer follows
 * the object's lifetime, set while it lives and null once the inner block ends.
 */
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/career/QorMotorHome.h"

using namespace QorTest;

TEST(QorMotorHomeTable, NoPropertiesAndOneInstance)
{
    CheckPropertyTable<QorMotorHome>(std::span<const PropertyRow>());
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    {
        QorMotorHome home(*factory.CreateActor(StringId("ServicePark")), desc);
        EXPECT_EQ(QorMotorHome::s_pInstance, &home);
        EXPECT_FALSE(home.m_bPreviewStarted);
    }
    EXPECT_EQ(QorMotorHome::s_pInstance, nullptr);
}
