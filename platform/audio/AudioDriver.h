#pragma once
// The headless audio driver: silent, but it keeps everything a sound system would
// (banks, event descriptions, instances and their state, commands and parameters, buses
// and volumes, streams) and records every call, so tests can ask what was played.
// Sounds last the length set for their event (DeclareEvent, SetDefaultEventLength, or the
// bank's description file) and streams the length set for their file.
// A bank whose file exists holds a description of its events (docs/sound-banks.md): they are
// declared when the bank finishes loading; a damaged description is logged and the bank ends
// in the error state. A bank without a file loads empty.
// The records (calls, started paths, an instance's commands and cues) keep only their
// latest entries, so a run of any length holds a fixed amount; CountCalls counts every call.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBankDescription.h"
#include "platform/audio/IAudioDriver.h"

namespace Brenmor::Audio {

// One recorded call.
struct AudioCall {
    std::string sOperation;  // the operation's name, e.g. "ControlInstance"
    uint32_t uHandle = 0;    // handle it acted on or returned
    int iCode = 0;           // command, mode, group or flags
    std::string sText;       // path, bus or parameter name
    float fValue = 0.f;      // volume, rate or parameter value
};

struct AudioInstanceInfo {
    uint32_t uEvent = 0;
    std::string sPath;
    int iState = AUDIO_STATE_INVALID;
    bool bPositioned = false;
    Math::Vector3 position;
    EventStartParams params;
    float fElapsed = 0.f;                        // s played
    std::map<std::string, float, std::less<>> parameters; // command 11; found by name without a copy
    std::vector<int> aCommands;                  // the latest commands received (up to 256), in order
    std::vector<std::string> aCues;              // command 7, the latest (up to 256)
};

class AudioDriver : public IAudioDriver {
public:
    AudioDriver();
    ~AudioDriver() override;
    // not copied: the instances found lately are kept as pointers into this driver's table
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    // The engine's driver (what GetAudioDriver returns), or null when unavailable.
    static AudioDriver* GetInstance();
    // Replaces the driver by a fresh one; with false, GetAudioDriver answers null until
    // the next call with true.
    static void ResetInstance(bool bAvailable = true);

    // --- IAudioDriver ---
    void Update(float fSeconds) override;
    bool IsBusy() const override;
    int LoadPlugin(const char* pName) override;
    uint32_t LoadBank(const char* pPath) override;
    void UnloadBank(uint32_t* pBank) override;
    int GetBankLoadingState(uint32_t uBank) const override;
    bool IsBankLoaded(uint32_t uBank) const override;
    uint32_t GetEvent(const char* pPath) override;
    int GetEventLength(uint32_t uEvent) const override;
    uint32_t CreateInstance(uint32_t uEvent, const Math::Vector3* pPosition, const EventStartParams* pParams,
                            bool bHeld) override;
    uint32_t PlayEvent(const char* pPath, const Math::Vector3* pPosition, const EventStartParams* pParams,
                       int iFlags) override;
    int ControlInstance(uint32_t* pInstance, int iCommand, const char* pName, const void* pValue) override;
    int SetInstanceValues(uint32_t* pInstance, const Audio3DAttributes* pAttributes, const AudioParameterValue* pValues,
                          size_t uCount) override;
    int SetInstancesValues(const AudioInstanceUpdate* pUpdates, size_t uCount) override;
    bool IsInstancePlaying(uint32_t uInstance) const override;
    int GetInstanceState(uint32_t uInstance) const override;
    void SetMasterVolume(float fVolume) override;
    float GetMasterVolume() const override { return m_fMasterVolume; }
    void SetMusicVolume(float fVolume) override;
    float GetMusicVolume() const override { return m_fMusicVolume; }
    void SetBusVolume(const char* pBus, float fVolume) override;
    float GetBusVolume(const char* pBus) const override;
    void SetPlaybackRate(int iGroup, float fRate) override;
    void SetPaused(bool bPaused) override;
    bool IsPaused() const override { return m_bPaused; }
    void SetCameraFactor(float fFactor) override;
    uint32_t CreateStream(const char* pPath) override;
    void ReleaseStream(uint32_t* pStream) override;
    uint32_t PlayStream(uint32_t uStream, float fVolume, float fMinDistance, float fMaxDistance,
                        CallbackPtr pOnEnd = nullptr) override;
    int ControlStream(uint32_t uChannel, int iMode) override;
    bool IsStreamPlaying(uint32_t uChannel) const override;
    bool IsStreamPaused(uint32_t uChannel) const override;

    // Drops every reference to the listener (its instances keep playing, unheard).
    void ForgetListener(const IAudioEventListener* pListener);

