// The animation automate's channels (rate times channel speed, backwards play holding the
// first frame, start frames, transitions, weights, node ranges), its state lengths read from
// its properties (damaged values logged and skipped), and the two-bone arm solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "components/ComponentTestFixture.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/anim/IKSimple2BonesSolver.h"
#include "platform/core/Log.h"

using namespace Brenmor;
using Anim::Automate;

namespace {

const StringId kTurn("TURN"), kHand("HAND");

} // namespace

TEST(AnimAutomateChannels, ChannelSpeedScalesTheRateAndBackwardsHoldsTheFirstFrame)
{
    Automate a;
    a.SetStateLastFrame(kHand, 12);
    a.AddOrder(kHand, 0.f, 1.f, 32, 0.f, 2);
    a.Advance(0.2f); // 6 frames
    EXPECT_EQ(a.GetCurrentOrder(2)->GetCurrentFrame(), 6);
    a.Advance(1.f);
    EXPECT_EQ(a.GetCurrentOrder(2)->GetCurrentFrame(), 12); // a one-shot holds its end
    // from its end, backwards at the channel's speed -1
    a.SetSpeed(-1.f, 2);
    a.AddOrder(kHand, 12.f, 1.f, 32, 0.f, 2);
    EXPECT_EQ(a.GetCurrentOrder(2)->GetCurrentFrame(), 12);
    a.Advance(0.1f);
    EXPECT_EQ(a.GetCurrentOrder(2)->GetCurrentFrame(), 9);
    a.Advance(1.f);
    EXPECT_EQ(a.GetCurrentOrder(2)->GetCurrentFrame(), 0);
    a.SetSpeed(0.f, 2);
    a.AddOrder(kHand, 5.f, 1.f, 32, 0.f, 2);
    a.Advance(1.f);
    EXPECT_EQ(a.GetCurrentOrder(2)->GetCurrentFrame(), 5); // speed 0 stands still
    // channel 0 untouched by channel 2
    EXPECT_EQ(a.GetCurrentOrder(0), nullptr);
}

TEST(AnimAutomateChannels, AWrittenRateMovesALoopBothWaysAndStartFramesStayInTheState)
{
    Automate a;
    a.SetStateLastFrame(kTurn, 55);
    a.ForceOrder(kTurn, -1.f, 1.f, 0);
    EXPECT_EQ(a.GetCurrentOrder(0)->GetCurrentFrame(), 0); // below 0: the first frame
    a.GetCurrentOrder(0)->fRate = 3.f;
    a.Advance(0.2f); // 18 frames
    EXPECT_EQ(a.GetCurrentOrder(0)->GetCurrentFrame(), 18);
    a.GetCurrentOrder(0)->fRate = -5.f;
    a.Advance(0.1f); // 15 frames back
    EXPECT_EQ(a.GetCurrentOrder(0)->GetCurrentFrame(), 3);
    a.Advance(0.1f);
    EXPECT_EQ(a.GetCurrentOrder(0)->GetCurrentFrame(), 0); // a loop played backwards stops at its start
    a.ForceOrder(kTurn, 500.f, 1.f, 1);
    EXPECT_EQ(a.GetCurrentOrder(1)->GetCurrentFrame(), 55); // past the end: the last frame
    a.ForceOrder(kTurn, std::nanf(""), 1.f, 1);
    EXPECT_EQ(a.GetCurrentOrder(1)->GetCurrentFrame(), 0);
}

