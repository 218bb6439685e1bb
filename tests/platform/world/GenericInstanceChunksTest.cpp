// The vegetation sorted by place: the chunk of a position on the 128 x 128 grid (off the grid:
// the nearest edge chunk), each chunk's instances grouped by type in the order the types first
// appear there, types with and without a model, the 16-bit scale; and a level's tree type with
// its model height and scale, where damaged values are logged and change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/GenericInstanceComponent.h"
#include "platform/world/GenericInstanceSpawner.h"

using namespace Brenmor;
using Game::GenericInstanceSpawner;
using GameServices::Actor;
using GameServices::GenericInstanceComponent;
using GameServices::ObjectFactory;

namespace {

// A NaN makes ordered comparisons false, so a range check that only rejects "too low" or "too
// high" lets it through. The tests below pass it as a position, a grid origin, a model height and
// a scale, and each time expect a defined result.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each position is turned into a column and a row, each held to 0..127. For the world's centre, (0
// + 8192) / 128 = 64 both ways, giving 64 * 128 + 64 = 8256; at -0.5 m the quotient is 63.996,
// which must drop to 63. The two axes are held separately: (-9000, 0) takes column 0 but keeps row
// 64.
TEST(GenericInstanceChunksTest, APositionsChunkOnTheGrid)
{
    GenericInstanceSpawner spawner;
    struct Case {
        const char* pWhat;
        Math::Vector3 position;
        int iChunk;
    };
    // the default grid: -8192..8192 m, chunks of 128 m, index = row (y) * 128 + column (x)
    const Case cases[] = {
        {"the lowest corner", {-8192.f, -8192.f, 0.f}, 0},
        {"one chunk along x", {-8064.f, -8192.f, 0.f}, 1},
        {"one chunk along y", {-8192.f, -8064.f, 0.f}, 128},
        {"the world's centre", {0.f, 0.f, 300.f}, 64 * 128 + 64},
        {"just below the centre", {-0.5f, -0.5f, 0.f}, 63 * 128 + 63},
        {"the highest corner", {8191.f, 8191.f, 0.f}, 16383},
        {"past the highest corner", {9000.f, 20000.f, 0.f}, 16383},
        {"before the lowest corner", {-9000.f, 0.f, 0.f}, 64 * 128},
        {"not a number", {kNaN, kNaN, 0.f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        EXPECT_EQ(spawner.GetInstanceChunkIndex(c.position), c.iChunk);
    }
    // With 10 m chunks from the origin, x = 25 falls in column 2 and y = 31 in row 3, so the index
    // is 386.
    spawner.SetChunkGrid(0.f, 0.f, 10.f);
    EXPECT_EQ(spawner.GetInstanceChunkIndex({25.f, 31.f, 0.f}), 3 * 128 + 2);
    spawner.SetChunkGrid(0.f, 0.f, 0.f); // refused: the grid stays
    // The size of 5 m is valid here and only the origin is damaged. Had the size alone been taken
    // over, the same position would land in row 6, column 5, index 773, so the check below also
    // shows that a refused call changes no part of the grid.
    spawner.SetChunkGrid(kNaN, 0.f, 5.f);
    EXPECT_EQ(spawner.GetInstanceChunkIndex({25.f, 31.f, 0.f}), 3 * 128 + 2);
}

// Covers the type table first, then the grouping inside a chunk, and last the values AddInstance
// stores. The steps build on one spawner, so the counts checked later depend on the instances
// placed before them.
TEST(GenericInstanceChunksTest, AChunkListsItsInstancesGroupedByType)
{
    GenericInstanceSpawner spawner;
    spawner.SetChunkGrid(0.f, 0.f, 100.f);
    const uint16_t uPine = spawner.AddType(20.f);
    const uint16_t uBush = spawner.AddType(0.f);
    // A damaged height does not stop the type from being registered: it gets an index like the
    // others and simply has no model.
    const uint16_t uBroken = spawner.AddType(kNaN);
    ASSERT_NE(spawner.GetGenericInstanceType(uPine), nullptr);
    EXPECT_TRUE(spawner.GetGenericInstanceType(uPine)->bHasModel);
    EXPECT_FLOAT_EQ(spawner.GetGenericInstanceType(uPine)->fModelHeight, 20.f);
    EXPECT_FALSE(spawner.GetGenericInstanceType(uBush)->bHasModel);
    EXPECT_FALSE(spawner.GetGenericInstanceType(uBroken)->bHasModel);
    // Type 0 exists without any AddType call; it is what instances placed without a type, or with
    // an unknown one, belong to.
    EXPECT_FALSE(spawner.GetGenericInstanceType(0)->bHasModel) << "plain plants";
    EXPECT_EQ(spawner.GetGenericInstanceType(99), nullptr);

    // chunk 0 gets bush, pine, bush, pine, pine; chunk 1 a pine; chunk 128 a plain plant
    spawner.AddInstance({10.f, 10.f, 0.f}, 3, uBush, 1.f);
    spawner.AddInstance({20.f, 10.f, 0.f}, 0, uPine, 2.f);
    spawner.AddInstance({30.f, 10.f, 0.f}, 3, uBush, 1.f);
    spawner.AddInstance({150.f, 10.f, 0.f}, 0, uPine, 1.f);
    spawner.AddInstance({40.f, 10.f, 0.f}, 0, uPine, 1.f);
    spawner.AddInstance({50.f, 10.f, 0.f}, 0, uPine, 1.f);
    spawner.AddInstance({10.f, 150.f, 0.f}, 3);

    // This reference is read only before the next AddInstance. The check after the later planting
    // calls GetChunkGroups again, because adding an instance changes the groups.
    const std::vector<GenericInstanceSpawner::ChunkGroup>& groups = spawner.GetChunkGroups(0);
    ASSERT_EQ(groups.size(), 2u);
    // The bush group leads because a bush was placed in this chunk first, although the pine type
    // was registered earlier.
    EXPECT_EQ(groups[0].uType, uBush);
    EXPECT_EQ(groups[0].uCount, 2);
    EXPECT_EQ(groups[1].uType, uPine);
    EXPECT_EQ(groups[1].uCount, 3);
    const float afX[] = {10.f, 30.f, 20.f, 40.f, 50.f}; // group after group, placement order inside
    for (size_t i = 0; i < std::size(afX); ++i) {
        SCOPED_TRACE(i);
        // The second argument counts through the whole chunk, not within one group. With two
        // bushes in front, index 2 is the first pine, at x = 20, even though it was placed before
        // the second bush at x = 30.
        const Game::GenericInstance* pInstance = spawner.GetChunkInstance(0, i);
        ASSERT_NE(pInstance, nullptr);
        EXPECT_FLOAT_EQ(pInstance->position.x, afX[i]);
    }
    // Five instances lie in chunk 0, so 4 is the last valid index and 5 must give null.
    EXPECT_EQ(spawner.GetChunkInstance(0, 5), nullptr);
    ASSERT_EQ(spawner.GetChunkGroups(1).size(), 1u);
    EXPECT_EQ(spawner.GetChunkGroups(1)[0].uCount, 1);
    ASSERT_EQ(spawner.GetChunkGroups(128).size(), 1u);
    EXPECT_EQ(spawner.GetChunkGroups(128)[0].uType, 0);
    // Three ways to get an empty list: a valid chunk where nothing was placed, a negative index,
    // and 16384 = 128 * 128, the first index past the grid.
    EXPECT_TRUE(spawner.GetChunkGroups(2).empty());
    EXPECT_TRUE(spawner.GetChunkGroups(-1).empty());
    EXPECT_TRUE(spawner.GetChunkGroups(16384).empty());

    // added later: the chunks follow
    spawner.AddInstance({60.f, 10.f, 0.f}, 0, uBush, 1.f);
    EXPECT_EQ(spawner.GetChunkGroups(0)[0].uCount, 3);

    // the scale in 16 bits, 65535 standing for 50
    struct Scale {
        float fScale;
        uint16_t uExpected;
    };
    // The stored value is fScale * 65535 / 50, rounded to nearest: 1 gives 1310.7 and so 1311, and
    // 25 gives 32767.5 and so 32768, where cutting off would give 1310 and 32767. Scales outside
    // 0..50 are held to the ends and NaN becomes 0, since converting such a float straight to 16
    // bits is undefined.
    const Scale scales[] = {{50.f, 65535}, {1.f, 1311}, {25.f, 32768}, {0.f, 0}, {80.f, 65535}, {-2.f, 0}, {kNaN, 0}};
    for (const Scale& s : scales) {
        SCOPED_TRACE(s.fScale);
        EXPECT_EQ(spawner.AddInstance({0.f, 0.f, 0.f}, 0, uPine, s.fScale).uScale, s.uExpected);
    }
    EXPECT_EQ(spawner.AddInstance({0.f, 0.f, 0.f}, 0, 777, 1.f).uType, 0) << "an unknown type is a plain plant";

    Math::Vector3 flat;
    // Placed at height 3, the instance fills in its x and y, while z comes out as 0 with 0 passed
    // as second argument.
    spawner.AddInstance({1.f, 2.f, 3.f}, 0).FillPosition(flat, 0.f);
    EXPECT_EQ(flat, Math::Vector3(1.f, 2.f, 0.f));
}

// Builds actors from level text through the global object factory. The test runs TearDown and
// SetUp by hand between its cases, so both have to work repeatedly on the same fixture object.
class GenericInstanceTreeTypeTest : public ::testing::Test {
protected:
    // The factory is a singleton shared by the tests of the process, so it is reset before
    // registering. Without the registration the component name in the level text could not be
    // turned into a component.
    void SetUp() override
    {
        ObjectFactory::ResetInstance();
        GameServices::RegisterComponent<GenericInstanceComponent>(ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        // Components are stopped while the factory that made their actors still stands; stopping
        // also takes their trees out of the level's spawner, which would otherwise outlive the
        // case.
        for (Actor* pActor : m_built)
            for (const auto& pComponent : pActor->GetComponents())
                pComponent->Stop(m_context);
        ObjectFactory::ResetInstance();
    }
    // A failed ASSERT in here leaves only this helper, not the test that called it, which is why
    // the test checks the size of m_built afterwards.
    void Build(const std::string& sText)
    {
        std::vector<GameServices::ActorDesc> descs;
        ASSERT_EQ(Game::LevelFile::ParseLevelText(sText, "DATA:/LEVELS/TREES.PLM", descs), 0);
        for (const GameServices::ActorDesc& desc : descs)
            m_built.push_back(ObjectFactory::GetInstance()->CreateActorFromDesc(desc));
    }

    Game::GameContext m_context;
    std::vector<Actor*> m_built;
};

// Writes each property twice, first a good value (12 and 1.5) and then the one under test. A
// refused second value therefore shows as 12 or 1.5, while an accepted one replaces it.
std::string TreeLevel(const std::string& sHeight, const std::string& sScale)
{
    return "<level name=\"T\"><actor name=\"Pines\"><component type=\"GenericInstanceComponent\">"
           "<property name=\"Model Height\" value=\"12\"/><property name=\"Scale\" value=\"1.5\"/>"
           "<property name=\"Model Height\" value=\"" +
           sHeight + "\"/><property name=\"Scale\" value=\"" + sScale +
           "\"/><property name=\"Positions\" value=\"10 20 0  30 40 0\"/></component></actor></level>";
}

TEST_F(GenericInstanceTreeTypeTest, ALevelsTreesCarryTheirModelHeightAndScale)
{
    struct Case {
        const char* pWhat;
        std::string sHeight;
        std::string sScale;
        float fHeight; // what the type keeps
        float fScale;
        bool bNotFinite; // refused by the level's reader: the property keeps its value, the actor stays
    };
    // Each property is judged alone: a bad height leaves 12 but the scale of 2 beside it is still
    // taken. A height of 0 is valid and means no model, unlike -3, which is refused.
    const Case cases[] = {
        {"good values", "18", "2", 18.f, 2.f, false},
        {"no model", "0", "1", 0.f, 1.f, false},
        {"a negative height", "-3", "2", 12.f, 2.f, false},
        {"a height past 200 m", "250", "2", 12.f, 2.f, false},
        {"a height not a number", "nan", "2", 12.f, 2.f, true},
        {"an infinite scale", "18", "inf", 18.f, 1.5f, true},
        {"a scale past 50", "18", "51", 18.f, 1.5f, false},
        {"a negative scale", "18", "-1", 18.f, 1.5f, false},
        {"a word for the scale", "18", "tall", 18.f, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TearDown();
        // Cleared after TearDown has stopped these actors, so that neither the next case nor the
        // closing TearDown goes through their pointers again.
        m_built.clear();
        SetUp();
        // Has to exist before Build, since the refusal is logged while the level is being read.
        Core::LogCapture capture;
        Build(TreeLevel(c.sHeight, c.sScale));
        ASSERT_EQ(m_built.size(), 1u);
        if (c.bNotFinite) {
            EXPECT_TRUE(capture.Contains("refused: not a finite number", Core::LOG_ERROR));
        }
        ASSERT_NE(m_built[0], nullptr);
        const GenericInstanceComponent* pTrees = GetComponent<GenericInstanceComponent>(m_built[0]);
        ASSERT_NE(pTrees, nullptr);
        EXPECT_FLOAT_EQ(pTrees->GetModelHeight(), c.fHeight);
        EXPECT_FLOAT_EQ(pTrees->GetScale(), c.fScale);
        // The trees enter the spawner only on Start, so the spawner is looked up after this loop.
        for (const auto& pComponent : m_built[0]->GetComponents())
            ASSERT_EQ(pComponent->Start(m_context), 0);
        const GenericInstanceSpawner* pSpawner = GenericInstanceSpawner::GetInstance();
        ASSERT_NE(pSpawner, nullptr);
        // The actor has no transform, so its trees stand at the listed positions. On the default
        // grid both (10, 20) and (30, 40) give column 64 and row 64.
        const int iChunk = pSpawner->GetInstanceChunkIndex({10.f, 20.f, 0.f});
        ASSERT_EQ(pSpawner->GetChunkGroups(iChunk).size(), 1u);
        const GenericInstanceSpawner::ChunkGroup group = pSpawner->GetChunkGroups(iChunk)[0];
        EXPECT_EQ(group.uCount, 2) << "both trees share the 128 m chunk";
        const Game::GenericInstanceType* pType = pSpawner->GetGenericInstanceType(group.uType);
        ASSERT_NE(pType, nullptr);
        EXPECT_EQ(pType->bHasModel, c.fHeight > 0.f);
        EXPECT_FLOAT_EQ(pType->fModelHeight, c.fHeight);
        // The allowed error is one step of the 16-bit scale, about 0.00076. For example 1.5 is
        // stored as 1966, which reads back as 1.49996.
        EXPECT_NEAR(pSpawner->GetChunkInstance(iChunk, 0)->uScale * 50.f / 65535.f, c.fScale, 50.f / 65535.f);
    }
}

} // namespace
