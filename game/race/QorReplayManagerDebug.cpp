// The replay manager's developer controls: overlay, hot keys, replay speed keys and the
// numbered debug replay files. They run only while the debug menu's replay pad control is on.
#include "game/race/QorReplayManager.h"

#include "game/app/QorGameEngine.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/input/InputManager.h"
#include "platform/render/RenderUtils.h"

#include <algorithm>
#include <cstdio>

namespace {

// Input events of the developer controls.
constexpr uint32_t kEventHold = 4;         // held: replay stands still
constexpr uint32_t kEventSlowMotion = 5;   // held: speed 0.2
constexpr uint32_t kEventFastForward = 6;  // held: speed 2
constexpr uint32_t kEventRewind = 7;       // held: speed -2
constexpr uint32_t kEventReplayKey = 9;    // button Y: start or stop a replay
constexpr uint32_t kEventRecordKey = 10;   // button A: start or stop a recording
constexpr uint32_t kEventPauseKey = 84;    // pause or resume a replay
constexpr int kAllPlayers = 4;

// A state other than zero counts as on, for the toggle keys and the held speed keys alike.
bool IsEventOn(uint32_t uEvent)
{
    return Brenmor::Input::InputManager::GetInstance()->GetEventState(uEvent, kAllPlayers, -1, -1) != 0;
}

// The cast gives null both when no engine exists and when the engine is of another type, so
// callers need only one pointer test.
QorGameEngine* GetQorEngine() { return dynamic_cast<QorGameEngine*>(Brenmor::Game::GameEngine::s_pInstance); }

bool FileExists(const std::string& sPath)
{
    return Brenmor::Core::FileSystemController::GetInstance()->Exists(Brenmor::Core::VirtualPath(sPath), true);
}

} // namespace

bool QorReplayManager::IsDebugSwitchOn()
{
    QorGameEngine* pEngine = GetQorEngine();
    return pEngine && pEngine->GetDebugSettings().m_bPadControlInReplay;
}

void QorReplayManager::DrawDebugOverlay() const
{
    using Brenmor::Graphics::O_WHITE;
    using Brenmor::Graphics::RenderUtils::Printf2D;
    constexpr float kX = 10.f;
    switch (m_eState) {
    case STATE_IDLE:
        Printf2D(kX, 160.f, O_WHITE, 1.f, "QorReplayManager:: STATE_IDLE");
        Printf2D(kX, 180.f, O_WHITE, 1.f, "[A] Start Record / [Y] Start Replay");
        break;
    case STATE_RECORD:
        Printf2D(kX, 160.f, O_WHITE, 1.f, "QorReplayManager:: STATE_RECORD");
        Printf2D(kX, 180.f, O_WHITE, 1.f, "[A] Stop Record");
        // Counts the entries of the recorded list, those not enabled included; the ghost's extra
        // list is not in the number.
        Printf2D(kX, 200.f, O_WHITE, 1.f, "QorReplayManager:: registered elements = %u",
                 static_cast<unsigned>(m_RecordedList.size()));
        // The cast matches %d and drops the fraction: a length of 1234.6 ms shows as 1234 /
        // 600000.
        Printf2D(kX, 220.f, O_WHITE, 1.f, "QorReplayManager:: PathLength = %d / %d",
                 static_cast<int>(m_fRecordedLength), MAX_RECORDING_TIME_MS);
        break;
    case STATE_REPLAY:
        Printf2D(kX, 160.f, O_WHITE, 1.f, "QorReplayManager:: STATE_REPLAY");
        Printf2D(kX, 180.f, O_WHITE, 1.f, "[Y] Stop Replay");
        break;
    }
}

