// The car's sound feed: the sound values it makes from the drive's state (engine load in
// neutral and in gear, the slip wobble and its random draws, rolling speed, shifts, end-stop
// hits, unusable values) and the events it plays from them (gear clunks on shifts, the
// handbrake's pull and release, the tyre surface and its switching delay).
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"
#include "platform/math/Random.h"
#include "platform/render/WeatherRenderer.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

namespace {

using Brenmor::Audio::AudioDriver;

constexpr float kDt = 1.f / 60.f;

// The feed with its surface choice and clock in the test's hands.
class TestSnd : public Va2VehicleSnd {
public:
    using Va2VehicleSnd::Va2VehicleSnd;
    int32_t GetSurfaceEvent(uint32_t) const override { return m_iSurface; }
    void SurfaceFrame(double dClock, bool bOnGround)
    {
        m_dClock = dClock;
        UpdateSurfaceEvents(bOnGround);
    }
    int32_t m_iSurface = SLOT_TIRES_ASPHALT;
};

class Va2VehicleSndTest : public ::testing::Test {
protected:
    Va2VehicleSndTest() : m_actor("SoundFeedCar")
    {
        AudioDriver::ResetInstance(true);
        m_pSnd = QorTest::AddComponent<TestSnd>(*m_actor);
        for (int i = 0; i < Va2VehicleSnd::kEventCount; ++i)
            m_pSnd->m_auEventDescriptions[i] = Audio().GetEvent(("FX/Test/Slot" + std::to_string(i)).c_str());
        Brenmor::Math::SeedEngineRandom(7);
    }
    ~Va2VehicleSndTest() override { AudioDriver::ResetInstance(true); }

    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }
    static std::string SlotPath(int iSlot) { return "FX/Test/Slot" + std::to_string(iSlot); }
    // Slots whose events were started since the last call, in start order.
    std::vector<std::string> TakeStarted()
    {
        const std::vector<std::string> all = Audio().GetStartedEvents();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_uSeen), all.end());
        m_uSeen = all.size();
        return fresh;
    }
    // A drive in gear, cruising without slip.
    static Va2VehicleSoundInputs Cruise()
    {
        Va2VehicleSoundInputs in;
        in.fReferenceSpeed = 50.f;
        in.fChassisSpeed = 20.f;
        in.fMass = 1200.f;
        in.fEngineSpeedRatio = 0.5f;
        in.fThrottle = 0.6f;
        in.uCurrentGear = 3;
        in.fCurrentGearRatio = 2.f;
        in.fSecondGearRatio = 4.f;
        for (int i = 0; i < 4; ++i) {
            in.afRollingSpeed[i] = 20.f;
            in.afSuspensionForce[i] = 1200.f * 9.81f / 4.f;
        }
        return in;
    }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_actor;
    TestSnd* m_pSnd = nullptr;
    size_t m_uSeen = 0;
};

} // namespace

TEST_F(Va2VehicleSndTest, InNeutralTheLoadFollowsTheRevRateUpToHalfAndInGearItIsThrottleLessAQuarterOfTheRevs)
{
    Va2VehicleSoundInputs in = Cruise();
    in.uCurrentGear = 1;
    in.fThrottle = 1.f;
    // blipping hard from idle to the limiter: the load climbs but never past 0.5
    float fHighest = 0.f;
    for (int i = 0; i < 120; ++i) {
        in.fEngineSpeedRatio = std::min(1.f, 0.1f + i * 0.02f); // 1.2 of the maximum per second
        m_pSnd->ComputeSoundValues(in, kDt);
        fHighest = std::max(fHighest, m_pSnd->m_values.fEngineLoad);
    }
    EXPECT_GT(fHighest, 0.4f) << "a rising engine loads up";
    EXPECT_LE(fHighest, 0.5f);
    // revs held: no rise, the load falls away
    for (int i = 0; i < 300; ++i)
        m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_LT(m_pSnd->m_values.fEngineLoad, 0.01f);

    struct Case {
        float fThrottle, fRevs, fLoad;
    };
    for (const Case& c : {Case{0.6f, 0.4f, 0.5f}, Case{0.f, 0.8f, -0.2f}, Case{1.f, 1.f, 0.75f}}) {
        Va2VehicleSoundInputs gear = Cruise();
        gear.fThrottle = c.fThrottle;
        gear.fEngineSpeedRatio = c.fRevs;
        m_pSnd->ComputeSoundValues(gear, kDt);
        EXPECT_NEAR(m_pSnd->m_values.fEngineLoad, c.fLoad, 1e-5f) << c.fThrottle << " " << c.fRevs;
    }
}

