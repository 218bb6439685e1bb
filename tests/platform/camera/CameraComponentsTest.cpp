/*
 * Drives the camera components through the shared default camera. Each test builds actors with the
 * fixture's factory, attaches a component by type name and lets it put a mode on the camera, then
 * reads back the camera's matrix. The tests call Update before each matrix check, and after moving
 * a target they call Manage first, so that the component can pass the new pose on to its mode.
 */
#include <gtest/gtest.h>

#include "platform/camera/CameraComponents.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/MakeComponent.h"

using namespace Brenmor::GameServices;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;

namespace {

class CameraComponentsTest : public ::testing::Test {
protected:
    // Components are made by type name from this factory, so their types have to be registered
    // before a test calls Make.
    void SetUp() override { RegisterCameraComponents(&m_factory); }
    // GetInstance hands out a shared camera, so modes left by one test would show up in the next.
    // TearDown runs before the fixture's members are destroyed, so the factory and its actors
    // still exist here.
    void TearDown() override { QMUCamera::ResetInstances(); }

    template <typename T>
    T* Make(Actor* pActor, const char* pType)
    {
        return TestSupport::MakeComponent<T>(m_factory, pActor, pType);
    }
    static void ExpectNear(const Vector3& a, const Vector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    ObjectFactory m_factory;
    Brenmor::Game::GameContext m_context;
};

} // namespace

TEST_F(CameraComponentsTest, FixedCameraLooksAtItsTarget)
{
    Actor* pCamActor = m_factory.CreateActor("EndCam");
    pCamActor->SetPos({0.f, -10.f, 0.f});
    Actor* pCar = m_factory.CreateActor("Car");
    auto* pFixed = Make<QMUCameraFixed>(pCamActor, "QMUCameraFixed");
    ASSERT_NE(pFixed, nullptr);
    EXPECT_EQ(GetComponent<QMUCameraFixed>(pCamActor), pFixed);
    pFixed->SetTarget(pCar);
    EXPECT_EQ(pFixed->GetTarget(), pCar);

    QMUCamera* pCamera = QMUCamera::GetInstance();
    pFixed->OnEnter(pCamera, nullptr); // standalone: its own mode drives the camera
    EXPECT_EQ(pCamera->GetActiveMode(), &pFixed->GetOwnMode());
    pCamera->Update(0.01f);
    ExpectNear(pCamera->GetMatrix().translation, {0.f, -10.f, 0.f});
    // The car was never placed and stands at the origin: the offset from the camera is (0, 10, 0),
    // the view direction (0, 1, 0), and the z axis is its negative.
    ExpectNear(pCamera->GetMatrix().zAxis, {0.f, -1.f, 0.f}); // looks along -Z, at the car
    // GetFov answers in radians: 60 degrees, which the test never set, are about 1.0472.
    EXPECT_NEAR(pCamera->GetFov(), 60.f * 0.017453292f, 1e-5f);

    // The camera follows the target as it moves.
    pCar->SetPos({10.f, -10.f, 0.f});
    // Manage takes in the car's new place before Update. The offset is now (10, 0, 0), so the z
    // axis turns to (-1, 0, 0).
    pFixed->Manage(m_context);
    pCamera->Update(0.01f);
    ExpectNear(pCamera->GetMatrix().zAxis, {-1.f, 0.f, 0.f});
    pFixed->OnExit(pCamera, nullptr);
    EXPECT_EQ(pCamera->GetActiveMode(), nullptr);

    // A game mode borrows the fixed camera through the hooks.
    QMUCameraMode end("End");
    pCamera->AddMode(&end);
    // Given a mode, the component drives that one instead of its own, and the test enters it on
    // the camera itself.
    pFixed->OnEnter(pCamera, &end);
    pCamera->EnterMode(&end);
    pCar->SetPos({0.f, 0.f, 0.f});
    pFixed->Manage(m_context);
    pCamera->Update(0.01f);
    ExpectNear(pCamera->GetMatrix().zAxis, {0.f, -1.f, 0.f});
    pFixed->OnExit(pCamera, &end);
    EXPECT_EQ(pFixed->GetDrivenMode(), nullptr);

    // A target that is gone is no target.
    m_factory.DestroyActor(pCar);
    EXPECT_EQ(pFixed->GetTarget(), nullptr);
    // With no target to aim at, the matrix falls back to the camera actor's own transform.
    EXPECT_EQ(pFixed->ComputeMatrix(), pCamActor->GetWorldTransform());
}

TEST_F(CameraComponentsTest, MenuCameraShowsItsPlacedCameras)
{
    Actor* pIntro = m_factory.CreateActor("IntroCam");
    // The shots are children of the menu's actor and exist before the component is made. Their
    // index follows creation order: Shot1 is 0, Shot2 is 1, and 2 is already past the end.
    Actor* pFirst = m_factory.CreateActor("Shot1", 0, pIntro);
    Actor* pSecond = m_factory.CreateActor("Shot2", 0, pIntro);
    pFirst->SetPos({1.f, 0.f, 0.f});
    pSecond->SetPos({2.f, 0.f, 0.f});
    auto* pMenu = Make<QMUMenuCamera>(pIntro, "QMUMenuCamera");
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->GetCount(), 2);
    EXPECT_EQ(pMenu->GetCamera(1), pSecond);
    EXPECT_EQ(pMenu->GetCamera(2), nullptr);

