#pragma once
// A fixture that builds cars from the sample data through the object factory, as a level
// load builds them: the data folder mounted, every component the car prefab names
// registered, prefabs loaded as archetypes, and a component Lua state of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/app/QorComponentRegistration.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/audio/SoundListener3D.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Lights.h"
#include "platform/render/MeshComponent.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "tests/support/ComponentLuaState.h"

namespace TestSupport {

class SampleCarFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace Brenmor;
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_lua.emplace();
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Create();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterPhysicsComponents(pFactory);
        GameServices::RegisterComponent<GameServices::Mesh>(pFactory);
        GameServices::RegisterComponent<GameServices::AnimAutomate>(pFactory);
        GameServices::RegisterLightComponents(pFactory);
        GameServices::RegisterComponent<GameServices::SoundListener3D>(pFactory);
        QorRegisterComponents(pFactory);
        pFactory->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
    }
    void TearDown() override
    {
        using namespace Brenmor;
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
        m_lua.reset();
        Core::FileSystemController::ResetInstance();
    }

    std::optional<ComponentLuaStateScope> m_lua;
};

} // namespace TestSupport
