/*
 * Loads event files from a folder into a list of checked events with absolute start and end times.
 * Each file passes a size check, a bounded read, JSON parsing and member checks; one that fails is
 * logged and left out while the rest still load. Times are held as seconds since 1970, and the
 * date helpers convert between these and text in both directions. The caller's base time anchors
 * dates given as offsets, so the same file can yield other dates on another run.
 */
#include "services/eventd/EventFixtures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/RegularFileCore.h"
#include "services/eventd/EventForm.h"

namespace QorEventd {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, always 146097 days. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy
    // 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A required integer member within [iMin, iMax].
bool ReadInt(const Json& j, const char* pName, int64_t iMin, int64_t iMax, int64_t& out, std::string& sError)
{
    auto it = j.find(pName);
    if (it == j.end() || !it->is_number_integer()) {
        sError = std::string("missing or non-integer \"") + pName + "\"";
        return false;
    }
    // An unsigned value above INT64_MAX is held at INT64_MAX before the range check. Converted
    // directly, 18446744073709551615 would turn into -1 and could pass as in range.
    const int64_t i = it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                          ? INT64_MAX
                          : it->get<int64_t>();
    if (i < iMin || i > iMax) {
        sError = std::string("\"") + pName + "\" out of range";
        return false;
    }
    out = i;
    return true;
}

// Start or end: the absolute date, or the offset from iBase; exactly one of the two.
bool ReadWhen(const Json& j, const char* pDate, const char* pOffset, int64_t iBase, int64_t& out, std::string& sError)
{
    const bool bDate = j.contains(pDate), bOffset = j.contains(pOffset);
    // Equal flags mean both members are there or neither is; both cases are refused.
    if (bDate == bOffset) {
        sError = std::string("exactly one of \"") + pDate + "\" and \"" + pOffset + "\" is needed";
        return false;
    }
    if (bOffset) {
        int64_t iOffset = 0;
        if (!ReadInt(j, pOffset, -kMaxFixtureOffset, kMaxFixtureOffset, iOffset, sError))
            return false;
        out = iBase + iOffset;
        return true;
    }
    // The check above guarantees that the member exists here, which the const operator[] relies
    // on, as it cannot add a missing one.
    const Json& date = j[pDate];
    const auto when = date.is_string() ? ParseDate(date.get_ref<const std::string&>()) : std::nullopt;
    if (!when) {
        sError = std::string("bad \"") + pDate + "\"";
        return false;
    }
    out = *when;
    return true;
}

} // namespace

// The reverse of DaysFromCivil plus the time of day, also for seconds before 1970.
std::string FormatDate(int64_t iSeconds)
{
    // Rounds down rather than towards zero, so the second of the day is never negative: -1 gives
    // day -1 and second 86399, that is 1969-12-31T23:59:59.
    const int64_t iDays = iSeconds >= 0 ? iSeconds / 86400 : (iSeconds - 86399) / 86400;
    const int64_t iSecondOfDay = iSeconds - iDays * 86400;
    // civil from days
    const int64_t z = iDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Day 0 has doe 135080: (135080 - 92 + 3 - 0)
    // / 365 gives yoe 369, then doy 306, mp 10, d 1, m 1 and year 1970.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the line below adds it back.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    char acText[160]; // room for any 64-bit field, though a real date needs 19
    std::snprintf(acText, sizeof acText, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(iSecondOfDay / 3600),
                  static_cast<long long>(iSecondOfDay / 60 % 60), static_cast<long long>(iSecondOfDay % 60));
    return acText;
}

std::optional<int64_t> ParseDate(std::string_view s)
{
    if (s.size() > 32)
        return std::nullopt;
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string text(s);
    int aiField[6] = {};
    int iUsed = 0;
    // %n stores how many characters were consumed and is not counted in the result, hence 6.
    // Comparing it with the length refuses trailing text such as a "Z". The widths are upper
    // bounds, so a one-digit month is read too.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &aiField[0], &aiField[1], &aiField[2], &aiField[3],
                    &aiField[4], &aiField[5], &iUsed) != 6 ||
        static_cast<size_t>(iUsed) != text.size())
        return std::nullopt;
    const auto [y, m, d, h, mi, sec] = aiField;
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 ||
        sec > 59)
        return std::nullopt;
    // The month was checked above, so the index is valid. February 29 passes for 2024 but not for
    // 2100, which is no leap year.
    if (d > kDaysInMonth[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0))
        return std::nullopt;
    return DaysFromCivil(y, m, d) * 86400 + h * 3600 + mi * 60 + sec;
}

