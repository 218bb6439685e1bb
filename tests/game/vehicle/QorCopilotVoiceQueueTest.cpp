// The co-driver's voice queue: a note's words are spoken in order, each once the one before has
// run its planned time (or, with chaining by time off, once its sound has ended); a new note cuts
// the unspoken rest of the previous one; linking words do not follow a linking word; a broken
// radio turns a note into one crackle; silenced pace notes say nothing at all; a female voice
// borrows the male word it lacks; the delay between words comes from the game's Lua table.
#include "game/vehicle/QorCopilotVoiceQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "tests/game/vehicle/wear/WearTestSupport.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/audio/AudioDriver.h"
#include "platform/debug/MenuDebug.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/MakeRaceManager.h"

namespace {

using Brenmor::Audio::AudioDriver;
using Words = std::vector<std::string>;

const std::string kMale = "VOICE/EN/Pace notes/Male/V01/";
const std::string kFemale = "VOICE/EN/Pace notes/Female/";

class QorCopilotVoiceQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioDriver::ResetInstance(true);
        QorCopilotVoiceQueue::ResetSettings();
    }
    void TearDown() override
    {
        m_queue.Stop();
        QorCopilotVoiceQueue::ResetSettings();
        AudioDriver::ResetInstance(true);
    }

    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }
    // Declares each word of the male folder with a length in ms.
    static void Declare(const std::vector<std::pair<std::string, int>>& words, const std::string& sFolder = kMale)
    {
        for (const auto& [sWord, iLength] : words)
            Audio().DeclareEvent(sFolder + sWord, iLength);
    }
    // Frames of 10 ms: the driver plays, then the queue runs.
    void Run(int iMilliseconds)
    {
        for (int t = 0; t < iMilliseconds; t += 10) {
            Audio().Update(0.01f);
            m_queue.Process(0.01f);
            m_iClock += 10;
            const std::vector<std::string> started = Audio().GetStartedEvents();
            while (m_startTimes.size() < started.size())
                m_startTimes.push_back(m_iClock);
        }
    }
    // Started voice events, folder stripped.
    static Words Spoken()
    {
        Words spoken;
        for (const std::string& sPath : Audio().GetStartedEvents())
            spoken.push_back(sPath.rfind('/') == std::string::npos ? sPath : sPath.substr(sPath.rfind('/') + 1));
        return spoken;
    }
    Words Queued() const { return {m_queue.begin(), m_queue.end()}; }
    int StateOf(const std::string& sPath) const
    {
        const std::vector<uint32_t> live = Audio().FindInstances(sPath);
        return live.empty() ? Brenmor::Audio::AUDIO_STATE_INVALID : Audio().GetInstanceInfo(live.front())->iState;
    }

    QorCopilotVoiceQueue m_queue;
    int m_iClock = 0;             // ms of frames run
    std::vector<int> m_startTimes; // ms of the frame in which each started event began
};

// Words follow one another: the first starts at once, each next one after the word before has
// run its length plus the 10 ms delay plus up to 19 ms, never the whole note at once.
TEST_F(QorCopilotVoiceQueueTest, ANoteIsSpokenWordByWordInOrder)
{
    Declare({{"PN_Left", 300}, {"PN_Three", 200}, {"PN_Long", 500}});
    m_queue.PlayPaceNote({"PN_Left", "PN_Three", "PN_Long"});
    EXPECT_EQ(Spoken(), (Words{"PN_Left"})) << "only the first word starts at once";
    EXPECT_EQ(Queued(), (Words{"PN_Left", "PN_Three", "PN_Long"}));
    m_startTimes.assign(1, 0);
    Run(2000);
    ASSERT_EQ(Spoken(), (Words{"PN_Left", "PN_Three", "PN_Long"}));
    const int aiLengths[] = {300, 200};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int iGap = m_startTimes[i + 1] - m_startTimes[i];
        EXPECT_GE(iGap, aiLengths[i] + 10);
        EXPECT_LE(iGap, aiLengths[i] + 10 + 19 + 10); // one frame of rounding
    }
    EXPECT_TRUE(m_queue.empty());
}

