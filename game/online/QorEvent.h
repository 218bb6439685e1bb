#pragma once
// One online event as the event server describes it (a weekly challenge, a special event, a
// downloadable-content event or a stream): what the home menu's tiles show, what the weekly
// menu and the race run, and the date arithmetic of its countdowns. Held by value by the
// menu or race that uses it; the race manager keeps the current one.
//
// Everything here comes from outside: the readers bound every length and count, refuse a
// picture name that is not a plain file name and a team the race manager does not know, and
// log what they refuse.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/enums/QorOnlineEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/online/QorEventPicture.h"

struct QorEvent {
    static constexpr int kFailed = 0x10000;
    static constexpr int kNoEvent = -2;               // Id: the server announced no event of this kind
    static constexpr size_t kMaxReplyBytes = 256 * 1024; // a reply of four events is a few KiB
    static constexpr size_t kMaxListEntries = 64;     // titles, links, pictures, texture names
    static constexpr size_t kMaxStringBytes = 4 * 1024;
    static constexpr size_t kMaxPictureName = 127;    // bytes

    struct TimeRemaining {
        int iDays = 0;
        int iHours = 0;
        int iMinutes = 0;
        int iSeconds = 0;
    };

    std::string m_sUid;                    // "Uid": the event's id at the server, sent back with tries
    int m_iId = -1;                        // "Id"; kNoEvent when the server has none of this kind
    std::tm m_DateStart{};                 // "DateStart", UTC
    std::tm m_DateEnd{};                   // "DateEnd", UTC
    std::string m_sCountry;                // "Country": the rally's name at the race manager
    int m_iSS = 0;                         // "SS": the special stage, 1 based
    QorWeather m_eWeather{QorWeather::Clear};       // "Weather"
    std::u16string m_sImageBig;            // "ImageBig": picture of the large tile (plain file name or empty)
    std::u16string m_sImageMedium;         // "ImageMedium": picture of the wide tiles
    std::vector<std::u16string> m_aTitles;       // "Title", by system language
    std::vector<std::u16string> m_aDescriptions; // "Description", by system language
    bool m_bLimitedTryPerDay = false;      // "LimitedTryPerDay": one registered try a day
    int m_iEventPriority = 0;              // "EventPriority": lower shows first on the home menu
    QorTimeofDay m_eTimeOfDay{QorTimeofDay::Noon};  // "TimeOfDay"
    int m_iTeam = 1;                       // "Team": index among the race manager's teams, -1 random
    bool m_bCanChangeTeam = false;         // "CanChangeTeam"
    bool m_bHandBreakDisable = false;      // "HandBreakDisable": the handbrake input is blocked
    bool m_bCoDriverDisable = false;       // "CoDriverDisable": no pace notes
    bool m_bTimeAttack = true;             // "TimeAttack": the score is the stage time, else points
    // A points challenge (not time attack): the start score, the drain and the rates.
    int m_iInitialScore = 0;               // "InitialScore", points
    int m_iMalusPerSeconde = 0;            // "MalusPerSeconde", points per second
    int m_iJumpDistancePoints = 0;         // "JumpDistancePoints", points per metre, any sign
    int m_iDriftDistancePoints = 0;        // "DriftDistancePoints", points per metre, any sign
    int m_iOffRoadDistancePoints = 0;      // "OffRoadDistancePoints", points per metre, any sign
    int m_iDamagePoints = 0;               // "DamagePoints", points per percent of health lost
    int m_iServerTimeOffset = 0;           // s: our clock minus the server's "ServerTime"
    bool m_bIsEventActive = false;         // "IsEventActive"
    std::vector<QorEventPicture> m_aPictures; // "ReplacementTexture": brand pictures for the stage
    // A stream's pages: kept as values; only https:// addresses are ever opened.
    std::string m_sUrl;                    // "Url"
    std::string m_sUrlXboxOne;             // "UrlXboxOne"
    std::vector<std::string> m_aLocalUrlPC;   // "LocalUrlPC", by system language
    std::vector<std::string> m_aLocalUrlPS4;  // "LocalUrlPS4"
    std::vector<std::string> m_aLocalUrlXOne; // "LocalUrlXOne"
    QorOnlineEventType m_eKind{QorOnlineEventType::Count}; // the member the event was found under
    bool m_bOfficialTry = false;           // a registered try (set by the menus, not the server)
    QorLeaderboardTable m_eLeaderboardTableID{QorLeaderboardTable::eWeeklyChallenge01}; // "LeaderboardTableID"
    bool m_bNoScore = false;               // the race's score panel stays hidden (set by the game)

    QorEvent() { Reset(); }

    // Back to no event; the dates, ImageMedium, ServerTimeOffset, IsEventActive, Url and
    // UrlXboxOne keep their values (every fill sets them again).
    void Reset();
    bool IsSet() const { return m_iId > 0; }

    // The event of one kind from the current-events answer: 0, the JSON reader's code, or
    // kFailed (no text, too long, no member of that kind: then Id is kNoEvent, or a failed
    // fill). "{}" is no event of any kind: Id kNoEvent, 0.
    int ParseFromReply(int eKind, std::string_view sText);
    // Reads one event object, keys in the server's order. 0 when every required key was
    // read, else kFailed (logged) with the fields read so far filled. Appends to the lists:
    // Reset first to fill again.
    int FillFromJson(const nlohmann::json& object);
    // Every field except Descriptions, EventPriority, UrlXboxOne and the LocalUrl lists;
    // pictures with their bytes.
    void CopyFrom(const QorEvent& source);

    // The text for the system language; else the first; else empty. The URL falls back on
    // Url when there is no LocalUrlPC.
    std::u16string GetLocalizedTitle() const;
    std::u16string GetLocalizedDescription() const;
    std::string GetLocalizedUrl() const;

    // Days, hours, minutes and seconds to DateStart before the event, to DateEnd during it and
    // since DateEnd after it, on the server-corrected clock.
    TimeRemaining GetTimeRemaining() const;
    bool IsUpcoming() const;
    bool HasEnded() const;
    // Our clock corrected by the server's: s since 1970.
    int64_t GetServerNow() const;

    // "%d-%d-%dT%d:%d:%d" (no leading zeros needed), read as UTC. True when all six numbers
    // were read; the date is changed only then.
    static bool ParseDate(std::string_view sText, std::tm& date);
    // s since 1970-01-01 00:00:00 UTC of a broken-down date; -1 for a month outside 0-11, a
    // year before 1970 or an instant before 1970.
    static int64_t MakeUtcTime(const std::tm& date);
    // Our clock, s since 1970 (tests set s_iClockForTests; 0 reads the system clock).
    static int64_t GetLocalClock();
    static inline int64_t s_iClockForTests = 0;

    // A picture name from the server: 1 to kMaxPictureName bytes of A-Z a-z 0-9 . _ -, not
    // starting with a dot.
    static bool IsPlainPictureName(std::string_view sName);
};
