#pragma once
// The contracts offered to the player at the start of a career and after every season:
// better teams for a happy team, weaker ones for an unhappy one, and the current contract
// again when the team wants to keep the player.
#include <array>
#include <vector>

#include "game/career/QorContractTeam.h"

class TeamData;

// The teams of each championship (QorChampionships order: QOR, QOR2, JQOR), as the race
// manager files them.
using QorTeamsByChampionship = std::array<std::vector<const TeamData*>, 3>;

// The offers for a player whose current contract is `current`, with the team pCurrentTeam
// (may be null) of championship eChampionship (3 or any other value when there is none).
// The team lists are outside input (the teams file can be edited): null entries are
// skipped, and a pool that runs out of acceptable teams gives a shorter list, never a team
// from elsewhere. The pools' order comes from the C runtime's rand, so a seeded srand gives
// the same offers.
std::vector<QorContractTeam> QorGenerateContractOffers(const QorContractTeam& current, const TeamData* pCurrentTeam,
                                                       int eChampionship, const QorTeamsByChampionship& teams);
