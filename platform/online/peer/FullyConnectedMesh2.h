#pragma once
// Host election and mesh completion. Every connected peer that runs this plug-in is a
// participant; on connecting, both sides exchange how long ago they started (so clocks
// need not agree) and the participants they already know. The host is the participant
// (this peer included) that started earliest, ties broken by the lower GUID; whenever it
// changes the caller receives [ID_FCM2_NEW_HOST] with the new host's GUID and address.
// A peer connects to the participants it learns of (the lower GUID of each pair calls), so
// joining one member of a room connects you to all of them.
#include <cstdint>
#include <vector>

#include "platform/online/peer/PluginInterface2.h"

namespace RakNet {

class FullyConnectedMesh2 : public PluginInterface2 {
public:
    FullyConnectedMesh2();
    ~FullyConnectedMesh2() override;

    static FullyConnectedMesh2* GetInstance() { return new FullyConnectedMesh2(); }
    static void DestroyInstance(FullyConnectedMesh2* instance) { delete instance; }

    // UNASSIGNED_RAKNET_GUID while no host is known (alone, before any participant).
    RakNetGUID GetConnectedHost() const;
    SystemAddress GetConnectedHostAddr() const;
    bool IsHostSystem() const;
    // This peer starts again (newest of all) and forgets the participants and the host;
    // connected participants are told and answer with their own start times.
    void ResetHostCalculation();
    // Forgets participants and host.
    void Clear();
    unsigned GetParticipantCount() const;
    // In the order they joined.
    void GetParticipantList(std::vector<RakNetGUID>& participantList) const;
    // The peer whose participant lists say who each member is (the room's host, as the game
    // knows it): each GUID it lists is vouched for at the address it lists (the peer's identity
    // check). Lists from anyone else only say whom to call. Unassigned: nobody's.
    void SetIntroducer(const RakNetGUID& guid) { m_introducer = guid; }
    RakNetGUID GetIntroducer() const { return m_introducer; }
    // Whether this peer connects to participants it learns of (on by default).
    void SetConnectOnNewRemoteConnection(bool connect) { m_bConnectToNewParticipants = connect; }

    void OnAttach() override;
    void Update() override;
    void OnRakPeerStartup() override;
    void OnRakPeerShutdown() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnNewConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID, bool isIncoming) override;
    void OnWithheldReleased(RakNetGUID rakNetGUID) override;
    void OnClosedConnection(const SystemAddress& systemAddress, RakNetGUID rakNetGUID,
                            int lostConnectionReason) override;

private:
    struct Participant {
        RakNetGUID guid;
        SystemAddress address;
        int64_t iStartMs = 0; // in this peer's clock
    };

    void SendIntroduction(const AddressOrGUID& target, unsigned char messageId, bool askForAnswer);
    void SendNewParticipant(const Participant& joined);
    void ReadIntroduction(Packet* packet);
    void ReadNewParticipant(Packet* packet);
    void ConsiderConnecting(const RakNetGUID& guid, SystemAddress address, const SystemAddress& sender);
    // What the sender of a list says of a member: from the introducer, a vouch.
    void NoteListed(const RakNetGUID& sender, const RakNetGUID& guid, SystemAddress address,
                    const SystemAddress& senderAddress);
    void AddParticipant(const Participant& participant);
    void SendParticipantsTo(const Participant& joined);
    void RecalculateHost();

    int64_t m_iMyStartMs = 0; // in this peer's clock
    std::vector<Participant> m_vParticipants;
    // Members this peer must call (it has the lower GUID) and is not yet connected to: an
    // attempt can fail or cross another in a crowd of joins, so it is made again a few times.
    struct Missing {
        RakNetGUID guid;
        SystemAddress address;
        int64_t iNextAttemptMs = 0;
        unsigned uAttemptsLeft = 0;
    };
    std::vector<Missing> m_vMissing;
    RakNetGUID m_hostGuid;
    SystemAddress m_hostAddress;
    RakNetGUID m_introducer;
    bool m_bConnectToNewParticipants = true;
};

} // namespace RakNet
