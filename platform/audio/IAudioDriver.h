#pragma once
// The engine's audio driver interface. Banks are loaded by path and finish loading on a
// later update; events are addressed by path inside the loaded banks; instances of events
// are started, controlled by numbered commands and end on their own; streams play files
// (music) with an optional end callback. Handles are 32-bit values, 0 meaning none.
// Listener notifications and end callbacks are delivered from Update, never from inside
// the call that caused them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Callback.h"
#include "platform/math/Vector.h"

namespace Brenmor::Audio {

// Told about the instances started with it as listener.
class IAudioEventListener {
public:
    virtual void OnInstanceStarted(uint32_t uInstance) = 0;
    // The instance's playback has finished (ended on its own or stopped); the listener
    // may release it.
    virtual void OnInstanceEnded(uint32_t uInstance) = 0;
    // A listener that goes away is forgotten by the driver: it is never called back later.
    virtual ~IAudioEventListener();
};

// Start parameters of an instance, passed by address. The game keeps the defaults and
// sets only the listener.
struct EventStartParams {
    IAudioEventListener* pListener = nullptr;
    float fVolume = 1.0f;        // factor, 0..1
    float fMinDistance = 50.0f;  // m: full volume inside
    float fMaxDistance = 500.0f; // m: silent beyond
    uint16_t uPriority = 0;
    uint8_t uFlags = 0;
};

// 3D placement of an instance (command 10 reads the position only, so a bare Vector3
// serves as well).
struct Audio3DAttributes {
    Math::Vector3 position;  // m, world
    Math::Vector3 velocity;  // m/s
    Math::Vector3 forward{0.f, 1.f, 0.f};
    Math::Vector3 up{0.f, 0.f, 1.f};
};
void Sound3DAttributesInit(Audio3DAttributes* pAttributes);

// A parameter given by its number (GetAudioParameterId) with its value, for SetInstanceValues.
struct AudioParameterValue {
    uint32_t uParameter = 0; // the name's number, not 0
    float fValue = 0.f;
};

// One sound's share of SetInstancesValues: what SetInstanceValues would be given for it.
struct AudioInstanceUpdate {
    uint32_t uInstance = 0;
    const Audio3DAttributes* pAttributes = nullptr; // null: not moved
    const AudioParameterValue* pValues = nullptr;
    size_t uCount = 0;
};

// Commands of ControlInstance.
enum AudioInstanceCommand : int {
    AUDIO_CMD_START = 0,
    AUDIO_CMD_STOP_AND_RELEASE = 1,  // stops at once; the handle is dead afterwards
    AUDIO_CMD_RELEASE = 2,           // lets the sound end, then frees it
    AUDIO_CMD_START_HELD = 4,        // starts an instance created held
    AUDIO_CMD_STOP = 5,              // stops; the instance can be started again
    AUDIO_CMD_STOP_KEEP = 6,         // same as 5
    AUDIO_CMD_CUE = 7,               // triggers the named cue ("KeyOff")
    AUDIO_CMD_SET_3D_ATTRIBUTES = 10,// value: Audio3DAttributes or Vector3 (position)
    AUDIO_CMD_SET_PARAMETER = 11,    // name and float value
};

// Instance states. 2 and 4 mean the instance has ended.
enum AudioInstanceState : int {
    AUDIO_STATE_CREATED = 0,   // held, not started yet
    AUDIO_STATE_PLAYING = 1,
    AUDIO_STATE_STOPPED = 2,   // ended or stopped; can be started again
    AUDIO_STATE_STOPPING = 3,  // released, still sounding
    AUDIO_STATE_INVALID = 4,   // released and gone, or never existed
};

// Stream control modes.
enum AudioStreamMode : int {
    AUDIO_STREAM_PAUSE = 1,
    AUDIO_STREAM_RESUME = 2,
    AUDIO_STREAM_STOP = 3,
    AUDIO_STREAM_FADE_OUT = 5,  // fades out and stops on the next update
};

// Bank loading states.
enum AudioBankState : int { AUDIO_BANK_LOADING = 0, AUDIO_BANK_LOADED = 1, AUDIO_BANK_ERROR = -1 };

class IAudioDriver {
public:
    virtual ~IAudioDriver() = default;

    // Advances sounds by the time step (seconds), finishes bank loads, delivers endings.
    virtual void Update(float fSeconds) = 0;
    // True while a bank is still loading.
    virtual bool IsBusy() const = 0;

    virtual int LoadPlugin(const char* pName) = 0;
    virtual uint32_t LoadBank(const char* pPath) = 0;
    // Unloads the bank and clears the handle.
    virtual void UnloadBank(uint32_t* pBank) = 0;
    virtual int GetBankLoadingState(uint32_t uBank) const = 0;
    virtual bool IsBankLoaded(uint32_t uBank) const = 0;

