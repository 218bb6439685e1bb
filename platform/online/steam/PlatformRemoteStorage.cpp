/*
 * Maps file operations onto blocking HTTP calls made through the session's client. The file
 * methods pass CheckName before FilePath builds the request path from the name. A 401 is reported
 * to the session first, and then CheckAnswer decides whether the method goes on.
 */
#include "platform/online/steam/PlatformRemoteStorage.h"

#include <cstring>

#include "platform/core/Log.h"
#include "platform/online/steam/PlatformReplies.h"
#include "platform/online/steam/PlatformSession.h"

namespace Brenmor::Platform {

bool PlatformRemoteStorage::IsCloudEnabledForApp() { return m_session.IsSignedIn(); }

bool PlatformRemoteStorage::IsCloudEnabledForAccount() { return m_session.IsSignedIn(); }

// Being signed out fails quietly, while a bad name is logged.
bool PlatformRemoteStorage::CheckName(const char* pchFile) const
{
    if (!m_session.IsSignedIn())
        return false;
    // the name becomes part of the request's path: only the service's file names go
    if (!pchFile || !IsValidFileName(pchFile)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: invalid remote file name \"%s\"", pchFile ? pchFile : "(null)");
        return false;
    }
    return true;
}

// Appends the name as it stands, with no escaping or null check, so callers must run CheckName
// first.
std::string PlatformRemoteStorage::FilePath(const char* pchFile) const
{
    return "/v1/users/" + std::to_string(m_session.GetUserId()) + "/files/" + pchFile;
}

bool PlatformRemoteStorage::GetQuota(uint64_t* pnTotalBytes, uint64_t* puAvailableBytes)
{
    if (!m_session.IsSignedIn() || !pnTotalBytes || !puAvailableBytes)
        return false;
    const HttpAnswer answer =
        m_session.GetClient().Call({"GET", "/v1/users/" + std::to_string(m_session.GetUserId()) + "/quota"});
    if (answer.iStatus == 401)
        m_session.OnUnauthorized();
    QuotaReply reply;
    std::string sError;
    if (!CheckAnswer(answer, "quota request"))
        return false;
    // The caller's two values are written only after the reply has parsed, so a failure leaves
    // them untouched.
    if (!ParseQuotaReply(answer.sBody, reply, sError)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: bad quota reply: %s", sError.c_str());
        return false;
    }
    *pnTotalBytes = reply.uTotal;
    *puAvailableBytes = reply.uAvailable;
    return true;
}

bool PlatformRemoteStorage::FileExists(const char* pchFile)
{
    if (!CheckName(pchFile))
        return false;
    HttpCall call{"GET", FilePath(pchFile)};
    // The look-up is a GET of the file itself, so the reply limit has to admit the largest file
    // FileWrite accepts.
    call.uMaxReplyBytes = kMaxFileBytes;
    const HttpAnswer answer = m_session.GetClient().Call(call);
    if (answer.iStatus == 404)
        return false; // no such file: not a failure
    if (answer.iStatus == 401)
        m_session.OnUnauthorized();
    return CheckAnswer(answer, "remote file look-up");
}

int32_t PlatformRemoteStorage::FileRead(const char* pchFile, void* pvData, int32_t cubDataToRead)
{
    // Sizes of zero or less stop here, which keeps the cast to size_t below from wrapping. A
    // result of 0 can mean a refused call, an absent file, a failed request or an empty file.
    if (!CheckName(pchFile) || !pvData || cubDataToRead <= 0)
        return 0;
    HttpCall call{"GET", FilePath(pchFile)};
    call.uMaxReplyBytes = kMaxFileBytes;
    const HttpAnswer answer = m_session.GetClient().Call(call);
    if (answer.iStatus == 404)
        return 0;
    if (answer.iStatus == 401)
        m_session.OnUnauthorized();
    if (!CheckAnswer(answer, "remote file read"))
        return 0;
    // A 100-byte file read into a 64-byte buffer copies 64 bytes and returns 64; the rest is
    // dropped without a log line, and no terminator is added.
    const size_t uCopy = std::min(answer.sBody.size(), static_cast<size_t>(cubDataToRead));
    std::memcpy(pvData, answer.sBody.data(), uCopy);
    return static_cast<int32_t>(uCopy);
}

bool PlatformRemoteStorage::FileWrite(const char* pchFile, const void* pvData, int32_t cubData)
{
    if (!CheckName(pchFile))
        return false;
    // Null data is accepted only with a size of 0, which writes an empty file.
    if (cubData < 0 || static_cast<size_t>(cubData) > kMaxFileBytes || (!pvData && cubData > 0)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service: remote file \"%s\" of %d bytes is refused (at most %zu)",
                pchFile, cubData, kMaxFileBytes);
        return false;
    }
    HttpCall call{"PUT", FilePath(pchFile)};
    // Skipped for size 0, so a null pointer never reaches assign; the PUT still goes out with an
    // empty body.
    if (cubData > 0)
        call.sBody.assign(static_cast<const char*>(pvData), static_cast<size_t>(cubData));
    call.sContentType = "application/octet-stream";
    const HttpAnswer answer = m_session.GetClient().Call(call);
    if (answer.iStatus == 401)
        m_session.OnUnauthorized();
    if (!CheckAnswer(answer, "remote file write"))
        return false;
    return true;
}

} // namespace Brenmor::Platform
