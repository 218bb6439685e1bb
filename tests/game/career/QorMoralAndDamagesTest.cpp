// The career team's morale after a special and the repair speed it buys: the gain by place
// and by the damage the car took, the tuning files as a player may edit or damage them, the
// morale's bounds and the repair-time ratio by morale.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/career/QorContractTeam.h"
#include "game/career/QorMoralAndDamages.h"
#include "game/enums/QorVehicleEnums.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "support/TempDataRoot.h"

namespace {

// A chart made for the cases below: two engine rows (the second has no points past its only
// threshold) and one bodywork row; thresholds 12.5 and 25 are exact in binary, so a rise of
// exactly a threshold is exactly that.
constexpr const char* kChart = R"(
DamageChart = {
    EngineA = { RepairType = 0, Damages = { 12.5, 25 }, States = { 0, 1, 3 } },
    EngineB = { RepairType = 0, Damages = { 50 }, States = { 0 } },
    Body = { RepairType = 7, Damages = { 10 }, States = { 0, 2 } },
}
)";
constexpr const char* kTuning = R"(
MoralAndDamages = {
    DamageIndex = { 1, 3 },
    MoralChart = { { 10, 5, -5 }, { 4.7, 2, -8 }, { -1.9 } },
    MoralRepairRatios = { 2, 1 },
}
)";

class QorMoralAndDamagesTest : public TestSupport::TempDataRoot {
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        Brenmor::Core::LuaScript::ResetInstance();
        std::filesystem::create_directories(m_root / "tuning" / "factories");
    }
    void TearDown() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        TempDataRoot::TearDown();
    }
    void Write(const char* pRelative, const std::string& sText)
    {
        std::ofstream(m_root / pRelative) << sText;
    }
    void WriteFiles(const std::string& sChart, const std::string& sTuning)
    {
        Write("tuning/factories/DAMAGECHART.CFG", sChart);
        Write("tuning/MORALANDDAMAGES.CFG", sTuning);
    }
};

QorCareerCarState Car(float fEngine, float fBody, float fEngineAtStart = 0.f)
{
    QorCareerCarState car;
    car.m_afPartDamages[QorRepairType::Engine] = fEngine;
    car.m_afPartDamages[QorRepairType::Bodywork] = fBody;
    car.m_afStartPartDamages[QorRepairType::Engine] = fEngineAtStart;
    return car;
}

} // namespace

