// GetAudioDriver answers from the driver kept as current: every way the engine's driver is
// made, replaced or taken away must be seen by the next ask, whatever the old driver's address.
#include <gtest/gtest.h>

#include "platform/audio/AudioDriver.h"

using namespace Brenmor::Audio;

TEST(AudioDriverCurrent, EveryResetIsSeenByTheNextAsk)
{
    struct Step {
        const char* pWhat;
        bool bReset;     // replace the driver first
        bool bAvailable; // with this availability
        bool bExpectDriver;
    };
    const Step aSteps[] = {
        {"made on the first ask", true, true, true},
        {"asked again: the same driver", false, true, true},
        {"replaced by a fresh one", true, true, true},
        {"taken away", true, false, false},
        {"still away when asked again", false, false, false},
        {"back again", true, true, true},
        {"taken away right after being made", true, false, false},
        {"given back", true, true, true},
    };
    int iMarks = 0; // master volumes set on the drivers so far, so a stale driver shows
    for (const Step& step : aSteps) {
        SCOPED_TRACE(step.pWhat);
        if (step.bReset) {
            AudioDriver::ResetInstance(step.bAvailable);
            iMarks = 0;
        }
        IAudioDriver* pDriver = GetAudioDriver();
        ASSERT_EQ(pDriver != nullptr, step.bExpectDriver);
        EXPECT_EQ(pDriver, static_cast<IAudioDriver*>(AudioDriver::GetInstance()));
        EXPECT_EQ(GetAudioDriver(), pDriver);
        if (!pDriver)
            continue;
        // a fresh driver starts at full volume; the one kept from the last steps has the mark
        EXPECT_FLOAT_EQ(pDriver->GetMasterVolume(), iMarks == 0 ? 1.f : 0.25f);
        EXPECT_EQ(AudioDriver::GetInstance()->CountCalls("SetMasterVolume"), static_cast<size_t>(iMarks));
        pDriver->SetMasterVolume(0.25f);
        ++iMarks;
    }
    AudioDriver::ResetInstance(true);
}
