#pragma once
// What the replay manager drives on every recorded element: registration, start and stop,
// a sample per frame or per physics step, the state at a replay time, the element's block
// in the replay file, and its share of the recording's memory pool. Times are in
// milliseconds unless a name says seconds; every int result is 0 on success.
#include "platform/core/Intrusive.h"
#include "platform/files/VirtualFile.h"
#include "platform/memory/LinearAllocator.h"

#include <cstdint>
#include <string>

class QorReplayableInterface {
public:
    virtual ~QorReplayableInterface() = default;

    // Adds the element to the replay manager's recorded list, or to its extra (ghost) list.
    virtual int Register(const std::string& sName, int32_t iOwnerId, bool bExtraList) = 0;
    // Replaces the tracks with iCount fresh ones (no storage).
    virtual void SetTrackCount(int iCount) = 0;
    // Truncates every track after fTimeMs; returns the number of tracks.
    virtual int CutAt(float fTimeMs) = 0;
    // Empties every track, keeping its storage.
    virtual void ClearTracks() = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual void RecordFrame(float fTimeMs) = 0;
    virtual void RecordPhysicsStep(float fTimeMs) = 0;
    virtual void ReplayFrame(float fTimeMs, float fLengthMs) = 0;
    virtual void ReplayPhysicsStep(float fTimeMs, float fLengthMs) = 0;
    virtual void OnStartRecord() = 0;
    virtual void OnStopRecord() = 0;
    virtual void OnStartReplay() = 0;
    virtual void OnStopReplay() = 0;
    // Writes (bRead false) or reads the element's block: its name, then its tracks.
    virtual int Serialize(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile, bool bRead) = 0;
    // Reads past the element's block (checking the name) without keeping anything.
    virtual int SkipSerialized(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile) = 0;
    virtual std::string GetName() const = 0;
    // Gives every track's storage back to its pool.
    virtual void ReleaseStorage() = 0;
    virtual void ReserveStorage(Brenmor::Memory::LinearAllocator* pPool, int iPoints) = 0;
    virtual void ReserveStorageForDuration(Brenmor::Memory::LinearAllocator* pPool, float fPeriodSeconds,
                                           float fDurationSeconds) = 0;
    // Bytes ReserveStorageForDuration takes with the same arguments.
    virtual int GetStorageSize(float fPeriodSeconds, float fDurationSeconds) = 0;
    // Bytes the recorded points use.
    virtual int GetUsedStorage() = 0;
    // Order of the element in the replay file, ascending.
    virtual int GetPriority() = 0;
};
