// The wheel keeps its last steer turn (and its brake's quarter turn) while the angle stays the
// same. Over a drive of every wheel, with and without the drawn model's nodes, the steer held,
// changed, back to a value it had, flipped between +0 and -0 and fed non-numbers, the turned
// actor and nodes must be bit for bit what the rotation made from scratch every time gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/GameContext.h"
#include "platform/math/Matrix34.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/vehicle/Va2CarRig.h"

using namespace Brenmor;
using Math::Matrix34;
using Math::Quaternion;
using Math::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

// The rotation as it was: both turns made from their angles at every call.
Quaternion EulerToQuaternionFromScratch(const Vector3& e)
{
    return Quaternion::FromAngleAxis(e.z, Vector3(0.f, 0.f, 1.f)) *
           Quaternion::FromAngleAxis(e.x, Vector3(1.f, 0.f, 0.f));
}

struct Turned {
    Matrix34 actor, wheel, brake;
};

// What the old SetVisualRotation left on the actor and the nodes, from the actor's pose before.
Turned TurnFromScratch(const Matrix34& before, const Vector3& e, bool bRight, bool bRear, bool bNodes,
                       const Turned& previous)
{
    Turned t = previous;
    t.actor = before;
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z))
        return t;
    const Vector3 w = bRight ? Vector3(-e.x, 0.f, e.z + kPi) : Vector3(e.x, 0.f, e.z);
    if (!bNodes) {
        t.actor = Matrix34::FromQuaternion(EulerToQuaternionFromScratch(w), before.translation);
        return t;
    }
    const Vector3 b(bRight != bRear ? kPi / 2.f : 0.f, 0.f, w.z);
    const Quaternion actor = Math::QuaternionRotationMatrix(before);
    t.wheel = Matrix34::FromQuaternion(actor * EulerToQuaternionFromScratch(w));
    t.brake = Matrix34::FromQuaternion(actor * EulerToQuaternionFromScratch(b));
    return t;
}

bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

bool SameBits(const Matrix34& a, const Matrix34& b)
{
    return SameBits(a.xAxis, b.xAxis) && SameBits(a.yAxis, b.yAxis) && SameBits(a.zAxis, b.zAxis) &&
           SameBits(a.translation, b.translation);
}

} // namespace

TEST(Va2PhysicWheelTurn, KeptTurnsGiveTheRotationMadeFromScratchBitForBit)
{
    // Steer angles of a drive: held for a while, changed, back to an earlier one, both zeros.
    const float afSteer[] = {0.f, 0.f, -0.f, 0.f, 0.21f, 0.21f, 0.2100001f, -0.35f, -0.35f, 0.21f, -0.f, 1.2f, 1.2f};
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    for (const bool bNodes : {false, true}) {
        for (int iWheel = 0; iWheel < 4; ++iWheel) {
            SCOPED_TRACE(std::string(bNodes ? "with nodes, wheel " : "without nodes, wheel ") +
                         std::to_string(iWheel));
            Va2Test::CarRig rig;
            GameServices::Actor& actor = *rig.m_apWheelActors[iWheel];
            StrongPtr<Graphics::GraphNode> pNode(new Graphics::GraphNode(StringId("WheelModel")));
            StrongPtr<Graphics::GraphNode> pWheelNode(new Graphics::GraphNode(StringId("Wheel")));
            StrongPtr<Graphics::GraphNode> pBrakeNode(new Graphics::GraphNode(StringId("Brake")));
            if (bNodes) {
                pNode->AddChild(pWheelNode.Get());
                pNode->AddChild(pBrakeNode.Get());
                actor.SetNode(pNode.Get());
            }
            Va2PhysicWheel* pWheel = rig.m_apWheels[iWheel];
            ASSERT_EQ(pWheel->Start(*Game::GameContext::s_pInstance), 0);
            if (bNodes) { // an actor turned a little, as a car's model may place its wheel
                Matrix34 local = actor.GetLocalTransform();
                local.SetRotation(Quaternion::FromAngleAxis(0.07f, Vector3(0.3f, 0.2f, 1.f)));
                actor.SetLocalTransform(local);
            }
            Turned expected{actor.GetLocalTransform(), pWheelNode->GetLocalMatrix(), pBrakeNode->GetLocalMatrix()};
            float fRoll = 0.f;
            for (int iFrame = 0; iFrame < 400 && !HasFatalFailure(); ++iFrame) {
                fRoll += 0.37f;
                float fSteer = afSteer[(iFrame / 3) % std::size(afSteer)];
                if (iFrame % 53 == 7)
                    fSteer = fNaN; // a broken input is ignored, and the kept turn with it
                pWheel->SetPosition(Vector3(0.8f, -1.3f, 0.3f + 0.001f * static_cast<float>(iFrame % 17)));
                const Vector3 e(std::fmod(fRoll, 2.f * kPi), 0.f, fSteer);
                expected = TurnFromScratch(actor.GetLocalTransform(), e, pWheel->IsRightSide(), pWheel->IsRearAxle(),
                                           bNodes, expected);
                pWheel->SetVisualRotation(e);
                ASSERT_TRUE(SameBits(actor.GetLocalTransform(), expected.actor)) << "frame " << iFrame;
                ASSERT_TRUE(SameBits(pWheelNode->GetLocalMatrix(), expected.wheel)) << "frame " << iFrame;
                ASSERT_TRUE(SameBits(pBrakeNode->GetLocalMatrix(), expected.brake)) << "frame " << iFrame;
            }
            pWheel->Stop(*Game::GameContext::s_pInstance);
            actor.SetNode(nullptr);
        }
    }
}