// A note arriving on the third of five words: the fourth and fifth are stopped at once, the
// third finishes, then the new note's words follow.
TEST_F(QorCopilotVoiceQueueTest, ANewNoteCutsTheUnspokenRestOfThePreviousOne)
{
    Declare({{"A1", 100}, {"A2", 100}, {"A3", 300}, {"A4", 100}, {"A5", 100}, {"B1", 100}, {"B2", 100}});
    m_queue.PlayPaceNote({"A1", "A2", "A3", "A4", "A5"});
    const std::vector<uint32_t> a4 = Audio().FindInstances(kMale + "A4");
    ASSERT_EQ(a4.size(), 1u);
    while (Spoken().size() < 3)
        Run(10);
    m_queue.PlayPaceNote({"B1", "B2"});
    EXPECT_EQ(Queued(), (Words{"A3", "B1", "B2"}));
    EXPECT_EQ(Audio().GetInstanceInfo(a4.front()), nullptr) << "A4 stopped and released at once";
    EXPECT_TRUE(Audio().FindInstances(kMale + "A5").empty());
    EXPECT_EQ(StateOf(kMale + "A3"), Brenmor::Audio::AUDIO_STATE_PLAYING) << "the word being said goes on";
    Run(1000);
    EXPECT_EQ(Spoken(), (Words{"A1", "A2", "A3", "B1", "B2"}));
}

// Linking words of a new note are left out only while the word being said links too.
TEST_F(QorCopilotVoiceQueueTest, LinkingWordsDoNotFollowALinkingWord)
{
    struct Case {
        const char* pHead;
        Words note;
        Words expected; // the queue after the note
    };
    const Case cases[] = {
        {"PN_Into", {"PN_And", "PN_Left", "PN_Then", "PN_Three", "PN_Inside"}, {"PN_Into", "PN_Left", "PN_Three"}},
        {"PN_Then", {"PN_Onto", "PN_For", "PN_Right"}, {"PN_Then", "PN_Right"}},
        {"PN_Left", {"PN_And", "PN_Right"}, {"PN_Left", "PN_And", "PN_Right"}},
        {"PN_Into", {"PN_and", "PN_Right"}, {"PN_Into", "PN_and", "PN_Right"}}, // case matters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pHead);
        m_queue.Stop();
        m_queue.PlayPaceNote({c.pHead});
        m_queue.PlayPaceNote(c.note);
        EXPECT_EQ(Queued(), c.expected);
    }
}

// Chaining by time starts the next word when the head's planned time runs out, even with its sound
// still playing (it is released and plays to its end); without it the next word waits for the
// driver to report the head's end.
TEST_F(QorCopilotVoiceQueueTest, ChainingByTimeOrBySoundEnd)
{
    struct Case {
        bool bChainByTime;
        int iEarliest; // ms after the first word's start at which the second may start
        int iLatest;
    };
    const Case cases[] = {{true, 100, 100 + 19 + 10}, {false, 300, 300 + 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bChainByTime);
        AudioDriver::ResetInstance(true);
        Declare({{"PN_Long", 300}, {"PN_Next", 100}});
        QorCopilotVoiceQueue::GetSettings().fAudioDelay = -200.f; // plan the next word before the end
        QorCopilotVoiceQueue::GetSettings().bChainByTime = c.bChainByTime;
        m_startTimes.assign(1, m_iClock);
        m_queue.PlayPaceNote({"PN_Long", "PN_Next"});
        const uint32_t uLong = Audio().FindInstances(kMale + "PN_Long").front();
        while (Spoken().size() < 2 && m_iClock - m_startTimes.front() < 2000)
            Run(10);
        ASSERT_EQ(Spoken(), (Words{"PN_Long", "PN_Next"}));
        const int iGap = m_startTimes[1] - m_startTimes[0];
        EXPECT_GE(iGap, c.iEarliest);
        EXPECT_LE(iGap, c.iLatest);
        if (c.bChainByTime) {
            const Brenmor::Audio::AudioInstanceInfo* pInfo = Audio().GetInstanceInfo(uLong);
            ASSERT_NE(pInfo, nullptr);
            EXPECT_EQ(pInfo->iState, Brenmor::Audio::AUDIO_STATE_STOPPING) << "released, still sounding";
        }
        m_queue.Stop();
    }
}

// A word that no bank holds is queued without a sound and still takes its turn.
TEST_F(QorCopilotVoiceQueueTest, AWordWithoutASoundTakesItsTurn)
{
    Audio().SetUnknownEventsExist(false);
    Declare({{"PN_Left", 100}, {"PN_Three", 100}});
    m_queue.PlayPaceNote({"PN_Left", "PN_Missing", "PN_Three"});
    ASSERT_EQ(m_queue.size(), 3u);
    EXPECT_EQ(m_queue.GetNotes()[1].uEvent, 0u);
    EXPECT_EQ(m_queue.GetNotes()[1].uInstance, 0u);
    Run(600);
    EXPECT_EQ(Spoken(), (Words{"PN_Left", "PN_Three"}));
    EXPECT_TRUE(m_queue.empty());
}

