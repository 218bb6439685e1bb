/*
 * Accepts connections on one listening socket, reads requests whole on a single epoll thread, and
 * passes them to worker threads that answer them. A connection lives in m_unfinished and
 * m_acceptOrder, which belong to the loop thread while it runs; HandOver turns it into a Ready on
 * m_ready, and a worker serves it through a DoorStream and closes it. The counters, the queue and
 * m_answering are shared by both sides under m_mutex. Bind must succeed before Start, and Stop
 * ends the loop before the workers. Log lines about unfinished or refused connections go through
 * FoldedLog, which folds repeats.
 */
#include "services/common/FrontDoor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include "services/common/RequestBody.h"

namespace QorServices {

namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t SteadyMs(SteadyClock::time_point t)
{
    // Counted from the steady clock's own epoch: good for differences between two such values, and
    // not moved when the system time is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A client that hangs up before its answer is written costs that answer, not the service.
void BlockSigpipe()
{
    // The mask belongs to the calling thread, so the loop and the workers each call this. send
    // gets MSG_NOSIGNAL, but SSL_write takes no such flag and would raise the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

bool SameName(std::string_view a, std::string_view b)
{
    // Setting bit 0x20 folds ASCII capitals onto small letters: 'C' (0x43) and 'c' (0x63) both
    // give 0x63. The '-' of header names (0x2D) has the bit already and stays as it is.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

std::string_view Trim(std::string_view s)
{
    // The result points into the caller's buffer, nothing is copied; a value of blanks alone comes
    // back empty.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Header lines are split at '\n', so a line ended by "\r\n" still carries its '\r' here.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

const char* StatusText(int iStatus)
{
    switch (iStatus) {
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Bad Request";
    }
}

// A short answer written at once, as far as the socket takes it; the connection closes after.
void WriteAtOnce(int iSocket, SSL* pSsl, const std::string& sText)
{
    if (pSsl) {
        // Before the handshake is finished there are no keys to send under, so the answer is left
        // out.
        if (SSL_is_init_finished(pSsl))
            SSL_write(pSsl, sText.data(), static_cast<int>(sText.size()));
        return;
    }
    // The loop thread calls this and must not wait for one client: what the socket does not take
    // at once is lost, and the result is ignored on purpose.
    [[maybe_unused]] const ssize_t n = send(iSocket, sText.data(), sText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string Answer(int iStatus, const char* pCode, const std::string& sMessage)
{
    // sMessage goes in unescaped, so it must hold no quote, backslash or control character; the
    // callers build it from fixed words, numbers and numeric addresses.
    std::string sBody = std::string("{\"error\":\"") + pCode + "\",\"message\":\"" + sMessage + "\"}";
    std::string s = "HTTP/1.1 " + std::to_string(iStatus) + " " + StatusText(iStatus) +
                    "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(sBody.size()) + "\r\n";
    // A 503 comes from a bound that other connections fill and may soon leave; a 431 would be the
    // same on a second try, so it gets no such header.
    if (iStatus == 503)
        s += "Retry-After: 1\r\n";
    return s + "\r\n" + sBody;
}

} // namespace

// --- FoldedLog ----------------------------------------------------------------------------------

void FoldedLog::Note(const std::string& sReason, const std::string& sAddress, const std::string& sLine, int64_t iNowMs)
{
    // Without a log function no entry is made, so Flush finds nothing and does not call an empty
    // function.
    if (!m_fnLog)
        return;
    std::string sKey = sReason + " " + sAddress;
    // Only a key not yet known is shortened, so addresses already being folded keep their own
    // line, and the map outgrows kMaxKeys by no more than one entry per reason.
    if (m_entries.size() >= kMaxKeys && m_entries.find(sKey) == m_entries.end())
        sKey = sReason; // a crowd of addresses folds into one line per reason
    auto [it, bNew] = m_entries.try_emplace(sKey);
    Entry& e = it->second;
    if (bNew) {
        // The first of its kind is logged at once and opens the window; five in one window give
        // this line now and one with "4 like it" from Flush.
        e.iWindowStartMs = iNowMs;
        m_fnLog(sLine);
        return;
    }
    ++e.uFolded;
    // The latest line stands for the folded ones, so its details are those of the last case.
    e.sLine = sLine;
}

void FoldedLog::Flush(int64_t iNowMs)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        if (iNowMs - e.iWindowStartMs < kLogFoldMs) {
            ++it;
            continue;
        }
        if (e.uFolded == 0) { // a quiet window: the next one is logged at once again
            it = m_entries.erase(it);
            continue;
        }
        // The entry stays and its window starts afresh, so a steady stream costs one line per
        // window instead of alternating between a direct line and a folded one.
        m_fnLog(e.sLine + " (" + std::to_string(e.uFolded) + " like it within " + std::to_string(kLogFoldMs / 1000) +
                " s)");
        e.uFolded = 0;
        e.iWindowStartMs = iNowMs;
        ++it;
    }
}

// --- DoorStream ---------------------------------------------------------------------------------

DoorStream::DoorStream(int iSocket, SSL* pSsl, std::string bytes, uint64_t uDropped, std::string sAddress, int iPort,
                       std::chrono::steady_clock::time_point deadline)
    : m_iSocket(iSocket), m_pSsl(pSsl), m_bytes(std::move(bytes)), m_uDropped(uDropped),
      m_sAddress(std::move(sAddress)), m_iPort(iPort), m_deadline(deadline)
{
}

// Answers from memory alone: the request was read before the stream was made, so the socket is not
// asked.
bool DoorStream::is_readable() const { return m_uRead < m_bytes.size() || m_uDropped > 0; }

// Tells only whether time is left to answer; waiting for room in the socket is done in write.
bool DoorStream::is_writable() const { return SteadyClock::now() < m_deadline; }

ssize_t DoorStream::read(char* ptr, size_t size)
{
    if (m_uRead < m_bytes.size()) {
        // Hands out the headers and the kept body in order; a caller with a small buffer comes
        // back for the rest, from m_uRead on.
        const size_t n = std::min(size, m_bytes.size() - m_uRead);
        std::memcpy(ptr, m_bytes.data() + m_uRead, n);
        m_uRead += n;
        return static_cast<ssize_t>(n);
    }
    if (m_uDropped > 0) { // a body read and dropped by the door: its length in zeros
        // The minimum is taken in 64 bits before the cast. The service thus reads as many body
        // bytes as Content-Length announced and can judge the size itself, though none of them
        // were kept.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, m_uDropped));
        std::memset(ptr, 0, n);
        m_uDropped -= n;
        return static_cast<ssize_t>(n);
    }
    return 0; // the request ends here: nothing more is read from the client
}

bool DoorStream::Wait(short events) const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - SteadyClock::now()).count();
    // Fractions of a millisecond are cut off, so less than one millisecond left counts as none.
    if (left <= 0)
        return false;
    pollfd p{m_iSocket, events, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    // A hang-up alone is not a failure here: the caller tries its write again and learns the
    // outcome from that.
    return n > 0 && !(p.revents & (POLLERR | POLLNVAL));
}

ssize_t DoorStream::write(const char* ptr, size_t size)
{
    // SSL_write takes an int, so a larger piece is cut to INT_MAX. The count returned may be
    // smaller than size on either path, and the caller must send the rest.
    const int iLength = static_cast<int>(std::min<size_t>(size, INT_MAX));
    while (SteadyClock::now() < m_deadline) {
        if (m_pSsl) {
            // SSL_get_error also looks at the thread's error queue; an entry left by an earlier
            // connection on this worker would be taken for a failure of this one.
            ERR_clear_error();
            const int n = SSL_write(m_pSsl, ptr, iLength);
            if (n > 0)
                return n;
            const int e = SSL_get_error(m_pSsl, n);
            // TLS may have to read before it can write, so both directions are waited for. The
            // retry passes the same pointer and length, as OpenSSL asks of a repeated write.
            if (!((e == SSL_ERROR_WANT_WRITE && Wait(POLLOUT)) || (e == SSL_ERROR_WANT_READ && Wait(POLLIN))))
                return -1;
        } else {
            const ssize_t n = send(m_iSocket, ptr, static_cast<size_t>(iLength), MSG_NOSIGNAL);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            // A full socket is waited on until the deadline; other errors end the answer.
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(POLLOUT))
                return -1;
        }
    }
    return -1;
}

void DoorStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    // The address was noted at accept, so it is known even when the client has gone since.
    ip = m_sAddress;
    port = m_iPort;
}

void DoorStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    // Cleared first, so a failed getsockname leaves an empty address and port 0 rather than the
    // caller's old values.
    ip.clear();
    port = 0;
    if (getsockname(m_iSocket, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (sa.ss_family == AF_INET) {
        const auto* p = reinterpret_cast<const sockaddr_in*>(&sa);
        inet_ntop(AF_INET, &p->sin_addr, text, sizeof text);
        port = ntohs(p->sin_port);
    } else if (sa.ss_family == AF_INET6) {
        const auto* p = reinterpret_cast<const sockaddr_in6*>(&sa);
        inet_ntop(AF_INET6, &p->sin6_addr, text, sizeof text);
        port = ntohs(p->sin6_port);
    }
    ip = text;
}

// --- FrontDoor ----------------------------------------------------------------------------------

struct FrontDoor::Connection {
    // The socket and the TLS object are plain handles without a destructor to free them: whatever
    // takes a connection out of m_unfinished must close them (Close, Stop) or pass them on
    // (HandOver).
    int iSocket = -1;
    SSL* pSsl = nullptr;
    std::string sAddress;
    int iPort = 0;
    SteadyClock::time_point accepted;
    // Set once at accept and not extended by arriving data, so a client sending byte by byte gains
    // no time. As the allowance is the same for all, accept order is also deadline order, which
    // Loop relies on.
    SteadyClock::time_point deadline;
    // Its own place in m_acceptOrder, so that Forget takes it out without a search.
    std::list<int>::iterator order;
    std::string bytes;          // the headers, then the body kept
    // Decides how Take reads the next bytes: as headers until this is set, as body afterwards.
    bool bHeadersWhole = false;
    uint64_t uBodyLeft = 0;     // body bytes still to come
    bool bDropBody = false;     // over the routes' limit: counted, not kept
    uint64_t uDropped = 0;
    size_t uLargeBody = 0;      // bytes of the large-body budget this one holds
    // Kept so that epoll_ctl is called only when the wanted events change.
    uint32_t uEvents = 0;       // what epoll waits for
};

// A whole request between the loop thread and a worker. It carries plain handles too: the worker
// that takes it frees them, or Stop does for those still queued.
struct FrontDoor::Ready {
    int iSocket = -1;
    SSL* pSsl = nullptr;
    std::string bytes;
    uint64_t uDropped = 0;
    std::string sAddress;
    int iPort = 0;
    // Still counted in m_uLargeBodyBytes; the worker gives it back after the answer, since the
    // bytes stay in memory until then.
    size_t uLargeBody = 0;
    // The moment of hand-over; the same value lies in m_answering, where the worker looks up its
    // entry by it.
    SteadyClock::time_point whole;
};

// The log function is read from m_options because the parameter has been moved from; m_options
// must therefore be declared before m_log.
FrontDoor::FrontDoor(DoorOptions options) : m_options(std::move(options)), m_log(m_options.fnLog) {}

FrontDoor::~FrontDoor()
{
    // The loop thread still polls the listening socket, so it has to end before the socket is
    // closed. For a door bound but not started, Stop does nothing and the socket is still closed.
    Stop();
    if (m_iListen >= 0)
        close(m_iListen);
}

int FrontDoor::Bind(const std::string& sHost, int iPort, std::string& sError)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only a numeric address is accepted, so binding does not wait for a name look-up.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* pInfo = nullptr;
    if (const int e = getaddrinfo(sHost.c_str(), std::to_string(iPort).c_str(), &hints, &pInfo); e != 0) {
        sError = gai_strerror(e);
        return -1;
    }
    // Non-blocking, because Accept takes connections until the socket reports that none are left;
    // a blocking one would hold the loop thread there.
    const int iSocket = socket(pInfo->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (iSocket < 0) {
        sError = std::strerror(errno);
        freeaddrinfo(pInfo);
        return -1;
    }
    // Address reuse allows a restart while the last run's connections linger; the port is not
    // shared (a second copy of a service would take half the connections), so a port in use
    // is refused.
    int iYes = 1;
    setsockopt(iSocket, SOL_SOCKET, SO_REUSEADDR, &iYes, sizeof iYes);
    const bool bBound = bind(iSocket, pInfo->ai_addr, pInfo->ai_addrlen) == 0 && listen(iSocket, 1024) == 0;
    freeaddrinfo(pInfo);
    if (!bBound) {
        sError = std::strerror(errno);
        close(iSocket);
        return -1;
    }
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    // With port 0 the system picks one, so the port is read back and returned; a failure gives -1
    // and sError.
    getsockname(iSocket, reinterpret_cast<sockaddr*>(&sa), &len);
    m_iListen = iSocket;
    return sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
}

void FrontDoor::Start(Serve serve)
{
    // A second Start while running, or one without a bound socket, does nothing.
    if (m_bStarted || m_iListen < 0)
        return;
    m_serve = std::move(serve);
    // the connections held stay within the files the process may open, with room for the rest
    // (the database, the listening socket, the pictures)
    rlimit files{};
    // The limit is lowered, not raised: with 1024 files at most 896 connections are held, and with
    // 100 files the difference of -28 becomes 16. clamp needs iMaxConnections to be at least 16.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        m_options.iMaxConnections = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(files.rlim_cur) - 128, 16, m_options.iMaxConnections));
    // Partial writes let DoorStream::write return a short count; the moving buffer lets a caller
    // repeat a write from another address holding the same bytes; released buffers make idle
    // connections cheaper.
    if (m_options.pTls)
        SSL_CTX_set_mode(m_options.pTls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                              SSL_MODE_RELEASE_BUFFERS);
    m_iEpoll = epoll_create1(EPOLL_CLOEXEC);
    // Stop writes to this to wake the loop out of epoll_wait.
    m_iWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_iListen;
    epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, m_iListen, &ev);
    ev.data.fd = m_iWake;
    epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, m_iWake, &ev);
    // Both flags are set before the threads start, so a new worker cannot see a stopping flag left
    // from before.
    m_bStopping = false;
    m_bStarted = true;
    // One worker at least, or requests handed over would wait without end.
    for (int i = 0; i < std::max(1, m_options.iWorkers); ++i)
        m_workers.emplace_back([this] { Work(); });
    m_loop = std::thread([this] { Loop(); });
}

