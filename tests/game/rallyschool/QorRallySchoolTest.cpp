// The rally school's progress, judging and flow over a small lesson file and level.
#include <gtest/gtest.h>

#include "tests/game/profile/ProfileTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "game/app/QorComponentRegistration.h"
#include "game/menu/framework/QorChecklistSubmenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/online/QorAnalytics.h"
#include "game/race/QorReplayManager.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "game/vehicle/QorHumanController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputTypes.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

using Brenmor::StringId;

namespace {

// Three lessons in two categories; the last one has an exercise with no action in the
// level, so it can never be passed.
constexpr const char* kLessonFile = R"(
RallySchoolLessons = {
    L00_Start = { Category = 10, Name = 1, Desc = 2 },
    L01_Brake = { Category = 10, Name = 3, Desc = 4 },
    L02_Turn  = { Category = 20, Name = 5, Desc = 6,
                  Exercises = { { Name = "NoSuchAction", Loca = 7 } } },
}
)";

// Runs the school on a data folder that holds nothing but the small lesson file, with a fresh
// object factory, profile and analytics for each test. Tests that need scenes or fonts copy them
// in themselves.
class QorRallySchoolTest : public ProfileTest::Fixture {
protected:
    // The order counts: the base fixture provides m_folder, the lesson file is written before the
    // data root points at it, and the components are registered on the factory instance made after
    // the reset, since the old one is gone.
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_data = m_folder / "data";
        std::filesystem::create_directories(m_data / "tuning" / "factories");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before anything reads it.
        std::ofstream(m_data / "tuning" / "factories" / "RALLYSCHOOLLESSONS.CFG") << kLessonFile;
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(m_data.string());
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        QorRegisterComponents(Brenmor::GameServices::ObjectFactory::GetInstance());
        m_pProfile = MakeProfile(&m_engine);
        // Destroyed and created again so that the last event and the event count start afresh in
        // each test.
        QorAnalytics::Destroy();
        QorAnalytics::Create();
    }
    void TearDown() override
    {
        // The factory goes first and takes the actors and the school with it, while analytics and
        // the profile are still there. The base fixture is torn down last, mirroring SetUp.
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        QorAnalytics::Destroy();
        ProfileTest::Fixture::TearDown();
    }

    // The school with one lesson actor per lesson of the file, lessons bound.
    QorRallySchool* MakeSchool()
    {
        // The lesson actors are children of the school's actor and carry the names used in the
        // lesson file. They are made before the school component, so InitLessons finds an actor
        // for each lesson it reads. The factory owns everything: the returned pointer is good
        // until ObjectFactory::ResetInstance, and is null if the component could not be created.
        auto* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
        Brenmor::GameServices::Actor* pSchoolActor = pFactory->CreateActor(StringId("RallySchool"));
        for (const char* pName : {"L00_Start", "L01_Brake", "L02_Turn"}) {
            Brenmor::GameServices::Actor* pLesson = pFactory->CreateActor(StringId(pName), 0, pSchoolActor);
            Brenmor::GameServices::CreationDesc desc;
            EXPECT_NE(pFactory->CreateComponent(*pLesson, StringId("QorSchoolLesson"), desc), nullptr);
        }
        Brenmor::GameServices::CreationDesc desc;
        auto* pSchool = static_cast<QorRallySchool*>(
            pFactory->CreateComponent(*pSchoolActor, StringId("QorRallySchool"), desc));
        if (pSchool)
            pSchool->InitLessons();
        return pSchool;
    }

    std::filesystem::path m_data;
    ProfileTest::RecordingEngine m_engine;
    QorProfile* m_pProfile = nullptr;
};

// Short names for the three states a line of the lessons menu can have.
constexpr int kChecked = QorChecklistSubmenu::STATE_CHECKED;
constexpr int kAvailable = QorChecklistSubmenu::STATE_UNCHECKED;
constexpr int kLocked = QorChecklistSubmenu::STATE_LOCKED;

} // namespace