TEST(AnimAutomateChannels, TransitionsWeightsRangesAndChannelsOutOfRange)
{
    Automate a;
    a.AddOrder(kHand, 0.f, 1.f, 32, 0.15f, 1);
    EXPECT_TRUE(a.IsInTransition(1));
    a.Advance(0.1f);
    EXPECT_TRUE(a.IsInTransition(1));
    a.Advance(0.1f);
    EXPECT_FALSE(a.IsInTransition(1));
    a.SetChannelBlending(1, 100.f);
    EXPECT_EQ(a.GetChannelBlending(1), 100.f);
    a.SetNodeNames({StringId("A"), StringId("B"), StringId("C")});
    EXPECT_EQ(a.GetNodeIndex(StringId("C")), 2);
    EXPECT_EQ(a.GetNodeIndex(StringId("D")), Automate::kNoNode);
    a.SetNodeRange(a.GetNodeIndex(StringId("B")), a.GetNodeIndex(StringId("C")), 1);
    EXPECT_EQ(a.GetNodeRangeFirst(1), 1);
    EXPECT_EQ(a.GetNodeRangeLast(1), 2);
    for (int iChannel : {-1, 3, 1000}) {
        a.AddOrder(kHand, 0.f, 1.f, 32, 1.f, iChannel);
        a.SetChannelBlending(iChannel, 5.f);
        a.SetSpeed(2.f, iChannel);
        EXPECT_EQ(a.GetCurrentOrder(iChannel), nullptr) << iChannel;
        EXPECT_EQ(a.GetChannelBlending(iChannel), 0.f) << iChannel;
        EXPECT_FALSE(a.IsInTransition(iChannel)) << iChannel;
    }
}

TEST(AnimAutomateChannels, StateLengthsComeFromThePropertiesAndBadOnesAreSkipped)
{
    struct Case {
        const char* pStates;
        const char* pFrames;
        int iTurn, iHand; // expected last frames (0: not set)
        bool bLogged;
    } cases[] = {
        {"TURN;HAND", "55 12", 55, 12, false},
        {"TURN;HAND", "55", 55, 0, true},           // fewer lengths than states
        {"TURN", "55 12", 55, 0, true},             // more lengths than states
        {"TURN;HAND", "-3 12", 0, 12, true},        // negative
        {"TURN;HAND", "1e9 12.5", 0, 0, true},      // out of range, not whole
        {"TURN;HAND", "nan inf", 0, 0, true},
        {"", "", 0, 0, false},
    };
    for (const Case& c : cases) {
        QorTest::ActorScope actor("Driver");
        auto* p = QorTest::AddComponent<GameServices::AnimAutomate>(*actor);
        QorTest::WriteText(*p, "States", c.pStates);
        const Core::MemberTraitsInterface* pFrames = p->FindMember(StringId("State Last Frames"));
        ASSERT_NE(pFrames, nullptr);
        pFrames->WriteFromText(*p, c.pFrames); // "nan inf" may be refused by the text reader itself
        Core::LogCapture log;
        GameServices::CreationDesc desc;
        EXPECT_EQ(p->PostObjectInit(desc), 0) << c.pFrames;
        EXPECT_EQ(p->GetAutomate()->GetStateLastFrame(kTurn), c.iTurn) << c.pStates << " / " << c.pFrames;
        EXPECT_EQ(p->GetAutomate()->GetStateLastFrame(kHand), c.iHand) << c.pStates << " / " << c.pFrames;
        if (std::string(c.pFrames) != "nan inf") {
            EXPECT_EQ(log.Count(Core::LOG_ERROR) > 0, c.bLogged) << c.pStates << " / " << c.pFrames;
        }
    }
}

