// A level's collision meshes and material files are read while the level loads: a missing or
// damaged one fails the load, names the file and line, and leaves a failure callers can read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelTestComponents.h"
#include "platform/core/Log.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"

using Brenmor::Game::FrameLoop;
using namespace Brenmor::GameServices;

namespace {

class LevelPhysicsLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LevelTest::ResetEngineForLevelTest();
        Brenmor::Physics::PhysicsManager::ResetInstance();
        Brenmor::Physics::GetPhysicalMaterialManager()->Clear();
        m_engine.RegisterComponents(ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        m_engine.UnloadLevel();
        LevelTest::ReleaseEngineAfterLevelTest();
        Brenmor::Physics::PhysicsManager::ResetInstance();
        Brenmor::Physics::GetPhysicalMaterialManager()->Clear();
    }
    // Frames until the load ends one way or the other.
    void Load(const char* pPath)
    {
        m_engine.SetNextLevel(pPath);
        FrameLoop::RunFrame(m_engine, 0.01f);
        for (int i = 0; i < 20 && m_engine.GetLoadingState() != QMUGameEngine::LOADING_NONE; ++i)
            FrameLoop::RunFrame(m_engine, 0.01f);
    }
    QMUGameEngine m_engine;
};

Brenmor::Physics::PhysicActor* BodyOf(const char* pActor)
{
    Actor* p = ObjectFactory::GetInstance()->GetActorByName(Brenmor::StringId(pActor));
    RigidBody* pBody = p ? Brenmor::GetComponent<RigidBody>(p) : nullptr;
    return pBody ? pBody->GetPhysicActor() : nullptr;
}

} // namespace

TEST_F(LevelPhysicsLoadingTest, AMissingOrDamagedFileFailsTheLoadNamingTheFileAndLine)
{
    struct Case {
        const char* pLevel;
        const char* pLevelSpot; // the level's file and line that name the bad file
        const char* pFileError; // the bad file's own error
    };
    const Case aCases[] = {
        {"DATA:/LEVELS/PHYSICS_MISSING_MESH.PLM", "DATA:/LEVELS/PHYSICS_MISSING_MESH.PLM:5",
         "DATA:/PHYSICS/NOWHERE.QMESH: cannot read"},
        {"DATA:/LEVELS/PHYSICS_BAD_MESH.PLM", "DATA:/LEVELS/PHYSICS_BAD_MESH.PLM:6",
         "GROUND_INDEX_OUT_OF_RANGE.QMESH line 12"},
        {"DATA:/LEVELS/PHYSICS_BAD_MATERIAL.PLM", "DATA:/LEVELS/PHYSICS_BAD_MATERIAL.PLM:12",
         "FRICTION_NOT_A_NUMBER.PMC line 3"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pLevel);
        Brenmor::Core::LogCapture log;
        Load(c.pLevel);
        EXPECT_FALSE(m_engine.IsLevelRunning());
        EXPECT_TRUE(m_engine.HasLastLevelLoadFailed());
        EXPECT_EQ(m_engine.GetLastFailedLevelPath(), c.pLevel);
        EXPECT_NE(m_engine.GetLastLevelLoadFailure(), 0);
        EXPECT_TRUE(log.Contains(c.pLevelSpot, Brenmor::Core::LOG_ERROR)) << c.pLevelSpot;
        EXPECT_TRUE(log.Contains(c.pFileError, Brenmor::Core::LOG_ERROR)) << c.pFileError;
        // Nothing of the failed level stays: no actor, no body in the scene.
        EXPECT_EQ(ObjectFactory::GetInstance()->GetActorCount(), 0u);
        EXPECT_EQ(Brenmor::Physics::PhysicsManager::GetInstance()->GetScene()->GetActorCount(), 0u);
        EXPECT_FALSE(m_engine.GetContext().IsInLevelTransition());
    }

    // The next load that works clears the failure.
    Load("DATA:/LEVELS/PHYSICS_DROP.PLM");
    EXPECT_TRUE(m_engine.IsLevelRunning());
    EXPECT_FALSE(m_engine.HasLastLevelLoadFailed());
    EXPECT_TRUE(m_engine.GetLastFailedLevelPath().empty());
    EXPECT_EQ(m_engine.GetLastLevelLoadFailure(), 0);
}

