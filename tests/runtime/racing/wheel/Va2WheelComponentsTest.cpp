// Physics wheel, skid marks and tyre grip: their property tables from compact tables, the
// axle mirroring of the wheel setters, the grip-curve sharing and the tyre-type rules.
#include <gtest/gtest.h>

#include <cmath>

#include "components/PropertyTableHarness.h"
#include "platform/core/Log.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;
using namespace QorTest;
using Va2Test::CarRig;
using K = Core::MemberValueKind;

namespace {

// Fills both bound columns of a row that has no range but still has to reach the setting-name
// column behind them.
constexpr double N = kNoClamp;

// A world physics whose tyre types are named after the game's.
class TyreWorld : public Va2WorldPhysic {
public:
    using Va2WorldPhysic::Va2WorldPhysic;
    // Compares the whole name, case included. A name it does not know gives 0, the type a wheel
    // starts with, so a test that wants to see a change must use gravel (1) or snow (2).
    int FindTyreType(const char* pName) const override
    {
        // The copy makes the comparisons below compare text, not pointers; pName must not be null.
        const std::string name(pName);
        return name == "TYPE_GRAVEL" ? 1 : name == "TYPE_SNOW" ? 2 : 0;
    }
};

} // namespace

TEST(Va2WheelPropertyTables, Va2PhysicWheel)
{
    // The first two names differ only by the trailing space: the one with it takes a type name,
    // the one without it takes the number. The grip-curve points carry two ranges, 0 to 1 for x
    // and 0 to 2.5 for y.
    const PropertyRow kRows[] = {
        {"Wheel Type ", K::String, ""},
        {"Wheel Type", K::Int, "0"},
        {"Wheel Radius", K::Float, "0.35", 0, kOpen},
        {"Wheel Visual Radius Offset", K::Float, "0"},
        {"Wheel Mass", K::Float, "40", 0, kOpen},
        {"Wheel Max Steer angle", K::Float, "0", -1.57, 1.57},
        {"Wheel Max Handbrake Torque", K::Float, "0", 0, kOpen},
        {"Wheel Max Brake Torque", K::Float, "1500", 0, kOpen},
        {"Wheel Grip Curve P1", K::Vector2, "0 1", 0, 1, nullptr, 0, 2.5},
        {"Wheel Grip Curve P2", K::Vector2, "0.1 1", 0, 1, nullptr, 0, 2.5},
        {"Wheel Grip Curve P3", K::Vector2, "1 1", 0, 1, nullptr, 0, 2.5},
        {"LatStiffX", K::Float, "2", 0, kOpen},
        {"LatStiffY", K::Float, "17.90493", 0, kOpen},
        {"LongitudinalStiffnessPerUnitGravity", K::Float, "1000", 0, kOpen},
        {"CamberStiffnessPerUnitGravity", K::Float, "5.729578", 0, kOpen},
        {"Suspension Spring Strength", K::Float, "35000", 0, kOpen},
        {"Suspension compression Damping", K::Float, "4500"},
        {"Suspension huge compression Damping", K::Float, "0"},
        {"Suspension extension Damping", K::Float, "4500"},
        {"Suspension MaxDroop", K::Float, "0.1", 0, kOpen},
    };
    PropertyTableOptions<Va2PhysicWheel> options;
    // One letter per row, in the order of kRows: a row added or moved above needs its letter added
    // or moved here.
    options.pForms = "ffaaaaaaaaaaaaaaaaaa";
    options.flags = {{"Wheel Type ", 0x02}, {"Wheel Type", 0x08}};
    CheckPropertyTable<Va2PhysicWheel>(kRows, options);
}

TEST(Va2WheelPropertyTables, Va2SkidMarks)
{
    const PropertyRow kRows[] = {
        {"Offset", K::Vector3, "0 0 0", N, N, "%s.Offset"},
        {"Quads width", K::Float, "0", N, N, "%s.Width"},
        {"Quads length", K::Float, "0", N, N, "%s.Length"},
        {"Pool size", K::Int, "0", 1, kOpen},
        {"FadeOut Time", K::Float, "5"},
        {"Global Alpha Factor", K::Float, "1"},
    };
    // The marks sit on a wheel actor under a car with its vehicle.
    ActorScope car("SkidCar");
    // The vehicle has to be on the car because the skid marks look for it there: without one their
    // PostObjectInit fails, as NeedsItsWheelAndTheCarsVehicle checks.
    CarRig::Add<Va2Vehicle>(*car);
    PropertyTableOptions<Va2SkidMarks> options;
    // Takes the place of %s in the rows, so the width's setting is
    // SkidCar.TableActor.Va2SkidMarks.Width.
    options.sSettingPrefix = "SkidCar.TableActor.Va2SkidMarks";
    options.pForms = "aaaaff";
    // Puts the actor under the car and gives it a wheel, the surroundings skid marks have in a
    // real car. The captured pointer stays valid because the car's scope is declared first and
    // outlives the check.
    options.setUp = [pCar = car.Get()](GameServices::Actor& actor) {
        actor.SetParent(pCar);
        CarRig::Add<Va2PhysicWheel>(actor);
    };
    CheckPropertyTable<Va2SkidMarks>(kRows, options);
}

