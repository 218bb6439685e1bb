#pragma once
// The event server's list of current events, as the home menu's event tiles read it, and the
// checks on what a reply may name. A reply is one JSON object with up to four members named
// after the event kinds, each one event:
//   { "Weekly":  { "Id": 12, "EventPriority": 1, "ImageBig": "weekly_12_big.png",
//                  "ImageMedium": "weekly_12_medium.png", "DateStart": 1765700000,
//                  "DateEnd": 1766300000, "Country": "Finland",
//                  "Title": { "english": "...", ... }, "Description": { "english": "...", ... },
//                  "Link": { "english": "https://...", ... } },
//     "Special": { ... }, "DLC": { ... }, "Twitch": { ... } }
// "Id" and "EventPriority" are required integers ("Id" above 0); the rest is optional. A
// kind that is missing, or whose event is not an object or lacks its required keys, is
// absent: the other kinds still show. A picture name that is not a plain file name, and a
// link that is not an http(s) address, are dropped with a logged warning; the event stays.
#include <cstdint>
#include <string>
#include <vector>

class QorMainMenuEventReply {
public:
    // The kinds, also the names of the reply's members.
    enum Kind : int { KIND_WEEKLY = 0, KIND_SPECIAL = 1, KIND_DLC = 2, KIND_TWITCH = 3, KIND_COUNT = 4 };
    static constexpr size_t kMaxPictureName = 64; // bytes
    static constexpr size_t kMaxLink = 512;       // bytes
    static constexpr size_t kMaxBody = 256 * 1024; // bytes; a list of four events is a few KiB
    static constexpr size_t kMaxShown = 3;         // slots 8, 12 and 13

    struct Event {
        int eKind = KIND_WEEKLY;
        int iId = 0;
        int iPriority = 0;            // "EventPriority": lower shows first
        std::string sImageBig;        // a plain file name, or empty
        std::string sImageMedium;     // a plain file name, or empty
        std::string sCountry;
        int64_t iDateStart = 0;       // s since 1970, UTC
        int64_t iDateEnd = 0;         // s since 1970, UTC
        std::u16string sTitle;        // in the language asked for, else the first given
        std::u16string sDescription;  // the same
        std::string sLink;            // Twitch: an http(s) address in the language, or empty
    };

    static const char* GetKindName(int eKind); // "Weekly", "Special", "DLC", "Twitch"; "" otherwise

    // Whether a finished request's reply is worth reading: no transport error, status 200,
    // a JSON content type in UTF-8 and a body that is not empty.
    static bool IsUsable(bool bError, int iStatus, const std::string& sContentType, const std::string& sBody);
    // Whether a picture's reply is a picture: no error, status 200, PNG or JPEG.
    static bool IsPicture(bool bError, int iStatus, const std::string& sContentType);

    // Reads the events of a reply body in the order DLC, Special, Weekly, Twitch, and lists
    // them by ascending priority, one per priority (of equal priorities the later read
    // wins). 0, or 0x10000 (logged) when the body is not a JSON object or is too long: then
    // nothing is listed. sLanguage picks the texts and the link ("english", ...).
    static int Read(const std::string& sBody, const std::string& sLanguage, std::vector<Event>& aList);

    // The slots the first three listed events go to, in list order: the n-th (from 0) takes
    // slot 13 when n = 2 and the page has it, slot 12 when n = 1 and the page has it, else
    // slot 8 when the page has it; -1 when none of these.
    static std::vector<int> AssignSlots(size_t uCount, bool bHasSlot8, bool bHasSlot12, bool bHasSlot13);

    // The Lua the event's tile runs when validated. Twitch: the bound opener with the
    // published link value, never the link itself in the code; empty without a link.
    static std::string GetCommand(const Event& event);

    // A picture name is a plain file name: 1 to kMaxPictureName bytes of letters, digits,
    // '_', '-' and '.', not starting with '.', without "..".
    static bool IsPlainPictureName(const std::string& sName);
    // An address to open outside the game: "http://" or "https://" followed by a host, at
    // most kMaxLink bytes, no blanks, control characters, quotes or backslashes.
    static bool IsWebLink(const std::string& sLink);
};
