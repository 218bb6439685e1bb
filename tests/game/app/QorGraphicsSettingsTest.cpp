/*
 * Starts a whole engine for each case and checks how the graphics settings read, find, apply and
 * save the player's choices. A test first sets the fixture's members (display modes, Lua patch,
 * user folder, preset folder), because Start() is where they are read; a change made afterwards
 * waits for the next Start(). Control then runs from configuration to user file to patch to
 * settings object, and the tests look at the renderer, the video device, the Lua globals, the log
 * and the written file. The engine lives in singletons, so they are reset around each test. A
 * pointer or reference taken from Start() lasts only until the next call.
 */
#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/app/QorConfigScript.h"
#include "game/app/QorGraphicsSettings.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/UserSettingsFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/EngineEvent.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/GraphicsConfig.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/render/PublicManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/VideoDevice.h"
#include "tests/support/HostileLuaFiles.h"
#include "tests/support/LuaGlobalsSnapshot.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;
using Brenmor::Core::LuaScript;
using Values = QorGraphicsSettings::Values;
namespace fs = std::filesystem;

namespace {

// Counts the settings-changed events it gets.
class SettingsChangedCounter : public GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(SettingsChangedCounter)
public:
    SettingsChangedCounter(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
    {
        RegisterCallback(GameServices::CALLBACK_EVENT);
    }
    bool OnEvent(const GameServices::Event& event) override
    {
        // The comparison adds 1 for the settings event and 0 for others, so unrelated events leave
        // the count alone.
        m_iCount += event == GameServices::Event::s_evPlatformSettingsChanged;
        return true;
    }
    int m_iCount = 0;
};

// Plain concatenation, so sName is relative to the graphics fixture folder and may itself hold
// subfolders, as "presets/tuning/GraphicPresets.cfg" does.
std::string Fixture(const std::string& sName) { return std::string(QOR_SOURCE_DIR) + "/tests/fixtures/graphics/" + sName; }

// Binary mode keeps line ends as they are on disk, which the before and after comparisons need. A
// file that cannot be opened reads as empty text, so a search in it fails instead of throwing.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The settings object goes first, while the singletons it was created on still exist. Start()
// repeats most of this list but leaves the object factory and the file system controller, which
// are cleared only here, between tests.
void ResetEngineState()
{
    QorGraphicsSettings::Destroy();
    LuaScript::ResetInstance();
    Renderer::ResetInstance();
    VideoDevice::ResetInstance();
    GameServices::PublicManager::Reset();
    GameServices::ObjectFactory::ResetInstance();
    Core::FileSystemController::ResetInstance();
}

// A run of the engine as far as the graphics settings care: the built-in configuration,
// the user's settings file, the preset folder.
class QorGraphicsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEngineState();
        // The running test's name is part of the folder, so different tests can run side by side
        // in separate processes without touching each other's files.
        m_folder = fs::temp_directory_path() /
                   (std::string("qor_graphics_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that stopped before TearDown left behind; an old UserSettings.cfg
        // would otherwise be read at start-up.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "user");
        m_sUserFolder = (m_folder / "user").string();
        m_sCommon = Fixture("presets");
    }
    void TearDown() override
    {
        m_pEngine.reset();
        ResetEngineState();
        // Last, once the engine and the singletons that were given paths in this folder are gone.
        fs::remove_all(m_folder);
    }

    // Starts the engine afresh (as a new run would) and creates the settings.
    QorGraphicsSettings* Start()
    {
        // Only the process-wide state is dropped here; the files in the user folder stay. That is
        // what lets a second Start() in one test stand for the player's next run.
        QorGraphicsSettings::Destroy();
        m_pEngine.reset();
        LuaScript::ResetInstance();
        Renderer::ResetInstance();
        VideoDevice::ResetInstance();
        GameServices::PublicManager::Reset();
        // The modes have to be in place before Create() below, which builds its list from them. An
        // empty m_modes keeps the video device's own list.
        if (!m_modes.empty())
            VideoDevice::GetInstance()->SetVideoModes(m_modes);
        m_pEngine = std::make_unique<Game::GameEngine>();
        Game::GameEngine::CoreInitDesc desc;
        desc.pUserFolder = m_sUserFolder.c_str();
        desc.pScriptText = QorGetConfigScript();
        EXPECT_EQ(m_pEngine->CreateCoreManagers(desc), 0);
        // Mounted before Create(), which reads the presets through COMMON:/.
        Core::FileSystemController::GetInstance()->Mount("COMMON:/", m_sCommon);
        // Runs after the built-in script, so a value in the user's file replaces the built-in one.
        Game::UserSettingsFile::RunAtStartUp(*m_pEngine);
        // The patch comes after the user's file and so overrides both earlier sources, yet before
        // Create(), which works out the preset indices from the configuration it finds.
        if (!m_sConfigPatch.empty()) {
            EXPECT_EQ(LuaScript::GetInstance()->DoString(m_sConfigPatch.c_str()), 0);
        }
        // 0 means a new instance was made; with one still alive the call would return 0x10000,
        // which is why Destroy() opens this method.
        EXPECT_EQ(QorGraphicsSettings::Create(), 0);
        return QorGraphicsSettings::s_pInstance;
    }
    // A preset folder of its own holding the text.
    void UsePresetText(const std::string& sText)
    {
        // Only the text is written here; it is read at the next Start(), through the m_sCommon set
        // below.
        fs::create_directories(m_folder / "common" / "tuning");
        std::ofstream(m_folder / "common" / "tuning" / "GraphicPresets.cfg") << sText;
        m_sCommon = (m_folder / "common").string();
    }
    // Built from m_sUserFolder and not from m_folder, so it follows a test that points the user
    // folder elsewhere.
    fs::path SettingsPath() const { return fs::path(m_sUserFolder) / "UserSettings.cfg"; }
    // Confirms the current values the way the display menu does.
    static void Confirm(QorGraphicsSettings& settings)
    {
        // The ASSERT checks in this helper return from the helper alone; the calling test records
        // the failure but carries on.
        uint8_t uResult = 0;
        ASSERT_EQ(settings.Apply(uResult, settings.GetCurrentValues(), false), 0);
        // Apply compares against the applied values but does not update them, and it leaves the
        // change pending. Accepting the choice is therefore the caller's job: copy the values,
        // clear the flag, then save.
        settings.GetAppliedValues() = settings.GetCurrentValues();
        settings.SetPending(false);
        ASSERT_EQ(settings.SaveUserSettings(true), 0);
    }

    fs::path m_folder;
    std::string m_sUserFolder;
    std::string m_sCommon;
    std::string m_sConfigPatch; // Lua run after the start-up configuration
    // Empty means the device's own modes; read by Start().
    std::vector<VideoMode> m_modes;
    std::unique_ptr<Game::GameEngine> m_pEngine;
};

} // namespace

