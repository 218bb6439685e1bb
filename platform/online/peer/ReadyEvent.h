#pragma once
// Ready events across the mesh: each peer sets numbered events for itself and waits for
// the peers of the event's wait list. When this peer is set and every waited-for peer
// reports set (or all ready), the caller receives once [ID_READY_EVENT_ALL_SET][int32
// event id]. ForceCompletion ends an event on every connected peer at once
// ([ID_READY_EVENT_FORCE_ALL_SET][event id] at the others). Status changes go to every
// connected peer; the internal messages never reach the caller.
// What another peer says is taken only about events this peer has: a status, a query or a
// forced completion naming any other number is dropped (it creates nothing), and a forced
// completion is taken only from the one peer named by SetForcingPeer (none by default).
#include <map>
#include <vector>

#include "platform/online/peer/PluginInterface2.h"

namespace RakNet {

enum ReadyEventSystemStatus { RES_NOT_WAITING, RES_WAITING, RES_READY, RES_ALL_READY, RES_UNKNOWN_EVENT };

class ReadyEvent : public PluginInterface2 {
public:
    ReadyEvent();
    ~ReadyEvent() override;

    static ReadyEvent* GetInstance() { return new ReadyEvent(); }
    static void DestroyInstance(ReadyEvent* instance) { delete instance; }

    // Creates the event when needed. False only when nothing changed.
    bool SetEvent(int eventId, bool isReady);
    // Completes the event here and at every connected peer. False when already forced.
    bool ForceCompletion(int eventId);
    bool DeleteEvent(int eventId);
    bool IsEventSet(int eventId);
    bool IsEventCompleted(int eventId);
    // UNASSIGNED_RAKNET_GUID adds every connected system. Creates the event when needed.
    // False when nobody was added.
    bool AddToWaitList(int eventId, RakNetGUID guid);
    bool RemoveFromWaitList(int eventId, RakNetGUID guid);
    bool IsInWaitList(int eventId, RakNetGUID guid);
    void GetWaitList(int eventId, std::vector<RakNetGUID>& members);
    // The peer whose forced completions are taken (the session's host); UNASSIGNED_RAKNET_GUID
    // takes none.
    void SetForcingPeer(RakNetGUID guid) { m_forcingPeer = guid; }
    RakNetGUID GetForcingPeer() const { return m_forcingPeer; }
    // Messages from other peers dropped because they named an event this peer does not have,
    // or forced one without being the forcing peer.
    unsigned GetRefusedCount() const { return m_uRefused; }
    unsigned GetEventListSize() const;
    // Events in ascending id order; 0 for an index past the end.
    int GetEventAtIndex(unsigned index) const;
    ReadyEventSystemStatus GetReadyStatus(int eventId, RakNetGUID guid);

    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            int lostConnectionReason) override;
    void OnRakPeerShutdown() override;
    void OnDetach() override;

private:
    // What another peer told us of its own state for an event.
    enum RemoteStatus : unsigned char { REMOTE_UNKNOWN, REMOTE_UNSET, REMOTE_SET, REMOTE_ALL_SET };

    struct Event {
        bool bSet = false;
        bool bCompleted = false; // the caller was told (all set or forced)
        bool bForced = false;
        std::vector<RakNetGUID> vWaitList; // in the order added
    };

    Event* FindEvent(int eventId);
    Event& MakeEvent(int eventId);
    bool AllWaitersReady(int eventId, const Event& event) const;
    RemoteStatus LocalStatus(int eventId, const Event* event) const;
    void SendStatus(int eventId, const AddressOrGUID& target, bool broadcast);
    void SendMessage(unsigned char messageId, int eventId, const AddressOrGUID& target, bool broadcast);
    void CheckCompletion(int eventId);
    void DeliverToCaller(unsigned char messageId, int eventId);

    std::map<int, Event> m_mEvents;
    // event id -> GUID value -> last status that peer sent for it
    std::map<int, std::map<uint64_t, RemoteStatus>> m_mRemoteStatus;
    RakNetGUID m_forcingPeer;
    unsigned m_uRefused = 0;
};

} // namespace RakNet
