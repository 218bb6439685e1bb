// A network race's players are found by their session slot: the slots of a session are not
// the positions in the race player list (a spectator's slot has no player, a player who left
// leaves a gap), so a car's results go to the player of its slot.
#include <gtest/gtest.h>

#include "game/race/QorRaceManager.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace {

class QorRaceManagerSlot : public ProfileTest::Fixture {};

} // namespace

TEST_F(QorRaceManagerSlot, APlayerIsFoundByTheSlotHeJoinedWithNotByHisPlaceInTheList)
{
    QorRaceManager* pManager = MakeRaceManager();
    pManager->m_aRacePlayers.clear();
    // slots 2 and 5 race (0, 1, 3 and 4 are free or watch): list places 0 and 1
    const int aiSlots[] = {2, 5};
    for (int iKey = 0; iKey < 2; ++iKey) {
        QorRaceManager::NetworkPlayerEntry entry;
        entry.iSlot = aiSlots[iKey];
        entry.sName = u"Driver";
        ASSERT_EQ(pManager->AddNetworkRacePlayer(iKey, entry), 0);
    }
    struct Case {
        int iSlot;
        int iKey; // -1: no player
    };
    const Case cases[] = {{2, 0}, {5, 1}, {1, -1}, {0, -1}, {-1, -1}, {8, -1}};
    for (const Case& c : cases) {
        const QorRacePlayer* pPlayer = pManager->FindRacePlayerBySlot(c.iSlot);
        if (c.iKey < 0)
            EXPECT_EQ(pPlayer, nullptr) << "slot " << c.iSlot;
        else
            EXPECT_TRUE(pPlayer && pPlayer->m_iKey == c.iKey) << "slot " << c.iSlot;
    }
}
