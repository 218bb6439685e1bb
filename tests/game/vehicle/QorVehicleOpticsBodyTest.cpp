// The car lights that follow a car need its car components where the lights are; the
// showroom's and the garage's lamps follow no car and light a bare car body too (the car
// test level places both so).
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"

using namespace Brenmor;
using QorTest::ActorScope;

namespace {

template <class Lights>
int PostInit(GameServices::Actor& actor)
{
    GameServices::CreationDesc desc;
    Lights* pLights = QorTest::AddComponent<Lights>(actor);
    return pLights->PostObjectInit(desc);
}

TEST(QorVehicleOpticsBody, OnlyTheLightsThatFollowACarNeedOne)
{
    QorTest::EditModeScope editMode;
    ActorScope body("BareBody");
    EXPECT_EQ(PostInit<QorVehicleOpticsController>(*body), 0x10000) << "the car's own lights follow the car";

    ActorScope garage("GarageBody");
    EXPECT_EQ(PostInit<QorVehicleOpticsControllerGarage>(*garage), 0);

    ActorScope car("ShowroomCar");
    ActorScope showroomBody("ShowroomBody", car.Get());
    EXPECT_EQ(PostInit<QorVehicleOpticsControllerShowroom>(*showroomBody), 0);
}

} // namespace
