/*
 * Gives the game-flow choices fixed numbers and, through the shared macro, a kEntryCount and a
 * GetTable() that pairs those numbers with names. C++ code compares the enum values directly,
 * while lookups by name go through the table. The number passed to the macro counts the closing
 * row as well, so a new value means changing the enum, the table and that number together.
 */
#pragma once
// Game-flow enumerations: modes, driving styles, championships, pace notes,
// par levels, team mentality, skill levels and race-end choices.
// Every table is closed by "The end" (last value + 1); see QorEnumerationTables.cpp.
#include "game/enums/QorStringEnumerationClass.h"

class QorGameMode : public Brenmor::Core::StringEnumeration {
public:
    // MODE_NONE is also the answer without a race manager: GameMode() in QorHUD.cpp falls back to
    // it. MODE_HOTSEAT makes QorHUD::Start build the hot-seat player display.
    enum Value : int {
        MODE_NONE = 0, MODE_QUICKRACE = 1, MODE_WEEKLY_CHALLENGE = 2, MODE_HOTSEAT = 3, MODE_CAREER = 4,
        MODE_ONLINE = 5, MODE_RALLYSCHOOL = 6, MODE_SEASON = 7,
    };
    // Eight modes, 0 to 7, plus the closing row make 9.
    QOR_STRING_ENUMERATION_MEMBERS(QorGameMode, 9)
};

class QorDrivingStyle : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Amateur = 0, SemiPro = 1, Pro = 2, Simulation = 3, Custom = 4,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorDrivingStyle, 6)
};

class QorChampionships : public Brenmor::Core::StringEnumeration {
public:
    // Published to Lua under the class name, so renumbering here also changes what scripts read.
    enum Value : int {
        QOR = 0, QOR2 = 1, JQOR = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorChampionships, 4)
};

class QorPaceNoteLevel : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Simple = 0, Elaborated = 1, Advanced = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorPaceNoteLevel, 4)
};

class QorPaceNoteMode : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        ALL_PACENOTES = 0, VOICE_PACENOTES = 1, NO_PACENOTES = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorPaceNoteMode, 4)
};

class QorParLevel : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        EASY = 0, MEDIUM = 1, HARD = 2, EXPERT = 3,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorParLevel, 5)
};

class QorMentality : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Aggressive = 0, Balanced = 1, Reliable = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorMentality, 4)
};

class QorSkillLevel : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Novice = 0, Experienced = 1, Expert = 2,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorSkillLevel, 4)
};

class QorRaceEndChoice : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Win = 0, Lose = 1, Restart = 2, GiveUp = 3, Quit = 4,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorRaceEndChoice, 6)
};
