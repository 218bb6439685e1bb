#pragma once
// What every service program of ours does the same way: serve its HTTP server on a thread of
// its own once bound, and stop on SIGINT or SIGTERM. Included after the service's own
// httplib.h (with or without TLS), so it takes the server by its base class.
#include <chrono>
#include <csignal>
#include <initializer_list>
#include <pthread.h>
#include <sys/socket.h>
#include <string>
#include <thread>

namespace QorServices {

// Blocks the signals in this thread and in every thread it starts after; the set blocked.
inline sigset_t BlockSignals(std::initializer_list<int> numbers)
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int iSignal : numbers)
        sigaddset(&signals, iSignal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// Binds to the address and port (0: a free one the system picks) and serves on the thread.
// The port bound, or -1 when the address cannot be had. Returns once the server's loop runs,
// so a Stop right after cannot miss it.
template <class Server>
int BindAndServe(Server& http, const std::string& sBind, int iPort, std::thread& thread)
{
    // The HTTP library's own options share the port (SO_REUSEPORT): a second copy of a service
    // would bind beside the first and take half its connections. Address reuse alone still
    // allows a restart while the last run's connections linger, and refuses a port in use.
    http.set_socket_options([](int iSocket) {
        int iYes = 1;
        setsockopt(iSocket, SOL_SOCKET, SO_REUSEADDR, &iYes, sizeof iYes);
    });
    const int iBound = iPort == 0 ? http.bind_to_any_port(sBind) : (http.bind_to_port(sBind, iPort) ? iPort : -1);
    if (iBound <= 0)
        return -1;
    thread = std::thread([&http] {
        // The server's workers start from this thread and keep its mask: a client that hangs
        // up before its answer is written costs that answer, not the service.
        BlockSignals({SIGPIPE});
        http.listen_after_bind();
    });
    for (int i = 0; i < 5000 && !http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return iBound;
}

// Whether the request asks for more than one byte range. The HTTP library answers such a
// request with every range as its own part of one reply, each a copy of the bytes asked: a
// few hundred ranges over a large file build a reply hundreds of times its size. A service
// refuses them (416) before any route runs; one range is served as usual.
template <class Request>
bool AsksManyRanges(const Request& req)
{
    return req.ranges.size() > 1;
}

// Answers a request asking for more than one byte range with an empty 416 (the library would
// cut any body into the ranges asked) and says why for the service's log; false, with the
// reply untouched, for any other request.
template <class Request, class Response>
bool RefuseManyRanges(const Request& req, Response& res, std::string& sWhy)
{
    if (!AsksManyRanges(req))
        return false;
    sWhy = std::to_string(req.ranges.size()) + " byte ranges asked, one at most is served";
    res.status = 416;
    return true;
}

// Blocks SIGINT and SIGTERM in this thread and in every thread it starts after, so that
// WaitForStopSignal alone takes them. Call before the server starts its threads.
inline sigset_t BlockStopSignals()
{
    return BlockSignals({SIGINT, SIGTERM});
}

// Waits for one of the blocked signals; its name.
inline const char* WaitForStopSignal(const sigset_t& signals)
{
    int iSignal = 0;
    sigwait(&signals, &iSignal);
    return iSignal == SIGINT ? "SIGINT" : "SIGTERM";
}

} // namespace QorServices
