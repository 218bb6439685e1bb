/*
 * Turns the event server's JSON answer into one QorEvent and works out its localized texts and
 * countdowns. ParseFromReply checks the text, picks out the object of the wanted kind and hands it
 * to FillFromJson, which reads it key by key through a Reader that logs the first bad key and
 * stops there. The kind has to be set before the fill, since it decides which keys are read, and
 * Reset has to come before a second fill, since the lists are appended to. DateStart, DateEnd and
 * the clock offset stored by the fill then feed IsUpcoming, HasEnded and GetTimeRemaining, which
 * all work in UTC seconds through MakeUtcTime.
 */
#include "game/online/QorEvent.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "game/race/QorRaceManager.h"
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"
#include "platform/system/SystemInfo.h"

using Brenmor::Core::JsonParser;
using Brenmor::Core::JsonValue;

namespace {

constexpr const char* kFill = "QorEvent::FillFromJson";

// Returns kFailed so that a caller can log and leave in one statement. The message names the event
// by its Uid, which is why FillFromJson reads that key first; until then it shows whatever Uid the
// event held before.
int Refuse(const QorEvent& event, const char* pKey, const char* pWhy)
{
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFill, "Event %s: \"%s\" %s; the event is refused", event.m_sUid.c_str(),
               pKey, pWhy);
    return QorEvent::kFailed;
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, where a bare cast could turn a far
// future value into a negative one.
int32_t Saturate(int64_t iValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(iValue, INT32_MIN, INT32_MAX));
}

// The readers of one event: a required key that is missing, of another type or too long
// stops the fill.
class Reader {
public:
    Reader(QorEvent& event, const JsonValue& object) : m_event(event), m_pObject(&object) {}

    // Reads into a local first, so a refused value leaves the target as it was. The limit counts
    // bytes, not characters, and a text of exactly kMaxStringBytes still passes.
    bool String(const char* pKey, std::string& out)
    {
        std::string sValue;
        if (!JsonParser::KeyValueAsString(m_pObject, pKey, sValue))
            return Fail(pKey, "is missing or not a string");
        if (sValue.size() > QorEvent::kMaxStringBytes)
            return Fail(pKey, "is too long");
        out = std::move(sValue);
        return true;
    }
    bool String16(const char* pKey, std::u16string& out)
    {
        // Goes through String so that the length is checked on the UTF-8 bytes before the
        // conversion.
        std::string sValue;
        if (!String(pKey, sValue))
            return false;
        out = Brenmor::Core::Utf8ToWide(sValue);
        return true;
    }
    bool Int(const char* pKey, int& out)
    {
        // Fail runs only when the read did not succeed; it logs and returns false, which becomes
        // the result. Bool works the same way.
        return JsonParser::KeyValueAsInt(m_pObject, pKey, out) || Fail(pKey, "is missing or not a 32-bit integer");
    }
    bool Bool(const char* pKey, bool& out)
    {
        return JsonParser::KeyValueAsBool(m_pObject, pKey, out) || Fail(pKey, "is missing or not true or false");
    }
    // An array of strings appended to the list; a missing optional array is no failure.
    template <typename Text>
    bool Strings(const char* pKey, std::vector<Text>& list, bool* pPresent = nullptr)
    {
        // pPresent has two uses: it reports whether the array was there, and passing it at all
        // makes the key optional. An array that is present but holds a bad entry still fails the
        // fill.
        const JsonValue* pArray = nullptr;
        const bool bPresent = JsonParser::KeyValueAsArray(m_pObject, pKey, pArray);
        if (pPresent)
            *pPresent = bPresent;
        if (!bPresent)
            return pPresent != nullptr || Fail(pKey, "is missing or not an array");
        return Elements(pKey, *pArray, list);
    }
    template <typename Text>
    bool Elements(const char* pKey, const JsonValue& array, std::vector<Text>& list)
    {
        // Checked before anything is appended: 64 entries pass, 65 are refused. The limit is for
        // this one array and does not count what the list already held. If a later entry is
        // refused, the ones before it stay in the list.
        if (array.size() > QorEvent::kMaxListEntries)
            return Fail(pKey, "has too many entries");
        for (const JsonValue& element : array) {
            std::string sText;
            if (!JsonParser::JsonValueToString(element, sText))
                return Fail(pKey, "holds an entry that is not a string");
            if (sText.size() > QorEvent::kMaxStringBytes)
                return Fail(pKey, "holds an entry that is too long");
            // Has to be decided at compile time, because each push_back compiles for only one of
            // the two text types.
            if constexpr (std::is_same_v<Text, std::u16string>)
                list.push_back(Brenmor::Core::Utf8ToWide(sText));
            else
                list.push_back(std::move(sText));
        }
        return true;
    }
    bool Date(const char* pKey, std::tm& date)
    {
        std::string sText;
        if (!String(pKey, sText))
            return false;
        // ParseDate accepts numbers outside the calendar, such as month 13; MakeUtcTime is what
        // turns such a month into -1 later.
        if (!QorEvent::ParseDate(sText, date))
            return Fail(pKey, "is not a date");
        date.tm_isdst = -1; // not used by the UTC conversion
        return true;
    }
    // A name of a string enumeration; an unknown name keeps the reset value.
    bool Name(const char* pKey, Brenmor::Core::StringEnumeration& value)
    {
        std::string sName;
        if (!String(pKey, sName))
            return false;
        // The result is not checked on purpose of the rule above: only a missing, mistyped or
        // overlong key fails here.
        value.FindElement(sName.c_str());
        return true;
    }
    bool PictureName(const char* pKey, std::u16string& out)
    {
        std::string sName;
        if (!String(pKey, sName))
            return false;
        // An empty name is let through as "no picture"; IsPlainPictureName itself refuses empty
        // text, so it is asked only about the others.
        if (!sName.empty() && !QorEvent::IsPlainPictureName(sName))
            return Fail(pKey, "is not a plain picture file name");
        out = Brenmor::Core::Utf8ToWide(sName);
        return true;
    }
    const JsonValue* Object() const { return m_pObject; }
    bool Fail(const char* pKey, const char* pWhy)
    {
        Refuse(m_event, pKey, pWhy);
        return false;
    }

private:
    // Neither is owned: the event and the JSON object have to outlive the reader, which exists for
    // a single FillFromJson call.
    QorEvent& m_event;
    const JsonValue* m_pObject;
};

