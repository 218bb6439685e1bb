// The pace-note builder of a stage: which file it reads, binding its child triggers to the
// notes by name, rebuilding the triggers along a spline, and damaged pace-note files.
#include "game/copilot/QorPaceNotesBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/app/QorComponentRegistration.h"
#include "game/copilot/QorCopilotTrigger.h"
#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/MakeRaceManager.h"
#include "tests/support/ComponentLuaState.h"
#include "tests/support/HostileLuaFiles.h"

using namespace Brenmor;

namespace {

constexpr const char* kFourNotes = R"(
PaceNotes = {
    A_Left3 = { Sounds = { "LEFT", "THREE" }, Signs = { "L", "3" }, Texts = { "Left", "3" } },
    B_Jump = { Sounds = { "JUMP" }, Signs = { "JUMP" }, Texts = { "Jump" } },
    C_Right4Long = { Sounds = { "RIGHT", "FOUR", "LONG" }, Signs = { "R", "4", "LONG" }, Texts = { "Right", "4", "long" } },
    D_Finish = { Sounds = {}, Signs = { "FINISH" }, Texts = { "Finish" } },
}
)";

// A builder with three child triggers (one named like no note) and a child without a trigger
// action, beside a straight 1000 m line.
constexpr const char* kLevel = R"(<?xml version="1.0" encoding="utf-8"?>
<level name="PACE">
  <actor name="Main" uid="1">
    <actor name="Line" uid="2">
      <component type="Va2FastPathComp"><property name="Loop" value="false"/></component>
      <actor name="P0" uid="3"><transform position="0 0 0"/></actor>
      <actor name="P1" uid="4"><transform position="0 250 0"/></actor>
      <actor name="P2" uid="5"><transform position="0 500 0"/></actor>
      <actor name="P3" uid="6"><transform position="0 750 0"/></actor>
      <actor name="P4" uid="7"><transform position="0 1000 0"/></actor>
    </actor>
    <actor name="Notes" uid="10">
      <component type="QorPaceNotesBuilder">
        <property name="Spline" value="Line"/>
      </component>
      <actor name="B_Jump" uid="11">
        <transform position="5 6 7"/>
        <component type="QorCopilotTrigger"/>
        <component type="QorCopilotTriggerAction">
          <property name="Simple Switch Info Distances" value="30"/>
        </component>
      </actor>
      <actor name="A_Left3" uid="12">
        <component type="QorCopilotTrigger"/>
        <component type="QorCopilotTriggerAction"/>
      </actor>
      <actor name="Z_Unknown" uid="13">
        <component type="QorCopilotTrigger"/>
        <component type="QorCopilotTriggerAction"/>
      </actor>
      <actor name="Marker" uid="14"/>
    </actor>
  </actor>
</level>
)";

class QorPaceNotesBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("qor_pacenotes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "factories" / "pacenotes");
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Core::FileSystemController::GetInstance()->Mount("TUNING:/", m_folder.string());
        Core::LuaScript::ResetInstance();
        m_lua.emplace();
        GameServices::ObjectFactory::ResetInstance();
        GameServices::ObjectFactory::GetInstance()->SetArchetypeLoader(&Game::LevelFile::LoadArchetype);
        QorRegisterComponents(GameServices::ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        GameServices::ObjectFactory::ResetInstance();
        m_lua.reset();
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        std::filesystem::remove_all(m_folder);
    }

    // The default file, the one a level that is no rally's reads.
    void WriteDefault(const std::string& sText)
    {
        std::ofstream(m_folder / "factories" / "pacenotes" / "default.cfg") << sText;
    }
    GameServices::Actor* BuildLevel()
    {
        std::vector<GameServices::ActorDesc> level;
        EXPECT_EQ(Game::LevelFile::ParseLevelText(kLevel, "pace.plm", level), 0);
        EXPECT_EQ(level.size(), 1u);
        return level.empty() ? nullptr : GameServices::ObjectFactory::GetInstance()->CreateActorFromDesc(level[0]);
    }
    static QorCopilotTriggerAction* Action(GameServices::Actor* pNotes, const char* pName)
    {
        return GameServices::GetComponent<QorCopilotTriggerAction>(pNotes->FindChild(StringId(pName)));
    }

    std::filesystem::path m_folder;
    std::optional<TestSupport::ComponentLuaStateScope> m_lua;
};

} // namespace