// Stop silences every word, the one being said included.
TEST_F(QorCopilotVoiceQueueTest, StopSilencesEveryWord)
{
    Declare({{"PN_Left", 300}, {"PN_Three", 300}});
    m_queue.PlayPaceNote({"PN_Left", "PN_Three"});
    m_queue.Stop();
    EXPECT_TRUE(m_queue.empty());
    EXPECT_TRUE(Audio().FindInstances(kMale + "PN_Left").empty());
    EXPECT_TRUE(Audio().FindInstances(kMale + "PN_Three").empty());
    Run(1000);
    EXPECT_EQ(Spoken(), (Words{"PN_Left"}));
}

// The race's side: silenced pace notes, the HUD's radio flag and the co-driver's sex.
class QorCopilotVoiceQueueRaceTest : public QorCopilotVoiceQueueTest {
protected:
    void SetUp() override
    {
        QorCopilotVoiceQueueTest::SetUp();
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        m_pHudActor = Brenmor::GameServices::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("Hud"));
        Brenmor::GameServices::CreationDesc desc;
        m_pHud = new QorHUD(*m_pHudActor, desc);
        m_pHudActor->AddComponent(m_pHud);
        ASSERT_EQ(Va2BaseHUD::s_pInstance, m_pHud);
    }
    void TearDown() override
    {
        m_queue.Stop();
        Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pHudActor);
        m_pRaces.Reset();
        QorCopilotVoiceQueueTest::TearDown();
    }
    // The first team of the game data whose co-driver is (or is not) a woman.
    int TeamIndex(bool bFemale) const
    {
        for (uint32_t i = 0; i < m_pRaces->GetTeamCount(); ++i)
            if (m_pRaces->GetTeamDataByIndex(i)->m_bCopilotFemale == bFemale)
                return static_cast<int>(i);
        return -1;
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    Brenmor::GameServices::Actor* m_pHudActor = nullptr;
    QorHUD* m_pHud = nullptr;
};

// A broken radio plays the crackle once per note and leaves the queue as it was; an event that
// silences the co-driver says nothing, the crackle included.
TEST_F(QorCopilotVoiceQueueRaceTest, BrokenRadioAndSilencedPaceNotes)
{
    Declare({{"PN_Left", 300}, {"PN_Three", 300}, {"PN_Right", 300}});
    m_queue.PlayPaceNote({"PN_Left", "PN_Three"});
    m_pHud->m_bCopilotRadio = false;
    m_queue.PlayPaceNote({"PN_Right", "PN_Three"});
    EXPECT_EQ(Queued(), (Words{"PN_Left", "PN_Three"})) << "the queue is untouched";
    EXPECT_EQ(Spoken(), (Words{"PN_Left", "Broken radio"}));
    EXPECT_EQ(Audio().GetStartedEvents().back(), "VOICE/Broken radio");
    EXPECT_TRUE(Audio().FindInstances("VOICE/Broken radio").empty() ||
                Audio().GetInstanceInfo(Audio().FindInstances("VOICE/Broken radio").front())->iState ==
                    Brenmor::Audio::AUDIO_STATE_STOPPING)
        << "the crackle is not kept";
    m_queue.PlayPaceNote({"PN_Right"});
    EXPECT_EQ(Spoken(), (Words{"PN_Left", "Broken radio", "Broken radio"})) << "once per note";

    m_pRaces->m_CurrentEvent.m_iId = 7;
    m_pRaces->m_CurrentEvent.m_bCoDriverDisable = true;
    m_queue.PlayPaceNote({"PN_Right"});
    m_pHud->m_bCopilotRadio = true;
    m_queue.Stop();
    m_queue.PlayPaceNote({"PN_Right"});
    EXPECT_EQ(Spoken(), (Words{"PN_Left", "Broken radio", "Broken radio"})) << "silenced: neither crackle nor word";
    EXPECT_TRUE(m_queue.empty());
}

