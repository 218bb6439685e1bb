/*
 * Decides which replies of the event server are worth reading and turns them into what the home
 * menu's event tiles need. The functions keep no state. IsUsable and IsPicture judge a finished
 * request from its error flag, status and content type; Read then parses a body into a list
 * ordered by priority, and AssignSlots maps positions in that list to slots. GetCommand gives the
 * action text of one event; for a Twitch event it depends on GetOpenableLink, which passes only
 * addresses that IsWebLink accepts.
 */
#include "game/menu/frontend/QorMainMenuEventReply.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/core/Log.h"

namespace {

std::string Lower(std::string_view sText)
{
    std::string sLower(sText);
    // std::tolower is undefined for negative values other than EOF, so each byte goes through
    // unsigned char first.
    std::transform(sLower.begin(), sLower.end(), sLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return sLower;
}

bool Contains(const std::string& sText, const char* pPart) { return sText.find(pPart) != std::string::npos; }

} // namespace

bool QorMainMenuEventReply::IsUsable(bool bError, int iStatus, const std::string& sContentType, std::string_view sBody)
{
    const std::string sType = Lower(sContentType);
    const bool bSupported = Contains(sType, "application/json") || Contains(sType, "application/octet-stream") ||
                            Contains(sType, "text/html") || Contains(sType, "text/plain");
    // The charset must be named: "Application/JSON; Charset=UTF-8" passes, while a bare
    // "application/json" is refused even with status 200.
    return !bError && iStatus == 200 && bSupported && Contains(sType, "utf-8") && !sBody.empty();
}

bool QorMainMenuEventReply::IsPicture(bool bError, int iStatus, const std::string& sContentType)
{
    const std::string sType = Lower(sContentType);
    return !bError && iStatus == 200 && (Contains(sType, "image/png") || Contains(sType, "image/jpeg"));
}

void QorMainMenuEventReply::Read(std::string_view sBody, std::vector<QorEvent>& aList)
{
    aList.clear();
    std::map<int, QorEvent> byPriority; // ascending priority, one event each
    for (int eKind : {QorOnlineEventType::DLC, QorOnlineEventType::Special, QorOnlineEventType::Weekly,
                      QorOnlineEventType::Twitch}) {
        // A fresh event for each kind, so nothing from a failed parse carries over to the next.
        QorEvent event;
        if (event.ParseFromReply(eKind, sBody) == 0 && event.m_iId != QorEvent::kNoEvent)
            byPriority[event.m_iEventPriority] = std::move(event);
    }
    for (auto& entry : byPriority)
        aList.push_back(std::move(entry.second));
}

std::vector<int> QorMainMenuEventReply::AssignSlots(size_t uCount, bool bHasSlot8, bool bHasSlot12, bool bHasSlot13)
{
    std::vector<int> aSlots;
    for (size_t n = 0; n < std::min(uCount, kMaxShown); ++n) {
        // A missing slot 12 or 13 falls back to slot 8, so events can share it: three events on a
        // page with only slots 8 and 12 give 8, 12, 8. Five events still give three entries.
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

std::string QorMainMenuEventReply::GetOpenableLink(const QorEvent& event)
{
    if (event.m_eKind != QorOnlineEventType::Twitch)
        return std::string();
    std::string sLink = event.GetLocalizedUrl();
    // An empty address is no mistake and passes without a warning.
    if (!sLink.empty() && !IsWebLink(sLink)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorMainMenuEventReply::GetOpenableLink",
                   "Event %s: its address is not an https address; its tile opens nothing", event.m_sUid.c_str());
        sLink.clear();
    }
    return sLink;
}

std::string QorMainMenuEventReply::GetCommand(const QorEvent& event)
{
    switch (static_cast<int>(event.m_eKind)) {
    case QorOnlineEventType::Weekly:
        return "QorMainMenu3d.OpenWeeklyMenu();";
    case QorOnlineEventType::Special:
        return "QorMainMenu3d.OpenSpecialMenu();";
    case QorOnlineEventType::DLC:
        return "QorMainMenu3d.OpenDLCMenu();";
    case QorOnlineEventType::Twitch:
        // the address is a checked https link without quotes or backslashes, passed as a
        // literal argument of the published function (the action is never run as Lua)
        return GetOpenableLink(event).empty() ? std::string()
                                               : "QorMainMenu3d.OpenTwitchLink(\"" + GetOpenableLink(event) + "\");";
    default:
        return std::string();
    }
}

bool QorMainMenuEventReply::IsWebLink(std::string_view sLink)
{
    constexpr size_t kHost = 8; // "https://"
    if (sLink.size() > kMaxLink || sLink.size() <= kHost || Lower(sLink.substr(0, kHost)) != "https://")
        return false;
    if (sLink[kHost] == '/' || sLink[kHost] == '.')
        return false; // no host
    // Works on bytes: 0x7F and above shuts out DEL and all non-ASCII UTF-8. A quote or backslash
    // would break the string literal that GetCommand builds around the address.
    return std::none_of(sLink.begin(), sLink.end(), [](unsigned char c) {
        return c <= ' ' || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`';
    });
}
