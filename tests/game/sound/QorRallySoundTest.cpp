// The stage's ambience: the bank and event the race's weather and hour choose, the distant
// cars on every stage, both fixed at the ambience actor once their banks have loaded; a stop
// that never hangs on a bank that does not load; the car sound's trees reverb limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/app/QorGameEngine.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRace.h"
#include "game/race/data/RallyData.h"
#include "game/sound/QorRallySound.h"
#include "game/vehicle/QorTreeReverb.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/MakeRaceManager.h"

using Brenmor::Audio::AudioDriver;

namespace {

// The full path the driver receives. The property holds the bare name "AmbFinland"; the folder and
// the ".bank" ending are added when the bank is loaded.
constexpr const char* kLevelBank = "DATA:/SOUNDS/AmbFinland.bank";
constexpr const char* kLevelEvent = "FX/Ambiences/Finland/Forest";
constexpr const char* kNightBank = "DATA:/SOUNDS/AmbNight.bank";
constexpr const char* kRainBank = "DATA:/SOUNDS/AmbRain.bank";
// No property names this bank or its event; the component brings them in itself, next to whatever
// the level asks for.
constexpr const char* kFarCarsBank = "DATA:/SOUNDS/AmbFarCars.bank";
constexpr const char* kFarCars = "FX/Ambiences/FarCars";

// Provides a race manager on sample data with a current race, so the component sees a stage and
// not the menus. A test picks the stage with Select, places the component with MakeAmbience, then
// steps Start, the driver's Update and Manage by hand: Start requests the banks, Update completes
// the loads, Manage starts the sounds.
class QorRallySoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        AudioDriver::ResetInstance(true);
        // only what the sample banks describe exists, as on a real sound system
        Audio().SetUnknownEventsExist(false);
        m_pRaces = TestSupport::MakeRaceManager();
        m_pRaceActor = std::make_unique<QorTest::ActorScope>("StageRace");
        m_pRace = QorTest::AddComponent<QorRace>(**m_pRaceActor);
        // Having a current race is what makes weather and hour count; without one the choice falls
        // back to the level's own ambience.
        m_pRaces->SetCurrentRace(m_pRace);
    }
    void TearDown() override
    {
        // The manager lets go of the race before the actor that carries it is destroyed, so it is
        // not left pointing at a dead component. The static pointer is cleared too, so the next
        // test does not see this manager.
        m_pRaces->SetCurrentRace(nullptr);
        m_pRaceActor.reset();
        m_pRaces = nullptr;
        QorRaceManager::s_pSingletonInstance = nullptr;
        AudioDriver::ResetInstance(true);
    }

    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }
    Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // Finds a rally by name and returns its index. A missing name is reported as a failure as well
    // as returning -1, because -1 is also a valid input below, meaning that no rally is selected.
    int RallyIndex(const char* pName) const
    {
        for (uint32_t i = 0; i < m_pRaces->GetRallyCount(); ++i)
            if (m_pRaces->GetRallyDataByIndex(static_cast<int>(i))->GetName() == Brenmor::StringId(pName))
                return static_cast<int>(i);
        ADD_FAILURE() << "no rally " << pName;
        return -1;
    }
    // The selection as the race manager holds it (set directly: the menus' own rule that
    // runs night stages dry is theirs, not the ambience's).
    void Select(int iRally, int iSpecial, int eTimeOfDay, int eWeather)
    {
        m_pRaces->m_iRallyIndex = iRally;
        m_pRaces->m_iSpecialIndex = iSpecial;
        // Plain integers are stored as given, which lets the cases put in 3 for an hour or weather
        // that is not set.
        m_pRaces->m_TimeOfDay = eTimeOfDay;
        m_pRaces->m_Weather = eWeather;
    }
    // The sample stage's ambience actor, 40 m beside the start.
    QorRallySound* MakeAmbience(QorTest::ActorScope& actor)
    {
        Brenmor::Math::Matrix34 world;
        // The 3D test reads exactly this position back from the driver.
        world.translation = Brenmor::Math::Vector3(-40.f, 30.f, 16.f);
        // A quarter turn about z: the local x axis points along world y, and the local y axis
        // along negative world x.
        world.xAxis = Brenmor::Math::Vector3(0.f, 1.f, 0.f);
        world.yAxis = Brenmor::Math::Vector3(-1.f, 0.f, 0.f);
        (*actor).SetWorldTransform(world);
        QorRallySound* pSound = QorTest::AddComponent<QorRallySound>(*actor);
        // The properties must be written before Start, which reads them to decide which bank to
        // request.
        QorTest::WriteText(*pSound, "Event Bank", "AmbFinland");
        QorTest::WriteText(*pSound, "Event", kLevelEvent);
        return pSound;
    }
    // Filters the driver's call log down to the bank requests, in the order they were made. A path
    // appears as soon as Start has asked for it, before the load is complete.
    std::vector<std::string> LoadedBankPaths() const
    {
        std::vector<std::string> paths;
        for (const Brenmor::Audio::AudioCall& call : Audio().GetCalls())
            if (call.sOperation == "LoadBank")
                paths.push_back(call.sText);
        return paths;
    }

    QorTest::EditModeScope m_editMode;
    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<QorTest::ActorScope> m_pRaceActor;
    QorRace* m_pRace = nullptr;
};

} // namespace

