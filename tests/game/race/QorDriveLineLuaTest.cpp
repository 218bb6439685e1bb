// The scripts' look at the racing line ahead, QorDriveLine.SpeedAhead and the function
// QorDriveLine.LookAhead makes of a plan: a plan the script writes is read as given or refused
// with an error the script sees (never a crash or an unbounded amount of work), and on the
// sample stage both answer what the script's own look-ahead loop (the sample drive's, as it was
// written in Lua) answers, to the last bit.
#include "game/race/QorDriveLineLua.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/lua/LuaScript.h"
#include "support/RunGame.h"

using Brenmor::Core::LuaScript;

namespace {

// The sample drive's plan, as a Lua expression.
const char* const kPlan =
    "{Look = 160, Step = 5, Span = 12, TopSpeed = 60.0, MinBend = 1e-3, UseOfGrip = 0.5, Braking = 0.5, G = 9.81,"
    " Reaction = 4, Surfaces = {{0, 1.0, 0.8}, {55, 0.5, 0.5}}, Limits = {{100, 120, 10}}}";

class QorDriveLineLuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LuaScript::ResetInstance();
        m_pScript = LuaScript::GetInstance();
        QorDriveLineLua::Bind(m_pScript);
    }
    void TearDown() override { LuaScript::ResetInstance(); }

    // Runs `Result = <expression>` with PLAN set to the plan text; the error text when it fails.
    bool Evaluate(const std::string& sPlan, const std::string& sExpression, double& dResult, std::string& sError)
    {
        const std::string sText = "PLAN = " + sPlan + "\nlocal ok, r = pcall(function() return " + sExpression +
                                  " end)\nif ok then Result, Error = r, nil else Result, Error = nil, r end";
        if (m_pScript->DoString(sText.c_str()) != 0)
            return false;
        sError.clear();
        m_pScript->ReadString("Error", sError);
        return m_pScript->ReadNumber("Result", dResult);
    }

    LuaScript* m_pScript = nullptr;
};

} // namespace

TEST_F(QorDriveLineLuaTest, APlanIsReadAsTheScriptWroteIt)
{
    // no stage loaded: every look is a straight, only the slow stretch counts
    const struct {
        double d;
        double dExpected; // m/s: 10 m/s reached by braking at half the grip there, 4 m after the look
    } cases[] = {
        {0, std::sqrt(100 + 2 * 1.0 * 0.5 * 9.81 * 96)},
        {97, std::sqrt(100 + 2 * 0.5 * 0.5 * 9.81 * 1)},
        {110, 10},
        {121, 60},
    };
    for (const auto& c : cases) {
        // asked with the table, and through the function that read it once
        for (const std::string& sCall : {"QorDriveLine.SpeedAhead(" + std::to_string(c.d) + ", PLAN)",
                                         "QorDriveLine.LookAhead(PLAN)(" + std::to_string(c.d) + ")"}) {
            double dResult = 0;
            std::string sError;
            ASSERT_TRUE(Evaluate(kPlan, sCall, dResult, sError)) << sCall << ": " << sError;
            EXPECT_NEAR(dResult, c.dExpected, 1e-9) << sCall;
        }
    }
    // no stage loaded: no turn to measure
    double dResult = 0;
    std::string sError;
    EXPECT_FALSE(Evaluate(kPlan, "QorDriveLine.Turn(0, 12)", dResult, sError));
    EXPECT_EQ(sError, "");
}

