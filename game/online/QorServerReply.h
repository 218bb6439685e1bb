#pragma once
// The event server's answer to a try request (CanPlayerTry, SetPlayerTry, SetPlayerTryEnd):
// "Result", the server's "Date" and an "ErrorCode". Every answer is judged against the
// platform's clock: five minutes or more apart, nothing the server says is trusted.
#include <cstdint>
#include <string>
#include <string_view>

class QorServerReply {
public:
    static constexpr int kFailed = 0x10000;
    static constexpr size_t kMaxReplyBytes = 256 * 1024;

    // Reads the answer text: "Result" (string) and "Date" (integer, s since 1970) must be
    // there, then "ErrorCode" (integer). 0, the JSON reader's code, or kFailed (logged) for
    // a missing key or a text over kMaxReplyBytes. ClockDifference is the platform's server
    // time minus "Date", set as soon as "Date" is read.
    int ParseFromJson(std::string_view sText);
    // "Result" is "Success" and the clocks differ by less than 300 s.
    bool IsSuccess() const;
    // The "ErrorCode" (a QorServerError value); E_SERVERTIME_NOT_VALIDE when the clocks differ
    // by 300 s or more, whatever the server sent.
    int GetError() const;

    const std::string& GetResult() const { return m_sResult; }
    int GetClockDifference() const { return m_iClockDifference; }
    int GetErrorCode() const { return m_iErrorCode; }

private:
    bool AreClocksClose() const;

    std::string m_sResult;
    int32_t m_iClockDifference = 0; // s, platform server time minus "Date"
    int32_t m_iErrorCode = 0;       // QorServerError value
};