// Follows each case from the choice through the bank request to the started event. Rain is
// considered first, night second, and the level's own ambience is what remains; without a selected
// rally or special, weather and hour are not considered.
TEST_F(QorRallySoundTest, TheWeatherAndHourChooseTheAmbience)
{
    const int iStage = RallyIndex("FI_STAGE01");   // has night stages
    const int iMonteCarlo = RallyIndex("MC_MONTECARLO"); // a snow rally without night stages
    struct Case {
        const char* pName;
        int iRally, iSpecial, eTimeOfDay, eWeather;
        bool bUseRain;
        // 0 stands for the level's ambience, 1 for night and 2 for rain.
        int iKind;
        const char* pBank;
        const char* pEvent;
    };
    // An example of the order: evening with rain gives 2. With the rain event switched off the
    // rain step is passed over, and evening on a rally with night stages gives 1. The same weather
    // at noon gives 0. An unset 3 counts as rain and as night, so 3 and 3 gives 2, or 1 without
    // the rain event. On the snow rally evening gives 0, as it has no night stages.
    const Case cases[] = {
        {"dawn, clear", iStage, 0, QorTimeofDay::Dawn, QorWeather::Clear, true, 0, kLevelBank, kLevelEvent},
        {"noon, cloudy", iStage, 0, QorTimeofDay::Noon, QorWeather::Cloudy, true, 0, kLevelBank, kLevelEvent},
        {"evening, clear", iStage, 0, QorTimeofDay::Evening, QorWeather::Clear, true, 1, kNightBank,
         "FX/Ambiences/Night"},
        {"evening, cloudy", iStage, 0, QorTimeofDay::Evening, QorWeather::Cloudy, true, 1, kNightBank,
         "FX/Ambiences/Night"},
        {"dawn, rain", iStage, 0, QorTimeofDay::Dawn, QorWeather::StrongPrecipitations, true, 2, kRainBank,
         "FX/Ambiences/Rain"},
        {"evening, rain: rain wins over night", iStage, 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations,
         true, 2, kRainBank, "FX/Ambiences/Rain"},
        {"evening, rain, no rain event", iStage, 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations, false,
         1, kNightBank, "FX/Ambiences/Night"},
        {"noon, rain, no rain event", iStage, 0, QorTimeofDay::Noon, QorWeather::StrongPrecipitations, false, 0,
         kLevelBank, kLevelEvent},
        {"unset hour and weather", iStage, 0, 3, 3, true, 2, kRainBank, "FX/Ambiences/Rain"},
        {"unset hour and weather, no rain event", iStage, 0, 3, 3, false, 1, kNightBank, "FX/Ambiences/Night"},
        // snow falls as the same precipitations: the rain ambience
        {"snow rally, dawn, precipitations", iMonteCarlo, 0, QorTimeofDay::Dawn, QorWeather::StrongPrecipitations,
         true, 2, kRainBank, "FX/Ambiences/Rain"},
        {"rally without night, evening", iMonteCarlo, 0, QorTimeofDay::Evening, QorWeather::Clear, true, 0,
         kLevelBank, kLevelEvent},
        {"no rally selected", -1, 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations, true, 0, kLevelBank,
         kLevelEvent},
        {"no special selected", iStage, -1, QorTimeofDay::Evening, QorWeather::StrongPrecipitations, true, 0,
         kLevelBank, kLevelEvent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // A new driver for each case starts with empty lists, so they can be compared whole. The
        // unknown-events switch belongs to the driver and has to be set again.
        AudioDriver::ResetInstance(true);
        Audio().SetUnknownEventsExist(false);
        Select(c.iRally, c.iSpecial, c.eTimeOfDay, c.eWeather);
        // Made after the reset and destroyed at the end of the round, so a component lives and
        // dies with one driver.
        QorTest::ActorScope actor("StageSound");
        QorRallySound* pSound = MakeAmbience(actor);
        pSound->m_bUseRainEvent = c.bUseRain;
        EXPECT_EQ(pSound->ChooseAmbience(), c.iKind);

        ASSERT_EQ(pSound->Start(Context()), 0);
        // Start keeps the kind it chose, and the banks requested next must match it.
        EXPECT_EQ(pSound->m_iAmbience, c.iKind);
        EXPECT_EQ(LoadedBankPaths(), (std::vector<std::string>{c.pBank, kFarCarsBank}));
        // The driver has not been updated since Start, so the loads are still pending and Manage
        // has to return without starting an event.
        pSound->Manage(Context());
        EXPECT_TRUE(Audio().GetStartedEvents().empty()) << "nothing before the banks have loaded";
        // No time needs to pass: a zero-length update is enough to complete loads that neither
        // hang nor fail.
        Audio().Update(0.f);
        pSound->Manage(Context());
        EXPECT_EQ(Audio().GetStartedEvents(), (std::vector<std::string>{c.pEvent, kFarCars}));
        EXPECT_TRUE(Audio().IsInstancePlaying(pSound->m_uAmbienceInstance));
    }
}

TEST_F(QorRallySoundTest, InTheMenusTheLevelsOwnAmbiencePlays)
{
    // On a stage this selection gives the rain ambience, so the level's ambience below shows that
    // the missing race decides.
    Select(RallyIndex("FI_STAGE01"), 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations);
    m_pRaces->SetCurrentRace(nullptr);
    QorTest::ActorScope actor("MenuSound");
    EXPECT_EQ(MakeAmbience(actor)->ChooseAmbience(), QorRallySound::AMBIENCE_LEVEL);
    // Hides the manager from the component while m_pRaces still holds it; the pointer is restored
    // from there at the end.
    QorRaceManager::s_pSingletonInstance = nullptr;
    EXPECT_EQ(MakeAmbience(actor)->ChooseAmbience(), QorRallySound::AMBIENCE_LEVEL) << "no race manager";
    QorRaceManager::s_pSingletonInstance = m_pRaces.Get();
}

TEST_F(QorRallySoundTest, BothSoundsStartOnceAtTheActorAndTheDistantCarsAlwaysPlay)
{
    Select(RallyIndex("FI_STAGE01"), 0, QorTimeofDay::Dawn, QorWeather::Clear);
    QorTest::ActorScope actor("StageSound");
    QorRallySound* pSound = MakeAmbience(actor);
    // a level without an ambience of its own still hears the distant cars
    QorTest::WriteText(*pSound, "Event Bank", "None");
    ASSERT_EQ(pSound->Start(Context()), 0);
    // "None" requests no bank, so the handle stays 0 and the distant cars' bank is the single
    // request.
    EXPECT_EQ(pSound->m_uAmbienceBank, 0u);
    EXPECT_EQ(LoadedBankPaths(), (std::vector<std::string>{kFarCarsBank}));
    // The first round loads the bank and starts the event. The next two must notice that it is
    // already running, or the list below would hold more than one entry.
    for (int iFrame = 0; iFrame < 3; ++iFrame) {
        Audio().Update(1.f / 60.f);
        pSound->Manage(Context());
    }
    EXPECT_EQ(Audio().GetStartedEvents(), (std::vector<std::string>{kFarCars})) << "started once";
    const Brenmor::Audio::AudioInstanceInfo* pInfo = Audio().GetInstanceInfo(pSound->m_uFarCarsInstance);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->iState, Brenmor::Audio::AUDIO_STATE_PLAYING);
    EXPECT_TRUE(pInfo->bPositioned) << "a 3D sound";
    EXPECT_FLOAT_EQ(pInfo->position.x, -40.f);
    EXPECT_FLOAT_EQ(pInfo->position.y, 30.f);
    EXPECT_FLOAT_EQ(pInfo->position.z, 16.f);
    // One command after three frames: the position is sent when the event starts and is not sent
    // again each frame.
    EXPECT_EQ(pInfo->aCommands, (std::vector<int>{Brenmor::Audio::AUDIO_CMD_SET_3D_ATTRIBUTES}));
    // Unlike the menu sounds, these instances have no listener to tell when they end.
    EXPECT_EQ(pInfo->params.pListener, nullptr);
    EXPECT_FLOAT_EQ(pInfo->params.fMaxDistance, 500.f);

    // an empty "Event" loads the level's bank but plays nothing from it
    AudioDriver::ResetInstance(true);
    QorTest::ActorScope quiet("QuietSound");
    QorRallySound* pQuiet = MakeAmbience(quiet);
    QorTest::WriteText(*pQuiet, "Event", "");
    ASSERT_EQ(pQuiet->Start(Context()), 0);
    Audio().Update(0.f);
    pQuiet->Manage(Context());
    // The distant cars do not depend on the level's "Event" property, so they start here too.
    EXPECT_EQ(Audio().GetStartedEvents(), (std::vector<std::string>{kFarCars}));
}

