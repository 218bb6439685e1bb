// The driving-input handler the game creates: its filters' tuning shows in the debug menu
// while it lives, and goes with it.
#include <gtest/gtest.h>

#include "game/race/QorDrivingInputHandler.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"

using Brenmor::Core::MenuDebug;

TEST(QorDrivingInputHandler, FilterTuningIsInTheDebugMenuWhileTheHandlerLives)
{
    MenuDebug::Reset();
    Brenmor::Core::LogCapture quiet; // no data folder here: the tuning files are missing
    ASSERT_EQ(QorDrivingInputHandler::s_pInstance, nullptr);
    QorDrivingInputHandler::Create();
    ASSERT_NE(QorDrivingInputHandler::s_pInstance, nullptr);
    for (const char* pDevice : {"Pad", "Keyboard", "Steering Wheel"})
        EXPECT_NE(MenuDebug::FindEntry({"QOR", "DeviceFiltering", pDevice, "Steering", "Sensitivity"}), nullptr)
            << pDevice;

    QorDrivingInputHandler::s_pInstance->Destroy();
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
    EXPECT_EQ(MenuDebug::FindEntry({"QOR", "DeviceFiltering", "Pad", "Steering", "Sensitivity"}), nullptr);
    MenuDebug::Reset();
}
