// Constructors, cars, teams and car parameters read from a factory file that a player may
// have edited: each damaged element is left out with the factory's message, the others load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/enums/QorEnumerations.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"
#include "support/MakeRaceManager.h"

namespace fs = std::filesystem;

namespace {

// DATA:/ resolves against the data root that SetUp points at m_root, so this is the same file that
// Probe writes as m_root / "probe.cfg"; the two names have to change together.
constexpr const char* kProbePath = "DATA:/probe.cfg";
// The text holds both the probe path and the element name X, so it matches only while Probe keeps
// using both.
constexpr const char* kSkipped = "In factory DATA:/probe.cfg, element X failed to load; skipping...";

// One element "X" built from a sound table with one change made after it ("" for none).
struct Case {
    // Runs in the same Lua file after the table is built, so it can replace a field or, with nil,
    // remove it.
    const char* pChange;   // Lua statement on Probe.X
    bool bLoads;
    // Null is a demand too: Probe then expects the load to log no warning at all.
    const char* pWarning;  // a warning the load must give, or null
};

// The race manager over the minimal fixture data (constructors Alpha and Bravo, the car
// Volkswagen_Polo_R, the rallies AA_ALPHA and BB_BRAVO), so that names resolve.
class GameDataElementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Lua script is a process-wide singleton; starting afresh keeps globals of an earlier
        // test, such as Probe, out of this one.
        Brenmor::Core::LuaScript::ResetInstance();
        // The test's own name is part of the path, so two tests of this fixture do not write to
        // the same directory.
        m_root = fs::temp_directory_path() /
                 ("qor_gamedata_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run can leave the directory behind, and copying onto existing files without
        // an overwrite option is an error.
        fs::remove_all(m_root);
        // The tests write probe.cfg into the data root, so they work on a copy and leave the
        // source tree's fixture as it is.
        fs::copy(fs::path(QOR_SOURCE_DIR) / "tests" / "fixtures" / "race" / "minimal", m_root,
                 fs::copy_options::recursive);
        // The data root has to be in place before the race manager is made, because its
        // constructors, cars and rallies come from the files below it.
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        m_pRaceManager = TestSupport::MakeRaceManager();
    }
    void TearDown() override
    {
        // The race manager goes first, while the singletons it was set up with still exist; the
        // directory goes last, when nothing reads from it any more.
        m_pRaceManager.Reset();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
        fs::remove_all(m_root);
    }

    // Loads the factory "Probe" holding X = sBase, changed by the case, and checks whether X
    // is there and what the log says; returns X or null.
    template <class T>
    const T* Probe(QMUFactory<T>& factory, const std::string& sBase, const Case& c)
    {
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the load. A case gives two lines, such as "Probe = { X = { Name = 12,
        // Skin = 'LOGO' } }" and then "Probe.X.Name = nil".
        std::ofstream(m_root / "probe.cfg") << "Probe = { X = " << sBase << " }\n" << c.pChange << "\n";
        // Starts after SetUp has loaded the fixture data, so the checks below see only messages
        // from this one load.
        Brenmor::Core::LogCapture capture;
        // Expected to succeed in the refused cases as well: a damaged element costs itself, not
        // the file.
        EXPECT_TRUE(factory.MorphLoadFromFile(kProbePath, "Probe", false));
        const T* pElement = factory.Find(Brenmor::StringId("X"));
        EXPECT_EQ(pElement != nullptr, c.bLoads);
        // Checked in both directions: a refused element must be reported, and a loaded one must
        // not be.
        EXPECT_EQ(capture.Contains(kSkipped, Brenmor::Core::LOG_ERROR), !c.bLoads);
        if (c.pWarning)
            EXPECT_TRUE(capture.Contains(c.pWarning, Brenmor::Core::LOG_WARNING)) << c.pWarning;
        else
            EXPECT_EQ(capture.Count(Brenmor::Core::LOG_WARNING), 0u);
        // May be null, and EXPECT does not stop the test, so callers check it before reading
        // fields. They also keep the factory alive while they use the pointer.
        return pElement;
    }

    fs::path m_root;
    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
};

} // namespace

TEST_F(GameDataElementsTest, AConstructorNeedsItsNameIdAndSkin)
{
    // Each row changes one field of a valid element, so a refusal can be put down to that field.
    // The unchanged row proves that the base loads by itself; without it the refusals could have
    // another cause.
    const Case cases[] = {
        {"", true, nullptr},
        {"Probe.X.Name = nil", false, nullptr},
        {"Probe.X.Name = '12'", false, nullptr},   // a number written as text is no number
        {"Probe.X.Name = 12.5", false, nullptr},   // an id is an integer
        {"Probe.X.Skin = nil", false, nullptr},
        {"Probe.X.Skin = 7", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pChange);
        // A new factory for each case, so an X loaded by the previous row cannot be found in this
        // one.
        QMUFactory<ConstructorData> factory;
        const ConstructorData* pConstructor = Probe(factory, "{ Name = 12, Skin = 'LOGO' }", c);
        if (pConstructor && !*c.pChange) {
            EXPECT_EQ(pConstructor->m_iNameId, 12);
            EXPECT_EQ(pConstructor->m_sSkin, "LOGO");
        }
    }
}

