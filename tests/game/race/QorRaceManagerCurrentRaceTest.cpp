// The race manager's current race is the race being played, as the racing library tracks it.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"

// The manager starts without a current race, reports the one whose start has run, lets
// SetCurrentRace override it, and has none again after the stop.
TEST(QorRaceManagerCurrentRace, TheRaceBeingPlayedIsTheManagersCurrentRace)
{
    QorTest::EditModeScope scope;
    QorRaceManager manager;
    EXPECT_EQ(manager.GetCurrentRace(), nullptr);
    {
        QorTest::ActorScope actor("Race");
        QorRace* pRace = QorTest::AddComponent<QorRace>(*actor);
        // The qualified name bypasses virtual dispatch, so Va2Race's own start runs.
        pRace->Va2Race::Start(QorTest::EditModeScope::Context());
        EXPECT_EQ(manager.GetCurrentRace(), pRace);

        QorTest::ActorScope other("OtherRace");
        QorRace* pSet = QorTest::AddComponent<QorRace>(*other);
        manager.SetCurrentRace(pSet);
        EXPECT_EQ(manager.GetCurrentRace(), pSet) << "a race set by hand stands in";
        // Cleared first, so that the final null check depends on the stop alone.
        manager.SetCurrentRace(nullptr);
        pRace->Va2Race::Stop(QorTest::EditModeScope::Context());
    }
    EXPECT_EQ(manager.GetCurrentRace(), nullptr);
}