TEST_F(LevelPhysicsLoadingTest, TheGroundMeshAndMaterialFilesMakeTheLevelsBodies)
{
    Load("DATA:/LEVELS/PHYSICS_DROP.PLM");
    ASSERT_TRUE(m_engine.IsLevelRunning());
    // "Mesh File" alone makes the ground a mesh, its triangles carrying the file's material.
    Brenmor::Physics::PhysicActor* pGround = BodyOf("Ground");
    ASSERT_NE(pGround, nullptr);
    ASSERT_EQ(pGround->GetShape(0)->type, Brenmor::Physics::ShapeType::TriangleMesh);
    ASSERT_NE(pGround->GetShape(0)->mesh, nullptr);
    EXPECT_EQ(pGround->GetShape(0)->mesh->GetTriangleCount(), 2u);
    EXPECT_EQ(pGround->GetShape(0)->mesh->GetTriangleMaterial(1)->GetName(), "TestTarmac");
    EXPECT_EQ(pGround->GetShape(0)->mesh->GetTriangleMaterial(1)->GetFlags() & 0x400000u, 0x400000u);
    // The crate's material comes from its file.
    Brenmor::Physics::PhysicActor* pCrate = BodyOf("Crate");
    ASSERT_NE(pCrate, nullptr);
    const Brenmor::Physics::PhysicalMaterial* pMaterial = pCrate->GetShape(0)->material;
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->GetName(), "TestRubber");
    EXPECT_FLOAT_EQ(pMaterial->GetDynamicFriction(), 0.8f);
    EXPECT_FLOAT_EQ(pMaterial->GetRestitution(), 0.25f);
    EXPECT_EQ(Brenmor::Physics::GetPhysicalMaterialManager()->GetLoadCount(pMaterial), 1u);

    // Unloading gives the material file's reference back and takes the bodies out.
    m_engine.UnloadLevel();
    EXPECT_EQ(Brenmor::Physics::GetPhysicalMaterialManager()->GetLoadCount(pMaterial), 0u);
    EXPECT_EQ(Brenmor::Physics::PhysicsManager::GetInstance()->GetScene()->GetActorCount(), 0u);
}

TEST_F(LevelPhysicsLoadingTest, AMassOfZeroIsRefusedAndABodyPlacedByNaNIsLeftOutAndTheLevelRuns)
{
    Brenmor::Core::LogCapture log;
    Load("DATA:/LEVELS/PHYSICS_MASSLESS_CAR.PLM");
    ASSERT_TRUE(m_engine.IsLevelRunning());
    const char* const expected[] = {
        "DATA:/LEVELS/PHYSICS_MASSLESS_CAR.PLM:13: value \"0\" of property \"Mass\" on component RigidBody of actor "
        "\"Car\" refused: must be more than 0",
        "DATA:/LEVELS/PHYSICS_MASSLESS_CAR.PLM:21: position \"nan 0 2\" refused: a number that is not finite",
        "DATA:/LEVELS/PHYSICS_MASSLESS_CAR.PLM:20: actor \"Lost\" left out",
    };
    for (const char* pText : expected)
        EXPECT_TRUE(log.Contains(pText, Brenmor::Core::LOG_ERROR)) << pText;
    ObjectFactory* pFactory = ObjectFactory::GetInstance();
    // the refused mass leaves the car's default mass: the car and its wheel are built
    EXPECT_FALSE(log.Contains("actor \"Car\" left out"));
    EXPECT_NE(pFactory->GetActorByName(Brenmor::StringId("Car")), nullptr);
    EXPECT_NE(pFactory->GetActorByName(Brenmor::StringId("Wheel")), nullptr);
    // a transform that is no place leaves its actor out
    EXPECT_EQ(pFactory->GetActorByName(Brenmor::StringId("Lost")), nullptr);
    // the rest runs: the crate falls onto the ground and stays
    ASSERT_NE(BodyOf("Crate"), nullptr);
    for (int i = 0; i < 200; ++i)
        FrameLoop::RunFrame(m_engine, 0.01f);
    EXPECT_LT(BodyOf("Crate")->GetGlobalPosition().z, 1.f);
    EXPECT_EQ(Brenmor::Physics::PhysicsManager::GetInstance()->GetScene()->GetActorCount(), 3u)
        << "the ground, the car and the crate";
}