TEST(IKSimple2BonesSolver, TheHandReachesATargetWithinReachKeepingTheBonesAndStraightensOutOfReach)
{
    StrongPtr<Graphics::GraphNode> root(new Graphics::GraphNode(StringId("Arm")));
    StrongPtr<Graphics::GraphNode> middle(new Graphics::GraphNode(StringId("Forearm")));
    StrongPtr<Graphics::GraphNode> end(new Graphics::GraphNode(StringId("Hand")));
    root->AddChild(middle.Get());
    middle->AddChild(end.Get());
    Math::Matrix34 m;
    m.translation = {1.f, 2.f, 3.f};
    root->SetLocalMatrix(m);
    m.translation = {0.f, 0.f, -0.3f};
    middle->SetLocalMatrix(m);
    m.translation = {0.f, -0.25f, 0.f};
    end->SetLocalMatrix(m);
    Anim::IKSimple2BonesSolver solver(root.Get(), middle.Get(), end.Get(), {0.f, -1.f, 0.f});
    solver.SetSettings(0.f, 0.f);
    struct Case {
        Math::Vector3 target;
        float fExpectedDistance; // from the target after solving
    } cases[] = {
        {{1.2f, 1.8f, 2.8f}, 0.f},  // within reach
        {{1.f, 2.f, 2.5f}, 0.f},    // straight below, within reach
        {{1.f, 2.f, 4.f}, 0.45f},   // 1 m away with 0.55 m of arm
    };
    for (const Case& c : cases) {
        solver.PostUpdate(c.target);
        const Math::Vector3 shoulder = root->GetWorldMatrix().translation;
        const Math::Vector3 elbow = middle->GetWorldMatrix().translation;
        const Math::Vector3 hand = end->GetWorldMatrix().translation;
        EXPECT_NEAR((hand - c.target).Length(), c.fExpectedDistance, 2e-3f);
        EXPECT_NEAR((elbow - shoulder).Length(), 0.3f, 1e-4f);
        EXPECT_NEAR((hand - elbow).Length(), 0.25f, 1e-4f);
    }
    // the elbow bends towards the pole (-Y) for a target in reach in the X-Z plane
    solver.PostUpdate({1.3f, 2.f, 2.9f});
    EXPECT_LT(middle->GetWorldMatrix().translation.y, 2.f);
    // a target that is not a number changes nothing
    const Math::Matrix34 before = end->GetWorldMatrix();
    solver.PostUpdate({std::nanf(""), 0.f, 0.f});
    EXPECT_EQ(end->GetWorldMatrix(), before);
}

namespace {

// The arm solve and the hand placed at its target as they were done before the solver handed
// placements on: every placement asked of the scene, every joint forced to its world matrix.
void ForcedSolveAndHand(Graphics::GraphNode& root, Graphics::GraphNode& middle, Graphics::GraphNode& end,
                        const Math::Vector3& target)
{
    if (target.IsValid()) {
        const Math::Vector3 rootAt = root.GetWorldMatrix().translation;
        Math::Matrix34 middleWorld = middle.GetWorldMatrix();
        Math::Matrix34 endWorld = end.GetWorldMatrix();
        if (Anim::SolveTwoBones(rootAt, middleWorld.translation, endWorld.translation, target, {0.f, -1.f, 0.f}, 0.f,
                                0.001f)) {
            middle.ForceWorldMatrix(middleWorld);
            end.ForceWorldMatrix(endWorld);
        }
    }
    Math::Matrix34 hand = end.GetWorldMatrix();
    hand.translation = target;
    end.ForceWorldMatrix(hand);
}

// The same through the solver's overload that takes the end's placement and gives its
// parent's back, and PlaceJoint for the hand.
void PlacedSolveAndHand(Anim::IKSimple2BonesSolver& solver, Graphics::GraphNode& end, const Math::Vector3& target)
{
    Math::Matrix34 parentWorld;
    solver.PostUpdate(target, end.GetWorldMatrix(), parentWorld);
    Math::Matrix34 hand = end.GetWorldMatrix();
    hand.translation = target;
    Anim::PlaceJoint(end, parentWorld, hand);
}

} // namespace

