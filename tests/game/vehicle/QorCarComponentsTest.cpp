// Construction details of the game's car components that their tables do not show: type
// chains, update orders, the car choice of the debug loader and the enumerations the wear
// components publish for their data files.
#include <gtest/gtest.h>

#include <string>

#include <lauxlib.h>
#include <lua.h>

#include "game/vehicle/QorDebugVehicleLoader.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"

namespace {

using namespace Brenmor;
using namespace Brenmor::GameServices;

// Gives each test its own factory and actor to hang components on, as GoogleTest builds a new
// fixture object per test. Static state, such as the debug loader's car choice or the Lua
// instance, is not covered by this and must be reset by the test that changes it.
class QorCarComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { m_pActor = m_factory.CreateActor("Car"); }

    // Creates a T through its ComponentCreator and adds it to the actor. The pointer handed back
    // is for inspection; the tests do not delete it. It dereferences m_pActor, so SetUp must have
    // run.
    template <typename T>
    T* Make()
    {
        ComponentCreator<T> creator;
        auto* p = static_cast<T*>(creator.Create(*m_pActor, m_desc));
        m_pActor->AddComponent(p);
        return p;
    }

    ObjectFactory m_factory;
    Actor* m_pActor = nullptr;
    CreationDesc m_desc;
};

TEST_F(QorCarComponentsTest, GarageLightsDeriveFromShowroomAndCarLights)
{
    // The kinship runs one way: a garage light is a kind of each ancestor, but a plain optics
    // controller is not a garage light.
    const Core::TYPE_INFO* pGarage = QorVehicleOpticsControllerGarage::GetStaticTypeInfo();
    EXPECT_TRUE(pGarage->IsKindOf(QorVehicleOpticsControllerShowroom::GetStaticTypeInfo()));
    EXPECT_TRUE(pGarage->IsKindOf(QorVehicleOpticsController::GetStaticTypeInfo()));
    EXPECT_TRUE(pGarage->IsKindOf(Component::GetStaticTypeInfo()));
    EXPECT_FALSE(QorVehicleOpticsController::GetStaticTypeInfo()->IsKindOf(pGarage));

    // Registering a garage light's members builds the whole chain; the garage object
    // answers the inherited rows as well as its own.
    QorVehicleOpticsControllerGarage* pLights = Make<QorVehicleOpticsControllerGarage>();
    // Has to come before the map checks and the property texts below, which rely on the ancestors'
    // members being registered along with the garage's own.
    pLights->RegisterMyStaticMember();
    EXPECT_NE(QorVehicleOpticsController::GetStaticTypeInfo()->GetMemberMap(), nullptr);
    EXPECT_NE(QorVehicleOpticsControllerShowroom::GetStaticTypeInfo()->GetMemberMap(), nullptr);
    EXPECT_EQ(pLights->SetPropertyFromText(StringId("Beam Level"), "3"), 0);
    EXPECT_EQ(pLights->m_uBeamLevel, 3u);
    // The out-of-range text is accepted with result 0 and stored as the limit, so -0.5 becomes 0
    // and the caller is not told of the clamp.
    EXPECT_EQ(pLights->SetPropertyFromText(StringId("Transition speed - Rear optics"), "-0.5"), 0);
    EXPECT_EQ(pLights->GetTransitionSpeed(), 0.f);
    EXPECT_EQ(pLights->SetPropertyFromText(StringId("Coupled Spot - Rear left"), "RearSpotL"), 0);
    EXPECT_EQ(pLights->m_sCoupledSpotRearLeft, "RearSpotL");

    // Lamps may all light and none is on until the car drives them.
    EXPECT_TRUE(pLights->m_FrontLeft.m_abEnabled[3]);
    EXPECT_FALSE(pLights->m_FrontLeft.m_abOn[0]);
    EXPECT_TRUE(pLights->m_bFirstSetup);
}

