// The session's peer and plug-ins: starting and stopping them, connections, and the packet
// loop that hands the peer's own messages (connections, ready events, host changes) to the
// session manager.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/ConnectionGraph2.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/PluginInterface2.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "platform/online/peer/ReadyEvent.h"
#include "platform/online/steam/SteamApi.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetLobbyLan.h"
#include "runtime/online/RaknetLobbySteam.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetNetworkManagerLog.h"
#include "runtime/online/RaknetNetworkSpecific.h"
#include "runtime/online/RaknetRPC.h"

namespace Brenmor::Network {

// ---------------------------------------------------------------------------------------
// Session operations

namespace {

// The driver of an online session while no online lobby service exists: it refuses the
// login, so the session ends at once with the login failure instead of waiting forever.
class NoServiceLobby : public RaknetLobbyGeneric {
public:
    using RaknetLobbyGeneric::RaknetLobbyGeneric;
    bool Login() override { return false; }
};

} // namespace

std::unique_ptr<RaknetLobbyGeneric> RaknetNetworkManager::CreateLobbyDriver()
{
    if (m_bLan)
        return std::make_unique<RaknetLobbyLan>(this);
    if (SteamAPI_IsRunning())
        return std::make_unique<RaknetLobbySteam>(this);
    NET_LOG("NetworkInit", "RaknetNetworkManager::NetworkInit => online lobbies are not available: no platform client");
    return std::make_unique<NoServiceLobby>(this);
}

void RaknetNetworkManager::SetLobbyDriver(std::unique_ptr<RaknetLobbyGeneric> pLobby) { m_pLobby = std::move(pLobby); }

RaknetRPC* RaknetNetworkManager::CreateRpcPlugin() { return new RaknetRPC(this); }

int RaknetNetworkManager::NetworkInit()
{
    NET_LOG("NetworkInit", "RaknetNetworkManager::NetworkInit");
    m_pHooks = PlatformHooks(); // kept until NetworkExit
    if (m_pPeer)
        return 2;
    m_pPeer = RakNet::RakPeerInterface::GetInstance();
    if (!m_pPeer)
        return 2;
    m_pMesh = std::make_unique<RakNet::FullyConnectedMesh2>();
    m_pGraph = std::make_unique<RakNet::ConnectionGraph2>();
    m_pRpc.reset(CreateRpcPlugin());
    m_pReadyEvent = std::make_unique<RakNet::ReadyEvent>();
    if (!m_pRpc)
        return 2;
    m_pPeer->AttachPlugin(m_pMesh.get());
    m_pPeer->AttachPlugin(m_pGraph.get());
    m_pPeer->AttachPlugin(m_pRpc.get());
    m_pPeer->AttachPlugin(m_pReadyEvent.get());
    m_pHooks->Init(*this);
    m_pPeer->SetMaximumIncomingConnections(kMaxIncoming);
    m_pPeer->SetTimeoutTime(10000, RakNet::UNASSIGNED_SYSTEM_ADDRESS);
    // a peer is taken as the player it says only once the room vouched for it
    m_pPeer->SetIdentityCheck(true);
    m_pPeer->SetUnreliableTimeout(10);
    if (!StartupPeer())
        return 2;
    ClearSlots();
    m_bInRace = false;
    m_iConnectionDownState = NS_None;
    m_iConnectionDownReason = 0;
    m_pPeer->SetOccasionalPing(true);
    m_pLobby = CreateLobbyDriver();
    if (!m_pLobby)
        return 2;
    m_pLobby->Startup();
    m_pHooks->AttachLobbyPlugin(m_pPeer, m_pLobby->GetLobbyPlugin());
    return 1;
}

bool RaknetNetworkManager::StartupPeer()
{
    // Online too the peer takes the first free port of the range, not only its first port:
    // the members meet at the addresses the lobby service gives (the port each one bound), so
    // no one looks for a fixed port, and a second game on the machine still gets a session.
    for (unsigned uPort = m_uPortFirst; uPort <= m_uPortLast; ++uPort) {
        RakNet::SocketDescriptor descriptor(static_cast<unsigned short>(uPort), "");
        m_pHooks->PrepareSocket(descriptor);
        if (m_pPeer->Startup(kMaxIncoming, &descriptor, 1, -99999) == RakNet::RAKNET_STARTED)
            return true;
    }
    NET_WARN("StartupPeer", "RaknetNetworkManager::StartupPeer => no free port in %u..%u", m_uPortFirst,
             m_uPortLast);
    return false;
}

int RaknetNetworkManager::NetworkExit()
{
    if (m_iPacketLoopDepth > 0) {
        // The peer owns the packet being handled: the exit runs once the loop is over.
        m_bExitRequested = true;
        return 1;
    }
    NET_LOG("NetworkExit", "RaknetNetworkManager::NetworkExit");
    if (m_pPeer) {
        if (m_pLobby) {
            m_pLobby->Logoff();
            RakNet::PluginInterface2* pPlugin = m_pLobby->GetLobbyPlugin();
            if (pPlugin && m_pHooks)
                m_pHooks->DetachLobbyPlugin(m_pPeer, pPlugin);
            // The plug-in goes with the driver: it must not stay on the peer either way.
            if (pPlugin && pPlugin->GetRakPeerInterface() == m_pPeer)
                m_pPeer->DetachPlugin(pPlugin);
        }
        if (m_pHooks) {
            m_pHooks->ShutdownPlatformPeer(*this);
            m_pHooks->ShutdownPlatform(*this);
        }
        if (m_pReadyEvent)
            m_pPeer->DetachPlugin(m_pReadyEvent.get());
        if (m_pRpc)
            m_pPeer->DetachPlugin(m_pRpc.get());
        if (m_pGraph)
            m_pPeer->DetachPlugin(m_pGraph.get());
        m_pReadyEvent.reset();
        m_pRpc.reset();
        m_pGraph.reset();
        if (m_pMesh) {
            m_pMesh->Clear();
            m_pPeer->DetachPlugin(m_pMesh.get());
            m_pMesh.reset();
        }
        m_pPeer->Shutdown(kShutdownBlockMs, 0, RakNet::LOW_PRIORITY);
        RakNet::RakPeerInterface::DestroyInstance(m_pPeer);
        m_pPeer = nullptr;
    }
    m_pReadyEvent.reset();
    m_pRpc.reset();
    m_pGraph.reset();
    m_pMesh.reset();
    m_pLobby.reset();
    ClearSlots();
    SetState(NS_None);
    return 1;
}

int RaknetNetworkManager::NetworkExit_Connections()
{
    if (!m_pPeer)
        return 1;
    RakNet::SystemAddress aAddresses[kNetworkSlotCount];
    unsigned short uCount = kNetworkSlotCount;
    if (!m_pPeer->GetConnectionList(aAddresses, &uCount))
        uCount = 0;
    if (uCount > kNetworkSlotCount)
        uCount = kNetworkSlotCount;
    NET_LOG("NetworkExit_Connections", "RaknetNetworkManager::NetworkExit_Connections => %d", uCount);
    for (unsigned short i = 0; i < uCount; ++i)
        ConnectionDelete(RakNet::AddressOrGUID(aAddresses[i]));
    // The player is leaving the room: the goodbyes get a moment to go out before anything
    // else is let go (at most kExitWaitRounds x kExitWaitMs, once per exit).
    int iRounds = 0;
    for (; iRounds < kExitWaitRounds && m_pPeer->NumberOfConnections() > 0; ++iRounds)
        std::this_thread::sleep_for(std::chrono::milliseconds(kExitWaitMs));
    if (iRounds > 0)
        NET_LOG("NetworkExit_Connections", "RaknetNetworkManager::NetworkExit_Connections => waited %d x %d ms, "
                "%d connection(s) left", iRounds, kExitWaitMs, static_cast<int>(m_pPeer->NumberOfConnections()));
    m_pPeer->SetOfflinePingResponse(nullptr, 0);
    return 1;
}

void RaknetNetworkManager::ConnectionAdd(const char* pAddress, uint16_t uPort)
{
    NET_LOG("ConnectionAdd", "RaknetNetworkManager::ConnectionAdd => %s : %d.", pAddress ? pAddress : "", uPort);
    if (!m_pPeer || !pAddress)
        return;
    // the room this game chose to join, or a member the lobby service named: whoever answers
    // at that address is who its hello says
    m_pPeer->VouchForAddress(RakNet::SystemAddress(pAddress, uPort));
    m_pPeer->Connect(pAddress, uPort, nullptr, 0, nullptr, 0, 12, 500, 0);
}

void RaknetNetworkManager::ConnectionDelete(const RakNet::AddressOrGUID& target)
{
    const char* pText = target.rakNetGuid != RakNet::UNASSIGNED_RAKNET_GUID ? target.rakNetGuid.ToString()
                                                                            : target.systemAddress.ToString();
    NET_LOG("ConnectionDelete", "RaknetNetworkManager::ConnectionDelete => %s.", pText);
    // No pause after the close: a player who drops out mid-race, or a stranger the room turns
    // away, would otherwise stop every other player's game for that long, as often as it
    // happens (a stranger can make it happen at will). The notice goes out with the close.
    if (m_pPeer && !target.IsUndefined())
        m_pPeer->CloseConnection(target, true, 0, RakNet::IMMEDIATE_PRIORITY);
}

int RaknetNetworkManager::LobbyExit()
{
    NET_LOG("LobbyExit", "RaknetNetworkManager::LobbyExit");
    if (m_pRpc)
        m_pRpc->ClearDeferredMessages();
    for (int iEvent = 0; iEvent < NRE_Count; ++iEvent)
        DeleteReadyEvent(iEvent);
    NetworkExit_Connections();
    ClearSlots();
    m_uHostSlot = kNoHost;
    m_roomGuid = RakNet::UNASSIGNED_RAKNET_GUID;
    m_roomGate.Clear();
    if (m_pPeer) {
        m_pPeer->ClearVouches();
        m_pPeer->SetWithholdNewcomers(false);
    }
    if (m_pMesh)
        m_pMesh->SetIntroducer(RakNet::UNASSIGNED_RAKNET_GUID);
    if (m_pLobby) {
        m_pLobby->SetPrivate(false);
        m_pLobby->SetRoomCount(0);
        m_pLobby->SetAttemptIndex(0);
    }
    m_bVoiceWarningShown = false;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Packets

void RaknetNetworkManager::ProcessRPC()
{
    if (m_pRpc)
        m_pRpc->FlushDeferredMessages();
    // online, the service names the room's owner, who calls the newcomer: that call is taken
    RakNet::SystemAddress roomHost;
    if ((m_iState == NS_JoiningRoom || m_iState == NS_AwaitingRoomConnection) && m_pLobby &&
        m_pLobby->GetRoomHostAddress(roomHost))
        m_pPeer->VouchForAddress(roomHost);
    ++m_iPacketLoopDepth;
    for (RakNet::Packet* pPacket = m_pPeer->Receive(); pPacket; pPacket = m_pPeer ? m_pPeer->Receive() : nullptr) {
        if (pPacket->length == 0 || !pPacket->data) {
            NET_WARN("ProcessRPC", "RaknetNetworkManager::ProcessRPC => empty packet dropped");
            m_pPeer->DeallocatePacket(pPacket);
            continue;
        }
        const unsigned char uId = pPacket->data[0];
        const bool bLogged = uId != RakNet::ID_LIB_VOICE;
        char acLine[1024];
        acLine[0] = '\0';
        if (bLogged) {
            std::string sMe = m_pPeer->GetMyBoundAddress().ToString();
            std::string sFrom = pPacket->systemAddress.ToString();
            std::snprintf(acLine, sizeof(acLine),
                          "[*** Network ***] -------------------------- RaknetNetworkManager::ProcessRPC [%s] => "
                          "Receive packet from : %s : %s : %s, %s / %d --------------------------",
                          sMe.c_str(), sFrom.c_str(), RakNet::MessageIdentifierName(uId), NetworkStateName(m_iState),
                          pPacket->guid.ToString(),
                          static_cast<int>(m_pPeer->GetConnectionState(RakNet::AddressOrGUID(pPacket))));
            NET_LOG("ProcessRPC", "%s", acLine + 18);
        }
        switch (uId) {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        case RakNet::ID_ALREADY_CONNECTED:
        case RakNet::ID_NEW_INCOMING_CONNECTION:
            OnNewConnection(*pPacket);
            break;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
        case RakNet::ID_CONNECTION_LOST:
            OnDisconnection(*pPacket);
            break;
        case RakNet::ID_UNCONNECTED_PONG:
            if (m_iState == NS_JoiningRoom && !m_bConnected && m_pLobby)
                m_pLobby->OnUnconnectedPong(*pPacket);
            break;
        case RakNet::ID_READY_EVENT_ALL_SET:
        case RakNet::ID_READY_EVENT_FORCE_ALL_SET: {
            RakNet::BitStream stream(pPacket->data, pPacket->length, false);
            int32_t iEvent = -1;
            if (!stream.IgnoreBytes(1) || !stream.Read(iEvent) || iEvent < 0 || iEvent >= NRE_Count) {
                NET_WARN("ProcessRPC", "RaknetNetworkManager::ProcessRPC => bad ready event dropped (%u bytes)",
                         pPacket->length);
                break;
            }
            OnEveryoneReady(iEvent, uId == RakNet::ID_READY_EVENT_FORCE_ALL_SET);
            break;
        }
        case RakNet::ID_FCM2_NEW_HOST:
            OnNewHost(*pPacket);
            break;
        case RakNet::ID_LIB_VOICE:
            break;
        default:
            NET_WARN("ProcessRPC", "RaknetNetworkManager::ProcessRPC => unhandled message %s dropped",
                     RakNet::MessageIdentifierName(uId));
            break;
        }
        if (bLogged) {
            // The closing line: the opening line's length, dashes after its first 22 characters.
            const size_t uLength = std::strlen(acLine);
            for (size_t i = 22; i < uLength; ++i)
                acLine[i] = '-';
            NET_LOG("ProcessRPC", "%s", acLine + 18);
        }
        if (m_pPeer)
            m_pPeer->DeallocatePacket(pPacket);
        if (m_bExitRequested)
            break;
    }
    --m_iPacketLoopDepth;
    if (m_bExitRequested && m_iPacketLoopDepth == 0) {
        m_bExitRequested = false;
        NetworkExit();
    }
}

} // namespace Brenmor::Network