// The loop goes first, so nothing is added to m_unfinished or m_ready any more; then the workers,
// each finishing the answer it is on, which Stop waits for. After both joins the containers have a
// single user and need no lock. Requests still queued are closed without an answer.
void FrontDoor::Stop()
{
    if (!m_bStarted)
        return;
    const uint64_t uOne = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_iWake, &uOne, sizeof uOne);
    if (m_loop.joinable())
        m_loop.join();
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex: a worker that has just found nothing to do and is about to sleep
        // would otherwise miss the wake-up and never be joined.
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
    for (auto& [iSocket, pConnection] : m_unfinished) {
        if (pConnection->pSsl)
            SSL_free(pConnection->pSsl);
        // SSL_set_fd leaves the socket with the caller, so freeing the TLS object does not close
        // it.
        close(iSocket);
    }
    m_unfinished.clear();
    m_acceptOrder.clear();
    for (auto& pReady : m_ready) {
        if (pReady->pSsl)
            SSL_free(pReady->pSsl);
        close(pReady->iSocket);
    }
    m_ready.clear();
    close(m_iEpoll);
    close(m_iWake);
    m_iEpoll = m_iWake = -1;
    m_bStarted = false;
}

int64_t FrontDoor::OldestAnswerWaitMs() const
{
    // m_answering is sorted by hand-over time, so its first entry is the oldest. The wait covers
    // the time in the queue as well as the answer itself; 0 when nothing is being answered.
    std::lock_guard lock(m_mutex);
    if (m_answering.empty())
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - *m_answering.begin()).count();
}

