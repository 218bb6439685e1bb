// Property tables of the game's car components that derive from the racing library's:
// their own rows from compact tables, and the types that only show their parent's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/PropertyTableHarness.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorPhysicWheel.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleBreakables.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorSkidMarks.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"

namespace {

using namespace QorTest;
using namespace Brenmor;
using K = Core::MemberValueKind;

TEST(QorCarDerivedTablesTest, VehicleSnd)
{
    // The sound component's own table holds this one row; the rows it inherits are checked in
    // OwnRowsFollowTheParentsRows.
    const PropertyRow kRows[] = {{"Bank Name", K::String, ""}};
    PropertyTableOptions<QorVehicleSnd> options;
    options.pForms = "f";
    CheckPropertyTable<QorVehicleSnd>(kRows, options);
}

TEST(QorCarDerivedTablesTest, HumanController)
{
    const PropertyRow kRows[] = {{"Is a Controller Menu", K::Bool, "false"}};
    PropertyTableOptions<QorHumanController> options;
    options.pForms = "f";
    CheckPropertyTable<QorHumanController>(kRows, options);
}

// Thirty friction rows in three groups of ten. The surface words repeat in each group and are told
// apart by trailing blanks alone, so the expected names are as easy to get wrong as the table
// itself.
TEST(QorCarDerivedTablesTest, TyreGrip)
{
    const char* const kSurfaces[] = {"Tarmac", "Gravel", "WetGravel", "Mud", "Grass",
                                     "Sand",   "Snow",   "DeepSnow",  "Ice", "Water"};
    const char* const kCategories[] = {"Tarmac tyre friction", "Gravel tyre friction", "Snow tyre friction"};
    // Built from the words so that the blanks are counted, not typed.
    std::vector<std::string> names;
    // The tyre type gives the number of blanks: none for tarmac, one for gravel, two for snow. The
    // name of type t and surface s therefore sits at index t * 10 + s.
    for (int iType = 0; iType < 3; ++iType)
        for (const char* pSurface : kSurfaces)
            names.push_back(pSurface + std::string(iType, ' '));
    // The rows keep bare pointers into the strings of names, so names must be complete by now and
    // stay unchanged until the check is done: a vector that grows moves its strings and would
    // leave the pointers dangling.
    std::vector<PropertyRow> rows;
    for (int iType = 0; iType < 3; ++iType) {
        rows.push_back({kCategories[iType], K::Category});
        for (int iSurface = 0; iSurface < 10; ++iSurface)
            rows.push_back({names[iType * 10 + iSurface].c_str(), K::Float, "1", 0, kOpen});
        rows.push_back({"", K::Category});
    }
    // Each group takes twelve rows, a category on either side of ten surfaces, which makes 36. Row
    // 12 opens the gravel group, so row 13 is its first surface; row 24 opens the snow group, so
    // row 34 is its tenth.
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_STREQ(rows[13].pName, "Tarmac ");
    EXPECT_STREQ(rows[34].pName, "Water  ");
    // All 30 friction rows are accessors (their setter keeps the value not negative).
    std::string forms;
    for (int iType = 0; iType < 3; ++iType) {
        forms += '-';
        forms.append(10, 'a');
        forms += '-';
    }
    PropertyTableOptions<QorTyreGrip> options;
    // The option borrows the text, so forms has to outlive the check below.
    options.pForms = forms.c_str();
    CheckPropertyTable<QorTyreGrip>(std::span<const PropertyRow>(rows), options);
}

// Rows an object of the type lists, ancestors' first.
std::vector<std::string> ListedNames(const Core::MemberRegistry& object)
{
    std::vector<std::string> names;
    for (const Core::MemberTraitsInterface* pMember : object.GetMembers())
        names.push_back(pMember->GetName().c_str());
    return names;
}

// Makes one object of each type on the same actor, registers both and compares the names they
// list. It compares names and their order, not kinds or values.
template <typename Derived, typename Base>
void ExpectSameRowsAsParent(GameServices::Actor& actor)
{
    GameServices::CreationDesc desc;
    GameServices::ComponentCreator<Derived> derivedCreator;
    GameServices::ComponentCreator<Base> baseCreator;
    GameServices::Component* pDerived = derivedCreator.Create(actor, desc);
    GameServices::Component* pBase = baseCreator.Create(actor, desc);
    pDerived->RegisterMyStaticMember();
    pBase->RegisterMyStaticMember();
    const std::vector<std::string> derived = ListedNames(*pDerived);
    // Without this, two empty lists would compare equal and the test would pass without having
    // seen a row.
    EXPECT_FALSE(derived.empty()) << Derived::GetStaticTypeInfo()->GetTypeName().c_str();
    EXPECT_EQ(derived, ListedNames(*pBase)) << Derived::GetStaticTypeInfo()->GetTypeName().c_str();
    // Neither object was added to the actor, so both are deleted here. The checks above are
    // EXPECT, not ASSERT, so a failure still gets this far.
    delete pDerived;
    delete pBase;
}

TEST(QorCarDerivedTablesTest, TypesWithoutRowsOfTheirOwnListTheirParentsRows)
{
    // An empty table of their own: the editor lists exactly the parent's rows.
    CheckPropertyTable<QorVehicle>(std::span<const PropertyRow>());
    CheckPropertyTable<QorPhysicWheel>(std::span<const PropertyRow>());
    CheckPropertyTable<QorVehicleBreakables>(std::span<const PropertyRow>());
    // The game's skid marks register with their parent's table and have none of their own.
    QorSkidMarks::RegisterMembers();
    // The null map says that the game's type has no table, while the parent's map must exist after
    // the registration above. The comparison further down shows that its objects still list the
    // parent's rows.
    EXPECT_EQ(QorSkidMarks::GetStaticTypeInfo()->GetMemberMap(), nullptr);
    EXPECT_NE(Va2SkidMarks::GetStaticTypeInfo()->GetMemberMap(), nullptr);

    GameServices::ObjectFactory factory;
    GameServices::Actor* pActor = factory.CreateActor("Car");
    ExpectSameRowsAsParent<QorVehicle, Va2Vehicle>(*pActor);
    ExpectSameRowsAsParent<QorPhysicWheel, Va2PhysicWheel>(*pActor);
    ExpectSameRowsAsParent<QorVehicleBreakables, Va2VehicleBreakables>(*pActor);
    ExpectSameRowsAsParent<QorSkidMarks, Va2SkidMarks>(*pActor);
}

// Checks the order of a combined list: the editor rows of a derived object are its parent's,
// unchanged, followed by its own.
TEST(QorCarDerivedTablesTest, OwnRowsFollowTheParentsRows)
{
    GameServices::ObjectFactory factory;
    GameServices::Actor* pActor = factory.CreateActor("Car");
    GameServices::CreationDesc desc;
    // Both objects are locals declared after the factory, so they are destroyed before it and
    // before the actor they refer to goes.
    QorVehicleSnd sound(*pActor, desc);
    Va2VehicleSnd baseSound(*pActor, desc);
    sound.RegisterMyStaticMember();
    baseSound.RegisterMyStaticMember();
    // The expectation is taken from a live parent object rather than typed out, so new rows in the
    // racing library do not break this test.
    std::vector<std::string> expected = ListedNames(baseSound);
    expected.push_back("Bank Name");
    EXPECT_EQ(ListedNames(sound), expected);

    // The racing library's controllers declare no rows.
    QorHumanController controller(*pActor, desc);
    controller.RegisterMyStaticMember();
    // The whole list is compared, so a row added to a parent controller would show up here as a
    // failure.
    EXPECT_EQ(ListedNames(controller), std::vector<std::string>{"Is a Controller Menu"});
    EXPECT_TRUE(QorHumanController::GetStaticTypeInfo()->IsKindOf(Va2HumanController::GetStaticTypeInfo()));
    EXPECT_TRUE(QorHumanController::GetStaticTypeInfo()->IsKindOf(Va2Controller::GetStaticTypeInfo()));
}

} // namespace