// The unlocked index of a new profile is 0, so lesson 0 is open and lessons 1 and 2 are locked.
TEST_F(QorRallySchoolTest, ANewProfileOpensTheFirstLessonOnly)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    ASSERT_EQ(pSchool->GetLessonCount(), 3);
    EXPECT_EQ(g_pQorRallySchool, pSchool);
    EXPECT_EQ(pSchool->GetLessonItemState(0), kAvailable);
    EXPECT_EQ(pSchool->GetLessonItemState(1), kLocked);
    EXPECT_EQ(pSchool->GetLessonItemState(2), kLocked);
    // a locked lesson cannot be started
    pSchool->OnLessonChosen(1);
    // The refusal leaves no trace in the school: the current lesson is still -1, and only a
    // message tells the player why.
    EXPECT_EQ(pSchool->GetCurrentLessonIndex(), -1);
    EXPECT_TRUE(Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("LessonLocked")));
}

// Lesson 0 has no exercises in the file, and an attempt without objectives counts as passed, so
// EndLesson can be called straight away, without driving.
TEST_F(QorRallySchoolTest, PassingALessonRecordsItAndOpensTheNextOnly)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    pSchool->OnLessonChosen(0);
    ASSERT_EQ(pSchool->GetCurrentLessonIndex(), 0);
    // The lesson has no demonstration, so choosing it leads directly to the ready state.
    EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
    pSchool->EndLesson();
    EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kResults);
    // The bit of lesson n is 1 << n, so lesson 0 gives 0x1. The unlocked value is an index, not a
    // count: it goes from 0 to 1, which opens lesson 1 and leaves lesson 2 locked.
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonBits, 0x1u);
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonsUnlocked, 1);
    EXPECT_EQ(pSchool->GetLessonItemState(0), kChecked);
    EXPECT_EQ(pSchool->GetLessonItemState(1), kAvailable);
    EXPECT_EQ(pSchool->GetLessonItemState(2), kLocked);
    const auto& event = QorAnalytics::s_pInstance->GetLastRaceEndEvent();
    // The event's fields are read by position: 0 is the mode, 6 the car, 12 the lesson's name from
    // the file and 13 whether it was passed.
    EXPECT_EQ(event[0], "MODE_RALLYSCHOOL");
    EXPECT_EQ(event[6], "QOR_CONCEPT_TARMAC_1");
    EXPECT_EQ(event[12], "L00_Start");
    EXPECT_EQ(event[13], "true");
    EXPECT_EQ(event[1], "NONE");
}

TEST_F(QorRallySchoolTest, PassingTheLastLessonUnlocksNothingMore)
{
    // Opens lesson 1 directly; lesson 0 need not have been passed for that, since the lock follows
    // the index and not the bits.
    m_pProfile->GetRecord().m_uLessonsUnlocked = 1;
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    pSchool->OnLessonChosen(1);
    pSchool->UnlockLessonsUpTo(3); // past the lessons: nothing
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonsUnlocked, 1);
    pSchool->EndLesson();
    // Only the bit of the lesson just passed is set: 1 << 1 is 0x2, and bit 0 stays clear because
    // lesson 0 was not passed here.
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonBits, 0x2u);
    // Passing lesson 1 moves the index from 1 to 2, the last of the three lessons.
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonsUnlocked, 2);
    // the last lesson: its bit, no index past the lessons
    m_pProfile->GetRecord().m_uLessonBits |= 0x4u;
    pSchool->UnlockLessonsUpTo(3);
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonsUnlocked, 2);
    EXPECT_EQ(pSchool->GetLessonItemState(2), kAvailable);
}

