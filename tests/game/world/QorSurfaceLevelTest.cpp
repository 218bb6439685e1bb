// The level's surface settings: read from the level file, their defaults, the global
// pointer and the material flag of the off-road ground.
#include "game/world/QorSurfaceLevel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/QorComponentRegistration.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/ComponentLuaState.h"

using namespace Brenmor;

namespace {

// Tests the surface settings component through the static pointer it publishes, s_pInstance. A
// fresh object factory and a Lua state surround each test; Build turns level text into actors, and
// the tests then read the component back through the pointer instead of searching the actors for
// it. The last test makes components by hand, to control which is made second and which is
// destroyed first.
class QorSurfaceLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the stage places the sample car's prefab from the data tree
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_lua.emplace();
        // The game's components are registered with the new instance, so the reset has to come
        // first; registrations made before it would go with the old factory.
        GameServices::ObjectFactory::ResetInstance();
        QorRegisterComponents(GameServices::ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the factory goes while the Lua state still exists, so components
        // being torn down can still reach it.
        GameServices::ObjectFactory::ResetInstance();
        m_lua.reset();
    }

    // Builds the named actors of a level text (every top-level actor for none) and answers
    // how many were built.
    static int Build(const std::string& sText, const char* pOnly = nullptr)
    {
        std::vector<GameServices::ActorDesc> level;
        // The ASSERT_ macros return without a value and cannot be used in a function returning
        // int, so a parse error is recorded here and the build goes on with whatever was parsed.
        EXPECT_EQ(Game::LevelFile::ParseLevelText(sText, "test.plm", level), 0);
        int iBuilt = 0;
        auto build = [&](const GameServices::ActorDesc& desc) {
            EXPECT_NE(GameServices::ObjectFactory::GetInstance()->CreateActorFromDesc(desc, nullptr), nullptr);
            // Counts attempts: an actor that could not be created fails the expectation above but
            // is still counted.
            ++iBuilt;
        };
        for (const GameServices::ActorDesc& top : level) {
            if (!pOnly) {
                build(top);
                continue;
            }
            // Only direct children of a top-level actor are compared with the name, not the
            // top-level actors themselves nor deeper ones. Two children of the same name are both
            // built and give 2.
            for (const GameServices::ActorDesc& child : top.children)
                if (std::string(child.name.c_str()) == pOnly)
                    build(child);
        }
        return iBuilt;
    }
    static std::string ReadText(const std::string& sPath)
    {
        // A file that cannot be opened gives an empty string, not an error.
        std::ifstream in(sPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void ExpectColor(const Math::Color& c, float r, float g, float b, float a)
    {
        EXPECT_FLOAT_EQ(c.r, r);
        EXPECT_FLOAT_EQ(c.g, g);
        EXPECT_FLOAT_EQ(c.b, b);
        EXPECT_FLOAT_EQ(c.a, a);
    }

    // Optional so that TearDown can end the Lua state at a chosen point, after the factory reset.
    std::optional<TestSupport::ComponentLuaStateScope> m_lua;
};

TEST_F(QorSurfaceLevelTest, OnlyDirtyingOffRoadGroundHasAMaterialFlag)
{
    struct Case {
        int iSurface;
        uint32_t uFlag;
    };
    // Each flag is a single bit: gravel 1 << 23, mud 1 << 19, deep snow 1 << 25. Wet gravel and
    // plain snow have none, unlike their near namesakes.
    const Case kCases[] = {
        {QorSurfaceTypes::TARMAC, 0},           {QorSurfaceTypes::GRAVEL, 0x800000u},
        {QorSurfaceTypes::WETGRAVEL, 0},        {QorSurfaceTypes::MUD, 0x80000u},
        {QorSurfaceTypes::GRASS, 0},            {QorSurfaceTypes::SAND, 0},
        {QorSurfaceTypes::SNOW, 0},             {QorSurfaceTypes::DEEPSNOW, 0x2000000u},
        {QorSurfaceTypes::ICE, 0},              {QorSurfaceTypes::WATER, 0},
    };
    ASSERT_EQ(Build("<level name=\"L\"><actor name=\"S\"><component type=\"QorSurfaceLevel\"/></actor></level>"), 1);
    QorSurfaceLevel* pLevel = QorSurfaceLevel::s_pInstance;
    ASSERT_NE(pLevel, nullptr);
    for (const Case& c : kCases) {
        // One component takes all the surfaces in turn, so a flag must replace the one before: wet
        // gravel has to read 0 straight after gravel's 0x800000.
        pLevel->SetOffRoadSurface(QorSurfaceTypes(c.iSurface));
        EXPECT_EQ(pLevel->GetSurfaceMaterialFlag(), c.uFlag) << QorSurfaceTypes(c.iSurface).GetName();
    }
}

TEST_F(QorSurfaceLevelTest, TheSampleStageDeclaresGrassOffRoadAndItsLook)
{
    // Made before the parse and the build, so that it catches messages from both.
    Core::LogCapture log;
    const std::string sText = ReadText(std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/fi_stage01.plm");
    ASSERT_EQ(Build(sText, "SurfaceSettings"), 1);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
    EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);
    const QorSurfaceLevel* pLevel = QorSurfaceLevel::s_pInstance;
    ASSERT_NE(pLevel, nullptr);
    // Grass and the two colours differ from the component's defaults, so they show that the file's
    // values were read.
    EXPECT_EQ(pLevel->GetOffRoadSurface().GetIntValue(), QorSurfaceTypes::GRASS);
    ExpectColor(pLevel->m_grassColor, 0.33f, 0.45f, 0.2f, 1.f);
    EXPECT_FLOAT_EQ(pLevel->m_fMaxCoatDirtTime, 60.f);
    ExpectColor(pLevel->m_smokeFxColor, 0.62f, 0.52f, 0.4f, 1.f);
    EXPECT_FLOAT_EQ(pLevel->m_fSmokeDensity, 1.f);
}

TEST_F(QorSurfaceLevelTest, AComponentWithoutPropertiesHasTheDefaults)
{
    ASSERT_EQ(Build("<level name=\"L\"><actor name=\"S\"><component type=\"QorSurfaceLevel\"/></actor></level>"), 1);
    const QorSurfaceLevel* pLevel = QorSurfaceLevel::s_pInstance;
    ASSERT_NE(pLevel, nullptr);
    EXPECT_EQ(pLevel->GetOffRoadSurface().GetIntValue(), QorSurfaceTypes::TARMAC);
    ExpectColor(pLevel->m_grassColor, 0.f, 1.f, 0.f, 1.f);
    EXPECT_FLOAT_EQ(pLevel->m_fMaxCoatDirtTime, 60.f);
    ExpectColor(pLevel->m_smokeFxColor, 0.8f, 0.5f, 0.3f, 1.f);
    EXPECT_FLOAT_EQ(pLevel->m_fSmokeDensity, 1.f);
}

TEST_F(QorSurfaceLevelTest, ALevelWithoutItHasNoneAndTheLastOfTwoIsTheLevels)
{
    ASSERT_EQ(Build("<level name=\"L\"><actor name=\"Plain\"/></level>"), 1);
    EXPECT_EQ(QorSurfaceLevel::s_pInstance, nullptr);

    // Round 0 destroys the first component, which the pointer no longer names; round 1 destroys
    // the second, which it does.
    for (int iDestroyed = 0; iDestroyed < 2; ++iDestroyed) {
        SCOPED_TRACE(iDestroyed);
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::Actor* apActors[2] = {pFactory->CreateActor(StringId("A")), pFactory->CreateActor(StringId("B"))};
        GameServices::CreationDesc desc;
        QorSurfaceLevel* apLevels[2] = {};
        for (int i = 0; i < 2; ++i) {
            apLevels[i] = new QorSurfaceLevel(*apActors[i], desc);
            apActors[i]->AddComponent(apLevels[i]);
        }
        EXPECT_EQ(QorSurfaceLevel::s_pInstance, apLevels[1]);
        pFactory->DestroyActor(apActors[iDestroyed]);
        // In round 0 the second component is still alive here, yet the pointer is null:
        // destruction clears it without checking whose it is, and does not fall back to the
        // survivor.
        EXPECT_EQ(QorSurfaceLevel::s_pInstance, nullptr) << "either one takes the level's settings with it";
        pFactory->DestroyActor(apActors[1 - iDestroyed]);
        EXPECT_EQ(QorSurfaceLevel::s_pInstance, nullptr);
    }
}

} // namespace
