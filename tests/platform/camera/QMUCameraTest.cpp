/*
 * Checks how a camera stacks its modes and how shakes are laid over the active one. Modes write
 * their hook calls into one log shared between them, so the order of calls across modes can be
 * compared as a single list. The modes are locals of each test while the camera is shared, so the
 * camera is reset after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/camera/QMUCamera.h"

namespace {

// Keeps a reference to the log, so the log must be declared before the modes that write to it and
// outlive them.
class RecordingMode : public QMUCameraMode {
public:
    RecordingMode(const char* pName, std::vector<std::string>& log) : QMUCameraMode(pName), m_log(log) {}
    void PreEnter(QMUCamera*) override { Note("PreEnter"); }
    void Enter(QMUCamera*) override { Note("Enter"); }
    void Overrided(QMUCamera*) override { Note("Overrided"); }
    void PreExit(QMUCamera*) override { Note("PreExit"); }
    void Exit(QMUCamera*) override { Note("Exit"); }
    void Update(QMUCamera*, float fSeconds) override
    {
        Note("Update");
        // Moves x by the elapsed seconds, so the translation tells how long this mode itself has
        // been updated.
        m_matrix.translation.x += fSeconds;
    }

private:
    void Note(const char* pWhat) { m_log.push_back(std::string(GetName().c_str()) + "." + pWhat); }
    std::vector<std::string>& m_log;
};

class CameraTest : public ::testing::Test {
protected:
    void TearDown() override { QMUCamera::ResetInstances(); }
};

} // namespace

TEST_F(CameraTest, ModesEnterAndExitInOrder)
{
    std::vector<std::string> log;
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_NE(pCamera, nullptr);
    // Valid indices end at kMaxCameras - 1; the count itself already gives null.
    EXPECT_EQ(QMUCamera::GetInstance(QMUCamera::kMaxCameras), nullptr);
    RecordingMode follow("Follow", log), end("End", log);
    RecordingMode twin("Follow", log);
    EXPECT_EQ(pCamera->AddMode(&follow), 0);
    EXPECT_EQ(pCamera->AddMode(&end), 0);
    EXPECT_NE(pCamera->AddMode(&twin), 0); // one mode per name
    EXPECT_NE(QMUCamera::GetInstance(1)->AddMode(&follow), 0); // one camera per mode
    EXPECT_EQ(pCamera->GetMode("End"), &end);

    pCamera->EnterMode("Follow");
    pCamera->Update(0.5f);
    // Entering End over Follow does not exit Follow: End gets PreEnter, Follow gets Overrided,
    // then End gets Enter.
    pCamera->EnterMode(&end);
    pCamera->Update(0.25f);
    pCamera->ExitMode(&end); // Follow drives again, without a new Enter
    pCamera->Update(0.25f);
    EXPECT_EQ(pCamera->GetActiveMode(), &follow);
    // Follow's own updates add up to 0.5 + 0.25. The 0.25 s spent under End moved only End's
    // matrix, since an overridden mode is not updated.
    EXPECT_FLOAT_EQ(pCamera->GetMatrix().translation.x, 0.75f);
    EXPECT_NE(pCamera->ExitMode(&end), 0);          // not entered
    EXPECT_EQ(pCamera->RemoveMode("Follow"), 0);    // exits it first
    EXPECT_EQ(pCamera->GetActiveMode(), nullptr);
    EXPECT_NE(pCamera->EnterMode(&follow), 0);      // no longer added

    const std::vector<std::string> aExpected = {
        "Follow.PreEnter", "Follow.Enter", "Follow.Update", "End.PreEnter", "Follow.Overrided", "End.Enter",
        "End.Update",      "End.PreExit",  "End.Exit",      "Follow.Update", "Follow.PreExit", "Follow.Exit",
    };
    EXPECT_EQ(log, aExpected);

    // A mode destroyed while entered leaves the camera.
    {
        // The inner scope ends the mode's life while it is still entered. The log has already been
        // compared, so its lines do not matter here.
        RecordingMode temporary("Temporary", log);
        pCamera->AddMode(&temporary);
        pCamera->EnterMode(&temporary);
    }
    EXPECT_EQ(pCamera->GetActiveMode(), nullptr);
    EXPECT_EQ(pCamera->GetMode("Temporary"), nullptr);
    // The one mode left is End, which was exited but never removed.
    EXPECT_EQ(pCamera->GetModeCount(), 1u);
}

TEST_F(CameraTest, ShakesDecayToNothing)
{
    QMUCamera* pCamera = QMUCamera::GetInstance();
    QMUCameraMode still("Still");
    // The mode holds still, so any distance from this place comes from the shakes alone.
    still.m_matrix.translation = {10.f, 20.f, 30.f};
    still.m_fFov = 0.8f;
    pCamera->AddMode(&still);
    pCamera->EnterMode(&still);

    pCamera->AddSmoothShake(0.4f, 1.0f, true, true);
    pCamera->AddRGBShift(0.2f, 0.5f);
    pCamera->AddSmoothShake(-1.f, 1.f, true, true); // refused
    pCamera->AddSmoothShake(1.f, 0.f, true, true);  // refused
    EXPECT_EQ(pCamera->GetShakeCount(), 2u);
    // The RGB shift counts as a shake above but does not add to this amplitude: 0.4, not 0.6.
    EXPECT_FLOAT_EQ(pCamera->GetShakeAmplitude(), 0.4f);

    float fPrevious = pCamera->GetShakeAmplitude();
    float fLargestOffset = 0.f;
    for (int i = 0; i < 10; ++i) {
        pCamera->Update(0.1f);
        const float fNow = pCamera->GetShakeAmplitude();
        EXPECT_LE(fNow, fPrevious);
        fPrevious = fNow;
        const float fOffset = (pCamera->GetMatrix().translation - still.m_matrix.translation).Length();
        // Each axis may be off by the full amplitude, so the longest offset is the cube's
        // diagonal, 0.4 * sqrt(3), about 0.693.
        EXPECT_LE(fOffset, 0.4f * std::sqrt(3.f) + 1e-5f);
        fLargestOffset = std::max(fLargestOffset, fOffset);
        if (i == 4) {
            // After the fifth step 0.5 s of the 1 s have passed, and the linear decay leaves 0.4 *
            // 0.5 = 0.2.
            EXPECT_NEAR(fNow, 0.2f, 1e-5f);
            EXPECT_EQ(pCamera->GetRGBShiftAmplitude(), 0.f); // its half second is over
        }
    }
    // The upper bound alone would also pass for a camera that never shook.
    EXPECT_GT(fLargestOffset, 0.01f);
    EXPECT_EQ(pCamera->GetShakeCount(), 0u);
    // Compared exactly: finished shakes leave no remainder, and the offsets never accumulated in
    // the matrix.
    EXPECT_EQ(pCamera->GetMatrix(), still.m_matrix);
    EXPECT_FLOAT_EQ(pCamera->GetFov(), 0.8f);

    pCamera->AddSmoothShake(1.f, 5.f, true, false);
    pCamera->Update(0.1f);
    pCamera->ClearShakes();
    EXPECT_EQ(pCamera->GetShakeAmplitude(), 0.f);
    // No Update runs in between, so ClearShakes itself has to put the unshaken matrix back.
    EXPECT_EQ(pCamera->GetMatrix(), still.m_matrix);
}
