#pragma once
// Who takes a slot in an online room this game hosts. A peer that connected is a caller, not a
// player: it gets no slot, no slot list and no word in the room until the platform service
// vouches for it. The caller shows the join proof the service gave it when it entered the
// room's lobby (QorRPC_JoinProof); the host asks the service whose proof it is, and takes the
// caller only when the service names a member of this room's lobby whose peer GUID is the
// caller's and whose registered peer address is the one the caller speaks from, and when no
// slot already holds that member. Anything else is refused with its reason.
//
// A caller costs the host one record until it is taken or refused: at most kMaxCallers wait at
// once (one more is refused at the door), each at most kCallerTimeMs from its connection
// (then refused), and one proof each is checked with the service (a second is ignored).
//
// The gate only decides; the session manager closes the connections it refuses, asks the
// service and gives the slots (RaknetNetworkManagerGate.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/peer/RakNetTypes.h"

namespace Brenmor::Network {

class OnlineRoomGate {
public:
    static constexpr size_t kMaxCallers = 8;      // callers waiting for the service's word at once
    static constexpr uint32_t kCallerTimeMs = 10000; // from the connection to the service's word
    static constexpr size_t kProofChars = 64;     // a join proof: 64 hexadecimal digits

    // The member a proof belongs to, as the service vouches for it.
    struct Member {
        uint64_t uUserId = 0;
        std::string sName;
        uint64_t uGuid = 0;
        std::string sAddress;
        uint16_t uPort = 0;
    };
    enum class Step {
        Wait,   // nothing to do yet
        Ask,    // ask the service about sProof
        Admit,  // give the caller a slot as member
        Refuse, // close the connection; sReason says why
    };
    struct Decision {
        Step eStep = Step::Wait;
        RakNet::RakNetGUID guid;
        RakNet::SystemAddress address;
        std::string sProof;
        std::string sReason;
        Member member;
    };

    // Forgets every caller (a room left, a session ended).
    void Clear() { m_vCallers.clear(); }
    // A peer connected: it waits for its proof, or is refused when kMaxCallers already wait.
    Decision OnConnection(const RakNet::RakNetGUID& guid, const RakNet::SystemAddress& address, uint32_t uNowMs);
    // A caller showed its proof: Ask, or Refuse for a malformed one; Wait for a second proof, or
    // for a peer that is not a caller (nothing to do).
    Decision OnProof(const RakNet::RakNetGUID& guid, const std::string& sProof);
    // The service's answer about a caller's proof: Admit or Refuse. bVouched: the service named
    // member; sError: its refusal ("bad_proof", "proof_expired", "no answer", ...).
    // aTakenUserIds: the members that hold a slot already. Wait when the caller is gone.
    Decision OnAnswer(const RakNet::RakNetGUID& guid, bool bVouched, const Member& member, const std::string& sError,
                      const std::vector<uint64_t>& aTakenUserIds);
    // The callers past their time, each refused (and forgotten).
    std::vector<Decision> Expire(uint32_t uNowMs);
    // A caller's connection closed.
    void Forget(const RakNet::RakNetGUID& guid);
    bool IsCaller(const RakNet::RakNetGUID& guid) const { return Find(guid) != nullptr; }
    size_t GetCallerCount() const { return m_vCallers.size(); }

    // Whether text is a join proof's form (64 hexadecimal digits).
    static bool IsProofText(const std::string& sText);

private:
    struct Caller {
        RakNet::RakNetGUID guid;
        RakNet::SystemAddress address;
        uint32_t uSinceMs = 0;
        bool bAsked = false;
    };
    const Caller* Find(const RakNet::RakNetGUID& guid) const;
    Decision Take(const RakNet::RakNetGUID& guid, Step eStep, std::string sReason);

    std::vector<Caller> m_vCallers; // at most kMaxCallers
};

} // namespace Brenmor::Network