// Lists are indexed by the system language number. With language 3 and two entries, or with an
// empty entry at 3, the first entry is returned, even if that one is empty too.
template <typename Text>
Text Localized(const std::vector<Text>& list)
{
    const int iLanguage = Brenmor::SystemInfo::SystemInfo::GetSystemInfo().GetLanguage();
    if (iLanguage >= 0 && static_cast<size_t>(iLanguage) < list.size() && !list[static_cast<size_t>(iLanguage)].empty())
        return list[static_cast<size_t>(iLanguage)];
    return list.empty() ? Text() : list.front();
}

// The days since 1970 of a proleptic Gregorian date (month 0-11, day 1 based).
int64_t DaysSince1970(int64_t iYear, int iMonth, int64_t iDay)
{
    // Days before each month in a common year; the leap day is added by the leap count below. The
    // month indexes this table unchecked, so callers must pass 0 to 11, as MakeUtcTime ensures.
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // January and February count leap days only up to the year before, since their own year's 29
    // February is not yet past. 477 is the leap count for 1970 (492 - 19 + 4), which makes 1
    // January 1970 day 0. For 1 March 2024: 54 * 365 = 19710, plus 506 - 20 + 5 - 477 = 14, plus
    // 59, gives 19783.
    const int64_t y = iMonth < 2 ? iYear - 1 : iYear;
    const int64_t iLeapDays = y / 4 - y / 100 + y / 400 - 477;
    return (iYear - 1970) * 365 + iLeapDays + kDaysBefore[iMonth] + iDay - 1;
}

} // namespace