// Two arms driven alike, one the old forced way and one through the placements handed on:
// with the elbow hanging straight from the shoulder joint and with a twist joint between
// them, over frames of a moving, turning body, targets in and out of reach, a target that is
// not a number and a bone of no length, every joint keeps the same local and world bits.
TEST(IKSimple2BonesSolver, HandedOnPlacementsLeaveEveryJointAsForcedPlacementsDid)
{
    for (const bool bTwist : {false, true}) {
        SCOPED_TRACE(bTwist ? "twist joint" : "elbow under the shoulder");
        struct Arm {
            StrongPtr<Graphics::GraphNode> body, shoulder, twist, elbow, hand, finger;
        } arms[2];
        for (Arm& a : arms) {
            a.body = new Graphics::GraphNode(StringId("Body"));
            a.shoulder = new Graphics::GraphNode(StringId("Shoulder"));
            a.twist = new Graphics::GraphNode(StringId("Twist"));
            a.elbow = new Graphics::GraphNode(StringId("Elbow"));
            a.hand = new Graphics::GraphNode(StringId("Hand"));
            a.finger = new Graphics::GraphNode(StringId("Finger"));
            a.body->AddChild(a.shoulder.Get());
            if (bTwist) {
                a.shoulder->AddChild(a.twist.Get());
                a.twist->AddChild(a.elbow.Get());
            } else {
                a.shoulder->AddChild(a.elbow.Get());
            }
            a.elbow->AddChild(a.hand.Get());
            a.hand->AddChild(a.finger.Get());
        }
        Anim::IKSimple2BonesSolver solver(arms[1].shoulder.Get(), arms[1].elbow.Get(), arms[1].hand.Get(),
                                          {0.f, -1.f, 0.f});
        solver.SetSettings(0.f, 0.001f);
        int iCompared = 0;
        for (int iFrame = 0; iFrame < 400; ++iFrame) {
            SCOPED_TRACE(iFrame);
            const float t = static_cast<float>(iFrame) * (1.f / 60.f);
            const Math::Matrix34 body = Math::Matrix34::FromQuaternion(
                Math::Quaternion::FromAngleAxis(0.9f * std::sin(0.5f * t), Math::Vector3(0.3f, 0.2f, 0.93f).Normalized()),
                {800.f + 25.f * t, -420.f - 7.f * t * t, 60.f + 0.3f * std::sin(8.f * t)});
            // the animation's pose of the frame; every 50th frame the elbow sits on the hand
            const float fBend = 0.6f * std::sin(2.f * t);
            const Math::Matrix34 shoulder = Math::Matrix34::FromQuaternion(
                Math::Quaternion::FromAngleAxis(fBend, {1.f, 0.f, 0.f}), {-0.2f, 0.05f, 0.5f});
            const Math::Matrix34 twist = Math::Matrix34::FromQuaternion(
                Math::Quaternion::FromAngleAxis(0.3f * std::cos(3.f * t), {0.f, 0.f, 1.f}), {0.f, 0.f, -0.12f});
            const Math::Matrix34 elbow = Math::Matrix34::FromQuaternion(
                Math::Quaternion::FromAngleAxis(-fBend, {0.f, 1.f, 0.f}), {0.f, 0.f, bTwist ? -0.18f : -0.3f});
            const Math::Matrix34 hand = Math::Matrix34::FromQuaternion(
                Math::Quaternion::FromAngleAxis(0.2f, {0.f, 0.f, 1.f}),
                iFrame % 50 == 7 ? Math::Vector3() : Math::Vector3(0.f, -0.28f, 0.f));
            Math::Matrix34 finger;
            finger.translation = {0.f, -0.05f, 0.f};
            // the target: near the hand, the lever, far out of reach, or not a number
            const Math::Vector3 lever = body.TransformPoint({-0.35f, -0.2f, 0.1f});
            Math::Vector3 target = lever + Math::Vector3(0.1f * std::sin(5.f * t), 0.f, 0.05f * std::cos(4.f * t));
            if (iFrame % 9 == 4)
                target = body.TransformPoint({-2.f, -1.5f, 1.f});
            if (iFrame % 31 == 11)
                target = Math::Vector3(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f);
            for (Arm& a : arms) {
                a.body->SetLocalMatrix(body);
                a.shoulder->SetLocalMatrix(shoulder);
                a.twist->SetLocalMatrix(twist);
                a.elbow->SetLocalMatrix(elbow);
                a.hand->SetLocalMatrix(hand);
                a.finger->SetLocalMatrix(finger);
            }
            ForcedSolveAndHand(*arms[0].shoulder, *arms[0].elbow, *arms[0].hand, target);
            PlacedSolveAndHand(solver, *arms[1].hand, target);
            const StrongPtr<Graphics::GraphNode> Arm::*apJoints[] = {&Arm::body,  &Arm::shoulder, &Arm::twist,
                                                                     &Arm::elbow, &Arm::hand,     &Arm::finger};
            for (const auto pJoint : apJoints) {
                const Graphics::GraphNode& expected = *(arms[0].*pJoint);
                const Graphics::GraphNode& placed = *(arms[1].*pJoint);
                const Math::Matrix34 expectedWorld = expected.GetWorldMatrix(), placedWorld = placed.GetWorldMatrix();
                ASSERT_EQ(0, std::memcmp(&expected.GetLocalMatrix(), &placed.GetLocalMatrix(), sizeof(Math::Matrix34)))
                    << expected.GetName().c_str();
                ASSERT_EQ(0, std::memcmp(&expectedWorld, &placedWorld, sizeof(Math::Matrix34)))
                    << expected.GetName().c_str();
                ++iCompared;
            }
        }
        EXPECT_EQ(400 * 6, iCompared);
    }
}

