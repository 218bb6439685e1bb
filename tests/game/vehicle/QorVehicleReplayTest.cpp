// The replay component of older levels: it loads, but never initialises.
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleReplay.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using namespace Brenmor::GameServices;

// Each call of PostObjectInit returns 0x10000 and logs exactly one error, so a second call raises
// the count from 1 to 2 rather than being silenced after the first.
TEST(QorVehicleReplayTest, InitialisationAlwaysFailsWithOneErrorEvenWithItsPropertySet)
{
    ObjectFactory factory;
    CreationDesc desc;
    Actor* pActor = factory.CreateActor("Car");
    auto* pReplay = new QorVehicleReplay(*pActor, desc);
    pActor->AddComponent(pReplay);
    // The property is filled in so that the failure below cannot be put down to an unset sampling
    // time.
    pReplay->m_fSamplingTime = 0.2f;

    Core::LogCapture capture;
    EXPECT_EQ(pReplay->PostObjectInit(desc), 0x10000);
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 1u);
    EXPECT_TRUE(capture.Contains("This component is obsolete and should not be used anymore", Core::LOG_ERROR));
    EXPECT_EQ(pReplay->PostObjectInit(desc), 0x10000);
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 2u);
}

// Start succeeds if either condition holds: the context is in edit mode, or the actor also carries
// a QorVehicle.
TEST(QorVehicleReplayTest, StartWantsAGameCarOutsideTheEditor)
{
    ObjectFactory factory;
    CreationDesc desc;
    Actor* pLoose = factory.CreateActor("Loose");
    auto* pReplay = new QorVehicleReplay(*pLoose, desc);
    pLoose->AddComponent(pReplay);

    Game::GameContext context;
    EXPECT_EQ(pReplay->Start(context), 0x10000);
    context.SetFlag(Game::GC_FLAG_EDIT_MODE, true);
    EXPECT_EQ(pReplay->Start(context), 0);
    // Edit mode is cleared again so that the success below comes from the QorVehicle alone.
    context.SetFlag(Game::GC_FLAG_EDIT_MODE, false);

    Actor* pCar = factory.CreateActor("Car");
    pCar->AddComponent(new QorVehicle(*pCar, desc));
    auto* pCarReplay = new QorVehicleReplay(*pCar, desc);
    pCar->AddComponent(pCarReplay);
    EXPECT_EQ(pCarReplay->Start(context), 0);
    EXPECT_EQ(pCarReplay->Manage(context), 0);
}
