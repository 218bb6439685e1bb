/*
 * Reads the event server's JSON reply and decides whether it counts as a success. ParseFromJson
 * has to run first: it stores the result text, the error code and the gap between the two clocks,
 * and IsSuccess and GetError work from those members alone. Both pass through AreClocksClose, so a
 * clock gap that is too wide overrides whatever the reply said.
 */
#include "game/online/QorServerReply.h"

#include <algorithm>
#include <climits>

#include "game/enums/QorOnlineEnums.h"
#include "game/online/QorOnlineServices.h"
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"

using Brenmor::Core::JsonParser;

namespace {
constexpr const char* kFunction = "QorServerReply::ParseFromJson";
constexpr int kMaxClockMinutes = 5;
} // namespace

int QorServerReply::ParseFromJson(std::string_view sText)
{
    if (sText.size() > kMaxReplyBytes) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "The server reply is %zu bytes, more than %zu", sText.size(),
                   kMaxReplyBytes);
        return kFailed;
    }
    JsonParser parser;
    if (const int iError = parser.ReadFromString(sText))
        return iError;
    const Brenmor::Core::JsonValue* pRoot = parser.GetRootObject();
    int64_t iDate = 0;
    std::string sResult;
    if (!JsonParser::KeyValueAsString(pRoot, "Result", sResult) || !JsonParser::KeyValueAsInt64(pRoot, "Date", iDate)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "The server reply has no \"Result\" or no \"Date\"");
        return kFailed;
    }
    m_sResult.clear(); // kept only from a whole answer: half an answer is no success
    const int64_t iDifference = QorOnline::GetPlatformServerTime() - iDate;
    // Saturates instead of wrapping: a wildly wrong "Date" could otherwise be cut down to a small
    // 32-bit gap and pass as close.
    m_iClockDifference = static_cast<int32_t>(std::clamp<int64_t>(iDifference, INT32_MIN, INT32_MAX));
    int iError = 0;
    if (!JsonParser::KeyValueAsInt(pRoot, "ErrorCode", iError)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction, "The server reply has no \"ErrorCode\"");
        return kFailed;
    }
    m_iErrorCode = iError;
    m_sResult = sResult.substr(0, 64); // only "Success" means anything
    return 0;
}

bool QorServerReply::AreClocksClose() const
{
    // Widened before the sign change, because INT32_MIN has no positive 32-bit counterpart.
    const int64_t iAbsolute = m_iClockDifference < 0 ? -static_cast<int64_t>(m_iClockDifference) : m_iClockDifference;
    // Whole minutes, rounded down: 299 s gives 4 and passes, 300 s gives 5 and fails.
    return iAbsolute / 60 < kMaxClockMinutes;
}

bool QorServerReply::IsSuccess() const { return m_sResult == "Success" && AreClocksClose(); }

int QorServerReply::GetError() const
{
    return AreClocksClose() ? m_iErrorCode : static_cast<int>(QorServerError::E_SERVERTIME_NOT_VALIDE);
}