namespace {

// A looping channel's step as it was written before frames inside the cycle skipped the
// remainder: every step through fmod.
float PlainLoopStep(float fFrame, float fSeconds, float fRate, float fSpeed, int iLastFrame)
{
    const float fLength = static_cast<float>(iLastFrame) + 1.f;
    fFrame += fSeconds * Automate::kFramesPerSecond * fRate * fSpeed;
    fFrame = std::fmod(fFrame, fLength);
    if (!(fFrame >= 0.f))
        fFrame = 0.f;
    return fFrame;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// Loops played forwards, backwards, landing exactly on the cycle's end, at rates the driver's
// animation writes and at broken ones: every frame the same bits as the plain remainder step.
TEST(AnimAutomateChannels, ALoopsFrameIsThePlainRemainderStepsFrameBitForBit)
{
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        int iLastFrame;
        float fRate, fSpeed, fSeconds;
    } cases[] = {
        {29, 1.f, 1.f, 0.5f},          // 15 frames a step: 30 lands on the cycle's end exactly
        {55, 3.f, 1.f, 1.f / 60.f},    // the turn catching up
        {55, -5.f, 1.f, 1.f / 60.f},   // unwinding past the start
        {55, 0.25f, 1.f, 1.f / 60.f},  // settling
        {12, 1.f, -1.f, 0.05f},        // a channel played backwards
        {0, 1.f, 1.f, 1.f / 30.f},     // a state of one frame
        {30, 0.f, 1.f, 1.f / 60.f},    // standing still
        {30, kInf, 1.f, 1.f / 60.f},   // a rate that is not a number leaves frame 0
        {30, -kInf, 1.f, 1.f / 60.f},
        {30, std::nanf(""), 1.f, 1.f / 60.f},
    };
    uint32_t uSeed = 12345u;
    for (const Case& c : cases) {
        Automate a;
        a.SetStateLastFrame(kTurn, c.iLastFrame);
        a.ForceOrder(kTurn, 0.f, c.fRate, 1);
        a.SetSpeed(c.fSpeed, 1);
        float fPlain = a.GetCurrentOrder(1)->fFrame;
        for (int i = 0; i < 400; ++i) {
            // now and then a step of another length, as uneven frames give
            uSeed = uSeed * 1664525u + 1013904223u;
            const float fSeconds = (uSeed >> 28) == 0 ? c.fSeconds * 1.37f : c.fSeconds;
            a.Advance(fSeconds);
            fPlain = PlainLoopStep(fPlain, fSeconds, c.fRate, a.GetSpeed(1), c.iLastFrame);
            ASSERT_TRUE(SameBits(a.GetCurrentOrder(1)->fFrame, fPlain))
                << "last frame " << c.iLastFrame << ", rate " << c.fRate << ", step " << i << ": "
                << a.GetCurrentOrder(1)->fFrame << " against " << fPlain;
        }
    }
}
