// The wear-and-tear manager: its four data files (good, damaged and missing), the parts'
// life rules, what a hit does to each part by side and level, the wear the career keeps
// between stages and its repair, and when the manager applies wear at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearAndTearState.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "tests/game/vehicle/wear/WearTestSupport.h"
#include "tests/support/HostileLuaFiles.h"

using namespace Brenmor;
namespace fs = std::filesystem;

namespace {

constexpr float kUnset = std::numeric_limits<float>::lowest();

// Four small data files a test can replace one by one.
const char* const kGoodParts = R"(MechaPartsLife = {
    Engine = { Life = 100, RepairType = QorRepairType.Engine,
               DynaModifier = { QorDynaWatModifier.EnginePeakTorque }, Percentage = { 100 } },
    Gearbox = { Life = 50, RepairType = 2 },
    Radio = { Life = 10, RepairType = QorRepairType.Electronics,
              DynaModifier = { QorDynaWatModifier.Electronic }, Percentage = { 50 } },
})";
const char* const kGoodPairs = R"(BodyworkMechaPair = {
    Bumper = { ShieldMech = { "Bumper" }, LinkedMech = { "Engine" }, StateRatio = { 0, 50 } },
})";
const char* const kGoodModifiers = R"(DynaWatModifiers = {
    Torque = { Type = QorDynaWatModifier.EnginePeakTorque, Value = 0.4 },
})";
const char* const kGoodTyres = R"(EndRaceTyresWears = {
    Gravel = { TyreType = QorTyreType.TYPE_GRAVEL, Modifiers = { { SurfaceType = QorSurfaceTypes.GRAVEL, Factor = 6 } } },
})";

// A race manager that holds the race a test gives it.
class BareRaceManager : public Va2RaceManager {
public:
    void SetSelection(int, int, int, int) override {}
    bool GetSelection(int&, int&, int&, int&) override { return true; }
    void ClearRace() override {}
    int GetVehicleCount() override { return 0; }
    Va2Vehicle* GetVehicleByPlayerIndex(int) override { return nullptr; }
    int OnVehicleReady(Va2Vehicle*, int, const Core::TextureResource*) override { return 0; }
};

// A race whose state a test sets.
class StateRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void SetState(int iState) { m_iState = iState; }
};

// A car actor with what the manager looks for, and a data root of its own for the files.
class WearManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::LuaScript::ResetInstance();
        m_root = fs::temp_directory_path() /
                 ("qor_wear_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        QorPublishLuaEnumerations();
        WriteAll();
    }
    void TearDown() override
    {
        m_pCar.reset();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
        fs::remove_all(m_root);
    }

    void Write(const char* pName, const std::string& sText) { std::ofstream(m_root / pName) << sText; }
    void WriteAll()
    {
        Write("parts.lua", kGoodParts);
        Write("pairs.lua", kGoodPairs);
        Write("modifiers.lua", kGoodModifiers);
        Write("tyres.lua", kGoodTyres);
    }

    // A manager on a fresh car (drive train, monitor and breakables beside it unless left
    // out), with the four file paths set.
    QorWearAndTearManager* MakeManager(bool bWithBreakables = true, bool bFreshLua = true)
    {
        m_pCar.reset();
        // a Lua state of its own for each car, as a fresh game has, unless the test wants the one before
        if (bFreshLua) {
            Core::LuaScript::ResetInstance();
            QorPublishLuaEnumerations();
        }
        m_pCar = std::make_unique<QorTest::ActorScope>("WearCar");
        QorTest::AddComponent<VA2VehicleSDK>(**m_pCar);
        QorTest::AddComponent<QorWearAndTearMonitor>(**m_pCar);
        m_pBreakables = bWithBreakables ? QorTest::AddComponent<Va2VehicleBreakables>(**m_pCar) : nullptr;
        m_pWear = QorTest::AddComponent<QorWearAndTearManager>(**m_pCar);
        m_pWear->m_strMechaPartsLifeFile = "DATA:/parts.lua";
        m_pWear->m_strBodyworkMechaPairFile = "DATA:/pairs.lua";
        m_pWear->m_strDynaWatModifierFile = "DATA:/modifiers.lua";
        m_pWear->m_strEndRaceTyresWearsFile = "DATA:/tyres.lua";
        return m_pWear;
    }
    int Init()
    {
        GameServices::CreationDesc desc;
        return m_pWear->PostObjectInit(desc);
    }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    // A manager on a fresh car whose engine is built at fTorque N m, loaded and started: the
    // car's drive, or null when loading or starting failed.
    VA2VehicleSDK* StartWithEngineAt(float fTorque)
    {
        MakeManager();
        if (Init() != 0)
            return nullptr;
        VA2VehicleSDK* pSDK = GameServices::GetComponent<VA2VehicleSDK>(m_pCar->Get());
        pSDK->SetEnginePeakTorque(fTorque);
        return m_pWear->Start(Context()) == 0 ? pSDK : nullptr;
    }

    std::vector<uint32_t> Counts() const
    {
        return {m_pWear->m_MechaPartLifeFactory.GetCount(), m_pWear->m_BodyworkMechaPairFactory.GetCount(),
                m_pWear->m_DynaWatModifierFactory.GetCount(), m_pWear->m_EndRaceTyresWearFactory.GetCount()};
    }
    MechaPartLife& Part(const char* pName) { return *m_pWear->m_MechaPartLifeFactory.Find(StringId(pName)); }

    QorTest::EditModeScope m_editMode;
    fs::path m_root;
    std::unique_ptr<QorTest::ActorScope> m_pCar;
    QorWearAndTearManager* m_pWear = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
};

} // namespace