// The file of the rally whose level is played, with the special's number; the default file
// for a level no rally has, said in a warning.
TEST(QorPaceNotesBuilderPath, RallyLevelOrDefault)
{
    TestSupport::ResetOnSampleData();
    Brenmor::StrongPtr<QorRaceManager> pRaceManager = TestSupport::MakeRaceManager();
    GameServices::ObjectFactory factory;
    GameServices::CreationDesc desc;
    QorPaceNotesBuilder builder(*factory.CreateActor(StringId("Notes")), desc);
    builder.m_iSS = 3;
    struct Case {
        const char* pLevel;
        const char* pExpected;
        bool bWarned;
    };
    const Case cases[] = {
        {"DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM", "TUNING:/Factories/Pacenotes/FI_STAGE01/SS3.cfg", false},
        {"data:/levels/se_sweden/se_sweden.plm", "TUNING:/Factories/Pacenotes/SE_SWEDEN/SS3.cfg", false},
        {"DATA:/LEVELS/NOWHERE/NOWHERE.PLM", "TUNING:/Factories/Pacenotes/default.cfg", true},
        {"", "TUNING:/Factories/Pacenotes/default.cfg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pLevel);
        Core::LogCapture log;
        EXPECT_EQ(builder.GetStageFilePath(pRaceManager.Get(), c.pLevel), c.pExpected);
        EXPECT_EQ(log.Contains("No RallyData found, using default", Core::LOG_WARNING), c.bWarned);
    }
    // a level loaded on its own, without a race manager, quietly takes the default file
    Core::LogCapture log;
    EXPECT_EQ(builder.GetStageFilePath(nullptr, "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"),
              "TUNING:/Factories/Pacenotes/default.cfg");
    EXPECT_EQ(log.Count(), 0u);
    pRaceManager.Reset();
    Graphics::ResetResourceManagers();
    Core::FileSystemController::ResetInstance();
    Core::LuaScript::ResetInstance();
}

// The builder loads its notes before its triggers bind to them: each trigger takes the note of
// its name, one named like no note keeps none, a note whose signs outnumber the trigger's
// distances is reported.
TEST_F(QorPaceNotesBuilderTest, TriggersBindTheirNotesByName)
{
    WriteDefault(kFourNotes);
    Core::LogCapture log;
    GameServices::Actor* pMain = BuildLevel();
    ASSERT_NE(pMain, nullptr);
    GameServices::Actor* pNotes = pMain->FindChild(StringId("Notes"));
    const QorPaceNotesBuilder* pBuilder = GameServices::GetComponent<QorPaceNotesBuilder>(pNotes);
    ASSERT_NE(pBuilder, nullptr);
    EXPECT_EQ(pBuilder->GetNotes().GetCount(), 4u);
    EXPECT_TRUE(log.Contains("Loading pacenotes file TUNING:/Factories/Pacenotes/default.cfg", Core::LOG_INFO));
    ASSERT_NE(Action(pNotes, "B_Jump")->m_pBoundNote, nullptr);
    EXPECT_EQ(Action(pNotes, "B_Jump")->m_pBoundNote->signs, (std::vector<std::string>{"JUMP"}));
    ASSERT_NE(Action(pNotes, "A_Left3")->m_pBoundNote, nullptr);
    EXPECT_EQ(Action(pNotes, "A_Left3")->m_pBoundNote->sounds, (std::vector<std::string>{"LEFT", "THREE"}));
    EXPECT_EQ(Action(pNotes, "Z_Unknown")->m_pBoundNote, nullptr);
    // B_Jump has one distance for one sign; A_Left3 none for two
    EXPECT_TRUE(log.Contains("SimpleDistances and Signs count should be equals ( Main/Notes/A_Left3 )", Core::LOG_ERROR));
    EXPECT_FALSE(log.Contains("( Main/Notes/B_Jump )"));
}

// Reload after the file changed: every trigger takes its new note by name and stays where it
// is; a trigger without a note and a child without a trigger action are reported.
TEST_F(QorPaceNotesBuilderTest, ReloadRebindsWithoutMoving)
{
    WriteDefault(kFourNotes);
    GameServices::Actor* pMain = BuildLevel();
    ASSERT_NE(pMain, nullptr);
    GameServices::Actor* pNotes = pMain->FindChild(StringId("Notes"));
    QorPaceNotesBuilder* pBuilder = GameServices::GetComponent<QorPaceNotesBuilder>(pNotes);
    ASSERT_NE(pBuilder, nullptr);
    const Math::Vector3 before = pNotes->FindChild(StringId("B_Jump"))->GetPos();

    WriteDefault(R"(PaceNotes = {
        B_Jump = { Sounds = { "CREST" }, Signs = { "CREST", "CAUTION" }, Texts = { "Crest", "Caution" } },
        Z_Unknown = { Sounds = { "CAUTION" }, Signs = { "CAUTION" }, Texts = { "Caution" } },
    })");
    Core::LogCapture log;
    pBuilder->Reload();
    ASSERT_NE(Action(pNotes, "B_Jump")->m_pBoundNote, nullptr);
    EXPECT_EQ(Action(pNotes, "B_Jump")->m_pBoundNote->sounds, (std::vector<std::string>{"CREST"}));
    ASSERT_NE(Action(pNotes, "Z_Unknown")->m_pBoundNote, nullptr);
    EXPECT_EQ(Action(pNotes, "Z_Unknown")->m_pBoundNote->signs, (std::vector<std::string>{"CAUTION"}));
    EXPECT_EQ(Action(pNotes, "A_Left3")->m_pBoundNote, nullptr);
    EXPECT_TRUE(log.Contains("Can't find pacenote for Actor Main/Notes/A_Left3", Core::LOG_WARNING));
    EXPECT_TRUE(log.Contains("Actor Main/Notes/Marker does not have QorCopilotTriggerAction component", Core::LOG_WARNING));
    const Math::Vector3 after = pNotes->FindChild(StringId("B_Jump"))->GetPos();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(pNotes->GetChildren().size(), 4u);
}