// The radio follows the wear of the car's electronics: fully worn it breaks and the notes become
// crackles; it mends only once the wear falls below half.
TEST_F(QorCopilotVoiceQueueRaceTest, TheRadioFollowsTheElectronicsWear)
{
    Declare({{"PN_Left", 100}});
    struct Step {
        float fWear;      // of the electronics this frame
        const char* pHeard;
    };
    const Step steps[] = {{0.f, "PN_Left"},   {0.9f, "PN_Left"},      {1.f, "Broken radio"},
                          {0.7f, "Broken radio"}, {0.49f, "PN_Left"}, {1.2f, "Broken radio"}};
    QorWatCarModifiers modifiers;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fWear);
        modifiers.Accumulate(QorWatCarModifiers::kElectronic, step.fWear);
        modifiers.Accumulate(99, 1.f); // not a car modifier: ignored
        modifiers.ApplyChanges();
        m_queue.Stop();
        m_queue.PlayPaceNote({"PN_Left"});
        EXPECT_EQ(Spoken().back(), step.pHeard);
    }

    // a car's wear starts with the radio mended, but not while the level is edited
    QorTest::EditModeScope edit;
    QorTest::ActorScope car("WornCar");
    QorTest::AddComponent<VA2VehicleSDK>(*car);
    QorTest::AddComponent<QorWearAndTearMonitor>(*car);
    QorTest::AddComponent<Va2VehicleBreakables>(*car);
    QorWearAndTearManager* pWear = QorTest::AddComponent<QorWearAndTearManager>(*car);
    m_pHud->m_bCopilotRadio = false;
    QorTest::EditModeScope::Set(true);
    EXPECT_EQ(pWear->Start(QorTest::EditModeScope::Context()), 0);
    EXPECT_FALSE(m_pHud->m_bCopilotRadio);
    QorTest::EditModeScope::Set(false);
    EXPECT_EQ(pWear->Start(QorTest::EditModeScope::Context()), 0);
    EXPECT_TRUE(m_pHud->m_bCopilotRadio);

    // each frame the car's wear feeds its electronics from the parts that drive them; a part on
    // a wheel does not reach the car's electronics
    MechaPartLife* pElectronics = WearTest::AddPart(*pWear, "Electronics", 1.f, QorRepairType::Electronics,
                                                    MechaPartLife::kNoWheel, {QorWatCarModifiers::kElectronic}, {2.f});
    MechaPartLife* pHub = WearTest::AddPart(*pWear, "Hub", 1.f, QorRepairType::Electronics, 1,
                                            {QorWatCarModifiers::kElectronic}, {2.f});
    pHub->m_fUsedLife = 1.f;
    struct Frame {
        float fWorn;   // of the electronics part, whose ratio counts twice
        bool bRadio;
    };
    const Frame frames[] = {{0.f, true}, {0.4f, true}, {0.5f, false}, {0.3f, false}, {0.2f, true}};
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.fWorn);
        pElectronics->m_fUsedLife = frame.fWorn;
        EXPECT_EQ(pWear->Manage(QorTest::EditModeScope::Context()), 0);
        EXPECT_EQ(m_pHud->m_bCopilotRadio, frame.bRadio);
    }
    pElectronics->m_fUsedLife = 1.f;
    pWear->m_bActivate = false;
    EXPECT_EQ(pWear->Manage(QorTest::EditModeScope::Context()), 0);
    EXPECT_TRUE(m_pHud->m_bCopilotRadio) << "switched off: wear changes nothing";
}