FrontDoor::Counts FrontDoor::GetCounts() const
{
    std::lock_guard lock(m_mutex);
    Counts counts;
    counts.iOpen = m_iOpen;
    // Summed from the per-address counts, which the mutex guards; m_unfinished belongs to the loop
    // thread and may not be read from here.
    for (const auto& [sAddress, iCount] : m_unfinishedPerAddress)
        counts.iUnfinished += iCount;
    return counts;
}

void FrontDoor::Loop()
{
    BlockSigpipe();
    epoll_event events[256];
    int64_t iLastTrimMs = 0;
    while (true) {
        // At most 100 ms asleep, so that trimming, a paused listening socket and the folded log
        // get their turn without traffic.
        int iTimeout = 100;
        if (!m_acceptOrder.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  m_unfinished.at(m_acceptOrder.front())->deadline - SteadyClock::now())
                                  .count();
            // The cast cut the fraction off: with 5.7 ms left it gives 5, and waiting 5 would wake
            // just before the deadline, so one is added. An overdue deadline gives 0.
            iTimeout = static_cast<int>(std::clamp<int64_t>(left + 1, 0, iTimeout));
        }
        const int n = epoll_wait(m_iEpoll, events, 256, iTimeout);
        const SteadyClock::time_point now = SteadyClock::now();
        const int64_t iNowMs = SteadyMs(now);
        for (int i = 0; i < n; ++i) {
            const int iSocket = events[i].data.fd;
            // Returns at once; what is still open is left to Stop.
            if (iSocket == m_iWake)
                return;
            if (iSocket == m_iListen)
                Accept(iNowMs);
            else
                OnEvent(iSocket, iNowMs);
        }
        while (!m_acceptOrder.empty()) {
            Connection& c = *m_unfinished.at(m_acceptOrder.front());
            // The list is in deadline order, so the first one with time left ends the search.
            if (c.deadline > now)
                break;
            Close(c.iSocket, "deadline", c.sAddress,
                  m_options.sName + ": closed a connection of " + c.sAddress + ": no whole request within " +
                      std::to_string(m_options.iRequestSeconds) + " s" +
                      (c.pSsl && !SSL_is_init_finished(c.pSsl) ? " (its TLS handshake unfinished)" : ""),
                  iNowMs);
        }
        // 0 means not paused. Accept took the socket out of epoll, so it is added anew.
        if (m_iListenPausedUntilMs && iNowMs >= m_iListenPausedUntilMs) {
            m_iListenPausedUntilMs = 0;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = m_iListen;
            epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, m_iListen, &ev);
        }
        if (iNowMs - iLastTrimMs >= 100) {
            iLastTrimMs = iNowMs;
            TrimAddresses(now, iNowMs);
        }
        m_log.Flush(iNowMs);
    }
}

