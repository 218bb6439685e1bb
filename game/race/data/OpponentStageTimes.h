#pragma once
// Stage times of the rival crews, made up from the special's reference times: used by the
// career's rival times and by the end-of-stage screen. Times share the unit the rally file
// uses for its par times (ms in our data).
#include <map>

struct SpecialData;
class TeamData;

// Generated times ordered by time; equal times keep the order they were added in.
using QorOpponentTimes = std::multimap<int, const TeamData*>;

// The profile's difficulty as a QorParLevel value (MEDIUM without a profile).
int GetProfileParLevel();

// Adds one rough time for each team of the team factory but the last four (their Level
// spreads them), leaving out the player's contract team in a season. Nothing with four teams
// or fewer, or without a race manager.
void GenerateOpponentStageTimes(QorOpponentTimes& times);

// The stage time of the team at iTeamPosition (team factory) on the special of the rally at
// iRallyPosition, from its rank in times among the teams of its championship that drive the
// rally: the first close to the championship's par, the last close to its worst par, the
// others spread between. A limit time (not 0) faster than the par pulls both down. Draws from
// the engine's random source. The special's EXPERT-based par of eParLevel when the team is
// not in the factory.
int GenerateOpponentStageTime(int iRallyPosition, const SpecialData& special, int iTeamPosition,
                              const QorOpponentTimes& times, int iLimitTime, int eParLevel);
