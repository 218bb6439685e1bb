// Roadside objects: how loud a car's hit sounds, and the lights of a lamp post going dark
// two seconds after a hard hit.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "platform/object/ComponentBases.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/race/Va2RigidbodyElement.h"

using namespace Brenmor;

namespace {

// A lens flare as the level places it under a lamp post.
class TestLensFlare : public GameServices::RenderEntity {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(TestLensFlare)

public:
    using RenderEntity::RenderEntity;
};

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

} // namespace

QMU_IMPLEMENT_TYPE(TestLensFlare, "LensFlare", GameServices::RenderEntity)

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

TEST(Va2RigidbodyElement, AHardHitPutsTheLightsOutTwoSecondsLaterOnce)
{
    QorTest::EditModeScope scope;
    QorTest::ActorScope post("LampPost");
    QorTest::ActorScope light("Light", post.Get());
    QorTest::AddComponent<GameServices::RigidBody>(*post);
    Va2RigidbodyElement* pElement = QorTest::AddComponent<Va2RigidbodyElement>(*post);
    TestLensFlare* pFlare = QorTest::AddComponent<TestLensFlare>(*light);
    GameServices::CreationDesc desc;
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    pFlare->SetVisible(false); // left dark by an earlier run
    ASSERT_EQ(0, pElement->Start(Context()));
    ASSERT_EQ(pElement->GetLensFlareCount(), 1u);
    EXPECT_TRUE(pFlare->IsVisible()) << "lit again at the start";

    pElement->OnImpact(0.2f);
    EXPECT_LT(pElement->GetLensFlareTimer(), 0.f) << "a touch is no hit";
    pElement->OnImpact(1.f);
    EXPECT_FLOAT_EQ(pElement->GetLensFlareTimer(), 2.f);

    Context().BeginFrame(0.5f);
    for (int i = 0; i < 3; ++i)
        pElement->Manage(Context());
    EXPECT_TRUE(pFlare->IsVisible()) << "1.5 s after the hit";
    pElement->OnImpact(8.f);
    EXPECT_FLOAT_EQ(pElement->GetLensFlareTimer(), 0.5f) << "a second hit does not restart the timer";
    pElement->Manage(Context());
    EXPECT_FALSE(pFlare->IsVisible()) << "2 s after the hit";
}

TEST(Va2RigidbodyElement, AnObjectWithoutLightsOrBodyKeepsNoTimer)
{
    QorTest::EditModeScope scope;
    QorTest::ActorScope crate("Crate");
    Va2RigidbodyElement* pElement = QorTest::AddComponent<Va2RigidbodyElement>(*crate);
    GameServices::CreationDesc desc;
    EXPECT_EQ(pElement->PostObjectInit(desc), 0x10000) << "no rigid body";
    QorTest::AddComponent<GameServices::RigidBody>(*crate);
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    Math::Matrix34 placed = crate.Get()->GetLocalTransform();
    placed.translation = Math::Vector3(1.f, 2.f, 3.f);
    crate.Get()->SetLocalTransform(placed);
    ASSERT_EQ(0, pElement->PostObjectInit(desc));
    crate.Get()->SetPos(Math::Vector3(9.f, 9.f, 9.f)); // knocked away during the run
    ASSERT_EQ(0, pElement->Start(Context()));
    EXPECT_FLOAT_EQ(crate.Get()->GetLocalTransform().translation.x, 1.f) << "back where the level placed it";
    pElement->OnImpact(10.f);
    EXPECT_LT(pElement->GetLensFlareTimer(), 0.f);
}