void QorEvent::Reset()
{
    m_sUid.clear();
    // Any Id of 0 or less makes IsSet false; -1 is "nothing read yet", as opposed to kNoEvent,
    // where the server was asked.
    m_iId = -1;
    m_sCountry.clear();
    m_iSS = 0;
    m_eWeather = QorWeather(QorWeather::Clear);
    m_sImageBig.clear();
    m_aTitles.clear();
    m_aDescriptions.clear();
    m_bLimitedTryPerDay = false;
    m_iEventPriority = 0;
    m_eTimeOfDay = QorTimeofDay(QorTimeofDay::Noon);
    m_iTeam = 1;
    m_bCanChangeTeam = false;
    m_bHandBreakDisable = false;
    m_bCoDriverDisable = false;
    m_bTimeAttack = true;
    m_iInitialScore = 0;
    m_iMalusPerSeconde = 0;
    m_iJumpDistancePoints = 0;
    m_iDriftDistancePoints = 0;
    m_iOffRoadDistancePoints = 0;
    m_iDamagePoints = 0;
    m_aPictures.clear();
    // the fill appends to these too: kept, a stream refreshed every few minutes would pile up
    // links and keep showing the first one it was given
    m_aLocalUrlPC.clear();
    m_aLocalUrlPS4.clear();
    m_aLocalUrlXOne.clear();
    m_eKind = QorOnlineEventType(QorOnlineEventType::Count);
    m_bOfficialTry = false;
    m_eLeaderboardTableID = QorLeaderboardTable(QorLeaderboardTable::eWeeklyChallenge01);
    m_bNoScore = false;
}

// Does not call Reset, so an event that is used again must be reset by the caller first. An empty
// text or a JSON error leaves the Id untouched, while an oversized reply or an absent kind sets
// kNoEvent.
int QorEvent::ParseFromReply(int eKind, std::string_view sText)
{
    if (sText.empty())
        return kFailed;
    if (sText.size() > kMaxReplyBytes) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorEvent::ParseFromReply",
                   "The events reply is %zu bytes, more than %zu; no event is read", sText.size(), kMaxReplyBytes);
        m_iId = kNoEvent;
        return kFailed;
    }
    if (sText == "{}") {
        m_iId = kNoEvent;
        return 0;
    }
    JsonParser parser;
    if (const int iError = parser.ReadFromString(sText))
        return iError;
    const QorOnlineEventType kind(eKind);
    const JsonValue* pEvent = nullptr;
    // The validity test comes first so that GetName is asked only for a kind that exists; its name
    // is the key looked up in the root object.
    if (!kind.CheckEnumIsValid() || !JsonParser::KeyValueAsObject(parser.GetRootObject(), kind.GetName(), pEvent)) {
        m_iId = kNoEvent;
        return kFailed;
    }
    // Must precede the fill, which branches on the kind for the stream keys and for the highest
    // special stage.
    m_eKind = kind;
    return FillFromJson(*pEvent);
}