int QorReplayManager::HandleDebugKeys()
{
    // The flag flips first and then picks push or pop, so two presses within a replay leave the
    // time factors as they were.
    if (m_eState == STATE_REPLAY && IsEventOn(kEventPauseKey)) {
        m_bPaused = !m_bPaused;
        if (m_bPaused)
            QMUGameContext::PushTimeFactor(0.f);
        else
            QMUGameContext::PopTimeFactor();
    }
    // The record key is tested first: when both keys are on in one call, the replay key is
    // ignored.
    if (IsEventOn(kEventRecordKey)) {
        if (m_eState == STATE_IDLE) {
            StartRecord();
        } else if (m_eState == STATE_RECORD) {
            // Recording has to stop before the save, because SaveReplayFile returns 0 without
            // writing unless the manager is idle.
            StopRecord();
            // an empty name (every index taken) saves nothing
            if (const int iResult = SaveReplayFile(GetDebugNewRecordFileName()); iResult != 0)
                return iResult;
        }
    } else if (IsEventOn(kEventReplayKey)) {
        // While recording, neither branch applies and the replay key does nothing.
        if (m_eState == STATE_IDLE) {
            const std::string sName = GetDebugExistingReplayFileName();
            if (!sName.empty()) {
                // Loading comes before StartReplay because Serialize reads only while idle. A
                // failed load returns its error here, so no replay starts from it.
                if (const int iResult = LoadReplayFile(sName); iResult != 0)
                    return iResult;
                StartReplay();
            }
        } else if (m_eState == STATE_REPLAY) {
            StopReplay();
        }
    }
    return kOk;
}

void QorReplayManager::ReadDebugReplaySpeed()
{
    // The order of the tests is the priority when several keys are held: hold, rewind, fast
    // forward, slow motion. Rewind with fast forward gives -2. The member is written directly, so
    // m_fSavedTimeFactor keeps its value.
    if (IsEventOn(kEventHold))
        m_fTimeFactor = 0.f;
    else if (IsEventOn(kEventRewind))
        m_fTimeFactor = -2.f;
    else if (IsEventOn(kEventFastForward))
        m_fTimeFactor = 2.f;
    else if (IsEventOn(kEventSlowMotion))
        m_fTimeFactor = 0.2f;
    else
        m_fTimeFactor = 1.f;
}

std::string QorReplayManager::MakeDebugFileName(const std::string& sLevel, int iIndex)
{
    char acName[512];
    // Level "Alps" with index 7 gives COMMON:/Replay/Alps/Alps_07.BIN.
    std::snprintf(acName, sizeof(acName), "COMMON:/Replay/%s/%s_%02d.BIN", sLevel.c_str(), sLevel.c_str(), iIndex);
    return acName;
}

std::string QorReplayManager::FindFreeDebugFileName(const std::string& sLevel, int& iIndex)
{
    // A negative start counts as 0. With files 03 and 04 present, a start of 3 returns the name
    // ending in _05 and sets iIndex to 5. Free indices below the start are not looked at, and a
    // start above 98 finds nothing.
    for (int i = std::max(iIndex, 0); i <= kLastDebugFileIndex; ++i) {
        std::string sName = MakeDebugFileName(sLevel, i);
        if (!FileExists(sName)) {
            iIndex = i;
            return sName;
        }
    }
    return {};
}

std::string QorReplayManager::FindExistingDebugFileName(const std::string& sLevel, int iIndex)
{
    // The index is used as given, with no search for a neighbouring file. Both log lines carry the
    // name of GetDebugExistingReplayFileName, the caller that supplies the stored index.
    std::string sName = MakeDebugFileName(sLevel, iIndex);
    if (FileExists(sName)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorReplayManager::GetDebugExistingReplayFileName",
                   "QorReplayManager::Replay file : %s", sName.c_str());
        return sName;
    }
    QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorReplayManager::GetDebugExistingReplayFileName",
               "QorReplayManager:: Can not find file %s", sName.c_str());
    return {};
}

std::string QorReplayManager::GetDebugNewRecordFileName()
{
    QorGameEngine* pEngine = GetQorEngine();
    if (!pEngine)
        return {};
    // The search works on a copy, so the stored index changes only once a free name is found.
    int iIndex = pEngine->GetDebugSettings().m_iSelectedReplayFileIndex;
    std::string sName = FindFreeDebugFileName(pEngine->GetLevelName(), iIndex);
    if (!sName.empty()) {
        // Storing the index makes the replay key load the file just recorded, since
        // GetDebugExistingReplayFileName reads the same setting. The next recording starts its
        // search here and moves on if that file was written; if nothing was saved, it gets the
        // same name again.
        pEngine->GetDebugSettings().m_iSelectedReplayFileIndex = iIndex;
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorReplayManager::GetDebugNewRecordFileName",
                   "QorReplayManager::Record file : %s", sName.c_str());
    }
    return sName;
}

std::string QorReplayManager::GetDebugExistingReplayFileName()
{
    QorGameEngine* pEngine = GetQorEngine();
    if (!pEngine)
        return {};
    return FindExistingDebugFileName(pEngine->GetLevelName(), pEngine->GetDebugSettings().m_iSelectedReplayFileIndex);
}
