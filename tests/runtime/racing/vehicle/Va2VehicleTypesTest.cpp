/*
 * Checks the type information of the vehicle, wheel, controller and showroom components against
 * fixed expectations. A helper registers a type's members and counts the rows of its member map,
 * and it runs for each type while the table of cases is being built. One loop then compares name,
 * parent and row count. The expected counts sit in a separate array matched to the cases by
 * position, so the two lists must keep the same order and length.
 */
#include <gtest/gtest.h>

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/showroom/Va2Showroom.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

// Registers the members first, because the count is read from the member map that the type
// information holds at that moment.
template <typename T>
size_t RowCount()
{
    T::RegisterMembers();
    return Core::TypeInfoTraits<T>::GetTypeInfo()->GetMemberMap()->GetCount();
}

} // namespace

// Type names, parents and the number of rows (category markers included) of each table.
TEST(Va2VehicleTypes, NamesParentsAndRowCounts)
{
    struct Case {
        const Core::TYPE_INFO* pType;
        const char* pName;
        const Core::TYPE_INFO* pParent;
        size_t uRows;
    };
    const Core::TYPE_INFO* pComponent = Core::TypeInfoTraits<Component>::GetTypeInfo();
    const Core::TYPE_INFO* pController = Core::TypeInfoTraits<Va2Controller>::GetTypeInfo();
    // Each row count is taken here, as the entries are initialised in order, so registration is
    // over before the loop makes its first check.
    const Case cases[] = {
        {Core::TypeInfoTraits<Va2Vehicle>::GetTypeInfo(), "Va2Vehicle", pComponent, RowCount<Va2Vehicle>()},
        {Core::TypeInfoTraits<Va2VehicleCarac>::GetTypeInfo(), "Va2VehicleCarac", pComponent, RowCount<Va2VehicleCarac>()},
        {Core::TypeInfoTraits<Va2HumanController>::GetTypeInfo(), "Va2HumanController", pController,
         RowCount<Va2HumanController>()},
        {Core::TypeInfoTraits<Va2NetworkController>::GetTypeInfo(), "Va2NetworkController", pController,
         RowCount<Va2NetworkController>()},
        {Core::TypeInfoTraits<Va2VirtualController>::GetTypeInfo(), "Va2VirtualController", pController,
         RowCount<Va2VirtualController>()},
        {Core::TypeInfoTraits<Va2PhysicWheel>::GetTypeInfo(), "Va2PhysicWheel", pComponent, RowCount<Va2PhysicWheel>()},
        {Core::TypeInfoTraits<Va2VehicleBreakables>::GetTypeInfo(), "Va2VehicleBreakables", pComponent,
         RowCount<Va2VehicleBreakables>()},
        {Core::TypeInfoTraits<Va2VehicleSnd>::GetTypeInfo(), "Va2VehicleSnd", pComponent, RowCount<Va2VehicleSnd>()},
        {Core::TypeInfoTraits<Va2SkidMarks>::GetTypeInfo(), "Va2SkidMarks", pComponent, RowCount<Va2SkidMarks>()},
        {Core::TypeInfoTraits<Va2Showroom>::GetTypeInfo(), "Va2Showroom", pComponent, RowCount<Va2Showroom>()},
        {Core::TypeInfoTraits<VA2VehicleSDK>::GetTypeInfo(), "VA2VehicleSDK", pComponent, RowCount<VA2VehicleSDK>()},
        {Core::TypeInfoTraits<Va2GarageSetupInfos>::GetTypeInfo(), "Va2GarageSetupInfos", pComponent,
         RowCount<Va2GarageSetupInfos>()},
        {Core::TypeInfoTraits<Va2TyreGrip>::GetTypeInfo(), "Va2TyreGrip", pComponent, RowCount<Va2TyreGrip>()},
    };
    // Entry i belongs to cases[i]: index 5 is Va2PhysicWheel with 20 rows, index 10 is
    // VA2VehicleSDK with 78. The zeros are the three derived controllers and Va2TyreGrip. The loop
    // is bounded by cases alone, so a new case needs its number at the same position here, or the
    // read runs past the end.
    const size_t auExpectedRows[] = {9, 6, 0, 0, 0, 20, 4, 10, 6, 12, 78, 23, 0};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Adds the type's name to a failure message, since the checks below don't stop the loop.
        SCOPED_TRACE(cases[i].pName);
        EXPECT_STREQ(cases[i].pType->GetTypeName().c_str(), cases[i].pName);
        // Compares addresses, so a parent must be the very same type information object, not one
        // with an equal name.
        EXPECT_EQ(cases[i].pType->GetParent(), cases[i].pParent);
        EXPECT_EQ(cases[i].uRows, auExpectedRows[i]);
    }
    // Va2Controller has no case of its own; this closes the chain from the three controllers up to
    // Component.
    EXPECT_EQ(pController->GetParent(), pComponent);
}