TEST_F(Va2VehicleSndTest, SlipPastTheThresholdWobblesTheRevsWithOneRandomDrawPerSpin)
{
    Va2VehicleSoundInputs in = Cruise();
    in.fThrottle = 0.f; // no torque term: only the spin may wobble
    in.fEngineSpeedRatio = 0.6f;

    // exactly at the threshold: no spin
    for (float& f : in.afLongitudinalSlip)
        f = 0.1f;
    const uint64_t uBefore = Brenmor::Math::GetEngineRandom().GetState();
    for (int i = 0; i < 10; ++i)
        m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_FALSE(m_pSnd->m_values.bModulating);
    EXPECT_EQ(Brenmor::Math::GetEngineRandom().GetState(), uBefore) << "no draw without a spin";
    EXPECT_FLOAT_EQ(m_pSnd->m_values.fEngineRPM, 0.6f);

    // a spin: two draws at its start, none after
    in.afLongitudinalSlip[2] = 0.5f;
    Brenmor::Math::Random expected = Brenmor::Math::GetEngineRandom();
    expected.NextUInt32();
    expected.NextUInt32();
    bool bWobbled = false;
    for (int i = 0; i < 30; ++i) {
        m_pSnd->ComputeSoundValues(in, kDt);
        bWobbled |= std::fabs(m_pSnd->m_values.fEngineRPM - 0.6f) > 1e-4f;
    }
    EXPECT_TRUE(m_pSnd->m_values.bModulating);
    EXPECT_TRUE(bWobbled) << "the revs wobble while the wheel spins";
    EXPECT_EQ(Brenmor::Math::GetEngineRandom().GetState(), expected.GetState()) << "two draws for the whole spin";
    const float fAmplitude = m_pSnd->m_values.fAmplitudeFactor;
    const float fFrequency = m_pSnd->m_values.fFrequencyFactor;
    EXPECT_GE(fAmplitude, 0.8f);
    EXPECT_LE(fAmplitude, 1.2f);
    EXPECT_GE(fFrequency, 0.8f);
    EXPECT_LE(fFrequency, 1.2f);

    // grip again, then a new spin: fresh factors
    in.afLongitudinalSlip[2] = 0.f;
    m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_FALSE(m_pSnd->m_values.bModulating);
    in.afLongitudinalSlip[2] = -0.7f; // a locked wheel is the stronger slip but not a spin
    m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_FALSE(m_pSnd->m_values.bModulating);
    EXPECT_FLOAT_EQ(m_pSnd->m_values.fLongitudinalSlip, -0.7f);
    in.afLongitudinalSlip[2] = 0.7f;
    expected = Brenmor::Math::GetEngineRandom();
    expected.NextUInt32();
    expected.NextUInt32();
    m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_TRUE(m_pSnd->m_values.bModulating);
    EXPECT_EQ(Brenmor::Math::GetEngineRandom().GetState(), expected.GetState());
}

