#pragma once
// Shared set-up for the GUI tests: the fixture folder mounted as "GUITEST:/" and fresh
// managers for every test.
#include "platform/gui/GuiResources.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/files/FileSystemController.h"

#include <gtest/gtest.h>

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        Brenmor::Graphics::ResetResourceManagers();
        QMUGuiManager::ResetInstance();
        Brenmor::Game::MessageBoxManager::ResetInstance();
        Brenmor::Input::InputManager::ResetInstance();
    }
    void TearDown() override
    {
        QMUGuiManager::ResetInstance();
        Brenmor::Game::MessageBoxManager::ResetInstance();
        Brenmor::Input::InputManager::ResetInstance();
        Brenmor::Graphics::ResetResourceManagers();
    }
    // One frame of the engine as far as the GUI goes: input, then the GUI update.
    static void Frame(float fDeltaSeconds = 1.f / 30.f)
    {
        Brenmor::Input::InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(fDeltaSeconds);
    }
};

// Counts its calls and records the GUI update it ran from.
class CountingCallback : public Brenmor::CallbackBase {
public:
    int Invoke() override
    {
        ++m_iCalls;
        return 0;
    }
    int m_iCalls = 0;
};
