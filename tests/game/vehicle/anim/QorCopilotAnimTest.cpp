// Co-driver animation: the crew's layout it needs, the seated and braced idles by speed,
// reading a pace note and the race states in which the crew moves.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "platform/anim/AnimAutomate.h"

using namespace Brenmor;
using namespace QorTest;
using GameServices::AnimAutomate;

namespace {

// A car whose speed the test sets.
class SpeedCar : public QorVehicle {
public:
    using QorVehicle::QorVehicle;
    // The stored speed is in km/h but this override answers in m/s: 80 becomes about 22.2.
    float GetAbsForwardSpeed() const override { return m_fTestSpeedKmh / 3.6f; }
    float m_fTestSpeedKmh = 0.f;
};

// A race whose state the test sets.
class StateRace : public QorRace {
public:
    using QorRace::QorRace;
    // Writes the inherited state field directly, so a test can put the race in a state without
    // playing through the ones before it.
    void SetState(int iState) { m_iState = iState; }
};

// 12 / 30 = 0.4 s, so four frames of 0.1 s play the look-down to its end.
constexpr int kLookDownLastFrame = 12;     // frames of the look-down at 30 per second
// 20 / 30 is about 0.67 s, much shorter than the 5 s of reading, so the loop comes round several
// times during one note.
constexpr int kReadingLoopLastFrame = 20;  // frames of one reading loop

// Builds the layout the co-driver needs, Car > ANIMATIONS > CopilotAnim with PaceNoteBook beside
// it, and drives it frame by frame without an engine loop.
class CopilotAnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pCar = AddComponent<SpeedCar>(*m_car);
        m_pCopilotAutomate = AddComponent<AnimAutomate>(*m_copilot);
        m_pBookAutomate = AddComponent<AnimAutomate>(*m_book);
        m_pAnim = AddComponent<QorCopilotAnim>(*m_copilot);
        // Both automates get the lengths of both name sets, so the loop need not know which one
        // plays the BOOK_ states.
        for (AnimAutomate* p : {m_pCopilotAutomate, m_pBookAutomate}) {
            p->GetAutomate()->SetStateLastFrame(StringId("LOOK_DOWN"), kLookDownLastFrame);
            p->GetAutomate()->SetStateLastFrame(StringId("BOOK_LOOK_DOWN"), kLookDownLastFrame);
            p->GetAutomate()->SetStateLastFrame(StringId("IDLE_LOOK_DOWN"), kReadingLoopLastFrame);
            p->GetAutomate()->SetStateLastFrame(StringId("BOOK_IDLE_LOOK_DOWN"), kReadingLoopLastFrame);
        }
        GameServices::CreationDesc desc;
        // The order matters: PostObjectInit needs the car and the co-driver's own automate, then
        // Start needs the book beside it.
        ASSERT_EQ(m_pAnim->PostObjectInit(desc), 0);
        ASSERT_EQ(m_pAnim->Start(Context()), 0);
    }

    static Game::GameContext& Context() { return EditModeScope::Context(); }

    // One frame of dt seconds: the co-driver's rules, then the automates play on.
    void Frame(float fSpeedKmh, float fDt = 0.1f)
    {
        // The speed is set before PostManage so the rules see this frame's value. The automates
        // advance afterwards, so an animation that ends in this frame is noticed by the rules only
        // in the next one.
        m_pCar->m_fTestSpeedKmh = fSpeedKmh;
        Context().BeginFrame(fDt);
        m_pAnim->PostManage(Context());
        m_pCopilotAutomate->GetAutomate()->Advance(fDt);
        m_pBookAutomate->GetAutomate()->Advance(fDt);
    }

    // Name of the order playing on channel 0, or an empty text when there is none, so a comparison
    // fails instead of dereferencing null.
    static std::string State(AnimAutomate* p)
    {
        const Anim::Automate::Order* pOrder = p->GetAutomate()->GetCurrentOrder(0);
        return pOrder ? pOrder->GetState().c_str() : "";
    }
    std::string Copilot() const { return State(m_pCopilotAutomate); }
    std::string Book() const { return State(m_pBookAutomate); }

    EditModeScope m_editMode;
    // Each actor is declared after its parent, and members are destroyed in reverse order, so
    // children go before the actor they hang from.
    ActorScope m_car{"Car"};
    ActorScope m_group{"ANIMATIONS", m_car.Get()};
    ActorScope m_copilot{"CopilotAnim", m_group.Get()};
    ActorScope m_book{"PaceNoteBook", m_group.Get()};
    SpeedCar* m_pCar = nullptr;
    AnimAutomate* m_pCopilotAutomate = nullptr;
    AnimAutomate* m_pBookAutomate = nullptr;
    QorCopilotAnim* m_pAnim = nullptr;
};

} // namespace

