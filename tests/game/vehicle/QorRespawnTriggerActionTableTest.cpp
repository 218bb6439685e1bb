/*
 * Checks the name, value kind and text of the respawn volume's two properties, a bool and an int,
 * and that its type information does not derive from the trigger action type, although the class
 * name suggests it.
 */
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/vehicle/QorRespawnTriggerAction.h"
#include "platform/object/ComponentBases.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

TEST(QorRespawnTriggerActionTable, Properties)
{
    const PropertyRow rows[] = {
        {"Penalty only", K::Bool, "false"},
        {"Penalty time", K::Int, "0"},
    };
    CheckPropertyTable<QorRespawnTriggerAction>(rows, PropertyTableOptions<QorRespawnTriggerAction>{.pForms = "ff"});
    // A plain component, not a trigger action.
    EXPECT_FALSE(Brenmor::Core::TypeInfoTraits<QorRespawnTriggerAction>::GetTypeInfo()->IsKindOf(
        Brenmor::Core::TypeInfoTraits<Brenmor::GameServices::TriggerAction>::GetTypeInfo()));
}