TEST_F(QorRallySchoolTest, FailingSetsNoBitUnlocksNothingYetIsReported)
{
    // Lesson 2 must be open to be chosen. Its one exercise names an action that no actor in the
    // level provides, which makes it a sure failure.
    m_pProfile->GetRecord().m_uLessonsUnlocked = 2;
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    pSchool->OnLessonChosen(2);
    ASSERT_EQ(pSchool->GetCurrentLessonIndex(), 2);
    // Counted before and after, so that the check is for exactly one new event whatever was sent
    // earlier.
    const int iEventsBefore = QorAnalytics::s_pInstance->GetRaceEndEventCount();
    pSchool->EndLesson();
    // A failed attempt changes nothing in the profile, and the lesson stays available for another
    // try.
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonBits, 0u);
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonsUnlocked, 2);
    EXPECT_EQ(pSchool->GetLessonItemState(2), kAvailable);
    EXPECT_EQ(QorAnalytics::s_pInstance->GetRaceEndEventCount(), iEventsBefore + 1);
    EXPECT_EQ(QorAnalytics::s_pInstance->GetLastRaceEndEvent()[12], "L02_Turn");
    EXPECT_EQ(QorAnalytics::s_pInstance->GetLastRaceEndEvent()[13], "false");
}

// The lesson panel names the lesson started, with or without a demonstration: a lesson
// with none (these have none) never shows the texts of one started before it.
TEST_F(QorRallySchoolTest, EveryLessonStartedNamesItselfOnTheLessonPanel)
{
    // the HUD's scenes and fonts beside the small lesson file
    for (const char* pFolder : {"gui_qor5", "fonts"})
        std::filesystem::copy(std::filesystem::path(QOR_SOURCE_DIR) / "data" / pFolder, m_data / pFolder,
                              std::filesystem::copy_options::recursive);
    // Made after the copy, so the scenes and fonts are already in the data folder when the HUD
    // asks for them.
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    ASSERT_NE(pSchool->GetLessonsMenu(), nullptr);
    // The HUD has to be created before the first StartLesson, or there would be no labels to write
    // the lesson's texts to.
    ASSERT_EQ(pSchool->GetHud()->Create(*pSchool->GetLessonsMenu()), 0);
    const Brenmor::Graphics::HudNode* pHud = pSchool->GetHud()->GetLessonHud();
    ASSERT_NE(pHud, nullptr);
    // Gives the text id of the label at a path. A missing node, or one that is not a text label,
    // gives -2, so the test reports a mismatch instead of following a null pointer.
    auto textId = [pHud](const char* pPath) {
        const auto* pLabel = dynamic_cast<const Brenmor::Graphics::HudTextLabel*>(pHud->GetChild(pPath));
        return pLabel ? pLabel->GetTextId() : -2;
    };
    // No lesson follows itself, so a text left by the lesson before would show up each time; going
    // back to 1 at the end also covers a lesson started twice. StartLesson is called directly
    // because a choice in the menu would be refused for lessons still locked.
    for (int iLesson : {1, 0, 2, 1}) {
        SCOPED_TRACE(iLesson);
        const SchoolLessonData* pData = pSchool->GetLessonData(iLesson);
        ASSERT_NE(pData, nullptr);
        pSchool->StartLesson(iLesson, true); // asked for, but the lesson has no demonstration
        EXPECT_EQ(textId("Replay_Explanations.Stack.TXT_Lecon_Num"), pData->m_iTitle);
        EXPECT_EQ(textId("Replay_Explanations.Stack.TXT_Lecon_Desc"), pData->m_iDescription);
    }
    // the scenes came from this test's folder: none stays cached for the next test
    pSchool->GetHud()->Destroy();
    // The HUD has been destroyed above; the GUI manager follows, and the resource caches go last.
    QMUGuiManager::ResetInstance();
    Brenmor::Graphics::ResetResourceManagers();
}

// ManageFlow is given the time step and the driver's inputs directly, so the test needs neither a
// car nor an input device.
TEST_F(QorRallySchoolTest, TheAcceleratorStartsTheClockInTheSameFrameSteeringDoesNot)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    pSchool->StartLesson(0, false);
    ASSERT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
    QorRallySchool::DriverInputs steering;
    // Steering at full lock is still not a start: the driver may turn the wheels before setting
    // off, and the clock must not move.
    steering.fSteering = -1.f;
    pSchool->ManageFlow(0.01f, steering);
    EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
    EXPECT_EQ(pSchool->GetLessonClock(), 0.f);
    QorRallySchool::DriverInputs accelerating;
    accelerating.fAccelerate = 0.5f;
    accelerating.bAccelerator = true;
    pSchool->ManageFlow(0.01f, accelerating);
    EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kRunning);
    // The frame that starts the clock also counts: one step of 0.01 s takes it from 0 to 0.01, not
    // to 0.
    EXPECT_FLOAT_EQ(pSchool->GetLessonClock(), 0.01f);
}

