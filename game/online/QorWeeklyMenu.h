#pragma once
// The weekly-challenge menu's side of the event server that the race and the end-of-stage
// menu use now: sending a try request and the two error prompts.
#include <string>

class HttpRequest;
struct QorEvent;

class QorWeeklyMenu {
public:
    static constexpr const char* kServerErrorBox = "WeeklyServerError";

    // POSTs a try request for the event to the event server's endpoint ("/events/CanPlayerTry",
    // "/events/SetPlayerTry", "/events/SetPlayerTryEnd"), scrambled, with the form parameters
    // race (the event's Uid), token (the platform ticket), platform, Score (when pScore) and
    // user (the platform user id). The caller owns the request and polls it; without an event
    // service it comes back failed at once.
    static HttpRequest* SendEventRequest(const char16_t* pEndpoint, const QorEvent& event, const int* pScore = nullptr);
    // The form body of such a request (what SendEventRequest sends before scrambling).
    static std::string MakeEventForm(const QorEvent& event, const int* pScore);

    // Hides the popups and shows the server-error prompt with the HTTP status plus 10 (so a
    // request that failed before any answer shows 10).
    static void ManageNetworkError(const HttpRequest& request);
    // Hides the popups and shows the server-error prompt for a QorServerError value.
    static void ManageServerError(int iErrorCode);

    // The number the last prompt showed (HTTP status + 10, or the server error), for the run
    // log and tests.
    static inline int s_iLastError = 0;
};