// Damage points per part by how many thresholds the rise passed strictly, the damage class by
// the thresholds strictly below the score, the row by place (the last one past the rows), the
// column limited to the row, and the gain truncated toward zero.
TEST_F(QorMoralAndDamagesTest, MoraleGainByPlaceAndDamage)
{
    WriteFiles(kChart, kTuning);
    QorMoralAndDamages tuning;
    ASSERT_EQ(tuning.Load(), 0);
    ASSERT_EQ(tuning.GetDamageChart().GetCount(), 3u);

    struct Case {
        const char* pName;
        int iPlace;
        QorCareerCarState car;
        int iExpected;
    };
    const Case aCases[] = {
        {"clean car, first", 0, Car(0.f, 0.f), 10},
        {"engine rose exactly a threshold: not passed", 0, Car(0.125f, 0.f), 10},
        {"score 1 equals the first class threshold: class 0", 0, Car(0.15f, 0.f), 10},
        {"engine rose exactly the second threshold: score 1, class 0", 0, Car(0.25f, 0.f), 10},
        {"score 3: class 1", 0, Car(0.3f, 0.f), 5},
        {"rise measured from the start of the special", 0, Car(0.625f, 0.f, 0.25f), 5},
        {"a repair below the start: no rise", 0, Car(0.1f, 0.f, 0.6f), 10},
        {"row without points past its threshold adds none", 0, Car(0.6f, 0.f), 5},
        {"engine and body: score 5, class 2", 0, Car(0.3f, 0.15f), -5},
        {"second place, 4.7 truncated", 1, Car(0.f, 0.f), 4},
        {"second place, class 2", 1, Car(0.3f, 0.15f), -8},
        {"a one-value row takes every class; -1.9 truncated toward zero", 2, Car(0.3f, 0.15f), -1},
        {"place past the rows uses the last row", 12, Car(0.f, 0.f), -1},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(tuning.ComputeMoraleGain(c.iPlace, c.car), c.iExpected) << c.pName;
    EXPECT_EQ(tuning.GetRetirementGain(), -1);
}

// Without a chart row for a place there is no gain, and no retirement cost either.
TEST_F(QorMoralAndDamagesTest, EmptyChartOrRowGivesNoGain)
{
    QorMoralAndDamages tuning;
    EXPECT_EQ(tuning.ComputeMoraleGain(0, Car(0.f, 0.f)), 0);
    EXPECT_EQ(tuning.GetRetirementGain(), 0);
    tuning.SetMoraleTuning({{}}, {}, {});
    EXPECT_EQ(tuning.ComputeMoraleGain(0, Car(0.f, 0.f)), 0);
    EXPECT_EQ(tuning.ComputeMoraleGain(5, Car(0.f, 0.f)), 0);
    EXPECT_EQ(tuning.GetRetirementGain(), 0);
}

// The game's own tuning loads whole.
TEST_F(QorMoralAndDamagesTest, SampleTuningLoads)
{
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    QorMoralAndDamages tuning;
    ASSERT_EQ(tuning.Load(), 0);
    EXPECT_EQ(tuning.GetDamageChart().GetCount(), 9u);
    EXPECT_EQ(tuning.GetMoralChart().size(), 8u);
    EXPECT_EQ(tuning.GetDamageIndex().size(), 4u);
    EXPECT_EQ(tuning.GetRepairRatios().size(), 4u);
    // a retirement costs what the worst place with the worst car costs
    EXPECT_EQ(tuning.GetRetirementGain(), -10);
}

// Files a player edited badly: a bad row is logged and skipped; a file that cannot serve fails
// the load and the tuning held before stays.
TEST_F(QorMoralAndDamagesTest, DamagedTuningFiles)
{
    struct Case {
        const char* pName;
        std::string sChart;
        std::string sTuning;
        int iResult;
        uint32_t uChartRows;      // after the load
        size_t uMoraleRows;
        size_t uIndexEntries;
    };
    const std::string sGoodRow = "Good = { RepairType = 1, Damages = { 5 }, States = { 0, 1 } },";
    const Case aCases[] = {
        {"repair type past the parts", "DamageChart = { " + sGoodRow + " Bad = { RepairType = 9 } }", kTuning, 0, 1, 3,
         2},
        {"repair type not a whole number", "DamageChart = { " + sGoodRow + " Bad = { RepairType = 1.5 } }", kTuning, 0,
         1, 3, 2},
        {"text among the thresholds", "DamageChart = { " + sGoodRow + " Bad = { Damages = { 5, 'x' } } }", kTuning, 0,
         1, 3, 2},
        {"a hole in the points", "DamageChart = { " + sGoodRow + " Bad = { States = { 1, nil, 3 } } }", kTuning, 0, 1,
         3, 2},
        {"no chart row at all", "DamageChart = { Bad = { RepairType = -1 } }", kTuning, 0x10000, 3, 3, 2},
        {"chart file does not run", "DamageChart = {", kTuning, 0x10000, 3, 3, 2},
        {"a morale row of text is skipped", kChart,
         "MoralAndDamages = { DamageIndex = { 1 }, MoralChart = { { 1 }, { 'a' }, { 2 } }, MoralRepairRatios = { 1 } }",
         0, 3, 2, 1},
        {"an empty morale row is skipped", kChart,
         "MoralAndDamages = { DamageIndex = { 1 }, MoralChart = { { 1 }, {} }, MoralRepairRatios = { 1 } }", 0, 3, 1,
         1},
        {"no repair ratios", kChart, "MoralAndDamages = { DamageIndex = { 1 }, MoralChart = { { 1 } } }", 0x10000, 3, 3,
         2},
        {"a repair taking no time", kChart,
         "MoralAndDamages = { DamageIndex = {}, MoralChart = {}, MoralRepairRatios = { 1, 0 } }", 0x10000, 3, 3, 2},
        {"no MoralAndDamages table", kChart, "Tuning = {}", 0x10000, 3, 3, 2},
        {"tuning script loops forever", kChart, "while true do end", -1, 3, 3, 2},
    };
    for (const Case& c : aCases) {
        // a good tuning first, so what a failed load keeps can be seen
        WriteFiles(kChart, kTuning);
        QorMoralAndDamages tuning;
        ASSERT_EQ(tuning.Load(), 0) << c.pName;
        WriteFiles(c.sChart, c.sTuning);
        const int iResult = tuning.Load();
        if (c.iResult < 0)
            EXPECT_NE(iResult, 0) << c.pName;
        else
            EXPECT_EQ(iResult, c.iResult) << c.pName;
        EXPECT_EQ(tuning.GetDamageChart().GetCount(), c.uChartRows) << c.pName;
        EXPECT_EQ(tuning.GetMoralChart().size(), c.uMoraleRows) << c.pName;
        EXPECT_EQ(tuning.GetDamageIndex().size(), c.uIndexEntries) << c.pName;
    }
}

// The ratios are spread evenly over the morale scale, the top one reached at 100.
TEST_F(QorMoralAndDamagesTest, RepairRatioByMorale)
{
    QorMoralAndDamages tuning;
    EXPECT_FLOAT_EQ(tuning.GetRepairRatio(50), 1.f); // no ratios: the normal time
    tuning.SetMoraleTuning({}, {}, {1.3f, 1.15f, 1.f, 0.85f});
    const struct {
        int iMorale;
        float fRatio;
    } aCases[] = {{0, 1.3f}, {24, 1.3f}, {25, 1.15f}, {49, 1.15f}, {50, 1.f},     {74, 1.f},
                  {75, 0.85f}, {99, 0.85f}, {100, 0.85f}, {-5, 1.3f}, {255, 0.85f}};
    for (const auto& c : aCases)
        EXPECT_FLOAT_EQ(tuning.GetRepairRatio(c.iMorale), c.fRatio) << "morale " << c.iMorale;
}

// Morale stays within 0..100 whatever the gain; the gain itself is kept as the last gain.
TEST(QorContractTeamMoraleTest, GainKeepsMoraleWithinItsScale)
{
    const struct {
        uint8_t uMorale;
        int iGain;
        uint8_t uExpected;
        int8_t iLastGain;
    } aCases[] = {
        {95, 10, 100, 10}, {3, -5, 0, -5},   {5, -5, 0, -5},        {70, 3, 73, 3},
        {100, 0, 100, 0},  {50, -200, 0, -128}, {50, 1000, 100, 127}, {0, -2147483647 - 1, 0, -128},
    };
    for (const auto& c : aCases) {
        QorContractTeam contract;
        contract.m_uMorale = c.uMorale;
        contract.GainTeamMorale(c.iGain);
        EXPECT_EQ(contract.m_uMorale, c.uExpected) << int(c.uMorale) << " + " << c.iGain;
        EXPECT_EQ(contract.m_iLastMoraleGain, c.iLastGain) << int(c.uMorale) << " + " << c.iGain;
    }
}
