#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "runtime/online/HttpClient.h"
#include "runtime/online/LeaderBoardService.h"
#include "runtime/online/SteamManager.h"
#include "runtime/online/SteamWrapperWin32.h"
#include "tests/support/WaitFor.h"

using namespace Brenmor::Game;

using TestSupport::WaitFor;

namespace {

// A request that records whether it ran and can hold the worker until released.
class ProbeTask : public LeaderBoardTask {
public:
    ProbeTask(LeaderBoardTaskKind eKind, std::atomic<int>* pDeleted, bool bHold)
        : LeaderBoardTask(eKind), m_pDeleted(pDeleted), m_bHold(bHold)
    {
    }
    ~ProbeTask() override { ++*m_pDeleted; }
    void Exec(LeaderBoardBase*) override
    {
        m_bRan = true;
        while (m_bHold && !m_bRelease.load())
            Brenmor::Core::Thread::Sleep(1);
        m_iStatus = LB_STATUS_OK;
    }
    void Cancel() override { m_bRelease.store(true); }

    std::atomic<int>* m_pDeleted;
    bool m_bHold;
    std::atomic<bool> m_bRan{false};
    std::atomic<bool> m_bRelease{false};
};

class LeaderBoardServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LeaderBoardService::s_pInstance, nullptr); }
    void TearDown() override
    {
        if (LeaderBoardService::s_pInstance) {
            LeaderBoardService::s_pInstance->Destroy();
            delete LeaderBoardService::s_pInstance;
        }
    }
};

} // namespace

TEST_F(LeaderBoardServiceTest, CreatedOnceWithItsBoardNames)
{
    const char* const names[] = {"BOARD_A", nullptr, "BOARD_C"};
    ASSERT_EQ(LeaderBoardService::Create(3, names), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    ASSERT_NE(pService, nullptr);
    EXPECT_TRUE(pService->IsStarted());
    EXPECT_TRUE(pService->IsInitialised());
    EXPECT_EQ(pService->GetBoardCount(), 3);
    EXPECT_EQ(pService->GetBoardName(0), "BOARD_A");
    EXPECT_EQ(pService->GetBoardName(1), "");
    EXPECT_EQ(pService->GetBoardName(2), "BOARD_C");
    EXPECT_EQ(pService->GetBoardName(3), "");
    EXPECT_EQ(pService->GetBoardName(-1), "");
    EXPECT_EQ(pService->GetBoardName(LeaderBoardSteam::kMaxBoards), "");
    EXPECT_EQ(LeaderBoardService::Create(3, names), 0x10000);
    EXPECT_EQ(LeaderBoardService::s_pInstance, pService);

    EXPECT_EQ(pService->Destroy(), 0);
    EXPECT_FALSE(pService->IsStarted());
    EXPECT_EQ(pService->Destroy(), 0x10000) << "already shut down";
    delete pService;
    EXPECT_EQ(LeaderBoardService::s_pInstance, nullptr);
}

TEST_F(LeaderBoardServiceTest, ANewerRequestReplacesTheWaitingOneUnexecuted)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    auto* pBusy = new ProbeTask(E_TASK_WRITE, &iDeleted, true);
    pService->PushTask(pBusy);
    ASSERT_TRUE(WaitFor([&] { return pService->GetWriteStatus() == LB_STATUS_IN_PROGRESS; }));

    auto* pFirstRead = new ProbeTask(E_TASK_READ, &iDeleted, false);
    pService->PushTask(pFirstRead);
    EXPECT_EQ(iDeleted.load(), 0);
    auto* pSecondRead = new ProbeTask(E_TASK_READ, &iDeleted, false);
    pService->PushTask(pSecondRead); // the first read is deleted without running
    EXPECT_EQ(iDeleted.load(), 1);
    EXPECT_EQ(pService->GetReadStatus(), LB_STATUS_NONE);

    pService->RequestCancel();
    EXPECT_EQ(pService->Update(nullptr), 0); // cancels the busy write: it ends
    ASSERT_TRUE(WaitFor([&] { return iDeleted.load() == 3; }));
    EXPECT_EQ(pService->GetWriteStatus(), LB_STATUS_OK);
    EXPECT_EQ(pService->GetReadStatus(), LB_STATUS_OK) << "the second read ran";
}

TEST_F(LeaderBoardServiceTest, ShutdownCancelsTheRunningRequestAndDropsTheWaitingOne)
{
    ASSERT_EQ(LeaderBoardService::Create(0, nullptr), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    std::atomic<int> iDeleted{0};
    pService->PushTask(new ProbeTask(E_TASK_READ, &iDeleted, true));
    ASSERT_TRUE(WaitFor([&] { return pService->GetReadStatus() == LB_STATUS_IN_PROGRESS; }));
    pService->PushTask(new ProbeTask(E_TASK_WRITE, &iDeleted, false));
    EXPECT_EQ(pService->Destroy(), 0); // would hang if the running read were not cancelled
    EXPECT_EQ(iDeleted.load(), 2);
    EXPECT_EQ(pService->GetWriteStatus(), LB_STATUS_NONE) << "the waiting write never ran";
}

TEST(HttpClientTest, InitStartsOneWorkerOnce)
{
    HttpClientWin32 client;
    EXPECT_FALSE(client.IsCreated());
    EXPECT_EQ(client.Init(), 0);
    EXPECT_TRUE(client.IsCreated());
    EXPECT_EQ(client.Init(), 0x10000) << "the worker is already running";
}

TEST(SteamWrapperTest, TheFirstWrapperOwnsTheManager)
{
    ASSERT_EQ(SteamManager::s_pInstance, nullptr);
    {
        SteamWrapperWin32 wrapper;
        ASSERT_NE(SteamManager::s_pInstance, nullptr);
        EXPECT_FALSE(wrapper.IsStarted());
        EXPECT_FALSE(SteamManager::s_pInstance->HasReceivedStats());
    }
    EXPECT_EQ(SteamManager::s_pInstance, nullptr);
}
