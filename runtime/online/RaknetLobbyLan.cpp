#include "runtime/online/RaknetLobbyLan.h"

#include <cstring>

#include "platform/core/Log.h"
#include "platform/online/peer/FullyConnectedMesh2.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "runtime/online/NetworkEnums.h"
#include "runtime/online/RaknetNetworkManager.h"

namespace Brenmor::Network {

#define LAN_LOG(operation, ...)                                                                       \
    QMU_LOG_FN(::Brenmor::Core::LOG_INFO, 0, "Brenmor::Network::RaknetLobbyLan::" operation, \
               "[*** Network ***] " __VA_ARGS__)

namespace {

// Identifier byte and 32-bit time before a pong's answer text.
constexpr unsigned kPongHeaderBytes = 5;

} // namespace

RaknetLobbyLan::RaknetLobbyLan(RaknetNetworkManager* pManager) : RaknetLobbyGeneric(pManager)
{
    m_uScanPort = pManager ? pManager->GetPortFirst() : RaknetNetworkManager::kLanPortFirst;
}

void RaknetLobbyLan::Startup() { ResetRooms(); }

std::string RaknetLobbyLan::GetPingText() const { return std::string(kGameId) + m_sFirstText + m_sSecondText; }

void RaknetLobbyLan::SetExtraTexts(const std::string& sFirst, const std::string& sSecond)
{
    m_sFirstText = sFirst;
    m_sSecondText = sSecond;
}

bool RaknetLobbyLan::SearchRooms()
{
    // The scan of the join is the search: one room to try.
    m_iRoomCount = 1;
    m_iResultCode = 9;
    return true;
}

bool RaknetLobbyLan::LockRoom()
{
    LAN_LOG("LockRoom", "RaknetLobbyLan::LockRoom");
    RakNet::RakPeerInterface* pPeer = m_pManager ? m_pManager->GetPeer() : nullptr;
    if (pPeer) {
        pPeer->SetMaximumIncomingConnections(pPeer->NumberOfConnections());
        pPeer->SetOfflinePingResponse(nullptr, 0);
    }
    return true;
}

bool RaknetLobbyLan::UnlockRoom()
{
    LAN_LOG("UnlockRoom", "RaknetLobbyLan::UnlockRoom");
    RakNet::RakPeerInterface* pPeer = m_pManager ? m_pManager->GetPeer() : nullptr;
    if (pPeer) {
        pPeer->SetMaximumIncomingConnections(RaknetNetworkManager::kMaxIncoming);
        const std::string sText = GetPingText();
        pPeer->SetOfflinePingResponse(sText.c_str(), static_cast<unsigned>(sText.size() + 1)); // with its zero
    }
    return true;
}

void RaknetLobbyLan::OnUnconnectedPong(const RakNet::Packet& packet)
{
    if (!m_pManager || !packet.data || packet.length <= kPongHeaderBytes)
        return;
    // The answer is a text closed by its zero byte inside the packet; one that runs to the
    // packet's end without it is not a room's answer.
    const char* pText = reinterpret_cast<const char*>(packet.data + kPongHeaderBytes);
    const size_t uMax = packet.length - kPongHeaderBytes;
    const size_t uLength = strnlen(pText, uMax);
    if (uLength == uMax) {
        QMU_LOG_FN(::Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetLobbyLan::OnUnconnectedPong",
                   "[*** Network ***] RaknetLobbyLan::OnUnconnectedPong => answer of %u bytes from %s has no closing "
                   "zero: refused",
                   packet.length, packet.systemAddress.ToString());
        return;
    }
    if (std::string(pText, uLength) != GetPingText())
        return;
    const std::string sAddress = packet.systemAddress.ToString(false);
    m_answered = packet.systemAddress;
    m_pManager->ConnectionAdd(sAddress.c_str(), packet.systemAddress.port);
}

void RaknetLobbyLan::Update(float fFrameTime)
{
    if (!m_pManager)
        return;
    const int iStep = m_pManager->GetStep();
    switch (m_pManager->GetState()) {
    case NS_RaknetInitializing:
        if (m_iResultCode == 0) {
            if (iStep == 1)
                m_iResultCode = 1;
            else if (iStep == 3)
                m_iResultCode = 3;
            else if (iStep == 4)
                m_iResultCode = 5;
            else if (iStep == 6)
                m_iResultCode = 33;
        }
        break;
    case NS_CreatingRoom:
        if (iStep == 1)
            m_iResultCode = 13;
        else if (iStep == 2)
            m_iResultCode = 15;
        break;
    case NS_JoiningRoom:
        UpdateScan(fFrameTime);
        break;
    case NS_AwaitingRoomConnection:
        m_iResultCode = 25;
        break;
    case NS_LobbyDisconnecting:
    case NS_RaknetQuit:
        if (iStep == 1)
            m_iResultCode = 33;
        else if (iStep == 7)
            m_iResultCode = 35;
        break;
    default: break;
    }
}

void RaknetLobbyLan::UpdateScan(float fFrameTime)
{
    const bool bConnected = m_pManager->IsConnected();
    if (m_pManager->GetStep() == 1 && bConnected)
        m_iResultCode = 21;
    // The first accepted connection ends the scan: pinging on would restart the host
    // election that the room's members just agreed on.
    const unsigned uEnd = static_cast<unsigned>(m_pManager->GetPortLast()) + 1;
    if (!bConnected && m_uScanPort < uEnd) {
        RakNet::RakPeerInterface* pPeer = m_pManager->GetPeer();
        if (m_fScanTimer == 0.f) {
            if (RakNet::FullyConnectedMesh2* pMesh = m_pManager->GetMesh())
                pMesh->ResetHostCalculation();
            if (pPeer)
                pPeer->Ping(m_pManager->GetDiscoveryAddress().c_str(), static_cast<unsigned short>(m_uScanPort), true);
        }
        const float fBefore = m_fScanTimer;
        m_fScanTimer += fFrameTime;
        // A ping is one datagram: a host whose socket overflowed for a moment (strangers
        // flooding it, a busy machine) never saw it. Halfway to the next port the port is
        // pinged once more, unless a room has answered already.
        const float fHalf = kPingInterval / 2.f;
        if (fBefore > 0.f && fBefore < fHalf && m_fScanTimer >= fHalf && m_fScanTimer < kPingInterval && pPeer &&
            m_answered == RakNet::UNASSIGNED_SYSTEM_ADDRESS)
            pPeer->Ping(m_pManager->GetDiscoveryAddress().c_str(), static_cast<unsigned short>(m_uScanPort), true);
        if (m_fScanTimer >= kPingInterval) {
            ++m_uScanPort;
            m_fScanTimer = 0.f;
        }
    } else if (!bConnected) {
        // A room that answered is joined, not given up for one of this peer's own: while the
        // connection to it is still being made (a busy host takes a few tries), the scan waits
        // for its outcome, which comes within the connection attempt's own time-out.
        RakNet::RakPeerInterface* pPeer = m_pManager->GetPeer();
        if (m_fScanTimer == 0.f && pPeer && m_answered != RakNet::UNASSIGNED_SYSTEM_ADDRESS &&
            pPeer->GetConnectionState(RakNet::AddressOrGUID(m_answered)) == RakNet::IS_CONNECTING) {
            if (!m_bWaitingForRoom)
                LAN_LOG("UpdateScan", "RaknetLobbyLan::UpdateScan => the room at %s answered: waiting for the connection",
                        m_answered.ToString());
            m_bWaitingForRoom = true;
            return;
        }
        // Nobody answered (or the room that did could not be reached): this peer opens a
        // public room itself.
        if (m_fScanTimer == 0.f)
            m_pManager->NetworkExit_Connections();
        m_fScanTimer += fFrameTime;
        if (m_fScanTimer >= kScanEndWait) {
            m_pManager->SetState(NS_RaknetInitialized);
            m_iResultCode = 12;
        }
    }
    if (m_pManager->GetStep() == 2)
        m_iResultCode = 23;
}

} // namespace Brenmor::Network
