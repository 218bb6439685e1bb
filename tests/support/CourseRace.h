#pragma once
// A race on a course a test builds by hand, driven as the game loop drives it: every frame
// runs its physics steps of 10 ms (the race and the replay manager after each), then the
// race's and the replay manager's frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "runtime/racing/race/Va2PortalAction.h"

namespace TestSupport {

// One more portal of the course, kept alive in portals.
inline void AddCoursePortal(std::vector<std::unique_ptr<QorTest::ActorScope>>& portals, const char* pName, int iType,
                            const Brenmor::Math::Vector3& pos)
{
    portals.push_back(std::make_unique<QorTest::ActorScope>(pName));
    Va2PortalAction* pPortal = QorTest::AddComponent<Va2PortalAction>(**portals.back());
    pPortal->m_type = Va2PortalType::FromIndex(iType);
    portals.back()->Get()->SetPos(pos);
}

// Frames of dt seconds, each after its physics steps of 10 ms.
inline void RunCourseFrames(QorRace& race, QorReplayManager& replay, int iFrames, float fDt)
{
    Brenmor::Game::GameContext& context = QorTest::EditModeScope::Context();
    context.BeginFrame(fDt);
    const int iSteps = static_cast<int>(fDt * 100.f + 0.5f);
    for (int i = 0; i < iFrames; ++i) {
        for (int s = 0; s < iSteps; ++s) {
            race.AfterPhysicsStep(context);
            replay.OnAfterPhysicsStep(&context);
        }
        race.Manage(context);
        replay.OnPostUpdate(&context);
    }
}

// From the start line through the 3 s countdown (in frames that add up exactly) to racing.
inline void CountDownToRacing(QorRace& race, QorReplayManager& replay)
{
    race.StartCountdown();
    race.SetCountdownRunning(true);
    RunCourseFrames(race, replay, 24, 0.125f);
    ASSERT_EQ(race.GetState(), Va2Race::STATE_RACING);
}

} // namespace TestSupport