// Accept lets a burst from one address pass its bound while the connections are fresh; here the
// surplus goes once it has had its grace. With a bound of 8 and 11 held, over gets 3, and up to
// three of the oldest are closed.
void FrontDoor::TrimAddresses(std::chrono::steady_clock::time_point now, int64_t iNowMs)
{
    std::map<std::string, int> over; // the addresses holding more unfinished ones than they may
    {
        // Released before the closing below, since Close locks the same mutex itself.
        std::lock_guard lock(m_mutex);
        for (const auto& [sAddress, iCount] : m_unfinishedPerAddress)
            if (iCount > m_options.iUnfinishedPerAddress)
                over.emplace(sAddress, iCount - m_options.iUnfinishedPerAddress);
    }
    const auto graceEnd = now - std::chrono::milliseconds(kIdleGraceMs);
    for (auto it = m_acceptOrder.begin(); it != m_acceptOrder.end() && !over.empty();) {
        const Connection& c = *m_unfinished.at(*it);
        if (c.accepted >= graceEnd)
            break; // the rest are younger
        const auto found = over.find(c.sAddress);
        if (found == over.end()) {
            ++it;
            continue;
        }
        // An address leaves the map when its surplus is gone, and an empty map ends the walk
        // early.
        if (--found->second == 0)
            over.erase(found);
        // Stepped on before the closing: Close erases this element from m_acceptOrder, and an
        // iterator still on it would be dead.
        const int iSocket = *it++;
        const std::string sAddress = c.sAddress;
        Close(iSocket, "address", sAddress,
              m_options.sName + ": closed an unfinished connection of " + sAddress + ": the address holds more than " +
                  std::to_string(m_options.iUnfinishedPerAddress) + " unfinished connections",
              iNowMs);
    }
}

