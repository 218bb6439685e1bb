// Vegetation placed by a level: the plants of each type go into the level's one spawner at
// their actor's transform, and a damaged list or effect kind in the file is logged and
// changes nothing (a number that is not finite leaves the actor out, as in any property).
#include "platform/world/GenericInstanceComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/GenericInstanceSpawner.h"

using namespace Brenmor;
using Game::GenericInstanceSpawner;
using GameServices::Actor;
using GameServices::GenericInstanceComponent;
using GameServices::ObjectFactory;

namespace {

// Builds a level's actors from text and drives their components through Start and Stop as the
// level would. The object factory and the live spawner are global, so each test starts from a
// reset factory and must end with its components stopped.
class GenericInstanceComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectFactory::ResetInstance();
        GameServices::RegisterComponent<GenericInstanceComponent>(ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        // Stops every component, including those a test has already stopped itself, so a second
        // Stop must do no harm. It comes before the factory reset because the pointers in m_built
        // are used here.
        for (Actor* pActor : m_built)
            for (const auto& pComponent : pActor->GetComponents())
                pComponent->Stop(m_context);
        ObjectFactory::ResetInstance();
    }

    // The level's actors built from the text, as the level loader builds them.
    void Build(const std::string& sText)
    {
        // The text is parsed directly; the path is a label that turns up again in the logged
        // errors. Actors are appended in file order, and a second Build adds to the earlier ones
        // instead of replacing them.
        std::vector<GameServices::ActorDesc> descs;
        ASSERT_EQ(Game::LevelFile::ParseLevelText(sText, "DATA:/LEVELS/VEGETATION.PLM", descs), 0);
        for (const GameServices::ActorDesc& desc : descs)
            m_built.push_back(ObjectFactory::GetInstance()->CreateActorFromDesc(desc));
    }
    GenericInstanceComponent* Plants(size_t uActor) const
    {
        // An index past the built actors throws instead of reading beyond the vector.
        return GetComponent<GenericInstanceComponent>(m_built.at(uActor));
    }
    // Starts the actors in the order they were built, which fixes the placement order the test
    // compares against. It may be called again on components that are already running.
    void StartAll()
    {
        for (Actor* pActor : m_built)
            for (const auto& pComponent : pActor->GetComponents())
                ASSERT_EQ(pComponent->Start(m_context), 0);
    }

    Game::GameContext m_context;
    std::vector<Actor*> m_built;
};

// Good values come first, effect 3 and two plants, followed by the values under test. Whatever is
// refused must leave the good value in place, so a damaged entry can be told from one that was
// taken.
std::string Level(const std::string& sPositions, const std::string& sEffect)
{
    return "<level name=\"V\"><actor name=\"Bushes\"><component type=\"GenericInstanceComponent\">"
           "<property name=\"Particle Effect\" value=\"3\"/>"
           "<property name=\"Positions\" value=\"1 2 3  4 5 6\"/>"
           "<property name=\"Particle Effect\" value=\"" +
           sEffect + "\"/><property name=\"Positions\" value=\"" + sPositions +
           "\"/></component></actor></level>";
}

} // namespace