TEST(Va2WheelPropertyTables, Va2TyreGripHasAnEmptyTableAndUnitFactors)
{
    CheckPropertyTable<Va2TyreGrip>(std::span<const PropertyRow>());
    CarRig rig;
    Va2TyreGrip* pGrip = CarRig::Add<Va2TyreGrip>(*rig.m_apWheelActors[0]);
    // Tyre numbers 0 to 2 are the ones TyreWorld hands out; each is tried on ten surfaces.
    for (int iTyre = 0; iTyre < 3; ++iTyre)
        for (int iSurface = 0; iSurface < 10; ++iSurface)
            EXPECT_EQ(pGrip->GetGripFactor(iTyre, iSurface), 1.f);
}

// A wheel setter reaches the other wheel of the same axle only while the component-skip
// flag is set; the other axle never changes.
TEST(Va2PhysicWheelMirroring, SameAxleOnlyAndOnlyWithTheSkipFlag)
{
    // pExpected is the text read back after clamping, so it differs from pWritten where the value
    // lies outside the property's range.
    struct Case {
        const char* pName;
        const char* pWritten;
        const char* pExpected;
    };
    // Steering 2 stops at 1.57 and brake torque -3 at 0, while compression damping has no range
    // and keeps -12. The mirrored wheel must show the clamped value too.
    const Case cases[] = {
        {"Wheel Mass", "25", "25"},
        {"Wheel Radius", "0.4", "0.4"},
        {"Wheel Max Steer angle", "2", "1.57"},
        {"Wheel Max Brake Torque", "-3", "0"},
        {"Suspension compression Damping", "-12", "-12"},
        {"Suspension Spring Strength", "41000", "41000"},
        {"Wheel Visual Radius Offset", "0.02", "0.02"},
        {"LatStiffY", "12.5", "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        CarRig rig;
        // Wheel 1 is the front right. Its untouched value serves twice: against the unmirrored
        // write to the front left, and later against the mirrored write on the rear axle.
        const std::string before = ReadText(*rig.m_apWheels[1], c.pName);
        WriteText(*rig.m_apWheels[0], c.pName, c.pWritten);
        EXPECT_EQ(ReadText(*rig.m_apWheels[0], c.pName), c.pExpected);
        EXPECT_EQ(ReadText(*rig.m_apWheels[1], c.pName), before) << "mirrored with the flag clear";

        // Set only after the front-axle write has been checked, so the front right still holds its
        // first value when the rear axle is written.
        CarRig::SetComponentSkip(true);
        WriteText(*rig.m_apWheels[2], c.pName, c.pWritten); // rear left
        EXPECT_EQ(ReadText(*rig.m_apWheels[3], c.pName), c.pExpected) << "rear right follows";
        EXPECT_EQ(ReadText(*rig.m_apWheels[1], c.pName), before) << "front axle untouched";
    }
}

TEST(Va2PhysicWheelMirroring, GripCurveCoordinatesAreSharedAcrossTheAxle)
{
    CarRig rig;
    CarRig::SetComponentSkip(true);
    // Written on the right wheel this time, so mirroring is seen to work from right to left as
    // well. Each coordinate has its own limit: 1.5 becomes 1 and 3 becomes 2.5.
    WriteText(*rig.m_apWheels[1], "Wheel Grip Curve P2", "1.5 3");
    EXPECT_EQ(ReadText(*rig.m_apWheels[1], "Wheel Grip Curve P2"), "1 2.5");
    EXPECT_EQ(ReadText(*rig.m_apWheels[0], "Wheel Grip Curve P2"), "1 2.5");
    EXPECT_EQ(ReadText(*rig.m_apWheels[2], "Wheel Grip Curve P2"), "0.1 1");

    CarRig::SetComponentSkip(false);
    // With the flag clear again the axle's wheels part: this one drops to the lower limits, the
    // other keeps the 1 2.5 it was given before.
    WriteText(*rig.m_apWheels[1], "Wheel Grip Curve P2", "-1 -1");
    EXPECT_EQ(ReadText(*rig.m_apWheels[1], "Wheel Grip Curve P2"), "0 0");
    EXPECT_EQ(ReadText(*rig.m_apWheels[0], "Wheel Grip Curve P2"), "1 2.5");
}

TEST(Va2PhysicWheel, RadiusAndMassKeepTheInertiaConsistent)
{
    CarRig rig;
    Va2PhysicWheel& wheel = *rig.m_apWheels[0];
    // Half the mass times the radius squared, from the defaults: 0.5 * 40 * 0.35 * 0.35 = 2.45.
    EXPECT_FLOAT_EQ(wheel.GetWheelData().mMOI, 2.45f);
    WriteText(wheel, "Wheel Mass", "20");
    WriteText(wheel, "Wheel Radius", "0.5");
    // Both setters must recompute the inertia: after the mass alone it would be 1.225, and the new
    // radius brings it to 2.5.
    EXPECT_FLOAT_EQ(wheel.GetWheelData().mMOI, 0.5f * 20.f * 0.25f);
    // The width follows the radius, although only the radius was written.
    EXPECT_FLOAT_EQ(wheel.GetWheelData().mWidth, 0.5f);
    // A negative radius is clamped to 0 before width and inertia are derived, so neither turns
    // negative or keeps its old value.
    WriteText(wheel, "Wheel Radius", "-1");
    EXPECT_EQ(wheel.GetWheelData().mRadius, 0.f);
    EXPECT_EQ(wheel.GetWheelData().mWidth, 0.f);
    EXPECT_EQ(wheel.GetWheelData().mMOI, 0.f);
}

TEST(Va2PhysicWheel, PlacementGivesSideAndAxle)
{
    CarRig rig;
    // The rig's wheel order is front left, front right, rear left, rear right.
    const int aiRight[4] = {0, 1, 0, 1};
    const int aiRear[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.m_apWheels[i]->m_iRightSide, aiRight[i]) << i;
        EXPECT_EQ(rig.m_apWheels[i]->m_iRearAxle, aiRear[i]) << i;
    }
    // A wheel at local x = 0 counts as a right-side wheel.
    GameServices::Actor* pMiddle =
        GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("middle_wheel"), 0, rig.m_pCar);
    Va2PhysicWheel* pWheel = CarRig::Add<Va2PhysicWheel>(*pMiddle);
    GameServices::CreationDesc desc;
    pWheel->PostObjectInit(desc);
    // The car's left is +X, so a left wheel needs x strictly above 0.
    EXPECT_EQ(pWheel->m_iRightSide, 1);
}