QMU_IMPLEMENT_TYPE(SettingsChangedCounter, "GraphicsTestSettingsChangedCounter", Brenmor::GameServices::Component)

TEST_F(QorGraphicsSettingsTest, DisplayModesList32BitSizesOnceWithEveryRate)
{
    // Read from the last entry back: the 75 Hz and 800x600 entries are dropped as 16-bit,
    // 1920x1080 at 60 opens mode 0, 59 joins it, the second 60 is a duplicate, and 1280x720
    // becomes mode 1.
    m_modes = {{1280, 720, 60, 32}, {1920, 1080, 60, 32}, {1920, 1080, 59, 32}, {1920, 1080, 60, 32},
               {800, 600, 60, 16},  {1920, 1080, 75, 16}};
    QorGraphicsSettings* pSettings = Start();
    const std::vector<QorDisplayMode>& modes = pSettings->GetDisplayModes();
    ASSERT_EQ(modes.size(), 2u); // 800x600 exists only in 16 bits
    EXPECT_EQ(modes[0].iWidth, 1920);
    EXPECT_EQ(modes[0].sName, u"1920x1080");
    EXPECT_EQ(modes[0].refreshRates, (std::vector<int>{60, 59})); // 75 Hz is a 16-bit mode
    EXPECT_EQ(modes[1].sName, u"1280x720");

    struct Case {
        DisplaySettings display;
        int iMode;
        int iRate;
    };
    // The first two are exact finds: 59 Hz is the second rate of mode 0, and 1280x720 is mode 1.
    // The other two fall back to index 0: 75 Hz is not among the listed rates, and 640x480 is not
    // among the listed sizes.
    const Case cases[] = {{{1920, 1080, 59, 0, 1}, 0, 1}, {{1280, 720, 60, 1, 1}, 1, 0},
                          {{1920, 1080, 75, 2, 1}, 0, 0}, {{640, 480, 60, 1, 1}, 0, 0}};
    for (const Case& c : cases) {
        Renderer::GetInstance()->SetCurrentDisplay(c.display);
        // Set on the device as well as in the renderer's display, so the two agree on the window
        // mode.
        VideoDevice::GetInstance()->SetFullscreen(c.display.iWindowMode);
        // The result is 0 even for the size that is not in the list; the fallback does not count
        // as a failure.
        EXPECT_EQ(pSettings->FindCurrentVideoMode(), 0);
        EXPECT_EQ(pSettings->GetCurrentValues().iDisplayMode, c.iMode) << c.display.iWidth;
        EXPECT_EQ(pSettings->GetCurrentValues().iRefreshRate, c.iRate) << c.display.iRefreshRate;
        EXPECT_EQ(pSettings->GetCurrentValues().iWindowMode, c.display.iWindowMode);
    }
}