// No car of the school is the player's while no lesson runs (its menus, the headquarters):
// keys still held from a stage must not drive one. A lesson gives its own car back.
TEST_F(QorRallySchoolTest, WithNoLessonUnderWayNoCarTakesTheDriversInputs)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    auto* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    // Index 0 is the car the first lesson drives and index 1 a car it does not use, so the test
    // can tell giving back one car from giving back both.
    QorHumanController* apControllers[2] = {};
    const char* apNames[2] = {"QOR_CONCEPT_TARMAC_1", "QOR_CONCEPT_GRAVEL_1"};
    for (int i = 0; i < 2; ++i) {
        Brenmor::GameServices::Actor* pCar = pFactory->CreateActor(StringId(apNames[i]));
        Brenmor::GameServices::CreationDesc desc;
        apControllers[i] =
            static_cast<QorHumanController*>(pFactory->CreateComponent(*pCar, StringId("QorHumanController"), desc));
        ASSERT_NE(apControllers[i], nullptr);
        ASSERT_TRUE(apControllers[i]->IsControlEnabled()) << "a car comes with its controller on";
    }
    // Called after both cars exist; the school can only switch the controllers it has collected.
    pSchool->CollectCarControllers();
    pSchool->ShowLessonsMenu();
    EXPECT_FALSE(apControllers[0]->IsControlEnabled());
    EXPECT_FALSE(apControllers[1]->IsControlEnabled());

    pSchool->StartLesson(0, false); // the first lesson drives the default car
    ASSERT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
    // Starting the lesson gives back the controller of its own car only. The other one stays off,
    // or the same keys would drive two cars at once.
    EXPECT_TRUE(apControllers[0]->IsControlEnabled());
    EXPECT_FALSE(apControllers[1]->IsControlEnabled());
}

// The component is still created without its file, but it does not become the running school: the
// global pointer stays null and the lesson count is 0.
TEST_F(QorRallySchoolTest, AMissingLessonFileLeavesAHarmlessSchool)
{
    // SetUp has just written the file, so it is removed here, before MakeSchool tries to read it.
    std::filesystem::remove(m_data / "tuning" / "factories" / "RALLYSCHOOLLESSONS.CFG");
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    EXPECT_EQ(g_pQorRallySchool, nullptr);
    EXPECT_EQ(pSchool->GetLessonCount(), 0);
    // Choosing, ending and managing are each called with no lesson at all. They must return
    // without indexing the empty list and without touching the profile.
    pSchool->OnLessonChosen(0);
    pSchool->EndLesson();
    pSchool->ManageFlow(0.01f, {});
    EXPECT_EQ(m_pProfile->GetRecord().m_uLessonBits, 0u);
}