void FrontDoor::Accept(int64_t iNowMs)
{
    while (true) {
        sockaddr_storage sa{};
        socklen_t len = sizeof sa;
        const int iSocket = accept4(m_iListen, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (iSocket < 0) {
            // An interrupted call or a client that left while queued says nothing about the next
            // one in line.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                m_log.Note("accept", "", m_options.sName + ": cannot accept a connection: " + std::strerror(errno), iNowMs);
                // out of files (or the like): the port is left alone for a moment rather than
                // asked again at once, which would spin
                epoll_ctl(m_iEpoll, EPOLL_CTL_DEL, m_iListen, nullptr);
                m_iListenPausedUntilMs = iNowMs + 100;
            }
            return;
        }
        char text[INET6_ADDRSTRLEN] = {};
        int iPort = 0;
        if (sa.ss_family == AF_INET6) {
            const auto* p = reinterpret_cast<const sockaddr_in6*>(&sa);
            inet_ntop(AF_INET6, &p->sin6_addr, text, sizeof text);
            iPort = ntohs(p->sin6_port);
        } else {
            const auto* p = reinterpret_cast<const sockaddr_in*>(&sa);
            inet_ntop(AF_INET, &p->sin_addr, text, sizeof text);
            iPort = ntohs(p->sin_port);
        }
        const std::string sAddress = text;
        int iOpenHere = 0, iUnfinishedHere = 0, iOpen = 0;
        {
            std::lock_guard lock(m_mutex);
            // Copies, lowered by hand below as connections are closed. Workers may lower the real
            // counts meanwhile, so a copy can be too high but not too low, and the bounds hold.
            iOpen = m_iOpen;
            if (auto it = m_openPerAddress.find(sAddress); it != m_openPerAddress.end())
                iOpenHere = it->second;
            if (auto it = m_unfinishedPerAddress.find(sAddress); it != m_unfinishedPerAddress.end())
                iUnfinishedHere = it->second;
        }
        // Room is made by closing the oldest connection still sending its request, of this
        // address first, once it has had kIdleGraceMs to send it (an honest client on loopback
        // sends at once): idle clients never keep out one that sends its request, and a burst of
        // fresh connections from one address (games on one machine) is let in, up to the open
        // bound. Only when every connection of the address (or of all) holds a whole request in
        // the service's hands is a newcomer refused (503).
        if (iUnfinishedHere >= m_options.iUnfinishedPerAddress &&
            CloseOldestUnfinished(&sAddress, SteadyClock::now() - std::chrono::milliseconds(kIdleGraceMs), "address",
                                  m_options.sName + ": closed an unfinished connection of " + sAddress +
                                      ": the address holds more than " +
                                      std::to_string(m_options.iUnfinishedPerAddress) + " unfinished connections",
                                  iNowMs)) {
            // The closed connection was of this address, so both counts drop; otherwise the
            // newcomer could be refused for room just made.
            --iOpenHere;
            --iOpen;
        }
        // at the open bound, the address's oldest unfinished goes whatever its age: a client
        // sending its request at once is the newest, never the oldest
        if (iOpenHere >= m_options.iOpenPerAddress &&
            CloseOldestUnfinished(&sAddress, SteadyClock::time_point::max(), "address",
                                  m_options.sName + ": closed an unfinished connection of " + sAddress +
                                      ": the address has " + std::to_string(m_options.iOpenPerAddress) +
                                      " connections open, the most one address may",
                                  iNowMs)) {
            --iOpenHere;
            --iOpen;
        }
        if (iOpen >= m_options.iMaxConnections &&
            CloseOldestUnfinished(nullptr, SteadyClock::time_point::max(), "crowd",
                                  m_options.sName + ": closed the oldest unfinished connection: " +
                                      std::to_string(m_options.iMaxConnections) + " connections open, the most served",
                                  iNowMs))
            --iOpen;
        if (iOpenHere >= m_options.iOpenPerAddress || iOpen >= m_options.iMaxConnections) {
            const bool bAddress = iOpenHere >= m_options.iOpenPerAddress;
            const std::string sWhy = bAddress ? sAddress + " has " + std::to_string(m_options.iOpenPerAddress) +
                                                    " connections open, the most one address may"
                                              : std::to_string(m_options.iMaxConnections) +
                                                    " connections open, the most served";
            // A client expecting TLS could not read a plain answer, and a handshake would take
            // several rounds, so there the connection is just closed.
            if (!m_options.pTls)
                WriteAtOnce(iSocket, nullptr, Answer(503, "busy", sWhy));
            close(iSocket);
            m_log.Note(bAddress ? "busy" : "full", sAddress,
                       m_options.sName + ": refused a connection of " + sAddress + ": " + sWhy, iNowMs);
            continue;
        }
        auto pConnection = std::make_unique<Connection>();
        Connection& c = *pConnection;
        c.iSocket = iSocket;
        c.sAddress = sAddress;
        c.iPort = iPort;
        c.accepted = SteadyClock::now();
        c.deadline = c.accepted + std::chrono::seconds(m_options.iRequestSeconds);
        int iYes = 1;
        setsockopt(iSocket, IPPROTO_TCP, TCP_NODELAY, &iYes, sizeof iYes);
        if (m_options.pTls) {
            c.pSsl = SSL_new(m_options.pTls);
            // Nothing is counted or listed yet, so a failure here has only the socket and the TLS
            // object to undo.
            if (!c.pSsl || SSL_set_fd(c.pSsl, iSocket) != 1) {
                if (c.pSsl)
                    SSL_free(c.pSsl);
                close(iSocket);
                m_log.Note("tls", "", m_options.sName + ": cannot start TLS on a connection", iNowMs);
                continue;
            }
            // Sets the server's side only; the handshake itself runs inside SSL_read in ReadMore
            // as the client's bytes arrive.
            SSL_set_accept_state(c.pSsl);
        }
        epoll_event ev{};
        ev.events = c.uEvents = EPOLLIN;
        ev.data.fd = iSocket;
        epoll_ctl(m_iEpoll, EPOLL_CTL_ADD, iSocket, &ev);
        // Added at the end, which keeps the list oldest first; the deadline check and the search
        // for the oldest depend on it.
        c.order = m_acceptOrder.insert(m_acceptOrder.end(), iSocket);
        {
            std::lock_guard lock(m_mutex);
            ++m_iOpen;
            ++m_openPerAddress[sAddress];
            ++m_unfinishedPerAddress[sAddress];
        }
        m_unfinished.emplace(iSocket, std::move(pConnection));
    }
}