TEST_F(QorCarComponentsTest, SnapshotRunsAfterTheSurfaceEffectsAndKeepsItsOwnerDynamic)
{
    QorVehicleSnapshot* pSnapshot = Make<QorVehicleSnapshot>();
    // Pinned as a bare number: the order of the surface effects is not read here, so a change on
    // their side has to be compared with 20 by hand.
    EXPECT_EQ(pSnapshot->GetOrder(), 20);
    EXPECT_TRUE(pSnapshot->ShouldOwnerBeDynamic());
    EXPECT_EQ(pSnapshot->m_fOtherFactor, 1.f);
}

TEST_F(QorCarComponentsTest, DebugLoaderStartsOnTheRaceManagersCarChoice)
{
    Core::DynamicStringEnumeration cars;
    cars.m_names = {"QOR_CONCEPT_TARMAC_1", "QOR_CONCEPT_GRAVEL_1", "QOR_CONCEPT_SNOW_1"};
    // Index 1 picks the second name, the gravel car. The choice must be set before the loader is
    // made, since that is when the loader picks it up.
    QorDebugVehicleLoader::SetCarChoice(Core::DynamicStringEnum(&cars, 1));
    QorDebugVehicleLoader* pLoader = Make<QorDebugVehicleLoader>();
    // The choice is static and was built on the address of the local list, so it is emptied before
    // that list goes out of scope. The loader made above keeps its own choice, as the next checks
    // show.
    QorDebugVehicleLoader::SetCarChoice(Core::DynamicStringEnum());

    std::string text;
    ASSERT_TRUE(pLoader->GetPropertyAsText(StringId("Car Type"), text));
    EXPECT_EQ(text, "QOR_CONCEPT_GRAVEL_1");
    EXPECT_EQ(pLoader->SetPropertyFromText(StringId("Car Type"), "QOR_CONCEPT_SNOW_1"), 0);
    EXPECT_EQ(pLoader->m_carType.GetIndex(), 2u);
    EXPECT_EQ(pLoader->SetPropertyFromText(StringId("Tyre Type"), "TYPE_SNOW"), 0);
    EXPECT_EQ(pLoader->m_tyreType.GetIntValue(), QorTyreType::TYPE_SNOW);
    // Choosing a car and a tyre by text leaves the loader's setting undeclared and its last value
    // at 0.
    EXPECT_FALSE(pLoader->m_bSettingDeclared);
    EXPECT_EQ(pLoader->m_iLastSettingValue, 0);
}

TEST_F(QorCarComponentsTest, WearComponentsPublishTheirDataFileEnumerations)
{
    // A fresh interpreter keeps names published by earlier tests from satisfying the cases. The
    // state is fetched after the reset because it belongs to the new instance.
    Core::LuaScript::ResetInstance();
    lua_State* L = Core::LuaScript::GetInstance()->GetState();
    // Making the two components is enough to publish the enumerations; nothing else is called on
    // them before the scripts run.
    Make<QorWearAndTearManager>();
    Make<QorWearAndTearMonitor>();
    // The values count from 0, so WHEEL_ALL at 11 agrees with the twelve entries that the pairs
    // loop counts.
    const struct {
        const char* pCode;
        int iExpected;
    } kCases[] = {
        {"return QorDynaWatModifier.WHEEL_ALL", 11},
        {"return QorDynaWatModifier.FrontAeroDownForce", 0},
        {"local n = 0 for _ in pairs(QorDynaWatModifier) do n = n + 1 end return n", 12},
        {"return QorTyrePosition.rear_right_wheel", 3},
        {"return QorDrivingWATContext.MatchingSurface", 2},
        {"return QorDrivingWATContext.NonMatchingSurface", 3},
        {"return QorDrivingWATContext.EndRace", 10},
    };
    for (const auto& c : kCases) {
        ASSERT_EQ(luaL_dostring(L, c.pCode), 0) << c.pCode;
        EXPECT_EQ(lua_tointeger(L, -1), c.iExpected) << c.pCode;
        // Drops the result, so the stack does not grow from case to case.
        lua_settop(L, 0);
    }
    Core::LuaScript::ResetInstance();
}

} // namespace