TEST_F(CopilotAnimTest, StartsSeatedAndBracesAboveTwentyKmh)
{
    EXPECT_EQ(Copilot(), "IDLE_SIT");
    EXPECT_EQ(Book(), "BOOK_IDLE_SIT");
    Frame(20.f); // exactly 20: neither rule applies
    EXPECT_EQ(Copilot(), "IDLE_SIT");
    Frame(21.f);
    EXPECT_EQ(Copilot(), "IDLE_RUN");
    EXPECT_EQ(Book(), "BOOK_IDLE_RUN");
    EXPECT_TRUE(m_pCopilotAutomate->GetAutomate()->GetCurrentOrder(0)->bLoop);
    // The same 20 km/h that kept the seated pose above now keeps the braced one: at the threshold
    // the current idle stays, whichever it is.
    Frame(20.f);
    EXPECT_EQ(Copilot(), "IDLE_RUN");
    Frame(19.f);
    EXPECT_EQ(Copilot(), "IDLE_SIT");
    EXPECT_EQ(Book(), "BOOK_IDLE_SIT");
}

TEST_F(CopilotAnimTest, NoteAtSpeedLooksDownReadsFiveSecondsThenLooksUpAtTheLoopEnd)
{
    Frame(80.f);
    ASSERT_EQ(Copilot(), "IDLE_RUN");
    // The order is given inside the call itself; no frame has to pass before the look-down shows.
    m_pAnim->ReadPaceNote();
    EXPECT_EQ(Copilot(), "LOOK_DOWN");
    EXPECT_EQ(Book(), "BOOK_LOOK_DOWN");
    EXPECT_FLOAT_EQ(m_pAnim->m_fReadingTimer, 5.f);

    // 12 frames at 30 per second: the look-down ends after 0.4 s
    for (int i = 0; i < 4; ++i)
        Frame(80.f);
    // 0.4 s have been played, but the rules of the fourth frame ran before its advance; the fifth
    // frame makes the switch.
    EXPECT_EQ(Copilot(), "LOOK_DOWN");
    Frame(80.f);
    EXPECT_EQ(Copilot(), "IDLE_LOOK_DOWN");
    EXPECT_EQ(Book(), "BOOK_IDLE_LOOK_DOWN");

    // reading until the 5 s have run out, then on until the loop comes round to frame 0
    int iReadingFrames = 0;
    // The bound of 100 frames only stops the test from hanging if the timer never runs out.
    for (; iReadingFrames < 100 && m_pAnim->m_fReadingTimer > 0.f; ++iReadingFrames) {
        Frame(80.f);
        ASSERT_EQ(Copilot(), "IDLE_LOOK_DOWN") << iReadingFrames;
    }
    EXPECT_NEAR(iReadingFrames, 45, 1); // 5 s less the 0.5 s already gone
    bool bWaitedForTheLoop = false;
    for (int i = 0; i < 30 && Copilot() == "IDLE_LOOK_DOWN"; ++i) {
        // Taken before the frame is run, because this is the position the rules will see when they
        // decide whether to look up.
        const int iFrame = m_pCopilotAutomate->GetAutomate()->GetCurrentOrder(0)->GetCurrentFrame();
        // Steps of one animation frame, so frame 0 cannot be jumped over; 30 of them cover more
        // than the 20-frame loop.
        Frame(80.f, 1.f / 30.f);
        if (Copilot() == "IDLE_LOOK_DOWN")
            bWaitedForTheLoop |= iFrame != 0;
        else
            EXPECT_EQ(iFrame, 0);
    }
    // Proves the timer's end alone did not raise the head: at least one frame was spent reading on
    // in mid-loop.
    EXPECT_TRUE(bWaitedForTheLoop);
    EXPECT_EQ(Copilot(), "IDLE_RUN");
    EXPECT_EQ(Book(), "BOOK_IDLE_RUN");
}

TEST_F(CopilotAnimTest, NoteBelowTwentyKmhIsAbandonedAtOnce)
{
    Frame(10.f);
    // The call does not check the speed; it is the next PostManage, at 10 km/h, that drops the
    // note and clears the timer.
    m_pAnim->ReadPaceNote();
    EXPECT_EQ(Copilot(), "LOOK_DOWN");
    Frame(10.f);
    EXPECT_EQ(Copilot(), "IDLE_SIT");
    EXPECT_EQ(Book(), "BOOK_IDLE_SIT");
    EXPECT_EQ(m_pAnim->m_fReadingTimer, 0.f);
}

