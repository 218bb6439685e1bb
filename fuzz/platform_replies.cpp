// The platform service's replies, as the platform client reads them: the first byte picks
// the reader, the rest is the reply body. A refused reply must fill nothing; an accepted one
// must keep every limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/online/steam/PlatformBoardReplies.h"
#include "platform/online/steam/PlatformReplies.h"

using namespace Brenmor::Platform;

namespace {

// Aborting, unlike assert, still fires in builds that define NDEBUG, and libFuzzer reports the
// abort as a crash and keeps the input.
void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

// Holds the limits that a single lobby reply and each lobby of a list share. A rule that only one
// of the two keeps belongs in that case of the switch.
void CheckLobby(const LobbyRecord& lobby)
{
    Check(lobby.members.size() <= kMaxLobbyMembers && lobby.data.size() <= kMaxDataEntries);
    // The lower bound also matters to the caller: case 6 casts iMaxMembers to size_t, where a
    // negative value would turn into a huge limit.
    Check(lobby.iMaxMembers >= 1 && lobby.iMaxMembers <= static_cast<int>(kMaxLobbyMembers));
    for (const auto& [sKey, sValue] : lobby.data)
        Check(!sKey.empty() && sKey.size() <= kMaxDataKeyBytes && sValue.size() <= kMaxDataValueBytes);
    for (const LobbyMemberRecord& member : lobby.members)
        Check(member.sName.size() <= kMaxUserNameBytes && member.data.size() <= kMaxDataEntries);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

// Each input reaches one case, and the reply records are local to it, so nothing read from one
// input carries over to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    // A view into the fuzzer's buffer, with no terminating zero: a reader must stop at its size.
    // An input of one byte gives an empty body.
    const std::string_view body(reinterpret_cast<const char*>(pData + 1), uSize - 1);
    std::string sError;
    // The remainder is 0 to 16, so every byte picks a reader: 27 % 17 is 10, which has no case of
    // its own and lands in default.
    switch (pData[0] % 17) {
    case 0: {
        SignInReply r;
        if (ParseSignInReply(body, r, sError))
            Check(r.sTicket.size() == kTicketHexDigits && r.sName.size() <= kMaxUserNameBytes && r.sCountry.size() <= 2);
        else
            Check(r.uUserId == 0);
        break;
    }
    case 1: {
        UserReply r;
        if (ParseUserReply(body, r, sError))
            Check(!r.sName.empty() && r.sName.size() <= kMaxUserNameBytes);
        break;
    }
    case 2: {
        StatsReply r;
        if (ParseStatsReply(body, r, sError))
            Check(r.stats.size() <= kMaxAchievements && r.achievements.size() <= kMaxAchievements);
        break;
    }
    case 3: {
        StoreStatsReply r;
        if (ParseStoreStatsReply(body, r, sError))
            Check(r.newAchievements.size() <= kMaxAchievements);
        break;
    }
    case 4: {
        QuotaReply r;
        if (ParseQuotaReply(body, r, sError))
            Check(r.uAvailable <= r.uTotal);
        break;
    }
    case 5: {
        std::vector<uint8_t> bytes;
        if (ParseAuthTicketReply(body, bytes, sError))
            Check(bytes.size() == kTicketBytes);
        break;
    }
    case 6: {
        LobbyRecord r;
        if (ParseLobbyReply(body, r, sError)) {
            CheckLobby(r);
            // Tighter than CheckLobby: five members in a lobby whose iMaxMembers is 4 can pass
            // there but abort here.
            Check(r.members.size() <= static_cast<size_t>(r.iMaxMembers));
        }
        break;
    }
    case 7: {
        std::vector<LobbyRecord> list;
        if (ParseLobbyListReply(body, list, sError)) {
            Check(list.size() <= kMaxLobbies);
            for (const LobbyRecord& r : list)
                CheckLobby(r);
        }
        break;
    }
    case 8: {
        std::vector<InvitationRecord> list;
        if (ParseInvitationsReply(body, list, sError))
            Check(list.size() <= kMaxInvitations);
        break;
    }
    // Two readers share this selector and the same body. Their results are dropped, so only a
    // crash or a sanitizer report can fail this case.
    case 9: {
        uint64_t uId = 0;
        (void)ParseInvitationIdReply(body, uId, sError);
        (void)ParseOkReply(body, sError);
        break;
    }
    case 11: {
        BoardReply r;
        if (ParseBoardReply(body, r, sError))
            Check(r.uBoardId != 0 && IsValidBoardName(r.sName) && r.iEntryCount >= 0);
        break;
    }
    case 12: {
        ScoreUploadReply r;
        if (ParseScoreUploadReply(body, r, sError))
            Check(r.iRankNew >= 1 && r.iRankPrevious >= 0);
        break;
    }
    case 13: {
        BoardEntriesReply r;
        if (ParseBoardEntriesReply(body, r, sError)) {
            Check(r.entries.size() <= kMaxBoardEntries && r.entries.size() <= static_cast<size_t>(r.iEntryCount));
            // Starting from 0 makes the first rank at least 1, and the strict comparison refuses
            // repeats while allowing gaps. With iEntryCount 10, ranks 3, 4, 7 pass; 3, 3 aborts at
            // the second entry, and 11 is past the count.
            int32_t iLastRank = 0;
            for (const BoardEntryRecord& entry : r.entries) {
                Check(entry.iGlobalRank > iLastRank && entry.iGlobalRank <= r.iEntryCount);
                Check(entry.details.size() <= kMaxBoardDetails && entry.sName.size() <= kMaxUserNameBytes);
                iLastRank = entry.iGlobalRank;
            }
        }
        break;
    }
    case 14: {
        uint64_t uFileId = 0;
        if (ParseBoardFileReply(body, uFileId, sError))
            Check(uFileId != 0);
        break;
    }
    // A refusal is checked too: the id must still be 0 and the name empty, so a half-read reply
    // can't pass for a player.
    case 15: {
        JoinProofReply r;
        if (ParseJoinProofReply(body, r, sError))
            Check(r.uUserId != 0 && r.sName.size() <= kMaxUserNameBytes && r.sAddress.size() <= kMaxAddressBytes);
        else
            Check(r.uUserId == 0 && r.sName.empty());
        break;
    }
    case 16: {
        // This reader has no success flag: an empty string is its refusal, and anything else must
        // have the full digit count.
        const std::string sProof = ParseJoinProof(body);
        Check(sProof.empty() || sProof.size() == kTicketHexDigits);
        break;
    }
    default: // 10
        Check(ParseErrorCode(body).size() <= 32);
        break;
    }
    return 0;
}
