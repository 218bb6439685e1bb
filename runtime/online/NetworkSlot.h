#pragma once
// One player's place in a session: who the peer is, who the user is, whether the player
// races or watches, and the player's team, country and car setup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/online/peer/RakNetTypes.h"

namespace Brenmor::Network {

struct NetworkSlot {
    RakNet::RakNetGUID guid = RakNet::UNASSIGNED_RAKNET_GUID; // unassigned: the slot is free
    uint64_t uOnlineId = 0;        // the platform user; 0 on LAN
    std::u16string sName;          // at most kMaxNameLength (32) code units
    bool bSpectator = false;       // watches instead of racing
    bool bSpectatorTarget = false; // this slot's peer watches the local player
    uint8_t uTeam = 0;             // index in the race manager's team list
    uint8_t uCountry = 0;          // nationality
    uint8_t* pSetup = nullptr;     // 16 bytes the owner allocates
    uint32_t uSetupSize = 0;
    static constexpr size_t kMaxNameLength = 32;
};

constexpr int kNetworkSlotCount = 8;

} // namespace Brenmor::Network