// With a null address the oldest of all is taken; time_point::max() as the age bound waives the
// grace. The result tells the caller whether to lower its counts.
bool FrontDoor::CloseOldestUnfinished(const std::string* pAddress, SteadyClock::time_point acceptedBefore,
                                      const char* pReason, const std::string& sLine, int64_t iNowMs)
{
    for (int iSocket : m_acceptOrder) {
        const Connection& c = *m_unfinished.at(iSocket);
        if (pAddress && c.sAddress != *pAddress)
            continue;
        if (c.accepted >= acceptedBefore)
            return false; // the oldest is too young: the rest are younger
        // folded per address when the address is the reason, else per reason alone
        Close(iSocket, pReason, pAddress ? *pAddress : std::string(), sLine, iNowMs);
        // The loop must end here: Close has erased the element it stands on.
        return true;
    }
    return false;
}

void FrontDoor::OnEvent(int iSocket, int64_t iNowMs)
{
    // An earlier event of the same batch may have closed this connection, so it is looked up and a
    // missing one ignored. If its number has gone to a new connection, the read simply finds
    // nothing yet.
    const auto it = m_unfinished.find(iSocket);
    if (it != m_unfinished.end())
        ReadMore(*it->second, iNowMs);
}

// Reads until the socket is empty. False means the connection was closed or handed over and c no
// longer exists, so a caller must not touch it; Take and JudgeHeaders keep the same rule.
bool FrontDoor::ReadMore(Connection& c, int64_t iNowMs)
{
    char buffer[16 * 1024];
    while (true) {
        ssize_t n = 0;
        if (c.pSsl) {
            ERR_clear_error();
            const int iRead = SSL_read(c.pSsl, buffer, sizeof buffer);
            if (iRead <= 0) {
                const int e = SSL_get_error(c.pSsl, iRead);
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                    // A handshake can need room to send. EPOLLOUT is dropped again once it is not
                    // wanted, as a socket with room would otherwise wake the loop without pause.
                    const uint32_t uEvents = e == SSL_ERROR_WANT_WRITE ? EPOLLIN | EPOLLOUT : EPOLLIN;
                    if (uEvents != c.uEvents) {
                        epoll_event ev{};
                        ev.events = c.uEvents = uEvents;
                        ev.data.fd = c.iSocket;
                        epoll_ctl(m_iEpoll, EPOLL_CTL_MOD, c.iSocket, &ev);
                    }
                    return true;
                }
                const bool bHandshake = !SSL_is_init_finished(c.pSsl);
                const std::string sAddress = c.sAddress;
                // After a finished handshake this is a client that left or broke off, and the null
                // reason keeps it out of the log.
                Close(c.iSocket, bHandshake ? "handshake" : nullptr, sAddress,
                      m_options.sName + ": closed a connection of " + sAddress + ": its TLS handshake failed", iNowMs);
                return false;
            }
            n = iRead;
        } else {
            n = recv(c.iSocket, buffer, sizeof buffer, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return true;
            }
            if (n <= 0) { // the client went away before its request was whole: nothing to say
                Close(c.iSocket, nullptr, c.sAddress, {}, iNowMs);
                return false;
            }
        }
        if (!Take(c, buffer, static_cast<size_t>(n), iNowMs))
            return false;
    }
}

