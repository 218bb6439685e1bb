// The door of an online room: who a host keeps waiting, for how long, and whom the platform's
// word lets in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/online/OnlineRoomGate.h"

using Brenmor::Network::OnlineRoomGate;
using Step = OnlineRoomGate::Step;

namespace {

const std::string kProof(64, 'a');

RakNet::SystemAddress At(uint16_t uPort) { return RakNet::SystemAddress("127.0.0.1", uPort); }

OnlineRoomGate::Member Bruno()
{
    OnlineRoomGate::Member member;
    member.uUserId = 76561190000000002ull;
    member.sName = "bruno";
    member.uGuid = 0x1234;
    member.sAddress = "127.0.0.1";
    member.uPort = 60001;
    return member;
}

} // namespace

// Each row: a caller (GUID, address) shows a proof, the platform answers about a member.
TEST(OnlineRoomGate, ThePlatformsWordDecidesWhoComesIn)
{
    struct Case {
        const char* pWhat;
        uint64_t uCallerGuid;
        uint16_t uCallerPort;
        bool bVouched;
        OnlineRoomGate::Member member;
        std::vector<uint64_t> aTaken;
        Step eExpected;
        const char* pReason; // part of the refusal
    };
    OnlineRoomGate::Member otherGuid = Bruno();
    otherGuid.uGuid = 0x9999;
    OnlineRoomGate::Member otherPort = Bruno();
    otherPort.uPort = 60002;
    OnlineRoomGate::Member otherHost = Bruno();
    otherHost.sAddress = "127.0.0.2";
    OnlineRoomGate::Member noAddress = Bruno();
    noAddress.sAddress.clear();
    noAddress.uPort = 0;
    const std::vector<Case> cases = {
        {"the member, at its address, with its GUID", 0x1234, 60001, true, Bruno(), {}, Step::Admit, ""},
        {"the platform does not vouch (made-up proof)", 0x1234, 60001, false, {}, {}, Step::Refuse, "bad_proof"},
        {"a member's proof shown by another GUID", 0x1234, 60001, true, otherGuid, {}, Step::Refuse, "another peer"},
        {"a member's proof from another port", 0x1234, 60001, true, otherPort, {}, Step::Refuse, "60002"},
        {"a member's proof from another address", 0x1234, 60001, true, otherHost, {}, Step::Refuse, "127.0.0.2"},
        {"a member with no registered address", 0x1234, 60001, true, noAddress, {}, Step::Refuse, "knows at"},
        {"a member already holding a slot", 0x1234, 60001, true, Bruno(), {76561190000000002ull}, Step::Refuse,
         "holds a slot already"},
        {"another member holds a slot", 0x1234, 60001, true, Bruno(), {76561190000000001ull}, Step::Admit, ""},
    };
    for (const Case& c : cases) {
        OnlineRoomGate gate;
        const RakNet::RakNetGUID guid(c.uCallerGuid);
        EXPECT_EQ(gate.OnConnection(guid, At(c.uCallerPort), 1000).eStep, Step::Wait) << c.pWhat;
        const OnlineRoomGate::Decision ask = gate.OnProof(guid, kProof);
        ASSERT_EQ(ask.eStep, Step::Ask) << c.pWhat;
        EXPECT_EQ(ask.sProof, kProof);
        const OnlineRoomGate::Decision answer =
            gate.OnAnswer(guid, c.bVouched, c.member, c.bVouched ? "" : "bad_proof", c.aTaken);
        EXPECT_EQ(answer.eStep, c.eExpected) << c.pWhat;
        EXPECT_NE(answer.sReason.find(c.pReason), std::string::npos) << c.pWhat << ": " << answer.sReason;
        EXPECT_EQ(answer.address, At(c.uCallerPort)) << c.pWhat;
        if (c.eExpected == Step::Admit) {
            EXPECT_EQ(answer.member.sName, "bruno");
        }
        EXPECT_EQ(gate.GetCallerCount(), 0u) << c.pWhat; // decided: forgotten
    }
}