TEST_F(QorGraphicsSettingsTest, PresetEntriesTakeDefaultsAndOnlyTheExactNameIsAnisotropic)
{
    // Empty tables bring out the default of each field. In the filtering list the lower-case
    // 'anisotropic' must not be recognised, and the nil in the quality list leaves a gap before a
    // fourth entry.
    UsePresetText("GraphicsPresetShadow = { {} }\n"
                  "GraphicsPresetFiltering = { { TextureFilteringQualityHigh = 'anisotropic' }, {},\n"
                  "  { TextureFilteringQualityMedium = 'Anisotropic', MaxAnisoQualityHigh = 2.5 } }\n"
                  "GraphicsPresetScene = { {} }\n"
                  "GraphicsPreset = { {}, { SSAO = true }, nil, { FXAA = true } }\n");
    const QorGraphicsPresets& presets = Start()->GetPresets();
    ASSERT_EQ(presets.filtering.size(), 3u);
    // The misspelt case gives linear, not the field's default, which the empty second entry shows
    // to be anisotropic.
    EXPECT_EQ(presets.filtering[0].iFilterHigh, FILTER_LINEAR);
    EXPECT_EQ(presets.filtering[1], (QorFilteringPreset{FILTER_ANISOTROPIC, FILTER_LINEAR, 2, 2}));
    // The 2.5 comes out as the integer 2, the same number an absent key gives.
    EXPECT_EQ(presets.filtering[2], (QorFilteringPreset{FILTER_ANISOTROPIC, FILTER_ANISOTROPIC, 2, 2}));
    ASSERT_EQ(presets.shadow.size(), 1u);
    EXPECT_EQ(presets.shadow[0], (QorShadowPreset{true, 4, 1024, 4, 512, 4}));
    ASSERT_EQ(presets.scene.size(), 1u);
    const QorScenePreset& scene = presets.scene[0];
    EXPECT_EQ(scene.iCrowdMaxActors, 30);
    EXPECT_EQ(scene.iDensity, 0);
    EXPECT_FLOAT_EQ(scene.fGlobalDensity, 1.0f);
    EXPECT_FLOAT_EQ(scene.fLocalDensity, 1.0f);
    EXPECT_EQ(scene.iMaxGlobalInstancesPerChunk, -1);
    EXPECT_EQ(scene.iMaxLocalInstancesPerChunk, 255);
    EXPECT_FLOAT_EQ(scene.fTerrainLodCoef, 1.0f);
    // the list ends at the first missing index
    ASSERT_EQ(presets.quality.size(), 2u);
    EXPECT_FALSE(presets.quality[0].bSSAO);
    EXPECT_TRUE(presets.quality[1].bSSAO);
}

TEST_F(QorGraphicsSettingsTest, TheDefaultConfigurationFindsItsPresetsAndAPresetNeedsAllSevenValues)
{
    QorGraphicsSettings* pSettings = Start();
    // A reference to the live values, so later checks through v see what ApplyPreset changes.
    const Values& v = pSettings->GetCurrentValues();
    EXPECT_EQ(v.iShadow, 1);     // the built-in PC shadow keys
    EXPECT_EQ(v.iFiltering, 1);  // anisotropic high, linear medium, 2 samples
    EXPECT_EQ(v.iTerrain, 1);    // Renderer.PC says 1.0 over Renderer's 2.0
    EXPECT_EQ(v.iCrowd, 1);      // 30 spectators
    EXPECT_EQ(v.iVegetation, 2); // no Engine.GIS keys match: the last preset
    EXPECT_TRUE(v.bVSync);
    EXPECT_EQ(v.iWindowMode, 1);
    EXPECT_EQ(pSettings->GetAppliedValues(), v);
    // The seven values found above do not together equal one quality preset, so the choice counts
    // as custom.
    EXPECT_EQ(pSettings->GetPresetIndex(), 0);

    // Preset numbers start at 1, because 0 stands for custom; the indices inside the values start
    // at 0.
    pSettings->ApplyPreset(2);
    EXPECT_EQ(pSettings->GetPresetIndex(), 2);
    // A copy this time: comparing v with itself would prove nothing.
    const Values chosen = v;
    // Neither number names an entry of the three in the fixture, so both calls must leave the
    // values as they were.
    pSettings->ApplyPreset(0);
    pSettings->ApplyPreset(4); // past the list
    EXPECT_EQ(pSettings->GetCurrentValues(), chosen);
    // Preset 2 has SSAO on, so switching it off breaks the match.
    pSettings->GetCurrentValues().bSSAO = false;
    EXPECT_EQ(pSettings->GetPresetIndex(), 0);
    // The instance from Start() is still alive, and a second Create() reports that instead of
    // replacing it.
    EXPECT_EQ(QorGraphicsSettings::Create(), 0x10000);
}