// Four notes on a 1000 m line: the old children go, one trigger per note in note order at 250,
// 500, 750 and 1000 m, each with one Simple distance of 10 m per sign, a box 1 m along the
// line, 8 m across and 5 m high.
TEST_F(QorPaceNotesBuilderTest, RebuildSpacesTheNotesAlongTheSpline)
{
    WriteDefault(kFourNotes);
    GameServices::Actor* pMain = BuildLevel();
    ASSERT_NE(pMain, nullptr);
    GameServices::Actor* pNotes = pMain->FindChild(StringId("Notes"));
    QorPaceNotesBuilder* pBuilder = GameServices::GetComponent<QorPaceNotesBuilder>(pNotes);
    ASSERT_NE(pBuilder, nullptr);
    pBuilder->Rebuild();
    EXPECT_EQ(pBuilder->GetEditorRefreshCount(), 1);
    struct Expected {
        const char* pName;
        float fY;
        std::vector<float> distances;
    };
    const Expected expected[] = {
        {"A_Left3", 250.f, {10.f, 10.f}},
        {"B_Jump", 500.f, {10.f}},
        {"C_Right4Long", 750.f, {10.f, 10.f, 10.f}},
        {"D_Finish", 1000.f, {10.f}},
    };
    ASSERT_EQ(pNotes->GetChildren().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].pName);
        GameServices::Actor* pChild = pNotes->GetChildren()[i];
        EXPECT_STREQ(pChild->GetName().c_str(), expected[i].pName);
        const Math::Matrix34 world = pChild->GetWorldTransform();
        EXPECT_NEAR(world.translation.x, 0.f, 0.01f);
        EXPECT_NEAR(world.translation.y, expected[i].fY, 0.5f);
        EXPECT_NEAR(world.translation.z, 0.f, 0.01f);
        // along the line (+y), across it to the left (-x), up
        EXPECT_NEAR(world.xAxis.y, 1.f, 1e-3f);
        EXPECT_NEAR(world.yAxis.x, -8.f, 1e-3f);
        EXPECT_NEAR(world.zAxis.z, 5.f, 1e-3f);
        QorCopilotTriggerAction* pAction = GameServices::GetComponent<QorCopilotTriggerAction>(pChild);
        ASSERT_NE(pAction, nullptr);
        EXPECT_EQ(pAction->GetSimpleDistances(), expected[i].distances);
        ASSERT_NE(pAction->m_pBoundNote, nullptr);
        EXPECT_EQ(pAction->m_pBoundNote->sName, expected[i].pName);
    }
}