TEST_F(QorDriveLineLuaTest, AFaultyPlanIsAnErrorTheScriptSees)
{
    const std::string sGood = kPlan;
    const auto with = [&](const std::string& sChange) { return "(function() local p = " + sGood + "; " + sChange +
                                                               "; return p end)()"; };
    const struct {
        std::string sPlan;
        const char* pMessage; // part of the error
    } cases[] = {
        {"nil", "table expected"},
        {"{}", "plan.Look is not a number"},
        {with("p.Step = 'five'"), "plan.Step is not a number"},
        {with("p.G = nil"), "plan.G is not a number"},
        {with("p.Step = 0"), "plan.Step > 0"},
        {with("p.Step = -5"), "plan.Step > 0"},
        {with("p.Step = 0 / 0"), "plan.Step > 0"},
        {with("p.Look = -1"), "plan.Look must be"},
        {with("p.Look = 1e9"), "plan.Look must be"},
        {with("p.Look = 1 / 0"), "plan.Look must be"},
        {with("p.Look, p.Step = 1000, 0.5"), "1000 looks at most"},
        {with("p.Surfaces = {}"), "plan.Surfaces is empty"},
        {with("p.Surfaces = 3"), "plan.Surfaces is not a table"},
        {with("p.Surfaces[2] = 'gravel'"), "plan.Surfaces[2] is not a table"},
        {with("p.Surfaces[1] = {0}"), "plan.Surfaces[1][2] is not a number"},
        {with("for i = 1, 17 do p.Surfaces[i] = {i, 1} end"), "plan.Surfaces has more than 16 entries"},
        {with("p.Limits = nil"), "plan.Limits is not a table"},
        {with("p.Limits[1] = {100, 120}"), "plan.Limits[1][3] is not a number"},
        {with("for i = 1, 1000 do p.Limits[i] = {0, 1, 2} end"), "plan.Limits has more than 16 entries"},
    };
    // each call that reads a plan refuses it, and names itself
    const struct {
        const char* pCall;
        const char* pName;
    } calls[] = {{"QorDriveLine.SpeedAhead(0, PLAN)", "QorDriveLine.SpeedAhead"},
                 {"QorDriveLine.LookAhead(PLAN)", "QorDriveLine.LookAhead"}};
    for (const auto& call : calls)
        for (const auto& c : cases) {
            double dResult = 0;
            std::string sError;
            EXPECT_FALSE(Evaluate(c.sPlan, call.pCall, dResult, sError)) << call.pCall << " " << c.sPlan;
            EXPECT_NE(sError.find(c.pMessage), std::string::npos) << call.pCall << " " << c.sPlan << ": " << sError;
            if (c.sPlan != "nil") { // (the argument check's own message)
                EXPECT_NE(sError.find(call.pName), std::string::npos) << call.pCall << " " << c.sPlan << ": " << sError;
            }
        }
    // the edges that are allowed: no limits, a look-ahead of 0 m, exactly 1000 looks
    const struct {
        std::string sPlan;
        double dExpected;
    } allowed[] = {
        {with("p.Limits = {}"), 60},
        {with("p.Look = 0"), 60},
        {with("p.Look, p.Step = 999, 1"), std::sqrt(100 + 2 * 1.0 * 0.5 * 9.81 * 96)},
    };
    for (const char* pCall : {"QorDriveLine.SpeedAhead(0, PLAN)", "QorDriveLine.LookAhead(PLAN)(0)"})
        for (const auto& c : allowed) {
            double dResult = 0;
            std::string sError;
            EXPECT_TRUE(Evaluate(c.sPlan, pCall, dResult, sError)) << pCall << " " << c.sPlan << ": " << sError;
            EXPECT_NEAR(dResult, c.dExpected, 1e-9) << pCall << " " << c.sPlan;
        }
}

TEST_F(QorDriveLineLuaTest, ALookAheadKeepsThePlanItWasMadeWith)
{
    // the slow stretch at 110 m is 10 m/s when the function is made; the table changes after
    const std::string sAfterChange = "(function() local f = QorDriveLine.LookAhead(PLAN); PLAN.Limits[1][3] = 30;"
                                     " PLAN.Surfaces = nil; return f(110) end)()";
    double dResult = 0;
    std::string sError;
    ASSERT_TRUE(Evaluate(kPlan, sAfterChange, dResult, sError)) << sError;
    EXPECT_EQ(dResult, 10.0);
    // asked with the changed table, the speed ahead refuses it
    EXPECT_FALSE(Evaluate(kPlan, "(function() PLAN.Surfaces = nil; return QorDriveLine.SpeedAhead(110, PLAN) end)()",
                          dResult, sError));
    EXPECT_NE(sError.find("plan.Surfaces is not a table"), std::string::npos) << sError;
    // a distance that is no number is an error the script sees
    EXPECT_FALSE(Evaluate(kPlan, "QorDriveLine.LookAhead(PLAN)('far')", dResult, sError));
    EXPECT_NE(sError.find("number expected"), std::string::npos) << sError;
}