// Scripts see the school as a global Lua table. It must follow the component's state and disappear
// with the component, so that no script can call into a destroyed school.
TEST_F(QorRallySchoolTest, ScriptsFollowTheSchoolThroughItsLuaTable)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    pSchool->StartLesson(0, false);
    auto* pLua = Brenmor::Core::LuaScript::GetInstance();
    // The results go into Lua globals because that is how they are read back below, by name.
    ASSERT_EQ(pLua->DoString("s, n, c, u = QorRallySchool.FlowState(), QorRallySchool.LessonCount(), "
                             "QorRallySchool.CurrentLesson(), QorRallySchool.UnlockedIndex()"),
              0);
    // Each start value differs from the expected result, so a failed read cannot pass for a good
    // one. iCurrent starts at -2 because -1 is a real answer there, meaning no lesson.
    int iState = -1, iCount = -1, iCurrent = -2, iUnlocked = -1;
    EXPECT_TRUE(pLua->ReadInt("s", iState));
    EXPECT_TRUE(pLua->ReadInt("n", iCount));
    EXPECT_TRUE(pLua->ReadInt("c", iCurrent));
    EXPECT_TRUE(pLua->ReadInt("u", iUnlocked));
    // Scripts get the bare number: 3 is kReady, the state StartLesson reaches without a
    // demonstration. Renumbering the flow states would change what scripts read.
    EXPECT_EQ(iState, 3);
    EXPECT_EQ(iCount, 3);
    EXPECT_EQ(iCurrent, 0);
    EXPECT_EQ(iUnlocked, 0);
    Brenmor::GameServices::ObjectFactory::ResetInstance(); // the level goes, and the school with it
    EXPECT_TRUE(pLua->DoString("assert(QorRallySchool == nil)") == 0);
}

namespace {
// Runs a Lua line and reads the boolean it leaves in "r".
bool LuaBoolean(const char* pCode)
{
    // "r" is a global and keeps its value between calls, so each line passed in has to assign it
    // again. The checks are EXPECTs because a fatal assertion cannot be used in a function that
    // returns a value; a line that fails to run is reported along with its code.
    auto* pLua = Brenmor::Core::LuaScript::GetInstance();
    EXPECT_EQ(pLua->DoString(pCode), 0) << pCode;
    bool bResult = false;
    EXPECT_TRUE(pLua->ReadBool("r", bResult)) << pCode;
    return bResult;
}

// The inputs that set a ready lesson running on the next ManageFlow.
QorRallySchool::DriverInputs Accelerating()
{
    QorRallySchool::DriverInputs inputs;
    inputs.fAccelerate = 1.f;
    inputs.bAccelerator = true;
    return inputs;
}
} // namespace

// Follows one recording from the script's request to the bytes on disk: the request waits until
// the clock starts, the attempt is recorded while it runs, and EndLesson writes the file.
TEST_F(QorRallySchoolTest, ARecordedAttemptIsWrittenToItsReplayFileWhenItEnds)
{
    QorReplayManager manager;
    // Needed for any recording: without a replay manager the attempt runs but the request is
    // dropped, as a later test shows.
    ASSERT_EQ(manager.Create(nullptr, nullptr), 0);
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    EXPECT_TRUE(LuaBoolean("r = QorRallySchool.RecordAttempt('DATA:/REPLAYS/DEMO.RPL')"));
    EXPECT_EQ(pSchool->GetRecordPath(), "DATA:/REPLAYS/DEMO.RPL");
    pSchool->StartLesson(0, false);
    EXPECT_EQ(manager.GetState(), QorReplayManager::STATE_IDLE); // not before the clock starts
    // The accelerator starts the clock, and the recording begins in the same call.
    pSchool->ManageFlow(0.01f, Accelerating());
    ASSERT_TRUE(pSchool->IsRecordingAttempt());
    EXPECT_EQ(manager.GetState(), QorReplayManager::STATE_RECORD);
    // while running, only the next attempt could be recorded: refused
    EXPECT_FALSE(LuaBoolean("r = QorRallySchool.RecordAttempt('DATA:/REPLAYS/OTHER.RPL')"));
    // The loop makes 201 calls, which span 200 steps: 200 x 10 ms gives the 2000 ms expected in
    // the file.
    for (int i = 0; i <= 200; ++i) // 2 s of 10 ms physics steps
        manager.Record_AfterPhysicsStep();
    // Ends the recording, writes the file and clears the path, so a request serves for one attempt
    // only.
    pSchool->EndLesson();
    EXPECT_EQ(manager.GetState(), QorReplayManager::STATE_IDLE);
    EXPECT_FALSE(pSchool->IsRecordingAttempt());
    EXPECT_TRUE(pSchool->GetRecordPath().empty()); // the attempt after is not recorded
    std::ifstream file(m_data / "REPLAYS" / "DEMO.RPL", std::ios::binary);
    ASSERT_TRUE(file.good());
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function instead of building a string.
    const std::string sBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // byte-order mark, version, recorded length (ms), sample interval (s), element count
    ASSERT_EQ(sBytes.size(), 20u);
    // The length is the third of five fields of four bytes, hence offset 8. The bytes are copied
    // out rather than read through a cast pointer, which would break the aliasing rules. At 20
    // bytes the file holds the header fields alone.
    float fLengthMs = 0.f;
    std::memcpy(&fLengthMs, sBytes.data() + 8, 4);
    EXPECT_FLOAT_EQ(fLengthMs, 2000.f);
    // The request refused during the attempt must not have left a file of its own either.
    EXPECT_FALSE(std::filesystem::exists(m_data / "REPLAYS" / "OTHER.RPL"));
}

