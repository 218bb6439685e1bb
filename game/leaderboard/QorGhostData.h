#pragma once
// A ghost as the leaderboards carry it: a header that says whose run it is and with what car
// and setup, then the run's recording (the replay manager's recorded tracks, compressed).
#include <cstdint>
#include <vector>

class QorReplayManager;

// What a ghost says about its run; written in front of the compressed recording.
struct QorGhostHeader {
    static constexpr uint32_t kMagic = 0x31484751u; // "QGH1"
    static constexpr int kVersionTextBytes = 64;    // at most 63 characters and a 0

    int32_t iCarIndex = -1;          // position of the car in the car factory
    int32_t iGhostTime = 0;          // ms, the recorded length of the run
    uint8_t auSetup[15] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}; // setup levels 0..8
    uint8_t auDrivingAids[9] = {};   // the profile's driving-aid block
    int64_t iDate = 0;               // s since 1970
    int32_t iTotalTime = 0;          // ms, the stage time with penalties
    uint8_t auExtra[2] = {255, 255}; // the run's two ghost-header values, 255 when unknown
    int32_t eGameMode = 0;           // QorGameMode value
    char acVersion[kVersionTextBytes] = {}; // the build's title text, zero-terminated
};

class QorGhostData {
public:
    // Serialises the manager's current recording, compresses it and keeps it behind the
    // header; 0, or non-zero (nothing kept) when the manager cannot write its recording.
    int BuildFromReplay(QorReplayManager& replay, const QorGhostHeader& header);
    // Puts the ghost's recording into the idle replay manager's tracks, to be watched with
    // StartReplay. 0; non-zero (logged, the manager left without a recording) for no ghost or
    // a recording that does not uncompress to its size or does not fit the registered elements.
    int LoadAsReplay(QorReplayManager& replay) const;
    // Holds a ghost as the leaderboard service delivered it: the header, the compressed
    // recording and the size that recording claims uncompressed. Nothing is checked here:
    // the bytes are outside input, judged when the ghost is loaded.
    void HoldDownloaded(const QorGhostHeader& header, std::vector<uint8_t> aCompressed, uint32_t uRecordingSize);
    // Back to holding no ghost.
    void Clear();

    bool IsValid() const { return m_bValid; }
    int GetGhostTime() const { return m_bValid ? m_Header.iGhostTime : 0; }
    const QorGhostHeader& GetHeader() const { return m_Header; }
    // The compressed recording.
    const std::vector<uint8_t>& GetCompressedRecording() const { return m_aCompressed; }
    uint32_t GetRecordingSize() const { return m_uRecordingSize; }

private:
    QorGhostHeader m_Header;
    std::vector<uint8_t> m_aCompressed;
    uint32_t m_uRecordingSize = 0; // bytes before compression
    bool m_bValid = false;
};
