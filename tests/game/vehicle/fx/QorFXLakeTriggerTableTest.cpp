/*
 * Checks the water colour row in the property table of the lake trigger's action, then that the
 * trigger type has no member map of its own yet still descends from the engine's TriggerBase.
 */
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/vehicle/fx/QorFXLakeTrigger.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(QorFXLakeTriggerTable, Properties)
{
    const PropertyRow rows[] = {{"Water Color", K::Color, "0.9 0.9 0.9 1"}};
    CheckPropertyTable<QorFXLakeTriggerAction>(rows, PropertyTableOptions<QorFXLakeTriggerAction>{.pForms = "f"});
    // The lake trigger has the engine trigger's table and nothing of its own.
    EXPECT_EQ(Brenmor::Core::TypeInfoTraits<QorFXLakeTrigger>::GetTypeInfo()->GetMemberMap(), nullptr);
    EXPECT_TRUE(Brenmor::Core::TypeInfoTraits<QorFXLakeTrigger>::GetTypeInfo()->IsKindOf(
        Brenmor::Core::TypeInfoTraits<Brenmor::GameServices::TriggerBase>::GetTypeInfo()));
}