TEST_F(CopilotAnimTest, SecondNoteWhileReadingRestartsTheLookDown)
{
    Frame(80.f);
    m_pAnim->ReadPaceNote();
    // 2 s: past the 0.4 s look-down, yet well inside the 5 s of reading.
    for (int i = 0; i < 20; ++i)
        Frame(80.f);
    ASSERT_EQ(Copilot(), "IDLE_LOOK_DOWN");
    m_pAnim->ReadPaceNote();
    EXPECT_EQ(Copilot(), "LOOK_DOWN");
    EXPECT_EQ(m_pCopilotAutomate->GetAutomate()->GetCurrentOrder(0)->GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(m_pAnim->m_fReadingTimer, 5.f);
}

TEST_F(CopilotAnimTest, CrewMovesOnlyWhileRacingOrReplaying)
{
    QorRaceManager manager;
    QorRaceManager::s_pSingletonInstance = &manager;
    ActorScope raceActor("Race");
    StateRace* pRace = AddComponent<StateRace>(*raceActor);
    manager.SetCurrentRace(pRace);
    struct Case {
        int iState;
        const char* pExpected;
    };
    const Case kCases[] = {{2, "IDLE_SIT"}, {4, "IDLE_SIT"}, {3, "IDLE_RUN"}, {5, "IDLE_RUN"}};
    for (const Case& c : kCases) {
        // Every case starts seated; otherwise state 5 could pass merely because state 3 had left
        // the braced idle playing.
        m_pCopilotAutomate->ForceOrder(StringId("IDLE_SIT"), 1.f);
        pRace->SetState(c.iState);
        Frame(80.f);
        EXPECT_EQ(Copilot(), c.pExpected) << "race state " << c.iState;
    }
    // The race and the manager are locals, so both pointers are cleared before they go out of
    // scope.
    manager.SetCurrentRace(nullptr);
    QorRaceManager::s_pSingletonInstance = nullptr;
}

TEST_F(CopilotAnimTest, EffectsSpeedIsKmhAndSilentWhileAReplayPlays)
{
    QorReplayManager replay;
    QorReplayManager::s_pSingletonInstance = &replay;
    struct Case {
        QorReplayManager::State eState;
        float fSpeedKmh;
        float fEffectsKmh;
        const char* pCopilot;
    };
    // In replay the car still moves at 80 km/h but the effects speed is 0, which is under 20, so
    // the co-driver stays seated.
    const Case kCases[] = {{QorReplayManager::STATE_IDLE, 80.f, 80.f, "IDLE_RUN"},
                           {QorReplayManager::STATE_RECORD, 54.f, 54.f, "IDLE_RUN"},
                           {QorReplayManager::STATE_REPLAY, 80.f, 0.f, "IDLE_SIT"}};
    for (const Case& c : kCases) {
        m_pCopilotAutomate->ForceOrder(StringId("IDLE_SIT"), 1.f);
        replay.SetState(c.eState);
        Frame(c.fSpeedKmh);
        // The tolerance absorbs the rounding of the trip through m/s, for example 54 / 3.6 = 15
        // and back.
        EXPECT_NEAR(m_pCar->GetSpeedKmhForEffects(), c.fEffectsKmh, 1e-3f) << "replay state " << c.eState;
        EXPECT_EQ(Copilot(), c.pCopilot) << "replay state " << c.eState;
    }
    QorReplayManager::s_pSingletonInstance = nullptr;
}

TEST_F(CopilotAnimTest, EditModeKeepsThePose)
{
    EditModeScope::Set(true);
    // Outside edit mode this speed would brace the co-driver in a single frame.
    Frame(80.f);
    EXPECT_EQ(Copilot(), "IDLE_SIT");
    EditModeScope::Set(false);
}

// Uses no fixture, since each case needs its own, partly incomplete, layout. A step returns 0 on
// success and 0x10000 when a piece is missing.
TEST(CopilotAnimLayout, MissingPiecesFailTheirStep)
{
    EditModeScope editMode;
    GameServices::CreationDesc desc;
    {
        // no car two levels up
        ActorScope group("ANIMATIONS");
        ActorScope copilot("CopilotAnim", group.Get());
        AddComponent<AnimAutomate>(*copilot);
        EXPECT_EQ(AddComponent<QorCopilotAnim>(*copilot)->PostObjectInit(desc), 0x10000);
    }
    {
        // no automate on the co-driver
        ActorScope car("Car");
        // The car is present this time, so only the absent automate can cause the failure.
        AddComponent<QorVehicle>(*car);
        ActorScope group("ANIMATIONS", car.Get());
        ActorScope copilot("CopilotAnim", group.Get());
        EXPECT_EQ(AddComponent<QorCopilotAnim>(*copilot)->PostObjectInit(desc), 0x10000);
    }
    struct Case {
        const char* pSibling;
        bool bSiblingAutomate;
        int iStart;
    };
    // The book is looked up by its exact name and must carry an automate; either fault shows in
    // Start, while PostObjectInit still succeeds.
    const Case kCases[] = {{"PaceNoteBook", true, 0}, {"PaceNoteBook", false, 0x10000}, {"Notebook", true, 0x10000}};
    for (const Case& c : kCases) {
        ActorScope car("Car");
        AddComponent<QorVehicle>(*car);
        ActorScope group("ANIMATIONS", car.Get());
        ActorScope copilot("CopilotAnim", group.Get());
        ActorScope sibling(c.pSibling, group.Get());
        AddComponent<AnimAutomate>(*copilot);
        if (c.bSiblingAutomate)
            AddComponent<AnimAutomate>(*sibling);
        QorCopilotAnim* pAnim = AddComponent<QorCopilotAnim>(*copilot);
        EXPECT_EQ(pAnim->PostObjectInit(desc), 0);
        EXPECT_EQ(pAnim->Start(EditModeScope::Context()), c.iStart) << c.pSibling << " " << c.bSiblingAutomate;
        pAnim->ReadPaceNote(); // harmless without a book
        // Even after a failed Start the per-frame call must return 0.
        EXPECT_EQ(pAnim->PostManage(EditModeScope::Context()), 0);
    }
}