// Without a spline nothing changes; a file that does not load leaves the triggers too.
TEST_F(QorPaceNotesBuilderTest, RebuildNeedsASplineAndNotes)
{
    WriteDefault(kFourNotes);
    GameServices::Actor* pMain = BuildLevel();
    ASSERT_NE(pMain, nullptr);
    GameServices::Actor* pNotes = pMain->FindChild(StringId("Notes"));
    QorPaceNotesBuilder* pBuilder = GameServices::GetComponent<QorPaceNotesBuilder>(pNotes);
    ASSERT_NE(pBuilder, nullptr);
    {
        pBuilder->m_spline.SetEntityName(StringId());
        Core::LogCapture log;
        pBuilder->Rebuild();
        EXPECT_TRUE(log.Contains("Please spcify a spline", Core::LOG_ERROR));
        EXPECT_EQ(pNotes->GetChildren().size(), 4u);
        EXPECT_EQ(pBuilder->GetNotes().GetCount(), 4u);
    }
    {
        pBuilder->m_spline.SetEntityName(StringId("Line"));
        WriteDefault("PaceNotes = {}");
        pBuilder->Rebuild();
        EXPECT_EQ(pNotes->GetChildren().size(), 4u);
        EXPECT_EQ(pBuilder->GetEditorRefreshCount(), 0);
    }
}

// Damaged or missing files: the load fails (and the builder's post-init with it) when no note
// is left; a note with an entry that is no text is skipped, the others load.
TEST_F(QorPaceNotesBuilderTest, DamagedFiles)
{
    GameServices::ObjectFactory factory;
    GameServices::CreationDesc desc;
    QorPaceNotesBuilder builder(*factory.CreateActor(StringId("Notes")), desc);
    struct Case {
        const char* pWhat;
        const char* pText; // null: no file
        int iStatus;
        uint32_t uNotes;
    };
    const Case cases[] = {
        {"no file", nullptr, 0x10000, 0},
        {"does not run", "PaceNotes = { A = {", 0x10000, 0},
        {"no notes", "PaceNotes = {}", 0x10000, 0},
        {"no table", "Other = { A = { Signs = { \"L\" } } }", 0x10000, 0},
        {"a bad entry", "PaceNotes = { A = { Signs = { \"L\", {} } }, B = { Signs = { \"R\" } } }", 0, 1},
        {"only bad entries", "PaceNotes = { A = { Sounds = { false } } }", 0x10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        std::filesystem::remove(m_folder / "factories" / "pacenotes" / "default.cfg");
        if (c.pText)
            WriteDefault(c.pText);
        Core::LogCapture log;
        EXPECT_EQ(builder.LoadFileForLevel(""), c.iStatus);
        EXPECT_EQ(builder.GetNotes().GetCount(), c.uNotes);
        EXPECT_EQ(builder.PostObjectInit(desc), c.iStatus);
        EXPECT_EQ(log.Contains("Error loading pacenote,skipping", Core::LOG_ERROR), c.iStatus != 0);
        if (c.uNotes == 1) {
            EXPECT_NE(builder.GetNotes().Find(StringId("B")), nullptr);
        }
    }
}

// A stage's pace-note file runs once, in the sandbox, where os does not exist: a file that
// calls it gives no notes (the builder fails, logged), one that calls it only when it finds
// os gives the notes it declares; no shell command runs either way.
TEST_F(QorPaceNotesBuilderTest, APaceNoteFileReachingForTheHostRunsNothing)
{
    GameServices::ObjectFactory factory;
    GameServices::CreationDesc desc;
    QorPaceNotesBuilder builder(*factory.CreateActor(StringId("Notes")), desc);
    using H = TestSupport::HostileLuaFiles;
    const struct {
        const char* pWhat;
        std::string (H::*variant)(const std::string&) const;
        int iStatus;
        uint32_t uNotes;
    } cases[] = {
        {"calling os", &H::Direct, 0x10000, 0},
        {"calling os when found", &H::Guarded, 0, 4},
        {"looping when os is found", &H::GuardedLoop, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        H files;
        WriteDefault((files.*c.variant)(kFourNotes));
        Core::LogCapture log;
        EXPECT_EQ(builder.LoadFileForLevel(""), c.iStatus);
        EXPECT_FALSE(files.MarkerExists());
        EXPECT_EQ(builder.GetNotes().GetCount(), c.uNotes);
        EXPECT_EQ(log.Contains("Error parsing config file TUNING:/Factories/Pacenotes/default.cfg", Core::LOG_ERROR),
                  c.iStatus != 0);
        EXPECT_TRUE(Core::LuaScript::GetInstance()->GetLuaState()->GetGlobal("PaceNotes").IsNil());
    }
}