// Same start as the test before, but the lesson is left instead of ended: the recording stops and
// what it gathered is thrown away.
TEST_F(QorRallySchoolTest, AnAttemptLeftBeforeItsResultsWritesNoReplay)
{
    QorReplayManager manager;
    ASSERT_EQ(manager.Create(nullptr, nullptr), 0);
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    ASSERT_TRUE(pSchool->RecordNextAttempt("DATA:/REPLAYS/LEFT.RPL"));
    pSchool->StartLesson(0, false);
    pSchool->ManageFlow(0.01f, Accelerating());
    // Records the same two seconds as above, so there is something that could have been written.
    for (int i = 0; i <= 200; ++i)
        manager.Record_AfterPhysicsStep();
    // Leaves the running lesson without going through EndLesson, so there is no result and the
    // replay manager must be idle again.
    pSchool->CloseLessonHud();
    EXPECT_EQ(manager.GetState(), QorReplayManager::STATE_IDLE);
    EXPECT_FALSE(pSchool->IsRecordingAttempt());
    EXPECT_FALSE(std::filesystem::exists(m_data / "REPLAYS" / "LEFT.RPL"));
}

TEST_F(QorRallySchoolTest, RecordAttemptRefusesWhatIsNoReplayPath)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    // Lua readily turns a number into a string, so 42 would become a path if the argument's type
    // were not checked.
    EXPECT_FALSE(LuaBoolean("r = QorRallySchool.RecordAttempt(42)"));
    EXPECT_FALSE(LuaBoolean("r = QorRallySchool.RecordAttempt('')"));
    EXPECT_FALSE(LuaBoolean("r = QorRallySchool.RecordAttempt()"));
    EXPECT_TRUE(pSchool->GetRecordPath().empty());
    // without a replay manager the attempt runs unrecorded and the request is dropped
    ASSERT_TRUE(pSchool->RecordNextAttempt("DATA:/REPLAYS/NONE.RPL"));
    pSchool->StartLesson(0, false);
    pSchool->ManageFlow(0.01f, Accelerating());
    EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kRunning);
    EXPECT_FALSE(pSchool->IsRecordingAttempt());
    EXPECT_TRUE(pSchool->GetRecordPath().empty());
}