// Fields are written as they are read, so a refusal halfway leaves the earlier ones filled. Id is
// among the first, so IsSet can be true after a failure: callers must go by the return value.
int QorEvent::FillFromJson(const JsonValue& object)
{
    Reader read(*this, object);
    if (!object.is_object())
        return Refuse(*this, "", "is not an object");
    if (!read.String("Uid", m_sUid) || !read.Int("Id", m_iId) || !read.Strings("Title", m_aTitles))
        return kFailed;
    bool bDescribed = false;
    if (!read.Strings("Description", m_aDescriptions, &bDescribed))
        return kFailed;
    // A missing description is only a warning; the titles stand in, so GetLocalizedDescription
    // still has a text to show.
    if (!bDescribed) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kFill, "Event %s as no description", m_sUid.c_str());
        m_aDescriptions = m_aTitles;
    }
    if (!read.Date("DateStart", m_DateStart) || !read.Date("DateEnd", m_DateEnd) ||
        !read.PictureName("ImageBig", m_sImageBig) || !read.PictureName("ImageMedium", m_sImageMedium) ||
        !read.Int("EventPriority", m_iEventPriority))
        return kFailed;
    int64_t iServerTime = 0;
    if (!JsonParser::KeyValueAsInt64(&object, "ServerTime", iServerTime))
        return Refuse(*this, "ServerTime", "is missing or not an integer");
    // Positive when our clock runs ahead: local 1000050 against server 1000000 gives 50, which
    // GetServerNow subtracts again.
    m_iServerTimeOffset = Saturate(GetLocalClock() - iServerTime);
    if (!read.Bool("IsEventActive", m_bIsEventActive))
        return kFailed;

    // A stream has no race behind it, so it ends here and the race fields keep the values they
    // had.
    if (m_eKind == QorOnlineEventType::Twitch) {
        if (!read.String("Url", m_sUrl) || !read.String("UrlXboxOne", m_sUrlXboxOne))
            return kFailed;
        bool bLocal = false;
        if (!read.Strings("LocalUrlPC", m_aLocalUrlPC, &bLocal))
            return kFailed;
        // The two console lists are looked for only when the PC list is present, and passing
        // bLocal keeps each of them optional.
        if (bLocal && (!read.Strings("LocalUrlPS4", m_aLocalUrlPS4, &bLocal) ||
                       !read.Strings("LocalUrlXOne", m_aLocalUrlXOne, &bLocal)))
            return kFailed;
        return 0;
    }

    if (!read.String("Country", m_sCountry))
        return kFailed;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // Without a race manager the event is refused too; this check is also what allows pRaces to be
    // used for the team count further down.
    if (!pRaces || !pRaces->GetRallyDataById(Brenmor::StringId(m_sCountry)))
        return Refuse(*this, "Country", "names no rally this game knows");
    if (!read.Int("SS", m_iSS))
        return kFailed;
    const int iMaxSpecial = m_eKind == QorOnlineEventType::Weekly ? 5 : 6;
    if (m_iSS < 1 || m_iSS > iMaxSpecial)
        return Refuse(*this, "SS", m_eKind == QorOnlineEventType::Weekly ? "is not a special stage from 1 to 5"
                                                                          : "is not a special stage from 1 to 6");
    if (!read.Name("Weather", m_eWeather) || !read.Name("TimeOfDay", m_eTimeOfDay) ||
        !read.Bool("LimitedTryPerDay", m_bLimitedTryPerDay))
        return kFailed;

    const JsonValue* pPictures = nullptr;
    // Optional: an event without this key simply has no replacement pictures. Each member's key is
    // the picture name and its value the array of texture names.
    if (JsonParser::KeyValueAsObject(&object, "ReplacementTexture", pPictures)) {
        if (pPictures->size() > kMaxListEntries)
            return Refuse(*this, "ReplacementTexture", "has too many pictures");
        for (auto it = pPictures->begin(); it != pPictures->end(); ++it) {
            if (!IsPlainPictureName(it.key()))
                return Refuse(*this, "ReplacementTexture", "names a picture that is not a plain file name");
            if (!it->is_array())
                return Refuse(*this, "ReplacementTexture", "holds a picture whose textures are not an array");
            // Built aside and added only once its texture names have all been read, so m_aPictures
            // never receives a half-read picture from here.
            QorEventPicture picture;
            if (!read.Elements("ReplacementTexture", *it, picture.aTextureNames))
                return kFailed;
            picture.sName = it.key();
            m_aPictures.push_back(std::move(picture));
        }
    }

    if (!read.Int("Team", m_iTeam))
        return kFailed;
    // -1 is a random team; any other value indexes the race manager's teams
    if (m_iTeam != -1 && (m_iTeam < 0 || static_cast<uint32_t>(m_iTeam) >= pRaces->GetTeamCount()))
        return Refuse(*this, "Team", "names no team of this game");
    // Tables of key and target, read in order; the loops stop at the first key that fails, with
    // the members before it already written.
    const struct {
        const char* pKey;
        bool* pValue;
    } flags[] = {{"CanChangeTeam", &m_bCanChangeTeam},
                 {"HandBreakDisable", &m_bHandBreakDisable},
                 {"CoDriverDisable", &m_bCoDriverDisable},
                 {"TimeAttack", &m_bTimeAttack}};
    for (const auto& flag : flags)
        if (!read.Bool(flag.pKey, *flag.pValue))
            return kFailed;
    const struct {
        const char* pKey;
        int* pValue;
    } numbers[] = {{"InitialScore", &m_iInitialScore},
                   {"MalusPerSeconde", &m_iMalusPerSeconde},
                   {"JumpDistancePoints", &m_iJumpDistancePoints},
                   {"DriftDistancePoints", &m_iDriftDistancePoints},
                   {"OffRoadDistancePoints", &m_iOffRoadDistancePoints},
                   {"DamagePoints", &m_iDamagePoints}};
    for (const auto& number : numbers)
        if (!read.Int(number.pKey, *number.pValue))
            return kFailed;
    // An unknown leaderboard name still gives 0 and leaves the table the event had,
    // eWeeklyChallenge01 after a Reset.
    return read.Name("LeaderboardTableID", m_eLeaderboardTableID) ? 0 : kFailed;
}