TEST_F(Va2VehicleSndTest, WheelValuesRollingSpeedAndUnusableValues)
{
    struct Case {
        const char* pWhat;
        float fRolling;      // m/s of the fastest wheel
        float fExpected;     // its share of the 50 m/s reference
    };
    const Case kCases[] = {
        {"cruising", 20.f, 0.4f},
        {"faster than the reference", 80.f, 1.f},
        {"denormal", 1e-39f, 0.f},
        {"small but normal", 0.05f, 0.001f},
    };
    for (const Case& c : kCases) {
        Va2VehicleSoundInputs in = Cruise();
        for (float& f : in.afRollingSpeed)
            f = 0.f;
        in.afRollingSpeed[1] = c.fRolling;
        in.afBrakeRatio[1] = 0.25f;
        in.afBrakeRatio[0] = 0.9f;
        m_pSnd->ComputeSoundValues(in, kDt);
        EXPECT_FLOAT_EQ(m_pSnd->m_values.fRollingSpeed, c.fExpected) << c.pWhat;
        if (c.fRolling > 0.01f) {
            EXPECT_FLOAT_EQ(m_pSnd->m_values.fBrakeIntensity, 0.25f) << "the brake of the fastest wheel";
        }
    }

    Va2VehicleSoundInputs in = Cruise();
    in.fEngineSpeedRatio = std::numeric_limits<float>::quiet_NaN();
    m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_FLOAT_EQ(m_pSnd->m_values.fEngineRPM, 0.001f);
    EXPECT_FLOAT_EQ(m_pSnd->m_values.fTransmissionRPM, 0.001f);
    in.fEngineSpeedRatio = 3.f; // far past the limiter
    m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_FLOAT_EQ(m_pSnd->m_values.fTransmissionRPM, 1.8f);
    EXPECT_GT(m_pSnd->m_values.fEngineRPM, 1.8f) << "the engine itself is not limited";
    // half the peak torque's gear ratio, the load of the throttle and the steady wheel load
    in.fEngineSpeedRatio = 0.4f;
    for (int i = 0; i < 200; ++i)
        m_pSnd->ComputeSoundValues(in, kDt);
    EXPECT_NEAR(m_pSnd->m_values.fWheelLoad, 1.f, 1e-3f) << "a quarter of the weight on each wheel";
    EXPECT_NEAR(m_pSnd->m_values.fTransmissionTorque, 0.5f * (0.6f - 0.1f) * 1.f, 1e-3f);
}

TEST_F(Va2VehicleSndTest, ShiftsAndEndStopHitsAreCountedFromFrameToFrame)
{
    struct Frame {
        uint32_t uGear;
        int32_t iEndStops; // summed counters of the drive
        bool bUp, bDown;
        int32_t iHits;
    };
    const Frame kFrames[] = {
        {3, 0, true, false, 0},  // from the start gear (neutral) to third
        {3, 2, false, false, 2}, // two knocks
        {1, 2, false, false, 0}, // neutral is no shift
        {2, 5, false, true, 3},  // third, neutral, second: down
        {4, 5, true, false, 0},
        {0, 1, false, true, 0},  // reverse; a rebuilt drive's fresh counters count no knock
        {0, 2, false, false, 1},
    };
    int iFrame = 0;
    for (const Frame& f : kFrames) {
        Va2VehicleSoundInputs in = Cruise();
        in.uCurrentGear = f.uGear;
        in.iEndStopSum = f.iEndStops;
        m_pSnd->ComputeSoundValues(in, kDt);
        EXPECT_EQ(m_pSnd->m_values.bGearUp, f.bUp) << "frame " << iFrame;
        EXPECT_EQ(m_pSnd->m_values.bGearDown, f.bDown) << "frame " << iFrame;
        EXPECT_EQ(m_pSnd->m_values.iSuspensionHits, f.iHits) << "frame " << iFrame;
        ++iFrame;
    }
}