bool FrontDoor::Take(Connection& c, const char* pData, size_t uLength, int64_t iNowMs)
{
    // Two stages: bytes are gathered until the blank line that ends the headers, then counted
    // against the body length that JudgeHeaders found.
    if (!c.bHeadersWhole) {
        // a read is at most 16 KiB, so at most one header block and one read are held before
        // the bound is judged
        const size_t uBefore = c.bytes.size();
        c.bytes.append(pData, uLength);
        size_t uEnd = std::string::npos;
        // The search starts three bytes before the new data, so an end split between two reads is
        // found: after 100 bytes ending in "\r\n\r", it starts at 97. Older bytes are not searched
        // again.
        if (const size_t p = c.bytes.find("\r\n\r\n", uBefore >= 3 ? uBefore - 3 : 0); p != std::string::npos)
            uEnd = p + 4;
        // Lines ended by a bare '\n' are taken too; whichever end comes first counts.
        if (const size_t p = c.bytes.find("\n\n", uBefore >= 1 ? uBefore - 1 : 0); p != std::string::npos)
            uEnd = std::min(uEnd, p + 2);
        // Without an end yet, everything held so far counts as headers, so endless headers are
        // refused as they grow. Three header lines give five '\n' with the request line and the
        // blank line.
        const size_t uHeaderBytes = std::min(uEnd, c.bytes.size());
        const auto uLines = static_cast<size_t>(std::count(c.bytes.begin(), c.bytes.begin() + uHeaderBytes, '\n'));
        // the request line and the blank line end are not header lines
        if (uHeaderBytes > kMaxHeaderBytes || uLines > kMaxHeaderLines + 2) {
            Refuse(c, 431, "headers",
                   "headers over " + std::to_string(kMaxHeaderBytes) + " bytes or " + std::to_string(kMaxHeaderLines) +
                       " lines",
                   iNowMs);
            return false;
        }
        if (uEnd == std::string::npos)
            return true;
        // what came after the headers is the body's start
        const std::string rest = c.bytes.substr(uEnd);
        // JudgeHeaders reads c.bytes to its end and must find only headers there.
        c.bytes.resize(uEnd);
        c.bHeadersWhole = true;
        if (!JudgeHeaders(c, iNowMs))
            return false;
        // Calls itself once at most, since bHeadersWhole is set by now.
        return rest.empty() || Take(c, rest.data(), rest.size(), iNowMs);
    }
    // Bytes beyond the announced length are left out, so the service sees one request and nothing
    // after it.
    const size_t uPart = static_cast<size_t>(std::min<uint64_t>(uLength, c.uBodyLeft));
    if (c.bDropBody)
        c.uDropped += uPart;
    else
        c.bytes.append(pData, uPart);
    c.uBodyLeft -= uPart;
    if (c.uBodyLeft == 0) {
        HandOver(c);
        return false;
    }
    return true;
}

bool FrontDoor::JudgeHeaders(Connection& c, int64_t iNowMs)
{
    // The body's length as the routes will judge it (RequestBody.h). A body they refuse from
    // its headers (encoded, chunked, no length, no number, more than one length, over the
    // drained limit) is not waited for: the request goes to the service as it is and is
    // refused there, unread.
    std::string_view text(c.bytes);
    // This and the views below point into c.bytes, which must not change while they are in use.
    const std::string_view sMethod = text.substr(0, text.find(' '));
    size_t uLengths = 0;
    std::string_view sLength;
    bool bExpect = false;
    size_t uExpectStart = 0, uExpectEnd = 0;
    bool bWaitable = true;
    // Starts at the end of the request line, so that line is not read as a header.
    size_t uPos = text.find('\n');
    while (uPos != std::string_view::npos && uPos + 1 < text.size()) {
        const size_t uStart = uPos + 1;
        const size_t uNext = text.find('\n', uStart);
        const std::string_view line = text.substr(uStart, (uNext == std::string_view::npos ? text.size() : uNext) - uStart);
        const size_t uColon = line.find(':');
        if (uColon != std::string_view::npos) {
            const std::string_view name = line.substr(0, uColon);
            const std::string_view value = Trim(line.substr(uColon + 1));
            if (SameName(name, "Content-Length")) {
                ++uLengths;
                // The last value wins, but with more than one the count alone rules out waiting,
                // and this is not parsed.
                sLength = value;
            } else if (SameName(name, "Transfer-Encoding"))
                bWaitable = false;
            else if (SameName(name, "Content-Encoding") && !IsPlainEncoding(value))
                bWaitable = false;
            else if (SameName(name, "Expect")) {
                bExpect = true;
                uExpectStart = uStart;
                // The range takes in the line's '\n', so cutting it out leaves no blank line,
                // which would end the headers early.
                uExpectEnd = uNext == std::string_view::npos ? text.size() : uNext + 1;
            }
        }
        uPos = uNext;
    }
    // Stays 0 for a request without a length whose method needs none, and it is handed over at
    // once.
    uint64_t uBody = 0;
    if (uLengths > 1 || (uLengths == 1 && !ParseContentLength(sLength, uBody)) ||
        (uLengths == 0 && ReadsBodyWithoutLength(sMethod)) || uBody > m_options.uMaxDrainedBody)
        bWaitable = false;
    if (!bWaitable || uBody == 0) {
        HandOver(c);
        return false;
    }
    c.uBodyLeft = uBody;
    // Up to uMaxBody a body is kept; above that and up to uMaxDrainedBody it is read and merely
    // counted, so that the client can finish sending and then read its refusal.
    c.bDropBody = uBody > m_options.uMaxBody;
    if (!c.bDropBody && uBody > kSmallBody) {
        bool bRoom = false;
        {
            std::lock_guard lock(m_mutex);
            // The whole announced length is reserved before its first byte is taken, test and
            // addition under one lock, so bodies arriving together cannot exceed the budget
            // between them.
            if (m_uLargeBodyBytes + uBody <= kMaxLargeBodyBytes) {
                m_uLargeBodyBytes += uBody;
                bRoom = true;
            }
        }
        if (!bRoom) {
            // uLargeBody is still 0 here, so the closing gives back nothing that was not reserved.
            Refuse(c, 503, "bodies",
                   "bodies of " + std::to_string(kMaxLargeBodyBytes / (1024 * 1024)) + " MiB are being received",
                   iNowMs);
            return false;
        }
        c.uLargeBody = uBody;
    }
    if (bExpect) {
        // The client waits for leave to send its body: the door gives it, and the service sees a
        // request with its body already there.
        WriteAtOnce(c.iSocket, c.pSsl, "HTTP/1.1 100 Continue\r\n\r\n");
        // Ends the use of the views into c.bytes; the length has been parsed already.
        c.bytes.erase(uExpectStart, uExpectEnd - uExpectStart);
    }
    return true;
}