// The four files load in the order parts, pairs, modifiers, tyres; the first one that is not
// given, missing, damaged or without a usable element fails the component and the files after
// it are not read.
TEST_F(WearManagerTest, TheFirstUnusableFileFailsAndTheLaterOnesAreNotRead)
{
    struct Case {
        const char* pWhat;
        const char* pFile;     // replaced...
        const char* pText;     // ... by this text (null: the path is left empty)
        std::vector<uint32_t> counts; // elements loaded afterwards, by file
        const char* pLog;      // an error naming what went wrong
    };
    const Case cases[] = {
        {"all good", nullptr, nullptr, {3, 1, 1, 1}, nullptr},
        {"parts path empty", "parts.lua", nullptr, {0, 0, 0, 0}, "no file given for MechaPartsLife"},
        {"pairs path empty", "pairs.lua", nullptr, {3, 0, 0, 0}, "no file given for BodyworkMechaPair"},
        {"modifiers path empty", "modifiers.lua", nullptr, {3, 1, 0, 0}, "no file given for DynaWatModifiers"},
        {"tyres path empty", "tyres.lua", nullptr, {3, 1, 1, 0}, "no file given for EndRaceTyresWears"},
        {"parts not Lua", "parts.lua", "MechaPartsLife = {", {0, 0, 0, 0}, "Error parsing config file DATA:/parts.lua"},
        {"parts loop forever", "parts.lua", "while true do end", {0, 0, 0, 0},
         "Error parsing config file DATA:/parts.lua"},
        {"parts every element bad", "parts.lua", "MechaPartsLife = { Engine = { Life = 'long' } }", {0, 0, 0, 0},
         "holds no usable MechaPartsLife element"},
        {"parts of another factory", "parts.lua", "Other = { Engine = { Life = 1 } }", {0, 0, 0, 0},
         "declares no factory MechaPartsLife"},
        {"modifiers without Value", "modifiers.lua", "DynaWatModifiers = { A = { Type = 3 } }", {3, 1, 0, 0},
         "Value is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        WriteAll();
        MakeManager();
        if (c.pFile && c.pText)
            Write(c.pFile, c.pText);
        if (c.pFile && !c.pText) {
            const std::string sFile = c.pFile;
            std::string* apPaths[] = {&m_pWear->m_strMechaPartsLifeFile, &m_pWear->m_strBodyworkMechaPairFile,
                                      &m_pWear->m_strDynaWatModifierFile, &m_pWear->m_strEndRaceTyresWearsFile};
            for (std::string* pPath : apPaths)
                if (pPath->find(sFile) != std::string::npos)
                    pPath->clear();
        }
        Core::LogCapture capture;
        EXPECT_EQ(Init(), c.pLog ? 0x10000 : 0);
        EXPECT_EQ(Counts(), c.counts);
        if (c.pLog) {
            EXPECT_TRUE(capture.Contains(c.pLog, Core::LOG_ERROR));
        }
    }
    // a missing file fails as well, and says which
    WriteAll();
    MakeManager();
    fs::remove(m_root / "tyres.lua");
    Core::LogCapture capture;
    EXPECT_EQ(Init(), 0x10000);
    EXPECT_TRUE(capture.Contains("does not exist"));
}

// Each wear file runs once, in the sandbox, where os does not exist: a file that calls it is
// refused (the car does not start) and one that only calls it when it finds os loads as the
// plain data it is; no shell command runs either way. An endless file is refused within a
// second and the next car loads.
TEST_F(WearManagerTest, AFileReachingForTheHostRunsNothingAndOnlyItsSandboxedDataIsUsed)
{
    struct Case {
        const char* pWhat;
        const char* pFile;
        std::string (TestSupport::HostileLuaFiles::*variant)(const std::string&) const;
        const char* pData;
        int iInit;
        std::vector<uint32_t> counts;
    };
    using H = TestSupport::HostileLuaFiles;
    const Case cases[] = {
        {"parts calling os", "parts.lua", &H::Direct, kGoodParts, 0x10000, {0, 0, 0, 0}},
        {"tyres calling os", "tyres.lua", &H::Direct, kGoodTyres, 0x10000, {3, 1, 1, 0}},
        {"parts calling os when found", "parts.lua", &H::Guarded, kGoodParts, 0, {3, 1, 1, 1}},
        {"modifiers calling os when found", "modifiers.lua", &H::Guarded, kGoodModifiers, 0, {3, 1, 1, 1}},
        {"pairs looping when os is found", "pairs.lua", &H::GuardedLoop, kGoodPairs, 0, {3, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TestSupport::HostileLuaFiles files;
        WriteAll();
        MakeManager();
        Write(c.pFile, (files.*c.variant)(c.pData));
        Core::LogCapture capture;
        EXPECT_EQ(Init(), c.iInit);
        EXPECT_EQ(Counts(), c.counts);
        EXPECT_FALSE(files.MarkerExists());
        if (c.iInit != 0) {
            EXPECT_TRUE(capture.Contains(std::string("Error parsing config file DATA:/") + c.pFile, Core::LOG_ERROR));
        }
        EXPECT_TRUE(Core::LuaScript::GetInstance()->GetLuaState()->GetGlobal("MechaPartsLife").IsNil());
    }

    WriteAll();
    Write("parts.lua", "while true do end");
    MakeManager();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Init(), 0x10000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Counts(), (std::vector<uint32_t>{0, 0, 0, 0}));
    WriteAll();
    MakeManager(true, false);
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(Counts(), (std::vector<uint32_t>{3, 1, 1, 1}));
}

// A car loaded after another in the same Lua state reads its own files only: a parts file
// that declares no parts fails even though the car before declared some.
TEST_F(WearManagerTest, ACarDoesNotTakeThePartsOfTheCarLoadedBeforeIt)
{
    MakeManager();
    ASSERT_EQ(Init(), 0);
    Write("parts.lua", "Other = { Engine = { Life = 1 } }");
    MakeManager(true, false);
    Core::LogCapture capture;
    EXPECT_EQ(Init(), 0x10000);
    EXPECT_EQ(m_pWear->m_MechaPartLifeFactory.GetCount(), 0u);
    EXPECT_TRUE(capture.Contains("declares no factory MechaPartsLife", Core::LOG_ERROR));
}

// A part is read whole or refused whole (logged): its life above 0, its enumerations in
// range, its two lists of one length without holes, its shares within 0..100 percent.
TEST_F(WearManagerTest, APartIsReadWholeOrRefused)
{
    struct Case {
        const char* pEntry; // the text of the element "P"
        bool bKept;
        // what a kept part reads as; a refused row leaves them out
        float fLife = 0.f;
        int iWheel = 0, iRepair = 0;
        std::vector<int> aiModifiers{};
        std::vector<float> afShares{};
    };
    const Case cases[] = {
        {"{ Life = 80 }", true, 80.f, 4, 8, {}, {}},
        {"{ Life = 80, WheelPosition = QorTyrePosition.rear_left_wheel, RepairType = QorRepairType.Tyres,"
         " DynaModifier = { 10, 9 }, Percentage = { 50, 25 } }",
         true, 80.f, 2, 4, {10, 9}, {0.5f, 0.25f}},
        {"{ Life = 80, DynaModifier = 3, Percentage = 7 }", true, 80.f, 4, 8, {}, {}}, // not tables: no lists
        {"{ Life = 80, DynaModifier = { 3 }, Percentage = 7 }", false},                // lengths 1 and 0
        {"{ Life = 80, DynaModifier = { 3, 4 }, Percentage = { 10 } }", false},
        {"{ Life = 80, DynaModifier = { 3, nil, 4 }, Percentage = { 10, 20, 30 } }", false},
        {"{ Life = 80, DynaModifier = { [1] = 3, [3] = 4 }, Percentage = { [1] = 1, [3] = 2 } }", false},
        {"{ Life = 80, DynaModifier = { 12 }, Percentage = { 10 } }", false},
        {"{ Life = 80, DynaModifier = { -1 }, Percentage = { 10 } }", false},
        {"{ Life = 80, DynaModifier = { 3 }, Percentage = { 150 } }", false},
        {"{ Life = 80, DynaModifier = { 3 }, Percentage = { 0/0 } }", false},
        {"{ Life = 80, DynaModifier = { 3 }, Percentage = { '10' } }", false},
        {"{ DynaModifier = { 3 }, Percentage = { 10 } }", false},
        {"{ Life = 0 }", false},
        {"{ Life = -5 }", false},
        {"{ Life = 1/0 }", false},
        {"{ Life = 'a lot' }", false},
        {"{ Life = 80, WheelPosition = 5 }", false},
        {"{ Life = 80, RepairType = 9 }", false},
        {"{ Life = 80, RepairType = 2.5 }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pEntry);
        Write("parts.lua", std::string("MechaPartsLife = { Other = { Life = 1 }, P = ") + c.pEntry + " }");
        MakeManager();
        Core::LogCapture capture;
        EXPECT_EQ(Init(), 0);
        const MechaPartLife* pPart = m_pWear->FindPart("P");
        ASSERT_EQ(pPart != nullptr, c.bKept);
        if (!c.bKept) {
            EXPECT_TRUE(capture.Contains("element P failed to load", Core::LOG_ERROR));
            continue;
        }
        EXPECT_EQ(pPart->m_fLife, c.fLife);
        EXPECT_EQ(pPart->m_WheelPosition, c.iWheel);
        EXPECT_EQ(pPart->m_RepairType, c.iRepair);
        EXPECT_EQ(pPart->m_DynaModifiers, c.aiModifiers);
        EXPECT_EQ(pPart->m_Percentages, c.afShares);
    }
}

// The other three kinds of element: the pairs' lists of names and ratios, a modifier's value
// and type, a tyre type's factors (a surface given twice keeps its first; an entry lacking a
// key is passed over; a hole refuses the element).
TEST_F(WearManagerTest, PairsModifiersAndTyreWearAreReadOrRefused)
{
    struct Case {
        const char* pFile;
        const char* pText;
        bool bKept; // the element "P"
    };
    const Case cases[] = {
        {"pairs.lua", "BodyworkMechaPair = { P = { ShieldMech = { 'A' }, LinkedMech = { 'B', 'C' }, StateRatio = { 10 } } }",
         true},
        {"pairs.lua", "BodyworkMechaPair = { P = { ShieldMech = { 'A', 3 } } }", false},
        {"pairs.lua", "BodyworkMechaPair = { P = { LinkedMech = { 'A', nil, 'B' } } }", false},
        {"pairs.lua", "BodyworkMechaPair = { P = { StateRatio = { 'x' } } }", false},
        {"modifiers.lua", "DynaWatModifiers = { P = { Value = 2 } }", true},
        {"modifiers.lua", "DynaWatModifiers = { P = { Value = 2, Type = 13 } }", false},
        {"modifiers.lua", "DynaWatModifiers = { P = { Value = 0/0, Type = 3 } }", false},
        {"tyres.lua", "EndRaceTyresWears = { P = { TyreType = 0, Modifiers = { { SurfaceType = 0 }, { Factor = 2 } } } }",
         true},
        {"tyres.lua", "EndRaceTyresWears = { P = { TyreType = 4 } }", false},
        {"tyres.lua", "EndRaceTyresWears = { P = { Modifiers = { { SurfaceType = 10, Factor = 1 } } } }", false},
        {"tyres.lua", "EndRaceTyresWears = { P = { Modifiers = { { SurfaceType = 1, Factor = 1 }, nil, "
                      "{ SurfaceType = 2, Factor = 1 } } } }",
         false},
        {"tyres.lua", "EndRaceTyresWears = { P = { DamagesRatio = 'none' } }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pText);
        WriteAll();
        Write(c.pFile, std::string(c.pText).substr(0, std::string(c.pText).size() - 2) + ", Q = { Value = 1 } }");
        MakeManager();
        Core::LogCapture capture;
        EXPECT_EQ(Init(), 0) << "the other element keeps the file usable";
        const StringId p("P");
        const std::string sFile = c.pFile;
        const bool bFound = sFile == "pairs.lua"       ? m_pWear->m_BodyworkMechaPairFactory.Find(p) != nullptr
                            : sFile == "modifiers.lua" ? m_pWear->m_DynaWatModifierFactory.Find(p) != nullptr
                                                       : m_pWear->m_EndRaceTyresWearFactory.Find(p) != nullptr;
        EXPECT_EQ(bFound, c.bKept);
        if (!c.bKept) {
            EXPECT_TRUE(capture.Contains("element P failed to load", Core::LOG_ERROR));
        }
    }
}

// The tyre wear factor: the first element of the tyre type (in name order) that gives the
// surface, times the ratio; 0 for tyre types and surfaces out of range or given by none.
TEST_F(WearManagerTest, TyreWearFactorComesFromTheFirstElementGivingTheSurface)
{
    Write("tyres.lua", R"(EndRaceTyresWears = {
        A = { TyreType = 1, Modifiers = { { SurfaceType = 1, Factor = 6 }, { SurfaceType = 1, Factor = 60 } } },
        B = { TyreType = 1, Modifiers = { { SurfaceType = 1, Factor = 7 }, { SurfaceType = 3, Factor = 8 } } },
        C = { TyreType = 2, Modifiers = { { SurfaceType = 9, Factor = 4 } } },
    })");
    MakeManager();
    ASSERT_EQ(Init(), 0);
    struct Case {
        int iTyre, iSurface;
        float fRatio, fFactor;
    };
    const Case cases[] = {
        {1, 1, 2.f, 12.f}, // A's first factor for gravel
        {1, 3, 0.5f, 4.f}, // B gives mud, A does not
        {2, 9, 1.f, 4.f},  {2, 1, 1.f, 0.f}, {0, 1, 1.f, 0.f},
        {3, 1, 1.f, 0.f},  {-1, 1, 1.f, 0.f}, {1, 10, 1.f, 0.f}, {1, -1, 1.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iTyre << " on " << c.iSurface);
        EXPECT_FLOAT_EQ(m_pWear->GetEndRaceTyreWearFactor(c.iTyre, c.iSurface, c.fRatio), c.fFactor);
    }
}

// Setting a life ratio keeps the used life within 0..life and breaks the part exactly at its
// whole life; the ratio read back is capped at 1.
TEST(MechaPartLifeTest, LifeRatioIsKeptWithinThePartsLife)
{
    struct Case {
        float fRatio;
        float fUsed;
        bool bBroken;
    };
    const Case cases[] = {
        {0.5f, 40.f, false}, {1.f, 80.f, true}, {1.5f, 80.f, true}, {0.f, 0.f, false},
        {-0.3f, 0.f, false}, {kUnset, 0.f, false}, {std::nanf(""), 0.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fRatio);
        MechaPartLife part;
        part.m_fLife = 80.f;
        part.m_fUsedLife = 10.f;
        part.m_bBroken = true;
        EXPECT_EQ(part.SetLifeRatio(c.fRatio), c.bBroken);
        EXPECT_EQ(part.m_fUsedLife, c.fUsed);
        EXPECT_EQ(part.m_bBroken, c.bBroken);
    }
    MechaPartLife part;
    part.m_fLife = 80.f;
    part.m_fUsedLife = 120.f;
    EXPECT_EQ(part.GetLifeRatio(), 1.f) << "used past its life, a part counts as fully used";
}

// Wear goes only to parts of its repair type (the suspension: of its wheel too); a broken
// part takes no more, and once repaired it can break again.
TEST(MechaPartLifeTest, WearGoesToItsRepairTypeAndStopsAtABrokenPart)
{
    MechaPartLife part;
    part.m_fLife = 20.f;
    part.m_RepairType = QorRepairType::Suspension;
    part.m_WheelPosition = QorTyrePosition::rear_left_wheel;
    struct Step {
        int iType;
        float fAmount;
        int iWheel;
        float fUsed;
        bool bBroken;
    };
    const Step steps[] = {
        {QorRepairType::Suspension, 5.f, QorTyrePosition::rear_left_wheel, 5.f, false},
        {QorRepairType::Suspension, 5.f, QorTyrePosition::rear_right_wheel, 5.f, false}, // another wheel
        {QorRepairType::Engine, 5.f, QorTyrePosition::rear_left_wheel, 5.f, false},      // another type
        {QorRepairType::Suspension, -6.f, QorTyrePosition::rear_left_wheel, 11.f, false}, // its size counts
        {QorRepairType::Suspension, 9.f, QorTyrePosition::rear_left_wheel, 20.f, true},
        {QorRepairType::Suspension, 9.f, QorTyrePosition::rear_left_wheel, 20.f, true}, // broken: no more
    };
    for (const Step& s : steps) {
        part.AddWear(s.iType, s.fAmount, s.iWheel);
        EXPECT_EQ(part.m_fUsedLife, s.fUsed);
        EXPECT_EQ(part.m_bBroken, s.bBroken);
    }
    part.SetLifeRatio(0.5f); // repaired
    part.AddWear(QorRepairType::Suspension, 12.f, QorTyrePosition::rear_left_wheel);
    EXPECT_EQ(part.m_fUsedLife, 22.f);
    EXPECT_TRUE(part.m_bBroken);
    // any other repair type ignores the wheel
    MechaPartLife brakes;
    brakes.m_fLife = 20.f;
    brakes.m_RepairType = QorRepairType::Brakes;
    brakes.m_WheelPosition = QorTyrePosition::front_left_wheel;
    brakes.AddWear(QorRepairType::Brakes, 4.f, QorTyrePosition::rear_right_wheel);
    EXPECT_EQ(brakes.m_fUsedLife, 4.f);
}

// What one hit does to a car with every kind of mechanical part, by side and level, and
// whether the hit's flag (a scrape of the underbody) spares all but the suspension.
TEST_F(WearManagerTest, AHitWearsThePartsOfItsSideByItsLevel)
{
    struct Case {
        CollisionLocation::Value side;
        int iLevel;
        bool bFlag;
        std::map<std::string, float> wear; // parts that take wear (the engine: its range below)
        float fEngineMin, fEngineMax;      // 0, 0: the engine takes none
    };
    const Case cases[] = {
        {CollisionLocation::Left, 3, false, {{"Gearbox", 30}, {"SuspFL", 50}, {"SuspRL", 50}, {"Electronics", 10}}, 10, 30},
        {CollisionLocation::Left, 3, true, {{"SuspFL", 50}, {"SuspRL", 50}}, 0, 0},
        {CollisionLocation::Rear, 1, false, {{"Electronics", 2}}, 0, 0},
        {CollisionLocation::Rear, 4, false, {{"SuspRL", 100}, {"SuspRR", 100}, {"Electronics", 25}}, 0, 0},
        {CollisionLocation::Front, 1, false, {{"SuspFL", 10}, {"SuspFR", 10}, {"Electronics", 2}}, 0, 10},
        {CollisionLocation::Front, 4, false,
         {{"Gearbox", 100}, {"SuspFL", 100}, {"SuspFR", 100}, {"Electronics", 25}}, 90, 100},
        {CollisionLocation::FrontRight, 2, false,
         {{"Gearbox", 20}, {"SuspFR", 15}, {"Steering", 10}, {"Electronics", 5}}, 5, 20},
        {CollisionLocation::FrontLeft, 4, true, {{"SuspFL", 100}}, 0, 0},
        {CollisionLocation::Right, 2, false, {{"Gearbox", 20}, {"SuspFR", 25}, {"SuspRR", 25}, {"Electronics", 5}}, 0, 0},
        {CollisionLocation::RearRight, 3, false, {{"SuspRR", 35}, {"Electronics", 10}}, 0, 0},
        {CollisionLocation::RearLeft, 1, false, {{"Electronics", 2}}, 0, 0},
        {CollisionLocation::Front, 0, false, {}, 0, 0},
        {CollisionLocation::Front, 5, false, {}, 0, 0}, // past the table: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " level " << c.iLevel << " flag " << c.bFlag);
        MakeManager();
        WearTest::AddPart(*m_pWear, "Engine", 1000.f, QorRepairType::Engine);
        WearTest::AddPart(*m_pWear, "Gearbox", 1000.f, QorRepairType::Gearbox);
        WearTest::AddPart(*m_pWear, "Steering", 1000.f, QorRepairType::Steering);
        WearTest::AddPart(*m_pWear, "Electronics", 1000.f, QorRepairType::Electronics);
        WearTest::AddPart(*m_pWear, "Brakes", 1000.f, QorRepairType::Brakes);
        WearTest::AddPart(*m_pWear, "Tyre", 1000.f, QorRepairType::Tyres, QorTyrePosition::front_left_wheel);
        const char* apSusp[] = {"SuspFL", "SuspFR", "SuspRL", "SuspRR"};
        for (int w = 0; w < 4; ++w)
            WearTest::AddPart(*m_pWear, apSusp[w], 1000.f, QorRepairType::Suspension, w);
        for (uint32_t i = 0; i < m_pWear->m_MechaPartLifeFactory.GetCount(); ++i)
            m_pWear->ApplyDamageEvent(*m_pWear->m_MechaPartLifeFactory.GetElementAt(i), c.side, c.iLevel, c.bFlag);
        for (uint32_t i = 0; i < m_pWear->m_MechaPartLifeFactory.GetCount(); ++i) {
            const MechaPartLife& part = *m_pWear->m_MechaPartLifeFactory.GetElementAt(i);
            const std::string sName = part.m_Name.c_str();
            SCOPED_TRACE(sName);
            if (sName == "Engine") {
                EXPECT_GE(part.m_fUsedLife, c.fEngineMin);
                EXPECT_LE(part.m_fUsedLife, c.fEngineMax);
                if (c.fEngineMax == 0.f) {
                    EXPECT_EQ(part.m_fUsedLife, 0.f);
                }
                continue;
            }
            const auto it = c.wear.find(sName);
            EXPECT_EQ(part.m_fUsedLife, it == c.wear.end() ? 0.f : it->second);
        }
    }
}

// A front corner hit chooses the side a worn steering pulls to, even one too weak to wear
// anything.
TEST_F(WearManagerTest, AFrontCornerHitChoosesTheSteeringPullSide)
{
    MakeManager();
    MechaPartLife* pPart = WearTest::AddPart(*m_pWear, "Gearbox", 100.f, QorRepairType::Gearbox);
    struct Step {
        CollisionLocation::Value side;
        int iLevel;
        bool bRight;
    };
    const Step steps[] = {
        {CollisionLocation::FrontRight, 0, true}, {CollisionLocation::Front, 2, true},
        {CollisionLocation::FrontLeft, 0, false}, {CollisionLocation::RearRight, 3, false},
        {CollisionLocation::FrontRight, 3, true},
    };
    for (const Step& s : steps) {
        m_pWear->ApplyDamageEvent(*pPart, s.side, s.iLevel, false);
        EXPECT_EQ(m_pWear->m_CarModifiers.m_bSteerSide, s.bRight) << "side " << s.side;
    }
}

// The saved wear: the first 16 parts in name order are captured with their repair types; a
// restore gives those their wear back and every other part (or an unset entry) full life.
TEST_F(WearManagerTest, CaptureKeepsTheFirstSixteenPartsAndRestoreGivesTheOthersFullLife)
{
    MakeManager();
    for (int i = 0; i < 20; ++i) {
        char acName[8];
        std::snprintf(acName, sizeof(acName), "P%02d", i);
        MechaPartLife* pPart = WearTest::AddPart(*m_pWear, acName, 100.f, i % 8);
        pPart->m_fUsedLife = static_cast<float>(i + 1);
    }
    QorWearAndTearState state;
    m_pWear->CaptureWearState(&state);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(state.m_afWear[static_cast<size_t>(i)], (i + 1) / 100.f);
        EXPECT_EQ(state.m_aiRepairType[static_cast<size_t>(i)], i % 8);
    }
    state.m_afWear[3] = kUnset; // never written
    for (uint32_t i = 0; i < 20; ++i)
        m_pWear->m_MechaPartLifeFactory.GetElementAt(i)->m_fUsedLife = 50.f;
    m_pWear->RestoreWearState(&state);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const float fExpected = i < 16 && i != 3 ? static_cast<float>(i + 1) : 0.f;
        EXPECT_FLOAT_EQ(m_pWear->m_MechaPartLifeFactory.GetElementAt(static_cast<uint32_t>(i))->m_fUsedLife, fExpected);
    }
    // switched off, or without a state, nothing is taken or given
    QorWearAndTearState untouched;
    m_pWear->m_bActivate = false;
    m_pWear->CaptureWearState(&untouched);
    EXPECT_EQ(untouched.m_aiRepairType[0], -1);
    m_pWear->RestoreWearState(&untouched);
    EXPECT_FLOAT_EQ(m_pWear->m_MechaPartLifeFactory.GetElementAt(0)->m_fUsedLife, 1.f);
    m_pWear->m_bActivate = true;
    m_pWear->CaptureWearState(nullptr);
    m_pWear->RestoreWearState(nullptr);
}

// A repair lowers the entries of its type one by one while their mean is more than 0.01 from
// the target, and never raises one.
TEST(QorWearAndTearStateTest, LimitWearLowersEntriesUntilTheMeanReachesTheTarget)
{
    struct Case {
        std::vector<float> afEngine;
        float fTarget;
        std::vector<float> afAfter;
    };
    const Case cases[] = {
        {{0.8f, 0.8f}, 0.3f, {0.3f, 0.3f}},
        {{0.8f, 0.2f}, 0.3f, {0.3f, 0.2f}}, // the mean is 0.25 after the first
        {{0.1f, 0.2f}, 0.3f, {0.1f, 0.2f}},
        {{0.305f, 0.9f}, 0.3f, {0.3f, 0.3f}},
        {{0.8f, 0.31f}, 0.3f, {0.3f, 0.31f}}, // the mean 0.305 is close enough after the first
        {{0.6f}, 0.595f, {0.6f}}, // within 0.01 already
        {{}, 0.3f, {}},
    };
    for (const Case& c : cases) {
        QorWearAndTearState state;
        // the engine entries at 1 and 5, a gearbox entry between that a repair leaves alone
        const size_t auSlots[] = {1, 5};
        state.m_afWear[3] = 0.9f;
        state.m_aiRepairType[3] = QorRepairType::Gearbox;
        for (size_t i = 0; i < c.afEngine.size(); ++i) {
            state.m_afWear[auSlots[i]] = c.afEngine[i];
            state.m_aiRepairType[auSlots[i]] = QorRepairType::Engine;
        }
        state.LimitWear(c.fTarget, QorRepairType::Engine);
        for (size_t i = 0; i < c.afAfter.size(); ++i)
            EXPECT_FLOAT_EQ(state.m_afWear[auSlots[i]], c.afAfter[i]) << "entry " << i;
        EXPECT_EQ(state.m_afWear[3], 0.9f);
    }
}

TEST(QorWearAndTearStateTest, AverageWearIsTheMeanOfTheRepairTypesEntries)
{
    QorWearAndTearState state;
    EXPECT_EQ(state.GetAverageWear(QorRepairType::Engine), 0.f) << "no entry of the type";
    state.m_afWear[0] = 0.2f;
    state.m_aiRepairType[0] = QorRepairType::Tyres;
    state.m_afWear[9] = 0.6f;
    state.m_aiRepairType[9] = QorRepairType::Tyres;
    state.m_afWear[4] = 0.9f;
    state.m_aiRepairType[4] = QorRepairType::Brakes;
    EXPECT_FLOAT_EQ(state.GetAverageWear(QorRepairType::Tyres), 0.4f);
    EXPECT_FLOAT_EQ(state.GetAverageWear(QorRepairType::Brakes), 0.9f);
    EXPECT_EQ(state.GetAverageWear(QorRepairType::Engine), 0.f);
}

// Every frame while racing (or with no race, or a race manager without one) the frame's hits
// wear the parts, and the parts' wear feeds the car's modifiers; during the countdown, after
// the finish, switched off, not applying damages, or without breakables, nothing happens.
TEST_F(WearManagerTest, ManageAppliesWearOnlyWhileRacing)
{
    QorTest::SettingTreeScope settings;
    struct Case {
        const char* pWhat;
        int iRaceState; // -1: no race manager, -2: a manager without a race
        bool bActivate, bApplyDamages, bBreakables;
        bool bWorn;
    };
    const Case cases[] = {
        {"no race manager", -1, true, true, true, true},
        {"no current race", -2, true, true, true, true},
        {"racing", Va2Race::STATE_RACING, true, true, true, true},
        {"countdown", Va2Race::STATE_COUNTDOWN, true, true, true, false},
        {"finished", Va2Race::STATE_FINISHED, true, true, true, false},
        {"switched off", -1, false, true, true, false},
        {"not applying damages", -1, true, false, true, false},
        {"without breakables", -1, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        MakeManager(c.bBreakables);
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(m_pWear->Start(Context()), 0);
        std::unique_ptr<BareRaceManager> pRaces;
        std::unique_ptr<QorTest::ActorScope> pRaceActor;
        if (c.iRaceState != -1) {
            pRaces = std::make_unique<BareRaceManager>();
            if (c.iRaceState >= 0) {
                pRaceActor = std::make_unique<QorTest::ActorScope>("WearRace");
                StateRace* pRace = QorTest::AddComponent<StateRace>(**pRaceActor);
                pRace->SetState(c.iRaceState);
                pRaces->m_pRace = pRace;
            }
        }
        m_pWear->m_bActivate = c.bActivate && c.bBreakables;
        m_pWear->m_bApplyDamages = c.bApplyDamages;
        if (m_pBreakables)
            m_pBreakables->m_frameHits.push_back({CollisionLocation::Rear, 2, false});
        EXPECT_EQ(m_pWear->Manage(Context()), 0);
        EXPECT_EQ(Part("Radio").m_fUsedLife, c.bWorn ? 5.f : 0.f);
        EXPECT_EQ(m_pWear->m_CarModifiers.m_afAppliedSums[QorDynaWatModifier::Electronic], c.bWorn ? 0.25f : 0.f)
            << "half of the radio's life, at half its share";
        if (pRaces)
            pRaces->m_pRace = nullptr;
        m_pWear->Stop(Context());
    }
}

// Start gives every part its life back and takes the modifiers' strengths from the file (the
// later of two elements of one type, 0 for a type none gives); it fails without a drive train
// or monitor and switches wear off without breakables.
TEST_F(WearManagerTest, StartResetsThePartsAndReadsTheModifierStrengths)
{
    Write("modifiers.lua", R"(DynaWatModifiers = {
        A = { Type = QorDynaWatModifier.EnginePeakTorque, Value = 0.4 },
        B = { Type = QorDynaWatModifier.EnginePeakTorque, Value = 0.7 },
        C = { Type = QorDynaWatModifier.SuspensionStrength, Value = 20000 },
        D = { Value = 9 },
    })");
    MakeManager();
    ASSERT_EQ(Init(), 0);
    Part("Engine").m_fUsedLife = 40.f;
    Part("Engine").m_bBroken = true;
    ASSERT_EQ(m_pWear->Start(Context()), 0);
    EXPECT_TRUE(m_pWear->m_bActivate);
    EXPECT_EQ(Part("Engine").m_fUsedLife, 0.f);
    EXPECT_FALSE(Part("Engine").m_bBroken);
    EXPECT_FLOAT_EQ(m_pWear->GetDynaModifierValue(QorDynaWatModifier::EnginePeakTorque), 0.7f);
    EXPECT_FLOAT_EQ(m_pWear->GetDynaModifierValue(QorDynaWatModifier::SuspensionStrength), 20000.f);
    EXPECT_EQ(m_pWear->GetDynaModifierValue(QorDynaWatModifier::FrontAeroDownForce), 0.f);
    m_pWear->Stop(Context());

    MakeManager(false);
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(m_pWear->Start(Context()), 0);
    EXPECT_FALSE(m_pWear->m_bActivate) << "no breakables: no wear for the stage";

    m_pCar = std::make_unique<QorTest::ActorScope>("BareCar");
    auto* pAlone = QorTest::AddComponent<QorWearAndTearManager>(**m_pCar);
    EXPECT_EQ(pAlone->Start(Context()), 0x10000) << "no drive train";
    QorTest::AddComponent<VA2VehicleSDK>(**m_pCar);
    EXPECT_EQ(pAlone->Start(Context()), 0x10000) << "no monitor";
}

// The four switches live in the car's setting group: the component reads them back when they
// change, and the apply flags it is given reach the settings when pushed.
TEST_F(WearManagerTest, SettingsAreDeclaredReadBackAndPushed)
{
    QorTest::SettingTreeScope settings;
    MakeManager();
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(m_pWear->Start(Context()), 0);
    Va2SettingMgr& tree = QorTest::SettingTreeScope::Tree();
    const std::string sGroup = "WearCar.WearAndTearManager.";
    struct Case {
        const char* pSetting;
        bool QorWearAndTearManager::*pField;
    };
    const Case cases[] = {
        {"Activate", &QorWearAndTearManager::m_bActivate},
        {"Display Life", &QorWearAndTearManager::m_bDisplayLife},
        {"Apply Damages", &QorWearAndTearManager::m_bApplyDamages},
        {"Apply Wat", &QorWearAndTearManager::m_bApplyWat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pSetting);
        const uint32_t uId = tree.GetID(sGroup + c.pSetting);
        ASSERT_NE(tree.FindSetting(uId), nullptr);
        tree.SetInt(uId, 1);
        EXPECT_TRUE(m_pWear->*c.pField);
        tree.SetInt(uId, 0);
        EXPECT_FALSE(m_pWear->*c.pField);
    }
    m_pWear->m_bApplyDamages = true;
    m_pWear->m_bApplyWat = false;
    m_pWear->PushApplySettings();
    EXPECT_EQ(tree.GetInt(tree.GetID(sGroup + "Apply Damages")), 1);
    EXPECT_EQ(tree.GetInt(tree.GetID(sGroup + "Apply Wat")), 0);
    m_pWear->Stop(Context());
}

// A car outside the career starts a restarted stage new: renewing gives every part its whole
// life back and puts back at once what the worn parts had changed (the engine's peak torque,
// built at 400 N m, worn to 320); with wear switched off the parts are renewed and the car is
// left as the wear last set it.
TEST_F(WearManagerTest, RenewedPartsGiveTheCarItsOwnValuesBack)
{
    struct Case {
        const char* pWhat;
        bool bActivate;
        float fTorque, fApplied; // N m and the engine modifier's applied sum, after renewing
    } const cases[] = {
        {"wear active", true, 400.f, 0.f},
        {"wear switched off", false, 320.f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        VA2VehicleSDK* pSDK = StartWithEngineAt(400.f);
        ASSERT_NE(pSDK, nullptr);
        Part("Engine").SetLifeRatio(0.5f);
        Part("Gearbox").SetLifeRatio(1.f);
        ASSERT_EQ(m_pWear->Manage(Context()), 0);
        ASSERT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), 320.f) << "worn: 400 x (1 - 0.4 x 0.5)";

        m_pWear->m_bActivate = c.bActivate;
        m_pWear->RenewParts();
        for (const char* pName : {"Engine", "Gearbox", "Radio"}) {
            EXPECT_EQ(Part(pName).m_fUsedLife, 0.f) << pName;
            EXPECT_FALSE(Part(pName).m_bBroken) << pName;
        }
        EXPECT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), c.fTorque);
        EXPECT_FLOAT_EQ(m_pWear->m_CarModifiers.m_afAppliedSums[QorDynaWatModifier::EnginePeakTorque], c.fApplied);
        m_pWear->Stop(Context());
    }
}