// Checks one file's text and fills out only when everything holds; on failure out keeps its former
// value and sError says why.
bool ReadFixtureEvent(std::string_view text, int64_t iBase, FixtureEvent& out, std::string& sError)
{
    auto parsed = ParseBoundedJson(text, kMaxFixtureFile, sError);
    if (!parsed)
        return false;
    Json& j = *parsed;
    if (!j.is_object()) {
        sError = "an event file holds one JSON object";
        return false;
    }
    FixtureEvent event;
    const auto kind = j.find("Kind");
    // The type is tested before get_ref, which throws on a value that is not a string. The
    // comparison is exact, letter case included.
    if (kind == j.end() || !kind->is_string() ||
        std::none_of(std::begin(kEventKinds), std::end(kEventKinds),
                     [&](const char* p) { return kind->get_ref<const std::string&>() == p; })) {
        sError = "\"Kind\" is none of Weekly, Special, DLC, Twitch";
        return false;
    }
    event.sKind = kind->get<std::string>();
    const auto uid = j.find("Uid");
    if (uid == j.end() || !uid->is_string() || !IsRaceText(uid->get_ref<const std::string&>())) {
        sError = "\"Uid\" is not 1 to 64 of A-Z a-z 0-9 _ - .";
        return false;
    }
    event.sUid = uid->get<std::string>();
    // Id is required and must fit 32 bits, but the number read is only checked: the member itself
    // stays in the JSON object kept below.
    int64_t iId = 0;
    if (!ReadInt(j, "Id", INT32_MIN, INT32_MAX, iId, sError))
        return false;
    if (j.contains("EventPriority") && !ReadInt(j, "EventPriority", INT32_MIN, INT32_MAX, event.iPriority, sError))
        return false;
    if (!ReadWhen(j, "DateStart", "StartOffset", iBase, event.iStart, sError) ||
        !ReadWhen(j, "DateEnd", "EndOffset", iBase, event.iEnd, sError))
        return false;
    // An event of no length is refused as well, for example StartOffset and EndOffset both 0.
    if (event.iEnd <= event.iStart) {
        sError = "the event ends before it starts";
        return false;
    }
    const auto limited = j.find("LimitedTryPerDay");
    if (limited != j.end()) {
        if (!limited->is_boolean()) {
            sError = "\"LimitedTryPerDay\" is not a boolean";
            return false;
        }
        event.bLimitedTryPerDay = limited->get<bool>();
    }
    if (j.contains("StageLength") && !ReadInt(j, "StageLength", 1, kMaxStageMetres, event.iStageMetres, sError))
        return false;
    // These members do not stay in the stored object; kind and stage length live on in the
    // struct's own fields. This must come after the reads above, which still need them.
    for (const char* pMeta : {"Kind", "StartOffset", "EndOffset", "StageLength", "ServerTime", "IsEventActive"})
        j.erase(pMeta);
    // Both dates are written anew, whether they came as dates or offsets, so the object always
    // holds the absolute, zero-padded form and agrees with iStart and iEnd.
    j["DateStart"] = FormatDate(event.iStart);
    j["DateEnd"] = FormatDate(event.iEnd);
    event.event = std::move(j);
    out = std::move(event);
    return true;
}

// Returns the accepted events in order of file name. A failed listing is logged, and files found
// before the failure are still tried.
std::vector<FixtureEvent> LoadFixtureEvents(const std::string& sFolder, int64_t iBase,
                                            const std::function<void(const std::string&)>& fnLog)
{
    auto log = [&](const std::string& sLine) {
        if (fnLog)
            fnLog("qor-eventd: " + sLine);
    };
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(sFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json")
            continue;
        // as with the pictures, a link is never followed: it could lead out of the folder
        std::error_code linkError;
        // The link test has to come first, because is_regular_file follows links and would accept
        // one that points to a regular file.
        if (it->is_symlink(linkError))
            log("event file " + it->path().filename().string() + " refused: it is a symbolic link");
        else if (it->is_regular_file(linkError))
            files.push_back(it->path());
    }
    if (ec)
        log("cannot read the events folder " + sFolder + ": " + ec.message());
    // A directory is listed in no fixed order. Sorting makes it predictable which file wins a
    // shared Uid and which ones fall beyond the maximum.
    std::sort(files.begin(), files.end());

    std::vector<FixtureEvent> events;
    for (const auto& path : files) {
        const std::string sName = path.filename().string();
        // Only accepted events count towards the maximum. The loop goes on instead of stopping, so
        // that each file left out is named in the log.
        if (events.size() == kMaxFixtureEvents) {
            log("event file " + sName + " refused: more than " + std::to_string(kMaxFixtureEvents) + " events");
            continue;
        }
        const auto uSize = std::filesystem::file_size(path, ec);
        if (ec || uSize > kMaxFixtureFile) {
            log("event file " + sName + " refused: larger than " + std::to_string(kMaxFixtureFile) + " bytes");
            continue;
        }
        std::string text;
        FixtureEvent event;
        std::string sError;
        // The limit is passed to the read as well, since the file may have grown after its size
        // was taken.
        if (!QorFiles::ReadRegularFile(path.string(), kMaxFixtureFile, text, sError) ||
            !ReadFixtureEvent(text, iBase, event, sError)) {
            log("event file " + sName + " refused: " + sError);
            continue;
        }
        // The first file with a Uid keeps it, so Uids in the result are unique.
        if (std::any_of(events.begin(), events.end(), [&](const FixtureEvent& e) { return e.sUid == event.sUid; })) {
            log("event file " + sName + " refused: its Uid " + event.sUid + " is already taken");
            continue;
        }
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace QorEventd