TEST_F(Va2VehicleSndTest, EngineEventsPlayTheirLoopsTheGearClunksOnShiftsAndTheHandbrakeUntilReleased)
{
    m_pSnd->ComputeSoundValues(Cruise(), kDt); // third gear from neutral: a shift up
    m_pSnd->UpdateEngineEvents();
    std::vector<std::string> started = TakeStarted();
    for (int iSlot : {0, 1, 2, 3, 11, 12, 23, 6, 7, 8})
        EXPECT_NE(std::find(started.begin(), started.end(), SlotPath(iSlot)), started.end()) << iSlot;
    for (int iSlot : {4, 9, 10, 21})
        EXPECT_EQ(std::find(started.begin(), started.end(), SlotPath(iSlot)), started.end()) << iSlot;
    const std::vector<uint32_t> engine = Audio().FindInstances(SlotPath(0));
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_FLOAT_EQ(Audio().GetInstanceInfo(engine[0])->parameters.at("EngineRPM"), m_pSnd->m_values.fEngineRPM);
    EXPECT_FLOAT_EQ(Audio().GetInstanceInfo(engine[0])->parameters.at("EngineLoad"), 0.6f - 0.125f);

    // a steady frame starts nothing new
    m_pSnd->ComputeSoundValues(Cruise(), kDt);
    m_pSnd->UpdateEngineEvents();
    EXPECT_TRUE(TakeStarted().empty());

    // down to second, with a knock and the handbrake pulled
    Va2VehicleSoundInputs in = Cruise();
    in.uCurrentGear = 2;
    in.iEndStopSum = 1;
    in.bHandbrake = true;
    m_pSnd->ComputeSoundValues(in, kDt);
    m_pSnd->UpdateEngineEvents();
    started = TakeStarted();
    std::sort(started.begin(), started.end());
    std::vector<std::string> expected = {SlotPath(10), SlotPath(21), SlotPath(4), SlotPath(6), SlotPath(9)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(started, expected);
    const std::vector<uint32_t> knock = Audio().FindInstances(SlotPath(21));
    ASSERT_EQ(knock.size(), 1u);
    EXPECT_FLOAT_EQ(Audio().GetInstanceInfo(knock[0])->parameters.at("SuspLimitHitCount"), 1.f);

    // released: the handbrake gets its cue and is let go
    const uint32_t uHandbrake = m_pSnd->m_auEventInstances[4];
    ASSERT_NE(uHandbrake, 0u);
    in.bHandbrake = false;
    m_pSnd->ComputeSoundValues(in, kDt);
    m_pSnd->UpdateEngineEvents();
    EXPECT_EQ(m_pSnd->m_auEventInstances[4], 0u);
    const Brenmor::Audio::AudioInstanceInfo* pInfo = Audio().GetInstanceInfo(uHandbrake);
    ASSERT_NE(pInfo, nullptr) << "its tail still plays";
    EXPECT_EQ(pInfo->aCues, std::vector<std::string>{"KeyOff"});
    EXPECT_TRUE(TakeStarted().empty());
}

// The loops are fed every frame, but an instance keeps what it was given: a frame tells the
// driver only the values that changed (the revs still settling), never one it already has,
// and a car that did not move is not placed again.
TEST_F(Va2VehicleSndTest, AFrameSendsTheLoopsOnlyWhatChanged)
{
    using Brenmor::Audio::AudioCall;
    m_pSnd->ComputeSoundValues(Cruise(), kDt);
    m_pSnd->UpdateEngineEvents();
    size_t uFirst = 0;
    for (const AudioCall& call : Audio().GetCalls())
        uFirst += call.sOperation == "ControlInstance" && call.iCode == Brenmor::Audio::AUDIO_CMD_SET_PARAMETER;
    ASSERT_GT(uFirst, 8u) << "the first frame gives every loop its values";

    for (int iFrame = 0; iFrame < 3; ++iFrame) {
        std::map<uint32_t, std::map<std::string, float, std::less<>>> before;
        for (int iSlot = 0; iSlot < TestSnd::kEventCount; ++iSlot)
            if (const auto* pInfo = Audio().GetInstanceInfo(m_pSnd->m_auEventInstances[iSlot]))
                before[m_pSnd->m_auEventInstances[iSlot]] = pInfo->parameters;
        Audio().ClearCalls();
        m_pSnd->ComputeSoundValues(Cruise(), kDt);
        m_pSnd->UpdateEngineEvents();
        size_t uSent = 0;
        for (const AudioCall& call : Audio().GetCalls()) {
            ASSERT_EQ(call.sOperation, "ControlInstance");
            ASSERT_EQ(call.iCode, Brenmor::Audio::AUDIO_CMD_SET_PARAMETER) << "the car did not move";
            const auto it = before[call.uHandle].find(call.sText);
            ASSERT_NE(it, before[call.uHandle].end());
            EXPECT_NE(it->second, call.fValue) << call.sText << " sent again unchanged";
            ++uSent;
        }
        EXPECT_LT(uSent, uFirst / 2) << "frame " << iFrame << ": the load, brake and wheel values hold";
    }
}

// The asphalt's tyre sound is told its four tyre values and then the road's wetness each
// frame: it holds every parameter at the value it was last told, even when a value equals the
// one its place in the other list had before.
TEST_F(Va2VehicleSndTest, TheAsphaltToldItsTyreValuesAndTheWetnessHoldsEachAtItsLastValue)
{
    Brenmor::Graphics::WeatherRenderer* pWeather = Brenmor::Graphics::WeatherRenderer::Create();
    std::map<std::string, float, std::less<>> expected; // what the instance was told last
    float fWetness = 0.5f;
    for (int iFrame = 0; iFrame < 6; ++iFrame) {
        SCOPED_TRACE("frame " + std::to_string(iFrame));
        Va2VehicleSoundValues& v = m_pSnd->m_values;
        v.fLateralSlip = fWetness; // the value the first place held last frame
        v.fLongitudinalSlip = iFrame < 3 ? 0.2f : 0.3f;
        v.fRollingSpeed = 0.4f;
        v.fWheelLoad = 1.f;
        fWetness = 0.1f * static_cast<float>(iFrame) + 0.05f;
        pWeather->SetWetness(fWetness);
        m_pSnd->SurfaceFrame(iFrame * static_cast<double>(kDt), true);
        expected["WheelLatSlip"] = v.fLateralSlip;
        expected["WheelLongSlip"] = v.fLongitudinalSlip;
        expected["WheelRollingSpeed"] = v.fRollingSpeed;
        expected["WheelLoad"] = v.fWheelLoad;
        expected["Wetness"] = fWetness;
        const Brenmor::Audio::AudioInstanceInfo* pInfo =
            Audio().GetInstanceInfo(m_pSnd->m_auEventInstances[TestSnd::SLOT_TIRES_ASPHALT]);
        ASSERT_NE(pInfo, nullptr);
        EXPECT_EQ(pInfo->parameters, expected);
    }
    Brenmor::Graphics::WeatherRenderer::Destroy();
}

TEST_F(Va2VehicleSndTest, ATyreSurfaceSwitchWaitsATenthOfASecondAfterTheLastOne)
{
    struct Step {
        double dClock;
        bool bOnGround;
        int32_t iSurface;
        int32_t iPlaying; // surface event playing afterwards
    };
    const Step kSteps[] = {
        {0.00, true, Va2VehicleSnd::SLOT_TIRES_ASPHALT, 14}, // the first switch is at once
        {0.05, true, Va2VehicleSnd::SLOT_TIRES_GRAVEL, 14},  // too soon
        {0.09, true, Va2VehicleSnd::SLOT_TIRES_GRAVEL, 14},
        {0.10, true, Va2VehicleSnd::SLOT_TIRES_GRAVEL, 15},
        {0.15, false, Va2VehicleSnd::SLOT_TIRES_GRAVEL, 15}, // airborne, too soon
        {0.20, false, Va2VehicleSnd::SLOT_TIRES_GRAVEL, Va2VehicleSnd::kNoSurfaceEvent},
        {0.25, true, Va2VehicleSnd::SLOT_TIRES_GRAVEL, Va2VehicleSnd::kNoSurfaceEvent},
        {0.30, true, Va2VehicleSnd::SLOT_TIRES_GRAVEL, 15}, // the gravel instance starts again
    };
    for (const Step& s : kSteps) {
        m_pSnd->m_iSurface = s.iSurface;
        m_pSnd->SurfaceFrame(s.dClock, s.bOnGround);
        EXPECT_EQ(m_pSnd->m_iCurrentSurfaceEvent, s.iPlaying) << s.dClock;
        for (int iSlot : {14, 15}) {
            const uint32_t uInstance = m_pSnd->m_auEventInstances[iSlot];
            EXPECT_EQ(uInstance != 0 && Audio().IsInstancePlaying(uInstance), iSlot == s.iPlaying)
                << s.dClock << " slot " << iSlot;
        }
    }
    const Brenmor::Audio::AudioInstanceInfo* pGravel = Audio().GetInstanceInfo(m_pSnd->m_auEventInstances[15]);
    ASSERT_NE(pGravel, nullptr);
    for (const char* pName : {"WheelLatSlip", "WheelLongSlip", "WheelRollingSpeed", "WheelLoad"})
        EXPECT_EQ(pGravel->parameters.count(pName), 1u) << pName;
}

TEST_F(Va2VehicleSndTest, StartNeedsTheAudioDriverAndPostInitTheCar)
{
    Brenmor::GameServices::CreationDesc desc;
    EXPECT_EQ(m_pSnd->PostObjectInit(desc), 0x10000) << "no Va2Vehicle on the actor";
    QorTest::AddComponent<Va2Vehicle>(*m_actor);
    EXPECT_EQ(m_pSnd->PostObjectInit(desc), 0);
    EXPECT_NE(m_pSnd->m_pVehicle, nullptr);

    AudioDriver::ResetInstance(false);
    EXPECT_EQ(m_pSnd->Start(QorTest::EditModeScope::Context()), 0x10000);
    AudioDriver::ResetInstance(true);
    EXPECT_EQ(m_pSnd->Start(QorTest::EditModeScope::Context()), 0);
    EXPECT_EQ(m_pSnd->m_iCurrentSurfaceEvent, Va2VehicleSnd::kNoSurfaceEvent);
}
