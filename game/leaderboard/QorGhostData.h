#pragma once
// A ghost as the leaderboards carry it: one opaque blob attached to a player's entry. Two
// formats, told apart by size and leading bytes (byte layouts in docs/ghost-data.md):
// - current: a 144-byte header, then the run's bin replay compressed (zlib format, level 1);
// - legacy: exactly 192,024 bytes, the car's path as raw samples.
// Downloaded blobs are outside input: every reader here checks sizes before it reads.
#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

#include "platform/math/Quaternion.h"

class QorReplayManager;

// What a current-format ghost says about its run. Written little-endian, field by field,
// in front of the compressed replay.
struct QorGhostHeader {
    static constexpr size_t kSize = 144;
    static constexpr uint32_t kVersion = 3;
    static constexpr size_t kNameBytes = 64; // at most 63 bytes and a NUL
    static constexpr size_t kSetupBytes = 16;
    static constexpr size_t kAidBytes = 9;

    QorGhostHeader();

    // Copies a name, cut to 63 bytes; always NUL-terminated. A null name is empty.
    void SetPlayerName(const char* pName);
    // The 144 bytes of the header.
    void Write(uint8_t* pOut) const;
    // The header in 144 bytes (the caller checked there are that many).
    static QorGhostHeader Read(const uint8_t* pIn);

    char acStartMarker[4];        // "REPB"
    uint32_t uVersion;            // 3
    float fStageTimeMs;           // ms, the recording time when the stage ended
    int32_t iCarIndex;            // the local car's index in the race manager's car list
    int32_t iRacePlayerValue;     // copied from the local race player; nothing reads it
    uint8_t auCarSetup[kSetupBytes]; // tyre type (15 none) then fifteen setup levels 0-8
    uint8_t auDrivingAids[kAidBytes]; // the difficulty's driving-aid block
    char acPlayerName[kNameBytes];   // NUL-terminated
    int64_t iCreationTime;        // s since 1970-01-01 UTC
    int64_t iLapNumber;           // the local player's lap when laps are counted, else 0
    uint8_t uRaceStatA;           // low byte of a race statistic, 0xFF without statistics
    uint8_t uRaceStatB;           // low byte of another, 0xFF without statistics
    int32_t eGameMode;            // QorGameMode value
    char acEndMarker[4];          // "REPE"
};

// One sample of a legacy ghost's path.
struct QorGhostTransform {
    Brenmor::Math::Vector3 position;
    Brenmor::Math::Quaternion rotation; // components in stored order x, y, z, w
};

class QorGhostData {
public:
    // The largest blob kept from a download; a bigger one is refused whole.
    static constexpr size_t kMaxBlobBytes = 1u << 20;
    static constexpr size_t kLegacySize = 192024;
    static constexpr int32_t kLegacyMaxSamples = 6000;

    QorGhostData() = default;
    QorGhostData(QorGhostData&&) = default;
    QorGhostData& operator=(QorGhostData&&) = default;

    // Serialises the manager's current recording and keeps it, compressed, behind the
    // header. 0; 0x10000 (logged, no blob kept) when the recording cannot be written. The
    // previous blob is always dropped first.
    //
    // The compression runs on a thread of its own: a whole stage's recording takes tens of
    // milliseconds, which would stall the frame the finish is crossed in. Every reader of
    // the blob waits for it first, so callers see the finished blob as before; one that could
    // not be compressed is logged then and leaves no blob.
    int BuildFromReplay(QorReplayManager& replay, const QorGhostHeader& header);
    // Loads the ghost's chassis track into the ghost car of the idle manager, sized for the
    // ghost's length. 0, else the failing step's code (logged): the ghost car keeps no point.
    int LoadAsGhost(QorReplayManager& replay, QorGhostHeader& headerOut) const;
    // Loads the whole replay into the idle manager, to be watched with StartReplay. 0, else
    // the failing step's code (logged): the manager keeps no recording.
    int LoadAsReplay(QorReplayManager& replay, QorGhostHeader& headerOut) const;

    // A legacy ghost's path put into the ghost car of the idle manager as its chassis track,
    // one point per sample (every k-th when the track holds fewer), its length the last
    // sample's time. 0; 0x10000 (logged, nothing changed) for a blob not in the legacy format,
    // without samples, with a sample time out of order or past the recording limit, a value
    // that is not finite, or without a ghost car.
    int LoadLegacyAsGhost(QorReplayManager& replay) const;

    // Keeps a downloaded blob as it came. 0; 0x10000 (logged, the held blob unchanged) for
    // one above kMaxBlobBytes. The bytes are judged only when read.
    int SetData(const uint8_t* pData, size_t uSize);
    // Back to holding nothing.
    void Clear();

    bool IsCurrentFormat() const;
    bool IsLegacyFormat() const;
    bool IsValid() const { return IsCurrentFormat() || IsLegacyFormat(); }
    // ms; 0 without a blob of a known format.
    float GetGhostTime() const;
    // 0 without a blob of a known format.
    int32_t GetGhostCarIndex() const;
    // The current format's header; a default header otherwise.
    QorGhostHeader GetHeader() const;

    // Legacy blobs: the path's samples and their times (ms). Nothing is touched for a count
    // of -1, a blob not in the legacy format or a count outside 0-6000 (logged).
    void GetLegacyTransforms(std::vector<QorGhostTransform>& path) const;
    void GetLegacySampleTimes(std::vector<int32_t>& times) const;
    // A legacy blob whose sample count is -1 or 0-6000 (logged otherwise); false for any other blob.
    bool HasUsableLegacySamples() const
    {
        int32_t iCount = 0;
        return LegacySampleCount(iCount, "QorGhostData::HasUsableLegacySamples");
    }

    const uint8_t* GetData() const
    {
        Settle();
        return m_aData.empty() ? nullptr : m_aData.data();
    }
    int32_t GetSize() const
    {
        Settle();
        return static_cast<int32_t>(m_aData.size());
    }

private:
    // Decompresses the replay behind the header into bytes bounded by the manager's largest
    // recording. 0 or 0x10000 (logged).
    int Decompress(QorReplayManager& replay, std::vector<uint8_t>& out, const char* pFunction) const;
    // Decompresses and hands the replay to the manager: the whole replay, or the ghost car's tracks.
    int LoadInto(QorReplayManager& replay, QorGhostHeader& headerOut, const char* pFunction, bool bWholeReplay) const;
    int LoadLegacyPath(QorReplayManager& replay) const;
    // The legacy sample count when it is usable: -1 (nothing to do) or 0-6000; false otherwise.
    bool LegacySampleCount(int32_t& iCount, const char* pFunction) const;

    // Waits for a compression under way and puts its blob in place (or logs its failure).
    void Settle() const;

    // The blob; empty when none is held. Filled by the first reader after a build
    // (Settle), hence mutable.
    mutable std::vector<uint8_t> m_aData;
    // A build's compression still running: the blob (header and compressed replay), or an
    // empty one when the compression failed. Not valid when none is under way.
    mutable std::future<std::vector<uint8_t>> m_pending;
    size_t m_uPendingLength = 0; // bytes of the recording being compressed, for the log
};
