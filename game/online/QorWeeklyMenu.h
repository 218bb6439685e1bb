#pragma once
// The event server's side of the weekly challenge that the race's menus use: the reply
// reader, the request sender and the error prompts.
#include <cstdint>
#include <string>

class HttpRequest;
struct QorEvent;

// Error codes of the event server.
enum QorServerError : int {
    E_NO_ERROR = 0,
    E_EVENT_ALLREADY_DONE = 6,
    E_SERVERTIME_NOT_VALIDE = 9,
};

class QorServerReply {
public:
    static constexpr int kMaxClockDifference = 5 * 60; // s between the server's and our clock

    // Reads "Result", "Date" (seconds since 1970) and "ErrorCode". 0, or 0x10000 (logged)
    // when the text is not a JSON object with a "Result".
    int ParseFromJson(const std::string& sText);
    // "Result" is "Success" and the server's clock is close to ours.
    bool IsSuccess() const;
    // The "ErrorCode"; E_SERVERTIME_NOT_VALIDE when the clocks are too far apart.
    int GetErrorCode() const;

    // Our clock, seconds since 1970 (tests set it; 0 reads the system clock).
    static inline int64_t s_iLocalClockOverride = 0;

private:
    bool IsClockValid() const;
    std::string m_sResult;
    int64_t m_iDate = 0;
    int m_iErrorCode = E_NO_ERROR;
};

class QorWeeklyMenu {
public:
    static constexpr const char* kServerErrorBox = "WeeklyServerError";

    // Sends a POST to the event server with the event's race id, the platform and the
    // user, and stores the request in the slot (a request already there is deleted). Without
    // a transport the request comes back failed with status 0.
    static void SendEventRequest(const std::string& sPath, const char* pPlatform, HttpRequest*& pSlot,
                                 const QorEvent& event);
    // Hides the popups and shows the server-error prompt with the request's HTTP status.
    static void ManageNetworkError(const HttpRequest& request);
    // Shows the server-error prompt for an error code.
    static void ManageServerError(int iErrorCode);

    // The transport of the requests: hands a request to the HTTP worker. Null: no service.
    static inline void (*s_pSend)(HttpRequest& request) = nullptr;
    // The last prompt's code (HTTP status or server error), for the run log and tests.
    static inline int s_iLastError = 0;
};
