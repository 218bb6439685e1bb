/*
 * Turns the JSON body of an event reply into a list of events ordered by priority, and answers
 * what a caller asks about a reply or an event. Read parses the body and hands its root to
 * ReadEvent once per kind. ReadEvent fills a local event, clears picture names and links that fail
 * IsPlainPictureName or IsWebLink, and passes the event on only when its required keys are there.
 * IsUsable and IsPicture judge a finished request, AssignSlots works from a bare count, and
 * GetCommand maps a kind to Lua text. Nothing is kept between calls.
 */
#include "game/menu/QorMainMenuEventReply.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"

using Brenmor::Core::JsonParser;
using Brenmor::Core::JsonValue;

namespace {

constexpr int kFailed = 0x10000;

std::string Lower(std::string sText)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes from 0x80 become where char is signed.
    std::transform(sText.begin(), sText.end(), sText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return sText;
}

// A text by language from an object { "english": "...", ... }: the language's, else the
// first string given (in the reply's key order), else empty.
bool ReadLocalized(const JsonValue* pEvent, const char* pKey, const std::string& sLanguage, std::string* pUtf8,
                   std::u16string* pWide)
{
    const JsonValue* pTexts = nullptr;
    if (!JsonParser::KeyValueAsObject(pEvent, pKey, pTexts))
        return false;
    const JsonValue* pChosen = nullptr;
    // Only a string counts: a language whose value is a number or null falls through to the search
    // below, as if it were missing.
    if (auto it = pTexts->find(sLanguage); it != pTexts->end() && it->is_string())
        pChosen = &*it;
    for (auto it = pTexts->begin(); !pChosen && it != pTexts->end(); ++it)
        if (it->is_string())
            pChosen = &*it;
    if (!pChosen)
        return false;
    // Only one target is filled: when pUtf8 is given, pWide is not written.
    if (pUtf8)
        return JsonParser::JsonValueToString(*pChosen, *pUtf8);
    return pWide && JsonParser::JsonValueToString16(*pChosen, *pWide);
}

bool ReadEvent(const JsonValue* pRoot, int eKind, const std::string& sLanguage, QorMainMenuEventReply::Event& event)
{
    const char* pKind = QorMainMenuEventReply::GetKindName(eKind);
    const JsonValue* pEvent = nullptr;
    if (!JsonParser::KeyValueAsObject(pRoot, pKind, pEvent))
        return false; // absent
    // The fields go into a local event, so the caller's event stays untouched on every false
    // return.
    QorMainMenuEventReply::Event read;
    read.eKind = eKind;
    // An "Id" of 0 or below rejects the whole event, while the priority may be any int, negative
    // too, since it only orders the list.
    if (!JsonParser::KeyValueAsInt(pEvent, "Id", read.iId) || read.iId <= 0 ||
        !JsonParser::KeyValueAsInt(pEvent, "EventPriority", read.iPriority)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorMainMenuEventReply::Read",
                   "The %s event needs an \"Id\" above 0 and an \"EventPriority\"; it is not shown", pKind);
        return false;
    }
    // Pairs each key with the member it fills, so both pictures pass the same check. An empty name
    // is let through without a warning; "../a.png" is cleared with one.
    for (auto [pKey, pName] : {std::pair{"ImageBig", &read.sImageBig}, std::pair{"ImageMedium", &read.sImageMedium}}) {
        if (JsonParser::KeyValueAsString(pEvent, pKey, *pName) && !pName->empty() &&
            !QorMainMenuEventReply::IsPlainPictureName(*pName)) {
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorMainMenuEventReply::Read",
                       "The %s event's \"%s\" is not a plain picture name; the placeholder stays", pKind, pKey);
            pName->clear();
        }
    }
    // The results of these reads are ignored because the keys are optional: a missing one does not
    // reject the event.
    JsonParser::KeyValueAsString(pEvent, "Country", read.sCountry);
    JsonParser::KeyValueAsInt64(pEvent, "DateStart", read.iDateStart);
    JsonParser::KeyValueAsInt64(pEvent, "DateEnd", read.iDateEnd);
    ReadLocalized(pEvent, "Title", sLanguage, nullptr, &read.sTitle);
    ReadLocalized(pEvent, "Description", sLanguage, nullptr, &read.sDescription);
    // Other kinds ignore a "Link" even when it is valid. An empty Twitch link fails IsWebLink too,
    // so it is logged like a bad one.
    if (eKind == QorMainMenuEventReply::KIND_TWITCH && ReadLocalized(pEvent, "Link", sLanguage, &read.sLink, nullptr) &&
        !QorMainMenuEventReply::IsWebLink(read.sLink)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorMainMenuEventReply::Read",
                   "The %s event's \"Link\" is not an http(s) address; its tile opens nothing", pKind);
        read.sLink.clear();
    }
    event = std::move(read);
    return true;
}

} // namespace

