// Input filters shape the player's raw events: dead zone, sensitivity, rate limit by
// speed, pedal ramps, the braking filter, and the tuning keys read from Lua (good, short
// and hostile tables).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/input/InputManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/vehicle/Va2ForceFeedback.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2CarRig.h"

using namespace Brenmor;

namespace {

// A fresh input manager for the test; events are injected for player 0.
class InputScope {
public:
    InputScope() { Input::InputManager::ResetInstance(); }
    ~InputScope() { Input::InputManager::ResetInstance(); }
    static void Set(uint32_t uEvent, float fValue)
    {
        Input::InputManager* pInput = Input::InputManager::GetInstance();
        pInput->InjectEvent(uEvent, static_cast<int32_t>(fValue * 32768.f), 0);
        pInput->Update();
    }
};

class LuaScope {
public:
    LuaScope() { Core::LuaScript::ResetInstance(); }
    ~LuaScope() { Core::LuaScript::ResetInstance(); }
    static Core::LuaObject Table(const char* pText)
    {
        Core::LuaScript* pScript = Core::LuaScript::GetInstance();
        EXPECT_EQ(pScript->DoString(pText), 0);
        return pScript->GetLuaState()->GetGlobal("T");
    }
};

} // namespace

TEST(Va2InputFilterShape, DeadZoneAndSensitivity)
{
    struct Case {
        float fDeadZone;    // percent
        float fSensitivity; // 0..1
        float fInput;
        float fExpected;
    };
    const Case cases[] = {
        {10.f, 0.5f, 0.05f, 0.f},    // inside the dead zone: exactly 0
        {10.f, 0.5f, -0.09f, 0.f},
        {10.f, 0.5f, 1.f, 1.f},      // full axis stays full
        {10.f, 0.5f, 0.55f, 0.5f},   // (0.55 - 0.1) / 0.9, linear at 0.5
        {10.f, 0.5f, -0.55f, -0.5f},
        {0.f, 0.f, 0.5f, 0.125f},    // sensitivity 0: cube
        {0.f, 1.f, -0.125f, -0.5f},  // sensitivity 1: cube root
    };
    for (const Case& c : cases) {
        Va2PadInputFilter filter;
        filter.SetDeadZone(c.fDeadZone);
        filter.SetSteerSensitivity(c.fSensitivity);
        EXPECT_NEAR(filter.ApplySensitivity(filter.ApplyDeadZone(c.fInput)), c.fExpected, 1e-5f)
            << "dead zone " << c.fDeadZone << " sensitivity " << c.fSensitivity << " input " << c.fInput;
    }
}

// At standstill the rate curve gives 1: 4/100 per call away from the centre, 12/100 back
// toward it and 16/100 across it (no car attached reads as standstill).
TEST(Va2InputFilterShape, PadSteeringRateLimitedPerCall)
{
    InputScope input;
    Va2PadInputFilter pad;
    pad.SetDeadZone(0.f);
    InputScope::Set(Va2InputFilter::EVENT_STEER_AXIS, 1.f);
    EXPECT_NEAR(pad.GetSteering(), 0.04f, 1e-5f);
    EXPECT_NEAR(pad.GetSteering(), 0.08f, 1e-5f);
    pad.m_fSteeringOutput = 0.5f;
    InputScope::Set(Va2InputFilter::EVENT_STEER_AXIS, 0.2f);
    EXPECT_NEAR(pad.GetSteering(), 0.38f, 1e-5f);
    InputScope::Set(Va2InputFilter::EVENT_STEER_AXIS, -0.5f);
    EXPECT_NEAR(pad.GetSteering(), 0.22f, 1e-5f);
    // A blocked event reads as released: the output heads back to the centre.
    pad.m_aiBlockedEvents.push_back(Va2InputFilter::EVENT_STEER_AXIS);
    EXPECT_NEAR(pad.GetSteering(), 0.10f, 1e-5f);
}

TEST(Va2InputFilterShape, KeyboardPedalRampsAndPadPedalJumps)
{
    InputScope input;
    InputScope::Set(Va2InputFilter::EVENT_ACCELERATE, 1.f);
    Va2KeyboardInputFilter keyboard;
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(keyboard.GetAccelerator(), 0.02f * i, 1e-5f) << "call " << i;
    Va2PadInputFilter pad;
    EXPECT_FLOAT_EQ(pad.GetAccelerator(), 1.f);
    // Keys: "sensitivity" is the rise speed.
    keyboard.SetAccSensitivity(10.f);
    EXPECT_FLOAT_EQ(keyboard.GetAccSensitivity(), 10.f);
    EXPECT_NEAR(keyboard.GetAccelerator(), 0.16f, 1e-5f);
}

