#pragma once
// A session run from the command line (--lan host | join, --online create | private | quick,
// --accept-invitations): once the home menu is up it creates a room or looks for one, and
// tells the terminal what a player would see (the lobby, each player joining and getting
// ready, the host's stage, the countdown, the stage loading, the start, the finish and the
// results). With auto-ready the local player gets ready as soon as the lobby is full enough,
// the car's AI driver races, the results are acknowledged and, back in the lobby, the game
// leaves the session and quits: a race between headless games. A racer who gives up or
// leaves is told as soon as the game learns it; a player who leaves through the pause menu
// quits once the session is left. Without auto-ready the game
// meets the others in the lobby and leaves. With spectate the auto-ready game first takes a
// spectator's place and watches the race from the spectator screen. A game that accepts invitations waits for one
// after its session, joins the room it names, meets its players and quits.
// A networked race runs in wall-clock time: each frame waits for its turn (scaled by the
// session's speed), so every game of the session lives on the same clock.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class QorLobby;
class QorNetworkManager;

class QorNetworkSessionRun {
public:
    enum class Start {
        LanHost,       // a LAN room
        LanJoin,       // the first LAN room that answers
        OnlinePublic,  // a public room on the platform
        OnlinePrivate, // a private room on the platform (players come by invitation)
        OnlineQuick,   // the first public room with a free place
        Invitation     // no room of its own: waits for an invitation
    };

    struct Options {
        Start eStart = Start::LanHost;
        uint16_t uPortFirst = 60000;
        uint16_t uPortLast = 60015;
        std::string sAddress = "255.255.255.255"; // where the LAN room scan pings
        bool bAutoReady = false;
        // with auto-ready: a spectator's place once another player races; the race watched
        // from the spectator screen, the next car every kWatchTime
        bool bSpectate = false;
        int iPlayers = 2;      // lobby players the run waits for
        uint32_t uSpeed = 1;   // game seconds per wall second
        bool bPaceFrames = true; // tests run frames as fast as they can
        int iJoinTries = 30;     // room searches before a joining game gives up
        bool bInvite = false;    // invite the platform's invitees once the room is made
        bool bAcceptInvitations = false;
        float fInvitationWait = 90.f; // s of wall time an accepting game waits
    };

    QorNetworkSessionRun(QorNetworkManager& manager, const Options& options);

    // Once per frame after the session's update.
    void Update(float fFrameTime);
    // The run was started (the front end was up).
    bool IsStarted() const { return m_bStarted; }
    // The run left its last session and asks the program to end.
    bool IsDone() const { return m_bDone; }
    bool IsOnline() const { return m_options.eStart >= Start::OnlinePublic; }
    // Race ms per wall ms a game of the session runs at when its frames keep their turn (no
    // game runs faster); 0 when frames are not paced.
    float RacePace() const { return m_options.bPaceFrames ? static_cast<float>(m_options.uSpeed) : 0.f; }

    // A line for the player on the terminal, kept in the log too.
    static void Tell(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));

private:
    // How a racer's race ended, as the results name it.
    enum class Outcome {
        Time,    // finished with a time
        NoTime,  // not classified: the race's end came first, or no finish is known yet
        GivenUp, // gave the race up
        Left     // left the session (or his game closed) before any finish
    };
    struct ResultRow {
        std::string sName;
        int iTimeMs = 0; // with Outcome::Time only
        Outcome eOutcome = Outcome::NoTime;
        bool bLocal = false;
    };

    bool IsFrontEndUp() const;
    bool IsHost() const;
    void StartSession();
    void OnStateChanged(int iPrevious, int iState);
    void FollowLobby();
    void AutoReady();
    void MeetAndLeave(float fFrameTime);
    void Leave(const char* pWhy);
    void AfterSession();
    void FollowRace(float fFrameTime);
    // A spectator's race: the car the camera follows told as it changes (the full model of
    // its player's car once it is swapped in), the spectator screen's next-car button (or,
    // at the end of the list, its previous-car button) pressed every kWatchTime; the cars its
    // list holds told as they change.
    void WatchRace(float fFrameTime);
    // The racers who gave up or left, told as soon as this game learns it; the pause menu's
    // opening and closing over the running race.
    void FollowRacers();
    void FollowPauseMenu();
    void CaptureResults();
    void TellResults();
    static bool SameResults(const std::vector<ResultRow>& a, const std::vector<ResultRow>& b);
    void PaceFrame();
    // The LAN host's stage: the race manager's selection, else the first drivable rally's
    // first special at dawn in clear weather; told to the room.
    void ChooseStage();
    // The online host, once the lobby is full enough, takes the next special of the rally
    // through the lobby menu, as a player would.
    void ChangeStage();
    void ToggleReady();
    // The lobby menu when it is the menu on top, else null.
    QorLobby* OpenLobby() const;
    void TellLobbyMenu();
    // A search that found no room offers join-or-create; nobody answers it here: look again.
    void RetryJoin();
    int CountPlayers() const;
    // "Rally Finland, Finland SS1, at dawn": the race manager's selection as the player reads it.
    static std::string StageName();

    QorNetworkManager& m_manager;
    Options m_options;
    const char* m_pTag = "lan";
    bool m_bStarted = false;
    bool m_bDone = false;
    int m_iLastState = 0;
    bool m_bReadySent = false;
    bool m_bRaced = false;
    bool m_bGoTold = false;
    bool m_bResultsSent = false;
    bool m_bLeaving = false;
    bool m_bInvitedSession = false;   // the session came from an invitation
    bool m_bNewRoom = true;           // the next lobby is a room entered anew, not a return
    bool m_bWaitingInvitation = false;
    bool m_bInvited = false;          // the invitees were invited
    bool m_bStageChanged = false;
    bool m_bSpectatorTold = false;    // the spectator's place was asked for
    float m_fSpectatorAsk = 0.f;      // s since it was last asked for
    float m_fWatchTime = 0.f;         // s the spectator watched the car it follows
    const void* m_pWatched = nullptr; // the car last told as followed (compared only)
    std::string m_sWatchList;         // the spectator screen's cars last told
    bool m_bMetEveryone = false;
    bool m_bLobbyMenuTold = false;
    float m_fMetTime = 0.f;   // s since the lobby first held the players the run waits for
    float m_fStateTime = 0.f; // s of game time in the current state
    float m_fResultsTime = 0.f; // s of game time since the local finish
    int m_iJoinTries = 0;
    int m_iPlayerCount = 0;   // lobby players last frame
    std::array<std::u16string, 8> m_asNames{};
    std::array<bool, 8> m_abReady{};
    std::array<bool, 8> m_abGiveUpTold{}; // this race's racers told as having given up
    std::array<bool, 8> m_abLeftTold{};   // ... and as gone
    bool m_bPauseOpen = false;            // the pause menu was open last frame
    std::vector<ResultRow> m_results;
    std::vector<ResultRow> m_toldResults; // the table last shown to the player
    bool m_bResultsTold = false;
    bool m_bServiceNoticeTold = false; // the lobby screen's service notice was told
    std::chrono::steady_clock::time_point m_lobbyAgain{}; // back in the lobby after the race
    std::string m_sStage;
    std::string m_sLobbyStage; // the stage last told in the lobby
    std::chrono::steady_clock::time_point m_nextFrame{};
    std::chrono::steady_clock::time_point m_waitStart{};
};
