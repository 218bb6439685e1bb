/*
 * Checks that display, sampler, actor-limit and event settings reach the engine's singletons and
 * come back as expected. Settings travel from a Lua text run by LuaScript through
 * ConfigureGraphicsFromScript into Renderer, VideoDevice and PublicManager, where the tests read
 * them. A display change takes two steps, a request and then an apply. Because this state is
 * shared by the whole process, the fixture resets it before and after each test, and a test that
 * configures repeatedly also resets between its passes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/lua/LuaPlatformReaders.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/EngineEvent.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/GraphicsConfig.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;
using Brenmor::Core::LuaScript;

namespace {

// Counts the engine events it gets; handles only the settings change.
class SettingsListener : public GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(SettingsListener)
public:
    SettingsListener(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
    {
        RegisterCallback(GameServices::CALLBACK_EVENT);
    }
    bool OnEvent(const GameServices::Event& event) override
    {
        // Counted before the comparison, so an event this listener declines still adds to the
        // total; the return value alone tells handled from declined.
        ++m_iEvents;
        return event == GameServices::Event::s_evPlatformSettingsChanged;
    }
    int m_iEvents = 0;
};

class GraphicsStandIns : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Static and free of test state, so a test body can also call it: SetUp runs once per test,
    // not once per pass of a loop inside it.
    static void Reset()
    {
        LuaScript::ResetInstance();
        Renderer::ResetInstance();
        VideoDevice::ResetInstance();
        GameServices::PublicManager::Reset();
        GameServices::ObjectFactory::ResetInstance();
    }
};

} // namespace

QMU_IMPLEMENT_TYPE(SettingsListener, "GraphicsTestSettingsListener", Brenmor::GameServices::Component)

TEST_F(GraphicsStandIns, ADisplayChangeTakesEffectOnlyWhenApplied)
{
    Renderer* pRenderer = Renderer::GetInstance();
    EXPECT_FALSE(pRenderer->ApplyDisplayChange()); // nothing asked: no reset
    DisplaySettings wanted{1280, 720, 75, 0, 4};
    pRenderer->RequestDisplayChange(wanted);
    // The request is only held: the width stays 1920, not 1280, until ApplyDisplayChange makes the
    // wanted settings current and counts one reset.
    EXPECT_EQ(pRenderer->GetCurrentDisplay().iWidth, 1920);
    EXPECT_TRUE(pRenderer->ApplyDisplayChange());
    EXPECT_EQ(pRenderer->GetCurrentDisplay(), wanted);
    EXPECT_EQ(VideoDevice::GetInstance()->GetFullscreen(), 0);
    EXPECT_EQ(pRenderer->GetDisplayResetCount(), 1);
    EXPECT_FALSE(pRenderer->HasPendingDisplayChange());

    // The count is one past the last valid index, so the set is refused; the -1 on the next line
    // tries the other end, where the getter answers 0.
    EXPECT_FALSE(pRenderer->SetSamplerStateDesc(Renderer::kSamplerStateCount, SamplerStateDesc{}));
    EXPECT_EQ(pRenderer->GetSamplerStateRebuildCount(-1), 0);
}

TEST_F(GraphicsStandIns, StartUpConfigurationReadsThePlatformTablesOverTheCommonKeys)
{
    LuaScript* pLua = LuaScript::GetInstance();
    // Width stands in both tables, so PC's 1600 must beat 640. VSync stands only in the common
    // table and must still arrive, as false. The high filtering quality is Linear in common and
    // Anisotropic under PC, which decides the filter checks below.
    ASSERT_EQ(pLua->DoString("Engine = { Device = { Width = 640, VSync = false,"
                             "  PC = { Width = 1600, Height = 900, RefreshRate = 75, Fullscreen = 2, SmartVSync = true } },"
                             "  Renderer = { TextureFilteringQualityHigh = 'Linear',"
                             "  PC = { TextureFilteringQualityHigh = 'Anisotropic', MaxAnisoQualityHigh = 8,"
                             "         TextureFilteringQualityMedium = 'anisotropic', PublicMaxActors = 12 } } }"),
              0);
    ConfigureGraphicsFromScript();
    const DisplaySettings& display = Renderer::GetInstance()->GetCurrentDisplay();
    EXPECT_EQ(display.iWidth, 1600);
    EXPECT_EQ(display.iHeight, 900);
    EXPECT_EQ(display.iRefreshRate, 75);
    EXPECT_EQ(display.iWindowMode, 2);
    const VideoDevice* pDevice = VideoDevice::GetInstance();
    EXPECT_EQ(pDevice->GetFullscreen(), 2);
    EXPECT_FALSE(pDevice->GetVSync());
    EXPECT_TRUE(pDevice->IsSmartVSyncEnabled());
    // The one high-quality setting feeds two sampler slots, so both must carry the filter and the
    // limit of 8.
    for (int iSampler : {kSamplerHighQuality, kSamplerHighQualityAlt}) {
        EXPECT_EQ(Renderer::GetInstance()->GetSamplerStateDesc(iSampler).iMinFilter, FILTER_ANISOTROPIC);
        EXPECT_EQ(Renderer::GetInstance()->GetSamplerStateDesc(iSampler).iMaxAnisotropy, 8);
    }
    // the quality name must be spelled exactly to mean anisotropic
    EXPECT_EQ(Renderer::GetInstance()->GetSamplerStateDesc(kSamplerMediumQuality).iMipFilter, FILTER_LINEAR);
    EXPECT_EQ(GameServices::PublicManager::GetMaxActors(), 12);
}

TEST_F(GraphicsStandIns, TheFullScreenValueIsABooleanOrANumberAndThePlatformsWins)
{
    struct Case {
        const char* pDevice;
        int iWindowMode;
    };
    // The third row matters most: PC's 0 beats a common true, so a zero or false in the platform
    // table is a value, not a missing key. Booleans become 0 or 1, while the number 2 passes
    // through unchanged.
    const Case cases[] = {{"PC = { Fullscreen = false }", 0},
                          {"Fullscreen = 2, PC = { Fullscreen = true }", 1},
                          {"Fullscreen = true, PC = { Fullscreen = 0 }", 0},
                          {"Fullscreen = 2", 2}};
    for (const Case& c : cases) {
        // Without this, the tables and window mode of the previous row would still be in the
        // singletons when the next row is configured.
        Reset();
        ASSERT_EQ(LuaScript::GetInstance()->DoString((std::string("Engine = { Device = { ") + c.pDevice + " } }").c_str()), 0);
        ConfigureGraphicsFromScript();
        EXPECT_EQ(VideoDevice::GetInstance()->GetFullscreen(), c.iWindowMode) << c.pDevice;
    }
}

TEST_F(GraphicsStandIns, PlatformReadersLeaveTheTargetWhenNeitherTableHasTheKey)
{
    LuaScript* pLua = LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("T = { A = 1, B = 2, PC = { B = 3, C = 'x' } }"), 0);
    // The readers work on the table that is open, so T stays open around them; the count of 0 at
    // the end shows that nothing was left open.
    ASSERT_TRUE(pLua->OpenTable("T"));
    // C and D start at values other than 0, so a target left alone can be told from one
    // overwritten with a zero.
    int iA = 0, iB = 0, iC = 7, iD = 9;
    EXPECT_TRUE(Core::ReadPlatformInt(*pLua, "A", iA));
    EXPECT_TRUE(Core::ReadPlatformInt(*pLua, "B", iB));
    EXPECT_FALSE(Core::ReadPlatformInt(*pLua, "C", iC)); // a string is not a number
    EXPECT_FALSE(Core::ReadPlatformInt(*pLua, "D", iD));
    pLua->CloseTable();
    EXPECT_EQ(iA, 1);
    EXPECT_EQ(iB, 3);
    EXPECT_EQ(iC, 7);
    EXPECT_EQ(iD, 9);
    EXPECT_EQ(pLua->GetOpenTableCount(), 0);
}

TEST_F(GraphicsStandIns, TheDefaultAdapterOffersBothColourDepths)
{
    const std::vector<VideoMode>& modes = VideoDevice::GetInstance()->GetVideoModes(0);
    ASSERT_FALSE(modes.empty());
    EXPECT_TRUE(VideoDevice::GetInstance()->GetVideoModes(1).empty());
    // Any mode that is not 32 bit lands in i16. The list is known not to be empty, so equal totals
    // mean that both groups occur.
    int i16 = 0, i32 = 0;
    for (const VideoMode& mode : modes)
        (mode.iColorDepth == 32 ? i32 : i16)++;
    EXPECT_EQ(i16, i32);
}

TEST_F(GraphicsStandIns, TheSettingsEventReachesSubscribersThroughTheFactory)
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // Comes before CreateComponent, which asks for the heightmap class by its registered name.
    GameServices::RegisterRenderComponents(pFactory);
    GameServices::Actor* pActor = pFactory->CreateActor(StringId("Terrain"));
    GameServices::CreationDesc desc;
    auto* pHeightmap = static_cast<GameServices::HeightmapComponent*>(
        pFactory->CreateComponent(*pActor, StringId("HeightmapComponent"), desc));
    ASSERT_NE(pHeightmap, nullptr);
    EXPECT_EQ(GetComponent<GameServices::HeightmapComponent>(pActor), pHeightmap);
    EXPECT_FLOAT_EQ(pHeightmap->GetTerrainLodCoef(), 1.0f);

    auto* pListener = new SettingsListener(*pActor, desc);
    pActor->AddComponent(pListener);
    // The result counts handling, not delivery: the settings event gives 1 and the other gives 0,
    // yet the listener's own counter ends at 2 because both reached it.
    EXPECT_EQ(GameServices::SendEventImmediate(GameServices::Event::s_evPlatformSettingsChanged), 1);
    EXPECT_EQ(GameServices::SendEventImmediate(GameServices::Event{StringId("Other")}), 0);
    EXPECT_EQ(pListener->m_iEvents, 2);
}
