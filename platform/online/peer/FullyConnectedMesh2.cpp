#include "platform/online/peer/FullyConnectedMesh2.h"

namespace RakNet {

FullyConnectedMesh2::FullyConnectedMesh2() = default;
FullyConnectedMesh2::~FullyConnectedMesh2() = default;
RakNetGUID FullyConnectedMesh2::GetConnectedHost() const { return m_hostGuid; }
SystemAddress FullyConnectedMesh2::GetConnectedHostAddr() const { return m_hostAddress; }
bool FullyConnectedMesh2::IsHostSystem() const { return false; }
void FullyConnectedMesh2::ResetHostCalculation() {}
void FullyConnectedMesh2::Clear() {}
unsigned FullyConnectedMesh2::GetParticipantCount() const { return 0; }
void FullyConnectedMesh2::GetParticipantList(std::vector<RakNetGUID>& participantList) const { participantList.clear(); }
void FullyConnectedMesh2::OnAttach() {}
void FullyConnectedMesh2::OnRakPeerStartup() {}
void FullyConnectedMesh2::OnRakPeerShutdown() {}
PluginReceiveResult FullyConnectedMesh2::OnReceive(Packet*) { return RR_CONTINUE_PROCESSING; }
void FullyConnectedMesh2::OnNewConnection(const SystemAddress&, RakNetGUID, bool) {}
void FullyConnectedMesh2::OnClosedConnection(const SystemAddress&, RakNetGUID, int) {}

} // namespace RakNet
