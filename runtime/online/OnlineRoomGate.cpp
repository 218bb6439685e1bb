/*
 * Decides which connecting peers may enter a room by having each one present a join proof that the
 * platform must confirm. A caller is put on a waiting list when it connects, its proof is passed
 * on once, and the answer then admits or refuses it. The class does no network work: each step
 * returns a decision for the owner to carry out. Refusing or admitting removes the caller from the
 * list, so the owner must act on that decision when it gets it.
 */
#include "runtime/online/OnlineRoomGate.h"

#include <algorithm>

namespace Brenmor::Network {

bool OnlineRoomGate::IsProofText(const std::string& sText)
{
    return sText.size() == kProofChars && std::all_of(sText.begin(), sText.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

const OnlineRoomGate::Caller* OnlineRoomGate::Find(const RakNet::RakNetGUID& guid) const
{
    for (const Caller& caller : m_vCallers)
        if (caller.guid.g == guid.g)
            return &caller;
    return nullptr;
}

// Every final outcome passes through here. The address is copied into the decision before the
// caller is erased, as the list no longer has it afterwards. For an unknown guid the decision
// carries no address.
OnlineRoomGate::Decision OnlineRoomGate::Take(const RakNet::RakNetGUID& guid, Step eStep, std::string sReason)
{
    Decision decision;
    decision.eStep = eStep;
    decision.guid = guid;
    decision.sReason = std::move(sReason);
    const auto it = std::find_if(m_vCallers.begin(), m_vCallers.end(),
                                 [&](const Caller& caller) { return caller.guid.g == guid.g; });
    if (it != m_vCallers.end()) {
        decision.guid = it->guid;
        decision.address = it->address;
        m_vCallers.erase(it);
    }
    return decision;
}

OnlineRoomGate::Decision OnlineRoomGate::OnConnection(const RakNet::RakNetGUID& guid,
                                                      const RakNet::SystemAddress& address, uint32_t uNowMs)
{
    Decision decision;
    decision.guid = guid;
    decision.address = address;
    if (Find(guid))
        return decision; // already waiting
    // Bounds the list; a refused caller is never added to it, so the decision is filled in
    // directly instead of through Take.
    if (m_vCallers.size() >= kMaxCallers) {
        decision.eStep = Step::Refuse;
        decision.sReason = "too many callers wait for the platform's word already";
        return decision;
    }
    m_vCallers.push_back(Caller{guid, address, uNowMs, false});
    return decision;
}

OnlineRoomGate::Decision OnlineRoomGate::OnProof(const RakNet::RakNetGUID& guid, const std::string& sProof)
{
    Decision decision;
    decision.guid = guid;
    auto it = std::find_if(m_vCallers.begin(), m_vCallers.end(),
                           [&](const Caller& caller) { return caller.guid.g == guid.g; });
    // Proofs from unknown callers are ignored in the same way.
    if (it == m_vCallers.end() || it->bAsked)
        return decision; // one proof per caller is checked
    if (!IsProofText(sProof))
        return Take(guid, Step::Refuse, "its join proof is not 64 hexadecimal digits");
    it->bAsked = true;
    decision.eStep = Step::Ask;
    decision.address = it->address;
    decision.sProof = sProof;
    return decision;
}

OnlineRoomGate::Decision OnlineRoomGate::OnAnswer(const RakNet::RakNetGUID& guid, bool bVouched,
                                                  const Member& member, const std::string& sError,
                                                  const std::vector<uint64_t>& aTakenUserIds)
{
    const Caller* pCaller = Find(guid);
    // The caller may have expired or been forgotten before the answer came; an empty decision is
    // returned then.
    if (!pCaller)
        return Decision{};
    if (!bVouched)
        return Take(guid, Step::Refuse, "the platform does not vouch for its join proof (" + sError + ")");
    // Binds the proof to its peer: one issued to another member is refused even though the
    // platform confirms it.
    if (member.uGuid != guid.g)
        return Take(guid, Step::Refuse, "its join proof is " + member.sName + "'s, given to another peer");
    // The address the member registered with the lobby is where this room called it, and where
    // its one socket speaks from.
    const RakNet::SystemAddress registered(member.sAddress.c_str(), member.uPort);
    if (member.uPort == 0 || registered.binaryAddress != pCaller->address.binaryAddress ||
        registered.port != pCaller->address.port)
        return Take(guid, Step::Refuse,
                    "its join proof is " + member.sName + "'s, who the lobby knows at " + member.sAddress + ":" +
                        std::to_string(member.uPort));
    if (std::find(aTakenUserIds.begin(), aTakenUserIds.end(), member.uUserId) != aTakenUserIds.end())
        return Take(guid, Step::Refuse, member.sName + " holds a slot already");
    // Take erases the caller, so pCaller must not be used from here on.
    Decision decision = Take(guid, Step::Admit, {});
    decision.member = member;
    return decision;
}

std::vector<OnlineRoomGate::Decision> OnlineRoomGate::Expire(uint32_t uNowMs)
{
    std::vector<Decision> expired;
    std::vector<RakNet::RakNetGUID> late;
    for (const Caller& caller : m_vCallers)
        if (uNowMs - caller.uSinceMs >= kCallerTimeMs)
            late.push_back(caller.guid);
    // Done in a second pass because Take erases from the list that the first loop walks.
    for (const RakNet::RakNetGUID& guid : late)
        expired.push_back(Take(guid, Step::Refuse, "no member's join proof vouched for it in time"));
    return expired;
}

// Uses Take just to drop the caller; the returned decision is discarded, and an unknown guid
// changes nothing.
void OnlineRoomGate::Forget(const RakNet::RakNetGUID& guid) { Take(guid, Step::Wait, {}); }

} // namespace Brenmor::Network