    // --- set-up for tests and runs ---
    // Declares an event with its length (ms; 0 loops until stopped).
    void DeclareEvent(const std::string& sPath, int iLengthMs);
    // Whether paths never declared still name events (true by default), and their length.
    void SetUnknownEventsExist(bool bExist) { m_bUnknownEventsExist = bExist; }
    void SetDefaultEventLength(int iLengthMs) { m_iDefaultLengthMs = iLengthMs; }
    // A bank at this path fails to load (error state after the next update).
    void SetBankFails(const std::string& sPath) { m_failingBanks.push_back(sPath); }
    // A bank at this path never finishes loading (a stuck device or file).
    void SetBankHangs(const std::string& sPath) { m_hangingBanks.push_back(sPath); }
    // Length of a stream file in seconds (default 10).
    void SetStreamLength(const std::string& sPath, float fSeconds) { m_streamLengths[sPath] = fSeconds; }

    // --- queries ---
    // The latest calls (up to 1,024; when full, the oldest half goes), oldest first. The list
    // is laid out from the record when asked for after a change, and stays valid until then.
    const std::vector<AudioCall>& GetCalls() const;
    // Calls of an operation since the driver was made or its calls cleared, trimmed ones included.
    size_t CountCalls(const std::string& sOperation) const;
    void ClearCalls();
    // Paths of the latest instances started (up to 1,024), in start order.
    std::vector<std::string> GetStartedEvents() const { return m_aStartedPaths; }
    const AudioInstanceInfo* GetInstanceInfo(uint32_t uInstance) const;
    // Live instances of a path (not released and gone).
    std::vector<uint32_t> FindInstances(const std::string& sPath) const;
    std::vector<std::string> GetLoadedBanks() const;
    std::vector<std::string> GetPlugins() const { return m_aPlugins; }
    float GetPlaybackRate(int iGroup) const;
    float GetCameraFactor() const { return m_fCameraFactor; }
    // Path of a channel's stream, empty for an unknown channel.
    std::string GetStreamPath(uint32_t uChannel) const;
    float GetStreamVolume(uint32_t uChannel) const;

private:
    struct Bank {
        std::string sPath;
        int iState = AUDIO_BANK_LOADING;
        bool bDamaged = false;                // its description was refused
        std::vector<AudioBankEvent> aEvents;  // declared once loaded
    };
    struct Description {
        std::string sPath;
        int iLengthMs = 0;
    };
    // Where the parameters last set on an instance were found in its info.parameters (the
    // car's sounds set the same two by the same texts every frame): an entry is taken when the
    // text asked for equals its name. The entries live as long as the instance (its parameters
    // are never erased); a copy starts with none, since they are the original's.
    struct RecentParameters {
        static constexpr int kCount = 4;
        struct Slot {
            const char* pName = nullptr;
            std::pair<const std::string, float>* pEntry = nullptr;
        };
        RecentParameters() = default;
        RecentParameters(const RecentParameters&) {}
        RecentParameters& operator=(const RecentParameters&)
        {
            for (Slot& slot : aSlots)
                slot = Slot();
            iNext = 0;
            return *this;
        }
        Slot aSlots[kCount];
        int iNext = 0; // the slot a new name takes, round the table
    };
    // The instance's entries in info.parameters by parameter number (GetAudioParameterId), with
    // the name kept for the run, empty until that number is first set; like the recent ones, a
    // copy starts without them.
    struct NumberedParameters {
        struct Entry {
            std::pair<const std::string, float>* pEntry = nullptr;
            const std::string* pName = nullptr;
        };
        NumberedParameters() = default;
        NumberedParameters(const NumberedParameters&) {}
        NumberedParameters& operator=(const NumberedParameters&)
        {
            aEntries.clear();
            return *this;
        }
        std::vector<Entry> aEntries;
    };
    struct Instance {
        AudioInstanceInfo info;
        // its event's description (descriptions stay as long as the driver): the update reads
        // the length, which a later declaration may change, without a search per sound
        const Description* pDescription = nullptr;
        bool bReleased = false;
        RecentParameters recentParameters;
        NumberedParameters numberedParameters;
    };
    struct Stream {
        std::string sPath;
    };
    struct Channel {
        uint32_t uStream = 0;
        std::string sPath;
        float fVolume = 1.f;
        float fElapsed = 0.f;
        float fLength = 0.f;
        bool bPaused = false;
        bool bFading = false;
        CallbackPtr pOnEnd;
    };
    struct Notice {
        IAudioEventListener* pListener;
        uint32_t uInstance;
        bool bStarted;
    };