// Assigns rather than appends, so the target needs no Reset for the copied fields; those left out
// keep the target's own values. A freshly made target has no LocalUrlPC, so its GetLocalizedUrl
// returns the copied Url.
void QorEvent::CopyFrom(const QorEvent& source)
{
    m_sUid = source.m_sUid;
    m_iId = source.m_iId;
    m_DateStart = source.m_DateStart;
    m_DateEnd = source.m_DateEnd;
    m_sCountry = source.m_sCountry;
    m_iSS = source.m_iSS;
    m_eWeather = source.m_eWeather;
    m_sImageBig = source.m_sImageBig;
    m_sImageMedium = source.m_sImageMedium;
    m_aTitles = source.m_aTitles;
    m_bLimitedTryPerDay = source.m_bLimitedTryPerDay;
    m_eTimeOfDay = source.m_eTimeOfDay;
    m_iTeam = source.m_iTeam;
    m_bCanChangeTeam = source.m_bCanChangeTeam;
    m_bHandBreakDisable = source.m_bHandBreakDisable;
    m_bCoDriverDisable = source.m_bCoDriverDisable;
    m_bTimeAttack = source.m_bTimeAttack;
    m_iInitialScore = source.m_iInitialScore;
    m_iMalusPerSeconde = source.m_iMalusPerSeconde;
    m_iJumpDistancePoints = source.m_iJumpDistancePoints;
    m_iDriftDistancePoints = source.m_iDriftDistancePoints;
    m_iOffRoadDistancePoints = source.m_iOffRoadDistancePoints;
    m_iDamagePoints = source.m_iDamagePoints;
    m_iServerTimeOffset = source.m_iServerTimeOffset;
    m_bIsEventActive = source.m_bIsEventActive;
    m_aPictures = source.m_aPictures; // with their bytes
    m_sUrl = source.m_sUrl;
    m_eKind = source.m_eKind;
    m_bOfficialTry = source.m_bOfficialTry;
    m_eLeaderboardTableID = source.m_eLeaderboardTableID;
    m_bNoScore = source.m_bNoScore;
}

std::u16string QorEvent::GetLocalizedTitle() const { return Localized(m_aTitles); }

std::u16string QorEvent::GetLocalizedDescription() const { return Localized(m_aDescriptions); }

// Url is used only when the list has no entries at all; a list whose entries are empty texts gives
// an empty result.
std::string QorEvent::GetLocalizedUrl() const { return m_aLocalUrlPC.empty() ? m_sUrl : Localized(m_aLocalUrlPC); }

int64_t QorEvent::GetLocalClock()
{
    return s_iClockForTests != 0 ? s_iClockForTests : static_cast<int64_t>(std::time(nullptr));
}

int64_t QorEvent::GetServerNow() const { return GetLocalClock() - m_iServerTimeOffset; }

// An event whose DateStart is exactly now has started.
bool QorEvent::IsUpcoming() const { return GetServerNow() < MakeUtcTime(m_DateStart); }

// The end second still belongs to the event: it has ended only once the clock is past DateEnd.
bool QorEvent::HasEnded() const { return MakeUtcTime(m_DateEnd) < GetServerNow(); }

QorEvent::TimeRemaining QorEvent::GetTimeRemaining() const
{
    TimeRemaining remaining;
    const int64_t iNow = GetServerNow();
    const time_t now = static_cast<time_t>(iNow);
    std::tm nowDate{};
    // If the clock cannot be broken down into a date, the countdown is all zeros.
    if (!gmtime_r(&now, &nowDate))
        return remaining;
    const int64_t iStart = MakeUtcTime(m_DateStart);
    const int64_t iEnd = MakeUtcTime(m_DateEnd);
    // Starts with the case of a running event, now to DateEnd. The branches below swap the ends so
    // that the earlier instant is always "from", both as a broken-down date and in seconds.
    const std::tm* pFrom = &nowDate;
    const std::tm* pTo = &m_DateEnd;
    int64_t iFrom = iNow;
    int64_t iTo = iEnd;
    if (iNow < iStart) {
        pTo = &m_DateStart;
        iTo = iStart;
    } else if (iEnd < iNow) {
        pFrom = &m_DateEnd;
        pTo = &nowDate;
        iFrom = iEnd;
        iTo = iNow;
    }
    // stored dates may hold any int: the differences are taken in 64 bits
    int64_t iSeconds = static_cast<int64_t>(pTo->tm_sec) - pFrom->tm_sec;
    int64_t iMinutes = static_cast<int64_t>(pTo->tm_min) - pFrom->tm_min;
    int64_t iHours = static_cast<int64_t>(pTo->tm_hour) - pFrom->tm_hour;
    // Subtracts field by field with a borrow. From 22:50:30 to 01:20:10 three dates later: seconds
    // -20 become 40, minutes 20 - 50 - 1 = -31 become 29, hours 1 - 22 - 1 = -22 become 2.
    if (iSeconds < 0) {
        iSeconds += 60;
        --iMinutes;
    }
    if (iMinutes < 0) {
        iMinutes += 60;
        --iHours;
    }
    // This borrow is not taken from a day count, because the days come from the difference in
    // whole seconds: the example above is 2 full days and 2:29:40, so 86400 goes in twice.
    if (iHours < 0)
        iHours += 24;
    const int64_t iDifference = iTo > iFrom ? iTo - iFrom : iFrom - iTo;
    remaining.iDays = Saturate(iDifference / 86400);
    remaining.iHours = Saturate(iHours);
    remaining.iMinutes = Saturate(iMinutes);
    remaining.iSeconds = Saturate(iSeconds);
    return remaining;
}

