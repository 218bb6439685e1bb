// Property tables of the AI components, walked by the shared harness, with the setting
// pushes of the live-tunable ones.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "components/PropertyTableHarness.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/ai/Va2ForeCaster.h"
#include "runtime/racing/ai/Va2Learner.h"

namespace {

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;
// Fills the two clamp columns of a row: no value in these tables is clamped at the property
// itself. Bounds such as 0.1 to 2 for the forecaster's ForecastTime belong to the setting tree,
// and the forecaster's own tests check them there.
constexpr double N = kNoClamp;

TEST(Va2AiTablesTest, AISettings)
{
    // Each row gives the property name, its kind, its default as text, the two clamps and the
    // pattern of its setting path. Some defaults only make sense together: the start angle 85 lies
    // above the stop angle 75, and the forecast time 0.55 lies between its min 0.1 and max 1, so
    // check the partner when one of them changes.
    const PropertyRow kRows[] = {
        {"Jammed speed", K::Float, "3", N, N, "%s.JamSpeed"},
        {"Collision check", K::Float, "0.5", N, N, "%s.CollCheck"},
        {"Big Jam speed", K::Float, "10", N, N, "%s.BigJamSpeed"},
        {"Big Jam check", K::Float, "3", N, N, "%s.BigJamCheck"},
        {"Anti jammed start", K::Float, "0.5", N, N, "%s.AntiJamStart"},
        {"Anti big jam start", K::Float, "15", N, N, "%s.AntiBigJamStart"},
        {"Anti reverse start", K::Float, "0.5", N, N, "%s.AntiReverseStart"},
        {"Anti reverse duration", K::Float, "1.5", N, N, "%s.AntiReverseDelay"},
        {"Anti reverse reload", K::Float, "2.2", N, N, "%s.AntiReverseReload"},
        {"Anti jammed duration", K::Float, "1.5", N, N, "%s.AntiJamDelay"},
        {"Anti big jam duration", K::Float, "3", N, N, "%s.AntiBigJamDelay"},
        {"Anti jammed reload", K::Float, "2.2", N, N, "%s.AntiJamReload"},
        {"Anti big jam reload", K::Float, "0", N, N, "%s.AntiBigJamReload"},
        {"Start mode delay", K::Float, "1", N, N, "%s.StartModeDelay"},
        {"Start reverse mode angle", K::Float, "85", N, N, "%s.ReverseDot"},
        {"Stop reverse mode angle", K::Float, "75", N, N, "%s.StopAntiReverseDot"},
        {"Forecast time", K::Float, "0.55", N, N, "%s.ForecastTime"},
        {"Forecast time min", K::Float, "0.1", N, N, "%s.ForecastTimeMin"},
        {"Forecast time max", K::Float, "1", N, N, "%s.ForecastTimeMax"},
        {"Use speed forecast time", K::Bool, "false", N, N, "%s.UseSpeedForecastTime"},
        {"Forecast farthest", K::Bool, "true", N, N, "%s.ForecastFarthest"},
        {"Min forecast dist", K::Float, "20", N, N, "%s.MinForecastDist"},
        {"Display debug infos", K::Bool, "false", N, N, "%s.DebugInfoOn"},
        {"PID Proportionnal", K::Float, "0.04", N, N, "%s.PIDProportionnal"},
        {"PID Integral", K::Float, "0.09", N, N, "%s.PIDIntegral"},
        {"PID Derivate", K::Float, "0.003", N, N, "%s.PIDDerivate"},
        {"PID Integral duration", K::Float, "0.3", N, N, "%s.PIDIntegralDuration"},
        {"Display path", K::Bool, "false", N, N, "%s.DrawPath"},
        {"Display PID graph", K::Bool, "false", N, N, "%s.DrawPID"},
        {"Display speed control graph", K::Bool, "false", N, N, "%s.DrawSpeedControl"},
        {"Force a mode", K::Bool, "false", N, N, "%s.ForceMode"},
        {"Forced mode", K::Int, "0", N, N, "%s.ForcedMode"},
        {"Rail mode distance", K::Int, "0", N, N, "%s.RailModeDist"},
        {"Speed control min error", K::Float, "1", N, N, "%s.SpeedCtrlMinError"},
        {"Speed control max error", K::Float, "20", N, N, "%s.SpeedCtrlMaxError"},
        {"Speed control max reduction", K::Float, "0", N, N, "%s.SpeedCtrlMaxReduction"},
        {"Speed control min speed", K::Float, "20", N, N, "%s.SpeedCtrlMinSpeed"},
    };
    PropertyTableOptions<Va2AISettings> options;
    // Takes the place of %s in the rows, so the first one becomes
    // "TableActor.AISettings.JamSpeed". The part after the dot is not always the class name: here
    // and for the catch-up it lacks the Va2 that the forecaster and the learner keep.
    options.sSettingPrefix = "TableActor.AISettings";
    // One letter per row, in row order, so a row added, removed or moved needs the same change
    // here.
    options.pForms = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    CheckPropertyTable<Va2AISettings>(kRows, options);
}

TEST(Va2AiTablesTest, ForeCaster)
{
    // Every default is false or 0, which makes a forecaster without level values push nothing;
    // AllValuesAtZeroPushNothing in the forecaster tests depends on these zeros.
    const PropertyRow kRows[] = {
        {"Display forecast", K::Bool, "false", N, N, "%s.DebugDrawForecast"},
        {"Forecast time", K::Float, "0", N, N, "%s.ForecastTime"},
        {"Borders range", K::Float, "0", N, N, "%s.BordersRange"},
        {"Borders weight", K::Float, "0", N, N, "%s.BordersWeight"},
        {"Attractive range", K::Float, "0", N, N, "%s.AttractiveRange"},
        {"Attractive weight", K::Float, "0", N, N, "%s.AttractiveWeight"},
        {"Obstacle range", K::Float, "0", N, N, "%s.ObstacleRange"},
        {"Obstacle weight", K::Float, "0", N, N, "%s.ObstacleWeight"},
        {"Vehicle range", K::Float, "0", N, N, "%s.VehicleRange"},
        {"Vehicle weight", K::Float, "0", N, N, "%s.VehicleWeight"},
        {"Forecast capsule length", K::Float, "0", N, N, "%s.CapsLength"},
        {"Forecast capsule width", K::Float, "0", N, N, "%s.CapsRadius"},
    };
    PropertyTableOptions<Va2ForeCaster> options;
    // Levels see paths of the same shape: on an actor named AIManager the forecaster tests look up
    // "AIManager.Va2ForeCaster.CapsLength", so a changed key must be changed there too.
    options.sSettingPrefix = "TableActor.Va2ForeCaster";
    options.pForms = "aaaaaaaaaaaa";
    CheckPropertyTable<Va2ForeCaster>(kRows, options);
}

TEST(Va2AiTablesTest, CatchUp)
{
    // One switch, then distance, factor and AI factor for each of the five steps, grouped by step:
    // 1 + 5 x 3 = 16 rows for the 16 letters of pForms.
    const PropertyRow kRows[] = {
        {"Activate", K::Bool, "false", N, N, "%s.CatchUpOn"},
        {"Distance0", K::Float, "0", N, N, "%s.Distance0"},
        {"Factor0", K::Float, "0", N, N, "%s.Factor0"},
        {"AIFactor0", K::Float, "0", N, N, "%s.AIFactor0"},
        {"Distance1", K::Float, "0", N, N, "%s.Distance1"},
        {"Factor1", K::Float, "0", N, N, "%s.Factor1"},
        {"AIFactor1", K::Float, "0", N, N, "%s.AIFactor1"},
        {"Distance2", K::Float, "0", N, N, "%s.Distance2"},
        {"Factor2", K::Float, "0", N, N, "%s.Factor2"},
        {"AIFactor2", K::Float, "0", N, N, "%s.AIFactor2"},
        {"Distance3", K::Float, "0", N, N, "%s.Distance3"},
        {"Factor3", K::Float, "0", N, N, "%s.Factor3"},
        {"AIFactor3", K::Float, "0", N, N, "%s.AIFactor3"},
        {"Distance4", K::Float, "0", N, N, "%s.Distance4"},
        {"Factor4", K::Float, "0", N, N, "%s.Factor4"},
        {"AIFactor4", K::Float, "0", N, N, "%s.AIFactor4"},
    };
    // The catch-up declares its settings only on an actor with a parent.
    ActorScope race("Race");
    PropertyTableOptions<Va2CatchUp> options;
    options.sSettingPrefix = "TableActor.CatchUp";
    // The parent has to be in place before the settings are declared, hence a hook and not a call
    // after the check. The capture by reference holds because race outlives the CheckPropertyTable
    // call below.
    options.setUp = [&race](Brenmor::GameServices::Actor& actor) { actor.SetParent(race.Get()); };
    options.pForms = "aaaaaaaaaaaaaaaa";
    CheckPropertyTable<Va2CatchUp>(kRows, options);
}

TEST(Va2AiTablesTest, Learner)
{
    // Only the switch has a setting path. The four vector rows end after their default and leave
    // the clamps and the path unset.
    const PropertyRow kRows[] = {
        {"Learning on", K::Bool, "false", N, N, "%s.Learning"},
        {"Setting Suffix", K::StringVector, ""},
        {"Min value", K::FloatVector, ""},
        {"Max value", K::FloatVector, ""},
        {"Step", K::FloatVector, ""},
    };
    PropertyTableOptions<Va2Learner> options;
    options.sSettingPrefix = "TableActor.Va2Learner";
    // The first letter belongs to the one row with a setting path, the four others to the vector
    // rows without one.
    options.pForms = "affff";
    CheckPropertyTable<Va2Learner>(kRows, options);
}

TEST(Va2AiTablesTest, AiManagerHasNoRowsOfItsOwn)
{
    // An empty span means that no property is expected at all, so a row given to the manager later
    // must be listed here.
    CheckPropertyTable<Va2AiMgr>(std::span<const PropertyRow>());
    // Registering explicitly first gives the null below its meaning: registration has run and
    // added no table, rather than not having run yet.
    Va2AiMgr::RegisterMembers();
    EXPECT_EQ(Va2AiMgr::GetStaticTypeInfo()->GetMemberMap(), nullptr); // uses the component's table
}

} // namespace
