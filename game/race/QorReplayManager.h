#pragma once
// Replay manager: records the race, plays replays and ghosts back.
// Engine-managed object created by the game-engine object under the name "QorReplayManager".
//
// It does not know what it records: every recorded element (QorReplayableInterface)
// registers itself, and the manager drives the elements of its two lists: the recorded
// list (the player's car and its companions, the controller, the HUD) and the extra list
// (the ghost car, played back while the player records). Three clocks run: the recording
// clock (physics steps of 10 ms, one sample every 0.2 s, plus one frame sample after each),
// the replay clock and the ghost clock, each with a frame side and a physics-step side.
// All tracks live in one memory block reserved once per level.
#include "game/replay/QorReplayCheck.h"
#include "platform/files/VirtualFile.h"
#include "platform/memory/LinearAllocator.h"
#include "platform/object/BaseObject.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QorReplayableInterface;
class QorRace;

class QorReplayManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorReplayManager)

public:
    // The instance, from its creation to its destruction; null otherwise.
    static QorReplayManager* s_pSingletonInstance;

    // What the manager is doing; the car's effects and inputs fall silent while a replay plays.
    enum State { STATE_IDLE = 0, STATE_RECORD = 1, STATE_REPLAY = 2 };

    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    // A recording that reaches this length is thrown away whole.
    static constexpr int MAX_RECORDING_TIME_MS = 600000;
    // Recorded elements are always sized for the longest recording.
    static constexpr float kRecordedStorageSeconds = 600.f;
    static constexpr float kPhysicsStepMs = 10.f; // the recording clock counts steps as this
    static constexpr int kReplayVersion = 4;
    // Oldest bin replay version still read: its surface-effect samples hold one value fewer.
    static constexpr int kOldestReplayVersion = 3;
    // First value of a bin replay; read with its bytes reversed, the file comes from a
    // machine of the other byte order.
    static constexpr uint32_t kByteOrderMark = 0x00112233u;
    // Debug replay files: "COMMON:/Replay/<level>/<level>_NN.BIN", NN in 0..kLastDebugFileIndex.
    static constexpr int kLastDebugFileIndex = 98;

    QorReplayManager();
    ~QorReplayManager() override;

    // ---- Engine object operations ----
    // Fails with kFailure when elements are listed already.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;
    // Refuses with kFailure while elements are listed (they unregister first).
    int Destroy() override;
    // Developer controls (when switched on), then the replay and ghost frame clocks.
    int OnPostManage(Brenmor::Game::GameContext* pContext) override;
    // The recording's frame side.
    int OnPostUpdate(Brenmor::Game::GameContext* pContext) override;
    // The recording's physics side, then the replay and ghost physics clocks.
    int OnAfterPhysicsStep(Brenmor::Game::GameContext* pContext) override;
    // Empties everything, the element lists included; a running replay is stopped first.
    int OnLevelUnLoaded(Brenmor::Game::GameContext* pContext) override;
    // Clears the recording and reserves the tracks (the race also calls it to restart).
    int OnLevelReady(Brenmor::Game::GameContext* pContext) override;

    // A recorded element and whether the manager drives it.
    struct ElementEntry {
        QorReplayableInterface* pElement = nullptr; // not owned: the element unregisters itself before it goes
        bool bEnabled = true;                       // an entry not enabled stays listed but is skipped
    };

    // Appends an enabled entry to the recorded list, or to the extra (ghost) list. An element
    // listed already loses its old entry first, so it is never driven twice nor left behind
    // after it unregisters.
    void RegisterElement(QorReplayableInterface* pElement, bool bExtraList);
    // Finds the element in the recorded list, else in the extra list, gives its storage back
    // and removes the entry; nothing when absent or null.
    void UnregisterElement(QorReplayableInterface* pElement);
    const std::vector<ElementEntry>& GetRecordedList() const { return m_RecordedList; }
    const std::vector<ElementEntry>& GetExtraList() const { return m_ExtraList; }
    State GetState() const { return m_eState; }
    // Set by the record and replay controls.
    void SetState(State eState) { m_eState = eState; }

    // ---- Control ----
    // Resets the recording clock and tells the recorded elements.
    void StartRecord();
    // Tells the recorded elements; the recording stays in the tracks.
    void StopRecord();
    // Plays the recording from its start at speed 1; the race shows its replay.
    void StartReplay();
    // Back to idle: the race leaves its replay, the game time runs at speed 1 again.
    void StopReplay();
    // Starts the ghost clock from 0 (it runs while recording, up to the ghost length).
    void StartGhostPlayback();
    // Idle, clocks reset, every element's storage given back and the block emptied (kept).
    void ClearRecording();
    void ResetRecordClock();
    void ResetGhostClock();
    // Replay speed: negative plays backwards, 0 holds. The previous speed is kept.
    void SetTimeFactor(float fFactor);
    // Puts the replay on its last moment (the player leaves a running replay).
    void SeekReplayToEnd();
    // Remembers the recording clock at a validated checkpoint.
    void SaveCheckpointState();
    // Puts the recording clock back to the last validated checkpoint and drops the samples
    // after it; the ghost goes back to the same moment.
    void RewindToCheckpoint();
    // Bytes the tracks of every listed element need: 600 s for the recorded elements, the
    // ghost's length plus one second for the extra elements.
    uint32_t ComputeRequiredMemory();
    // Makes the block large enough (kept when it is) and reserves every element's tracks in it.
    void AllocateRecordingMemory();
    bool IsReplaying() const { return m_eState == STATE_REPLAY; }

    // ---- Bin replay file (QorReplayManagerFile.cpp, layout in docs/replay.md) ----
    // Writes the recording of every enabled recorded element (bRead false), or reads a bin
    // replay back into their tracks (bRead true, only while idle) to play it with StartReplay.
    // The recorded list is sorted by priority first, on both sides. A file that does not fit
    // the registered elements logs one error, fails and leaves no recording (tracks emptied,
    // recorded length 0).
    int Serialize(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile, bool bRead);
    // Reads only the "QorVehicle" block of a bin replay, into the ghost car's chassis element
    // (the first of the extra list), skipping the other blocks. On failure the ghost holds
    // no point.
    int LoadGhost(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile);
    // Writes the recording to a file (its folder created): only when idle with a recording;
    // otherwise nothing is written and the result is 0.
    int SaveReplayFile(const std::string& sPath);
    // Reads a bin replay file as Serialize does; 0 and nothing read for an empty path.
    int LoadReplayFile(const std::string& sPath);
    // Makes a bin replay file the ghost of the next run: while idle, clears the recording,
    // takes the file's recorded length as the ghost length, reserves the ghost's tracks for
    // it and loads the file's chassis track into the ghost car (LoadGhost). 0 and nothing
    // done for an empty path; on failure the manager holds no ghost (length 0). The recorded
    // length stays 0: a ghost is no recording of this run.
    int LoadGhostFile(const std::string& sPath);
    // The same for a bin replay already open (a downloaded ghost's, in memory).
    int LoadGhostFromFile(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& file);
    // Where a recording read from now on may put the car (QorReplayCheck): every reader above
    // checks the car's chassis track it read against it once, and a track that does not fit
    // fails the read as a damaged file does. The race sets its stage's area around the loads
    // it makes and puts back the default after them (no stage: positions within kFarthest).
    void SetStageArea(const QorStageArea& area) { m_StageArea = area; }
    const QorStageArea& GetStageArea() const { return m_StageArea; }

    // ---- Clock internals (one engine hook each, public for the race and the tests) ----
    int Record_AfterPhysicsStep();
    int Record_PostUpdate(Brenmor::Game::GameContext* pContext);
    int Replay_PostManage(Brenmor::Game::GameContext* pContext);
    int Replay_AfterPhysicsStep();

    // ---- Developer controls (only while the replay debug switch is on) ----
    // The switch: the debug menu's "Activate Pad Control" of the game engine; off without one.
    static bool IsDebugSwitchOn();
    void DrawDebugOverlay() const;
    // The pause, record and replay keys; a replay-file error is returned.
    int HandleDebugKeys();
    // Replay speed from the held speed keys (1 when none is held).
    void ReadDebugReplaySpeed();
    // First free debug file from the game engine's stored index on (stored back), or empty.
    std::string GetDebugNewRecordFileName();
    // The debug file of the stored index when it exists, else empty.
    std::string GetDebugExistingReplayFileName();
    // The debug file name of a level and index.
    static std::string MakeDebugFileName(const std::string& sLevel, int iIndex);
    // First index from iIndex up to kLastDebugFileIndex whose file does not exist: its name,
    // iIndex set to it; empty (iIndex unchanged) when all exist.
    static std::string FindFreeDebugFileName(const std::string& sLevel, int& iIndex);
    static std::string FindExistingDebugFileName(const std::string& sLevel, int iIndex);

    // ---- Readable members ----
    int GetVersion() const { return m_iVersion; }
    float GetSampleInterval() const { return m_fSampleInterval; }      // s
    int GetStepsPerSample() const { return m_iStepsPerSample; }
    float GetRecordTime() const { return m_fRecordTime; }              // s
    float GetRecordedLength() const { return m_fRecordedLength; }      // ms
    float GetReplayTime() const { return m_fReplayTime; }              // ms
    float GetReplayPhysicsTime() const { return m_fReplayPhysicsTime; } // ms
    float GetTimeFactor() const { return m_fTimeFactor; }
    float GetSavedTimeFactor() const { return m_fSavedTimeFactor; }
    bool IsPaused() const { return m_bPaused; }
    bool IsReplayEnded() const { return m_bReplayEnded; }
    bool IsReplayAtStart() const { return m_bReplayAtStart; }
    unsigned GetStepCounter() const { return m_uStepCounter; }
    int GetLastSampleStep() const { return m_iLastSampleStep; }
    float GetGhostTime() const { return m_fGhostTime; }                // ms
    float GetGhostPhysicsTime() const { return m_fGhostPhysicsTime; }  // ms
    float GetGhostTimeFactor() const { return m_fGhostTimeFactor; }
    void SetGhostTimeFactor(float fFactor) { m_fGhostTimeFactor = fFactor; }
    bool IsGhostEnded() const { return m_bGhostEnded; }
    float GetGhostLength() const { return m_fGhostLength; }            // ms
    // Written by the race when it loads a ghost, before AllocateRecordingMemory. A length
    // that is not a finite positive number (a damaged ghost) means no ghost.
    void SetGhostLength(float fLengthMs)
    {
        m_fGhostLength = (std::isfinite(fLengthMs) && fLengthMs > 0.f) ? fLengthMs : 0.f;
    }
    // No ghost any more: the ghost car's track emptied and its length 0, so a ghost load that
    // fails leaves nothing of an earlier ghost to run or to time.
    void DropGhost();
    const Brenmor::Memory::LinearAllocator& GetTrackMemory() const { return m_TrackMemory; }