namespace {

// Loads the sample stage, then compares QorDriveLine.SpeedAhead with the look-ahead the sample
// drive ran in Lua, over the whole route and for two plans; logs how many places differ.
const char* const kCompareScript = R"(
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local G = 9.81
local SURFACES = {{0, 1.0, 0.8}, {1480, 0.6, 0.5}, {2960, 0.45, 0.35}}
local LIMITS = {{1600, 1740, 65 / 3.6}, {2290, 2370, 40 / 3.6}}

local function lookAhead(d, p)
    local function grip(x)
        local found = p.Surfaces[1]
        for _, s in ipairs(p.Surfaces) do if x >= s[1] then found = s end end
        return found[2]
    end
    local target = p.TopSpeed
    for a = 0, p.Look, p.Step do
        local turn = QorDriveLine.Turn(d + a, d + a + p.Span) or 0
        local v = p.TopSpeed
        local bend = math.abs(turn)
        if bend > p.MinBend then v = math.sqrt(grip(d + a) * p.UseOfGrip * p.G * p.Span / bend) end
        for _, l in ipairs(p.Limits) do
            if d + a >= l[1] and d + a <= l[2] then v = math.min(v, l[3]) end
        end
        local reach = math.sqrt(v * v + 2 * grip(d) * p.Braking * p.G * math.max(0, a - p.Reaction))
        target = math.min(target, reach)
    end
    return target
end

local plans = {
    {Look = 160, Step = 5, Span = 12, TopSpeed = 60.0, MinBend = 1e-3, UseOfGrip = 0.5, Braking = 0.5, G = G,
        Reaction = 4, Surfaces = SURFACES, Limits = LIMITS},
    {Look = 97.5, Step = 2.5, Span = 7, TopSpeed = 45.5, MinBend = 0.02, UseOfGrip = 0.7, Braking = 0.65, G = G,
        Reaction = 0.3, Surfaces = {{500, 0.9}, {0, 0.7}}, Limits = {{0, 50, 12.5}, {2000, 2000.5, 3}}},
}

local function compare()
    local places, differ = 0, 0
    local length = QorDriveLine.Length()
    for _, plan in ipairs(plans) do
        -- the plan read once answers as the plan read at each call
        local look = QorDriveLine.LookAhead(plan)
        for d = -20, length + 20, 1.37 do
            places = places + 1
            local mine, kept, theirs = QorDriveLine.SpeedAhead(d, plan), look(d), lookAhead(d, plan)
            if mine ~= theirs or kept ~= theirs then
                differ = differ + 1
                if differ <= 5 then
                    print(string.format("look-ahead differs at %.3f: %.17g %.17g %.17g", d, mine, kept, theirs))
                end
            end
        end
    end
    print(string.format("look-ahead compared: %d places on a %.1f m route, %d differ", places, length, differ))
end

local function waitForRoute(frames)
    if QorDriveLine.Length() > 0 then
        compare()
        QMUEngine.Quit()
    elseif frames > 1200 then
        print("look-ahead: no route")
        QMUEngine.Quit()
    else
        QMUEngine.AddTimedEvent(1 / 60, function() waitForRoute(frames + 1) end, true)
    end
end

QMUEngine.AddTimedEvent(1.0, function()
    if string.upper(QMUEngine.GetLevelPath()) ~= LEVEL and not QorRace.LoadStage(LEVEL, 0) then
        print("look-ahead: the stage cannot be selected")
        QMUEngine.Quit()
        return
    end
    waitForRoute(0)
end)
)";

} // namespace

TEST(QorDriveLineLuaStage, TheLookAheadAnswersWhatTheScriptsOwnLoopAnswered)
{
    const std::filesystem::path tmp = TestSupport::TempFolder();
    const std::filesystem::path user = tmp / "qor_drive_line_look_ahead_user";
    std::filesystem::create_directories(user);
    const std::filesystem::path script = tmp / "qor_drive_line_look_ahead.lua";
    std::ofstream(script) << kCompareScript;
    const std::string sLog = (tmp / "qor_drive_line_look_ahead.log").string();
    ASSERT_EQ(TestSupport::RunGameInProcess({"--user", user.string(), "--log", sLog, "--frames", "3000", "--seed", "7",
                                             "--script", script.string()}),
              0);
    const std::string sText = TestSupport::ReadWholeFile(sLog);
    const size_t at = sText.find("look-ahead compared: ");
    ASSERT_NE(at, std::string::npos) << sText.substr(sText.size() > 4000 ? sText.size() - 4000 : 0);
    int iPlaces = 0, iDiffer = -1;
    double dLength = 0;
    ASSERT_EQ(std::sscanf(sText.c_str() + at, "look-ahead compared: %d places on a %lf m route, %d differ", &iPlaces,
                          &dLength, &iDiffer),
              3);
    EXPECT_GT(dLength, 3000.0) << "the sample stage's route";
    EXPECT_GT(iPlaces, 4000);
    EXPECT_EQ(iDiffer, 0) << sText.substr(at > 2000 ? at - 2000 : 0, 2400);
}
