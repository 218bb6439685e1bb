#pragma once
// What every service program of ours does the same way: serve its HTTP server behind a door of
// its own once bound (FrontDoor.h), and stop on SIGINT or SIGTERM.
#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <pthread.h>
#include <string>
#include <sys/resource.h>

#include "services/common/FrontDoor.h"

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

// Binds to the address and port (0: a free one the system picks) and serves the HTTP server's
// routes behind the door, which reads each request whole before a worker hands it to the
// server. The port bound, or -1 with the system's reason ("Address already in use").
template <class Server>
int BindAndServe(Server& http, FrontDoor& door, const std::string& sBind, int iPort, std::string& sError)
{
    const int iBound = door.Bind(sBind, iPort, sError);
    if (iBound <= 0)
        return -1;
    door.Start([&http](httplib::Stream& stream) { http.ServeStream(stream); });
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

// Lets the program hold as many open files as the system allows it, up to 4,096: the door
// keeps its connections within the program's open files (1,024 by default on many systems,
// fewer than the door's bound once the database and the rest are open).
inline void RaiseOpenFiles()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= 4096)
        return;
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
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