    uint32_t NewHandle() { return m_uNextHandle++; }
    // Reads the bank's description file when it has one; a damaged one is logged and marks it.
    void ReadBankDescription(Bank& bank);
    // Records a call in a ring of kept entries: nothing moves when the oldest half goes, and
    // the entries it drops keep their text buffers for the calls that follow, so a steady run
    // records without a heap allocation.
    void Record(const char* pOperation, uint32_t uHandle, int iCode = 0, std::string_view sText = std::string_view(),
                float fValue = 0.f);
    // The next entry of the record, its text left to the caller (the oldest half dropped when full).
    struct RecordedCall;
    RecordedCall& NextRecord(const char* pOperation, uint32_t uHandle, int iCode, float fValue);
    // The entry of a numbered parameter on an instance, made on the first set; null for a number
    // without a name.
    const NumberedParameters::Entry* NumberedEntry(Instance& instance, uint32_t uParameter)
    {
        const std::vector<NumberedParameters::Entry>& aEntries = instance.numberedParameters.aEntries;
        if (uParameter < aEntries.size() && aEntries[uParameter].pEntry)
            return &aEntries[uParameter]; // every frame after the first
        return AddNumberedEntry(instance, uParameter);
    }
    const NumberedParameters::Entry* AddNumberedEntry(Instance& instance, uint32_t uParameter);
    // SetInstanceValues without counting its calls (the caller counts them, all at once); the
    // number of calls it recorded goes to uRecorded.
    int ApplyInstanceValues(uint32_t uHandle, const Audio3DAttributes* pAttributes, const AudioParameterValue* pValues,
                            size_t uCount, size_t& uRecorded);
    // The instance of that handle, or null. The car's sounds command a few dozen instances
    // every frame: the instances found lately are tried first.
    Instance* FindInstance(uint32_t uHandle);
    // Takes the instance out of the table and out of the ones found lately.
    void EraseInstance(uint32_t uHandle);
    void StartInstance(uint32_t uHandle, Instance& instance);
    void EndInstance(uint32_t uHandle, Instance& instance);
    float LengthSeconds(const Instance& instance) const;

    // One entry of the record: the operation is one of the driver's own names (a literal); the
    // text is a parameter's name kept for the run (pName) or, when that is null, its own copy.
    struct RecordedCall {
        const char* pOperation = "";
        uint32_t uHandle = 0;
        int iCode = 0;
        const std::string* pName = nullptr;
        std::string sText;
        float fValue = 0.f;
    };
    struct CallCount {
        const char* pOperation; // the driver's own literal
        size_t uCount;
    };
    // How many calls of that operation were recorded; found by the literal's address first.
    // A frame's calls come in runs of one operation (the car's sounds set parameter after
    // parameter): the one counted last is tried here, without a call.
    size_t& CountFor(const char* pOperation)
    {
        if (m_uLastCount < m_aCallCounts.size() && m_aCallCounts[m_uLastCount].pOperation == pOperation)
            return m_aCallCounts[m_uLastCount].uCount;
        return FindCount(pOperation);
    }
    // CountFor past the operation counted last.
    size_t& FindCount(const char* pOperation);

    uint32_t m_uNextHandle = 1;
    std::vector<RecordedCall> m_aRing; // the history's size from the start, reused in a ring
    size_t m_uFirstCall = 0;           // ring index of the oldest kept call
    size_t m_uCallCount = 0;           // calls kept
    mutable std::vector<AudioCall> m_aCalls; // GetCalls's list, laid out again after a change
    mutable bool m_bCallsStale = false;
    std::vector<CallCount> m_aCallCounts; // by operation; the driver's own names, so a handful
    size_t m_uLastCount = 0;              // index in m_aCallCounts of the operation counted last
    std::vector<std::string> m_aPlugins;
    std::map<uint32_t, Bank> m_banks;
    std::map<std::string, int> m_declaredEvents;
    std::map<uint32_t, Description> m_descriptions;
    std::map<std::string, uint32_t> m_descriptionByPath;
    std::map<uint32_t, Instance> m_instances;
    // Instances FindInstance found lately, by the low bits of their handle; map entries stay put.
    struct FoundInstance {
        uint32_t uHandle = 0;
        Instance* pInstance = nullptr; // null: none
    };
    static constexpr size_t kFoundInstances = 256;
    FoundInstance m_aFoundInstances[kFoundInstances];
    std::map<uint32_t, Stream> m_streams;
    std::map<uint32_t, Channel> m_channels;
    std::vector<Notice> m_aNotices;
    std::vector<std::string> m_aStartedPaths;
    std::vector<std::string> m_failingBanks;
    std::vector<std::string> m_hangingBanks;
    std::map<std::string, float> m_streamLengths;
    std::map<std::string, float> m_busVolumes;
    std::map<int, float> m_playbackRates;
    bool m_bUnknownEventsExist = true;
    int m_iDefaultLengthMs = 1000;
    float m_fMasterVolume = 1.f;
    float m_fMusicVolume = 1.f;
    float m_fCameraFactor = 0.f;
    bool m_bPaused = false;
};

} // namespace Brenmor::Audio
