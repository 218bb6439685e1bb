#pragma once
// The game's network manager without a peer: its local slot, its session-active answer,
// its RPC plug-in, its lobby driver and its ready events are the test's, so what each
// operation sends, marks and stores can be read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/network/QorNetworkManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/online/peer/RakNetTypes.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetRPC.h"

namespace NetworkManagerTest {

// One message the manager asked the plug-in to send.
struct Sent {
    std::string sWhat;
    RakNet::AddressOrGUID target;
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    float f = 0.f;
};

class RecordingRpc : public Brenmor::Network::RaknetRPC {
public:
    using RaknetRPC::RaknetRPC;
    void SendVehicleState(Brenmor::Network::RaknetNetworkManager*, const RakNet::AddressOrGUID& target, int iSlot) override
    {
        sent.push_back({"VehicleState", target, iSlot});
    }
    void QorRPC_CheckPoint_Send(const RakNet::AddressOrGUID& target, int iAction, int iFlag, int iCheckPoint,
                                int iVehicle, int iTime) override
    {
        sent.push_back({"CheckPoint", target, iAction, iFlag, iCheckPoint, iVehicle, iTime});
    }
    void QorRPC_SpectatorTarget_Send(const RakNet::AddressOrGUID& target, bool bWatched) override
    {
        sent.push_back({"SpectatorTarget", target, bWatched ? 1 : 0});
    }
    void QorRPC_BreakableForce_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iPosition, float fForce) override
    {
        Sent s{"BreakableForce", target, iVehicle, iPosition};
        s.f = fForce;
        sent.push_back(s);
    }
    void QorRPC_PenaltyTime_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime) override
    {
        sent.push_back({"PenaltyTime", target, iVehicle, iTime});
    }
    void QorRPC_RaceFinished_Send(const RakNet::AddressOrGUID& target, int iVehicle, int iTime) override
    {
        sent.push_back({"RaceFinished", target, iVehicle, iTime});
    }
    void QorRPC_LobbySlots_Send(Brenmor::Network::RaknetNetworkManager*) override { sent.push_back({"LobbySlots", {}}); }
    void QorRPC_LobbySlot_Send(Brenmor::Network::RaknetNetworkManager*, const RakNet::AddressOrGUID& host) override
    {
        sent.push_back({"LobbySlot", host});
    }
    std::vector<Sent> sent;
};

class TestManager : public QorNetworkManager {
public:
    TestManager() : pRpc(std::make_unique<RecordingRpc>(this)), pLobby(std::make_unique<Brenmor::Network::RaknetLobbyGeneric>(this)) {}

    int GetLocalSlotIndex() const override { return iLocal; }
    bool IsSessionActive() const override { return bActive; }
    Brenmor::Network::RaknetRPC* Rpc() const override { return pRpc.get(); }
    Brenmor::Network::RaknetLobbyGeneric* Lobby() const override { return pLobby.get(); }
    void SetLocalReady(int iEvent) override { readyEvents.push_back(iEvent); }

    // A player in the lobby slot, with the GUID 1000 + slot.
    void Place(int iSlot, bool bSpectator = false, const std::u16string& sName = u"Driver")
    {
        Brenmor::Network::NetworkSlot& slot = GetLobbySlot(iSlot);
        slot.guid = Guid(iSlot);
        slot.bSpectator = bSpectator;
        slot.sName = sName;
        slot.uOnlineId = 5000 + static_cast<uint64_t>(iSlot);
    }
    static RakNet::RakNetGUID Guid(int iSlot) { return RakNet::RakNetGUID(1000 + static_cast<uint64_t>(iSlot)); }
    // Enters iPrevious, then iState: the state machine's previous state is iPrevious.
    void Enter(int iPrevious, int iState)
    {
        SetState(iPrevious);
        SetState(iState);
    }

    int iLocal = -1;
    bool bActive = false;
    std::unique_ptr<RecordingRpc> pRpc;
    std::unique_ptr<Brenmor::Network::RaknetLobbyGeneric> pLobby;
    std::vector<int> readyEvents;
};

inline bool IsEveryone(const RakNet::AddressOrGUID& target)
{
    return target.rakNetGuid == RakNet::UNASSIGNED_RAKNET_GUID && target.systemAddress == RakNet::UNASSIGNED_SYSTEM_ADDRESS;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { Brenmor::Game::MessageBoxManager::ResetInstance(); }
    void TearDown() override { Brenmor::Game::MessageBoxManager::ResetInstance(); }

    // Arms two callbacks that no operation arms, so "unchanged" can be seen.
    void ArmSentinels()
    {
        m_manager.SetCallbacks(m_pSentinelSuccess, m_pSentinelFailure);
    }
    bool SuccessIs(int iEntry) const
    {
        return m_manager.GetSuccessCallback().Get() == Entry(iEntry);
    }
    bool FailureIs(int iEntry) const
    {
        return m_manager.GetFailureCallback().Get() == Entry(iEntry);
    }
    // -1: none; otherwise the table entry.
    const Brenmor::CallbackBase* Entry(int iEntry) const
    {
        return iEntry < 0 ? nullptr : m_manager.GetTableEntry(iEntry).Get();
    }
    // The sentinels are entries 16 and 4: no operation under test arms them.
    static constexpr int kSentinelSuccess = QorNetworkManager::CB_RacingResults;
    static constexpr int kSentinelFailure = QorNetworkManager::CB_RaknetInitialized_Failed;

    TestManager m_manager;
    Brenmor::CallbackPtr m_pSentinelSuccess = m_manager.GetTableEntry(kSentinelSuccess);
    Brenmor::CallbackPtr m_pSentinelFailure = m_manager.GetTableEntry(kSentinelFailure);
};

} // namespace NetworkManagerTest