const char* QorMainMenuEventReply::GetKindName(int eKind)
{
    // eKind is the index, so the names must stay in the order of the Kind values.
    static const char* const kNames[KIND_COUNT] = {"Weekly", "Special", "DLC", "Twitch"};
    return eKind >= 0 && eKind < KIND_COUNT ? kNames[eKind] : "";
}

bool QorMainMenuEventReply::IsUsable(bool bError, int iStatus, const std::string& sContentType, const std::string& sBody)
{
    const std::string sType = Lower(sContentType);
    // Substring tests on the lowered text let parameters and any letter case through:
    // "Application/JSON; charset=UTF-8" passes, but "application/json" without a charset does not.
    const bool bJson = sType.find("application/json") != std::string::npos;
    return !bError && iStatus == 200 && bJson && sType.find("utf-8") != std::string::npos && !sBody.empty();
}

bool QorMainMenuEventReply::IsPicture(bool bError, int iStatus, const std::string& sContentType)
{
    const std::string sType = Lower(sContentType);
    return !bError && iStatus == 200 &&
           (sType.find("image/png") != std::string::npos || sType.find("image/jpeg") != std::string::npos);
}

int QorMainMenuEventReply::Read(const std::string& sBody, const std::string& sLanguage, std::vector<Event>& aList)
{
    // Cleared before the checks, so a failed read also empties a list filled earlier.
    aList.clear();
    // Tested before parsing, so an overlong body costs no parse; exactly 262144 bytes is still
    // accepted.
    if (sBody.size() > kMaxBody) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMainMenuEventReply::Read",
                   "The events reply is longer than %zu bytes; no event is shown", kMaxBody);
        return kFailed;
    }
    JsonParser parser;
    if (parser.ReadFromString(sBody) != 0 || !parser.GetRootObject()->is_object()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorMainMenuEventReply::Read",
                   "The events reply is not a JSON object; no event is shown");
        return kFailed;
    }
    std::map<int, Event> byPriority; // ascending priority, one event each
    // The order settles ties, as a later kind overwrites an earlier one: DLC 1, Weekly 1 and
    // Twitch 2 give Weekly, Twitch.
    for (int eKind : {KIND_DLC, KIND_SPECIAL, KIND_WEEKLY, KIND_TWITCH}) {
        Event event;
        if (ReadEvent(parser.GetRootObject(), eKind, sLanguage, event))
            byPriority[event.iPriority] = std::move(event);
    }
    for (auto& entry : byPriority)
        aList.push_back(std::move(entry.second));
    return 0;
}

std::vector<int> QorMainMenuEventReply::AssignSlots(size_t uCount, bool bHasSlot8, bool bHasSlot12, bool bHasSlot13)
{
    std::vector<int> aSlots;
    for (size_t n = 0; n < std::min(uCount, kMaxShown); ++n) {
        // Slot 8 is the fallback for every position, so it can repeat: three events on a page with
        // slots 8 and 12 but no 13 give 8, 12, 8.
        if (n == 2 && bHasSlot13)
            aSlots.push_back(13);
        else if (n == 1 && bHasSlot12)
            aSlots.push_back(12);
        else if (bHasSlot8)
            aSlots.push_back(8);
        else
            aSlots.push_back(-1);
    }
    return aSlots;
}

std::string QorMainMenuEventReply::GetCommand(const Event& event)
{
    switch (event.eKind) {
    case KIND_WEEKLY:
        return "QorMainMenu3d.OpenWeeklyMenu();";
    case KIND_SPECIAL:
        return "QorMainMenu3d.OpenSpecialMenu();";
    case KIND_DLC:
        return "QorMainMenu3d.OpenDLCMenu();";
    case KIND_TWITCH:
        // the address reaches Lua as a value published beside the function, never as code
        return event.sLink.empty() ? std::string() : "QorMainMenu3d.OpenTwitchLink(QorMainMenu3d.TwitchLink);";
    default:
        return std::string();
    }
}

bool QorMainMenuEventReply::IsPlainPictureName(const std::string& sName)
{
    // The empty test must come first, since front() needs at least one character.
    if (sName.empty() || sName.size() > kMaxPictureName || sName.front() == '.' ||
        sName.find("..") != std::string::npos)
        return false;
    return std::all_of(sName.begin(), sName.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.';
    });
}

bool QorMainMenuEventReply::IsWebLink(const std::string& sLink)
{
    if (sLink.size() > kMaxLink)
        return false;
    const std::string sLower = Lower(sLink);
    size_t uHost = 0;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (sLower.rfind("https://", 0) == 0)
        uHost = 8;
    else if (sLower.rfind("http://", 0) == 0)
        uHost = 7;
    else
        return false;
    if (uHost >= sLink.size() || sLink[uHost] == '/' || sLink[uHost] == '.')
        return false; // no host
    // As unsigned char, bytes from 0x80 up compare above 0x7F and are refused, so a link must be
    // pure ASCII.
    return std::none_of(sLink.begin(), sLink.end(), [](unsigned char c) {
        return c <= ' ' || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`';
    });
}