// The local player's team chooses the voice; a female word missing from the female folder is
// spoken by the male voice.
TEST_F(QorCopilotVoiceQueueRaceTest, TheTeamsCoDriverChoosesTheVoice)
{
    const int iWoman = TeamIndex(true);
    const int iMan = TeamIndex(false);
    ASSERT_GE(iWoman, 0);
    ASSERT_GE(iMan, 0);
    ASSERT_NE(m_pRaces->GetCurrentRacePlayer(), nullptr);
    Audio().SetUnknownEventsExist(false);
    Declare({{"PN_Left", 100}, {"PN_Three", 100}});
    Declare({{"PN_Left", 100}}, kFemale);
    struct Case {
        int iTeam;
        Words expected;
    };
    const Case cases[] = {
        {iWoman, {kFemale + "PN_Left", kMale + "PN_Three"}},
        {iMan, {kMale + "PN_Left", kMale + "PN_Three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iTeam);
        m_pRaces->GetCurrentRacePlayer()->m_iTeamIndex = c.iTeam;
        AudioDriver::ResetInstance(true);
        Audio().SetUnknownEventsExist(false);
        Declare({{"PN_Left", 100}, {"PN_Three", 100}});
        Declare({{"PN_Left", 100}}, kFemale);
        m_queue.PlayPaceNote({"PN_Left", "PN_Three"});
        Run(400);
        EXPECT_EQ(Audio().GetStartedEvents(), c.expected);
        m_queue.Stop();
    }
}

// "PacenotesDelay" of the Lua table Game sets the delay once per process; anything but a number
// within the debug entry's range keeps 10 ms. The debug entries are bound to the live settings.
TEST_F(QorCopilotVoiceQueueTest, TheDelayComesFromTheGameTable)
{
    struct Case {
        const char* pLua;
        float fExpected;
    };
    const Case cases[] = {
        {"Game = { PacenotesDelay = 120 }", 120.f},
        {"Game = { PacenotesDelay = -40.5 }", -40.5f},
        {"Game = { PacenotesDelay = 'soon' }", 10.f},
        {"Game = { PacenotesDelay = 1e12 }", 10.f},
        {"Game = { PacenotesDelay = 0/0 }", 10.f},
        {"Game = { }", 10.f},
        {"Game = 3", 10.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLua);
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::MenuDebug::Reset();
        ASSERT_EQ(Brenmor::Core::LuaScript::GetInstance()->DoString(c.pLua), 0);
        QorCopilotVoiceQueue::ResetSettings();
        QorCopilotVoiceQueue::InitSettingsOnce();
        EXPECT_FLOAT_EQ(QorCopilotVoiceQueue::GetSettings().fAudioDelay, c.fExpected);
        Brenmor::Core::MenuDebugEntry* pDelay = Brenmor::Core::MenuDebug::FindEntry({"QOR", "PaceNotes", "Audio Delay"});
        Brenmor::Core::MenuDebugEntry* pChain = Brenmor::Core::MenuDebug::FindEntry({"QOR", "PaceNotes", "Chain ByTime"});
        ASSERT_NE(pDelay, nullptr);
        ASSERT_NE(pChain, nullptr);
        EXPECT_EQ(pDelay->GetFloatPointer(), &QorCopilotVoiceQueue::GetSettings().fAudioDelay);
        EXPECT_FLOAT_EQ(pDelay->GetMin(), -500.f);
        EXPECT_FLOAT_EQ(pDelay->GetMax(), 500.f);
        EXPECT_FLOAT_EQ(pDelay->GetStep(), 10.f);
        EXPECT_EQ(pChain->GetBoolPointer(), &QorCopilotVoiceQueue::GetSettings().bChainByTime);
        // read once: a later change of the table is not seen
        ASSERT_EQ(Brenmor::Core::LuaScript::GetInstance()->DoString("Game = { PacenotesDelay = 77 }"), 0);
        QorCopilotVoiceQueue::InitSettingsOnce();
        EXPECT_FLOAT_EQ(QorCopilotVoiceQueue::GetSettings().fAudioDelay, c.fExpected);
    }
    Brenmor::Core::MenuDebug::Reset();
    Brenmor::Core::LuaScript::ResetInstance();
}

// The car's sound runs the queue every frame and silences it at its stop.
TEST_F(QorCopilotVoiceQueueTest, TheCarSoundRunsTheQueue)
{
    QorTest::EditModeScope edit;
    QorTest::ActorScope actor("VoiceCar");
    QorTest::AddComponent<Va2Vehicle>(*actor); // the car sound belongs to a car
    QorVehicleSnd* pSnd = QorTest::AddComponent<QorVehicleSnd>(*actor);
    Brenmor::GameServices::CreationDesc desc;
    ASSERT_EQ(pSnd->PostObjectInit(desc), 0);
    Declare({{"PN_Left", 100}, {"PN_Three", 100}, {"PN_Right", 100}});
    Brenmor::Game::GameContext& context = QorTest::EditModeScope::Context();
    context.BeginFrame(0.01f);
    ASSERT_GT(context.GetTime(), 0.f);
    pSnd->QueueCopilotVoice({"PN_Left", "PN_Three", "PN_Right"});
    for (int i = 0; i < 100 && Spoken().size() < 2; ++i) {
        Audio().Update(0.01f);
        context.BeginFrame(0.01f);
        EXPECT_EQ(pSnd->Manage(context), 0);
    }
    EXPECT_EQ(Spoken(), (Words{"PN_Left", "PN_Three"}));
    EXPECT_EQ(pSnd->Stop(context), 0);
    EXPECT_TRUE(pSnd->m_voiceQueue.empty());
    EXPECT_TRUE(Audio().FindInstances(kMale + "PN_Right").empty());
}

} // namespace
