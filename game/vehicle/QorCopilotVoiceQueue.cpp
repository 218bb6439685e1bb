/*
 * Turns a pace note into a chain of sound instances that follow one another. PlayPaceNote creates
 * them all up front: the first word of an empty queue starts at once, the others are held until
 * Process finds the word ahead finished. The front of m_notes is the word being said, so Process
 * pops at the front while a new note trims from the back. The settings are one object shared by
 * every queue and keep their defaults until InitSettingsOnce has run.
 */
#include "game/vehicle/QorCopilotVoiceQueue.h"

#include <cmath>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/copilot/QorCopilotTrigger.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/lua/LuaScript.h"
#include "platform/system/SystemInfo.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

using namespace Brenmor;

namespace {

bool s_bSettingsRead = false;

constexpr float kMinAudioDelay = -500.f; // ms, the range the debug entry offers
constexpr float kMaxAudioDelay = 500.f;

} // namespace

QorCopilotVoiceQueue::Settings& QorCopilotVoiceQueue::GetSettings()
{
    // The object stays at one address for the whole run, which the debug entries rely on: they are
    // given pointers to its fields.
    static Settings s_settings;
    return s_settings;
}

void QorCopilotVoiceQueue::InitSettingsOnce()
{
    if (s_bSettingsRead)
        return;
    // Raised before the read, so a missing script or table is not tried again on later calls.
    s_bSettingsRead = true;
    Settings& settings = GetSettings();
    if (Core::LuaScript* pLua = Core::LuaScript::GetInstance(); pLua && pLua->OpenTable("Game")) {
        float fDelay = 0.f;
        if (pLua->ReadFloat("PacenotesDelay", fDelay)) {
            // a delay outside the debug range would hold a word for minutes or start it early
            if (std::isfinite(fDelay) && fDelay >= kMinAudioDelay && fDelay <= kMaxAudioDelay)
                settings.fAudioDelay = fDelay;
            else
                QMU_LOG_FN(Core::LOG_ERROR, 0, "QorCopilotVoiceQueue::InitSettingsOnce",
                           "Game.PacenotesDelay %g is outside %g..%g ms: %g kept", fDelay, kMinAudioDelay,
                           kMaxAudioDelay, settings.fAudioDelay);
        }
        pLua->CloseTable();
    }
    Core::MenuDebug::OpenDirectory("QOR");
    Core::MenuDebug::OpenDirectory("PaceNotes");
    Core::MenuDebug::AddFloat("Audio Delay", &settings.fAudioDelay, kMinAudioDelay, kMaxAudioDelay, 10.f);
    Core::MenuDebug::AddBool("Chain ByTime", &settings.bChainByTime);
    Core::MenuDebug::CloseDirectory();
    Core::MenuDebug::CloseDirectory();
}

void QorCopilotVoiceQueue::ResetSettings()
{
    s_bSettingsRead = false;
    // Assigns into the shared object instead of replacing it, so pointers already held by the
    // debug entries stay valid.
    GetSettings() = Settings();
}

bool QorCopilotVoiceQueue::IsLinkingWord(const std::string& sWord)
{
    static const char* const kLinkingWords[] = {"PN_And", "PN_Onto", "PN_Into", "PN_For", "PN_Inside", "PN_Then"};
    for (const char* pWord : kLinkingWords)
        if (sWord == pWord)
            return true;
    return false;
}

bool QorCopilotVoiceQueue::IsCopilotFemale()
{
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRaceManager)
        return false;
    // In a career without an active record the answer is false, with no look at the team; without
    // a career manager the team decides.
    if (pRaceManager->GetGameMode() == QorGameMode::MODE_CAREER && g_pQorCareerManager) {
        const QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord();
        if (!pRecord)
            return false;
        if (pRecord->m_Contract.IsValid())
            return pRecord->m_Contract.m_CoDriver.m_uIsWoman != 0;
        return pRecord->m_PlayerInfo.m_uCoDriverIsWoman != 0;
    }
    const QorRacePlayer* pPlayer = pRaceManager->GetCurrentRacePlayer();
    // The sign is tested before the cast below, which would turn -1 into 4294967295.
    if (!pPlayer || pPlayer->m_iTeamIndex < 0)
        return false;
    const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex));
    return pTeam && pTeam->m_bCopilotFemale;
}

std::string QorCopilotVoiceQueue::GetVoiceFolder(bool bFemale)
{
    // before the engine has chosen the voice bank, the language it falls back on speaks
    std::string sLanguage = g_pQorGameEngine ? g_pQorGameEngine->GetVoiceLanguage() : std::string();
    if (sLanguage.empty())
        sLanguage = SystemInfo::SystemLanguages::GetEnumName(0);
    // Both folder names end in a slash, so a word is appended directly, as in ".../Pace
    // notes/Female/PN_And".
    return "VOICE/" + sLanguage + (bFemale ? kFemaleFolder : kMaleFolder);
}

QorCopilotVoiceQueue::~QorCopilotVoiceQueue()
{
    Stop();
}

