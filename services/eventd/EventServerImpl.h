// The server's inside, shared by the files that register its routes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "services/common/FrontDoor.h"
#include "services/common/RateWindow.h"
#include "services/eventd/EventFixtures.h"
#include "services/eventd/EventServer.h"
#include "services/eventd/EventStore.h"
#include "services/eventd/EventTickets.h"

namespace QorEventd {

constexpr size_t kMaxPathLength = 512;         // bytes of a request path
constexpr size_t kMaxRequestBody = 1024 * 1024; // beyond every route's own limit: refused unread

// The server's error codes in its replies to the try routes.
enum ServerError : int {
    E_NO_ERROR = 0,
    E_DATASTORE_ERROR = 1,
    E_REQUEST_PARSING_ERROR = 2,
    E_TOCKEN_ERROR = 3,
    E_EVENT_NOT_EXIST = 4,
    E_EVENT_NOT_ACTIVE = 5,
    E_EVENT_ALLREADY_DONE = 6,
    E_RACE_NOT_STARTED = 7,
    E_RACE_TOO_LONG = 8,
    // (9 is the game's own: the clocks differ)
    E_TIME_NOT_DRIVABLE = 20,   // a time no car could have driven in the try the server saw
    E_TOO_MANY_OPEN_TRIES = 21, // the player holds the most open tries allowed
};

constexpr const char* kJsonType = "application/json; charset=utf-8";

// A POST body read by the route itself, kept up to uCap bytes: the HTTP library's own reading
// refuses form bodies over 8 KiB before any route sees them, and the analytics sink takes 64.
// False when the body was longer than uCap (it is read to its end all the same, within the
// server's 1 MiB limit, so the connection stays usable), or over that limit (read and
// dropped by the library) or cut short.
bool ReadCappedBody(const httplib::ContentReader& reader, size_t uCap, std::string& body);

struct EventServer::Impl {
    Impl(const EventServer& server, const EventServerOptions& options)
        : server(server), options(options), tickets(options.sPlatformUrl, options.sPlatformKey),
          analyticsPerMinute(60 * 1000, options.uAnalyticsPerMinute),
          analyticsPerDay(86400 * 1000, options.uAnalyticsPerDay)
    {
    }

    const EventServer& server;
    const EventServerOptions& options;
    std::vector<FixtureEvent> events; // read once at start, never changed after
    EventStore store;
    EventTickets tickets;
    QorServices::DoorServer<httplib::Server> http; // given requests the door read through TLS
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls{nullptr, &SSL_CTX_free};
    std::unique_ptr<QorServices::FrontDoor> door; // after the server and TLS: stopped before they go
    QorServices::RateWindow analyticsPerMinute; // events per client address
    QorServices::RateWindow analyticsPerDay;

    void Log(const std::string& sLine) const;
    const FixtureEvent* FindEvent(const std::string& sUid) const;
    // The event as served now: its object with "ServerTime" and "IsEventActive".
    Json Served(const FixtureEvent& event, int64_t iNow) const;

    // What the end of a try at the event must show (its stage, the server's settings).
    TryBounds Bounds(const FixtureEvent& event, bool bTimed) const;

    void RegisterEventRoutes();   // current and past events, pictures
    void RegisterTryRoutes();     // CanPlayerTry, SetPlayerTry, SetPlayerTryEnd, the analytics sink
};

} // namespace QorEventd