    QMUCamera* pCamera = QMUCamera::GetInstance();
    EXPECT_EQ(pMenu->Enter(1), 0);
    pCamera->Update(0.01f);
    ExpectNear(pCamera->GetMatrix().translation, {2.f, 0.f, 0.f});
    EXPECT_EQ(pMenu->Enter(0), 0);
    pCamera->Update(0.01f);
    ExpectNear(pCamera->GetMatrix().translation, {1.f, 0.f, 0.f});
    EXPECT_EQ(pMenu->GetCurrent(), 0);
    EXPECT_NE(pMenu->Enter(7), 0);
    pMenu->Exit();
    EXPECT_EQ(pCamera->GetActiveMode(), nullptr);
    pMenu->Stop(m_context);
    EXPECT_EQ(pCamera->GetModeCount(), 0u);
}

TEST_F(CameraComponentsTest, CameraAnimationRunsThroughItsKeys)
{
    Actor* pAnimActor = m_factory.CreateActor("IntroCam");
    const Vector3 aKeys[] = {{0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {10.f, 10.f, 0.f}};
    // The path runs through the child actors in the order they are created, so this loop fixes the
    // order of the keys.
    for (const Vector3& key : aKeys)
        m_factory.CreateActor("Key", 0, pAnimActor)->SetPos(key);
    auto* pAnim = Make<QMUCamAnim>(pAnimActor, "QMUCamAnim");
    ASSERT_NE(pAnim, nullptr);
    pAnim->SetPropertyFromText("Duration", "2"); // one second per stretch

    QMUCamera* pCamera = QMUCamera::GetInstance();
    pAnim->Play();
    EXPECT_TRUE(pAnim->IsPlaying());
    struct Step {
        float fSeconds;
        Vector3 expected;
    };
    // Steps add up: 0.5 s is halfway along the first stretch, 1.0 s the second key, 1.5 s halfway
    // along the second stretch, and 6.5 s lies past the end and stays on the last key.
    const Step aSteps[] = {{0.5f, {5.f, 0.f, 0.f}}, {0.5f, {10.f, 0.f, 0.f}}, {0.5f, {10.f, 5.f, 0.f}},
                           {5.f, {10.f, 10.f, 0.f}}};
    for (const Step& step : aSteps) {
        pCamera->Update(step.fSeconds);
        ExpectNear(pCamera->GetMatrix().translation, step.expected);
    }
    EXPECT_FALSE(pAnim->IsPlaying()); // holds the last key
    pAnim->StopAnim();
    EXPECT_EQ(pCamera->GetActiveMode(), nullptr);

    pAnim->SetPropertyFromText("Loop", "true");
    pAnim->Play();
    // Play starts again from the first key. With looping, 2.5 s wraps at the 2 s duration to 0.5
    // s, halfway along the first stretch.
    pCamera->Update(2.5f);
    EXPECT_TRUE(pAnim->IsPlaying());
    ExpectNear(pCamera->GetMatrix().translation, {5.f, 0.f, 0.f});
}
