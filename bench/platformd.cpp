// Load on the platform service as games make it: N players signed in, in lobbies of eight, each
// asking for its lobby twice a second and storing its statistics every two seconds, for 6 s.
// The service runs in-process over a WAL database file, each player on its own thread with its
// own kept-alive connection. Prints, for 8 and 64 players:
//     platformd, 64 clients: R requests/s, p99 L ms
// Options: --clients N (one run of N players instead), --seconds S (the run's length), --unpaced
// (each player asks again as soon as it has its answer: the service's ceiling).
//     bench_platformd --clients 100 --seconds 20 --unpaced
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "services/platformd/PlatformServer.h"

namespace {

using Clock = std::chrono::steady_clock;
// Filled in by main before any run starts; the player threads share it by reference and only read
// it.
struct BenchOptions {
    std::chrono::seconds runTime{6};
    bool bUnpaced = false;
};
constexpr auto kPollPeriod = std::chrono::milliseconds(500);
// A store follows polls 0, 4, 8 and so on: 4 x 500 ms gives the two seconds, and the first store
// comes right after the first poll. A paced player thus makes 2.5 requests/s, so 64 players offer
// about 160 requests/s however fast the service is.
constexpr int kPollsPerStore = 4;

// SetUp completes these before the threads start, after which they are only read, so they need no
// lock.
struct Player {
    std::string sTicket;
    std::string sId;
    std::string sLobby;
};

httplib::Headers Auth(const std::string& sTicket) { return {{"Authorization", "Bearer " + sTicket}}; }

// Signs the players in and puts them in lobbies of eight; false when the service refuses.
bool SetUp(int iPort, int iClients, int iRun, std::vector<Player>& players)
{
    // One connection makes all the set-up calls in turn, so a lobby exists before its other
    // members ask to join it.
    httplib::Client client("127.0.0.1", iPort);
    for (int i = 0; i < iClients; ++i) {
        char aName[32];
        // The runs share one server and database, so the run number keeps their names apart:
        // player 3 is bench0_3 in the first run and bench1_3 in the second.
        std::snprintf(aName, sizeof aName, "bench%d_%d", iRun, i);
        const nlohmann::json signin = {{"user", aName}, {"secret", std::string(aName) + "-bench-secret-01"}};
        auto reply = client.Post("/v1/signin", signin.dump(), "application/json");
        // A reply that tests false means no HTTP response came at all, so it has to be tested
        // before the status is read.
        if (!reply || reply->status != 200)
            return false;
        const auto j = nlohmann::json::parse(reply->body);
        Player player{j["ticket"], j["user_id"], ""};
        // Every eighth player opens a lobby and the next seven join it. When the count is not a
        // multiple of eight the last lobby stays part full: 12 players make one of eight and one
        // of four.
        if (i % 8 == 0) {
            const nlohmann::json create = {{"public", true}, {"max_members", 8}, {"name", "bench"}, {"address", "127.0.0.1"},
                                           {"port", 30000 + i}};
            reply = client.Post("/v1/lobbies", Auth(player.sTicket), create.dump(), "application/json");
            if (!reply || reply->status != 201)
                return false;
            player.sLobby = nlohmann::json::parse(reply->body)["lobby_id"];
        } else {
            // Rounds down to the lobby's creator: player 10 takes the lobby of players[8]. This
            // relies on players being appended in index order.
            player.sLobby = players[static_cast<size_t>(i - i % 8)].sLobby;
            const nlohmann::json join = {{"address", "127.0.0.1"}, {"port", 30000 + i}};
            reply = client.Post(("/v1/lobbies/" + player.sLobby + "/join").c_str(), Auth(player.sTicket), join.dump(),
                                "application/json");
            if (!reply || reply->status != 200)
                return false;
        }
        players.push_back(std::move(player));
    }
    return true;
}

void Run(int iPort, int iClients, int iRun, const BenchOptions& bench)
{
    std::vector<Player> players;
    if (!SetUp(iPort, iClients, iRun, players)) {
        std::printf("platformd, %d clients: the service refused the set-up\n", iClients);
        return;
    }
    std::mutex mutex;
    std::vector<double> latencies; // ms
    std::atomic<int> iFailures{0};
    // Taken after the set-up, so signing in and joining count neither towards the rate nor the
    // latencies.
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < iClients; ++i) {
        // The loop index is copied because it changes while the threads run; the rest is captured
        // by reference, which holds because Run joins every thread before its locals go.
        threads.emplace_back([&, i] {
            const Player& player = players[static_cast<size_t>(i)];
            httplib::Client client("127.0.0.1", iPort);
            client.set_keep_alive(true);
            // Stops Nagle's algorithm from holding back small writes, which would show up as
            // latency.
            client.set_tcp_nodelay(true);
            // Kept per thread and merged once at the end, so the players never wait on each
            // other's lock between requests.
            std::vector<double> mine;
            const std::string sLobbyPath = "/v1/lobbies/" + player.sLobby;
            const std::string sStatsPath = "/v1/users/" + player.sId + "/stats";
            // spread the players over the period, as games started at different moments
            Clock::time_point next = start + kPollPeriod * i / iClients;
            // Paced, the scheduled time decides the end: 6 s gives each player 12 polls. A player
            // that falls behind finds its next time already past, does not sleep, and catches up.
            // Unpaced, the clock decides and next goes unused.
            for (int k = 0; bench.bUnpaced ? Clock::now() < start + bench.runTime : next < start + bench.runTime;
                 ++k, next += kPollPeriod) {
                if (!bench.bUnpaced)
                    std::this_thread::sleep_until(next);
                auto t0 = Clock::now();
                auto reply = client.Get(sLobbyPath.c_str(), Auth(player.sTicket));
                // Failed requests are timed as well, so they count in both the rate and the p99.
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!reply || reply->status != 200)
                    ++iFailures;
                if (k % kPollsPerStore != 0)
                    continue;
                const nlohmann::json stats = {{"stats", {{"POLLS", k}, {"DISTANCE_M", 100 * k}}}};
                t0 = Clock::now();
                reply = client.Post(sStatsPath.c_str(), Auth(player.sTicket), stats.dump(), "application/json");
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!reply || reply->status != 200)
                    ++iFailures;
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    // After the joins no thread touches latencies any more, so it is read below without the mutex.
    for (auto& thread : threads)
        thread.join();
    // Measured to the last answer rather than taken from runTime, since requests begun before the
    // end may finish after it.
    const double fSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    // With 960 latencies the index is 960 * 99 / 100 = 950, the 951st smallest; an empty list
    // gives 0 instead of being indexed.
    const double fP99 = latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    std::printf("platformd, %d clients%s: %.0f requests/s, p99 %.2f ms", iClients, bench.bUnpaced ? " unpaced" : "",
                static_cast<double>(latencies.size()) / fSeconds, fP99);
    if (iFailures > 0)
        std::printf(" (%d failed)", iFailures.load());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    BenchOptions bench;
    std::vector<int> clients = {8, 64};
    for (int i = 1; i < argc; ++i) {
        const std::string_view sArg = argv[i];
        // Guards the look at argv[i + 1]. An option lacking its value, or with one that atoi reads
        // as 0, falls through to the usage message.
        const bool bValue = i + 1 < argc;
        if (sArg == "--unpaced")
            bench.bUnpaced = true;
        else if (sArg == "--clients" && bValue && std::atoi(argv[i + 1]) > 0 && std::atoi(argv[i + 1]) <= 1000)
            clients = {std::atoi(argv[++i])};
        else if (sArg == "--seconds" && bValue && std::atoi(argv[i + 1]) > 0 && std::atoi(argv[i + 1]) <= 3600)
            bench.runTime = std::chrono::seconds(std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_platformd [--clients 1..1000] [--seconds 1..3600] [--unpaced]\n");
            return 2;
        }
    }
    // The process id keeps benchmarks running at the same time out of each other's database.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("bench_platformd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The server lives in this inner block so that it is destroyed before its database folder
        // is removed.
        QorPlatformd::ServerOptions options;
        options.sDbPath = (dir / "platform.sqlite").string();
        QorPlatformd::PlatformServer server(options);
        if (!server.Start()) {
            std::fprintf(stderr, "bench_platformd: %s\n", server.GetLastError().c_str());
            return 1;
        }
        int iRun = 0;
        for (int iClients : clients)
            Run(server.GetPort(), iClients, iRun++, bench);
    }
    std::error_code ec;
    // With an error_code a failed removal does not throw, and the result is ignored.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
