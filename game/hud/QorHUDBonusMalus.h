#pragma once
// The kinds of driving action a points challenge rewards or punishes, and what the HUD's
// bonus and malus panel of each kind shows: its skin and its title's text id.
#include <cstdint>

enum QorHudEvent : int32_t {
    E_DRIFT = 0,
    E_JUMP = 1,
    E_DAMAGE = 2,
    E_OFF_ROAD = 3,
    E_HUD_EVENT_COUNT = 4,
};

struct QorHudEventDesc {
    const char* pName;       // the enumeration's name
    const char* pSkin;       // skin of the panel's "Defis_Modificateurs" dummy
    const char* pBonusTitle; // text id when the event's modifier is above 0
    const char* pMalusTitle; // text id otherwise
};

// The description of a kind; null outside 0 .. 3.
const QorHudEventDesc* GetHudEventDesc(int iKind);
// The event's modifier of a kind (0 without an event; off-road has none and is always a malus).
int GetHudEventModifier(int iKind);
// The title's text id of a kind's panel for the current event.
const char* GetHudEventTitle(int iKind);
