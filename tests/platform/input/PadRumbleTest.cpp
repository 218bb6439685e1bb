// The pads' two motors: what the game asks of them in a frame, through the engine's vibration
// request, and that a new frame starts still.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/GameEngine.h"
#include "platform/input/InputDriver.h"
#include "platform/input/InputManager.h"

namespace {

using Brenmor::Input::InputDriver;

TEST(PadRumbleTest, EachMotorKeepsTheStrongestRequestOfTheFrame)
{
    struct Request {
        int iPad, iMotor;
        float fLevel, fDuration;
    };
    struct Case {
        const char* pName;
        // Entries a row leaves out are zeroed, so iRequests says how many to send.
        Request requests[3];
        int iRequests;
        // For a request that must be refused, this names a valid neighbour: pad 4 is checked on
        // pad 3 and motor 3 on motor 2, so an index clamped into range would show up as a level
        // there.
        int iPad, iMotor;        // read back
        float fLevel, fDuration; // expected
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Case kCases[] = {
        {"one request", {{0, 2, 0.55f, 0.05f}}, 1, 0, 2, 0.55f, 0.05f},
        {"the stronger of two", {{1, 1, 0.3f, 0.05f}, {1, 1, 0.5f, 0.1f}, {1, 1, 0.2f, 0.3f}}, 3, 1, 1, 0.5f, 0.1f},
        {"motors apart", {{0, 1, 0.3f, 0.05f}, {0, 2, 0.6f, 0.05f}}, 2, 0, 1, 0.3f, 0.05f},
        {"pads apart", {{0, 1, 0.3f, 0.05f}, {3, 1, 0.6f, 0.05f}}, 2, 3, 1, 0.6f, 0.05f},
        {"clamped to 1", {{2, 2, 4.f, 0.05f}}, 1, 2, 2, 1.f, 0.05f},
        {"negative is still", {{2, 2, -1.f, 0.05f}}, 1, 2, 2, 0.f, 0.05f},
        {"not a number is ignored", {{0, 1, 0.4f, 0.05f}, {0, 1, kNaN, 0.05f}}, 2, 0, 1, 0.4f, 0.05f},
        {"motor 0 does not exist", {{0, 0, 0.4f, 0.05f}}, 1, 0, 1, 0.f, 0.f},
        {"motor 3 does not exist", {{0, 3, 0.4f, 0.05f}}, 1, 0, 2, 0.f, 0.f},
        {"pad 4 does not exist", {{4, 1, 0.4f, 0.05f}}, 1, 3, 1, 0.f, 0.f},
        {"pad -1 does not exist", {{-1, 1, 0.4f, 0.05f}}, 1, 0, 1, 0.f, 0.f},
    };
    for (const Case& c : kCases) {
        // A new driver for each row, because the strongest level of one row would otherwise hide a
        // weaker one in the next.
        InputDriver driver;
        for (int i = 0; i < c.iRequests; ++i)
            driver.AddPadRumble(c.requests[i].iPad, c.requests[i].iMotor, c.requests[i].fLevel,
                                c.requests[i].fDuration);
        // Held by value, so EndFrame below can't change what was read.
        const InputDriver::PadRumble motor = driver.GetPadRumble(c.iPad, c.iMotor);
        EXPECT_FLOAT_EQ(motor.fLevel, c.fLevel) << c.pName;
        EXPECT_FLOAT_EQ(motor.fDuration, c.fDuration) << c.pName;
        driver.EndFrame();
        EXPECT_EQ(driver.GetPadRumble(c.iPad, c.iMotor).fLevel, 0.f) << c.pName << ": next frame";
    }
}

TEST(PadRumbleTest, TheEnginesVibrationReachesThePadItNames)
{
    Brenmor::Input::InputManager::ResetInstance();
    Brenmor::Game::GameEngine engine;
    // The first argument is the motor and the last the pad, the reverse of GetPadRumble's order:
    // this one is read back as (1, 2).
    engine.AddVibration(2, 0.55f, 0.05f, 1u);
    engine.AddVibration(1, 0.25f, 0.05f, 9u); // no such pad
    const InputDriver& driver = Brenmor::Input::InputManager::GetInstance()->GetDriver();
    EXPECT_FLOAT_EQ(driver.GetPadRumble(1, 2).fLevel, 0.55f);
    EXPECT_FLOAT_EQ(driver.GetPadRumble(0, 2).fLevel, 0.f);
    for (int iPad = 0; iPad < Brenmor::Input::kMaxPlayers; ++iPad)
        EXPECT_EQ(driver.GetPadRumble(iPad, 1).fLevel, 0.f) << iPad;
    // The count takes in the request for pad 9 too, although no motor received it.
    EXPECT_EQ(engine.GetVibrationRequestCount(), 2u);
    Brenmor::Input::InputManager::ResetInstance();
}

} // namespace
