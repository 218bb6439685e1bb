// Commands go to the instance their handle names, however the calls to instances interleave,
// and a handle whose instance went away stays dead even when it was the last one commanded.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/audio/AudioDriver.h"

using namespace Brenmor::Audio;

namespace {

constexpr int kFailure = 0x10000;

class AudioInstanceLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioDriver::ResetInstance();
        m_pDriver = AudioDriver::GetInstance();
        m_pDriver->DeclareEvent("CAR/Engine", 0);   // loops until stopped
        m_pDriver->DeclareEvent("CAR/Knock", 500);  // plays half a second
    }
    void TearDown() override { AudioDriver::ResetInstance(); }

    int SetParameter(uint32_t uHandle, const char* pName, float fValue)
    {
        return m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_SET_PARAMETER, pName, &fValue);
    }
    float Parameter(uint32_t uHandle, const char* pName) const
    {
        const AudioInstanceInfo* pInfo = m_pDriver->GetInstanceInfo(uHandle);
        if (!pInfo)
            return -1.f;
        auto it = pInfo->parameters.find(pName);
        return it != pInfo->parameters.end() ? it->second : -1.f;
    }

    AudioDriver* m_pDriver = nullptr;
};

TEST_F(AudioInstanceLookupTest, InterleavedCommandsReachTheirOwnInstances)
{
    const uint32_t uEvent = m_pDriver->GetEvent("CAR/Engine");
    const uint32_t uFront = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
    const uint32_t uExhaust = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
    ASSERT_NE(uFront, 0u);
    ASSERT_NE(uExhaust, 0u);
    // runs on one instance, then a switch, then back, as a car's sounds send them
    EXPECT_EQ(SetParameter(uFront, "EngineRPM", 1000.f), 0);
    EXPECT_EQ(SetParameter(uFront, "EngineLoad", 0.25f), 0);
    EXPECT_EQ(SetParameter(uExhaust, "EngineRPM", 2000.f), 0);
    EXPECT_EQ(SetParameter(uFront, "EngineRPM", 3000.f), 0);
    EXPECT_EQ(SetParameter(uExhaust, "EngineLoad", 0.75f), 0);

    EXPECT_EQ(Parameter(uFront, "EngineRPM"), 3000.f);
    EXPECT_EQ(Parameter(uFront, "EngineLoad"), 0.25f);
    EXPECT_EQ(Parameter(uExhaust, "EngineRPM"), 2000.f);
    EXPECT_EQ(Parameter(uExhaust, "EngineLoad"), 0.75f);
}

TEST_F(AudioInstanceLookupTest, TheLastCommandedInstanceGoneLeavesItsHandleDead)
{
    // Each way an instance leaves the driver, right after a command made it the last one used.
    enum class Ending { StopAndRelease, ReleaseWhileHeld, ReleaseThenPlayOut, StopAfterRelease };
    struct Case {
        const char* pName;
        Ending eEnding;
    };
    const Case aCases[] = {
        {"stop and release", Ending::StopAndRelease},
        {"release before it started", Ending::ReleaseWhileHeld},
        {"release, then its end plays out", Ending::ReleaseThenPlayOut},
        {"release, then a stop", Ending::StopAfterRelease},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        const uint32_t uEvent = m_pDriver->GetEvent("CAR/Knock");
        const bool bHeld = c.eEnding == Ending::ReleaseWhileHeld;
        uint32_t uHandle = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, bHeld);
        ASSERT_NE(uHandle, 0u);
        ASSERT_EQ(SetParameter(uHandle, "SuspLimitHitCount", 1.f), 0);
        switch (c.eEnding) {
        case Ending::StopAndRelease:
            m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
            break;
        case Ending::ReleaseWhileHeld:
            m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_RELEASE, nullptr, nullptr);
            break;
        case Ending::ReleaseThenPlayOut:
            m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_RELEASE, nullptr, nullptr);
            m_pDriver->Update(0.6f); // past its half second
            break;
        case Ending::StopAfterRelease:
            m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_RELEASE, nullptr, nullptr);
            m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_STOP, nullptr, nullptr);
            break;
        }
        EXPECT_EQ(m_pDriver->GetInstanceState(uHandle), AUDIO_STATE_INVALID);
        EXPECT_EQ(SetParameter(uHandle, "SuspLimitHitCount", 2.f), kFailure);
        EXPECT_EQ(m_pDriver->ControlInstance(&uHandle, AUDIO_CMD_START, nullptr, nullptr), kFailure);
        EXPECT_EQ(m_pDriver->GetInstanceInfo(uHandle), nullptr);

        // a new instance is its own, with none of the old one's values
        uint32_t uNext = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, true);
        ASSERT_NE(uNext, uHandle);
        EXPECT_EQ(Parameter(uNext, "SuspLimitHitCount"), -1.f);
        m_pDriver->ControlInstance(&uNext, AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    }
}

} // namespace

// A parameter set again is found where it was last set, yet every name keeps its own value:
// a text buffer used again for another name, more names than are remembered, two instances
// set in turn, and a new instance made after one is gone.
TEST_F(AudioInstanceLookupTest, ParametersSetAgainKeepEachNamesValue)
{
    const uint32_t uEvent = m_pDriver->GetEvent("CAR/Engine");
    const uint32_t uFront = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
    const uint32_t uRear = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
    char acName[16] = "EngineRPM";
    EXPECT_EQ(SetParameter(uFront, acName, 1000.f), 0);
    acName[6] = 'L'; // "EngineLPM": the same buffer, another name
    EXPECT_EQ(SetParameter(uFront, acName, 5.f), 0);
    const char* const apNames[] = {"P1", "P2", "P3", "P4", "P5", "P6"};
    for (int iRound = 0; iRound < 3; ++iRound) {
        for (const char* pName : apNames) {
            EXPECT_EQ(SetParameter(uFront, pName, static_cast<float>(iRound)), 0);
            EXPECT_EQ(SetParameter(uRear, pName, static_cast<float>(10 + iRound)), 0);
        }
    }
    EXPECT_EQ(SetParameter(uFront, "EngineRPM", 2000.f), 0);

    struct Case {
        uint32_t uHandle;
        const char* pName;
        float fValue;
    };
    const Case kCases[] = {
        {uFront, "EngineRPM", 2000.f}, {uFront, "EngineLPM", 5.f}, {uFront, "P1", 2.f},
        {uFront, "P6", 2.f},           {uRear, "P1", 12.f},        {uRear, "EngineRPM", -1.f},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Parameter(c.uHandle, c.pName), c.fValue) << c.pName;

    // the front instance goes; a new one starts without its parameters
    uint32_t uGone = uFront;
    EXPECT_EQ(m_pDriver->ControlInstance(&uGone, AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr), 0);
    const uint32_t uNew = m_pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
    EXPECT_EQ(SetParameter(uNew, "P1", 7.f), 0);
    EXPECT_EQ(Parameter(uNew, "P1"), 7.f);
    EXPECT_EQ(Parameter(uNew, "EngineRPM"), -1.f);
    EXPECT_EQ(Parameter(uRear, "P1"), 12.f);
    EXPECT_EQ(SetParameter(uGone, "P1", 1.f), kFailure);
}
