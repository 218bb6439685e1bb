#include "platform/online/steam/PlatformClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <httplib.h>

#include "platform/core/Log.h"
#include "platform/core/Thread.h"
#include "platform/online/steam/PlatformReplies.h"

namespace Brenmor::Platform {

struct SyncSlot {
    std::promise<HttpAnswer> promise;
};

namespace {

// time_t seconds and microseconds of a time-out, at least a millisecond
std::pair<time_t, time_t> SplitSeconds(float fSeconds)
{
    const double d = std::isfinite(fSeconds) && fSeconds > 0.001f ? fSeconds : 0.001;
    const double dWhole = std::floor(d);
    return {static_cast<time_t>(dWhole), static_cast<time_t>((d - dWhole) * 1e6)};
}

} // namespace

PlatformClient::PlatformClient(std::string sBaseUrl, float fTimeout)
    : m_sBaseUrl(std::move(sBaseUrl)),
      m_fTimeout(std::isfinite(fTimeout) && fTimeout > 0.f ? std::min(fTimeout, 600.f) : 5.f)
{
}

PlatformClient::~PlatformClient() { Stop(); }

bool PlatformClient::IsUsableUrl(const std::string& sUrl)
{
    static const std::string kScheme = "http://";
    if (sUrl.size() <= kScheme.size() || sUrl.size() > 256 || sUrl.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    std::string sRest = sUrl.substr(kScheme.size());
    if (!sRest.empty() && sRest.back() == '/')
        sRest.pop_back();
    const size_t uColon = sRest.find(':');
    const std::string sHost = sRest.substr(0, uColon);
    if (sHost.empty())
        return false;
    for (char c : sHost)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    if (uColon == std::string::npos)
        return true;
    const std::string sPort = sRest.substr(uColon + 1);
    if (sPort.empty() || sPort.size() > 5)
        return false;
    for (char c : sPort)
        if (c < '0' || c > '9')
            return false;
    const int iPort = std::stoi(sPort);
    return iPort >= 1 && iPort <= 65535;
}

bool PlatformClient::Start()
{
    if (IsRunning())
        return true;
    if (!IsUsableUrl(m_sBaseUrl)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service address \"%s\" is not a plain http://host:port address",
                m_sBaseUrl.c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = false;
    }
    m_thread = std::thread([this] { WorkerLoop(); });
    return true;
}

void PlatformClient::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        if (m_pLiveClient)
            m_pLiveClient->stop(); // a request on the wire ends now instead of at its time-out
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Job& job : m_jobs)
        if (job.pSync)
            job.pSync->promise.set_value(HttpAnswer{});
    m_jobs.clear();
    m_done.clear();
    m_uInFlight = 0;
}

void PlatformClient::SetTicket(const std::string& sTicket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sTicket = sTicket;
}

void PlatformClient::Post(HttpCall call, Completion fnDone)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop || !m_thread.joinable()) {
            // no worker: the answer is "none", handed out like any other
            m_done.emplace_back(std::move(fnDone), HttpAnswer{});
            return;
        }
        m_jobs.push_back(Job{std::move(call), std::move(fnDone), nullptr});
    }
    m_wake.notify_one();
}

namespace {
constexpr size_t kMaxWaitedAhead = 4;
} // namespace

HttpAnswer PlatformClient::Call(HttpCall call) { return CallAt(std::move(call), false); }

HttpAnswer PlatformClient::CallAfterQueued(HttpCall call) { return CallAt(std::move(call), true); }

HttpAnswer PlatformClient::CallAt(HttpCall call, bool bAfterQueued)
{
    auto pSync = std::make_shared<SyncSlot>();
    std::future<HttpAnswer> answer = pSync->promise.get_future();
    size_t uAhead = 0; // requests that go out before this one (one may be on the wire)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop || !m_thread.joinable())
            return {};
        if (bAfterQueued) {
            // bounded: a program's exit waits for a few of them, not for a long queue
            uAhead = std::min<size_t>(m_jobs.size() + m_uInFlight, kMaxWaitedAhead);
            m_jobs.push_back(Job{std::move(call), nullptr, pSync});
        } else {
            m_jobs.push_front(Job{std::move(call), nullptr, pSync});
        }
    }
    m_wake.notify_one();
    const auto wait = std::chrono::duration<double>((2.0 + static_cast<double>(uAhead)) * m_fTimeout + 0.5);
    if (answer.wait_for(wait) != std::future_status::ready)
        return {}; // the worker answers the slot later; nobody reads it
    return answer.get();
}

void PlatformClient::RunCompletions()
{
    std::deque<std::pair<Completion, HttpAnswer>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
    }
    for (auto& [fnDone, answer] : done)
        if (fnDone)
            fnDone(answer);
}

size_t PlatformClient::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size() + m_done.size() + m_uInFlight;
}

void PlatformClient::WorkerLoop()
{
    Core::BlockBrokenPipeSignal(); // the service closing an idle connection is a failed call, no more
    httplib::Client client(m_sBaseUrl);
    const auto [iSeconds, iMicros] = SplitSeconds(m_fTimeout);
    client.set_keep_alive(true);
    client.set_connection_timeout(iSeconds, iMicros);
    client.set_read_timeout(iSeconds, iMicros);
    client.set_write_timeout(iSeconds, iMicros);
    client.set_follow_location(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pLiveClient = &client;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStop || !m_jobs.empty(); });
            if (m_bStop)
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_uInFlight;
        }
        HttpAnswer answer = Send(client, job.call);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_uInFlight;
        if (job.pSync)
            job.pSync->promise.set_value(std::move(answer));
        else if (!m_bStop)
            m_done.emplace_back(std::move(job.fnDone), std::move(answer));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLiveClient = nullptr;
}

HttpAnswer PlatformClient::Send(httplib::Client& client, const HttpCall& call)
{
    httplib::Request request;
    request.method = call.sMethod;
    request.path = call.sPath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sTicket.empty())
            request.set_header("Authorization", "Bearer " + m_sTicket);
    }
    if (call.sMethod != "GET" && call.sMethod != "DELETE") {
        request.body = call.sBody;
        request.set_header("Content-Type", call.sContentType);
    }
    // the body is read into a capped buffer: a reply past the limit is cut and counts as none
    const size_t uLimit = call.uMaxReplyBytes ? call.uMaxReplyBytes : kMaxReplyBytes;
    std::string sBody;
    bool bTooLarge = false;
    request.content_receiver = [&](const char* pData, size_t uLength, uint64_t, uint64_t) {
        if (sBody.size() + uLength > uLimit) {
            bTooLarge = true;
            return false;
        }
        sBody.append(pData, uLength);
        return true;
    };
    httplib::Result result = client.send(request);
    if (bTooLarge) {
        QMU_LOG(Core::LOG_ERROR, 0, "Platform service reply to %s %s is over %zu bytes", call.sMethod.c_str(),
                call.sPath.c_str(), uLimit);
        return {};
    }
    if (!result)
        return {};
    return HttpAnswer{result->status, std::move(sBody)};
}

} // namespace Brenmor::Platform