TEST(OnlineRoomGate, AProofIsCheckedOnceAndMustHaveItsForm)
{
    struct Case {
        const char* pWhat;
        std::string sProof;
        Step eExpected;
    };
    const std::vector<Case> cases = {
        {"64 hexadecimal digits", std::string(64, 'F'), Step::Ask},
        {"63 digits", std::string(63, 'a'), Step::Refuse},
        {"65 digits", std::string(65, 'a'), Step::Refuse},
        {"a letter past f", std::string(63, 'a').append(1, 'g'), Step::Refuse},
        {"a zero byte", std::string(63, 'a').append(1, '\0'), Step::Refuse},
    };
    for (const Case& c : cases) {
        OnlineRoomGate gate;
        gate.OnConnection(RakNet::RakNetGUID(7), At(60003), 0);
        EXPECT_EQ(gate.OnProof(RakNet::RakNetGUID(7), c.sProof).eStep, c.eExpected) << c.pWhat;
    }
    OnlineRoomGate gate;
    gate.OnConnection(RakNet::RakNetGUID(7), At(60003), 0);
    EXPECT_EQ(gate.OnProof(RakNet::RakNetGUID(7), kProof).eStep, Step::Ask);
    EXPECT_EQ(gate.OnProof(RakNet::RakNetGUID(7), kProof).eStep, Step::Wait); // one question per caller
    // a proof from a peer that is no caller (a member, or a stranger already turned away)
    EXPECT_EQ(gate.OnProof(RakNet::RakNetGUID(8), kProof).eStep, Step::Wait);
    // an answer about a caller that left changes nothing
    gate.Forget(RakNet::RakNetGUID(7));
    EXPECT_EQ(gate.OnAnswer(RakNet::RakNetGUID(7), true, Bruno(), "", {}).eStep, Step::Wait);
}

TEST(OnlineRoomGate, StrangersAreHeldInCountAndInTime)
{
    OnlineRoomGate gate;
    // as many callers as may wait at once, then one more: refused at the door
    for (uint64_t i = 1; i <= OnlineRoomGate::kMaxCallers; ++i)
        EXPECT_EQ(gate.OnConnection(RakNet::RakNetGUID(i), At(static_cast<uint16_t>(61000 + i)), 0).eStep, Step::Wait);
    EXPECT_EQ(gate.GetCallerCount(), OnlineRoomGate::kMaxCallers);
    const OnlineRoomGate::Decision full = gate.OnConnection(RakNet::RakNetGUID(100), At(61100), 0);
    EXPECT_EQ(full.eStep, Step::Refuse);
    EXPECT_EQ(gate.GetCallerCount(), OnlineRoomGate::kMaxCallers);
    // the same caller again takes no second place
    EXPECT_EQ(gate.OnConnection(RakNet::RakNetGUID(1), At(61001), 0).eStep, Step::Wait);
    EXPECT_EQ(gate.GetCallerCount(), OnlineRoomGate::kMaxCallers);

    // time: just inside it they wait, at it they go (a caller asked about goes too)
    gate.OnProof(RakNet::RakNetGUID(1), kProof);
    gate.Forget(RakNet::RakNetGUID(8));
    gate.OnConnection(RakNet::RakNetGUID(9), At(61009), 5000); // came 5 s later
    EXPECT_TRUE(gate.Expire(OnlineRoomGate::kCallerTimeMs - 1).empty());
    const std::vector<OnlineRoomGate::Decision> late = gate.Expire(OnlineRoomGate::kCallerTimeMs);
    EXPECT_EQ(late.size(), OnlineRoomGate::kMaxCallers - 1);
    for (const OnlineRoomGate::Decision& decision : late) {
        EXPECT_EQ(decision.eStep, Step::Refuse);
        EXPECT_NE(decision.sReason.find("in time"), std::string::npos);
    }
    EXPECT_EQ(gate.GetCallerCount(), 1u);
    EXPECT_TRUE(gate.IsCaller(RakNet::RakNetGUID(9)));
    EXPECT_EQ(gate.Expire(5000 + OnlineRoomGate::kCallerTimeMs).size(), 1u);
    EXPECT_EQ(gate.GetCallerCount(), 0u);
    // the peer clock wraps: a caller that came just before the wrap still gets its whole time
    gate.OnConnection(RakNet::RakNetGUID(10), At(61010), 0xFFFFF000u);
    EXPECT_TRUE(gate.Expire(0xFFFFF000u + OnlineRoomGate::kCallerTimeMs - 1).empty());
    EXPECT_EQ(gate.Expire(0xFFFFF000u + OnlineRoomGate::kCallerTimeMs).size(), 1u);
}
