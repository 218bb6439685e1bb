/*
 * Keeps the books of an audio system without producing sound: banks, events, sound instances and
 * streams live in maps under handles, and calls are noted in a ring for later queries. A loaded
 * bank declares its events, GetEvent gives a declared path a handle, and CreateInstance makes
 * sounds from it that are then steered by commands or by batches of values. Time passes in Update
 * alone, which completes bank loads, ages sounds and streams, and last tells listeners and
 * callbacks. Pointers into map entries are cached in several places, so entries must stay where
 * they are and instances must be removed through EraseInstance.
 */
#include "platform/audio/AudioDriver.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualFile.h"

namespace Brenmor::Audio {
namespace {

// The destructor body runs before the members are destroyed, so the global pointer is already null
// while the driver itself is taken down.
struct DriverSlot {
    std::unique_ptr<AudioDriver> pDriver;
    bool bAvailable = true;
    // the driver goes with the program's statics: nothing may find it current afterwards
    ~DriverSlot() { g_pCurrentAudioDriver = nullptr; }
};

// Being local to the function, the slot is built on the first ask, so the order in which other
// statics are built does not matter.
DriverSlot& Slot()
{
    static DriverSlot s_slot;
    return s_slot;
}

constexpr float kDefaultStreamSeconds = 10.f;
constexpr size_t kCallHistory = 1024; // a power of two: ring places are masked, not divided
constexpr size_t kStartedHistory = 1024;
constexpr size_t kInstanceHistory = 256; // commands and cues of one instance
// The commands a sound's values are recorded as, kept as objects: appended by reference they
// take the vector's own short check for room, not its out-of-line growth by a temporary.
constexpr int kMoveCommand = AUDIO_CMD_SET_3D_ATTRIBUTES;
constexpr int kSetCommand = AUDIO_CMD_SET_PARAMETER;
// One literal for the operation, however it is reached, so its count is found by address.
constexpr const char* kControlInstance = "ControlInstance";
// The text of a recorded call that has none, for entries that name their text rather than hold it.
const std::string kNoText;

// Appends to a record kept for queries. A full record drops its oldest half, so it never
// holds more than uLimit entries however long the driver runs (one move per append, amortised).
template <class T>
void AppendBounded(std::vector<T>& aRecord, T entry, size_t uLimit)
{
    // With a limit of 1024, a record of 1024 entries loses its 512 oldest and holds 513 after the
    // append.
    if (aRecord.size() >= uLimit)
        aRecord.erase(aRecord.begin(), aRecord.begin() + static_cast<std::ptrdiff_t>(aRecord.size() - uLimit / 2));
    aRecord.push_back(std::move(entry));
}

// Parameter names by number, shared by every driver (a driver may be replaced while the sounds
// keep the numbers they looked up); a deque, so a name stays where it is as others are added.
struct ParameterNames {
    std::deque<std::string> aNames; // number n is aNames[n - 1]
    // The transparent comparison lets a name be looked up by string_view without building a
    // string.
    std::map<std::string, uint32_t, std::less<>> numbers;
};

ParameterNames& Names()
{
    static ParameterNames s_names;
    return s_names;
}

} // namespace

// Set by GetInstance, and null again after ResetInstance until the driver is next asked for.
IAudioDriver* g_pCurrentAudioDriver = nullptr;

IAudioDriver* MakeAudioDriver() { return AudioDriver::GetInstance(); }

// Numbers start at 1 and are given in the order names are first seen; 0 means no number, for a
// null or empty name or a full table. A name that has a number keeps it for the rest of the run.
uint32_t GetAudioParameterId(const char* pName)
{
    if (!pName || !*pName)
        return 0;
    ParameterNames& names = Names();
    if (auto it = names.numbers.find(std::string_view(pName)); it != names.numbers.end())
        return it->second;
    if (names.aNames.size() >= kMaxAudioParameterNames)
        return 0; // bounded: names the table has no room for are set by name
    names.aNames.emplace_back(pName);
    const uint32_t uNumber = static_cast<uint32_t>(names.aNames.size());
    names.numbers.emplace(names.aNames.back(), uNumber);
    return uNumber;
}

const std::string* GetAudioParameterName(uint32_t uParameter)
{
    const ParameterNames& names = Names();
    // The pointer may be kept: names are only ever added, and a deque does not move its elements
    // when one is added at the back.
    return uParameter != 0 && uParameter <= names.aNames.size() ? &names.aNames[uParameter - 1] : nullptr;
}

void Sound3DAttributesInit(Audio3DAttributes* pAttributes)
{
    if (pAttributes)
        *pAttributes = Audio3DAttributes();
}

IAudioEventListener::~IAudioEventListener()
{
    // Looks into the slot rather than calling GetInstance, which would create a driver just to
    // tell it of a listener it has not met.
    if (AudioDriver* pDriver = Slot().pDriver.get())
        pDriver->ForgetListener(this);
}

void AudioDriver::ForgetListener(const IAudioEventListener* pListener)
{
    // Pointers are nulled in place and no entry is removed, so a sound plays on without its
    // listener, and Update passes over a queued notice that has none.
    for (auto& [uHandle, instance] : m_instances) {
        if (instance.info.params.pListener == pListener)
            instance.info.params.pListener = nullptr;
    }
    for (Notice& notice : m_aNotices) {
        if (notice.pListener == pListener)
            notice.pListener = nullptr;
    }
}

AudioDriver* AudioDriver::GetInstance()
{
    DriverSlot& slot = Slot();
    if (!slot.bAvailable)
        return nullptr;
    if (!slot.pDriver)
        slot.pDriver = std::make_unique<AudioDriver>();
    // Set on each ask, not just when the driver is made, since the global is what other code reads
    // directly.
    g_pCurrentAudioDriver = slot.pDriver.get();
    return slot.pDriver.get();
}

void AudioDriver::ResetInstance(bool bAvailable)
{
    DriverSlot& slot = Slot();
    // The pointer goes first, so it does not lead to a driver that is being destroyed.
    g_pCurrentAudioDriver = nullptr; // the next ask makes a fresh one, or finds none
    slot.pDriver.reset();
    slot.bAvailable = bAvailable;
}

// The ring gets its full size once; the masking of places relies on it holding exactly
// kCallHistory entries.
AudioDriver::AudioDriver() : m_aRing(kCallHistory) {}
AudioDriver::~AudioDriver() = default;

void AudioDriver::Record(const char* pOperation, uint32_t uHandle, int iCode, std::string_view sText, float fValue)
{
    RecordedCall& call = NextRecord(pOperation, uHandle, iCode, fValue);
    // A null pName tells GetCalls to take the text from the entry's own string, which is filled or
    // cleared below because the place may still hold an older call's text.
    call.pName = nullptr;
    if (sText.empty())
        call.sText.clear(); // most calls carry no text (positions, starts, stops)
    else
        call.sText.assign(sText.data(), sText.size());
    // Counts are kept apart from the ring, so they go on including calls whose entries have been
    // dropped.
    ++CountFor(pOperation);
}

// Takes the next free place and fills all but the text. The caller must set pName, and sText as
// well when pName is null, or the entry shows what an earlier call left there.
AudioDriver::RecordedCall& AudioDriver::NextRecord(const char* pOperation, uint32_t uHandle, int iCode, float fValue)
{
    // The car's sounds send a dozen calls a frame: a full record drops its oldest half as
    // AppendBounded does, by moving the ring's start past it.
    if (m_uCallCount >= kCallHistory) {
        // With 1024 entries held, 512 are dropped: the start moves on by 512 places, wrapping at
        // the end, and the new call becomes entry 513. Nothing is copied.
        const size_t uDrop = m_uCallCount - kCallHistory / 2;
        m_uFirstCall = (m_uFirstCall + uDrop) & (kCallHistory - 1);
        m_uCallCount -= uDrop;
    }
    RecordedCall& call = m_aRing[(m_uFirstCall + m_uCallCount) & (kCallHistory - 1)];
    call.pOperation = pOperation;
    call.uHandle = uHandle;
    call.iCode = iCode;
    call.fValue = fValue;
    ++m_uCallCount;
    m_bCallsStale = true;
    return call;
}

// Looks by address first and by text second, and adds the operation when both fail. The name is
// kept as a pointer, so it must outlive the driver, as a literal does. The reference returned
// holds only until another operation is added, as the vector may then move.
size_t& AudioDriver::FindCount(const char* pOperation)
{
    for (size_t i = 0; i < m_aCallCounts.size(); ++i)
        if (m_aCallCounts[i].pOperation == pOperation) {
            m_uLastCount = i;
            return m_aCallCounts[i].uCount;
        }
    // the same name may come from another literal
    for (size_t i = 0; i < m_aCallCounts.size(); ++i)
        if (std::strcmp(m_aCallCounts[i].pOperation, pOperation) == 0) {
            m_uLastCount = i;
            return m_aCallCounts[i].uCount;
        }
    m_aCallCounts.push_back({pOperation, 0});
    m_uLastCount = m_aCallCounts.size() - 1;
    return m_aCallCounts.back().uCount;
}

// Turns the ring into plain AudioCall entries, oldest first, and only when something was recorded
// since the last ask. The vector behind the reference is rewritten by the next rebuild and emptied
// by ClearCalls.
const std::vector<AudioCall>& AudioDriver::GetCalls() const
{
    if (m_bCallsStale) {
        m_aCalls.resize(m_uCallCount);
        for (size_t i = 0; i < m_uCallCount; ++i) {
            const RecordedCall& recorded = m_aRing[(m_uFirstCall + i) % kCallHistory];
            AudioCall& call = m_aCalls[i];
            call.sOperation = recorded.pOperation;
            call.uHandle = recorded.uHandle;
            call.iCode = recorded.iCode;
            // An entry with pName set may still hold old text of its own, so the named text has to
            // win.
            call.sText = recorded.pName ? *recorded.pName : recorded.sText;
            call.fValue = recorded.fValue;
        }
        m_bCallsStale = false;
    }
    return m_aCalls;
}

void AudioDriver::ClearCalls()
{
    // the ring keeps its entries (and their text buffers) for the calls that follow
    m_uFirstCall = 0;
    m_uCallCount = 0;
    m_aCalls.clear();
    // An empty ring and an empty list agree, so there is nothing to rebuild.
    m_bCallsStale = false;
    m_aCallCounts.clear();
}

// --- frame ------------------------------------------------------------------------------------

void AudioDriver::Update(float fSeconds)
{
    // Banks come first and outside the pause check, so a load completes in the next Update even
    // when paused or given zero seconds.
    Record("Update", 0, 0, std::string(), fSeconds);
    for (auto& [uHandle, bank] : m_banks) {
        // A bank on the hanging list stays loading, which also keeps IsBusy true; being on the
        // failing list as well makes no difference.
        const bool bHangs = std::find(m_hangingBanks.begin(), m_hangingBanks.end(), bank.sPath) != m_hangingBanks.end();
        if (bank.iState == AUDIO_BANK_LOADING && !bHangs) {
            const bool bFails = std::find(m_failingBanks.begin(), m_failingBanks.end(), bank.sPath) != m_failingBanks.end();
            bank.iState = bFails || bank.bDamaged ? AUDIO_BANK_ERROR : AUDIO_BANK_LOADED;
            // Events become known only here, so a GetEvent made while the bank is still loading
            // does not find them declared.
            if (bank.iState == AUDIO_BANK_LOADED)
                for (const AudioBankEvent& event : bank.aEvents)
                    DeclareEvent(event.sPath, event.iLengthMs);
        }
    }

    // Callbacks are gathered here because their channels are erased before the callbacks run.
    std::vector<CallbackPtr> aEndCallbacks;
    // A pause or a zero step stops the ageing of sounds and streams alike, but notices already
    // queued still go out below.
    if (!m_bPaused && fSeconds > 0.f) {
        // Handles are gathered first and ended afterwards, because EndInstance can erase from the
        // map this loop walks.
        std::vector<uint32_t> aEnded;
        for (auto& [uHandle, instance] : m_instances) {
            const int iState = instance.info.iState;
            // A released sound is in the stopping state and still ages, so it can play to its end.
            if (iState != AUDIO_STATE_PLAYING && iState != AUDIO_STATE_STOPPING)
                continue;
            instance.info.fElapsed += fSeconds;
            const float fLength = LengthSeconds(instance);
            // A length of 0 loops, so such a sound is not gathered. One of 1500 ms updated in
            // steps of 0.5 s ends in the third.
            if (fLength > 0.f && instance.info.fElapsed >= fLength)
                aEnded.push_back(uHandle);
        }
        // The handles differ and EndInstance removes at most its own, so at() finds each of them.
        for (uint32_t uHandle : aEnded)
            EndInstance(uHandle, m_instances.at(uHandle));

        for (auto it = m_channels.begin(); it != m_channels.end();) {
            Channel& channel = it->second;
            // A fade has no duration: the channel goes in the first update that lets time pass,
            // and its end callback does not run, even if it would have ended in that same update.
            if (channel.bFading) {
                it = m_channels.erase(it);
                continue;
            }
            // A paused channel keeps the time it has reached and goes on from there when resumed.
            if (!channel.bPaused)
                channel.fElapsed += fSeconds;
            if (channel.fElapsed >= channel.fLength) {
                if (channel.pOnEnd)
                    aEndCallbacks.push_back(channel.pOnEnd);
                it = m_channels.erase(it);
                continue;
            }
            ++it;
        }
    }

    // Deliver after the bookkeeping: a listener or callback may start or stop sounds.
    std::vector<Notice> aNotices;
    // The queue is swapped out, so sounds started or ended by a listener queue their notices for
    // the next Update and do not disturb the loop below.
    aNotices.swap(m_aNotices);
    for (const Notice& notice : aNotices) {
        if (!notice.pListener)
            continue;
        if (notice.bStarted)
            notice.pListener->OnInstanceStarted(notice.uInstance);
        else
            notice.pListener->OnInstanceEnded(notice.uInstance);
    }
    // Stream callbacks run after the instance notices, in the order their channels were met.
    for (const CallbackPtr& pCallback : aEndCallbacks)
        InvokeCallback(pCallback);
}

bool AudioDriver::IsBusy() const
{
    return std::any_of(m_banks.begin(), m_banks.end(),
                       [](const auto& entry) { return entry.second.iState == AUDIO_BANK_LOADING; });
}

// --- banks ---------------------------------------------------------------------------------------

int AudioDriver::LoadPlugin(const char* pName)
{
    // A null name is turned into an empty one, since a string cannot be built from null; the call
    // is recorded before it is refused.
    const std::string sName = pName ? pName : "";
    Record("LoadPlugin", 0, 0, sName);
    if (sName.empty())
        return 0x10000;
    m_aPlugins.push_back(sName);
    return 0;
}

// A handle comes back for a path whose file is absent or damaged too. Only a null or empty path
// gives 0; how the load went shows in the bank's state after the next Update.
uint32_t AudioDriver::LoadBank(const char* pPath)
{
    const std::string sPath = pPath ? pPath : "";
    if (sPath.empty()) {
        Record("LoadBank", 0, 0, sPath);
        return 0;
    }
    const uint32_t uHandle = NewHandle();
    Bank bank;
    bank.sPath = sPath; // loading until its description is read
    ReadBankDescription(bank);
    m_banks[uHandle] = std::move(bank);
    Record("LoadBank", uHandle, 0, sPath);
    return uHandle;
}

// Fills the bank's events or marks it damaged, but leaves its state alone: Update turns the mark
// into AUDIO_BANK_ERROR, so a bad bank fails after loading, not during LoadBank.
void AudioDriver::ReadBankDescription(Bank& bank)
{
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const Core::VirtualPath path(bank.sPath);
    if (!pFiles || !pFiles->Exists(path, true))
        return; // no file: an empty bank, as before any description existed
    StrongPtr<Core::VirtualFile> pFile;
    std::string sText, sError;
    // The size is compared before the buffer is made, so an oversized file costs no memory.
    if (pFiles->OpenFile(path, pFile) != 0 || !pFile) {
        sError = bank.sPath + ": cannot be opened";
    } else if (pFile->GetSize() > AudioBankDescription::kMaxBytes) {
        sError = bank.sPath + ": larger than " + std::to_string(AudioBankDescription::kMaxBytes) + " bytes";
    } else {
        sText.resize(static_cast<size_t>(pFile->GetSize()));
        // An empty file is not read but still goes to Parse, which refuses it for lacking the
        // header line.
        if (!sText.empty() && pFile->Read8(sText.data(), static_cast<uint32_t>(sText.size())) != 0)
            sError = bank.sPath + ": cannot be read";
    }
    // An earlier error skips Parse, which keeps that first reason for the log.
    if (sError.empty() && AudioBankDescription::Parse(sText, bank.sPath, bank.aEvents, sError) == 0)
        return;
    QMU_LOG_FN(Core::LOG_ERROR, 0, "Brenmor::Audio::AudioDriver::LoadBank", "sound bank refused: %s", sError.c_str());
    bank.aEvents.clear();
    bank.bDamaged = true;
}

// Removes the bank's entry alone: events it declared stay declared and their sounds play on. The
// caller's handle is set to 0 even when it matched no bank.
void AudioDriver::UnloadBank(uint32_t* pBank)
{
    const uint32_t uHandle = pBank ? *pBank : 0;
    auto it = m_banks.find(uHandle);
    // Recorded before the erase, since the path is read from the entry.
    Record("UnloadBank", uHandle, 0, it != m_banks.end() ? it->second.sPath : std::string());
    if (it != m_banks.end())
        m_banks.erase(it);
    if (pBank)
        *pBank = 0;
}

int AudioDriver::GetBankLoadingState(uint32_t uBank) const
{
    auto it = m_banks.find(uBank);
    // A handle that was unloaded, or is 0, reads as an error rather than as loading, so a caller
    // waiting on it does not wait forever.
    return it != m_banks.end() ? it->second.iState : AUDIO_BANK_ERROR;
}

bool AudioDriver::IsBankLoaded(uint32_t uBank) const { return GetBankLoadingState(uBank) == AUDIO_BANK_LOADED; }

std::vector<std::string> AudioDriver::GetLoadedBanks() const
{
    std::vector<std::string> aPaths;
    for (const auto& [uHandle, bank] : m_banks) {
        if (bank.iState == AUDIO_BANK_LOADED)
            aPaths.push_back(bank.sPath);
    }
    return aPaths;
}

// --- events ----------------------------------------------------------------------------------------

void AudioDriver::DeclareEvent(const std::string& sPath, int iLengthMs)
{
    // A negative length becomes 0, which loops. Declaring a path again replaces its length.
    m_declaredEvents[sPath] = std::max(0, iLengthMs);
    // An event already looked up has its own description, which must follow; sounds made from it
    // read their length there and take the new one in the next Update.
    if (auto it = m_descriptionByPath.find(sPath); it != m_descriptionByPath.end())
        m_descriptions[it->second].iLengthMs = std::max(0, iLengthMs);
}

// Gives one handle per path, the same on each ask. A path not found is not remembered as such, so
// asking again after its bank has loaded can succeed.
uint32_t AudioDriver::GetEvent(const char* pPath)
{
    const std::string sPath = pPath ? pPath : "";
    uint32_t uHandle = 0;
    if (auto it = m_descriptionByPath.find(sPath); it != m_descriptionByPath.end()) {
        uHandle = it->second;
    } else if (!sPath.empty()) {
        auto itDeclared = m_declaredEvents.find(sPath);
        // With m_bUnknownEventsExist set, an undeclared path gets a handle too, with the default
        // length in place of a declared one.
        if (itDeclared != m_declaredEvents.end() || m_bUnknownEventsExist) {
            uHandle = NewHandle();
            const int iLength = itDeclared != m_declaredEvents.end() ? itDeclared->second : m_iDefaultLengthMs;
            m_descriptions[uHandle] = Description{sPath, iLength};
            m_descriptionByPath[sPath] = uHandle;
        }
    }
    Record("GetEvent", uHandle, 0, sPath);
    return uHandle;
}

int AudioDriver::GetEventLength(uint32_t uEvent) const
{
    auto it = m_descriptions.find(uEvent);
    return it != m_descriptions.end() ? it->second.iLengthMs : 0;
}

float AudioDriver::LengthSeconds(const Instance& instance) const
{
    // The pointer kept in the instance spares a map lookup for each sound in each Update.
    const int iLengthMs = instance.pDescription ? instance.pDescription->iLengthMs : GetEventLength(instance.info.uEvent);
    return iLengthMs / 1000.f;
}

uint32_t AudioDriver::CreateInstance(uint32_t uEvent, const Math::Vector3* pPosition, const EventStartParams* pParams,
                                     bool bHeld)
{
    auto itDescription = m_descriptions.find(uEvent);
    // An unknown event is still recorded, with handle 0 and no text.
    if (itDescription == m_descriptions.end()) {
        Record("CreateInstance", 0, bHeld ? 1 : 0);
        return 0;
    }
    const uint32_t uHandle = NewHandle();
    Instance& instance = m_instances[uHandle];
    instance.info.uEvent = uEvent;
    // A pointer rather than a copy of the length, so that a later DeclareEvent reaches this sound.
    // It needs the description to stay in place for as long as the instance lives.
    instance.pDescription = &itDescription->second;
    instance.info.sPath = itDescription->second.sPath;
    instance.info.iState = AUDIO_STATE_CREATED;
    instance.info.bPositioned = pPosition != nullptr;
    if (pPosition)
        instance.info.position = *pPosition;
    if (pParams)
        instance.info.params = *pParams;
    Record("CreateInstance", uHandle, bHeld ? 1 : 0, instance.info.sPath);
    // A held instance stays in the created state, in which Update does not age it, until a start
    // command comes.
    if (!bHeld)
        StartInstance(uHandle, instance);
    return uHandle;
}

uint32_t AudioDriver::PlayEvent(const char* pPath, const Math::Vector3* pPosition, const EventStartParams* pParams,
                                int iFlags)
{
    // GetEvent and CreateInstance record themselves as well, so a successful PlayEvent leaves
    // three entries, in the order they happen.
    Record("PlayEvent", 0, iFlags, pPath ? pPath : "");
    const uint32_t uEvent = GetEvent(pPath);
    return uEvent ? CreateInstance(uEvent, pPosition, pParams, false) : 0;
}

void AudioDriver::StartInstance(uint32_t uHandle, Instance& instance)
{
    instance.info.iState = AUDIO_STATE_PLAYING;
    // A stopped sound that is started again plays from its beginning.
    instance.info.fElapsed = 0.f;
    AppendBounded(m_aStartedPaths, instance.info.sPath, kStartedHistory);
    // Only queued: the listener hears of the start in an Update, not inside the call that starts
    // the sound.
    if (instance.info.params.pListener)
        m_aNotices.push_back(Notice{instance.info.params.pListener, uHandle, true});
}

// A small table in front of the map, its place chosen by the handle's remainder. Two handles with
// the same remainder push each other out and cost a map lookup; handles that are not found leave
// the table as it was.
AudioDriver::Instance* AudioDriver::FindInstance(uint32_t uHandle)
{
    FoundInstance& found = m_aFoundInstances[uHandle % kFoundInstances];
    if (found.pInstance && found.uHandle == uHandle)
        return found.pInstance;
    auto it = m_instances.find(uHandle);
    if (it == m_instances.end())
        return nullptr;
    found = FoundInstance{uHandle, &it->second};
    return found.pInstance;
}

// The way to remove an instance: erasing from the map directly would leave FindInstance handing
// out a pointer to a destroyed entry.
void AudioDriver::EraseInstance(uint32_t uHandle)
{
    FoundInstance& found = m_aFoundInstances[uHandle % kFoundInstances];
    if (found.uHandle == uHandle)
        found = FoundInstance(); // its entry is about to go
    m_instances.erase(uHandle);
}

void AudioDriver::EndInstance(uint32_t uHandle, Instance& instance)
{
    // Read before the erase below, after which the instance reference is dead.
    IAudioEventListener* pListener = instance.info.params.pListener;
    // A released sound has no further use and goes; others stay as stopped, so they can be queried
    // and started again.
    if (instance.bReleased)
        EraseInstance(uHandle);
    else
        instance.info.iState = AUDIO_STATE_STOPPED;
    if (pListener)
        m_aNotices.push_back(Notice{pListener, uHandle, false});
}

int AudioDriver::ControlInstance(uint32_t* pInstance, int iCommand, const char* pName, const void* pValue)
{
    const uint32_t uHandle = pInstance ? *pInstance : 0;
    const std::string_view sName = pName ? std::string_view(pName) : std::string_view();
    float fValue = 0.f;
    if (iCommand == AUDIO_CMD_SET_PARAMETER && pValue)
        fValue = *static_cast<const float*>(pValue);
    // Recorded before the lookup, so a command to an unknown handle shows in the calls although it
    // fails.
    Record(kControlInstance, uHandle, iCommand, sName, fValue);

    Instance* pFound = FindInstance(uHandle);
    if (!pFound)
        return 0x10000;
    Instance& instance = *pFound;
    // The instance's own history takes the command before it is judged, so it also lists ones that
    // fail or change nothing.
    AppendBounded(instance.info.aCommands, iCommand, kInstanceHistory);
    const int iState = instance.info.iState;
    switch (iCommand) {
    case AUDIO_CMD_START:
    case AUDIO_CMD_START_HELD:
        // Starting a sound that is playing or stopping does nothing and still reports success; its
        // time is not reset.
        if (iState == AUDIO_STATE_CREATED || iState == AUDIO_STATE_STOPPED)
            StartInstance(uHandle, instance);
        return 0;
    case AUDIO_CMD_STOP_AND_RELEASE:
        // Goes at once, without an ended notice to the listener. The instance reference must not
        // be used after this.
        EraseInstance(uHandle);
        return 0;
    case AUDIO_CMD_RELEASE:
        // A playing sound is let play out and EndInstance removes it then. A looping one has no
        // end of its own and stays in the stopping state until a stop command.
        if (iState == AUDIO_STATE_PLAYING) {
            instance.bReleased = true;
            instance.info.iState = AUDIO_STATE_STOPPING;
        } else if (iState != AUDIO_STATE_STOPPING) {
            // Created or stopped, it has nothing left to play and is removed straight away.
            EraseInstance(uHandle);
        }
        return 0;
    case AUDIO_CMD_STOP:
    case AUDIO_CMD_STOP_KEEP:
        // On a released sound EndInstance erases the entry, so nothing after this may touch the
        // instance.
        if (iState == AUDIO_STATE_PLAYING || iState == AUDIO_STATE_STOPPING)
            EndInstance(uHandle, instance);
        return 0;
    case AUDIO_CMD_CUE:
        AppendBounded(instance.info.aCues, std::string(sName), kInstanceHistory);
        return 0;
    case AUDIO_CMD_SET_3D_ATTRIBUTES:
        if (!pValue)
            return 0x10000;
        instance.info.position = *static_cast<const Math::Vector3*>(pValue); // the position leads the record
        instance.info.bPositioned = true;
        return 0;
    case AUDIO_CMD_SET_PARAMETER: {
        if (sName.empty() || !pValue)
            return 0x10000;
        // a parameter sent again (the car's sounds send theirs every frame) only takes its value
        for (const RecentParameters::Slot& slot : instance.recentParameters.aSlots) {
            // The address is compared first as the cheap test, then the text, because a caller's
            // buffer may hold a different name by now.
            if (slot.pName == pName && slot.pEntry->first == sName) {
                slot.pEntry->second = fValue;
                return 0;
            }
        }
        auto itParameter = instance.info.parameters.find(sName);
        if (itParameter != instance.info.parameters.end())
            itParameter->second = fValue;
        else
            itParameter = instance.info.parameters.emplace(sName, fValue).first;
        RecentParameters& recent = instance.recentParameters;
        // Points at the map's entry, which stays in place as others are added, so the next send
        // can write the value without a lookup.
        recent.aSlots[recent.iNext] = RecentParameters::Slot{pName, &*itParameter};
        // The places are reused in turn, so the one filled longest ago is replaced.
        recent.iNext = (recent.iNext + 1) % RecentParameters::kCount;
        return 0;
    }
    default:
        return 0x10000;
    }
}

// Made part of its two callers: a frame gives it a dozen sounds one after the other.
[[gnu::always_inline]] inline int AudioDriver::ApplyInstanceValues(uint32_t uHandle, const Audio3DAttributes* pAttributes,
                                     const AudioParameterValue* pValues, size_t uCount, size_t& uRecorded)
{
    // Without a value array the count means nothing; the position, if given, is still applied.
    if (!pValues)
        uCount = 0;
    Instance* pFound = FindInstance(uHandle);
    int iStatus = pFound ? 0 : 0x10000;
    // A position and three parameters make four commands, hence four record entries and four in
    // the sound's history.
    const size_t uCommands = (pAttributes ? 1 : 0) + uCount;
    // Added up even for an unknown instance, whose calls are recorded too; the caller adds the sum
    // to the operation's count once.
    uRecorded += uCommands;
    // A live sound whose commands fit both its history and the record without dropping a
    // half, and whose entries do not run round the ring's end (nearly every frame): the
    // record's entries are written one after the other and the commands appended to the kept
    // room, with none of the checks a drop or a turn of the ring needs.
    const size_t uFirstFree = (m_uFirstCall + m_uCallCount) & (kCallHistory - 1);
    // For example, with the first free place at 1020, six commands would need places up to 1025
    // and the ring ends at 1023, so they take the slower way below.
    if (pFound && m_uCallCount + uCommands <= kCallHistory && uFirstFree + uCommands <= kCallHistory &&
        pFound->info.aCommands.size() + uCommands <= kInstanceHistory) {
        if (uCommands == 0)
            return 0;
        Instance& instance = *pFound;
        std::vector<int>& aCommands = instance.info.aCommands;
        RecordedCall* pCall = m_aRing.data() + uFirstFree;
        // Raised by the whole batch at once, so exactly uCommands entries must be written below:
        // one for the position and one for each value.
        m_uCallCount += uCommands;
        m_bCallsStale = true;
        if (pAttributes) {
            RecordedCall& call = *pCall++;
            call.pOperation = kControlInstance;
            call.uHandle = uHandle;
            call.iCode = AUDIO_CMD_SET_3D_ATTRIBUTES;
            call.fValue = 0.f;
            call.pName = &kNoText; // no store into the entry's own text
            aCommands.push_back(kMoveCommand);
            instance.info.position = pAttributes->position;
            instance.info.bPositioned = true;
        }
        // the instance's numbered entries held in locals: the record's pointer stores would
        // otherwise have them read again for every value
        const NumberedParameters::Entry* pEntries = instance.numberedParameters.aEntries.data();
        size_t uEntries = instance.numberedParameters.aEntries.size();
        for (size_t i = 0; i < uCount; ++i) {
            const AudioParameterValue& value = pValues[i];
            const NumberedParameters::Entry* pEntry = nullptr;
            // The table is indexed by parameter number and can have gaps, so a number within its
            // size may still have no entry.
            if (value.uParameter < uEntries && pEntries[value.uParameter].pEntry) {
                pEntry = &pEntries[value.uParameter]; // every frame after the first
            } else {
                // a number first set on this instance: its entry is made, and the table may move
                pEntry = AddNumberedEntry(instance, value.uParameter);
                pEntries = instance.numberedParameters.aEntries.data();
                uEntries = instance.numberedParameters.aEntries.size();
            }
            RecordedCall& call = *pCall++;
            call.pOperation = kControlInstance;
            call.uHandle = uHandle;
            call.iCode = AUDIO_CMD_SET_PARAMETER;
            call.fValue = value.fValue;
            aCommands.push_back(kSetCommand);
            if (pEntry) {
                call.pName = pEntry->pName;
                pEntry->pEntry->second = value.fValue;
            } else {
                call.pName = &kNoText; // a number the instance has no entry for has no name either
                // The failure is kept for the return value and the remaining values are still
                // applied.
                iStatus = 0x10000;
            }
        }
        return iStatus;
    }
    // the instance's commands in one go while they fit its history; else one by one, each
    // dropping the oldest half of a full history as a single command would
    int* pCommand = nullptr;
    if (pFound) {
        std::vector<int>& aCommands = pFound->info.aCommands;
        if (aCommands.size() + uCommands <= kInstanceHistory) {
            const size_t uAt = aCommands.size();
            // The room is made in one step and filled through pCommand. Nothing else may change
            // the size of aCommands until the values are done, or the pointer would dangle.
            aCommands.resize(uAt + uCommands);
            pCommand = aCommands.data() + uAt;
        }
    }
    if (pAttributes) {
        RecordedCall& call = NextRecord(kControlInstance, uHandle, AUDIO_CMD_SET_3D_ATTRIBUTES, 0.f);
        call.pName = nullptr;
        call.sText.clear();
        if (pFound) {
            if (pCommand)
                *pCommand++ = AUDIO_CMD_SET_3D_ATTRIBUTES;
            else
                AppendBounded(pFound->info.aCommands, static_cast<int>(AUDIO_CMD_SET_3D_ATTRIBUTES), kInstanceHistory);
            pFound->info.position = pAttributes->position;
            pFound->info.bPositioned = true;
        }
    }
    for (size_t i = 0; i < uCount; ++i) {
        const AudioParameterValue& value = pValues[i];
        const NumberedParameters::Entry* pEntry = pFound ? NumberedEntry(*pFound, value.uParameter) : nullptr;
        // Without a live instance the name comes from the shared table, so the record is as
        // readable as for a live one.
        const std::string* pName = pEntry ? pEntry->pName : GetAudioParameterName(value.uParameter);
        RecordedCall& call = NextRecord(kControlInstance, uHandle, AUDIO_CMD_SET_PARAMETER, value.fValue);
        call.pName = pName; // kept for the run: the record needs no copy of it
        if (!pName)
            call.sText.clear(); // an unknown number is a call without a name
        // The call is in the record, but there is no sound to take the value; iStatus already says
        // so.
        if (!pFound)
            continue;
        if (pCommand)
            *pCommand++ = AUDIO_CMD_SET_PARAMETER;
        else
            AppendBounded(pFound->info.aCommands, static_cast<int>(AUDIO_CMD_SET_PARAMETER), kInstanceHistory);
        if (pEntry)
            pEntry->pEntry->second = value.fValue;
        else
            iStatus = 0x10000;
    }
    return iStatus;
}

int AudioDriver::SetInstanceValues(uint32_t* pInstance, const Audio3DAttributes* pAttributes,
                                   const AudioParameterValue* pValues, size_t uCount)
{
    size_t uRecorded = 0;
    const int iStatus = ApplyInstanceValues(pInstance ? *pInstance : 0, pAttributes, pValues, uCount, uRecorded);
    // The check keeps a call that carried nothing from creating a count entry for the operation.
    if (uRecorded)
        CountFor(kControlInstance) += uRecorded;
    return iStatus;
}

int AudioDriver::SetInstancesValues(const AudioInstanceUpdate* pUpdates, size_t uCount)
{
    if (!pUpdates)
        return 0;
    int iStatus = 0;
    size_t uRecorded = 0;
    for (size_t i = 0; i < uCount; ++i) {
        const AudioInstanceUpdate& update = pUpdates[i];
        // Each status is 0 or 0x10000, so the combined one is 0x10000 as soon as one update fails;
        // the later updates are still applied.
        iStatus |= ApplyInstanceValues(update.uInstance, update.pAttributes, update.pValues, update.uCount, uRecorded);
    }
    if (uRecorded)
        CountFor(kControlInstance) += uRecorded;
    return iStatus;
}

// Ties a parameter number to this instance's entry for that name, or returns null for a number
// without a name. The pointer returned holds until the table next grows, which is why the caller
// reads the table's address again.
const AudioDriver::NumberedParameters::Entry* AudioDriver::AddNumberedEntry(Instance& instance, uint32_t uParameter)
{
    std::vector<NumberedParameters::Entry>& aEntries = instance.numberedParameters.aEntries;
    const std::string* pName = GetAudioParameterName(uParameter);
    if (!pName)
        return nullptr;
    // Number 7 on a table of three entries grows it to eight, leaving gaps with null pointers.
    if (uParameter >= aEntries.size())
        aEntries.resize(uParameter + 1); // numbers are few and small: once per instance
    // Looked up by name first, so a value set by name and one set by number share the same entry.
    auto it = instance.info.parameters.find(*pName);
    if (it == instance.info.parameters.end())
        it = instance.info.parameters.emplace(*pName, 0.f).first; // its value is set at once
    aEntries[uParameter] = NumberedParameters::Entry{&*it, pName}; // entries stay until the instance goes
    return &aEntries[uParameter];
}

bool AudioDriver::IsInstancePlaying(uint32_t uInstance) const
{
    const int iState = GetInstanceState(uInstance);
    // A released sound playing out still counts as playing.
    return iState == AUDIO_STATE_PLAYING || iState == AUDIO_STATE_STOPPING;
}

int AudioDriver::GetInstanceState(uint32_t uInstance) const
{
    auto it = m_instances.find(uInstance);
    return it != m_instances.end() ? it->second.info.iState : AUDIO_STATE_INVALID;
}

const AudioInstanceInfo* AudioDriver::GetInstanceInfo(uint32_t uInstance) const
{
    auto it = m_instances.find(uInstance);
    // Points into the instance's entry, so it must not be kept past the call or Update that
    // removes the instance.
    return it != m_instances.end() ? &it->second.info : nullptr;
}

std::vector<uint32_t> AudioDriver::FindInstances(const std::string& sPath) const
{
    std::vector<uint32_t> aHandles;
    for (const auto& [uHandle, instance] : m_instances) {
        // The state is not looked at, so created and stopped instances are listed along with
        // playing ones.
        if (instance.info.sPath == sPath)
            aHandles.push_back(uHandle);
    }
    return aHandles;
}

// --- mix --------------------------------------------------------------------------------------------------

void AudioDriver::SetMasterVolume(float fVolume)
{
    Record("SetMasterVolume", 0, 0, std::string(), fVolume);
    m_fMasterVolume = fVolume;
}

void AudioDriver::SetMusicVolume(float fVolume)
{
    Record("SetMusicVolume", 0, 0, std::string(), fVolume);
    m_fMusicVolume = fVolume;
}

void AudioDriver::SetBusVolume(const char* pBus, float fVolume)
{
    const std::string sBus = pBus ? pBus : "";
    Record("SetBusVolume", 0, 0, sBus, fVolume);
    // An empty name is recorded but not stored, so GetBusVolume goes on giving 1 for it.
    if (!sBus.empty())
        m_busVolumes[sBus] = fVolume;
}

float AudioDriver::GetBusVolume(const char* pBus) const
{
    auto it = m_busVolumes.find(pBus ? pBus : "");
    return it != m_busVolumes.end() ? it->second : 1.f;
}

void AudioDriver::SetPlaybackRate(int iGroup, float fRate)
{
    Record("SetPlaybackRate", 0, iGroup, std::string(), fRate);
    // Kept for GetPlaybackRate; Update ages sounds by its own seconds whatever the rate.
    m_playbackRates[iGroup] = fRate;
}

float AudioDriver::GetPlaybackRate(int iGroup) const
{
    auto it = m_playbackRates.find(iGroup);
    return it != m_playbackRates.end() ? it->second : 1.f;
}

void AudioDriver::SetPaused(bool bPaused)
{
    Record("SetPaused", 0, bPaused ? 1 : 0);
    // Read by Update alone: commands sent during a pause still take effect, and a sound started
    // then begins to age once the pause is lifted.
    m_bPaused = bPaused;
}

void AudioDriver::SetCameraFactor(float fFactor)
{
    Record("SetCameraFactor", 0, 0, std::string(), fFactor);
    m_fCameraFactor = fFactor;
}

// --- streams --------------------------------------------------------------------------------------------

uint32_t AudioDriver::CreateStream(const char* pPath)
{
    const std::string sPath = pPath ? pPath : "";
    const uint32_t uHandle = sPath.empty() ? 0 : NewHandle();
    if (uHandle)
        m_streams[uHandle] = Stream{sPath};
    Record("CreateStream", uHandle, 0, sPath);
    return uHandle;
}

void AudioDriver::ReleaseStream(uint32_t* pStream)
{
    const uint32_t uHandle = pStream ? *pStream : 0;
    Record("ReleaseStream", uHandle);
    // A stream takes its channels with it, and their end callbacks do not run. A handle that was
    // not found leaves the channels alone.
    if (m_streams.erase(uHandle) != 0) {
        for (auto it = m_channels.begin(); it != m_channels.end();)
            it = it->second.uStream == uHandle ? m_channels.erase(it) : std::next(it);
    }
    if (pStream)
        *pStream = 0;
}

uint32_t AudioDriver::PlayStream(uint32_t uStream, float fVolume, float fMinDistance, float fMaxDistance,
                                 CallbackPtr pOnEnd)
{
    auto itStream = m_streams.find(uStream);
    if (itStream == m_streams.end()) {
        Record("PlayStream", 0, 0, std::string(), fVolume);
        return 0;
    }
    const uint32_t uHandle = NewHandle();
    // Each play gets a channel of its own, so one stream can be heard several times at once, each
    // with its own time and volume.
    Channel& channel = m_channels[uHandle];
    channel.uStream = uStream;
    channel.sPath = itStream->second.sPath;
    channel.fVolume = fVolume;
    auto itLength = m_streamLengths.find(channel.sPath);
    // Streams are not measured: one without an entry in m_streamLengths counts as 10 seconds long.
    channel.fLength = itLength != m_streamLengths.end() ? itLength->second : kDefaultStreamSeconds;
    channel.pOnEnd = std::move(pOnEnd);
    Record("PlayStream", uHandle, 0, channel.sPath, fVolume);
    return uHandle;
}

int AudioDriver::ControlStream(uint32_t uChannel, int iMode)
{
    Record("ControlStream", uChannel, iMode);
    auto it = m_channels.find(uChannel);
    if (it == m_channels.end())
        return 0x10000;
    switch (iMode) {
    case AUDIO_STREAM_PAUSE: it->second.bPaused = true; return 0;
    case AUDIO_STREAM_RESUME: it->second.bPaused = false; return 0;
    case AUDIO_STREAM_STOP: m_channels.erase(it); return 0; // an explicit stop runs no end callback
    // Only a mark: the channel still counts as playing until the next Update in which time passes.
    case AUDIO_STREAM_FADE_OUT: it->second.bFading = true; return 0;
    default: return 0x10000;
    }
}

// A channel exists from PlayStream until it ends, is stopped or loses its stream, so a paused one
// counts as playing too.
bool AudioDriver::IsStreamPlaying(uint32_t uChannel) const { return m_channels.count(uChannel) != 0; }

bool AudioDriver::IsStreamPaused(uint32_t uChannel) const
{
    auto it = m_channels.find(uChannel);
    return it != m_channels.end() && it->second.bPaused;
}

std::string AudioDriver::GetStreamPath(uint32_t uChannel) const
{
    auto it = m_channels.find(uChannel);
    return it != m_channels.end() ? it->second.sPath : std::string();
}

float AudioDriver::GetStreamVolume(uint32_t uChannel) const
{
    auto it = m_channels.find(uChannel);
    return it != m_channels.end() ? it->second.fVolume : 0.f;
}

size_t AudioDriver::CountCalls(const std::string& sOperation) const
{
    // Compares by text, so any spelling of the name from any caller works. The count runs since
    // the last ClearCalls and can exceed what GetCalls still holds.
    for (const CallCount& count : m_aCallCounts)
        if (sOperation == count.pOperation)
            return count.uCount;
    return 0;
}

} // namespace Brenmor::Audio
