/*
 * Matches incoming packets to a table of receive handlers and holds outgoing messages back until a
 * flush. OnReceive finds the message byte, then either lets the packet continue or consumes it. It
 * claims nothing until a derived class has called SetHandlers. Queued messages leave through the
 * virtual Send, so the derived class decides how they travel. The per-slot histories are emptied
 * on construction and handed out by index.
 */
#include "runtime/online/RaknetRPC.h"

#include "platform/core/Log.h"

namespace Brenmor::Network {

namespace {

#define RPC_WARN(...)                                                                                        \
    QMU_LOG_FN(::Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetRPC::OnReceive", "[*** Network ***] " \
               __VA_ARGS__)

} // namespace

RaknetRPC::RaknetRPC(RaknetNetworkManager* pManager) : m_pManager(pManager) { ResetHistories(); }

RaknetRPC::~RaknetRPC() = default;

// The pointer and the count are cleaned together: (table, -1) and (null, 5) both store null and 0,
// so OnReceive never indexes a missing table.
void RaknetRPC::SetHandlers(const Handler* pTable, int iCount)
{
    m_pHandlers = iCount > 0 ? pTable : nullptr;
    m_iHandlerCount = pTable ? (iCount > 0 ? iCount : 0) : 0;
}

RakNet::PluginReceiveResult RaknetRPC::OnReceive(RakNet::Packet* pPacket)
{
    if (!m_pHandlers || !pPacket || !pPacket->data || pPacket->length == 0)
        return RakNet::RR_CONTINUE_PROCESSING;
    // The false makes the stream read the packet's own bytes without a copy, so a handler must not
    // keep the stream after it returns.
    RakNet::BitStream stream(pPacket->data, pPacket->length, false);
    uint8_t uMessage = 0;
    if (!stream.Read(uMessage))
        return RakNet::RR_CONTINUE_PROCESSING;
    // A stamped packet holds the stamp id, four bytes of time, then the real message byte, so
    // uMessage is read a second time. The time read here is not passed on to the handler.
    if (uMessage == RakNet::ID_TIMESTAMP) {
        uint32_t uTime = 0;
        if (!stream.Read(uTime) || !stream.Read(uMessage))
            return RakNet::RR_CONTINUE_PROCESSING; // too short to be ours
    }
    if (uMessage < kMessageBase)
        return RakNet::RR_CONTINUE_PROCESSING;
    // Byte 134 gives entry 0 and byte 140 entry 6. The test above has already turned lower bytes
    // away, so the index cannot be negative.
    const int iHandler = uMessage - kMessageBase;
    if (iHandler >= m_iHandlerCount || !m_pHandlers[iHandler]) {
        // A message byte past the game's table: nobody reads it.
        RPC_WARN("RaknetRPC::OnReceive => unknown message %d from %s dropped", uMessage,
                 pPacket->systemAddress.ToString());
        return RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    // The stream stands past the message byte (and the time stamp): the payload follows.
    stream.AlignReadToByteBoundary();
    m_pHandlers[iHandler](*this, stream, *pPacket);
    return RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE;
}

VehicleStateHistory* RaknetRPC::FindHistory(int iSlot)
{
    if (iSlot < 0 || iSlot >= kNetworkSlotCount)
        return nullptr;
    return &m_aHistories[static_cast<size_t>(iSlot)];
}

VehicleStateHistory& RaknetRPC::GetHistory(int iSlot)
{
    if (VehicleStateHistory* pHistory = FindHistory(iSlot))
        return *pHistory;
    QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetRPC::GetHistory",
               "[*** Network ***] RaknetRPC::GetHistory => slot index %d out of range", iSlot);
    // One scratch history serves every bad index and is emptied on each such call, so data written
    // through it does not last until the next one.
    m_scratchHistory.Reset(RakNet::GetTime());
    return m_scratchHistory;
}

void RaknetRPC::ResetHistories()
{
    const uint32_t uNow = RakNet::GetTime();
    for (VehicleStateHistory& history : m_aHistories)
        history.Reset(uNow);
}

bool RaknetRPC::IsBroadcastTarget(const RakNet::AddressOrGUID& target) { return target.IsUndefined(); }

void RaknetRPC::QueueDeferredMessage(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority ePriority,
                                     RakNet::PacketReliability eReliability, char cChannel,
                                     const RakNet::AddressOrGUID& target)
{
    DeferredMessage message;
    message.iId = iId;
    message.ePriority = ePriority;
    message.eReliability = eReliability;
    message.cChannel = cChannel;
    message.target = target;
    message.pPayload = std::make_unique<RakNet::BitStream>();
    message.pPayload->Write(payload);
    m_lDeferred.push_back(std::move(message));
}

void RaknetRPC::FlushDeferredMessages()
{
    // Taken out first: a send may queue again, for the next loop.
    std::list<DeferredMessage> lSending;
    lSending.swap(m_lDeferred);
    // The payloads live until lSending goes out of scope, so Send may read them by reference but
    // must not hold on to them.
    for (DeferredMessage& message : lSending)
        Send(message.iId, *message.pPayload, message.ePriority, message.eReliability, message.cChannel, message.target,
             IsBroadcastTarget(message.target));
}

void RaknetRPC::ClearDeferredMessages() { m_lDeferred.clear(); }

} // namespace Brenmor::Network
