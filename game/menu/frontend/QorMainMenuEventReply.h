#pragma once
// The event server's list of current events as the home menu's event tiles read it: which
// replies are worth reading, the events of a reply in display order, the slots they go to
// and the Lua their tiles run. A reply is one JSON object with at most one event object per
// kind, named after the kind ("Weekly", "Special", "DLC", "Twitch"), each read with
// QorEvent::ParseFromReply.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/online/QorEvent.h"

class QorMainMenuEventReply {
public:
    static constexpr size_t kMaxShown = 3;   // slots 8, 12 and 13
    static constexpr size_t kMaxLink = 2048; // bytes of an address opened outside the game

    // Whether a finished events request's reply is worth reading: no transport error, status
    // 200, a content type the HTTP client accepts (JSON, octet-stream, HTML, plain text) that
    // names "utf-8", and a body that is not empty.
    static bool IsUsable(bool bError, int iStatus, const std::string& sContentType, std::string_view sBody);
    // Whether a picture's reply is a picture: no error, status 200, PNG or JPEG.
    static bool IsPicture(bool bError, int iStatus, const std::string& sContentType);

    // Reads the events of a reply body in the order DLC, Special, Weekly, Twitch and lists
    // those read without error by ascending "EventPriority", one per priority (of equal
    // priorities the later read wins). A kind that is absent or fails its fill is left out.
    static void Read(std::string_view sBody, std::vector<QorEvent>& aList);

    // The slots the first three listed events go to, in list order: the n-th (from 0) takes
    // slot 13 when n = 2 and the page has it, slot 12 when n = 1 and the page has it, else
    // slot 8 when the page has it; -1 when none of these.
    static std::vector<int> AssignSlots(size_t uCount, bool bHasSlot8, bool bHasSlot12, bool bHasSlot13);

    // The Lua the event's tile runs when validated. Twitch: the bound opener with the
    // published link value, never the link itself in the code; empty without an https link.
    static std::string GetCommand(const QorEvent& event);
    // The stream's address for the system language when it may be opened, else empty.
    static std::string GetOpenableLink(const QorEvent& event);

    // An address to open outside the game: "https://" followed by a host, at most kMaxLink
    // bytes, no blanks, control characters, quotes or backslashes.
    static bool IsWebLink(std::string_view sLink);
};
