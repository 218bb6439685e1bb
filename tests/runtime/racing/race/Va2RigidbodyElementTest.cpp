// Roadside objects: how loud a car's hit sounds, and the lights of a lamp post going dark
// two seconds after a hard hit.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"
#include "platform/audio/BankSound.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Lights.h"
#include "runtime/racing/race/Va2RigidbodyElement.h"

using namespace Brenmor;

namespace {

// The elements are started and managed with this same context, so the step set by BeginFrame is
// the one each later Manage call takes.
Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

constexpr const char* kClang = "FX/Common/Impact/ImpactHard";

} // namespace

// Between the limits the factor is a tenth of the speed: 3 m/s gives 0.3. The rows at 2.5 and 5
// m/s sit exactly where the floor of 0.25 and the ceiling of 0.5 take over.
TEST(Va2RigidbodyElement, AHitSoundsLouderWithItsSpeedWithinAQuarterAndAHalf)
{
    struct Case {
        float fImpact; // m/s
        float fFactor;
    };
    const Case cases[] = {{0.f, 0.25f}, {1.f, 0.25f}, {2.5f, 0.25f}, {3.f, 0.3f},
                          {4.5f, 0.45f}, {5.f, 0.5f}, {20.f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Va2RigidbodyElement::CollisionVolumeFactor(c.fImpact), c.fFactor) << c.fImpact;
}

// The flare sits on a child actor, so the element has to find it below its own actor. The rigid
// body and the bank sound are there because PostObjectInit returns 0x10000 without them.
TEST(Va2RigidbodyElement, AHardHitPutsTheLightsOutTwoSecondsLaterOnce)
{
    QorTest::EditModeScope scope;
    QorTest::ActorScope post("LampPost");
    QorTest::ActorScope light("Light", post.Get());
    QorTest::AddComponent<GameServices::RigidBody>(*post);
    QorTest::AddComponent<GameServices::BankSound>(*post);
    Va2RigidbodyElement* pElement = QorTest::AddComponent<Va2RigidbodyElement>(*post);
    auto* pFlare = QorTest::AddComponent<GameServices::LensFlareComponent>(*light);
    GameServices::CreationDesc desc;
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    // Switched off before Start, so that finding it lit afterwards proves Start turned it on.
    pFlare->SetEnabled(false); // left dark by an earlier run
    ASSERT_EQ(0, pElement->Start(Context()));
    ASSERT_EQ(pElement->GetLensFlareCount(), 1u);
    EXPECT_TRUE(pFlare->IsEnabled()) << "lit again at the start";

    // A negative timer means that no countdown is running; 0.2 m/s must leave it so, while 1 m/s
    // is already enough to start one.
    pElement->OnImpact(0.2f);
    EXPECT_LT(pElement->GetLensFlareTimer(), 0.f) << "a touch is no hit";
    pElement->OnImpact(1.f);
    EXPECT_FLOAT_EQ(pElement->GetLensFlareTimer(), 2.f);

    // Each Manage call takes 0.5 s off the timer, so three calls bring it from 2 to 0.5 and the
    // fourth, further down, to zero.
    Context().BeginFrame(0.5f);
    for (int i = 0; i < 3; ++i)
        pElement->Manage(Context());
    EXPECT_TRUE(pFlare->IsEnabled()) << "1.5 s after the hit";
    // A restart would put the timer back to 2 and leave the flare lit after the next Manage call.
    pElement->OnImpact(8.f);
    EXPECT_FLOAT_EQ(pElement->GetLensFlareTimer(), 0.5f) << "a second hit does not restart the timer";
    pElement->Manage(Context());
    EXPECT_FALSE(pFlare->IsEnabled()) << "2 s after the hit";
}

// The missing components are added one at a time between calls of PostObjectInit, so each failure
// has a single cause, and a failed call does not prevent a later one from succeeding.
TEST(Va2RigidbodyElement, AnObjectWithoutLightsOrBodyKeepsNoTimer)
{
    QorTest::EditModeScope scope;
    QorTest::ActorScope crate("Crate");
    Va2RigidbodyElement* pElement = QorTest::AddComponent<Va2RigidbodyElement>(*crate);
    GameServices::CreationDesc desc;
    EXPECT_EQ(pElement->PostObjectInit(desc), 0x10000) << "no rigid body";
    QorTest::AddComponent<GameServices::RigidBody>(*crate);
    EXPECT_EQ(pElement->PostObjectInit(desc), 0x10000) << "no bank sound";
    QorTest::AddComponent<GameServices::BankSound>(*crate);
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    EXPECT_EQ(pElement->GetCollisionSound(), -1) << "a bank without sounds gives no collision sound";
    Math::Matrix34 placed = crate.Get()->GetLocalTransform();
    placed.translation = Math::Vector3(1.f, 2.f, 3.f);
    crate.Get()->SetLocalTransform(placed);
    // Initialising again after the move makes (1, 2, 3) the position that Start returns to, in
    // place of the one held at the first call.
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    crate.Get()->SetPos(Math::Vector3(9.f, 9.f, 9.f)); // knocked away during the run
    ASSERT_EQ(0, pElement->Start(Context()));
    EXPECT_FLOAT_EQ(crate.Get()->GetLocalTransform().translation.x, 1.f) << "back where the level placed it";
    // Ten times the speed that started the countdown on the lamp post; without a flare the timer
    // still stays negative.
    pElement->OnImpact(10.f);
    EXPECT_LT(pElement->GetLensFlareTimer(), 0.f);
}

// A car's hit plays the bank's first sound where the car touched, a quarter of the gain for a
// nudge up to half of it for a crash, with the element's distances; each hit cuts the last.
TEST(Va2RigidbodyElement, ACarsHitPlaysTheFirstBankSoundAtTheContactCuttingTheLastOne)
{
    QorTest::EditModeScope scope;
    // The driver is one shared instance, reset here and again at the end so that events and sounds
    // do not pass between tests.
    Audio::AudioDriver::ResetInstance(true);
    Audio::AudioDriver* pAudio = Audio::AudioDriver::GetInstance();
    ASSERT_NE(pAudio, nullptr);
    pAudio->SetUnknownEventsExist(false);
    pAudio->DeclareEvent(kClang, 800);
    QorTest::ActorScope post("SoundingPost");
    QorTest::AddComponent<GameServices::RigidBody>(*post);
    QorTest::AddComponent<GameServices::BankSound>(*post)->m_vSounds = {kClang, "FX/Common/Impact/ImpactGlass"};
    Va2RigidbodyElement* pElement = QorTest::AddComponent<Va2RigidbodyElement>(*post);
    pElement->m_fCollisionSoundGain = 0.8f;
    pElement->m_fSoundMinDistance = 5.f;
    pElement->m_fSoundMaxDistance = 60.f;
    GameServices::CreationDesc desc;
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    ASSERT_EQ(pElement->GetCollisionSound(), 0);

    const Math::Vector3 contact(3.f, -2.f, 0.5f);
    struct Case {
        float fImpact; // m/s
        // With a gain of 0.8, 4 m/s gives 0.8 x 0.4 = 0.32 and 20 m/s stops at 0.8 x 0.5 = 0.4.
        float fVolume; // gain x factor
    };
    const Case cases[] = {{1.f, 0.8f * 0.25f}, {4.f, 0.8f * 0.4f}, {20.f, 0.8f * 0.5f}};
    // Zero marks that no hit came before, so the first row skips the check on the previous sound.
    uint32_t uLast = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fImpact);
        pElement->PlayCollisionSound(c.fImpact, contact);
        const uint32_t uSound = pElement->GetCollisionSoundHandle();
        const Audio::AudioInstanceInfo* pInfo = pAudio->GetInstanceInfo(uSound);
        // Has to stop the test on null, because the checks below read through the pointer.
        ASSERT_NE(pInfo, nullptr);
        EXPECT_EQ(pInfo->sPath, kClang);
        EXPECT_EQ(pInfo->iState, Audio::AUDIO_STATE_PLAYING);
        EXPECT_TRUE(pInfo->bPositioned);
        EXPECT_FLOAT_EQ(pInfo->position.x, 3.f);
        EXPECT_FLOAT_EQ(pInfo->position.y, -2.f);
        EXPECT_FLOAT_EQ(pInfo->params.fVolume, c.fVolume);
        EXPECT_FLOAT_EQ(pInfo->params.fMinDistance, 5.f);
        EXPECT_FLOAT_EQ(pInfo->params.fMaxDistance, 60.f);
        if (uLast != 0) {
            EXPECT_FALSE(pAudio->IsInstancePlaying(uLast)) << "the last hit's sound is cut";
        }
        uLast = uSound;
    }
    // Three hits were played, yet the driver finds a single instance of the event.
    EXPECT_EQ(pAudio->FindInstances(kClang).size(), 1u);
    Audio::AudioDriver::ResetInstance(true);
}