private:
    // Calls fn on the enabled entries of a list, in list order. By index: an element may
    // leave the list from inside its call, and the loop then never reads past the end.
    template <class Fn>
    static void ForEachEnabled(const std::vector<ElementEntry>& list, Fn fn)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].bEnabled && list[i].pElement)
                fn(*list[i].pElement);
    }
    // Every element of both lists (enabled or not) gives its storage back.
    void ReleaseAllStorage();
    // Ascending priority, equal priorities in registration order: the block order of a bin
    // replay, the same on the writing and the reading side.
    void SortRecordedList();
    // After a failed read: no recorded element keeps a point, the recorded length is 0.
    void DropReadRecording();
    // The chassis track a read left in the element named "QorVehicle" checked against the
    // stage area (QorReplayCheck); 0 when the element holds another record.
    int CheckReadChassis(QorReplayableInterface* pElement, bool bNeedsPoints, const char* pFunction) const;
    void FreeTrackBlock();
    // The race being played, or null.
    static QorRace* FindCurrentRace();
    void SetRaceInReplay(bool bInReplay);
    // The replay clock stands still while the game engine is paused.
    bool IsGameEnginePaused() const;
    // The race manager's ghost car's validated-checkpoint count, or -1 without a ghost car.
    int ReadGhostCarCheckpoint() const;
    // Puts the ghost car's validated-checkpoint count back when it lies in [0, its count).
    void RestoreGhostCarCheckpoint(int iCheckpoint);
    // The vehicle sounds back to speed 1 after a replay, when the cameras follow a car.
    void RestoreFollowedCarSoundSpeed();

    State m_eState = STATE_IDLE;
    std::vector<ElementEntry> m_RecordedList; // the player's car and its companions, the controller, the HUD
    std::vector<ElementEntry> m_ExtraList;    // the ghost car's elements
    int m_iVersion = kReplayVersion;          // replay file version; that of the last file read
    float m_fSampleInterval = 0.2f;           // s between two recorded samples
    float m_fRecordTime = 0.f;                // s, frame steps summed since the first physics step
    float m_fRecordedLength = 0.f;            // ms, time of the last physics sample
    float m_fReplayTime = 0.f;                // ms, frame clock of the replay, 0..recorded length
    float m_fReplayPhysicsTime = 0.f;         // ms, physics-step clock of the replay
    float m_fTimeFactor = 1.f;                // replay speed; negative backwards, 0 holds
    float m_fSavedTimeFactor = 1.f;           // the speed before the last change
    bool m_bPaused = false;                   // replay held by the developer pause key
    bool m_bReplayEnded = false;
    bool m_bReplayAtStart = false;
    int m_iStepsPerSample = 20;               // physics steps between two samples, >= 1
    int m_iLastSampleStep = 0;                // step of the last physics sample; -1 once its frame sample is taken
    unsigned m_uStepCounter = 0;              // physics steps since recording started
    float m_fSavedRecordTime = 0.f;           // s, at the last validated checkpoint
    unsigned m_uSavedStepCounter = 0;         // at the last validated checkpoint
    int m_iSavedGhostCheckpoint = 0;          // the ghost car's validated checkpoints then
    bool m_bSkipFirstReplayStep = true;       // the first clock advance of a replay is skipped
    float m_fGhostTime = 0.f;                 // ms, frame clock of the ghost
    float m_fGhostPhysicsTime = 0.f;          // ms, physics-step clock of the ghost
    float m_fGhostTimeFactor = 1.f;
    float m_fGhostLength = 0.f;               // ms, length of the loaded ghost
    bool m_bGhostEnded = false;
    bool m_bGhostSkipFirstStep = false;
    QorStageArea m_StageArea;                 // where a recording read may put the car
    std::unique_ptr<uint8_t[]> m_pTrackBlock; // the block m_TrackMemory hands out
    Brenmor::Memory::LinearAllocator m_TrackMemory;
};