TEST(Va2PhysicWheel, TyreTypeNeedsTheWorldPhysics)
{
    CarRig rig;
    Va2PhysicWheel& wheel = *rig.m_apWheels[0];
    {
        Core::LogCapture log;
        WriteText(wheel, "Wheel Type ", "TYPE_GRAVEL");
        // Setting the type by number is refused just like setting it by name: the wheel keeps type
        // 0 and the message is logged.
        wheel.SetTireType(2);
        EXPECT_EQ(wheel.m_iWheelType, 0);
        EXPECT_TRUE(log.Contains("Va2WorldPhysic instance should exist in the level to define tire types"));
    }
    GameServices::Actor* pLevel = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Level"));
    // The wheel is older than this world, so the world must be looked up when a type is set, not
    // once when the wheel is made.
    CarRig::Add<TyreWorld>(*pLevel);
    WriteText(wheel, "Wheel Type ", "TYPE_GRAVEL");
    EXPECT_EQ(wheel.m_iWheelType, 1);
    EXPECT_EQ(wheel.GetTireData().mType, 1u);
    EXPECT_EQ(rig.m_apWheels[1]->m_iWheelType, 0) << "no mirroring with the flag clear";

    CarRig::SetComponentSkip(true);
    WriteText(wheel, "Wheel Type ", "TYPE_SNOW");
    EXPECT_EQ(rig.m_apWheels[1]->m_iWheelType, 2);
    EXPECT_EQ(rig.m_apWheels[2]->m_iWheelType, 0);
    // The level goes before the test ends, since a world physics left behind would break tests
    // that count on there being none.
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pLevel);
}

TEST(Va2SkidMarks, PoolSizeIsAtLeastOne)
{
    CarRig rig;
    Va2SkidMarks* pMarks = CarRig::Add<Va2SkidMarks>(*rig.m_apWheelActors[0]);
    // Zero and a negative size are both raised to 1 by the setter.
    for (const char* pText : {"0", "-5"}) {
        WriteText(*pMarks, "Pool size", pText);
        EXPECT_EQ(ReadText(*pMarks, "Pool size"), "1");
    }
    WriteText(*pMarks, "Pool size", "64");
    EXPECT_EQ(pMarks->GetPoolSize(), 64);
}

TEST(Va2SkidMarks, NeedsItsWheelAndTheCarsVehicle)
{
    CarRig rig;
    GameServices::CreationDesc desc;
    Va2SkidMarks* pNoVehicle = CarRig::Add<Va2SkidMarks>(*rig.m_apWheelActors[0]);
    // This actor has its wheel, so the missing vehicle alone makes the init fail.
    EXPECT_EQ(pNoVehicle->PostObjectInit(desc), 0x10000);
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    Va2SkidMarks* pMarks = CarRig::Add<Va2SkidMarks>(*rig.m_apWheelActors[1]);
    EXPECT_EQ(pMarks->PostObjectInit(desc), 0);
    // The vehicle is found on the car, the parent of the wheel actor that carries the marks.
    EXPECT_EQ(pMarks->m_pVehicle, pVehicle);

    // A teleport breaks the strip.
    pMarks->m_bStripActive = true;
    // The strip was set active by hand, so only the event can clear it. Start was not called: the
    // marks already listen to the vehicle by the end of PostObjectInit.
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_TELEPORTED;
    pVehicle->NotifyListeners(event, pVehicle);
    EXPECT_FALSE(pMarks->m_bStripActive);
}
