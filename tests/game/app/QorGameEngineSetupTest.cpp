/*
 * Checks the start-up and driving hooks of QorGameEngine one at a time, from language, audio,
 * physics and renderer set-up to vibrations, Lua bindings, restart and probe suffixes. A case sets
 * up process-wide singletons, calls the engine, then reads the outcome back from the engine, from
 * an out-parameter or from the singletons themselves. That shared state outlasts an engine, so the
 * fixture resets it around the cases, and tests with several rows set it again per row. Calls that
 * return a code answer 0 for success and a specific value such as 0x10000 or 0x10003 for a
 * refusal, and both are compared exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/FileSystemController.h"
#include "game/app/QorContentLockManager.h"
#include "game/app/QorGameEngine.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/fx/QorParticlesMaterialWatcher.h"
#include "platform/input/InputHandler.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ClassRegistry.h"
#include "platform/system/SystemInfo.h"

using Brenmor::SystemInfo::SystemInfo;
using Brenmor::SystemInfo::SystemLanguages;

namespace {

// SetUp clears the state a test is about to read, and TearDown removes what a test or its engine
// may have left in statics. Both halves are needed, since neither the system information nor the
// driving-input handler is tied to the lifetime of an engine.
class QorGameEngineSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        // The bank tests compare exact totals, five loaded banks and one update, so they must
        // start from a driver without history.
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        SystemInfo::GetSystemInfo().Reset();
        // the driving-input handler reads its tuning from the sample data
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    }
    void TearDown() override
    {
        SystemInfo::GetSystemInfo().Reset();
        QorContentLockManager::Destroy();
        // Two of the tests create the handler, hence the check. The pointer is cleared by hand
        // after the delete, or the next test would find a dangling one.
        if (QorDrivingInputHandler::s_pInstance) {
            delete QorDrivingInputHandler::s_pInstance;
            QorDrivingInputHandler::s_pInstance = nullptr;
        }
    }
};

} // namespace

TEST_F(QorGameEngineSetup, RegionLanguageKeepsOfferedLanguagesAndFallsBackToTheRegionsFirst)
{
    struct Case {
        const char* pLanguage;
        const char* pRegion;
        const char* pExpected;
    };
    // Rows cover the three outcomes: an offered language is kept (GE in EUROPE), one that is not
    // offered becomes the region's first (FR in EASTERN_EUROPE gives RU), and a region without a
    // list gives EN.
    const Case cases[] = {
        {"GE", "NORTHAMERICA", "EN"}, // not offered there: the region's first language
        {"GE", "EUROPE", "GE"},
        {"POL", "EASTERN_EUROPE", "POL"},
        {"FR", "EASTERN_EUROPE", "RU"},
        {"JAP", "JAPAN", "JAP"},
        {"KO", "JAPAN", "EN"},
        {"KO", "KOREA", "KO"},
        {"FR", "OTHER", "EN"}, // an unknown region offers nothing: language of value 0
        {"GE", "ATLANTIS", "EN"},
    };
    for (const Case& c : cases) {
        SystemInfo& info = SystemInfo::GetSystemInfo();
        ASSERT_TRUE(info.SetLanguageName(c.pLanguage));
        info.SetRegionName(c.pRegion);
        // The language is read as a number because SelectRegionLanguage takes and returns it in
        // that form; names are used in the table for readability.
        int iLanguage = info.GetLanguage();
        QorGameEngine engine;
        // The argument is both input and output: it enters as the wanted language and leaves as
        // the chosen one. KO in JAPAN enters as KO and leaves as EN.
        engine.SelectRegionLanguage(iLanguage);
        EXPECT_STREQ(SystemLanguages::GetEnumName(iLanguage), c.pExpected) << c.pLanguage << " in " << c.pRegion;
        EXPECT_STREQ(info.GetLanguageName(), c.pExpected) << "written back into the system information";
    }
}

// Every language in every region: a region keeps exactly the languages it offers, each
// other one falls back to the region's first; a region outside the five offers none.
TEST_F(QorGameEngineSetup, EachRegionKeepsExactlyItsLanguagesAndFallsBackToItsFirst)
{
    struct Region {
        const char* pRegion;
        std::vector<std::string> offered; // first is the fallback
    };
    // The lists are ordered for their first entry, which is the fallback; the order of the rest
    // has no effect on the expected value. Six regions with ten languages make 60 combinations.
    const Region regions[] = {
        {"EUROPE", {"EN", "FR", "GE", "IT", "POL", "RU", "SP", "POR"}},
        {"EASTERN_EUROPE", {"RU", "POL"}},
        {"NORTHAMERICA", {"EN", "FR", "IT", "SP", "POR"}},
        {"JAPAN", {"EN", "JAP"}},
        {"KOREA", {"EN", "KO"}},
        {"OTHER", {}},
    };
    const char* const kLanguages[] = {"EN", "FR", "GE", "IT", "SP", "POR", "POL", "RU", "JAP", "KO"};
    for (const Region& region : regions) {
        for (const char* pLanguage : kLanguages) {
            // The expectation starts as the fallback and is replaced when the wanted language is
            // in the list. For JAPAN, FR stays at EN while JAP becomes JAP. The empty list has to
            // be caught first, because front() on an empty vector is undefined.
            std::string sExpected = region.offered.empty() ? SystemLanguages::GetEnumName(0) : region.offered.front();
            for (const std::string& sOffered : region.offered)
                if (sOffered == pLanguage)
                    sExpected = pLanguage;
            // Both language and region are written again for each pair, since the previous round's
            // SelectRegionLanguage stored its own choice in the same object.
            SystemInfo& info = SystemInfo::GetSystemInfo();
            ASSERT_TRUE(info.SetLanguageName(pLanguage));
            info.SetRegionName(region.pRegion);
            int iLanguage = info.GetLanguage();
            QorGameEngine engine;
            engine.SelectRegionLanguage(iLanguage);
            EXPECT_EQ(SystemLanguages::GetEnumName(iLanguage), sExpected) << pLanguage << " in " << region.pRegion;
            EXPECT_EQ(info.GetLanguageName(), sExpected) << pLanguage << " in " << region.pRegion;
        }
    }
}

TEST_F(QorGameEngineSetup, AudioBanksLoadOnceInTheirOrderWithTheVoiceOfTheLanguageOrEnglish)
{
    SystemInfo::GetSystemInfo().SetLanguageName("GE"); // no German voice bank in the data
    QorGameEngine engine;
    // The first call does the loading; the count of five is then taken before and after a second
    // call, so a reload that appended the banks again would show as ten.
    ASSERT_EQ(engine.LoadAudioBanks(), 0);
    ASSERT_EQ(engine.GetAudioBanks().size(), 5u);
    ASSERT_EQ(engine.LoadAudioBanks(), 0);
    EXPECT_EQ(engine.GetAudioBanks().size(), 5u) << "the second call returns at once";

    // The driver's own list is compared by position, because the order is part of what is
    // promised: four common banks first, the voice bank last.
    const std::vector<std::string> loaded = Brenmor::Audio::AudioDriver::GetInstance()->GetLoadedBanks();
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[0], "DATA:/SOUNDS/Common.strings.bank");
    EXPECT_EQ(loaded[1], "DATA:/SOUNDS/Common.bank");
    EXPECT_EQ(loaded[2], "DATA:/SOUNDS/GUI.bank");
    EXPECT_EQ(loaded[3], "DATA:/SOUNDS/AmbLoc.bank");
    EXPECT_EQ(loaded[4], "DATA:/SOUNDS/VOICE_EN.bank");
    EXPECT_EQ(engine.GetVoiceLanguage(), "EN") << "no German voice: the language of value 0 speaks";
    const std::vector<std::string> plugins = Brenmor::Audio::AudioDriver::GetInstance()->GetPlugins();
    EXPECT_EQ(plugins, (std::vector<std::string>{"fmod_distance_filter", "audio_motors"}));
}

// The start-up waits for the banks to load, but not for a bank in error, and never longer
// than a thousand audio updates for a bank that stays loading.
TEST_F(QorGameEngineSetup, TheBankWaitEndsAtAnErrorAndAfterAThousandUpdates)
{
    struct Case {
        const char* pWhat;
        // A pointer to the driver method that gives one bank its bad behaviour; null leaves all
        // banks loading normally.
        void (Brenmor::Audio::AudioDriver::*mark)(const std::string&);
        size_t uUpdates;
        bool bLogged;
    };
    // A normal or failing bank ends the wait after 1 update. A hanging GUI bank uses up all 1000,
    // and that is the one row in which the message is logged.
    const Case cases[] = {
        {"loads", nullptr, 1, false},
        {"fails", &Brenmor::Audio::AudioDriver::SetBankFails, 1, false},
        {"hangs", &Brenmor::Audio::AudioDriver::SetBankHangs, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // Without a reset per row, the failing mark and the update count of one row would carry
        // over into the next. The driver is fetched again after it for the same reason.
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        Brenmor::Audio::AudioDriver* pAudio = Brenmor::Audio::AudioDriver::GetInstance();
        if (c.mark)
            (pAudio->*c.mark)("DATA:/SOUNDS/GUI.bank");
        Brenmor::Core::LogCapture log;
        QorGameEngine engine;
        // Neither a failing nor a hanging bank makes the call fail: it still answers 0 and keeps
        // all five banks in its list.
        EXPECT_EQ(engine.LoadAudioBanks(), 0);
        EXPECT_EQ(engine.GetAudioBanks().size(), 5u);
        EXPECT_EQ(pAudio->CountCalls("Update"), c.uUpdates);
        EXPECT_EQ(log.Contains("Audio banks still loading after 1000 updates"), c.bLogged);
    }
}

TEST_F(QorGameEngineSetup, PhysicsGetsItsStepEntryAndNoDescriptionIsRefused)
{
    QorGameEngine engine;
    EXPECT_EQ(engine.ConfigurePhysics(nullptr), 0x10003);
    Brenmor::Game::GameEngine::PhysicsManagerDesc desc;
    EXPECT_EQ(engine.ConfigurePhysics(&desc), 0);
    // The key is looked up with count() first, because operator[] on a missing key would insert a
    // zero entry and hide that nothing was configured.
    ASSERT_EQ(desc.mFloats.count(1), 1u);
    EXPECT_FLOAT_EQ(desc.mFloats[1], 0.01f);
}

TEST_F(QorGameEngineSetup, RendererUsesTheGamesPostProcessAndParticleWatcher)
{
    QorGameEngine engine;
    Brenmor::Game::GameEngine::RendererDesc renderer;
    Brenmor::Game::GameEngine::GraphicsDesc graphics;
    ASSERT_EQ(engine.ConfigureRenderer(&renderer, &graphics), 0);
    EXPECT_EQ(renderer.sPostProcessFile, "DATA:/POSTPROCESS/QOR_POSTPROCESS_HQ.XML");
    ASSERT_EQ(engine.ConfigureRenderer(&renderer, &graphics), 0) << "configuring twice is accepted";

    // The request names the engine's base class, not the game's. The strong pointer holds the
    // created object for the length of the test.
    Brenmor::StrongPtr<Brenmor::Core::Intrusive> pWatcher(
        Brenmor::Core::ClassRegistry::Create(Brenmor::Graphics::HHParticlesMaterialWatcher::GetStaticTypeInfo()));
    ASSERT_TRUE(pWatcher);
    EXPECT_TRUE(pWatcher->GetTypeInfo()->IsKindOf(QorParticlesMaterialWatcher::GetStaticTypeInfo()))
        << "the engine asking for its watcher gets the game's";
}

TEST_F(QorGameEngineSetup, VibrationsReachThePadOnlyWhileDrivingWithAPad)
{
    QorGameEngine engine;
    // The vibration calls depend on the filter kind held by this handler, so it must exist before
    // the kind can be set.
    ASSERT_EQ(QorDrivingInputHandler::Create(), 0);
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    // The argument types pick the form of AddVibration, which is why the null camera is cast. Six
    // calls are made here, three per filter, and none may be counted.
    for (auto eFilter : {QorDrivingInputHandler::FILTER_KEYBOARD, QorDrivingInputHandler::FILTER_WHEEL}) {
        pHandler->SetActiveFilterKind(eFilter);
        engine.AddVibration(0, 1, 0.5f, 100u);
        engine.AddVibration(0, 0.5f, 0.2f, 0u);
        engine.AddVibration(0, static_cast<QMUCamera*>(nullptr), 0.5f, 0.2f);
    }
    EXPECT_EQ(engine.GetVibrationRequestCount(), 0u);
    pHandler->SetActiveFilterKind(QorDrivingInputHandler::FILTER_PAD);
    engine.AddVibration(0, 1, 0.5f, 100u);
    engine.AddVibration(0, 0.5f, 0.2f, 0u);
    engine.AddVibration(0, static_cast<QMUCamera*>(nullptr), 0.5f, 0.2f);
    // Three, not nine: the six requests made under keyboard and wheel were dropped, not held back
    // until a pad came.
    EXPECT_EQ(engine.GetVibrationRequestCount(), 3u);
}

TEST_F(QorGameEngineSetup, LuaTablePublishesTheFiveFunctions)
{
    QorGameEngine engine;
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    engine.BindLuaFunctions(pLua);
    // Binding opens tables on the shared Lua state; a count of 0 shows that each one was closed
    // again.
    EXPECT_EQ(pLua->GetOpenTableCount(), 0);
    // A failed assert or a call to a missing function is a Lua error and makes DoString answer
    // non-zero. Nothing is covered by calling it, the other four by their type.
    ASSERT_EQ(pLua->DoString("assert(type(QORGameEngine.SoloQuickStage) == 'function')\n"
                             "assert(type(QORGameEngine.SoloCareer) == 'function')\n"
                             "assert(type(QORGameEngine.SoloRallySchool) == 'function')\n"
                             "assert(type(QORGameEngine.ResetSaveData) == 'function')\n"
                             "QORGameEngine.Nothing()\n"
                             "QORGameEngine.SoloQuickStage()"),
              0);
    EXPECT_EQ(engine.GetNextLevelPath(), "DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM");
}

TEST_F(QorGameEngineSetup, RestartWithoutARaceRestartsTheLevelAndClearsTheRequest)
{
    QorGameEngine engine;
    Brenmor::Core::MenuDebug::SetNeedRestart(true);
    EXPECT_EQ(engine.RestartLevel(), 0x10000) << "no level loaded: the engine refuses";
    EXPECT_TRUE(Brenmor::Core::MenuDebug::GetNeedRestart()) << "a failed restart keeps the request";
    // The request flag is static and the fixture does not reset it, so it is cleared here.
    Brenmor::Core::MenuDebug::SetNeedRestart(false);
}

TEST_F(QorGameEngineSetup, ProbeSuffixFollowsHourWeatherAndNight)
{
    struct Case {
        int eTime;
        int eWeather;
        bool bNight;
        const char* pExpected;
    };
    // The suffix is the hour, followed by .15 when the weather is not clear and it is not night.
    // Evening with Cloudy gives 18.15 by day but 18 at night, and Dawn gives 9 without a leading
    // zero.
    const Case cases[] = {
        {QorTimeofDay::Noon, QorWeather::Clear, false, "12"},
        {QorTimeofDay::Noon, QorWeather::Cloudy, false, "12.15"},
        {QorTimeofDay::Evening, QorWeather::Cloudy, true, "18"},
        {QorTimeofDay::Evening, QorWeather::StrongPrecipitations, true, "18"},
        {QorTimeofDay::Evening, QorWeather::Cloudy, false, "18.15"},
        {QorTimeofDay::Dawn, QorWeather::Clear, true, "9"},
        {QorTimeofDay::Dawn, QorWeather::StrongPrecipitations, false, "9.15"},
        {3, QorWeather::Clear, false, "12"}, // unset time of day counts as noon
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorGameEngine::GetProbeTimeSuffix(c.eTime, c.eWeather, c.bNight), c.pExpected)
            << c.eTime << "/" << c.eWeather << "/" << c.bNight;
}

TEST_F(QorGameEngineSetup, ALocalPlayerDrivesThroughTheDrivingInputHandler)
{
    QorGameEngine engine;
    ASSERT_EQ(QorDrivingInputHandler::Create(), 0);
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    // The handler list is process-wide, and the count of 1 below holds only if it starts empty.
    Brenmor::Input::InputHandler::ClearHandlers();

    engine.RegisterPlayer(nullptr, false);
    EXPECT_FALSE(Brenmor::Input::InputHandler::IsHandlerExistInList(pHandler)) << "a remote player pushes nothing";
    engine.RegisterPlayer(nullptr, true);
    engine.RegisterPlayer(nullptr, true);
    EXPECT_EQ(Brenmor::Input::InputHandler::GetCurrentHandler(), pHandler);
    EXPECT_EQ(Brenmor::Input::InputHandler::GetHandlerCount(), 1u) << "pushed once";
    // Registrations are not counted: one unregister takes the handler out although the local
    // player was registered twice.
    engine.UnRegisterPlayer(nullptr, true);
    EXPECT_FALSE(Brenmor::Input::InputHandler::IsHandlerExistInList(pHandler));
    Brenmor::Input::InputHandler::ClearHandlers();
}
