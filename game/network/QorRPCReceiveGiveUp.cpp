// The receive handler of a racer's give-up: his race ends without a time, and the results
// name him as having given up rather than as a racer who ran out of time.
#include "game/network/QorNetworkManager.h"
#include "game/network/QorRPC.h"
#include "game/network/QorRPCLog.h"
#include "runtime/online/NetworkSlot.h"

using namespace Brenmor;

void QorRPC::Receive_RaceGiveUp(RaknetRPC& self, RakNet::BitStream& /*stream*/, RakNet::Packet& packet)
{
    QorRPC& rpc = static_cast<QorRPC&>(self);
    // the message has no payload: whatever follows its byte is ignored, and the only race it
    // can end is the sender's own
    const int iSlot = rpc.RequireSenderSlot(packet, "QorRPC_RaceGiveUp");
    if (iSlot < 0)
        return;
    auto* pOwner = dynamic_cast<QorNetworkManager*>(rpc.GetManager());
    const Network::NetworkSlot* pRacer = pOwner ? &pOwner->GetRaceSlot(iSlot) : nullptr;
    if (!pRacer || pRacer->guid != packet.guid || pRacer->bSpectator) {
        Refuse(packet, "QorRPC_RaceGiveUp", "its sender does not race");
        return;
    }
    // given up before his finish, on the same ordered channel: once a finish of his is in
    // (a time, or none at the race's end) there is no race left to give up
    if (pOwner->GetFinish(iSlot) >= 0) {
        Refuse(packet, "QorRPC_RaceGiveUp", "its sender's race is already over");
        return;
    }
    QOR_RPC_LOG("QorRPC::QorRPC_RaceGiveUp_Retrieve", "QorRPC::QorRPC_RaceGiveUp_Retrieve => from %s : Vehicle %d ++++++++",
                packet.systemAddress.ToString(), iSlot);
    pOwner->RecordGiveUp(iSlot);
}
