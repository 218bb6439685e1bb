#pragma once
// The results screen of a stage: the result for the game mode and the ways out (continue,
// restart, replay, quit). It evaluates the stage (rival times, the player's position,
// achievements and statistics), shows the result in its ranking panel and, in career and
// season, walks the pages from the stage result to the standings and podiums. In the weekly
// challenge it asks the event server whether another try is allowed.
#include <memory>
#include <string>

#include "game/career/QorRankingPanel.h"
#include "platform/gui/QMUMenuBase.h"

class HttpRequest;
class QorRace;
struct QorCareerSpecialResult;

// The pages of career and season, in the order Continue walks them.
enum QorEndStagePage : int {
    PAGE_STAGE_RESULT = 0,
    PAGE_RALLY_RESULT = 1,
    PAGE_DRIVER_STANDINGS = 2,
    PAGE_RALLY_PODIUM = 3,
    PAGE_MANUFACTURER_STANDINGS = 4,
    PAGE_SEASON_PODIUM = 5,
};

class QorEndStageMenu : public QMUMenuBase {
public:
    // Input events of the screen besides the menu inputs.
    static constexpr uint32_t kInputReplay = 9;       // replay, or restart in a limited weekly event
    static constexpr uint32_t kInputLeaderboard = 43; // online leaderboard
    static constexpr uint32_t kInputProfile = 44;     // player card, or the local board
    static constexpr int kNonFinisherGap = 60000;     // ms behind the best of the class
    static constexpr const char* kSkinsetPath = "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK";
    static constexpr const char* kFontPath = "DATA:/FONTS/QOR_Clean_Roman.FNT";

    QorEndStageMenu();
    ~QorEndStageMenu() override;

    // Loads what the screen shows; the first failing status.
    int PreloadResources();
    // Ranks the stage just ended for the game mode without earning anything: the rivals'
    // times, the result table and the player's position. Answers the outcome the results will
    // show (QorRaceEndChoice value); the next ProcessStageResult shows this ranking rather than
    // drawing the rivals again.
    int RankStage();
    // Evaluates the stage just ended for the game mode (its ranking, then the achievements and
    // statistics it earns), then binds the buttons. Missing data (no rally, no special, no race
    // player) ends it silently, the previous bindings kept.
    void ProcessStageResult();

    void Open() override;
    void Close() override;
    // Polls the weekly requests, then the panel.
    int Manage() override;

    // Every input again for the page and the mode, then the legend.
    void BindButtons();

    // Actions.
    void Continue();
    void Restart();
    void AskRestart();
    void QuitCareer();
    void RequestCanPlayerTry();
    void RequestSetPlayerTry();

    // What the evaluation found (QorRaceEndChoice value) and what the screen shows.
    int GetOutcome() const { return m_eOutcome; }
    int GetPlayerPosition() const { return m_iPlayerPosition; }
    int GetPage() const { return m_iPage; }
    const QorStageResultTable& GetResultTable() const { return m_ResultTable; }
    QorRankingPanel& GetPanel() { return m_Panel; }
    Brenmor::Graphics::HudNode* GetLegend() const { return m_pLegend.Get(); }
    // The weekly requests while pending (tests answer them).
    HttpRequest* GetCanTryRequest() const { return m_pCanTryRequest; }
    HttpRequest* GetSetTryRequest() const { return m_pSetTryRequest; }

    int m_iPage = PAGE_STAGE_RESULT;
    int m_iRally = 0;   // career and season: the active record's current rally
    int m_iSpecial = 0; // career and season: the active record's current special
    bool m_bCanTry = false;
    bool m_bTryReplyReady = false;

private:
    // The rankings by game mode; false when the data they need is missing.
    bool RankCareer(bool bAbandoned);
    bool RankOtherModes();
    void RewardCareer();
    void RewardOtherModes(bool bAbandoned);
    // The panel on the page that holds the player's row.
    void ShowPlayersPage();
    void InstallRebindCallback();
    void BindStageResultButtons();
    void BindRallyResultButtons();
    void BindStandingsButtons();
    void BindLeaderboardButtons();
    void BuildButtonLegend();
    // The result rows of the first page in the log (the run log shows what the screen shows).
    void LogShownRows() const;
    // The panel back from the online leaderboard to the career's views.
    void BackToCareerView();
    void CloseAndResumeCareer();
    void PollWeeklyRequests();
    void SendWeeklyRequest(const char16_t* pEndpoint, HttpRequest*& pSlot);
    // Cancels the leaderboard read in flight and forgets the weekly score requests.
    void StopBoardReads();
    QorRace* GetRace() const;

    QorRankingPanel m_Panel;
    Brenmor::StrongPtr<Brenmor::Graphics::HudNode> m_pLegend;
    std::unique_ptr<QorCareerSpecialResult[]> m_pEntries; // one per team slot, made once
    int m_iEntryCount = 0;
    QorStageResultTable m_ResultTable;
    HttpRequest* m_pCanTryRequest = nullptr; // owned while pending
    HttpRequest* m_pSetTryRequest = nullptr; // owned while pending
    int m_eOutcome = 1;         // QorRaceEndChoice value of the last evaluation
    int m_iPlayerPosition = -1; // 0-based, -1 when none was worked out
    bool m_bRanked = false;     // a ranking waits to be shown
    bool m_bRankFound = false;  // the last ranking had the data it needs
};