// A preset number needs all seven quality values: any one of them changed alone makes the
// choice custom (0).
TEST_F(QorGraphicsSettingsTest, AnyOneQualityValueChangedMakesTheChoiceCustom)
{
    QorGraphicsSettings* pSettings = Start();
    struct Case {
        const char* pName;
        std::function<void(Values&)> change;
    };
    // The two switches are flipped and the five indices set to 99, past the end of the fixture's
    // lists, so each change differs from preset 2 whatever that preset holds.
    const Case cases[] = {
        {"FXAA", [](Values& v) { v.bFXAA = !v.bFXAA; }},
        {"SSAO", [](Values& v) { v.bSSAO = !v.bSSAO; }},
        {"shadow", [](Values& v) { v.iShadow = 99; }},
        {"filtering", [](Values& v) { v.iFiltering = 99; }},
        {"vegetation", [](Values& v) { v.iVegetation = 99; }},
        {"terrain", [](Values& v) { v.iTerrain = 99; }},
        {"crowd", [](Values& v) { v.iCrowd = 99; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Applied again for each case to undo the previous change; otherwise the differences would
        // add up and a value that is not compared could go unnoticed.
        pSettings->ApplyPreset(2);
        ASSERT_EQ(pSettings->GetPresetIndex(), 2);
        c.change(pSettings->GetCurrentValues());
        EXPECT_EQ(pSettings->GetPresetIndex(), 0);
    }
}

TEST_F(QorGraphicsSettingsTest, TerrainFollowsThePlatformKeyAndFallsBackToTheLastScenePreset)
{
    struct Case {
        const char* pPatch;
        int iTerrain;
    };
    // The fixture has three scene presets. 0.5 matches index 0, while 7.0 matches none and gives
    // the last, 2. The third case shows that the general key is read once the platform key is
    // gone: 1.5 matches nothing and gives 2, where the default of 1.0 would have given 1.
    const Case cases[] = {
        {"Engine.Renderer.PC.TerrainLodCoef = 7.0", 2},
        {"Engine.Renderer.PC.TerrainLodCoef = 0.5", 0},
        {"Engine.Renderer.PC.TerrainLodCoef = nil; Engine.Renderer.TerrainLodCoef = 1.5", 2},
        {"Engine.Renderer.PC.TerrainLodCoef = nil; Engine.Renderer.TerrainLodCoef = nil", 1}, // default 1.0
    };
    for (const Case& c : cases) {
        m_sConfigPatch = c.pPatch;
        EXPECT_EQ(Start()->GetCurrentValues().iTerrain, c.iTerrain) << c.pPatch;
    }
}

// The shadow and vegetation presets in use are found by all their configuration keys: the
// first preset that matches every one, else the last preset of the list.
TEST_F(QorGraphicsSettingsTest, ShadowAndVegetationPresetsNeedEveryKeyToMatch)
{
    // The fixture's first shadow preset, and its second scene preset's vegetation.
    const std::string sShadow0 = "Engine.Renderer.PC.EnableShadow = false; Engine.Renderer.PC.CascadeCount = 0; "
                                 "Engine.Renderer.PC.CascadeShadowMapSize = 512; Engine.Renderer.PC.ShadowCount = 0; "
                                 "Engine.Renderer.PC.SpotShadowMapSize = 256; Engine.Renderer.PC.ShadowQuality = 0; ";
    // Only these three keys decide the vegetation index; the scene preset's other values, such as
    // the terrain and crowd ones, are matched on their own.
    const std::string sVegetation1 =
        "Engine.GIS.Density = 1; Engine.GIS.LocalDensity = 0.5; Engine.GIS.MaxLocalInstancesPerChunk = 128; ";
    struct Case {
        const char* pOff; // one key set apart from the preset, after the preset's keys
        int iShadow;
        int iVegetation;
    };
    // With the presets' own keys the result is shadow 0 and vegetation 1. One shadow key out of
    // step drops the shadow to the last entry, 1, and leaves vegetation at 1; one vegetation key
    // out of step gives vegetation 2 and leaves shadow at 0. The two searches do not affect each
    // other.
    const Case cases[] = {
        {"", 0, 1},
        {"Engine.Renderer.PC.EnableShadow = true", 1, 1},
        {"Engine.Renderer.PC.CascadeCount = 5", 1, 1},
        {"Engine.Renderer.PC.CascadeShadowMapSize = 300", 1, 1},
        {"Engine.Renderer.PC.ShadowCount = 7", 1, 1},
        {"Engine.Renderer.PC.SpotShadowMapSize = 300", 1, 1},
        {"Engine.Renderer.PC.ShadowQuality = 7", 1, 1},
        {"Engine.GIS.Density = 7", 0, 2},
        {"Engine.GIS.LocalDensity = 0.75", 0, 2},
        {"Engine.GIS.MaxLocalInstancesPerChunk = 100", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.pOff ? c.pOff : "the presets' own keys");
        // Lua runs the assignments in order, so the one in pOff replaces the matching value set
        // just before it.
        m_sConfigPatch = sShadow0 + sVegetation1 + c.pOff;
        const Values& v = Start()->GetCurrentValues();
        EXPECT_EQ(v.iShadow, c.iShadow);
        EXPECT_EQ(v.iVegetation, c.iVegetation);
    }
}

TEST_F(QorGraphicsSettingsTest, ApplyResetsTheDisplayOnlyWhenItChangesOrIsForced)
{
    QorGraphicsSettings* pSettings = Start();
    Renderer* pRenderer = Renderer::GetInstance();
    DisplaySettings start = pRenderer->GetCurrentDisplay();
    // A sample count the test can recognise later, since the values passed to Apply have no field
    // for it.
    start.iMultiSampleCount = 4;
    pRenderer->SetCurrentDisplay(start);
    Values v = pSettings->GetAppliedValues();

    // Starts at a value that Apply is not expected to give, so a 0 afterwards shows that Apply
    // wrote it.
    uint8_t uResult = 9;
    pSettings->Apply(uResult, v, false);
    EXPECT_EQ(uResult, 0);
    EXPECT_EQ(pRenderer->GetDisplayResetCount(), 0);

    // Forced with nothing changed: the display is reset once to the very settings it had, sample
    // count included.
    pSettings->Apply(uResult, v, true);
    EXPECT_EQ(uResult, 1);
    EXPECT_EQ(pRenderer->GetDisplayResetCount(), 1);
    EXPECT_EQ(pRenderer->GetCurrentDisplay(), start);

    // The window mode is the certain change here; the indices pick the first listed mode and its
    // first rate, checked below.
    v.iDisplayMode = 0;
    v.iRefreshRate = 0;
    v.iWindowMode = 0;
    pSettings->Apply(uResult, v, false);
    EXPECT_EQ(uResult, 1);
    const QorDisplayMode& mode = pSettings->GetDisplayModes()[0];
    const DisplaySettings& now = pRenderer->GetCurrentDisplay();
    EXPECT_EQ(now.iWidth, mode.iWidth);
    EXPECT_EQ(now.iHeight, mode.iHeight);
    EXPECT_EQ(now.iRefreshRate, mode.refreshRates[0]);
    EXPECT_EQ(now.iWindowMode, 0);
    EXPECT_EQ(now.iMultiSampleCount, 4); // kept
    EXPECT_EQ(VideoDevice::GetInstance()->GetFullscreen(), 0);

    // an index past the lists names no mode: the display is kept
    v.iDisplayMode = 1000;
    // Even the force flag does not bring about a reset here. The count stays at 2: one forced
    // reset and one for the changed window mode.
    pSettings->Apply(uResult, v, true);
    EXPECT_EQ(uResult, 0);
    EXPECT_EQ(pRenderer->GetDisplayResetCount(), 2);
}

// Each display value alone resets the display; the vertical sync alone does so only under
// Direct3D 9.
TEST_F(QorGraphicsSettingsTest, EachDisplayValueAloneResetsTheDisplay)
{
    // This gives mode 0 as 1920x1080 with the rates 60 and 59, and mode 1 as 1280x720, so index 1
    // exists both for the mode and for the rate.
    m_modes = {{1280, 720, 60, 32}, {1920, 1080, 59, 32}, {1920, 1080, 60, 32}}; // listed from the last
    QorGraphicsSettings* pSettings = Start();
    ASSERT_EQ(pSettings->GetDisplayModes().size(), 2u);
    const Values applied = pSettings->GetAppliedValues();
    // The cases below pick index 1 as their change, which only works when the applied index is 0.
    ASSERT_EQ(applied.iDisplayMode, 0);
    ASSERT_EQ(applied.iRefreshRate, 0);
    struct Case {
        const char* pName;
        std::function<void(Values&)> change;
        int iDirectXVersion;
        uint8_t uResult;
    };
    // The second row shows that Direct3D 9 alone is no reason for a reset. The order of the rows
    // matters too: the vertical sync case follows one that left rate 1 on the display, and still
    // expects no reset, because Apply compares with the applied values and not with the last call.
    const Case cases[] = {
        {"nothing", [](Values&) {}, 11, 0},
        {"nothing under Direct3D 9", [](Values&) {}, 9, 0},
        {"window mode", [](Values& v) { v.iWindowMode = v.iWindowMode == 0 ? 1 : 0; }, 11, 1},
        {"display mode", [](Values& v) { v.iDisplayMode = 1; }, 11, 1},
        {"refresh rate", [](Values& v) { v.iRefreshRate = 1; }, 11, 1},
        {"vertical sync", [](Values& v) { v.bVSync = !v.bVSync; }, 11, 0},
        {"vertical sync under Direct3D 9", [](Values& v) { v.bVSync = !v.bVSync; }, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        VideoDevice::GetInstance()->SetDirectXVersion(c.iDirectXVersion);
        Values v = applied;
        c.change(v);
        // Counted per case, since the renderer is shared by the whole loop.
        const int iResetsBefore = Renderer::GetInstance()->GetDisplayResetCount();
        uint8_t uResult = 9;
        pSettings->Apply(uResult, v, false);
        EXPECT_EQ(uResult, c.uResult);
        // uResult doubles as the expected number of resets: 1 goes with exactly one, 0 with none.
        EXPECT_EQ(Renderer::GetInstance()->GetDisplayResetCount() - iResetsBefore, c.uResult);
        // The vertical sync reaches the device in each case, also where it does not reset the
        // display.
        EXPECT_EQ(VideoDevice::GetInstance()->GetVSync(), v.bVSync);
    }
}

TEST_F(QorGraphicsSettingsTest, ApplyHandsEveryChoiceToTheEngineWithoutWritingTheFile)
{
    // No preset sets the light count, so 40 must come through from the configuration to the shadow
    // map settings below.
    m_sConfigPatch = "Engine.Renderer.PC.LightCount = 40";
    QorGraphicsSettings* pSettings = Start();
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // The factory has to know the render components before it can create the heightmap by name.
    GameServices::RegisterRenderComponents(pFactory);
    GameServices::Actor* pTerrain = pFactory->CreateActor(StringId("Terrain"));
    GameServices::CreationDesc desc;
    auto* pHeightmap = static_cast<GameServices::HeightmapComponent*>(
        pFactory->CreateComponent(*pTerrain, StringId("HeightmapComponent"), desc));
    ASSERT_NE(pHeightmap, nullptr);
    // Created directly to keep the concrete pointer whose count is read later, and put on the same
    // actor as the heightmap.
    auto* pCounter = new SettingsChangedCounter(*pTerrain, desc);
    pTerrain->AddComponent(pCounter);

    // as the menu does: edit the current values and apply them
    pSettings->ApplyPreset(1);
    // Vertical sync is not part of a quality preset, so these two edits add to preset 1 without
    // being touched by it.
    pSettings->GetCurrentValues().bVSync = false;
    pSettings->GetCurrentValues().bSmartVSync = true;
    uint8_t uResult = 0;
    EXPECT_EQ(pSettings->Apply(uResult, pSettings->GetCurrentValues(), false), 0);

    EXPECT_FALSE(VideoDevice::GetInstance()->GetVSync());
    EXPECT_TRUE(VideoDevice::GetInstance()->IsSmartVSyncEnabled());
    Renderer* pRenderer = Renderer::GetInstance();
    DeferredRenderLoop* pLoop = pRenderer->GetCurrentRenderLoop()->AsDeferred();
    ASSERT_NE(pLoop, nullptr);
    EXPECT_FALSE(pLoop->GetFXAA()->IsEnabled());
    EXPECT_FALSE(pLoop->GetSSAO()->IsEnabled());
    // The 40 is the patched light count; 0, 256 and 0 come from the first shadow preset, the one
    // that preset 1 selects.
    const ShadowMapSettings shadowMaps{40, 0, 256, 0};
    EXPECT_EQ(pRenderer->GetShadowMapSettings(), shadowMaps);
    EXPECT_EQ(pLoop->GetDeferredLighting().GetShadowMaps(), shadowMaps);
    EXPECT_FALSE(pLoop->GetDeferredLighting().IsShadowEnabled());
    EXPECT_EQ(pLoop->GetCascadeShadowDesc(), (CascadeShadowDesc{false, 512, 0}));
    // Runs over the high and medium quality samplers with their variants, both ends included. With
    // linear filtering the anisotropy is 1.
    for (int iSampler = kSamplerHighQuality; iSampler <= kSamplerMediumQualityAlt; ++iSampler) {
        EXPECT_EQ(pRenderer->GetSamplerStateDesc(iSampler), (SamplerStateDesc{FILTER_LINEAR, FILTER_LINEAR, FILTER_LINEAR, 1}));
        EXPECT_EQ(pRenderer->GetSamplerStateRebuildCount(iSampler), 2); // start-up, then this apply
    }
    EXPECT_EQ(GameServices::PublicManager::GetMaxActors(), 10);
    // The heightmap existed before Apply, so the new coefficient has to reach components already
    // in the scene.
    EXPECT_FLOAT_EQ(pHeightmap->GetTerrainLodCoef(), 0.5f);
    // One event for the whole apply, not one for each changed value.
    EXPECT_EQ(pCounter->m_iCount, 1);
    EXPECT_TRUE(pSettings->IsPending());

    // the live configuration holds the choice (vegetation acts only through it); no file yet
    EXPECT_EQ(LuaScript::GetInstance()->DoString(
                  "assert(Engine.Renderer.FXAAActive == false and Engine.Device.PC.VSync == false)"
                  "assert(Engine.GIS.Density == 0 and Engine.GIS.LocalDensity == 0.25)"
                  "assert(Engine.GIS.MaxLocalInstancesPerChunk == 64 and Engine.Renderer.PC.PublicMaxActors == 10)"
                  "assert(Engine.Renderer.PC.LightCount == 40)"),
              0);
    EXPECT_FALSE(fs::exists(SettingsPath()));
}

TEST_F(QorGraphicsSettingsTest, SavingKeepsOtherEngineKeysAndTheUserSettingsTableAfterTheEngineAssignments)
{
    // Copied before Start(), because the file is read during start-up.
    fs::copy_file(Fixture("usersettings_kept_tables.cfg"), SettingsPath());
    QorGraphicsSettings* pSettings = Start();
    ASSERT_EQ(pSettings->SaveUserSettings(true), 0);
    const std::string sText = ReadAll(SettingsPath());
    // Each entry ends in a newline, so a longer number cannot pass: "= 30" would also be found in
    // "= 300". Fractional values are written with six decimals, and booleans and names as Lua
    // literals.
    const char* const lines[] = {"Engine.Device.PC.Width = 1280\n", "Engine.Device.PC.Height = 720\n",
                                 "Engine.Device.PC.RefreshRate = 60\n", "Engine.Device.PC.Fullscreen = 1\n",
                                 "Engine.Device.PC.VSync = true\n", "Engine.Device.PC.SmartVSync = false\n",
                                 "Engine.Renderer.FXAAActive = false\n", "Engine.Renderer.PC.EnableShadow = true\n",
                                 "Engine.Renderer.PC.ShadowCount = 4\n",
                                 "Engine.Renderer.PC.TextureFilteringQualityHigh = 'Anisotropic'\n",
                                 "Engine.Renderer.PC.TextureFilteringQualityMedium = 'Linear'\n",
                                 "Engine.Renderer.PC.MaxAnisoQualityHigh = 2\n",
                                 "Engine.Renderer.PC.PublicMaxActors = 30\n",
                                 "Engine.Renderer.PC.TerrainLodCoef = 1.000000\n", "Engine.GIS.Density = 2\n",
                                 "Engine.GIS.LocalDensity = 1.000000\n", "Engine.GIS.MaxLocalInstancesPerChunk = 255\n",
                                 "Engine.Input.CameraFramerate = 30\n"};
    for (const char* pLine : lines)
        EXPECT_NE(sText.find(pLine), std::string::npos) << pLine << " missing from:\n" << sText;
    const size_t uUser = sText.find("UserSettings = {");
    ASSERT_NE(uUser, std::string::npos) << sText;
    // rfind gives the last engine assignment in the file, so the table has to start after all of
    // them.
    EXPECT_GT(uUser, sText.rfind("Engine."));
    EXPECT_EQ(sText.find("Stray"), std::string::npos);
    EXPECT_EQ(LuaScript::GetInstance()->DoString("assert(UserSettings.PlayerName == 'Driver')"), 0);
}

TEST_F(QorGraphicsSettingsTest, TheFileSurvivesARewriteAndAPresetChange)
{
    // The key arrives inside a nested table and must come out as a dotted assignment of its own,
    // which the last check looks for.
    std::ofstream(SettingsPath()) << "Engine = { Input = { CameraFramerate = 50 } }\n";
    QorGraphicsSettings* pSettings = Start();
    pSettings->ApplyPreset(3);
    pSettings->GetCurrentValues().iDisplayMode = 1;
    pSettings->GetCurrentValues().iWindowMode = 0;
    Confirm(*pSettings);
    // A copy, because the next Start() destroys the object the values live in.
    const Values first = pSettings->GetCurrentValues();

    pSettings = Start(); // the next run reads back what was written
    EXPECT_EQ(pSettings->GetCurrentValues(), first);
    EXPECT_EQ(pSettings->GetPresetIndex(), 3);

    // A second round over a file the settings wrote themselves: the values of preset 3 must be
    // fully replaced, or the next start would find a custom mixture.
    pSettings->ApplyPreset(1);
    Confirm(*pSettings);
    const Values second = pSettings->GetCurrentValues();
    pSettings = Start();
    EXPECT_EQ(pSettings->GetCurrentValues(), second);
    EXPECT_EQ(pSettings->GetPresetIndex(), 1);
    EXPECT_EQ(LuaScript::GetInstance()->DoString("assert(Engine.Input.CameraFramerate == 50)"), 0);
    EXPECT_NE(ReadAll(SettingsPath()).find("Engine.Input.CameraFramerate = 50\n"), std::string::npos);
}

TEST_F(QorGraphicsSettingsTest, AHostileSettingsFileIsNeitherRunNorRewritten)
{
    for (const char* pName : {"usersettings_os_execute.cfg", "usersettings_endless_loop.cfg"}) {
        SCOPED_TRACE(pName);
        // copy_file throws when the target exists, and the second round would find the first
        // round's file there.
        fs::remove(SettingsPath());
        fs::copy_file(Fixture(pName), SettingsPath());
        QorGraphicsSettings* pSettings = Start();
        // Makes the current values differ from the configuration, so a save that went ahead would
        // show up in the snapshot comparison.
        pSettings->ApplyPreset(1);
        // Taken after the preset change and just before the save, so a difference can only come
        // from SaveUserSettings.
        const std::string sLive = TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"});
        const std::string sFile = ReadAll(SettingsPath());
        Core::LogCapture log;
        // A file that cannot be parsed stops the save before either side is changed: the live
        // tables and the file both stay as they were.
        EXPECT_EQ(pSettings->SaveUserSettings(true), 0x10000);
        EXPECT_TRUE(log.Contains("does not parse; the settings were not saved", Core::LOG_ERROR));
        EXPECT_EQ(TestSupport::LuaGlobalsSnapshot({"Engine", "UserSettings"}), sLive);
        EXPECT_EQ(ReadAll(SettingsPath()), sFile);
    }
    EXPECT_FALSE(fs::exists("/tmp/qor_user_settings_pwned"));
}

TEST_F(QorGraphicsSettingsTest, AFailedWriteIsReportedToTheCaller)
{
    // a user "folder" that is a plain file: nothing can be created below it, even as root
    m_sUserFolder = (m_folder / "not_a_folder").string();
    std::ofstream(m_sUserFolder) << "x";
    QorGraphicsSettings* pSettings = Start();
    Core::LogCapture log;
    // The same code as for a file that does not parse; the log message tells the two apart.
    EXPECT_EQ(pSettings->SaveUserSettings(true), 0x10000);
    EXPECT_TRUE(log.Contains("Cannot write the user settings file", Core::LOG_ERROR));
    EXPECT_EQ(pSettings->SaveUserSettings(false), 0); // the live configuration still takes it
}

TEST_F(QorGraphicsSettingsTest, WithoutThePresetFileTheListsAreEmptyAndEveryIndexIsZero)
{
    // This folder holds only "user", so the mount works but the presets path leads nowhere.
    m_sCommon = m_folder.string(); // no tuning folder here
    QorGraphicsSettings* pSettings = Start();
    const QorGraphicsPresets& presets = pSettings->GetPresets();
    EXPECT_TRUE(presets.quality.empty() && presets.shadow.empty() && presets.filtering.empty() && presets.scene.empty());
    const Values& v = pSettings->GetCurrentValues();
    // With empty lists there is no last entry to fall back to, and the index is 0. That 0 names no
    // entry, so code that uses an index has to check it against the list size first.
    EXPECT_EQ(v.iShadow + v.iFiltering + v.iVegetation + v.iTerrain + v.iCrowd, 0);
    EXPECT_EQ(pSettings->GetPresetIndex(), 0);
    const Values before = v;
    pSettings->ApplyPreset(1);
    EXPECT_EQ(pSettings->GetCurrentValues(), before);

    // nothing to index: the engine keeps its shadows, samplers and crowd
    const SamplerStateDesc sampler = Renderer::GetInstance()->GetSamplerStateDesc(kSamplerHighQuality);
    uint8_t uResult = 0;
    EXPECT_EQ(pSettings->Apply(uResult, before, false), 0);
    EXPECT_EQ(Renderer::GetInstance()->GetSamplerStateDesc(kSamplerHighQuality), sampler);
    // The crowd limit from start-up remains, since there is no scene preset to replace it.
    EXPECT_EQ(GameServices::PublicManager::GetMaxActors(), 30);
}

// The presets file runs once, in the sandbox, where os does not exist: a file that calls it
// leaves every list empty (logged), one that calls it only when it finds os gives the presets
// it declares; no shell command runs either way.
TEST_F(QorGraphicsSettingsTest, APresetsFileReachingForTheHostRunsNothing)
{
    // The normal presets are the base of each variant, so a variant that still runs to its end
    // must give the fixture's three quality and three scene presets.
    const std::string sPresets = ReadAll(Fixture("presets/tuning/GraphicPresets.cfg"));
    using H = TestSupport::HostileLuaFiles;
    const struct {
        const char* pWhat;
        std::string (H::*variant)(const std::string&) const;
        size_t uQuality; // quality presets read
    } cases[] = {
        {"calling os", &H::Direct, 0},
        {"calling os when found", &H::Guarded, 3},
        {"looping when os is found", &H::GuardedLoop, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // A new object for each case, used both to build the text and to check the marker.
        H files;
        UsePresetText((files.*c.variant)(sPresets));
        // Begins before Start(), since the presets are read, and a refusal logged, during
        // creation.
        Core::LogCapture log;
        const QorGraphicsPresets& presets = Start()->GetPresets();
        EXPECT_FALSE(files.MarkerExists());
        EXPECT_EQ(presets.quality.size(), c.uQuality);
        EXPECT_EQ(presets.scene.size(), c.uQuality);
        // Compares two truth values: the message must be there when no presets were read and must
        // be absent when they were.
        EXPECT_EQ(log.Contains("Graphics presets file COMMON:/Tuning/GraphicPresets.cfg is not used", Core::LOG_ERROR),
                  c.uQuality == 0);
        // The names a presets file declares stay out of the game's own Lua state, even when the
        // file was accepted.
        EXPECT_TRUE(LuaScript::GetInstance()->GetLuaState()->GetGlobal("GraphicsPreset").IsNil());
    }
}

TEST_F(QorGraphicsSettingsTest, TheShippedPresetsLoad)
{
    m_sCommon = std::string(QOR_SOURCE_DIR) + "/data/common";
    const QorGraphicsPresets& presets = Start()->GetPresets();
    EXPECT_EQ(presets.quality.size(), 4u);
    for (const QorQualityPreset& p : presets.quality) {
        // A quality preset stores indices into the other lists, so each must be below the size of
        // its list. Vegetation, terrain and crowd all point into the scene list, while shadow and
        // filtering have lists of their own.
        EXPECT_LT(p.iShadowQuality, static_cast<int>(presets.shadow.size()));
        EXPECT_LT(p.iFiltering, static_cast<int>(presets.filtering.size()));
        EXPECT_LT(p.iVegetationDensity, static_cast<int>(presets.scene.size()));
        EXPECT_LT(p.iTerrainQuality, static_cast<int>(presets.scene.size()));
        EXPECT_LT(p.iCrowdDensity, static_cast<int>(presets.scene.size()));
    }
}
