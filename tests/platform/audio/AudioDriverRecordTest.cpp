// The driver's record of calls over a long run of per-frame parameter sends, as a car's
// sounds make them: the record keeps the latest calls in order (up to 1,024; when full, the
// oldest half goes), each with its operation, handle, command, name and value; the instance
// holds the last value of each parameter; the counts include the calls trimmed away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/AudioDriver.h"

using namespace Brenmor::Audio;

namespace {

struct Expected {
    std::string sOperation;
    uint32_t uHandle;
    int iCode;
    std::string sText;
    float fValue;
};

// The record's rule applied to a plain list.
void Append(std::vector<Expected>& a, Expected e)
{
    if (a.size() >= 1024)
        a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(a.size() - 512));
    a.push_back(std::move(e));
}

} // namespace

TEST(AudioDriverRecord, UnchangedParametersSentEveryFrameAreAllRecorded)
{
    AudioDriver::ResetInstance();
    AudioDriver& driver = *AudioDriver::GetInstance();
    driver.DeclareEvent("CAR/Transmission", 0);
    const uint32_t uEvent = driver.GetEvent("CAR/Transmission");
    ASSERT_NE(uEvent, 0u);
    uint32_t uInstance = driver.CreateInstance(uEvent, nullptr, nullptr, false);
    ASSERT_NE(uInstance, 0u);
    driver.ClearCalls();

    // Names short and long (a long one does not fit a string's own buffer), values that stay
    // and one that changes; a cue and a bus now and then.
    struct Parameter {
        const char* pName;
        bool bChanges;
    };
    const Parameter aParameters[] = {{"TransmissionLoad", false}, {"EngineRPM", true}, {"SuspLimitHitCount", false}};
    std::vector<Expected> expected;
    for (int iFrame = 0; iFrame < 900; ++iFrame) {
        for (const Parameter& p : aParameters) {
            const float fValue = p.bChanges ? static_cast<float>(iFrame) : 0.25f;
            ASSERT_EQ(driver.ControlInstance(&uInstance, AUDIO_CMD_SET_PARAMETER, p.pName, &fValue), 0);
            Append(expected, {"ControlInstance", uInstance, AUDIO_CMD_SET_PARAMETER, p.pName, fValue});
        }
        if (iFrame % 97 == 0) {
            driver.SetBusVolume("VEHICLE_AND_ITS_LONG_BUS_NAME", 0.5f);
            Append(expected, {"SetBusVolume", 0, 0, "VEHICLE_AND_ITS_LONG_BUS_NAME", 0.5f});
        }
        driver.Update(1.f / 60.f);
        Append(expected, {"Update", 0, 0, "", 1.f / 60.f});
    }

    const std::vector<AudioCall>& calls = driver.GetCalls();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(calls[i].sOperation, expected[i].sOperation);
        EXPECT_EQ(calls[i].uHandle, expected[i].uHandle);
        EXPECT_EQ(calls[i].iCode, expected[i].iCode);
        EXPECT_EQ(calls[i].sText, expected[i].sText);
        EXPECT_EQ(calls[i].fValue, expected[i].fValue);
    }
    EXPECT_EQ(driver.CountCalls("ControlInstance"), 900u * 3u);
    EXPECT_EQ(driver.CountCalls("Update"), 900u);
    EXPECT_EQ(driver.CountCalls("SetBusVolume"), 10u);

    const AudioInstanceInfo* pInfo = driver.GetInstanceInfo(uInstance);
    ASSERT_NE(pInfo, nullptr);
    ASSERT_EQ(pInfo->parameters.size(), 3u);
    EXPECT_EQ(pInfo->parameters.at("TransmissionLoad"), 0.25f);
    EXPECT_EQ(pInfo->parameters.at("SuspLimitHitCount"), 0.25f);
    EXPECT_EQ(pInfo->parameters.at("EngineRPM"), 899.f);
    AudioDriver::ResetInstance();
}
