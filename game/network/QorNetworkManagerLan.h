#pragma once
// A LAN session run from the command line (--lan host | join): once the home menu is up it
// creates a room or looks for one, and tells the terminal what a player would see (the
// lobby, each player joining and getting ready, the countdown, the stage loading, the
// start, the finish and the results). With auto-ready the local player gets ready as soon
// as the lobby is full enough, the car's AI driver races, the results are acknowledged and,
// back in the lobby, the game leaves the session and quits: a race between headless games.
// A networked race runs in wall-clock time: each frame waits for its turn (scaled by the
// session's speed), so every game of the session lives on the same clock.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class QorNetworkManager;

class QorNetworkLanRun {
public:
    struct Options {
        bool bHost = true;
        uint16_t uPortFirst = 60000;
        uint16_t uPortLast = 60015;
        std::string sAddress = "255.255.255.255"; // where the room scan pings
        bool bAutoReady = false;
        int iPlayers = 2;      // lobby players auto-ready waits for
        uint32_t uSpeed = 1;   // game seconds per wall second
        bool bPaceFrames = true; // tests run frames as fast as they can
        int iJoinTries = 30;     // room scans before a joining game gives up
    };

    QorNetworkLanRun(QorNetworkManager& manager, const Options& options);

    // Once per frame after the session's update.
    void Update(float fFrameTime);
    // The run was started (the front end was up).
    bool IsStarted() const { return m_bStarted; }
    // The run left the session after its race and asks the program to end.
    bool IsDone() const { return m_bDone; }

    // A line for the player on the terminal, kept in the log too.
    static void Tell(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));

private:
    struct ResultRow {
        std::string sName;
        int iTimeMs = 0; // 0: no time
        bool bLocal = false;
    };

    bool IsFrontEndUp() const;
    void Start();
    void OnStateChanged(int iPrevious, int iState);
    void FollowLobby();
    void AutoReady();
    void FollowRace(float fFrameTime);
    void CaptureResults();
    void TellResults();
    void PaceFrame();
    // The host's stage: the race manager's selection, else the first drivable rally's first
    // special at dawn in clear weather; told to the room.
    void ChooseStage();
    // A scan that found no room offers join-or-create; nobody answers it here: look again.
    void RetryJoin();

    QorNetworkManager& m_manager;
    Options m_options;
    bool m_bStarted = false;
    bool m_bDone = false;
    int m_iLastState = 0;
    bool m_bReadySent = false;
    bool m_bRaced = false;
    bool m_bGoTold = false;
    bool m_bResultsSent = false;
    bool m_bLeaving = false;
    float m_fStateTime = 0.f; // s of game time in the current state
    float m_fResultsTime = 0.f; // s of game time since the local finish
    int m_iJoinTries = 0;
    int m_iPlayerCount = 0;   // lobby players last frame
    std::array<std::u16string, 8> m_asNames{};
    std::array<bool, 8> m_abReady{};
    std::vector<ResultRow> m_results;
    std::string m_sStage;
    std::chrono::steady_clock::time_point m_nextFrame{};
};