TEST_F(QorRallySoundTest, StopEndsTheAmbienceAndTheDistantCarsEndWithTheComponent)
{
    Select(RallyIndex("FI_STAGE01"), 0, QorTimeofDay::Dawn, QorWeather::Clear);
    uint32_t uFarCars = 0;
    {
        QorTest::ActorScope actor("StageSound");
        QorRallySound* pSound = MakeAmbience(actor);
        ASSERT_EQ(pSound->Start(Context()), 0);
        Audio().Update(0.f);
        pSound->Manage(Context());
        // The handles are copied while the sounds play, so the checks after Stop do not depend on
        // what it leaves in the fields.
        const uint32_t uAmbience = pSound->m_uAmbienceInstance;
        uFarCars = pSound->m_uFarCarsInstance;
        ASSERT_TRUE(Audio().IsInstancePlaying(uAmbience));
        // Stop ends the ambience instance itself. The distant cars go on until the component is
        // destroyed and their bank is unloaded.
        ASSERT_EQ(pSound->Stop(Context()), 0);
        EXPECT_FALSE(Audio().IsInstancePlaying(uAmbience));
        EXPECT_TRUE(Audio().IsInstancePlaying(uFarCars)) << "until its bank goes";
        // The count stays at 2, the ambience and the distant cars, although both banks are still
        // loaded and a frame has run.
        pSound->Manage(Context());
        EXPECT_EQ(Audio().GetStartedEvents().size(), 2u) << "a stopped ambience does not start again";
    }
    EXPECT_FALSE(Audio().IsBankLoaded(1)) << "the banks are unloaded";
    // An empty list covers both banks, the ambience's and the distant cars'.
    EXPECT_TRUE(Audio().GetLoadedBanks().empty());
    EXPECT_EQ(QorRallySound::s_pInstance, nullptr);
}

