#pragma once
// The co-driver's voice: the words of each pace note spoken one after the other from the
// voice bank of the game's language. A new note cuts the unspoken rest of the one before
// (the word being said finishes), and a broken radio turns a whole note into a crackle.
// The car's sound component owns one queue and runs it every frame.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/math/Random.h"

// One word waiting or being spoken.
struct QorVoiceNote {
    uint32_t uInstance = 0;  // the word's sound instance, 0 once released (or never made)
    uint32_t uEvent = 0;     // its event, 0 when the banks hold none
    std::string sWord;       // as the note gives it ("PN_And")
    int32_t iLength = 0;     // ms, the event's length
    int32_t iRemaining = 0;  // ms before the next word may start
};

class QorCopilotVoiceQueue {
public:
    static constexpr const char* kBrokenRadioEvent = "VOICE/Broken radio";
    static constexpr const char* kFemaleFolder = "/Pace notes/Female/";
    static constexpr const char* kMaleFolder = "/Pace notes/Male/V01/";
    static constexpr float kDefaultAudioDelay = 10.f; // ms
    static constexpr int kRandomDelayCount = 20;      // a word waits 0..19 ms more, so notes never sound machine-timed

    // Shared by every car, read once per process.
    struct Settings {
        float fAudioDelay = kDefaultAudioDelay; // ms between two words, -500..500
        bool bChainByTime = true;               // the next word follows the planned time, not the sound's end
    };
    static Settings& GetSettings();
    // The first call reads "PacenotesDelay" of the Lua table Game (a missing or non-number
    // value keeps the default) and adds the "QOR" / "PaceNotes" debug entries; later calls
    // do nothing.
    static void InitSettingsOnce();
    // Lets the next InitSettingsOnce read again, with the defaults back (tests).
    static void ResetSettings();

    // "PN_And", "PN_Onto", "PN_Into", "PN_For", "PN_Inside", "PN_Then" (case matters).
    static bool IsLinkingWord(const std::string& sWord);
    // Whether the player's co-driver is a woman: the career's contract (or the career
    // player's own choice without a valid contract) in a career, the local player's team
    // otherwise; false when neither can be found.
    static bool IsCopilotFemale();
    // "VOICE/" + the game's voice language + the female or the male folder.
    static std::string GetVoiceFolder(bool bFemale);

    QorCopilotVoiceQueue() = default;
    ~QorCopilotVoiceQueue();
    QorCopilotVoiceQueue(const QorCopilotVoiceQueue&) = delete;
    QorCopilotVoiceQueue& operator=(const QorCopilotVoiceQueue&) = delete;

    // Queues the words of one note, in order. Nothing for an empty note or while pace
    // notes are off; only the crackle while the co-driver's radio is broken.
    void PlayPaceNote(const std::vector<std::string>& words);
    // One frame of fFrameSeconds (game time, s): the word being said runs down and, once
    // finished, lets the next one start.
    void Process(float fFrameSeconds);
    // Silences and drops every word, the one being said included.
    void Stop();

    const std::deque<QorVoiceNote>& GetNotes() const { return m_notes; }

    // The queued words, read like the container of words the queue stands for.
    class WordIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;
        WordIterator() = default;
        explicit WordIterator(std::deque<QorVoiceNote>::const_iterator it) : m_it(it) {}
        reference operator*() const { return m_it->sWord; }
        pointer operator->() const { return &m_it->sWord; }
        WordIterator& operator++()
        {
            ++m_it;
            return *this;
        }
        WordIterator operator++(int)
        {
            WordIterator old = *this;
            ++m_it;
            return old;
        }
        bool operator==(const WordIterator& other) const { return m_it == other.m_it; }

    private:
        std::deque<QorVoiceNote>::const_iterator m_it;
    };
    WordIterator begin() const { return WordIterator(m_notes.begin()); }
    WordIterator end() const { return WordIterator(m_notes.end()); }
    size_t size() const { return m_notes.size(); }
    bool empty() const { return m_notes.empty(); }
    void clear() { Stop(); }

private:
    std::deque<QorVoiceNote> m_notes; // the front one is being said
    Brenmor::Math::Random m_random;   // the 0..19 ms added to each word
};