// Frames without new wear leave the modifiers as they are; the next wear is applied, and so
// are the parts' sums again once something put the car's values back behind the manager's
// back (engine built at 400 N m, its modifier 0.4: 400 x (1 - 0.4 x the engine's ratio)).
TEST_F(WearManagerTest, OnlyNewWearOrValuesPutBackMakeTheModifiersApplyAgain)
{
    VA2VehicleSDK* pSDK = StartWithEngineAt(400.f);
    ASSERT_NE(pSDK, nullptr);
    struct Step {
        const char* pWhat;
        float fEngineRatio; // < 0: the engine keeps its wear
        bool bPutBack;      // the car's values and applied sums go back to new before the frame
        float fTorque;      // N m after the frame
    } const steps[] = {
        {"half worn", 0.5f, false, 320.f},
        {"no new wear", -1.f, false, 320.f},
        {"no new wear again", -1.f, false, 320.f},
        {"three quarters worn", 0.75f, false, 280.f},
        {"values put back, no new wear", -1.f, true, 280.f},
        {"no new wear after that", -1.f, false, 280.f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pWhat);
        if (step.fEngineRatio >= 0.f)
            Part("Engine").SetLifeRatio(step.fEngineRatio);
        if (step.bPutBack) {
            m_pWear->m_CarModifiers.Apply(QorDynaWatModifier::DYNA_ALL, true);
            ASSERT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), 400.f);
        }
        ASSERT_EQ(m_pWear->Manage(Context()), 0);
        EXPECT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), step.fTorque);
    }
    m_pWear->Stop(Context());
}