bool QorEvent::ParseDate(std::string_view sText, std::tm& date)
{
    // the numbers as a "%d" conversion reads them (blanks, a sign, digits), between the
    // literal separators; a number past 32 bits is no number
    static constexpr char kSeparators[6] = {'-', '-', 'T', ':', ':', '\0'};
    int aiValues[6] = {};
    size_t i = 0;
    // One round per number. "2024-3-1T9:5:0" gives 2024, 3, 1, 9, 5, 0; the first '-' after a
    // number is its separator, and a second one would be read as the sign of the next number.
    for (int n = 0; n < 6; ++n) {
        while (i < sText.size() && (sText[i] == ' ' || (sText[i] >= '\t' && sText[i] <= '\r')))
            ++i;
        bool bNegative = false;
        if (i < sText.size() && (sText[i] == '-' || sText[i] == '+'))
            bNegative = sText[i++] == '-';
        const size_t uDigits = i;
        int64_t iValue = 0;
        for (; i < sText.size() && sText[i] >= '0' && sText[i] <= '9'; ++i) {
            iValue = iValue * 10 + (sText[i] - '0');
            // Tested after every digit, so the 64-bit value cannot overflow however long the run
            // of digits is.
            if (iValue > INT32_MAX)
                return false;
        }
        if (i == uDigits)
            return false;
        aiValues[n] = static_cast<int>(bNegative ? -iValue : iValue);
        // The last number has no separator, so whatever follows the seconds is ignored.
        if (kSeparators[n] != '\0') {
            if (i >= sText.size() || sText[i] != kSeparators[n])
                return false;
            ++i;
        }
    }
    date = std::tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 2024-3 is stored as 124 and 2. The year is
    // saturated because a large negative one minus 1900 would not fit in an int.
    date.tm_year = Saturate(static_cast<int64_t>(aiValues[0]) - 1900);
    date.tm_mon = aiValues[1] - 1;
    date.tm_mday = aiValues[2];
    date.tm_hour = aiValues[3];
    date.tm_min = aiValues[4];
    date.tm_sec = aiValues[5];
    date.tm_wday = -1;
    date.tm_yday = -1;
    date.tm_isdst = 0;
    return true;
}

// Only month and year are range-checked; day, hour, minute and second just add up, so 32 January
// counts as 1 February. 2024-3-1T9:5:0 is 19783 days plus 32700 s, which gives 1709283900.
int64_t QorEvent::MakeUtcTime(const std::tm& date)
{
    if (date.tm_mon < 0 || date.tm_mon > 11 || date.tm_year < 70)
        return -1;
    const int64_t iDays = DaysSince1970(static_cast<int64_t>(date.tm_year) + 1900, date.tm_mon, date.tm_mday);
    const int64_t iSeconds = ((iDays * 24 + date.tm_hour) * 60 + date.tm_min) * 60 + date.tm_sec;
    // A small day or time can still fall before 1970, for example day 0 of January 1970, so the
    // sum is tested as well.
    return iSeconds < 0 ? -1 : iSeconds;
}

// The allowed characters leave out slashes, backslashes and colons, and the first may not be a
// dot, so a name can be neither a path nor "..". Dots further in are fine, as in "a.b.png".
bool QorEvent::IsPlainPictureName(std::string_view sName)
{
    if (sName.empty() || sName.size() > kMaxPictureName || sName.front() == '.')
        return false;
    return std::all_of(sName.begin(), sName.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}