    // Event description of a path, 0 when the banks hold no such event.
    virtual uint32_t GetEvent(const char* pPath) = 0;
    // Length in milliseconds; 0 for a looping event or an unknown handle.
    virtual int GetEventLength(uint32_t uEvent) const = 0;
    // Creates an instance at a position (null: not placed in 3D); with bHeld false it
    // starts at once, otherwise it waits for command 4. 0 on failure.
    virtual uint32_t CreateInstance(uint32_t uEvent, const Math::Vector3* pPosition, const EventStartParams* pParams,
                                    bool bHeld) = 0;
    // Looks the path up and starts an instance of it.
    virtual uint32_t PlayEvent(const char* pPath, const Math::Vector3* pPosition, const EventStartParams* pParams,
                               int iFlags) = 0;
    // Returns 0, or 0x10000 for an unknown handle or command.
    virtual int ControlInstance(uint32_t* pInstance, int iCommand, const char* pName, const void* pValue) = 0;
    // A sound fed every frame in one call: command 10 with the attributes (when not null), then
    // command 11 with each value in order, exactly as those ControlInstance calls would do and be
    // recorded. Returns 0, or 0x10000 when one of them fails (an unknown handle, a number 0).
    virtual int SetInstanceValues(uint32_t* pInstance, const Audio3DAttributes* pAttributes,
                                  const AudioParameterValue* pValues, size_t uCount) = 0;
    // A car's sounds fed in one call: SetInstanceValues for each update in order, done and
    // recorded exactly as those calls would be. Returns 0, or 0x10000 when one of them fails.
    virtual int SetInstancesValues(const AudioInstanceUpdate* pUpdates, size_t uCount) = 0;
    virtual bool IsInstancePlaying(uint32_t uInstance) const = 0;
    virtual int GetInstanceState(uint32_t uInstance) const = 0;

    virtual void SetMasterVolume(float fVolume) = 0;
    virtual float GetMasterVolume() const = 0;
    virtual void SetMusicVolume(float fVolume) = 0;
    virtual float GetMusicVolume() const = 0;
    virtual void SetBusVolume(const char* pBus, float fVolume) = 0;
    // 1.0 for a bus never set.
    virtual float GetBusVolume(const char* pBus) const = 0;
    virtual void SetPlaybackRate(int iGroup, float fRate) = 0;
    virtual void SetPaused(bool bPaused) = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetCameraFactor(float fFactor) = 0;

    // Prepares a stream from a file path; 0 for an empty path.
    virtual uint32_t CreateStream(const char* pPath) = 0;
    // Stops its channels and clears the handle.
    virtual void ReleaseStream(uint32_t* pStream) = 0;
    // Plays a prepared stream; the callback runs once when it ends on its own. Returns the
    // channel handle, 0 for an unknown stream.
    virtual uint32_t PlayStream(uint32_t uStream, float fVolume, float fMinDistance, float fMaxDistance,
                                CallbackPtr pOnEnd = nullptr) = 0;
    virtual int ControlStream(uint32_t uChannel, int iMode) = 0;
    // True from play until stopped or ended (also while paused).
    virtual bool IsStreamPlaying(uint32_t uChannel) const = 0;
    virtual bool IsStreamPaused(uint32_t uChannel) const = 0;
};

// The engine's driver once it is made and while it is available (null otherwise), kept by the
// driver itself: the car's sounds ask for it a few dozen times a frame, so the answer is a load.
extern IAudioDriver* g_pCurrentAudioDriver;
// GetAudioDriver when no driver is current: makes the engine's driver, or null when unavailable.
IAudioDriver* MakeAudioDriver();
// The engine's driver; null when the engine has none (see AudioDriver::ResetInstance).
inline IAudioDriver* GetAudioDriver()
{
    IAudioDriver* pDriver = g_pCurrentAudioDriver;
    return pDriver ? pDriver : MakeAudioDriver();
}

// The number of a parameter name for SetInstanceValues: the same for the whole run and every
// driver, so a sound looks its names up once. 0 for a null or empty name, or once
// kMaxAudioParameterNames names are known (such a name is set by name instead). Called from
// the thread that runs the audio, like the driver.
constexpr size_t kMaxAudioParameterNames = 4096;
uint32_t GetAudioParameterId(const char* pName);
// The name of a number GetAudioParameterId gave; null for any other number.
const std::string* GetAudioParameterName(uint32_t uParameter);

} // namespace Brenmor::Audio
