#include "services/eventd/EventServer.h"

#include <algorithm>
#include <chrono>

#include <ctime>
#include <filesystem>
#include <utility>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "services/eventd/EventForm.h"
#include "services/eventd/EventPictures.h"
#include "services/common/RequestBody.h"
#include "services/common/ServiceRunner.h"
#include "services/eventd/EventServerImpl.h"

namespace QorEventd {

namespace {

constexpr int kWorkerThreads = 32; // each answers a request the door read whole

// The server's TLS context from its certificate (chain) and key, PEM; null when they cannot be
// used together. TLS 1.2 is the oldest version taken.
SSL_CTX* MakeTlsContext(const std::string& sCertFile, const std::string& sKeyFile)
{
    SSL_CTX* pCtx = SSL_CTX_new(TLS_server_method());
    if (!pCtx)
        return nullptr;
    SSL_CTX_set_options(pCtx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    SSL_CTX_set_min_proto_version(pCtx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(pCtx, sCertFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(pCtx, sKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(pCtx) != 1) {
        SSL_CTX_free(pCtx);
        return nullptr;
    }
    return pCtx;
}

// A path as a log shows it: control characters and non-ASCII bytes escaped, so a request
// cannot forge log lines.
std::string Printable(const std::string& s)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s.substr(0, kMaxPathLength)) {
        if (c < 0x20 || c >= 0x7f) {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else
            out += static_cast<char>(c);
    }
    return out;
}

void SendJson(httplib::Response& res, int iStatus, const Json& body)
{
    res.status = iStatus;
    res.set_content(DumpJson(body), kJsonType);
}

} // namespace

bool ReadCappedBody(const httplib::ContentReader& reader, size_t uCap, std::string& body)
{
    bool bOver = false;
    body.clear();
    const bool bRead = reader([&](const char* pData, size_t uLength) {
        if (body.size() + uLength > uCap)
            bOver = true;
        else if (!bOver)
            body.append(pData, uLength);
        return true;
    });
    // a body the library would not read (over the server's limit, read and dropped) is over too
    if (bOver || !bRead)
        body.clear();
    return !bOver && bRead;
}

void EventServer::Impl::Log(const std::string& sLine) const
{
    if (options.fnLog)
        options.fnLog(sLine);
}

const FixtureEvent* EventServer::Impl::FindEvent(const std::string& sUid) const
{
    const auto it = std::find_if(events.begin(), events.end(), [&](const FixtureEvent& e) { return e.sUid == sUid; });
    return it == events.end() ? nullptr : &*it;
}

Json EventServer::Impl::Served(const FixtureEvent& event, int64_t iNow) const
{
    Json out = event.event;
    out["ServerTime"] = iNow;
    out["IsEventActive"] = event.iStart <= iNow && iNow < event.iEnd;
    return out;
}

void EventServer::Impl::RegisterEventRoutes()
{
    // Per kind, the running or upcoming event of the highest priority; among equals the one
    // that starts first, then the first file.
    http.Get("/9/events/currents", [this](const httplib::Request&, httplib::Response& res) {
        const int64_t iNow = server.Now();
        Json out = Json::object();
        for (const char* pKind : kEventKinds) {
            const FixtureEvent* pBest = nullptr;
            for (const FixtureEvent& event : events) {
                if (event.sKind != pKind || event.iEnd <= iNow)
                    continue;
                if (!pBest || event.iPriority > pBest->iPriority ||
                    (event.iPriority == pBest->iPriority && event.iStart < pBest->iStart))
                    pBest = &event;
            }
            if (pBest)
                out[pKind] = Served(*pBest, iNow);
        }
        // an empty answer is exactly "{}", which the game reads as no event of any kind
        SendJson(res, 200, out);
    });

    // Per kind, its ended events, oldest first; every kind is named, with an empty array when
    // none of it has ended.
    http.Get("/9/events/pastevent", [this](const httplib::Request&, httplib::Response& res) {
        const int64_t iNow = server.Now();
        Json out = Json::object();
        for (const char* pKind : kEventKinds) {
            std::vector<const FixtureEvent*> ended;
            for (const FixtureEvent& event : events)
                if (event.sKind == pKind && event.iEnd <= iNow)
                    ended.push_back(&event);
            std::stable_sort(ended.begin(), ended.end(),
                             [](const FixtureEvent* a, const FixtureEvent* b) { return a->iEnd < b->iEnd; });
            Json list = Json::array();
            for (const FixtureEvent* pEvent : ended)
                list.push_back(Served(*pEvent, iNow));
            out[pKind] = std::move(list);
        }
        SendJson(res, 200, out);
    });

    // the name takes the rest of the path, so "a/b" and "../x" reach the name check and get its 404
    http.Get(R"(/qor5-storage/9/images/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string bytes;
        const char* pType = "";
        std::string sKind;
        const PictureRead read = ReadPicture(options.sPicturesDir, req.matches[1].str(), bytes, pType, sKind);
        if (read != PictureRead::Ok) {
            if (read != PictureRead::NotFound)
                Log(std::string("qor-eventd: picture ") + Printable(req.matches[1].str()) + " refused: " +
                    (read == PictureRead::TooLarge     ? std::string("over its size limit")
                     : read == PictureRead::NotPicture ? std::string("neither PNG nor JPEG")
                                                       : "not a regular file (" + sKind + ")"));
            return SendJson(res, 404, {{"error", "not_found"}});
        }
        res.status = req.ranges.empty() ? 200 : 206; // one range at most reaches here
        res.set_content(std::move(bytes), pType);
    });
}

EventServer::EventServer(EventServerOptions options) : m_options(std::move(options)) {}

EventServer::~EventServer() { Stop(); }

int64_t EventServer::Now() const
{
    const int64_t iClock = m_options.fnClock ? m_options.fnClock()
                                             : std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count();
    return iClock + m_options.iClockOffset;
}

// A certificate that has expired, or will within a week, is warned of at start: the games
// refuse an expired one, and say so, but the operator should hear of it first.
static void WarnOfCertificateEnd(X509* pCert, int64_t iNow, const std::function<void(const std::string&)>& fnLog)
{
    if (!pCert || !fnLog)
        return;
    const ASN1_TIME* pEnd = X509_get0_notAfter(pCert);
    ASN1_TIME* pNow = ASN1_TIME_set(nullptr, static_cast<time_t>(iNow));
    int iDays = 0, iSeconds = 0;
    const bool bDiff = pEnd && pNow && ASN1_TIME_diff(&iDays, &iSeconds, pNow, pEnd) == 1;
    ASN1_TIME_free(pNow);
    if (!bDiff)
        return;
    std::tm end{};
    const std::string sEnd = ASN1_TIME_to_tm(pEnd, &end) == 1
                                 ? FormatDate(static_cast<int64_t>(timegm(&end)))
                                 : std::string("an unreadable date");
    if (iDays < 0 || (iDays == 0 && iSeconds <= 0))
        fnLog("qor-eventd: warning: the certificate expired on " + sEnd + " UTC; games refuse it until it is renewed");
    else if (iDays < 7)
        fnLog("qor-eventd: warning: the certificate expires on " + sEnd + " UTC, in " + std::to_string(iDays) +
              " day(s); renew it before games refuse it");
}

bool EventServer::Start()
{
    if (m_pImpl)
        return true;
    if (m_options.iPort < 0 || m_options.iPort > 65535) {
        m_sLastError = "bad options: the port is 0..65535";
        return false;
    }
    if (!IsPlatformUrl(m_options.sPlatformUrl)) {
        m_sLastError = "bad options: the platform service is http://HOST:PORT";
        return false;
    }
    // No key is built in: a server without both keys never starts (it would have to use a
    // known one). The message names the setting, never a value.
    if (m_options.sEventBodyKey.size() != kBodyKeyLength || m_options.sAnalyticsKey.empty()) {
        m_sLastError = std::string("no ") +
                       (m_options.sEventBodyKey.size() != kBodyKeyLength
                            ? "event body key (\"event_body_key\": 15 letters and digits)"
                            : "analytics key (\"analytics_key\")") +
                       " is set: give both keys with --settings FILE (docs/event-server.md)";
        return false;
    }
    auto pImpl = std::make_unique<Impl>(*this, m_options);
    auto& http = pImpl->http;
    pImpl->tls.reset(MakeTlsContext(m_options.sCertFile, m_options.sKeyFile));
    if (!pImpl->tls) {
        m_sLastError = "cannot use the certificate " + m_options.sCertFile + " with the key " + m_options.sKeyFile;
        return false;
    }
    WarnOfCertificateEnd(SSL_CTX_get0_certificate(pImpl->tls.get()), Now(), pImpl->options.fnLog);
    if (!pImpl->store.Open(m_options.sDbPath, m_sLastError))
        return false;
    // a folder named but unreadable is an operator's mistake, not a server without events
    for (const auto& [pWhat, pDir] : {std::pair{"events", &m_options.sEventsDir}, std::pair{"pictures", &m_options.sPicturesDir}}) {
        std::error_code ec;
        if (!pDir->empty() && (std::filesystem::directory_iterator(*pDir, ec), ec)) {
            m_sLastError = std::string("cannot read the ") + pWhat + " folder " + *pDir + ": " + ec.message();
            return false;
        }
    }
    if (!m_options.sEventsDir.empty())
        pImpl->events = LoadFixtureEvents(m_options.sEventsDir, Now(), m_options.fnLog);

    http.set_payload_max_length(kMaxRequestBody);
    Impl* p = pImpl.get();
    // One request per connection, its answer saying "Connection: close": the door reads one
    // request, so a second one sent before the first's answer (pipelined) would be lost
    // without a word. The client sends it again on a new connection.
    QorServices::DoorOptions door;
    door.sName = "qor-eventd";
    door.fnLog = m_options.fnLog;
    door.uMaxBody = kMaxRequestBody;
    door.uMaxDrainedBody = QorServices::kMaxDrainedBody;
    door.iWorkers = kWorkerThreads;
    door.pTls = pImpl->tls.get();
    pImpl->door = std::make_unique<QorServices::FrontDoor>(door);
    // A body no route would take is refused from its headers, before a byte of it is read (the
    // library would read or decode it whole first); the connection closes after the answer.
    // A plain body of a stated length is read within the library's limit and each route keeps
    // its own part of it; one over the limit is read and dropped, then answered 413.
    auto refuseBody = [p](const httplib::Request& req, httplib::Response& res) {
        int iStatus = 0;
        std::string sWhy;
        if (!QorServices::RefuseBody(req, QorServices::kMaxDrainedBody, iStatus, sWhy))
            return false;
        p->Log("qor-eventd: " + req.method + " " + Printable(req.path) + " refused: " + sWhy);
        SendJson(res, iStatus, {{"error", iStatus == 411   ? "length_required"
                                          : iStatus == 413 ? "too_large"
                                          : iStatus == 415 ? "unsupported_encoding"
                                                           : "bad_request"}});
        return true;
    };
    http.set_pre_routing_handler([p, refuseBody](const httplib::Request& req, httplib::Response& res) {
        if (std::string sWhy; QorServices::RefuseManyRanges(req, res, sWhy)) {
            p->Log("qor-eventd: " + Printable(req.path) + " refused: " + sWhy);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path.size() > kMaxPathLength) {
            SendJson(res, 400, {{"error", "path too long"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        if (refuseBody(req, res))
            return httplib::Server::HandlerResponse::Handled;
        if (p->options.bMaintenance && req.path.rfind("/9/", 0) == 0) {
            SendJson(res, 503, {{"error", "maintenance"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for "100 Continue" before sending its body hears the refusal instead.
    http.set_expect_100_continue_handler([refuseBody](const httplib::Request& req, httplib::Response& res) {
        return refuseBody(req, res) ? res.status : 100;
    });
    // httplib's own refusals (no route, a body over the read limit) as JSON too
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty() || res.status == 416)
            return httplib::Server::HandlerResponse::Unhandled;
        SendJson(res, res.status, {{"error", res.status == 404 ? "not_found" : res.status == 413 ? "too_large" : "refused"}});
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_logger([p](const httplib::Request& req, const httplib::Response& res) {
        p->Log(req.method + " " + Printable(req.path) + " " + std::to_string(res.status));
    });
    pImpl->RegisterEventRoutes();
    pImpl->RegisterTryRoutes();

    std::string sWhy;
    const int iPort = QorServices::BindAndServe(http, *pImpl->door, m_options.sBind, m_options.iPort, sWhy);
    if (iPort <= 0) {
        m_sLastError = "cannot listen on " + m_options.sBind + ":" + std::to_string(m_options.iPort) + ": " + sWhy;
        return false;
    }
    m_iPort = iPort;
    m_pImpl = std::move(pImpl);
    return true;
}

void EventServer::Stop()
{
    if (!m_pImpl)
        return;
    m_pImpl->door->Stop();
    m_pImpl.reset();
}

std::string EventServer::GetBaseUrl() const { return "https://" + m_options.sBind + ":" + std::to_string(m_iPort); }

} // namespace QorEventd
