/*
 * Checks that QorMain exposes an empty property table and that s_pInstance points at the object
 * while it lives and is null again after its scope ends.
 */
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/menu/frontend/QorMain.h"

using namespace QorTest;

TEST(QorMainTable, NoPropertiesAndOneInstance)
{
    CheckPropertyTable<QorMain>(std::span<const PropertyRow>());
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    {
        QorMain frontEnd(*factory.CreateActor(StringId("FrontEnd")), desc);
        EXPECT_EQ(QorMain::s_pInstance, &frontEnd);
        EXPECT_FALSE(frontEnd.m_bPreviewCarChosen);
    }
    EXPECT_EQ(QorMain::s_pInstance, nullptr);
}
