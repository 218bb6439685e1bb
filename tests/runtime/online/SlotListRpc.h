/*
 * Carries lobby slots between session managers as framed bit streams: one byte for the message,
 * then the payload. A client sends its own record to the host, which stores it in the slot
 * belonging to the sender's GUID and answers with the full list to the clients. A client takes a
 * list only from the host it recognises, and only once all records have been read. Writer and
 * reader share no length or version field, so their field order must change together. The manager
 * class at the end installs this plug-in in a test session.
 */
#pragma once
// A test-only RPC plug-in carrying just the lobby's slot messages (the slot list from the
// host, a client's own slot, the ready cancel) so that whole sessions can meet in one
// process. Each slot record: GUID 64 bits, online id 64 bits, name as wide text,
// spectator bit, team and country bytes, 16 setup bytes.
#include "platform/core/Log.h"
#include "platform/online/peer/BitStream.h"
#include "platform/online/peer/RakPeerInterface.h"
#include "runtime/online/RaknetLobbyGeneric.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/online/RaknetRPC.h"
#include "runtime/online/NetworkTestSupport.h"

namespace NetworkTest {

class SlotListRpc : public Brenmor::Network::RaknetRPC {
public:
    // The values serve both as offsets from kMessageBase on the wire and as positions in the
    // handler table. kCount must stay one above the highest, here 12 + 1.
    enum { kSlots = 7, kSlot = 8, kCancelled = 9, kJoinProof = 12, kCount = 13 };

    explicit SlotListRpc(Brenmor::Network::RaknetNetworkManager* pManager) : RaknetRPC(pManager)
    {
        // The position in the table is the message number, so ReadSlots stands at 7 and
        // ReadJoinProof at 12; numbers without a handler here hold null. Being static, the table
        // outlives the constructor.
        static const Handler s_table[kCount] = {nullptr, nullptr,    nullptr,   nullptr,        nullptr,
                                                nullptr, nullptr,    &ReadSlots, &ReadSlot,     &ReadCancelled,
                                                nullptr, nullptr,    &ReadJoinProof};
        SetHandlers(s_table, kCount);
    }

    // Builds a new frame on each call and leaves the payload untouched, so a caller can send one
    // payload to several targets.
    uint32_t Send(int iId, const RakNet::BitStream& payload, RakNet::PacketPriority ePriority,
                  RakNet::PacketReliability eReliability, char cChannel, const RakNet::AddressOrGUID& target,
                  bool bBroadcast) override
    {
        RakNet::BitStream frame;
        frame.Write(static_cast<uint8_t>(kMessageBase + iId));
        frame.Write(payload);
        return SendUnified(&frame, ePriority, eReliability, cChannel, target, bBroadcast);
    }

    // Writes all the slots, used or not, because the reader expects exactly kNetworkSlotCount
    // records and no count is sent. The same payload then goes to each used slot except the host's
    // and the local one.
    void QorRPC_LobbySlots_Send(Brenmor::Network::RaknetNetworkManager* pManager) override
    {
        RakNet::BitStream payload;
        for (int i = 0; i < Brenmor::Network::kNetworkSlotCount; ++i)
            WriteRecord(payload, pManager->GetLobbySlot(i));
        const int iLocal = pManager->GetLocalSlotIndex();
        for (int i = 0; i < Brenmor::Network::kNetworkSlotCount; ++i)
            if (i != pManager->GetHostSlotIndex() && i != iLocal && pManager->IsSlotUsedRaw(i))
                Send(kSlots, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                     RakNet::AddressOrGUID(pManager->GetLobbySlot(i).guid), false);
        pManager->AddAllToWaitLists();
        // Counts calls, not packets: a list for three clients adds one, and so does a list that
        // found nobody to send to.
        ++iSlotListsSent;
    }

    // Builds the record from the peer and lobby rather than copying the slot, since the local
    // player may not have one yet. With a negative index, spectator and team keep their defaults;
    // without a lobby the name is empty.
    void QorRPC_LobbySlot_Send(Brenmor::Network::RaknetNetworkManager* pManager,
                               const RakNet::AddressOrGUID& host) override
    {
        Brenmor::Network::NetworkSlot mine;
        mine.guid = pManager->GetPeer()->GetMyGUID();
        mine.sName = pManager->GetLobby() ? pManager->GetLobby()->GetUserName() : std::u16string();
        const int iLocal = pManager->GetLocalSlotIndex();
        if (iLocal >= 0) {
            mine.bSpectator = pManager->GetLobbySlot(iLocal).bSpectator;
            mine.uTeam = pManager->GetLobbySlot(iLocal).uTeam;
        }
        mine.uCountry = pManager->GetLocalCountry();
        RakNet::BitStream payload;
        WriteRecord(payload, mine);
        Send(kSlot, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, host, false);
    }

    // The message number says everything, so the payload stays empty. The default target names
    // nobody; the broadcast flag sends it to all.
    void QorRPC_EveryOneReadyCancelled_Send(Brenmor::Network::RaknetNetworkManager*) override
    {
        RakNet::BitStream payload;
        Send(kCancelled, payload, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(),
             true);
    }