// JudgeAttempt is a static function of the facts alone, so the rules are tested without a school,
// a level or a profile.
TEST(QorRallySchoolJudging, TimeAccuracyAndChecklist)
{
    using Facts = QorRallySchool::AttemptFacts;
    // The three builders below each switch on a single objective and leave the other facts at
    // their defaults, so a case fails for one reason only.
    auto timed = [](int iPoints, float fWorst, float fClock) {
        Facts f;
        f.bTimeObjective = true;
        f.iControlPoints = iPoints;
        f.fWorstTime = fWorst;
        f.fClock = fClock;
        return f;
    };
    auto accurate = [](float fRatio) {
        Facts f;
        f.bAccuracyObjective = true;
        f.fAccuracyRatio = fRatio;
        return f;
    };
    auto checklist = [](std::vector<int> passed) {
        Facts f;
        f.groupPassed = std::move(passed);
        return f;
    };
    struct Case {
        const char* pWhat;
        Facts facts;
        bool bPassed;
    };
    // Limits are inclusive: 20 s passes a 20 s limit and a ratio of 0.5 passes. Without control
    // points the limit is the worst time itself, so 5.5 s fails against 5 s. In a checklist each
    // number counts the passed exercises of one line, and each line needs at least one: in {1, 0,
    // 3} the three do not make up for the zero.
    const Case kCases[] = {
        // limit = 0.2 s x 50 points + 10 s = 20 s
        {"just inside the time limit", timed(50, 10.f, 20.f), true},
        {"a millisecond over the time limit", timed(50, 10.f, 20.001f), false},
        {"no control point: the worst time alone", timed(0, 5.f, 5.5f), false},
        {"accuracy 50 %", accurate(0.5f), true},
        {"accuracy 49 %", accurate(0.499f), false},
        {"accuracy 0 %", accurate(0.f), false},
        {"every line has a passed exercise", checklist({1, 2, 1}), true},
        {"one line without a passed exercise", checklist({1, 0, 3}), false},
        {"no objective at all", Facts{}, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorRallySchool::JudgeAttempt(c.facts), c.bPassed) << c.pWhat;
}

// Families are compared as whole values, not tested bit by bit: 1 and 2 both name the mouse and
// keyboard, yet 3, which has both bits, falls to the default name, as do 8 and -1.
TEST(QorRallySchoolDevices, AnalyticsNamesOfTheDeviceFamilies)
{
    struct Case {
        int iFamily;
        const char* pName;
    };
    const Case kCases[] = {{0, "NONE"},   {1, "MOUSE/KEYBOARD"}, {2, "MOUSE/KEYBOARD"}, {4, "GAMEPAD"},
                           {32, "STEERING"}, {8, "Unkown"},    {3, "Unkown"},         {-1, "Unkown"}};
    for (const Case& c : kCases)
        EXPECT_STREQ(QorRallySchool::GetInputDeviceName(c.iFamily), c.pName) << c.iFamily;
}

// Needs only a profile, so it does without the lesson file and the object factory of the fixture
// above.
class QorRallySchoolProfileTest : public ProfileTest::Fixture {};

TEST_F(QorRallySchoolProfileTest, ProgressSurvivesASaveAndALoad)
{
    MakeRaceManager();
    ProfileTest::RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // Bits 0, 2 and 31 are set. The top bit shows that the full 32 bits are stored, and 31 below
    // is the highest lesson index such a field can hold.
    pProfile->GetRecord().m_uLessonBits = 0x80000005u;
    pProfile->GetRecord().m_uLessonsUnlocked = 31;
    pProfile->GetRecord().m_uSchoolPromptShown = 1;
    const std::vector<uint8_t> bytes = ProfileTest::SavedBytes(*pProfile);
    // Wipes the progress in memory, so the values found after the load can only come from the
    // saved bytes. The assertion that follows makes sure the wipe really happened.
    pProfile->ResetGameData();
    ASSERT_EQ(pProfile->GetRecord().m_uLessonBits, 0u);
    ASSERT_TRUE(pProfile->ApplyLoadedData(0, bytes.data(), bytes.size()));
    EXPECT_EQ(pProfile->GetRecord().m_uLessonBits, 0x80000005u);
    EXPECT_EQ(pProfile->GetRecord().m_uLessonsUnlocked, 31);
    EXPECT_EQ(pProfile->GetRecord().m_uSchoolPromptShown, 1);
}

// ---- Every screen of the school has a way on ----

namespace {
// A menu standing for one the school did not open (the headquarters, a pause menu).
QorNavigationMenu* OpenStandIn(std::unique_ptr<QorNavigationMenu>& pMenu)
{
    // The caller's pointer owns the menu and the GUI manager is only handed its address, so the
    // menu has to be off the stack before the caller resets or replaces it.
    pMenu = std::make_unique<QorNavigationMenu>();
    QMUGuiManager::GetInstance()->OpenMenu(pMenu.get());
    return pMenu.get();
}
} // namespace

// A lesson taken from the lessons menu opened over the headquarters takes the whole screen:
// no menu stays on the stack through it (a closed one left there kept the pause button shut).
TEST_F(QorRallySchoolTest, ALessonStartedOverTheHeadQuartersLeavesNoMenuOnTheStack)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    std::unique_ptr<QorNavigationMenu> pHeadQuarters;
    // Repeated so that anything a round leaves behind, on the stack or in the school, shows up in
    // the next one.
    for (int iTime = 1; iTime <= 10; ++iTime) {
        SCOPED_TRACE(iTime);
        OpenStandIn(pHeadQuarters);
        pSchool->OpenLessonsMenu(false);
        ASSERT_EQ(pGui->GetMenuCount(), 2u);
        EXPECT_EQ(pGui->GetTopMenu(), static_cast<QMUMenuBase*>(pSchool->GetLessonsMenu()));
        pSchool->OnLessonChosen(0);
        EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
        EXPECT_EQ(pGui->GetMenuCount(), 0u) << "top: " << (pGui->GetTopMenu() ? pGui->GetTopMenu()->GetName() : "");
        // Destroyed only after the stack has been emptied, and before the next round opens a new
        // one.
        pHeadQuarters.reset();
    }
    // Reset while the school, and with it the lessons menu, still exists; TearDown destroys them
    // afterwards.
    QMUGuiManager::ResetInstance();
}

