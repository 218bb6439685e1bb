#pragma once
// The event server's enumerations: the kinds of online event (also the member names of the
// current-events answer) and the error codes of its replies. Both tables are closed by
// "The end", whose value is the count.
#include "game/enums/QorStringEnumerationClass.h"

class QorOnlineEventType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { Weekly = 0, Special = 1, DLC = 2, Twitch = 3, Count = 4 };
    QOR_STRING_ENUMERATION_MEMBERS(QorOnlineEventType, 5)
};

class QorServerError : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        E_NO_ERROR = 0,
        E_DATASTORE_ERROR = 1,
        E_REQUEST_PARSING_ERROR = 2,
        E_TOCKEN_ERROR = 3,
        E_EVENT_NOT_EXIST = 4,
        E_EVENT_NOT_ACTIVE = 5,
        E_EVENT_ALLREADY_DONE = 6,
        E_RACE_NOT_STARTED = 7,
        E_RACE_TOO_LONG = 8,
        E_SERVERTIME_NOT_VALIDE = 9,
        Count = 10,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorServerError, 11)
};

// Codes our event server sends beyond the table's: a weekly time no car could have driven in
// the try the server saw (the try is closed without a score), and a player who holds the most
// open tries the server allows.
constexpr int kServerErrorTimeNotDrivable = 20;
constexpr int kServerErrorTooManyOpenTries = 21;
