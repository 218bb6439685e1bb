// The game's race manager as the racing library sees it: the same object behind the
// library's pointer, the selection, the vehicles by player index, the race the level loaded
// and a cleared race.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

TEST(QorRaceManagerLibraryView, TheLibrarySeesTheGamesManager)
{
    QorTest::EditModeScope scope;
    {
        QorRaceManager manager;
        EXPECT_EQ(Va2RaceManager::s_pSingletonInstance, &manager);

        manager.m_iRallyIndex = 4;
        manager.m_iSpecialIndex = 2;
        manager.m_TimeOfDay = 1;
        manager.m_Weather = 0;
        int iRally = -9, iSpecial = -9, iTime = -9, iWeather = -9;
        EXPECT_TRUE(manager.GetSelection(iRally, iSpecial, iTime, iWeather));
        EXPECT_EQ(iRally, 4);
        EXPECT_EQ(iSpecial, 2);
        EXPECT_EQ(iTime, 1);
        EXPECT_EQ(iWeather, 0);

        manager.m_iNbVehicles = 5;
        EXPECT_EQ(manager.GetVehicleCount(), 5);
    }
    EXPECT_EQ(Va2RaceManager::s_pSingletonInstance, nullptr);
}

TEST(QorRaceManagerLibraryView, VehiclesByPlayerIndexAndTheLoadedRace)
{
    QorTest::EditModeScope scope;
    QorRaceManager manager;
    QorTest::ActorScope first("First"), second("Second"), third("Third");
    Va2Vehicle* pFirst = QorTest::AddComponent<Va2Vehicle>(*first);
    Va2Vehicle* pSecond = QorTest::AddComponent<Va2Vehicle>(*second);
    Va2Vehicle* pThird = QorTest::AddComponent<Va2Vehicle>(*third);
    pFirst->m_uPlayerIndex = 3;
    pSecond->m_uPlayerIndex = 1;
    pThird->m_uPlayerIndex = 1;
    manager.m_aVehicles = {nullptr, pFirst, pSecond, pThird};
    EXPECT_EQ(manager.GetVehicleByPlayerIndex(1), pSecond) << "the first one with the index";
    EXPECT_EQ(manager.GetVehicleByPlayerIndex(3), pFirst);
    EXPECT_EQ(manager.GetVehicleByPlayerIndex(0), nullptr);

    // The race the game set while the level loaded becomes the library's race.
    QorTest::ActorScope raceActor("Race");
    QorRace* pRace = QorTest::AddComponent<QorRace>(*raceActor);
    manager.SetCurrentRace(pRace);
    EXPECT_EQ(manager.OnLevelLoaded(&QorTest::EditModeScope::Context()), 0);
    EXPECT_EQ(manager.m_pRace, pRace);
    manager.m_iNbHumanPlayers = 3;
    manager.ClearRace();
    EXPECT_EQ(manager.m_pRace, nullptr);
    EXPECT_EQ(manager.m_iNbHumanPlayers, 1);
    manager.SetCurrentRace(nullptr);

    // The game's restart arms the library's deferred restart.
    manager.m_iRestartFrame = 3;
    EXPECT_EQ(manager.Restart(), 0);
    EXPECT_EQ(manager.m_iRestartFrame, 0);
}