TEST(Va2InputFilterShape, CurveIsLinearInsideAndOneOutside)
{
    const Va2InputFilter::Curve curve = {{0.f, 1.f}, {0.25f, 0.35f}, {0.5f, 0.25f}, {0.75f, 0.2f}, {1.f, 0.1f}};
    EXPECT_FLOAT_EQ(Va2InputFilter::EvaluateCurve(curve, 0.f), 1.f);
    EXPECT_FLOAT_EQ(Va2InputFilter::EvaluateCurve(curve, 0.375f), 0.3f);
    EXPECT_FLOAT_EQ(Va2InputFilter::EvaluateCurve(curve, 2.f), 0.1f); // clamped to 1
}

TEST(Va2InputFilterKeys, LenientTableFillsShortCurvesAndKeepsMissingKeys)
{
    LuaScope lua;
    Va2PadInputFilter pad;
    const Core::LuaObject table = LuaScope::Table(
        "T = { Damping = 0.3, SteerSensitivity = 0, AccSensitivity = 2,"
        " PadFilterSpeed = { {0, 1}, {1, 0.5} }, PadFilterMaxSpeed = { {0.1}, 'x' } }");
    EXPECT_EQ(LoadFilterKeys(pad, table, false), 0);
    EXPECT_FLOAT_EQ(pad.m_fDamping, 0.3f);
    EXPECT_FLOAT_EQ(pad.m_fAccSensitivity, 2.f);
    EXPECT_FLOAT_EQ(pad.m_fDeadZone, 10.f) << "missing key keeps its value";
    EXPECT_FLOAT_EQ(pad.m_fSensitivityExponent, 3.f) << "exponent recomputed from the new sensitivity";
    for (int i = 1; i < Va2InputFilter::kCurvePoints; ++i) {
        EXPECT_FLOAT_EQ(pad.m_speedCurve[i].x, 1.f) << i;
        EXPECT_FLOAT_EQ(pad.m_speedCurve[i].y, 0.5f) << i;
    }
    EXPECT_FLOAT_EQ(pad.m_rateCurve[1].y, 0.5f) << "a table of unusable pairs leaves the curve alone";
}