    int iSlotListsSent = 0;
    int iRefusedSlotLists = 0;

private:
    // The spectator flag takes a single bit, so the fields after it are not byte-aligned.
    // ReadRecord has to take the fields in exactly this order and width.
    static void WriteRecord(RakNet::BitStream& out, const Brenmor::Network::NetworkSlot& slot)
    {
        out.Write(slot.guid.g);
        out.Write(slot.uOnlineId);
        out.WriteWString(slot.sName);
        out.Write(slot.bSpectator);
        out.Write(slot.uTeam);
        out.Write(slot.uCountry);
        // A slot without setup still writes 16 bytes, or the next record in a list would be read
        // from the wrong place.
        const char acZero[16] = {};
        out.Write(slot.pSetup ? reinterpret_cast<const char*>(slot.pSetup) : acZero, 16);
    }

    // The chain stops at the first read that fails and returns false with the slot partly filled,
    // so callers must drop it then. The setup bytes are read only to move past them and are not
    // stored.
    static bool ReadRecord(RakNet::BitStream& in, Brenmor::Network::NetworkSlot& slot)
    {
        uint64_t uGuid = 0;
        char acSetup[16];
        bool bOk = in.Read(uGuid) && in.Read(slot.uOnlineId) &&
                   in.ReadWString(slot.sName, Brenmor::Network::NetworkSlot::kMaxNameLength) &&
                   in.Read(slot.bSpectator) && in.Read(slot.uTeam) && in.Read(slot.uCountry) && in.Read(acSetup, 16);
        slot.guid = RakNet::RakNetGUID(uGuid);
        return bOk;
    }

    static void ReadSlots(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
    {
        auto& rpc = static_cast<SlotListRpc&>(self);
        Brenmor::Network::RaknetNetworkManager* pManager = rpc.GetManager();
        if (!pManager->IsGuidHost(packet.guid)) {
            ++rpc.iRefusedSlotLists;
            return; // only the elected host speaks for the room
        }
        // The records are read into local copies first, so a message that ends early returns
        // without having changed a single lobby slot.
        Brenmor::Network::NetworkSlot aRecords[Brenmor::Network::kNetworkSlotCount];
        for (auto& record : aRecords)
            if (!ReadRecord(stream, record))
                return;
        for (int i = 0; i < Brenmor::Network::kNetworkSlotCount; ++i) {
            Brenmor::Network::NetworkSlot& slot = pManager->GetLobbySlot(i);
            // Copied field by field, because the record does not carry the whole slot: pSetup, for
            // one, was never filled in and must not replace the lobby's pointer.
            slot.guid.g = aRecords[i].guid.g;
            slot.uOnlineId = aRecords[i].uOnlineId;
            slot.sName = aRecords[i].sName;
            slot.bSpectator = aRecords[i].bSpectator;
            slot.uTeam = aRecords[i].uTeam;
            slot.uCountry = aRecords[i].uCountry;
        }
        pManager->SetHost(packet.guid);
        pManager->AddAllToWaitLists();
        // The result code is reported only while joining. Later lists, sent whenever a client's
        // slot changes, update the slots without reporting it again.
        const int iState = pManager->GetState();
        if ((iState == Brenmor::Network::NS_JoiningRoom || iState == Brenmor::Network::NS_AwaitingRoomConnection) &&
            pManager->GetLobby())
            pManager->GetLobby()->SetResultCode(25);
    }

    static void ReadSlot(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
    {
        auto& rpc = static_cast<SlotListRpc&>(self);
        Brenmor::Network::RaknetNetworkManager* pManager = rpc.GetManager();
        if (!pManager->IsHost())
            return;
        Brenmor::Network::NetworkSlot record;
        if (!ReadRecord(stream, record))
            return;
        // The GUID inside the record is not used. A sender without a slot gives a negative index:
        // nothing is stored, but the list still goes out.
        const int iSlot = pManager->GetSlotIndex(packet.guid); // the sender speaks for itself only
        if (iSlot >= 0) {
            Brenmor::Network::NetworkSlot& slot = pManager->GetLobbySlot(iSlot);
            slot.uOnlineId = record.uOnlineId;
            slot.sName = record.sName;
            // A wish to spectate counts only while AnyOtherRacer finds someone else, so the last
            // racer who asks for it stays a racer.
            slot.bSpectator = record.bSpectator && pManager->AnyOtherRacer(iSlot);
            slot.uTeam = record.uTeam;
            slot.uCountry = record.uCountry;
        }
        rpc.QorRPC_LobbySlots_Send(pManager);
    }

    // An online joiner's join proof: 64 ASCII hexadecimal digits, for the host's door.
    static void ReadJoinProof(RaknetRPC& self, RakNet::BitStream& stream, RakNet::Packet& packet)
    {
        // The text has a fixed length and no terminator, so the string is sized first and filled
        // in place. A shorter message is dropped.
        std::string sProof(64, '\0');
        if (!stream.Read(sProof.data(), 64))
            return;
        self.GetManager()->OnJoinProof(packet, sProof);
    }

    // A cancel matters only in the everyone-ready state; one that arrives in another state is
    // dropped.
    static void ReadCancelled(RaknetRPC& self, RakNet::BitStream&, RakNet::Packet&)
    {
        Brenmor::Network::RaknetNetworkManager* pManager = self.GetManager();
        if (pManager->GetState() == Brenmor::Network::NS_EveryoneReady)
            pManager->CallBackFailure();
    }
};

// A session manager whose RPC plug-in is the slot-list one.
class SlotListManager : public TestSessionManager {
public:
    Brenmor::Network::RaknetRPC* CreateRpcPlugin() override { return new SlotListRpc(this); }
    // The unchecked cast relies on CreateRpcPlugin above making the plug-in. A null pointer stays
    // null.
    SlotListRpc* Rpc() const { return static_cast<SlotListRpc*>(GetRpc()); }
};

} // namespace NetworkTest
