#include "platform/online/peer/ReadyEvent.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/RakPeerInterface.h"

namespace RakNet {

namespace {

// Every ready-event message: [id][int32 event id, big-endian].
constexpr unsigned kMessageBytes = 5;

// Peers of a mesh are at most a handful; more than this cannot be connected at once.
constexpr unsigned short kMaxListedSystems = 64;

} // namespace

ReadyEvent::ReadyEvent() = default;
ReadyEvent::~ReadyEvent() = default;

ReadyEvent::Event* ReadyEvent::FindEvent(int eventId)
{
    auto it = m_mEvents.find(eventId);
    return it == m_mEvents.end() ? nullptr : &it->second;
}

ReadyEvent::Event& ReadyEvent::MakeEvent(int eventId)
{
    return m_mEvents[eventId];
}

bool ReadyEvent::SetEvent(int eventId, bool isReady)
{
    const bool bExisted = FindEvent(eventId) != nullptr;
    Event& event = MakeEvent(eventId);
    if (bExisted && event.bSet == isReady)
        return false;
    event.bSet = isReady;
    // unsetting opens a new round unless the event was forced complete
    if (!isReady && !event.bForced)
        event.bCompleted = false;
    SendStatus(eventId, AddressOrGUID(UNASSIGNED_RAKNET_GUID), true);
    CheckCompletion(eventId);
    return true;
}

bool ReadyEvent::ForceCompletion(int eventId)
{
    Event& event = MakeEvent(eventId);
    if (event.bForced)
        return false;
    event.bSet = true;
    event.bCompleted = true;
    event.bForced = true;
    SendMessage(ID_READY_EVENT_FORCE_ALL_SET, eventId, AddressOrGUID(UNASSIGNED_RAKNET_GUID), true);
    return true;
}

bool ReadyEvent::DeleteEvent(int eventId)
{
    if (m_mEvents.erase(eventId) == 0)
        return false;
    // the others must not go on counting us as set
    SendMessage(ID_READY_EVENT_UNSET, eventId, AddressOrGUID(UNASSIGNED_RAKNET_GUID), true);
    return true;
}

bool ReadyEvent::IsEventSet(int eventId)
{
    const Event* event = FindEvent(eventId);
    return event != nullptr && event->bSet;
}

bool ReadyEvent::IsEventCompleted(int eventId)
{
    const Event* event = FindEvent(eventId);
    return event != nullptr && event->bCompleted;
}

bool ReadyEvent::AddToWaitList(int eventId, RakNetGUID guid)
{
    Event& event = MakeEvent(eventId);
    std::vector<RakNetGUID> vAdd;
    if (guid == UNASSIGNED_RAKNET_GUID) {
        if (rakPeerInterface == nullptr)
            return false;
        SystemAddress aSystems[kMaxListedSystems];
        unsigned short uCount = kMaxListedSystems;
        rakPeerInterface->GetConnectionList(aSystems, &uCount);
        for (unsigned short i = 0; i < uCount; ++i)
            vAdd.push_back(rakPeerInterface->GetGuidFromSystemAddress(aSystems[i]));
    } else {
        vAdd.push_back(guid);
    }
    bool bAdded = false;
    for (const RakNetGUID& member : vAdd) {
        if (member == UNASSIGNED_RAKNET_GUID ||
            std::find(event.vWaitList.begin(), event.vWaitList.end(), member) != event.vWaitList.end())
            continue;
        event.vWaitList.push_back(member);
        bAdded = true;
        // tell it where we stand and ask where it stands
        SendStatus(eventId, AddressOrGUID(member), false);
        SendMessage(ID_READY_EVENT_QUERY, eventId, AddressOrGUID(member), false);
    }
    return bAdded;
}

bool ReadyEvent::RemoveFromWaitList(int eventId, RakNetGUID guid)
{
    Event* event = FindEvent(eventId);
    if (event == nullptr)
        return false;
    const size_t uBefore = event->vWaitList.size();
    if (guid == UNASSIGNED_RAKNET_GUID)
        event->vWaitList.clear();
    else
        event->vWaitList.erase(std::remove(event->vWaitList.begin(), event->vWaitList.end(), guid),
                               event->vWaitList.end());
    if (event->vWaitList.size() == uBefore)
        return false;
    CheckCompletion(eventId);
    return true;
}

void ReadyEvent::GetWaitList(int eventId, std::vector<RakNetGUID>& members)
{
    const Event* event = FindEvent(eventId);
    members = event != nullptr ? event->vWaitList : std::vector<RakNetGUID>();
}

bool ReadyEvent::IsInWaitList(int eventId, RakNetGUID guid)
{
    const Event* event = FindEvent(eventId);
    return event != nullptr && std::find(event->vWaitList.begin(), event->vWaitList.end(), guid) != event->vWaitList.end();
}

unsigned ReadyEvent::GetEventListSize() const
{
    return static_cast<unsigned>(m_mEvents.size());
}

int ReadyEvent::GetEventAtIndex(unsigned index) const
{
    if (index >= m_mEvents.size())
        return 0;
    auto it = m_mEvents.begin();
    std::advance(it, index);
    return it->first;
}

ReadyEventSystemStatus ReadyEvent::GetReadyStatus(int eventId, RakNetGUID guid)
{
    if (FindEvent(eventId) == nullptr)
        return RES_UNKNOWN_EVENT;
    if (!IsInWaitList(eventId, guid))
        return RES_NOT_WAITING;
    auto eventIt = m_mRemoteStatus.find(eventId);
    if (eventIt == m_mRemoteStatus.end())
        return RES_WAITING;
    auto it = eventIt->second.find(guid.g);
    if (it == eventIt->second.end())
        return RES_WAITING;
    if (it->second == REMOTE_ALL_SET)
        return RES_ALL_READY;
    return it->second == REMOTE_SET ? RES_READY : RES_WAITING;
}

ReadyEvent::RemoteStatus ReadyEvent::LocalStatus(int, const Event* event) const
{
    if (event == nullptr || !event->bSet)
        return REMOTE_UNSET;
    return event->bCompleted ? REMOTE_ALL_SET : REMOTE_SET;
}

bool ReadyEvent::AllWaitersReady(int eventId, const Event& event) const
{
    auto eventIt = m_mRemoteStatus.find(eventId);
    for (const RakNetGUID& member : event.vWaitList) {
        if (eventIt == m_mRemoteStatus.end())
            return false;
        auto it = eventIt->second.find(member.g);
        if (it == eventIt->second.end() || (it->second != REMOTE_SET && it->second != REMOTE_ALL_SET))
            return false;
    }
    return true;
}

void ReadyEvent::CheckCompletion(int eventId)
{
    Event* event = FindEvent(eventId);
    if (event == nullptr || !event->bSet || event->bCompleted || !AllWaitersReady(eventId, *event))
        return;
    event->bCompleted = true;
    DeliverToCaller(ID_READY_EVENT_ALL_SET, eventId);
    SendStatus(eventId, AddressOrGUID(UNASSIGNED_RAKNET_GUID), true);
}

void ReadyEvent::SendStatus(int eventId, const AddressOrGUID& target, bool broadcast)
{
    static const unsigned char kIds[] = {ID_READY_EVENT_UNSET, ID_READY_EVENT_UNSET, ID_READY_EVENT_SET,
                                         ID_READY_EVENT_ALL_SET};
    SendMessage(kIds[LocalStatus(eventId, FindEvent(eventId))], eventId, target, broadcast);
}

void ReadyEvent::SendMessage(unsigned char messageId, int eventId, const AddressOrGUID& target, bool broadcast)
{
    if (rakPeerInterface == nullptr)
        return;
    BitStream message;
    message.Write(static_cast<uint8_t>(messageId));
    message.Write(static_cast<int32_t>(eventId));
    SendUnified(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast);
}

void ReadyEvent::DeliverToCaller(unsigned char messageId, int eventId)
{
    if (rakPeerInterface == nullptr)
        return;
    Packet* packet = rakPeerInterface->AllocatePacket(kMessageBytes);
    BitStream message;
    message.Write(static_cast<uint8_t>(messageId));
    message.Write(static_cast<int32_t>(eventId));
    std::copy(message.GetData(), message.GetData() + kMessageBytes, packet->data);
    packet->guid = rakPeerInterface->GetMyGUID();
    packet->systemAddress = rakPeerInterface->GetMyBoundAddress();
    rakPeerInterface->PushBackPacket(packet, false);
}

PluginReceiveResult ReadyEvent::OnReceive(Packet* packet)
{
    if (packet == nullptr || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const unsigned char uId = packet->data[0];
    if (uId != ID_READY_EVENT_SET && uId != ID_READY_EVENT_UNSET && uId != ID_READY_EVENT_ALL_SET &&
        uId != ID_READY_EVENT_QUERY && uId != ID_READY_EVENT_FORCE_ALL_SET)
        return RR_CONTINUE_PROCESSING;
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    int32_t iEventId = 0;
    if (!in.Read(iEventId)) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "ready event: %s of %u bytes from %s dropped",
                MessageIdentifierName(uId), packet->length, packet->guid.ToString());
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    // Only events this peer has are talked about: a made-up number creates nothing here (not
    // an event, not a status record), whatever the message. A status sent before this peer
    // created the event is asked for again when its sender joins the event's wait list.
    const bool bForcer = m_forcingPeer != UNASSIGNED_RAKNET_GUID && packet->guid == m_forcingPeer;
    const char* pRefusal = nullptr;
    if (rakPeerInterface != nullptr && rakPeerInterface->IsWithheld(packet->guid))
        pRefusal = "comes from a peer the room has not let in"; // it learns no status either
    else if (FindEvent(iEventId) == nullptr)
        pRefusal = "names an event this peer does not have";
    else if (uId == ID_READY_EVENT_FORCE_ALL_SET && !bForcer)
        pRefusal = "forces an event but its sender is not the host";
    if (pRefusal != nullptr) {
        ++m_uRefused;
        // A flood is told in a few lines, not one per message. Peers delete an event at their
        // own pace, so a status about one this peer no longer has also comes in honest play:
        // only a forced completion from a peer that may not force is worth a warning.
        const bool bForcing = uId == ID_READY_EVENT_FORCE_ALL_SET && !bForcer;
        if (m_uRefused <= 8 || m_uRefused % 1000 == 0)
            QMU_LOG(bForcing ? Brenmor::Core::LOG_WARNING : Brenmor::Core::LOG_INFO, 0,
                    "ready event: %s for event %d from %s dropped: it %s (%u so far; %u events here)",
                    MessageIdentifierName(uId), static_cast<int>(iEventId), packet->guid.ToString(), pRefusal,
                    m_uRefused, GetEventListSize());
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    std::map<uint64_t, RemoteStatus>& statuses = m_mRemoteStatus[iEventId];
    switch (uId) {
    case ID_READY_EVENT_SET: statuses[packet->guid.g] = REMOTE_SET; break;
    case ID_READY_EVENT_UNSET: statuses[packet->guid.g] = REMOTE_UNSET; break;
    case ID_READY_EVENT_ALL_SET: statuses[packet->guid.g] = REMOTE_ALL_SET; break;
    case ID_READY_EVENT_QUERY: SendStatus(iEventId, AddressOrGUID(packet->guid), false); break;
    case ID_READY_EVENT_FORCE_ALL_SET: {
        statuses[packet->guid.g] = REMOTE_ALL_SET;
        Event& event = MakeEvent(iEventId);
        const bool bAlreadyComplete = event.bCompleted;
        event.bSet = true;
        event.bCompleted = true;
        event.bForced = true;
        // the caller hears of an event's completion once, however many peers force it
        return bAlreadyComplete ? RR_STOP_PROCESSING_AND_DEALLOCATE : RR_CONTINUE_PROCESSING;
    }
    default: break;
    }
    CheckCompletion(iEventId);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void ReadyEvent::OnClosedConnection(const SystemAddress&, RakNetGUID rakNetGUID, int)
{
    for (auto& entry : m_mRemoteStatus)
        entry.second.erase(rakNetGUID.g);
    std::vector<int> vEvents;
    for (auto& entry : m_mEvents) {
        std::vector<RakNetGUID>& list = entry.second.vWaitList;
        list.erase(std::remove(list.begin(), list.end(), rakNetGUID), list.end());
        vEvents.push_back(entry.first);
    }
    // a departure may be all an event was waiting for
    for (int iEventId : vEvents)
        CheckCompletion(iEventId);
}

void ReadyEvent::OnRakPeerShutdown()
{
    m_forcingPeer = UNASSIGNED_RAKNET_GUID;
    m_mRemoteStatus.clear();
    for (auto& entry : m_mEvents)
        entry.second.vWaitList.clear();
}

void ReadyEvent::OnDetach()
{
    OnRakPeerShutdown();
}

} // namespace RakNet