// Parts added after a feed, or put in place of the loaded ones, are the ones the next frame
// reads, even when no part that was fed changed (engine built at 400 N m, its modifier 0.4:
// 400 x (1 - 0.4 x the sum of the engine parts' ratios)).
TEST_F(WearManagerTest, PartsAddedOrReplacedAfterAFeedAreReadAtTheNextFrame)
{
    VA2VehicleSDK* pSDK = StartWithEngineAt(400.f);
    ASSERT_NE(pSDK, nullptr);
    Part("Engine").SetLifeRatio(0.5f);
    ASSERT_EQ(m_pWear->Manage(Context()), 0);
    ASSERT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), 320.f);

    MechaPartLife* pTurbo = WearTest::AddPart(*m_pWear, "Turbo", 100.f, QorRepairType::Engine, MechaPartLife::kNoWheel,
                                              {QorDynaWatModifier::EnginePeakTorque}, {1.f});
    ASSERT_NE(pTurbo, nullptr);
    pTurbo->SetLifeRatio(0.5f);
    ASSERT_EQ(m_pWear->Manage(Context()), 0);
    ASSERT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), 240.f) << "the added part's half counts too";

    m_pWear->m_MechaPartLifeFactory.Clear();
    for (const char* pName : {"Engine", "Turbo"}) {
        MechaPartLife* pPart = WearTest::AddPart(*m_pWear, pName, 100.f, QorRepairType::Engine,
                                                 MechaPartLife::kNoWheel, {QorDynaWatModifier::EnginePeakTorque}, {1.f});
        ASSERT_NE(pPart, nullptr);
        pPart->SetLifeRatio(0.125f);
    }
    ASSERT_EQ(m_pWear->Manage(Context()), 0);
    EXPECT_FLOAT_EQ(pSDK->GetEnginePeakTorque(), 360.f) << "two new parts an eighth worn each";
    m_pWear->Stop(Context());
}
