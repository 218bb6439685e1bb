#pragma once
// The platform client's records waiting for the pump, and the registrations they go to.
// Records are queued by the client (on the pumping thread, from completions and from the
// interfaces' own calls) and delivered by DeliverQueuedRecords in queue order: first to
// the call result set for the record's call, then to every callback of its number.
#include <memory>

#include "platform/online/steam/SteamCallbacks.h"

namespace Brenmor::Platform {

// A new handle for an asynchronous call; never k_uAPICallInvalid.
SteamAPICall_t NewCallHandle();

void QueueRecord(int iCallback, std::shared_ptr<const void> pRecord, SteamAPICall_t hCall, bool bIOFailure);

template <class T>
void QueueCallback(const T& record, SteamAPICall_t hCall = k_uAPICallInvalid, bool bIOFailure = false)
{
    QueueRecord(T::k_iCallback, std::make_shared<T>(record), hCall, bIOFailure);
}

// Delivers the records queued before the call; records queued while delivering wait for
// the next pump.
void DeliverQueuedRecords();
// Shut-down: the queued records go undelivered, and every registration is dropped.
void DropQueuedRecords();
void DropRegistrations();

} // namespace Brenmor::Platform
