#pragma once
// The one leaderboard service object the game talks to (through its leaderboard handler and
// Lua): made at start-up with the game's board names, updated once per frame, shut down and
// deleted with the handler. It adds the request operations' read-state reset, the Lua table
// "Leaderboard" and the debug menu "Leaderboard".
#include <cstdint>

#include "runtime/online/LeaderBoardSteam.h"

struct lua_State;

class LeaderBoardService : public Brenmor::Game::LeaderBoardSteam {
public:
    static LeaderBoardService* s_pInstance;

    // Makes the service and starts it with the board names (InitService). 0x10000 when it
    // exists; otherwise InitService's code (the instance stays set either way, so the
    // owner's shutdown deletes it).
    static int Create(int32_t iBoardCount, const char* const* ppBoardNames);

    ~LeaderBoardService() override;

    // Starts the backend with the board names, publishes the Lua table and the debug menu.
    // 0 or the backend's code.
    virtual int InitService(int32_t iBoardCount, const char* const* ppBoardNames);
    int Destroy() override;
    // The backend's update, then the debug menu's copy of its last read (and its readout).
    int Update(Brenmor::Game::GameContext* pContext) override;

    // Reads first clear the published read status and error.
    uint32_t RetrieveRange(int32_t iBoard, int32_t iFirst, int32_t iLast) override;
    uint32_t RetrieveCount(int32_t iBoard, int32_t iCount, bool bFromEnd) override;
    uint32_t RetrieveAroundUser(int32_t iBoard, int32_t iCount) override;
    // Also empties the published rows and ranks.
    uint32_t RetrieveFriendsRange(int32_t iBoard, int32_t iFirst, int32_t iLast) override;
    uint32_t RetrieveFriendsCount(int32_t iBoard, int32_t iCount, bool bFromEnd) override;
    uint32_t WriteScore(int32_t iBoard, int32_t iProfileId,
                        const std::vector<Brenmor::Game::LeaderBoardColumn>& aColumns) override;
    uint32_t Write(const Brenmor::Game::LeaderBoardWriteRequest& request) override;

    // The Lua table "Leaderboard" and its seven functions, in the engine's Lua state.
    static void PublishLuaTable(lua_State* L);

    // ---- Debug menu (values and buttons, public for the menu's callbacks and tests) ----
    int32_t m_iDebugTableId = 0;
    int32_t m_iDebugScoreValue = 0;
    int32_t m_iDebugRequestRange = 30;
    int32_t m_iDebugRequestOffset = 0; // shown, not used by the buttons
    Brenmor::Game::LeaderBoardResults m_debugCopy; // the buttons' last read
    bool m_bDebugPending = false;
    bool m_bDebugLastWasFriends = false;
    float m_fDebugPendingTime = 0.f; // s
    void DebugInsertScore();
    void DebugRetrieveAroundPlayer();
    void DebugRetrieveFriends();
    void DebugNextPage();
    void DebugPreviousPage();
    void DebugClear();

private:
    LeaderBoardService() = default;
    void CreateDebugMenu();
    void DebugReadPage(int32_t iStart);
    bool IsDebugBusy();
    void ClearReadState();
};
