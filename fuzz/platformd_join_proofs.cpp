// The platform service's join proof check (POST /v1/lobbies/{lobby}/join-proofs/verify), its
// route's own handler on a store that holds a lobby of three members with their proofs (one
// past its time), a member who left, a player of another lobby and one of none. The first
// bytes pick the caller, the lobby of the path, the service's clock and how the body is made;
// the rest is the body, or the proof inside it. Whatever comes, the route answers 200, 400,
// 403 or 404, and a 200 only to a member of the lobby, about a live member of that lobby whose
// proof, within its time, the body carries.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "services/platformd/PlatformServerImpl.h"
#include "services/platformd/PlatformStore.h"

using namespace QorPlatformd;

namespace {

constexpr int64_t kSetUpMs = 1700000000000; // the service's clock when the members joined
constexpr int64_t kProofMs = 60 * 1000;     // a proof's life, as the service gives it

struct Player {
    const char* pName;
    const char* pProof; // the join proof it was given (64 hex digits), or null
    int64_t iExpiresMs = 0;
    int64_t iRow = 0;
    int64_t iLobby = 0; // the lobby it is a member of now (0: none)
    bool bLeft = false; // its proof's member row is gone
};

// 0 the lobby's owner, 1 and 2 members (2's proof is past its time at the set-up's clock), 3 a
// member who left, 4 the owner of another lobby, 5 a player of no lobby
Player s_aPlayers[] = {
    {"hana", "1f3c5e7a9b2d4f6081a3c5e7092b4d6f8a1c3e5f7092b4d6f8a0c2e4f6081a3c", kSetUpMs + kProofMs},
    {"milo", "a0b1c2d3e4f5061728394a5b6c7d8e9f00112233445566778899aabbccddeeff", kSetUpMs + kProofMs},
    {"lena", "ffeeddccbbaa99887766554433221100f9e8d7c6b5a4938271605f4e3d2c1b0a", kSetUpMs - 1},
    {"tess", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", kSetUpMs + kProofMs},
    {"sven", "9999888877776666555544443333222211110000aaaabbbbccccddddeeeeffff", kSetUpMs + kProofMs},
    {"olga", nullptr, 0},
};
constexpr size_t kPlayers = sizeof s_aPlayers / sizeof s_aPlayers[0];

PlatformStore* s_pStore = nullptr;
int64_t s_iLobby = 0, s_iOtherLobby = 0;

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

int64_t LobbyRow(const nlohmann::json& out)
{
    const auto row = ParseId(out.at("lobby_id").get<std::string>(), kLobbyIdBase);
    Check(row.has_value());
    return *row;
}

void SetUp()
{
    s_pStore = new PlatformStore();
    std::string sError;
    Check(s_pStore->Open(FuzzSupport::ScratchDir() + "/platformd.sqlite", sError));
    const PlatformStore::LobbyContext ctx{kSetUpMs, std::numeric_limits<int64_t>::min()};
    for (size_t i = 0; i < kPlayers; ++i) {
        Player& player = s_aPlayers[i];
        SignInRequest request;
        request.sUser = player.pName;
        request.sSecret = std::string(player.pName) + "-fuzz-secret-0001";
        UserRow row;
        Check(s_pStore->SignIn(request, SecretRow{"00", "11"}, TicketHash(std::string(64, 'a' + char(i))), kSetUpMs,
                               row) == Outcome::Ok);
        player.iRow = row.iRow;
        if (!player.pProof)
            continue;
        const JoinProofGrant grant{TicketHash(player.pProof), player.iExpiresMs};
        const std::string sGuid = std::to_string(1000 + i);
        nlohmann::json out;
        if (i == 0 || i == 4) {
            LobbyCreateRequest create;
            create.iMaxMembers = 8;
            create.sName = player.pName;
            create.sAddress = "127.0.0.1";
            create.iPort = static_cast<int>(40000 + i);
            create.sGuid = sGuid;
            create.proof = grant;
            Check(s_pStore->CreateLobby(player.iRow, create, ctx, out) == Outcome::Ok);
            player.iLobby = LobbyRow(out);
            (i == 0 ? s_iLobby : s_iOtherLobby) = player.iLobby;
        } else {
            LobbyJoinRequest join;
            join.sAddress = "127.0.0.1";
            join.iPort = static_cast<int>(40000 + i);
            join.sGuid = sGuid;
            join.proof = grant;
            Check(s_pStore->JoinLobby(player.iRow, s_iLobby, join, ctx, out) == Outcome::Ok);
            player.iLobby = s_iLobby;
        }
    }
    // tess leaves: her proof proves nothing any more
    Check(s_pStore->LeaveLobby(s_aPlayers[3].iRow, s_iLobby, ctx) == Outcome::Ok);
    s_aPlayers[3].iLobby = 0;
    s_aPlayers[3].bLeft = true;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 4)
        return 0;
    const std::string sRest(reinterpret_cast<const char*>(pData + 4), uSize - 4);
    // the caller: a player of the set-up, or a user row the store does not hold
    const size_t uCaller = pData[0] % (kPlayers + 1);
    const int64_t iCaller = uCaller < kPlayers ? s_aPlayers[uCaller].iRow : 1000 + pData[0];
    // the lobby of the path
    std::string sLobbyId;
    switch (pData[1] % 5) {
    case 0: sLobbyId = FormatId(s_iLobby, kLobbyIdBase); break;
    case 1: sLobbyId = FormatId(s_iOtherLobby, kLobbyIdBase); break;
    case 2: sLobbyId = FormatId(s_iOtherLobby + 1 + pData[1], kLobbyIdBase); break;
    case 3: sLobbyId = std::to_string(s_iLobby); break; // the row, not the id
    default: sLobbyId = sRest.substr(0, pData[1] % 24); break;
    }
    // the service's clock, about the proofs' ends
    static const int64_t kClocks[] = {kSetUpMs,
                                      kSetUpMs + kProofMs - 1,
                                      kSetUpMs + kProofMs,
                                      kSetUpMs + kProofMs + 1,
                                      kSetUpMs - 2,
                                      0,
                                      std::numeric_limits<int64_t>::min(),
                                      std::numeric_limits<int64_t>::max()};
    const int64_t iNowMs = kClocks[pData[2] % 8];
    // the body: as it is, or a proof of the set-up (upper case, or with the rest around it)
    std::string sBody;
    const Player& named = s_aPlayers[(pData[3] >> 3) % kPlayers];
    const std::string sNamed = named.pProof ? named.pProof : "";
    switch (pData[3] % 6) {
    case 0: sBody = sRest; break;
    case 1: sBody = "{\"proof\":\"" + sRest + "\"}"; break;
    case 2: sBody = "{\"proof\":\"" + sNamed + "\"}"; break;
    case 3: {
        std::string sUpper = sNamed;
        std::transform(sUpper.begin(), sUpper.end(), sUpper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        sBody = "{\"proof\":\"" + sUpper + "\"" + sRest + "}";
        break;
    }
    case 4: sBody = "{\"proof\":\"" + sNamed + "\"" + sRest; break;
    default: sBody = sRest + "{\"proof\":\"" + sNamed + "\"}"; break;
    }

    httplib::Response res;
    VerifyJoinProofRoute(*s_pStore, PlatformStore::LobbyContext{iNowMs, std::numeric_limits<int64_t>::min()},
                         sLobbyId, sBody, iCaller, res);
    Check(res.status == 200 || res.status == 400 || res.status == 403 || res.status == 404);
    if (res.status != 200)
        return 0;
    // a member of the lobby asked, about a live member of it whose proof is within its time
    Check(sLobbyId == FormatId(s_iLobby, kLobbyIdBase) || sLobbyId == FormatId(s_iOtherLobby, kLobbyIdBase));
    const int64_t iLobby = *ParseId(sLobbyId, kLobbyIdBase);
    Check(uCaller < kPlayers && s_aPlayers[uCaller].iLobby == iLobby);
    const nlohmann::json reply = nlohmann::json::parse(res.body, nullptr, false);
    Check(reply.is_object() && reply.contains("user_id") && reply["user_id"].is_string());
    const std::string sBodyLower = Lower(sBody);
    bool bFound = false;
    for (size_t i = 0; i < kPlayers; ++i) {
        const Player& member = s_aPlayers[i];
        if (reply["user_id"].get<std::string>() != FormatId(member.iRow, kUserIdBase))
            continue;
        Check(!member.bLeft && member.iLobby == iLobby && member.pProof && iNowMs < member.iExpiresMs);
        Check(sBodyLower.find(member.pProof) != std::string::npos);
        Check(reply.value("name", std::string()) == member.pName);
        Check(reply.value("guid", std::string()) == std::to_string(1000 + i));
        Check(reply.value("port", 0) == static_cast<int>(40000 + i));
        bFound = true;
    }
    Check(bFound);
    return 0;
}
