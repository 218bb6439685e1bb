#pragma once
// The game's localisation ids: every text the game shows is asked for by its index in
// QorGuiStringIds. The names are the keys of the localisation files. The table holds the
// 2945 ids in their fixed order, then the empty id that closes it (the locale manager is
// given the first entry and stops at the empty one).
#include "platform/core/StringId.h"

#include <cstdint>

constexpr uint32_t kQorLocalisationIdCount = 2945;

extern Brenmor::StringId QorGuiStringIds[kQorLocalisationIdCount + 1];

// First entry of QorGuiStringIds (kQorLocalisationIdCount ids, then the empty id).
const Brenmor::StringId* QorGetLocalisationIds();
// Name of a localisation id; null outside 0..2944. Usable even before static
// initialisation has filled the StringId table.
const char* QorGetLocalisationIdName(int iId);