TEST_F(GameDataElementsTest, ACarNeedsALoadedConstructorAndItsNumbers)
{
    // Bravo is a constructor of the fixture data, and the body texture is in lower case so that
    // the conversion to upper case shows.
    const std::string sCar =
        "{ Name = 1, ShortName = 2, ArchetypeName = 'A', CustomPacName = 'DATA:/PAC/X.PAC', Skin = 'S', "
        "DirtPac = 'D', Constructor = 'Bravo', Category = 1, CockpitHud = 'H', BodyTexture = 'x_body', "
        "HorsePower = 300, WheelDrive = 4, TorqueNm = 400, TorqueRpm = 4000, Weight = 1200, "
        "Wheels = { 'WT', 'WG', 'WS' }, WipersLimit = { 0.5, 1.5, 0.25, 1.25 } }";
    // A missing body texture only warns and missing wiper limits pass silently, but one wrong item
    // in the wheel or wiper list refuses the whole car.
    const Case cases[] = {
        {"", true, nullptr},
        {"Probe.X.BodyTexture = nil", true, "No body texture for livery ( car: X)"},
        {"Probe.X.WipersLimit = nil", true, nullptr},
        {"Probe.X.Constructor = 'Nobody'", false, nullptr},
        {"Probe.X.Constructor = nil", false, nullptr},
        {"Probe.X.Category = 3", false, nullptr}, // the end value is no championship
        {"Probe.X.Category = -1", false, nullptr},
        {"Probe.X.ShortName = nil", false, nullptr},
        {"Probe.X.ArchetypeName = nil", false, nullptr},
        {"Probe.X.CustomPacName = nil", false, nullptr},
        {"Probe.X.DirtPac = nil", false, nullptr},
        {"Probe.X.CockpitHud = nil", false, nullptr},
        {"Probe.X.HorsePower = nil", false, nullptr},
        {"Probe.X.WheelDrive = 'four'", false, nullptr},
        {"Probe.X.TorqueNm = nil", false, nullptr},
        {"Probe.X.TorqueRpm = 4000.5", false, nullptr},
        {"Probe.X.Weight = nil", false, nullptr},
        {"Probe.X.Wheels = { 'WT', {} }", false, nullptr},
        {"Probe.X.WipersLimit = { 0.5, 'up' }", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pChange);
        QMUFactory<CarData> factory;
        const CarData* pCar = Probe(factory, sCar, c);
        if (pCar && !*c.pChange) {
            // Compares addresses: the car points to the race manager's own constructor entry, not
            // to a copy of it.
            EXPECT_EQ(pCar->m_pConstructor, m_pRaceManager->GetConstructorFactory().Find(Brenmor::StringId("Bravo")));
            EXPECT_EQ(pCar->m_sBodyTexture, "X_BODY") << "kept in upper case";
            EXPECT_EQ(pCar->m_aWheels, (std::vector<std::string>{"WT", "WG", "WS"}));
            // Exact comparison works because all four values are representable in binary floating
            // point.
            EXPECT_EQ(pCar->m_aWipersLimit, (std::vector<float>{0.5f, 1.5f, 0.25f, 1.25f}));
            EXPECT_EQ(pCar->m_eCategory, QorChampionships::QOR2);
            EXPECT_EQ(pCar->m_iTorqueSpeed, 4000);
        }
    }
}

