// The still-shot component on a car: it loads its snapshot file into the car's surface
// effects when it starts, spins the wheels at "Wheel speed", eases the particles' time
// factor down to its target and gives the particles their normal time back when it stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/render/RenderLoop.h"
#include "platform/render/Renderer.h"
#include "support/RunGame.h" // TempFolder: this process's own folder

namespace {

using namespace Brenmor;
namespace fs = std::filesystem;

// A fixture builds a car actor with four named wheel children, and the tests add
// QorVehicleSnapshot to it, set its public fields, call Start and step frames through Manage. What
// the component did is then read back from the wheels' local transforms, from the surface effects
// on the same actor and from the render loop. The mounted file system and the particle time factor
// belong to process-wide singletons, so SetUp and TearDown both put them in a known state. Wheel
// indices run front left, front right, rear left, rear right, which makes the even ones left
// wheels.
constexpr const char* kWheels[4] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel", "rear_right_wheel"};

// Reads the factor from the render loop rather than from the component, so a test can tell that
// the component's own value has really reached the renderer.
float ParticleTimeFactor() { return Graphics::Renderer::GetInstance()->GetCurrentRenderLoop()->GetParticleTimeFactor(); }

// A car actor with its four wheels (each 0.8 m to the side and 1.3 m along the car) and the
// snapshot component; the surface effects only when asked for.
class QorVehicleSnapshotTest : public ::testing::Test {
protected:
    // The folder is emptied before it is mounted, because a file left by an interrupted run could
    // make a snapshot readable that a test expects to be absent.
    void SetUp() override
    {
        m_root = TestSupport::TempFolder() / "qor_vehicle_snapshot";
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        Core::FileSystemController::GetInstance()->Mount("COMMON:/", m_root.string());
        Graphics::Renderer::GetInstance()->GetCurrentRenderLoop()->SetParticleTimeFactor(1.f);
        for (int i = 0; i < 4; ++i) {
            // The wheel becomes a child of the car under the name that Start looks for;
            // GetWheel(i) is later compared with these actors.
            m_apWheels[i] = std::make_unique<QorTest::ActorScope>(kWheels[i], m_car.Get());
            Math::Matrix34 local;
            // Even indices go to +x (left) and the first two to -y (front): i = 1 gives (-0.8,
            // -1.3, -0.35), the front right.
            local.translation = {i % 2 == 0 ? 0.8f : -0.8f, i < 2 ? -1.3f : 1.3f, -0.35f};
            m_apWheels[i]->Get()->SetLocalTransform(local);
        }
    }
    // The mount is dropped before its folder is deleted, and the factor goes back to 1 so that a
    // test which slowed the particles does not affect the next one.
    void TearDown() override
    {
        Graphics::Renderer::GetInstance()->GetCurrentRenderLoop()->SetParticleTimeFactor(1.f);
        Core::FileSystemController::ResetInstance();
        fs::remove_all(m_root);
    }
    // One frame of dt seconds through the component.
    void Manage(QorVehicleSnapshot& snapshot, float fStep)
    {
        // Manage takes no time argument, so the step has to be put into the context first.
        m_context.BeginFrame(fStep);
        EXPECT_EQ(snapshot.Manage(m_context), 0);
    }

