#pragma once
// The one text of a stage's length every screen shows (stage card, hot seat, lobby, service
// park, calendar, results).
#include <string>

// A stage length kept in metres: kilometres with two decimals, rounded to the nearest ten
// metres, half-way up (3855 m reads "3.86", 3854 m "3.85"); a negative or not-a-number
// length reads "0.00". The unit is the caller's.
std::u16string QorStageLengthText(float fMetres);
