// A script chooses the stage's time of day and weather with QorRace.LoadStage: by value or by
// name, dawn and clear weather when left out; anything else is refused with a logged error and
// selects nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceLua.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"
#include "support/MakeRaceManager.h"

namespace {

// Runs one Lua call per table row and reads the resulting choice back from the race manager's
// fields. The constructor resets the sample data, makes the race manager and then binds the
// QorRace functions to the Lua instance that Load uses, so the script reaches the manager without
// being handed it. Load turns the script's answer into a bool, and the tests compare the fields
// with marker values written just before the call.
class QorRaceLoadStageSelection : public ::testing::Test {
protected:
    QorRaceLoadStageSelection()
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        QorRaceLua::Bind(Brenmor::Core::LuaScript::GetInstance());
    }
    ~QorRaceLoadStageSelection() override
    {
        m_pRaces = nullptr;
        Brenmor::Core::LuaScript::ResetInstance();
    }
    // The script's call with these extra arguments (Lua text); true when LoadStage answered true.
    bool Load(const std::string& sArguments)
    {
        Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
        // The extra text brings its own leading comma, so an empty string gives a plain
        // two-argument call.
        const std::string sScript = "loaded = QorRace.LoadStage('DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM', 0" +
                                    sArguments + ")";
        EXPECT_EQ(0, pLua->DoString(sScript.c_str())) << sScript;
        // DoString returns 0 only if the assert passes, so an answer of false or nil gives false
        // here. A refusal must still run without a Lua error, or the check above fails.
        return pLua->DoString("assert(loaded == true)") == 0;
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
};

} // namespace

TEST_F(QorRaceLoadStageSelection, TheScriptChoosesTheTimeOfDayAndWeatherByValueOrName)
{
    struct Case {
        const char* pArguments;
        int eTimeOfDay, eWeather;
    };
    const Case cases[] = {
        {"", QorTimeofDay::Dawn, QorWeather::Clear},
        {", nil, nil, nil", QorTimeofDay::Dawn, QorWeather::Clear},
        {", nil, 'Noon', 'StrongPrecipitations'", QorTimeofDay::Noon, QorWeather::StrongPrecipitations},
        {", nil, 1, 1", QorTimeofDay::Noon, QorWeather::Cloudy},
        {", nil, 'Dawn'", QorTimeofDay::Dawn, QorWeather::Clear},
        // the sample rally has night stages, which it runs in clear weather
        {", nil, 'Evening', 'Cloudy'", QorTimeofDay::Evening, QorWeather::Clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pArguments);
        // No row expects 3 as time of day, so a call that leaves that field alone is noticed.
        m_pRaces->m_TimeOfDay = m_pRaces->m_Weather = 3;
        ASSERT_TRUE(Load(c.pArguments));
        EXPECT_EQ(c.eTimeOfDay, m_pRaces->m_TimeOfDay);
        EXPECT_EQ(c.eWeather, m_pRaces->m_Weather);
    }
}

TEST_F(QorRaceLoadStageSelection, AnUnknownTimeOfDayOrWeatherIsRefusedAndSelectsNothing)
{
    struct Case {
        const char* pArguments;
        const char* pLogged;
    };
    // 'evening' shows that case matters, and 1.5 that numbers are not rounded. In the 'Fog' row
    // the time of day is valid yet must stay unselected, so both arguments have to be checked
    // before either is stored.
    const Case cases[] = {
        {", nil, 'Midnight'", "QorRace.LoadStage: no time of day Midnight"},
        {", nil, 'evening'", "QorRace.LoadStage: no time of day evening"},
        {", nil, 'The end'", "QorRace.LoadStage: no time of day The end"},
        {", nil, 3", "QorRace.LoadStage: no time of day 3"},
        {", nil, 1.5", "QorRace.LoadStage: no time of day 1.5"},
        {", nil, 'Noon', 'Fog'", "QorRace.LoadStage: no weather Fog"},
        {", nil, 'Noon', -1", "QorRace.LoadStage: no weather -1"},
        {", nil, {}, 'Clear'", "QorRace.LoadStage: no time of day table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pArguments);
        // With -1 here, a refused call that had already selected the rally would show.
        m_pRaces->m_iRallyIndex = -1;
        m_pRaces->m_TimeOfDay = m_pRaces->m_Weather = 3;
        Brenmor::Core::LogCapture capture;
        EXPECT_FALSE(Load(c.pArguments));
        EXPECT_TRUE(capture.Contains(c.pLogged, Brenmor::Core::LOG_ERROR));
        EXPECT_EQ(-1, m_pRaces->m_iRallyIndex);
        EXPECT_EQ(3, m_pRaces->m_TimeOfDay);
        EXPECT_EQ(3, m_pRaces->m_Weather);
    }
}