// A bank that hangs or fails must not hold the level's exit: Stop logs it and returns.
TEST_F(QorRallySoundTest, StopNeverWaitsForEverOnABankThatDoesNotLoad)
{
    Select(RallyIndex("FI_STAGE01"), 0, QorTimeofDay::Dawn, QorWeather::Clear);
    struct Case {
        const char* pName;
        bool bHangs;
        const char* pBank;
        const char* pLogged;
        int iLevel;
    };
    // A bank still loading when Stop gives up is logged as an error, and one that failed as a
    // warning. Both situations are tried on each bank, since either one could hold up the exit.
    const Case cases[] = {
        {"level bank hangs", true, kLevelBank, "Event bank DATA:/SOUNDS/AmbFinland.bank still loading",
         Brenmor::Core::LOG_ERROR},
        {"far-cars bank hangs", true, kFarCarsBank, "Event bank DATA:/SOUNDS/AmbFarCars.bank still loading",
         Brenmor::Core::LOG_ERROR},
        {"level bank fails", false, kLevelBank, "Event bank DATA:/SOUNDS/AmbFinland.bank failed to load",
         Brenmor::Core::LOG_WARNING},
        {"far-cars bank fails", false, kFarCarsBank, "Event bank DATA:/SOUNDS/AmbFarCars.bank failed to load",
         Brenmor::Core::LOG_WARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        AudioDriver::ResetInstance(true);
        // Has to be set between the reset, which replaces the driver, and Start, which requests
        // the bank.
        if (c.bHangs)
            Audio().SetBankHangs(c.pBank);
        else
            Audio().SetBankFails(c.pBank);
        QorTest::ActorScope actor("StageSound");
        QorRallySound* pSound = MakeAmbience(actor);
        ASSERT_EQ(pSound->Start(Context()), 0);
        for (int iFrame = 0; iFrame < 3; ++iFrame) {
            Audio().Update(1.f / 60.f);
            pSound->Manage(Context());
        }
        // The banks do not wait for each other: if the level's bank hangs the distant cars still
        // start, and the other way round.
        EXPECT_EQ(Audio().GetStartedEvents().size(), 1u) << "only the other bank's sound";
        // Opened after the frames, so it captures the messages Stop writes and not earlier ones.
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(pSound->Stop(Context()), 0);
        EXPECT_TRUE(log.Contains(c.pLogged, c.iLevel));
        // The loop above accounts for 3 updates. Stop has to update the driver while it waits for
        // a load, and this caps the updates it may add.
        EXPECT_LE(Audio().CountCalls("Update"), 3u + QorRallySound::kMaxStopWaitUpdates);
    }
}

TEST_F(QorRallySoundTest, WithCarSoundsDisabledTheBanksLoadButNothingPlays)
{
    Select(RallyIndex("FI_STAGE01"), 0, QorTimeofDay::Dawn, QorWeather::Clear);
    QorGameEngine engine;
    engine.GetDebugSettings().m_bDisableCarSounds = true;
    QorTest::ActorScope actor("StageSound");
    QorRallySound* pSound = MakeAmbience(actor);
    ASSERT_EQ(pSound->Start(Context()), 0);
    Audio().Update(0.f);
    pSound->Manage(Context());
    // The setting holds back the events, not the loading, so both banks are ready when it is
    // switched off.
    EXPECT_EQ(LoadedBankPaths(), (std::vector<std::string>{kLevelBank, kFarCarsBank}));
    EXPECT_TRUE(Audio().GetStartedEvents().empty());
    // Manage reads the setting each time it runs, so the start is postponed and not lost: the next
    // call starts both events without another Start.
    engine.GetDebugSettings().m_bDisableCarSounds = false;
    pSound->Manage(Context());
    EXPECT_EQ(Audio().GetStartedEvents(), (std::vector<std::string>{kLevelEvent, kFarCars}));
}

TEST_F(QorRallySoundTest, InTheEditorNothingLoads)
{
    QorTest::ActorScope actor("StageSound");
    QorRallySound* pSound = MakeAmbience(actor);
    // Edit mode is on just for Start, which reports success with 0 although it requests nothing.
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(pSound->Start(Context()), 0);
    QorTest::EditModeScope::Set(false);
    EXPECT_TRUE(LoadedBankPaths().empty());
}

// The car sound takes the level's limits: the height of the trees that echo when it is built,
// and the bounds of the echo as it samples the trees.
TEST_F(QorRallySoundTest, TheCarSoundTakesItsTreesReverbFromTheAmbience)
{
    // The ambience and its limits must exist before the car sound is built, because the car sound
    // copies the height threshold at that moment.
    QorTest::ActorScope ambience("StageSound");
    QorRallySound* pSound = MakeAmbience(ambience);
    QorTest::WriteText(*pSound, "Min Trees Reverb", "0.25");
    QorTest::WriteText(*pSound, "Max Trees Reverb", "0.75");
    QorTest::WriteText(*pSound, "Trees Reverb Height Threshold", "9");
    QorTest::ActorScope car("Car");
    QorTest::AddComponent<Va2Vehicle>(*car);
    QorVehicleSnd* pCarSound = QorTest::AddComponent<QorVehicleSnd>(*car);
    // The property's default is 14, so a 9 can only have come from the value written above.
    EXPECT_FLOAT_EQ(pCarSound->m_fTreesHeightThreshold, 9.f);
    // no trees around (no terrain): no echo, raised to the level's minimum; the history
    // averages the last five samples
    pCarSound->m_reverbHistory.assign(5, 0.f);
    // The sample of 0 is raised to the minimum 0.25 and joins four older zeros: (0 + 0 + 0 + 0 +
    // 0.25) / 5 = 0.05.
    EXPECT_NEAR(QorTreeReverb::Sample(*pCarSound), 0.25f / 5.f, 1e-6f);
}