TEST_F(GenericInstanceComponentTest, PlantsGoIntoOneSpawnerAtTheirActorsTransform)
{
    // a quarter turn about Z: local +X lies along world +Y, local +Y along world -X
    Build("<level name=\"V\">"
          "<actor name=\"Bushes\"><transform position=\"100 200 5\" rotation=\"0 0 0.70710678 0.70710678\"/>"
          "<component type=\"GenericInstanceComponent\"><property name=\"Particle Effect\" value=\"3\"/>"
          "<property name=\"Positions\" value=\"1 0 0.5  0 2 0.7\"/></component></actor>"
          "<actor name=\"Branches\"><component type=\"GenericInstanceComponent\">"
          "<property name=\"Particle Effect\" value=\"1\"/><property name=\"Positions\" value=\"-3 4 1\"/>"
          "</component></actor></level>");
    ASSERT_EQ(m_built.size(), 2u);
    EXPECT_EQ(GenericInstanceSpawner::GetInstance(), nullptr) << "nothing is planted before the level starts";
    StartAll();
    GenericInstanceSpawner* pSpawner = GenericInstanceSpawner::GetInstance();
    ASSERT_NE(pSpawner, nullptr);
    ASSERT_EQ(pSpawner->GetInstanceCount(), 3u) << "both types share the level's spawner";
    struct Expected {
        Math::Vector3 position;
        int iEffect;
    };
    // The first plant's local (1, 0, 0.5) turns to (0, 1, 0.5) and lands at (100, 201, 5.5); the
    // second's (0, 2, 0.7) turns to (-2, 0, 0.7) and lands at (98, 200, 5.7). The branches have no
    // transform and keep their listed position.
    const Expected kPlants[] = {{{100.f, 201.f, 5.5f}, 3}, {{98.f, 200.f, 5.7f}, 3}, {{-3.f, 4.f, 1.f}, 1}};
    Game::OrientedBox everywhere;
    // Reaches 10 km each way, and hidden plants are asked for as well, so the search returns all
    // the plants in placement order.
    everywhere.halfExtents = {1e4f, 1e4f, 1e4f};
    const std::vector<Game::GenericInstance*> plants = pSpawner->GetInstancesInOBB(everywhere, 1.f, false);
    ASSERT_EQ(plants.size(), std::size(kPlants));
    for (size_t i = 0; i < plants.size(); ++i) {
        SCOPED_TRACE(i);
        // The tolerance takes up the rounded quaternion in the text and the float steps at these
        // distances.
        EXPECT_NEAR(plants[i]->position.x, kPlants[i].position.x, 1e-4f);
        EXPECT_NEAR(plants[i]->position.y, kPlants[i].position.y, 1e-4f);
        EXPECT_NEAR(plants[i]->position.z, kPlants[i].position.z, 1e-4f);
        EXPECT_EQ(plants[i]->iParticleEffect, kPlants[i].iEffect);
        EXPECT_NE(plants[i]->uDisplay, 0) << "a plant stands until a car breaks it";
    }

    StartAll(); // started again: the same plants, not a second set
    EXPECT_EQ(pSpawner->GetInstanceCount(), 3u);

    // The spawner lives as long as one started component still uses it: the first Stop must leave
    // the same object in place, and the last one removes it.
    Plants(0)->Stop(m_context);
    EXPECT_EQ(GenericInstanceSpawner::GetInstance(), pSpawner) << "the branches still stand";
    Plants(1)->Stop(m_context);
    EXPECT_EQ(GenericInstanceSpawner::GetInstance(), nullptr) << "the level's vegetation is gone with its last type";
}

TEST_F(GenericInstanceComponentTest, ADamagedListOrKindIsLoggedAndChangesNothing)
{
    std::string sTooMany;
    // The loop runs up to and including kMaxInstances, so the list holds exactly one plant more
    // than allowed.
    for (size_t i = 0; i <= GenericInstanceComponent::kMaxInstances; ++i)
        sTooMany += "1 2 3 ";
    struct Case {
        const char* pName;
        std::string sPositions;
        std::string sEffect;
        bool bNotFinite; // refused by the level's reader with its file and line: the list keeps its value
    };
    // The cases with a damaged effect repeat the good position list, and those with a damaged list
    // repeat the good effect, so each case has a single fault.
    const Case kCases[] = {
        {"a position cut short", "1 2 3  4 5", "3", false},
        {"not a number", "1 2 nan", "3", true},
        {"an infinite coordinate", "1 inf 3", "3", true},
        {"a word in the list", "1 2 bush", "3", false},
        {"one plant too many", sTooMany, "3", false},
        {"an effect kind past the last", "1 2 3  4 5 6", "8", false},
        {"a negative effect kind", "1 2 3  4 5 6", "-1", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        // Made anew for each case, so that an error logged by an earlier one cannot satisfy the
        // checks.
        Core::LogCapture capture;
        Build(Level(c.sPositions, c.sEffect));
        ASSERT_FALSE(m_built.empty());
        if (c.bNotFinite) {
            // The line is 1 in each case because Level writes the whole text without a line break.
            EXPECT_TRUE(capture.Contains("DATA:/LEVELS/VEGETATION.PLM:1: value \"" + c.sPositions +
                                             "\" of property \"Positions\" on component GenericInstanceComponent of "
                                             "actor \"Bushes\" refused: not a finite number",
                                         Core::LOG_ERROR));
        }
        ASSERT_NE(m_built.back(), nullptr);
        // Earlier cases leave their actors in m_built, so the one just built is the last.
        GenericInstanceComponent* pPlants = Plants(m_built.size() - 1);
        ASSERT_NE(pPlants, nullptr);
        EXPECT_GE(capture.Count(Core::LOG_ERROR), 1u);
        // the values written before the damaged one stand
        EXPECT_EQ(pPlants->GetParticleEffect(), 3);
        // Six numbers are two plants, the count Start must then place. A list cut short at five
        // numbers is dropped whole; its first complete plant is not kept.
        EXPECT_EQ(pPlants->GetPositions(), (std::vector<float>{1.f, 2.f, 3.f, 4.f, 5.f, 6.f}));
        ASSERT_EQ(pPlants->Start(m_context), 0);
        EXPECT_EQ(pPlants->GetPlacedCount(), 2u);
        // Takes this case's plants away before the next case starts its own; the actor itself
        // stays in m_built until TearDown.
        pPlants->Stop(m_context);
    }
}