void QorCopilotVoiceQueue::PlayPaceNote(const std::vector<std::string>& words)
{
    // Returns before the queue is touched, so a note already being spoken goes on.
    if (words.empty() || QorCopilotTriggerAction::GetPaceNoteMode() == QorPaceNoteMode::NO_PACENOTES)
        return;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    // With no HUD, or one of another type, the cast gives null and the radio counts as working.
    const QorHUD* pHud = dynamic_cast<const QorHUD*>(Va2BaseHUD::s_pInstance);
    if (pHud && !pHud->m_bCopilotRadio) {
        // the crackle plays once for the whole note and nothing is queued
        if (pDriver) {
            const Audio::EventStartParams params;
            uint32_t uCrackle = pDriver->CreateInstance(pDriver->GetEvent(kBrokenRadioEvent), nullptr, &params, false);
            if (uCrackle != 0)
                pDriver->ControlInstance(&uCrackle, Audio::AUDIO_CMD_RELEASE, nullptr, nullptr); // ends on its own
        }
        // Words of an earlier note stay queued, and Process goes on with them.
        return;
    }
    const bool bFemale = IsCopilotFemale();
    const std::string sFolder = GetVoiceFolder(bFemale);
    const std::string sMaleFolder = GetVoiceFolder(false);

    // the word being said finishes; the rest of the previous note gives way to this one
    while (m_notes.size() > 1) {
        QorVoiceNote& note = m_notes.back();
        // The handle is lost with the pop, so the instance has to be stopped and released first.
        if (note.uInstance != 0 && pDriver)
            pDriver->ControlInstance(&note.uInstance, Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
        m_notes.pop_back();
    }
    // Taken after the trimming, when at most the word being said is left.
    const bool bWasEmpty = m_notes.empty();
    // With "PN_And" being said, a new note that opens with "PN_Into" loses that word.
    const bool bHeadLinks = !bWasEmpty && IsLinkingWord(m_notes.front().sWord);

    const Settings& settings = GetSettings();
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& sWord = words[i];
        if (bHeadLinks && IsLinkingWord(sWord))
            continue; // no "and ... and" across two notes
        QorVoiceNote note;
        note.sWord = sWord;
        if (pDriver) {
            note.uEvent = pDriver->GetEvent((sFolder + sWord).c_str());
            // The fallback is chosen word by word, so one note can mix both voices.
            if (note.uEvent == 0 && bFemale)
                note.uEvent = pDriver->GetEvent((sMaleFolder + sWord).c_str()); // the male voice stands in
            note.iLength = pDriver->GetEventLength(note.uEvent);
            const Audio::EventStartParams params;
            // Only the first word of a note that met an empty queue starts right away. Linking
            // words are skipped only when the queue was not empty, so that first word is never
            // skipped.
            const bool bHeld = !(bWasEmpty && i == 0);
            note.uInstance = pDriver->CreateInstance(note.uEvent, nullptr, &params, bHeld);
        }
        const int iJitter = static_cast<int>(m_random.NextUInt32() % kRandomDelayCount);
        // Counted from the word's own start, since Process runs down the front word only. A 400 ms
        // word with the 10 ms delay and a jitter of 7 gets 417 ms; with a delay of -100 it gets
        // 307 ms, so the next word starts before this one ends.
        note.iRemaining = static_cast<int32_t>(static_cast<float>(note.iLength) + settings.fAudioDelay +
                                               static_cast<float>(iJitter));
        m_notes.push_back(std::move(note)); // a word without a sound still takes its turn
    }
}

void QorCopilotVoiceQueue::Process(float fFrameSeconds)
{
    if (m_notes.empty())
        return;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    QorVoiceNote& head = m_notes.front();
    // A zero, negative or non-finite frame leaves the count as it is. The cap of 3600 s takes off
    // at most 3,600,000 ms, which keeps the result within 32 bits. The cast drops the fraction:
    // 417 ms less a 16.5 ms frame leaves 400.
    if (std::isfinite(fFrameSeconds) && fFrameSeconds > 0.f) // a frame of an hour or more ends any word
        head.iRemaining = static_cast<int32_t>(static_cast<float>(head.iRemaining) -
                                               std::fmin(fFrameSeconds, 3600.f) * 1000.f);
    bool bFinished = false;
    if (GetSettings().bChainByTime) {
        bFinished = head.iRemaining <= 0;
    } else {
        // Without a driver the state counts as invalid, so the queue still empties, one word per
        // frame.
        const int iState = pDriver ? pDriver->GetInstanceState(head.uInstance) : Audio::AUDIO_STATE_INVALID;
        bFinished = iState == Audio::AUDIO_STATE_STOPPED || iState == Audio::AUDIO_STATE_INVALID;
    }
    if (!bFinished)
        return;
    if (head.uInstance != 0 && pDriver)
        pDriver->ControlInstance(&head.uInstance, Audio::AUDIO_CMD_RELEASE, nullptr, nullptr); // plays to its end
    // At most one word ends per call, and time left over from the frame is not taken off the next
    // word.
    m_notes.pop_front();
    // A word without an instance has nothing to start, but when chaining by time its count still
    // runs before the next one.
    if (!m_notes.empty() && m_notes.front().uInstance != 0 && pDriver)
        pDriver->ControlInstance(&m_notes.front().uInstance, Audio::AUDIO_CMD_START_HELD, nullptr, nullptr);
}

void QorCopilotVoiceQueue::Stop()
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    // Unlike the trimming in PlayPaceNote this includes the front word. Instances are released
    // before the clear, because their handles go with the notes.
    for (QorVoiceNote& note : m_notes)
        if (note.uInstance != 0 && pDriver)
            pDriver->ControlInstance(&note.uInstance, Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    m_notes.clear();
}
