#pragma once
// Every game string enumeration in one include.
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorTeamDriversId.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorLeaderboardTable.h"