    // The real folder behind COMMON:/; a test can write into it directly and let the component
    // read through the mount.
    fs::path m_root;
    Game::GameContext m_context;
    // Declared before the wheels, so it is destroyed after them and the children never outlive
    // their parent.
    QorTest::ActorScope m_car{"Car"};
    std::unique_ptr<QorTest::ActorScope> m_apWheels[4];
};

TEST_F(QorVehicleSnapshotTest, StartLoadsTheFileIntoTheSurfaceEffects)
{
    QorFxSnapshot saved;
    saved.fSpeedKmh = 72.f;
    saved.afWheelGroundSpeed[2] = 19.5f;
    saved.bBraking = true;
    ASSERT_EQ(saved.WriteFile("COMMON:/Shot.BIN"), 0);
    // Written past the mounted file system. The temporary stream closes at the end of the
    // statement, so the text is on disk before Start reads it.
    std::ofstream(m_root / "Damaged.BIN") << "not a snapshot";

    auto* pFx = QorTest::AddComponent<QorVehicleSurfaceFx>(*m_car);
    auto* pSnapshot = QorTest::AddComponent<QorVehicleSnapshot>(*m_car);
    // a snapshot not taken yet is no failure to start: the car keeps its own effects and the
    // log says so as information; a damaged file is an error
    struct Case {
        // The start status and the load status are separate: for Missing.BIN Start returns 0 while
        // GetLastStatus is not 0.
        const char* pFile;
        bool bLoads;
        bool bStarts;
        bool bError;
        const char* pTold; // the information line, or null
    };
    const Case cases[] = {{"COMMON:/Shot.BIN", true, true, false, "shown on Car: 72.0 km/h"},
                          {"COMMON:/Damaged.BIN", false, false, true, nullptr},
                          {"COMMON:/Missing.BIN", false, true, false, "No effect snapshot COMMON:/Missing.BIN yet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pFile);
        // The same components serve the three cases, so the fields go back to values that Shot.BIN
        // does not hold; otherwise the first case's load would still show in the later ones.
        pFx->m_fSpeedKmh = 10.f;
        pFx->m_afWheelGroundSpeed[2] = 0.f;
        pFx->m_bBraking = false;
        pFx->m_bSnapshotMode = false;
        pSnapshot->m_sSnapshotFilename = c.pFile; // as the level file sets it, before the start
        // A new capture for each case, opened just before Start, so the counts cover that start
        // alone.
        Core::LogCapture capture;
        const int iStatus = pSnapshot->Start(m_context);
        EXPECT_EQ(iStatus == 0, c.bStarts);
        EXPECT_EQ(pSnapshot->GetLastStatus() == 0, c.bLoads);
        EXPECT_EQ(pFx->m_bSnapshotMode, c.bLoads);
        EXPECT_EQ(pFx->m_fSpeedKmh, c.bLoads ? 72.f : 10.f) << "a file that does not read changes nothing";
        EXPECT_EQ(pFx->m_afWheelGroundSpeed[2], c.bLoads ? 19.5f : 0.f);
        EXPECT_EQ(pFx->m_bBraking, c.bLoads);
        EXPECT_EQ(capture.Count(Core::LOG_ERROR) > 0, c.bError) << "a file that does not read is logged";
        if (c.pTold) {
            EXPECT_TRUE(capture.Contains(c.pTold, Core::LOG_INFO)) << "what the car shows is told";
        }
        EXPECT_EQ(pSnapshot->GetWheel(3), m_apWheels[3]->Get()) << "the wheels are found all the same";
    }
}

// Covers no effects with an empty name, no effects with a name, and effects with an empty name.
// Shot.BIN does not exist in this test's folder, so an attempted read would leave a status other
// than 0, as Missing.BIN does in the test above.
TEST_F(QorVehicleSnapshotTest, WithoutSurfaceEffectsOrFileNameItStartsWithoutLoadingAnything)
{
    auto* pSnapshot = QorTest::AddComponent<QorVehicleSnapshot>(*m_car);
    for (const char* pFile : {"", "COMMON:/Shot.BIN"}) {
        SCOPED_TRACE(pFile);
        pSnapshot->m_sSnapshotFilename = pFile;
        Core::LogCapture capture;
        EXPECT_EQ(pSnapshot->Start(m_context), 0);
        EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
        EXPECT_EQ(pSnapshot->GetLastStatus(), 0) << "no read was tried";
    }
    auto* pFx = QorTest::AddComponent<QorVehicleSurfaceFx>(*m_car);
    pSnapshot->m_sSnapshotFilename.clear();
    EXPECT_EQ(pSnapshot->Start(m_context), 0);
    EXPECT_FALSE(pFx->m_bSnapshotMode);
}

// Angles add up over the frames: 2 rad/s for two frames of 0.25 s is 1 rad, so a left wheel ends
// with yAxis (0, cos 1, sin 1) and a right one with (0, cos 1, -sin 1).
TEST_F(QorVehicleSnapshotTest, TheWheelsSpinAboutTheirAxleAtTheWheelSpeedTheRightOnesTheOtherWay)
{
    auto* pSnapshot = QorTest::AddComponent<QorVehicleSnapshot>(*m_car);
    struct Case {
        float fSpeed; // rad/s
        float fStep;  // s
        int iFrames;
    };
    const Case cases[] = {{0.f, 0.5f, 3}, {2.f, 0.25f, 2}, {-3.f, 0.1f, 1}, {0.5f, 0.4f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSpeed);
        // The spin stays in the wheel's own transform from case to case, so the axes return to
        // identity here; the translation is read back and kept.
        for (auto& pWheel : m_apWheels) {
            Math::Matrix34 local = pWheel->Get()->GetLocalTransform();
            local.xAxis = {1.f, 0.f, 0.f};
            local.yAxis = {0.f, 1.f, 0.f};
            local.zAxis = {0.f, 0.f, 1.f};
            pWheel->Get()->SetLocalTransform(local);
        }
        pSnapshot->m_fWheelSpeed = c.fSpeed;
        ASSERT_EQ(pSnapshot->Start(m_context), 0);
        for (int i = 0; i < c.iFrames; ++i)
            Manage(*pSnapshot, c.fStep);
        const float fAngle = c.fSpeed * c.fStep * static_cast<float>(c.iFrames); // rad, left wheels
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(kWheels[i]);
            const float fWheelAngle = (i == 0 || i == 2) ? fAngle : -fAngle;
            const Math::Matrix34& local = m_apWheels[i]->Get()->GetLocalTransform();
            EXPECT_NEAR(local.xAxis.x, 1.f, 1e-5f) << "the axle stays put";
            EXPECT_NEAR(local.yAxis.y, std::cos(fWheelAngle), 1e-5f);
            EXPECT_NEAR(local.yAxis.z, std::sin(fWheelAngle), 1e-5f);
            EXPECT_NEAR(local.zAxis.y, -std::sin(fWheelAngle), 1e-5f);
            EXPECT_NEAR(local.zAxis.z, std::cos(fWheelAngle), 1e-5f);
            EXPECT_NEAR(local.translation.x, i % 2 == 0 ? 0.8f : -0.8f, 1e-6f) << "the wheel stays where it is";
            EXPECT_NEAR(local.translation.y, i < 2 ? -1.3f : 1.3f, 1e-6f);
        }
    }
}

// The wheel actor is gone before Start searches, so its entry stays null and Manage has to step
// over it. Wheel 3 comes later in the order and still turns by -1 x 0.5 rad.
TEST_F(QorVehicleSnapshotTest, AMissingWheelIsSkipped)
{
    m_apWheels[1].reset();
    auto* pSnapshot = QorTest::AddComponent<QorVehicleSnapshot>(*m_car);
    pSnapshot->m_fWheelSpeed = 1.f;
    ASSERT_EQ(pSnapshot->Start(m_context), 0);
    EXPECT_EQ(pSnapshot->GetWheel(1), nullptr);
    Manage(*pSnapshot, 0.5f);
    EXPECT_NEAR(m_apWheels[3]->Get()->GetLocalTransform().yAxis.z, std::sin(-0.5f), 1e-5f);
}

TEST_F(QorVehicleSnapshotTest, TheParticleTimeFactorIsClampedAndSetAtOnce)
{
    auto* pSnapshot = QorTest::AddComponent<QorVehicleSnapshot>(*m_car);
    struct Case {
        const char* pText;
        float fStored;
    };
    const Case cases[] = {{"1.5", 1.f}, {"-1", 0.f}, {"0.4", 0.4f}, {"1", 1.f}, {"0", 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pText);
        QorTest::WriteText(*pSnapshot, "Particle time factor", c.pText);
        EXPECT_FLOAT_EQ(pSnapshot->m_fParticleTimeFactor, c.fStored);
        EXPECT_FLOAT_EQ(pSnapshot->GetCurrentParticleTimeFactor(), c.fStored);
        EXPECT_FLOAT_EQ(ParticleTimeFactor(), c.fStored);
    }
}

TEST_F(QorVehicleSnapshotTest, TheParticlesSlowDownTowardsTheTargetAndRunNormallyAfterTheStop)
{
    auto* pSnapshot = QorTest::AddComponent<QorVehicleSnapshot>(*m_car);
    // A direct write to the field skips the property's immediate effect, which is why the current
    // factor is still 1 after Start and has to be eased down.
    pSnapshot->m_fParticleTimeFactor = 0.25f; // as the level file sets it, before the start
    ASSERT_EQ(pSnapshot->Start(m_context), 0);
    EXPECT_FLOAT_EQ(pSnapshot->GetCurrentParticleTimeFactor(), 1.f);
    // 1.5 per second: 1 -> 0.7 -> 0.4 -> 0.25 (not below the target) -> 0.25
    const float afExpected[] = {0.7f, 0.4f, 0.25f, 0.25f};
    for (float fExpected : afExpected) {
        Manage(*pSnapshot, 0.2f);
        EXPECT_NEAR(pSnapshot->GetCurrentParticleTimeFactor(), fExpected, 1e-5f);
        EXPECT_NEAR(ParticleTimeFactor(), fExpected, 1e-5f);
    }
    // Stop jumps from 0.25 back to 1 without needing a frame.
    EXPECT_EQ(pSnapshot->Stop(m_context), 0);
    EXPECT_FLOAT_EQ(ParticleTimeFactor(), 1.f);
}

} // namespace
