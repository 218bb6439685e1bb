#pragma once
// Reads a weekly challenge's event, as the event server describes one (a JSON object), into
// the race manager's current event: a thin reader over QorEvent::FillFromJson for a stage run
// from a file. The format is written down in docs/weekly-event.md.
#include <cstdint>
#include <string>

struct QorEvent;

class QorWeeklyEvent {
public:
    static constexpr uint64_t kMaxFileBytes = 64u * 1024u; // an event is a few KiB

    // Fills the event from the text of one weekly event object. 0, or 0x10000 when the text
    // is not a JSON object, the event's fill fails or its "Id" names no event (0 or below):
    // the refusal is logged with sName and the event is left as it was.
    static int ReadFromJson(const std::string& sText, QorEvent& event, const char* pName = "event");
    // The same from a file (virtual path); a missing, unreadable or oversized file is the
    // same logged failure.
    static int LoadFile(const std::string& sPath, QorEvent& event);
};
