#include "platform/online/peer/ReadyEvent.h"

namespace RakNet {

ReadyEvent::ReadyEvent() = default;
ReadyEvent::~ReadyEvent() = default;
bool ReadyEvent::SetEvent(int, bool) { return false; }
bool ReadyEvent::ForceCompletion(int) { return false; }
bool ReadyEvent::DeleteEvent(int) { return false; }
bool ReadyEvent::IsEventSet(int) { return false; }
bool ReadyEvent::IsEventCompleted(int) { return false; }
bool ReadyEvent::AddToWaitList(int, RakNetGUID) { return false; }
bool ReadyEvent::RemoveFromWaitList(int, RakNetGUID) { return false; }
bool ReadyEvent::IsInWaitList(int, RakNetGUID) { return false; }
unsigned ReadyEvent::GetEventListSize() const { return 0; }
int ReadyEvent::GetEventAtIndex(unsigned) const { return 0; }
ReadyEventSystemStatus ReadyEvent::GetReadyStatus(int, RakNetGUID) { return RES_UNKNOWN_EVENT; }
PluginReceiveResult ReadyEvent::OnReceive(Packet*) { return RR_CONTINUE_PROCESSING; }
void ReadyEvent::OnClosedConnection(const SystemAddress&, RakNetGUID, int) {}
void ReadyEvent::OnRakPeerShutdown() {}
void ReadyEvent::OnDetach() {}

} // namespace RakNet