// The part common to closing and handing over. The socket leaves epoll first, or a worker's socket
// would keep waking the loop. The open count and m_unfinished are left to the caller, which must
// not hold m_mutex.
void FrontDoor::Forget(Connection& c)
{
    epoll_ctl(m_iEpoll, EPOLL_CTL_DEL, c.iSocket, nullptr);
    m_acceptOrder.erase(c.order);
    std::lock_guard lock(m_mutex);
    if (--m_unfinishedPerAddress[c.sAddress] <= 0)
        m_unfinishedPerAddress.erase(c.sAddress);
}

void FrontDoor::Close(int iSocket, const char* pReason, const std::string& sAddress, const std::string& sLine,
                      int64_t iNowMs)
{
    const auto it = m_unfinished.find(iSocket);
    if (it == m_unfinished.end())
        return;
    const std::string sWho = sAddress; // may be the connection's own, gone below
    Connection& c = *it->second;
    Forget(c);
    {
        std::lock_guard lock(m_mutex);
        --m_iOpen;
        // Entries at zero are removed, so the map holds only addresses with open connections and
        // does not grow with each new visitor.
        if (--m_openPerAddress[c.sAddress] <= 0)
            m_openPerAddress.erase(c.sAddress);
        m_uLargeBodyBytes -= c.uLargeBody;
    }
    if (c.pSsl)
        SSL_free(c.pSsl);
    close(iSocket);
    // c is destroyed here; the log line below relies on the copied address.
    m_unfinished.erase(it);
    if (pReason)
        m_log.Note(pReason, sWho, sLine, iNowMs);
}

void FrontDoor::Refuse(Connection& c, int iStatus, const char* pReason, const std::string& sWhy, int64_t iNowMs)
{
    // The headers have been read by now, so a TLS handshake is finished and the answer can go out
    // there too.
    WriteAtOnce(c.iSocket, c.pSsl, Answer(iStatus, iStatus == 431 ? "headers_too_large" : "busy", sWhy));
    const std::string sAddress = c.sAddress;
    Close(c.iSocket, pReason, sAddress, m_options.sName + ": refused a request of " + sAddress + ": " + sWhy, iNowMs);
}

void FrontDoor::HandOver(Connection& c)
{
    // The open count is not lowered: the connection still holds its socket until a worker closes
    // it.
    Forget(c);
    auto pReady = std::make_unique<Ready>();
    pReady->iSocket = c.iSocket;
    pReady->pSsl = c.pSsl;
    pReady->bytes = std::move(c.bytes);
    pReady->uDropped = c.uDropped;
    pReady->sAddress = c.sAddress;
    pReady->iPort = c.iPort;
    pReady->uLargeBody = c.uLargeBody;
    pReady->whole = SteadyClock::now();
    const int iSocket = c.iSocket;
    m_unfinished.erase(iSocket); // c is gone from here on
    {
        std::lock_guard lock(m_mutex);
        // Entered under the same lock as the queue, so a worker that gets the request also finds
        // its entry.
        m_answering.insert(pReady->whole);
        m_ready.push_back(std::move(pReady));
    }
    m_wake.notify_one();
}

void FrontDoor::Work()
{
    BlockSigpipe();
    while (true) {
        std::unique_ptr<Ready> pReady;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || !m_ready.empty(); });
            // Checked before the queue, so a stopping door takes up no further request; Stop
            // closes those left.
            if (m_bStopping)
                return;
            pReady = std::move(m_ready.front());
            m_ready.pop_front();
        }
        {
            // The time for the answer starts here, not at the hand-over, so waiting in the queue
            // does not shorten it. The address is copied, as it is needed again below.
            DoorStream stream(pReady->iSocket, pReady->pSsl, std::move(pReady->bytes), pReady->uDropped,
                              pReady->sAddress, pReady->iPort,
                              SteadyClock::now() + std::chrono::seconds(kAnswerSeconds));
            m_serve(stream);
        }
        {
            std::lock_guard lock(m_mutex);
            // Erased by iterator to take out one entry; erasing by value would also drop another
            // request handed over at the same instant.
            m_answering.erase(m_answering.find(pReady->whole));
        }
        if (pReady->pSsl) {
            SSL_shutdown(pReady->pSsl); // the close notice, as far as the socket takes it at once
            SSL_free(pReady->pSsl);
        }
        close(pReady->iSocket);
        std::lock_guard lock(m_mutex);
        // Lowered after the close, so the count is not below the number of sockets really open.
        --m_iOpen;
        if (--m_openPerAddress[pReady->sAddress] <= 0)
            m_openPerAddress.erase(pReady->sAddress);
        m_uLargeBodyBytes -= pReady->uLargeBody;
    }
}

} // namespace QorServices