// "Skip the lesson" in the lesson's pause menu: the pause menu closes with the lesson; the
// lessons menu comes alone, and a lesson started from it leaves nothing behind either.
TEST_F(QorRallySchoolTest, SkippingALessonFromItsPauseMenuClosesThePauseMenu)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    std::unique_ptr<QorNavigationMenu> pPause;
    for (int iTime = 1; iTime <= 10; ++iTime) {
        SCOPED_TRACE(iTime);
        pSchool->StartLesson(0, false);
        ASSERT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
        pGui->SetPauseMenu(OpenStandIn(pPause));
        // The call behind skipping a lesson: it ends in the lessons menu, with the flow back in
        // kMenu.
        pSchool->ContinueAfterLesson();
        EXPECT_FALSE(pGui->IsInGameMenuInStack()) << "the pause menu stays under the lessons menu";
        ASSERT_EQ(pGui->GetMenuCount(), 1u);
        EXPECT_EQ(pGui->GetTopMenu(), static_cast<QMUMenuBase*>(pSchool->GetLessonsMenu()));
        EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kMenu);
        pSchool->OnLessonChosen(0);
        EXPECT_EQ(pGui->GetMenuCount(), 0u);
        pGui->SetPauseMenu(nullptr);
        pPause.reset();
    }
    QMUGuiManager::ResetInstance();
}

// The results' buttons (and a demonstration's) go when the lesson starts again from the
// pause menu: the attempt's Validate must not open the lessons menu.
TEST_F(QorRallySchoolTest, ALessonRestartedFromItsResultsDropsTheResultsButtons)
{
    QorRallySchool* pSchool = MakeSchool();
    ASSERT_NE(pSchool, nullptr);
    for (int iTime = 1; iTime <= 10; ++iTime) {
        SCOPED_TRACE(iTime);
        pSchool->StartLesson(0, false);
        pSchool->EndLesson();
        ASSERT_EQ(pSchool->GetFlowState(), QorRallySchool::kResults);
        // The results' buttons are heard through the school's input handler, so its presence in
        // the handler list stands for the buttons being live.
        ASSERT_TRUE(Brenmor::Input::InputHandler::IsHandlerExistInList(&pSchool->GetInputHandler()));
        pSchool->StartCurrentWithoutDemonstration(); // the pause menu's "Restart the lesson"
        EXPECT_EQ(pSchool->GetFlowState(), QorRallySchool::kReady);
        // The handler must be off the list as soon as the lesson is ready again, or a press meant
        // for the car would still act on the old results.
        EXPECT_FALSE(Brenmor::Input::InputHandler::IsHandlerExistInList(&pSchool->GetInputHandler()));
    }
    QMUGuiManager::ResetInstance();
}