// A curve holds five points: a sixth pair in the file is left out, the first five kept.
TEST(Va2InputFilterKeys, ACurveTakesItsFirstFivePairs)
{
    LuaScope lua;
    Va2PadInputFilter pad;
    const Core::LuaObject table = LuaScope::Table(
        "T = { PadFilterSpeed = { {0, 1}, {0.2, 0.9}, {0.4, 0.8}, {0.6, 0.7}, {0.8, 0.6}, {1, 0.5} } }");
    EXPECT_EQ(LoadFilterKeys(pad, table, false), 0);
    static_assert(Va2InputFilter::kCurvePoints == 5);
    for (int i = 0; i < Va2InputFilter::kCurvePoints; ++i) {
        EXPECT_FLOAT_EQ(pad.m_speedCurve[i].x, 0.2f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(pad.m_speedCurve[i].y, 1.f - 0.1f * static_cast<float>(i)) << i;
    }
}

TEST(Va2InputFilterKeys, StrictTableStopsAtTheFirstMissingKey)
{
    LuaScope lua;
    Va2PadInputFilter pad;
    const Core::LuaObject table = LuaScope::Table(
        "T = { SteerSpeedLimitIncrease = 5, SteerSpeedLimitDecrease = 6, CounterSteerSpeedLimit = 7,"
        " DeadZone = 20, AccSensitivity = 3 }");
    EXPECT_EQ(LoadFilterKeys(pad, table, true), 0x10002);
    EXPECT_FLOAT_EQ(pad.m_fSteerSpeedLimitIncrease, 5.f);
    EXPECT_FLOAT_EQ(pad.m_fSteerSpeedLimitDecrease, 6.f);
    EXPECT_FLOAT_EQ(pad.m_fCounterSteerSpeedLimit, 7.f);
    EXPECT_FLOAT_EQ(pad.m_fDeadZone, 10.f) << "read after the missing Damping: unchanged";
    EXPECT_FLOAT_EQ(pad.m_fAccSensitivity, 1.f);
}

TEST(Va2InputFilterKeys, HostileValuesChangeNothing)
{
    LuaScope lua;
    Va2PadInputFilter pad;
    const Core::LuaObject table =
        LuaScope::Table("T = { Damping = 0/0, DeadZone = 1/0, PadFilterSpeed = { {0/0, 1}, {1, 1/0} } }");
    EXPECT_EQ(LoadFilterKeys(pad, table, false), 0);
    EXPECT_FLOAT_EQ(pad.m_fDamping, 0.f);
    EXPECT_FLOAT_EQ(pad.m_fDeadZone, 10.f);
    EXPECT_FLOAT_EQ(pad.m_speedCurve[1].y, 0.35f);
    const Core::LuaObject notATable = LuaScope::Table("T = 'Damping'");
    EXPECT_EQ(LoadFilterKeys(pad, notATable, true), 0x10002);
    EXPECT_EQ(LoadFilterKeys(pad, notATable, false), 0);
    EXPECT_FLOAT_EQ(pad.m_fDamping, 0.f);
}

// The shipped tuning files hold every key each reader asks for, strict mode included.
TEST(Va2InputFilterKeys, ShippedTuningFilesLoadStrictly)
{
    LuaScope lua;
    auto run = [](const char* pFile) {
        std::ifstream in(std::string(QOR_SOURCE_DIR) + "/data/tuning/" + pFile);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << pFile;
        EXPECT_EQ(Core::LuaScript::GetInstance()->DoString(text.str().c_str()), 0) << pFile;
    };
    run("FilteringInputs.cfg");
    Core::LuaState* pState = Core::LuaScript::GetInstance()->GetLuaState();
    const Core::LuaObject filtering = pState->GetGlobal("FilteringInputs");
    // every filter gets DeviceFiltering first, so it alone must hold every strict key
    Va2PadInputFilter common;
    EXPECT_EQ(LoadFilterKeys(common, filtering["DeviceFiltering"], true), 0);
    for (const char* pDevice : {"PadFiltering", "KeyboardFiltering", "SteeringWheelFiltering_Default",
                                "SteeringWheelFiltering_Logitech", "SteeringWheelFiltering_ThrustMaster",
                                "SteeringWheelFiltering_Fanatech"}) {
        EXPECT_TRUE(filtering[pDevice].IsTable()) << pDevice;
        Va2PadInputFilter filter;
        EXPECT_EQ(LoadFilterKeys(filter, filtering[pDevice], false), 0) << pDevice;
    }
    run("ForceFeedBack_Parameters.cfg");
    const Core::LuaObject feedback = pState->GetGlobal("ForceFeedBack_Config");
    for (const char* pBrand : {"Default", "Logitech", "ThrustMaster", "Fanatech"}) {
        Va2ForceFeedback ffb;
        EXPECT_EQ(LoadForceFeedbackKeys(feedback[(std::string("ForceFeedBack_Parameters_") + pBrand).c_str()], ffb), 0)
            << pBrand;
        EXPECT_FLOAT_EQ(ffb.m_fDampingLackOfGripContribution, 1.5f) << pBrand;
    }
}

// Keys are read in order; a missing one stops the reader with the earlier ones stored.
TEST(Va2ForceFeedbackKeys, MissingKeyStopsAfterTheEarlierOnes)
{
    LuaScope lua;
    Va2ForceFeedback ffb;
    const Core::LuaObject table = LuaScope::Table(
        "T = { SpringStrength = 2, DampingFrictionContribution = 3, DampingLackOfGripContribution = 4,"
        " BumpConstantForceStrength = 5, WeightTransferConstantForceStrength = 6, EngineOscillationsContribution = 7 }");
    EXPECT_EQ(LoadForceFeedbackKeys(table, ffb), 0x10002);
    EXPECT_FLOAT_EQ(ffb.m_fBumpConstantForceStrength, 5.f);
    EXPECT_FLOAT_EQ(ffb.m_fWeightTransferConstantForceStrength, 6.f);
    EXPECT_FLOAT_EQ(ffb.m_fEngineOscillationsContribution, 0.3f) << "after the missing key: unchanged";
    const Core::LuaObject hostile = LuaScope::Table("T = { SpringStrength = 0/0 }");
    EXPECT_EQ(LoadForceFeedbackKeys(hostile, ffb), 0x10002);
    EXPECT_FLOAT_EQ(ffb.m_fSpringStrength, 2.f);
}

// A filter that goes while a car still drives through it leaves the car without one,
// never pointing at freed memory.
TEST(Va2InputFilterLink, AFilterThatGoesLetsGoOfItsCar)
{
    Va2Test::CarRig rig;
    {
        Va2PadInputFilter filter;
        filter.SetVehicle(rig.m_pVehicleSDK);
        rig.m_pVehicleSDK->m_pInputFilter = &filter;
    }
    EXPECT_EQ(rig.m_pVehicleSDK->m_pInputFilter, nullptr);

    Va2KeyboardInputFilter attached; // another filter going leaves this one attached
    attached.SetVehicle(rig.m_pVehicleSDK);
    rig.m_pVehicleSDK->m_pInputFilter = &attached;
    {
        Va2PadInputFilter stranger;
        stranger.SetVehicle(rig.m_pVehicleSDK);
    }
    EXPECT_EQ(rig.m_pVehicleSDK->m_pInputFilter, &attached);
    rig.m_pVehicleSDK->m_pInputFilter = nullptr;
}