TEST_F(GameDataElementsTest, ATeamNeedsALoadedCarItsCrewAndKnownRallies)
{
    // The car and the rally are names from the fixture data, since a team loads only if both
    // resolve.
    const std::string sTeam =
        "{ TeamID = 1, TeamName = 1352, Category = 0, Car = 'Volkswagen_Polo_R', MotorHome = 'MH', "
        "PilotInfo = { FirstName = 'Arvo', LastName = 'Tessen', Country = 22, Skin = 'S', Skinset = 'SS' }, "
        "CopilotInfo = { FirstName = 'Ines', LastName = 'Caldo', Country = 23 }, "
        "Rallies = { 'BB_BRAVO' }, Level = 80, Experience = 5, StickerNumber = 7 }";
    // An empty or absent rally list is accepted, while one unknown name or one number among good
    // names refuses the team.
    const Case cases[] = {
        {"", true, nullptr},
        {"Probe.X.Rallies = { }", true, nullptr},
        {"Probe.X.Rallies = nil", true, nullptr},
        {"Probe.X.CopilotInfo.Female = 'yes'", true, nullptr}, // only a boolean counts
        {"Probe.X.Rallies = { 'ZZ_NOWHERE' }", false, nullptr},
        {"Probe.X.Rallies = { 'BB_BRAVO', 3 }", false, nullptr},
        {"Probe.X.Car = 'Nobody'", false, nullptr},
        {"Probe.X.MotorHome = nil", false, nullptr},
        {"Probe.X.TeamID = 9999", false, nullptr},
        {"Probe.X.Category = 3", false, nullptr},
        {"Probe.X.PilotInfo = nil", false, nullptr},
        {"Probe.X.PilotInfo.Country = 80", false, nullptr}, // the end value is no nationality
        {"Probe.X.PilotInfo.Skin = nil", false, nullptr},
        {"Probe.X.PilotInfo.Skinset = nil", false, nullptr},
        {"Probe.X.PilotInfo.LastName = nil", false, nullptr},
        {"Probe.X.CopilotInfo = nil", false, nullptr},
        {"Probe.X.CopilotInfo.FirstName = nil", false, nullptr},
        {"Probe.X.Level = nil", false, nullptr},
        {"Probe.X.Experience = nil", false, nullptr},
        {"Probe.X.StickerNumber = '7'", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pChange);
        QMUFactory<TeamData> factory;
        const TeamData* pTeam = Probe(factory, sTeam, c);
        if (pTeam && !*c.pChange) {
            // One bit per rally position: position 1 gives the value 2, and bit 0 stays clear.
            EXPECT_EQ(pTeam->m_uRallyMask, 1u << 1) << "BB_BRAVO is rally position 1";
            // Joined from FirstName and LastName with a space between them.
            EXPECT_EQ(pTeam->m_sCopilotFullName, u"Ines Caldo");
            EXPECT_FALSE(pTeam->m_bCopilotFemale);
            EXPECT_EQ(pTeam->m_iStickerNumber, 7);
        }
        // Finds the row by its text, so an edit to that row in the table has to be repeated here
        // or the check below no longer runs.
        if (pTeam && std::string(c.pChange) == "Probe.X.Rallies = { }") {
            // All 32 bits are set, not just those of the fixture's two rallies.
            EXPECT_EQ(pTeam->m_uRallyMask, 0xFFFFFFFFu) << "no rally listed: every rally";
        }
    }
}

TEST_F(GameDataElementsTest, ACarParameterNeedsItsTextsAndCategory)
{
    // The number among the mesh names is deliberate, and Balanced is the only mentality given, so
    // the others show their default.
    const std::string sParameter = "{ Name = 358, LowerLoca = 377, UpperLoca = 378, Meshes = { 'M1', 5, 'M2' }, "
                                   "Category = 3, Camera = 'CAM', Anim = 'ANIM', Balanced = 6 }";
    const Case cases[] = {
        {"", true, nullptr},
        {"Probe.X.Aggressive = 'high'", true, nullptr}, // a mentality value that is no number keeps 9
        {"Probe.X.Anim3D = 12", true, nullptr},
        {"Probe.X.Name = nil", false, nullptr},
        {"Probe.X.LowerLoca = nil", false, nullptr},
        {"Probe.X.UpperLoca = nil", false, nullptr},
        {"Probe.X.Meshes = 'M1'", false, nullptr},
        {"Probe.X.Category = 4", false, nullptr}, // the end value is no category
        {"Probe.X.Camera = 5", false, nullptr},
        {"Probe.X.Anim = nil", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pChange);
        QMUFactory<CarParameter> factory;
        const CarParameter* pParameter = Probe(factory, sParameter, c);
        // Unlike the other tests, this one checks every row that loads, so the values must also
        // hold with the text in Aggressive and the number in Anim3D.
        if (pParameter) {
            // Of 'M1', 5 and 'M2' the number is dropped and the parameter still loads, whereas a
            // bad item in a car's wheel list refuses the car.
            EXPECT_EQ(pParameter->m_aMeshes.size(), 2u) << "mesh names are texts only";
            // The table gives no icon anchor, so 11 is supplied by the loading side.
            EXPECT_EQ(pParameter->m_iIconAnchor, 11);
            // Reached in two ways: the key is absent in the base element and holds a text in the
            // 'high' row.
            EXPECT_FLOAT_EQ(pParameter->m_afMentality[QorMentality::Aggressive], 9.f);
            EXPECT_FLOAT_EQ(pParameter->m_afMentality[QorMentality::Balanced], 6.f);
            EXPECT_FLOAT_EQ(pParameter->m_afMentality[QorMentality::Reliable], 9.f);
            EXPECT_EQ(pParameter->m_eCategory, QorCarTuningCategory::Brake);
        }
    }
}
