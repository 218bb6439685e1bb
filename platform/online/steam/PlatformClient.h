#pragma once
// The platform client's HTTP worker: one thread that sends the requests queued to it, in
// order, over one keep-alive connection to the platform service. An asynchronous request's
// answer is queued back and handed to its completion on the pumping thread (RunCompletions);
// a synchronous one is waited for, at most twice the time-out (one request may be ahead of
// it on the wire). The session ticket travels in the Authorization header and is never logged.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Client;
}

namespace Brenmor::Platform {

struct HttpAnswer {
    int iStatus = 0;   // 0: no answer (refused, timed out, cut, or a body over the limit)
    std::string sBody;
    bool Answered() const { return iStatus != 0; }
    bool Ok() const { return iStatus >= 200 && iStatus < 300; }
};

struct HttpCall {
    HttpCall() = default;
    HttpCall(std::string sMethodIn, std::string sPathIn, std::string sBodyIn = {})
        : sMethod(std::move(sMethodIn)), sPath(std::move(sPathIn)), sBody(std::move(sBodyIn))
    {
    }
    std::string sMethod;                      // "GET", "POST", "PUT", "DELETE"
    std::string sPath;                        // "/v1/...", with any query already encoded
    std::string sBody;
    std::string sContentType = "application/json";
    size_t uMaxReplyBytes = 0;                // 0: the common limit of a reply
};

class PlatformClient {
public:
    using Completion = std::function<void(const HttpAnswer&)>;

    // sBaseUrl: "http://host:port" (plain HTTP: the service listens on the loopback);
    // fTimeout: seconds before a request counts as unanswered.
    PlatformClient(std::string sBaseUrl, float fTimeout);
    ~PlatformClient();
    PlatformClient(const PlatformClient&) = delete;
    PlatformClient& operator=(const PlatformClient&) = delete;

    // Whether a service address is one this client can speak to: "http://", a host of
    // letters, digits, dots and dashes, an optional port, nothing after.
    static bool IsUsableUrl(const std::string& sUrl);

    // Starts the worker; false (logged) when the address is not usable.
    bool Start();
    // Cuts the connection, stops the worker and drops every request and answer still queued.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    void SetTicket(const std::string& sTicket);

    // Queues a request; fnDone runs later, on the thread calling RunCompletions.
    void Post(HttpCall call, Completion fnDone);
    // Sends a request ahead of the queued ones and waits for its answer.
    HttpAnswer Call(HttpCall call);
    // Sends a request after the queued ones (they go out first) and waits for its answer: at
    // most twice the time-out, plus one for each request ahead of it (up to four).
    HttpAnswer CallAfterQueued(HttpCall call);
    // Runs the completions of the answers that arrived, in arrival order.
    void RunCompletions();
    // Requests queued or on the wire, and answers not yet handed out.
    size_t GetPendingCount() const;

private:
    struct Job {
        HttpCall call;
        Completion fnDone;                                 // asynchronous
        std::shared_ptr<struct SyncSlot> pSync;            // synchronous
    };
    HttpAnswer CallAt(HttpCall call, bool bAfterQueued);
    void WorkerLoop();
    HttpAnswer Send(httplib::Client& client, const HttpCall& call);

    std::string m_sBaseUrl;
    float m_fTimeout;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::deque<std::pair<Completion, HttpAnswer>> m_done;
    std::string m_sTicket;
    size_t m_uInFlight = 0;
    bool m_bStop = false;
    httplib::Client* m_pLiveClient = nullptr; // the worker's, for Stop to cut
    std::thread m_thread;
};

} // namespace Brenmor::Platform
