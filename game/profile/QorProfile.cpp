/*
 * Owns the player's save record and moves its data between the save bytes, the record and the
 * running game. The constructor fills the record with defaults; GetGameData gathers the engine's
 * counters and writes the bytes of a save. A loaded save is parsed into a second record, checked
 * against the installed data and swapped in, after which ApplyOptions hands it to the input,
 * engine and sound objects. The remaining methods drive the save icon, the auto-save notice and
 * the game mode shown to others, or edit parts of the same record, such as setups and driving
 * aids.
 */
#include "game/profile/QorProfile.h"

#include <cstdint>
#include <ctime>

#include <algorithm>
#include <iterator>

#include "game/app/QorGameEngine.h"
#include "game/app/QorInstallationManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorMenuEnums.h"
#include "game/inputs/QorBindingManager.h"
#include "game/online/QorEventImageCache.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorRaceManager.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"

namespace {

using Options = QorProfileOptions;

// The built-in driving-aid presets, one per style Amateur, SemiPro, Pro and Simulation.
constexpr std::array<QorDrivingAidBlock, 4> kDrivingAidPresets{{
    {9, 0, 0, 1, 1, 0, 0, 0, 0},
    {0, 1, 0, 1, 0, 0, 0, 0, 0},
    {0, 2, 1, 0, 0, 0, 1, 0, 1},
    {0, 2, 2, 0, 0, 0, 1, 1, 1},
}};
// Used by ResetGameData for a new profile and by GetDrivingAidPreset as the answer for a style
// without a preset.
constexpr int kResetDrivingStyle = QorDrivingStyle::SemiPro;

constexpr int kPadFamily = 4;
constexpr int kWheelFamily = 32;

// The game-engine object while it lives (g_pQorGameEngine outlives it).
QorGameEngine* GetQorEngine() { return dynamic_cast<QorGameEngine*>(Brenmor::Game::GameEngine::s_pInstance); }

const QorRaceManager* GetRaceManager() { return QorRaceManager::s_pSingletonInstance; }

// Team-factory index of the first team of the race manager's team list, 0 without one.
uint32_t FirstTeamIndex()
{
    const QorRaceManager* pRaceManager = GetRaceManager();
    if (!pRaceManager)
        return 0;
    const auto& aTeams = pRaceManager->GetTeamsByChampionship(QorChampionships::QOR);
    const int iIndex = aTeams.empty() ? 0 : pRaceManager->GetTeamIndex(aTeams.front());
    // A negative index would turn into a huge unsigned one, -1 into 4294967295, and IsRecordUsable
    // would later refuse the saved team.
    return iIndex < 0 ? 0 : static_cast<uint32_t>(iIndex);
}

const char* ParseResultText(QorSaveRecord::ParseResult eResult)
{
    switch (eResult) {
    case QorSaveRecord::ParseResult::WrongSize: return "wrong size";
    case QorSaveRecord::ParseResult::WrongStartMarker: return "wrong start marker";
    case QorSaveRecord::ParseResult::WrongVersion: return "wrong version";
    case QorSaveRecord::ParseResult::WrongEndMarker: return "wrong end marker";
    case QorSaveRecord::ParseResult::DamagedField: return "a field holds what it cannot";
    case QorSaveRecord::ParseResult::Ok: break;
    }
    return "ok";
}

// Writes the six filter slots and no others. Vibration, force feedback and wheel rotation share
// the same page and are set by CaptureOptions itself.
void SetPage(std::array<float, Options::kTuningSlots>& afPage, const QorDrivingInputHandler::FilterTuning& tuning)
{
    afPage[Options::eAccSensitivity] = tuning.fAccSensitivity;
    afPage[Options::eAccDeadZone] = tuning.fAccDeadZone;
    afPage[Options::eBrakeSensitivity] = tuning.fBrakeSensitivity;
    afPage[Options::eBrakeDeadZone] = tuning.fBrakeDeadZone;
    afPage[Options::eSteerSensitivity] = tuning.fSteerSensitivity;
    afPage[Options::eSteerDeadZone] = tuning.fSteerDeadZone;
}

// The cast cuts the fraction off, so 0.5 becomes 50 and 0.999 becomes 99. ApplyOptions divides by
// 100 to get back to a volume.
int32_t ToPercent(float fVolume) { return static_cast<int32_t>(fVolume * 100.f); }

} // namespace

// The record is created in the initialiser list because ResetGameData writes to it at once. The
// methods here use m_pRecord without a null test, so it must hold a record for the whole life of
// the profile.
QorProfile::QorProfile() : m_pRecord(std::make_unique<QorSaveRecord>())
{
    SetSaveName("Save");
    ResetGameData();
}

QorProfile::~QorProfile()
{
    // The notice's confirm callback points at us: take the notice down first.
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    const Brenmor::StringId autoSave("AutoSave");
    // The notice may sit on any layer, so each one is searched. The id is compared as well, which
    // leaves message boxes of other owners open.
    for (int iLayer = 0; iLayer < Brenmor::Game::MessageBoxManager::kLayerCount; ++iLayer) {
        const QMUMessageBoxContainer* pBox = pBoxes->GetMessageBox(iLayer);
        if (pBox && pBox->IsShown() && pBox->GetId() == autoSave)
            pBoxes->HideMessageBox(iLayer);
    }
    // The HUD list may still hold the icon as a child, so it is unlinked before the profile lets
    // go of it.
    if (m_pSaveIcon) {
        m_pSaveIcon->Stop();
        m_pSaveIcon->Unlink();
    }
}

QorProfile* QorProfile::Get()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    // The cast gives null for a profile of another type, just as for a missing engine, so callers
    // have one null test to make.
    return pEngine ? dynamic_cast<QorProfile*>(pEngine->GetProfile()) : nullptr;
}

// ---- Save icon ---------------------------------------------------------------------------

int QorProfile::Create()
{
    int iResult = ProfileWin32::Create();
    if (iResult != 0)
        return iResult;
    Brenmor::Graphics::FlashRenderer::Desc desc;
    desc.sName = "SaveOperation";
    desc.uFlags = 32;
    iResult = Brenmor::Graphics::GetFlashResourceManager()->Load(kSaveIconPath, desc.pResource);
    // An error code alone does not stop the creation: it counts only if the load left no resource
    // behind.
    if (iResult != 0 && !desc.pResource)
        return iResult;
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> pIcon(new Brenmor::Graphics::FlashRenderer());
    iResult = pIcon->Create(desc);
    if (iResult != 0)
        return iResult;
    pIcon->SetDepth(-10000);
    pIcon->SetPivots(Brenmor::Graphics::PIVOT_BOTTOM_RIGHT, Brenmor::Graphics::PIVOT_BOTTOM_RIGHT);
    pIcon->SetPosition(Brenmor::Graphics::HudCoords(-100.f, -150.f, 0.f, 0.f));
    pIcon->Stop();
    // Stored only once it is fully set up. If a step above fails, m_pSaveIcon stays null and the
    // icon methods return without doing anything.
    m_pSaveIcon = pIcon;
    return 0;
}

int QorProfile::Update()
{
    const int iResult = ProfileWin32::Update();
    if (iResult != 0)
        return iResult;
    // Brings the icon in line with s_bHideLoadIcon while a save or load runs; at other times the
    // flag has no effect. Testing IsPlaying makes each change act once instead of restarting the
    // animation on every update.
    if (!m_pSaveIcon || !IsSavingOrLoading())
        return 0;
    if (s_bHideLoadIcon && m_pSaveIcon->IsPlaying()) {
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorProfile::Update", "QorProfile::Hiding Icon");
        m_pSaveIcon->Stop();
    } else if (!s_bHideLoadIcon && !m_pSaveIcon->IsPlaying()) {
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorProfile::Update", "QorProfile::Re showing icon");
        PlaySaveIconLoop();
    }
    return 0;
}

Brenmor::Graphics::FlashRenderer* QorProfile::GetSaveIcon() const { return m_pSaveIcon.Get(); }

namespace {
void AddToTopHudList(Brenmor::Graphics::HudNode* pNode)
{
    Brenmor::Game::GameContext* pContext = Brenmor::Game::g_pGameContext;
    Brenmor::Graphics::HudItemList* pList = pContext ? pContext->GetHudItemList(-1) : nullptr;
    // The parent test keeps a repeated call from adding the node to the list a second time.
    // Without a game context the node stays unlinked.
    if (pList && pNode->GetParent() != pList)
        pList->AddNode(pNode);
}
} // namespace

void QorProfile::PlaySaveIconLoop()
{
    if (!m_pSaveIcon)
        return;
    AddToTopHudList(m_pSaveIcon.Get());
    m_pSaveIcon->PlayThenLoop("idle_end", "idle_end", "idle_start");
}

void QorProfile::ShowSaveIcon()
{
    if (!m_pSaveIcon)
        return;
    AddToTopHudList(m_pSaveIcon.Get());
    m_pSaveIcon->AutoPlay("idle");
}

void QorProfile::HideSaveIcon()
{
    if (m_pSaveIcon)
        m_pSaveIcon->Stop();
}

void QorProfile::OnLoadStarted()
{
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorProfile::OnLoadStarted", "Save load started: the save icon plays");
    PlaySaveIconLoop();
}

void QorProfile::OnLoadEnded()
{
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorProfile::OnLoadEnded", "Save load ended: the save icon hides");
    HideSaveIcon();
}

// ---- Texts and the auto-save notice --------------------------------------------------------

void QorProfile::InitSaveTexts()
{
    Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    m_sSaveTitle = pLocale->GetString16("QOR5_TITLE1");
    m_sAutoSaveText = pLocale->GetString16("AUTOSAVE_PC");
}

bool QorProfile::IsAutoSaveWarningBlocking()
{
    return GetUserState(0) == 2 && Brenmor::Game::MessageBoxManager::GetInstance()->IsMessagePoped(0);
}

void QorProfile::ShowAutoSaveWarning()
{
    // The notice is confirmed through its yes answer; our message boxes have no extra
    // container flag to switch, so ReenableAutoSaveWarning has nothing to undo.
    Brenmor::Game::MessageBoxManager::GetInstance()->PopMessageBox(
        Brenmor::StringId("AutoSave"), QorMakeMemberCallback(this, &QorProfile::HideAutoSaveWarning));
}

void QorProfile::HideAutoSaveWarning() { Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox(); }

void QorProfile::ReenableAutoSaveWarning() {}

// ---- Game mode and online session ----------------------------------------------------------

void QorProfile::SetGameMode(int eMode)
{
    // Setting the same mode again is skipped, except for MODE_NONE. SuspendGameMode stores
    // MODE_NONE without a presence refresh, so a later call with that mode still has to send one.
    if (eMode == m_eGameMode && eMode != QorGameMode::MODE_NONE)
        return;
    m_eGameMode = eMode;
    RefreshPlayerRichPresence(0);
}

void QorProfile::RefreshRacePresence(int eMode)
{
    // MODE_NONE is the one value that changes the stored mode here. For others the mode stays as
    // it is and just the presence is set.
    if (eMode == QorGameMode::MODE_NONE)
        SetGameMode(QorGameMode::MODE_NONE);
    SetPlayerRichPresence(0, 1);
}

void QorProfile::SuspendGameMode()
{
    // The mode is remembered before it is overwritten, for ResumeGameMode to restore. An online
    // session is cleared with its own stored id, so the id test in ClearOnlineSession passes.
    m_eSuspendedGameMode = m_eGameMode;
    if (m_eSuspendedGameMode == QorGameMode::MODE_ONLINE)
        ClearOnlineSession(m_sOnlineSessionText, m_aiOnlineSessionId[0], m_aiOnlineSessionId[1]);
    if (m_eGameMode != QorGameMode::MODE_NONE)
        m_eGameMode = QorGameMode::MODE_NONE; // no presence refresh while suspended
}

void QorProfile::ResumeGameMode()
{
    // Goes through SetGameMode, so the presence is refreshed again. Calls must pair up with
    // SuspendGameMode: the remembered mode is MODE_NONE afterwards, and a second resume would set
    // that.
    SetGameMode(m_eSuspendedGameMode);
    m_eSuspendedGameMode = QorGameMode::MODE_NONE;
}

void QorProfile::SetOnlineSession(const Brenmor::WString& sText, int32_t iIdLow, int32_t iIdHigh)
{
    m_aiOnlineSessionId = {iIdLow, iIdHigh};
    m_sOnlineSessionText = sText;
}

void QorProfile::ClearOnlineSession(const Brenmor::WString& sText, int32_t iIdLow, int32_t iIdHigh)
{
    (void)sText;
    // A session is cleared only by its own id, so a late call for an earlier session cannot wipe
    // the one set since. The id pair -1, -1 stands for no session.
    if (iIdLow != m_aiOnlineSessionId[0] || iIdHigh != m_aiOnlineSessionId[1])
        return;
    m_aiOnlineSessionId = {-1, -1};
    m_sOnlineSessionText.clear();
}

// ---- Save, load and reset --------------------------------------------------------------------

void* QorProfile::GetGameData()
{
    QorSaveRecord& record = *m_pRecord;
    // During play these three values are kept by the engine, and the record's copies are brought
    // up to date just before writing. Without an engine the copies from the last exchange are
    // saved.
    if (QorGameEngine* pEngine = GetQorEngine()) {
        record.m_uOnlineRaceCounter = pEngine->GetOnlineRaceCounter();
        std::copy_n(pEngine->GetProgressBytes(), QorSaveRecord::kProgressBytes, record.m_auRallyProgress.begin());
        record.m_Stats = pEngine->GetPlayerStats();
    }
    // A snapshot of its own: the engine copies these bytes, so no later change of the
    // record can reach a save that is being written.
    m_aSaveBytes.clear();
    record.Write(m_aSaveBytes);
    // The pointer leads into m_aSaveBytes and holds until the next call, which clears and refills
    // that buffer.
    return m_aSaveBytes.data();
}

void QorProfile::ClearProgressFlags()
{
    // Clears the engine's copies, not the record's. GetGameData carries the zeros into the record
    // at the next save, while ResetGameData clears just the record's side of these two values.
    if (QorGameEngine* pEngine = GetQorEngine()) {
        pEngine->GetOnlineRaceCounter() = 0;
        std::fill_n(pEngine->GetProgressBytes(), QorSaveRecord::kProgressBytes, uint8_t{0});
    }
}

// True means that the record now in m_pRecord has been applied; false means that the loaded save
// was refused and the record is unchanged.
bool QorProfile::OnGameDataLoaded(int iUser)
{
    const Brenmor::Game::SaveGameTask* pTask = GetLoadedSaveTask();
    if (!pTask || !pTask->GetLoadedData()) {
        ApplyOptions(iUser); // nothing was loaded: the current record stands
        return true;
    }
    return ApplyLoadedData(iUser, pTask->GetLoadedData(), pTask->GetLoadedSize());
}

bool QorProfile::ApplyLoadedData(int iUser, const uint8_t* pData, size_t uSize)
{
    const char* const pFunction = "QorProfile::OnGameDataLoaded";
    // Parsed into a record of its own and taken only once accepted: a rejected save
    // leaves the live record (and the running options) as they were.
    auto pLoaded = std::make_unique<QorSaveRecord>();
    const QorSaveRecord::ParseResult eResult = pLoaded->Parse(pData, uSize);
    if (eResult != QorSaveRecord::ParseResult::Ok) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "Save record rejected (%s, %zu bytes)",
                   ParseResultText(eResult), uSize);
        return false;
    }
    // A team whose car is not installed falls back to team 0.
    const QorRaceManager* pRaceManager = GetRaceManager();
    // The fallback runs before IsRecordUsable and handles teams within the list only. An index
    // past the list is left as it stands, so that the check below refuses the save.
    if (pRaceManager && pLoaded->m_uTeam < pRaceManager->GetTeamCount()) {
        const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(pLoaded->m_uTeam);
        QorInstallationManager* pInstall = QorInstallationManager::s_pInstance;
        if (pTeam && pTeam->m_pCar && pInstall && !pInstall->IsAccessible(pTeam->m_pCar->GetContentId().c_str()))
            pLoaded->m_uTeam = 0;
    }
    const char* pReason = nullptr;
    if (!IsRecordUsable(*pLoaded, pReason)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "Save record rejected (%s)", pReason);
        return false;
    }
    // a picture cache that breaks its layout is emptied; the rest of the save stands
    QorEventImageCache(*pLoaded).CheckLoaded();
    // The old record is destroyed here, so references into it, such as one returned by
    // GetDrivingAidSettings for custom aids, end with it. ApplyOptions reads m_pRecord and
    // therefore has to come after the swap.
    m_pRecord = std::move(pLoaded);
    ApplyOptions(iUser);
    return true;
}

namespace {

// States from the headquarters on keep a calendar position: the current rally must be one of
// the rally list and the current special a position of its playlist.
bool HoldsInstalledPosition(const QorCareerData& career, const QorRaceManager& races)
{
    if (career.m_uState < QorCareerData::HeadQuarters || career.m_uState > QorCareerData::SeasonPodium)
        return true; // no calendar yet (IsValid has refused the states past the last)
    if (career.m_uCurrentRally >= races.GetRallyCount())
        return false;
    const RallyData* pRally = races.GetRallyDataByIndex(career.m_uCurrentRally);
    // The special must be a real position in the rally's playlist: with five entries, 0 to 4 pass
    // and 5 is refused.
    return pRally && career.m_uCurrentSpecial < pRally->m_aPlaylist.size();
}

} // namespace

// pReason is written only when the answer is false. The career and season check themselves first,
// because HoldsInstalledPosition lets states outside its range pass and relies on IsValid to have
// refused the illegal ones.
bool QorProfile::IsRecordUsable(const QorSaveRecord& record, const char*& pReason)
{
    if (!record.m_Career.IsValid()) {
        pReason = "invalid career record";
        return false;
    }
    if (!record.m_Season.IsValid()) {
        pReason = "invalid season record";
        return false;
    }
    const QorRaceManager* pRaceManager = GetRaceManager();
    // Rally, special and team can only be judged against the installed lists, so without the race
    // manager the save is refused rather than taken unchecked.
    if (!pRaceManager) {
        pReason = "no game data to check the race selection against";
        return false;
    }
    // A career or season under way stands at a special of the installed rallies; one that
    // stands elsewhere has no stage to launch, and every "Continue career" would stop there.
    if (!HoldsInstalledPosition(record.m_Career, *pRaceManager)) {
        pReason = "career record at a rally or special the installed data does not hold";
        return false;
    }
    if (!HoldsInstalledPosition(record.m_Season, *pRaceManager)) {
        pReason = "season record at a rally or special the installed data does not hold";
        return false;
    }
    // The rally is looked up only when its index is in range; otherwise the null pointer leads to
    // the refusal below.
    const RallyData* pRally = record.m_uRally < pRaceManager->GetRallyCount()
                                  ? pRaceManager->GetRallyDataByIndex(record.m_uRally)
                                  : nullptr;
    // The null test comes first because the special is compared with the rally's own list. The
    // special may equal the size of that list: with five specials, 0 to 5 pass, one more than the
    // career check allows for a playlist of five.
    if (!pRally || record.m_uTimeOfDay >= 3 || record.m_uWeather >= 3 ||
        record.m_uSpecial > pRally->m_aSpecials.size() || record.m_uTeam >= pRaceManager->GetTeamCount()) {
        pReason = "race selection out of range";
        return false;
    }
    return true;
}

void QorProfile::ResetSetups()
{
    QorSaveRecord& record = *m_pRecord;
    // Each tyre type gets a neutral setup that carries its own index as the type, which is what
    // SetCurrentSetup relies on when it stores a setup by type.
    for (uint8_t uTyre = 0; uTyre < record.m_aTyreSetups.size(); ++uTyre)
        record.m_aTyreSetups[uTyre] = QorCarSetup::Neutral(uTyre);
    record.m_CurrentSetup = record.m_aTyreSetups[0];
    record.m_uSelectedSlot = 0;
    for (int iSlot = 0; iSlot < QorSaveRecord::kSlotCount; ++iSlot) {
        // The type kNoTyre marks a slot as empty, and GetSetupSlotName then answers an empty name.
        // With the slot numbers at 0, the first one assigned is 1.
        record.m_aSlots[iSlot] = QorCarSetup::Neutral(QorCarSetup::kNoTyre);
        record.m_aacSlotNames[iSlot].fill(0);
        record.m_auSlotNumbers[iSlot] = 0;
    }
}

// Brings the record to the state of a new profile: selection, career, season, options, setups,
// prompts and statistics. It also changes running objects, since CaptureOptions resets the live
// bindings and the engine's statistics are cleared.
void QorProfile::ResetGameData()
{
    QorSaveRecord& record = *m_pRecord;
    record.m_auStartMarker = {'Q', 'O', 'R', 'S'};
    record.m_auEndMarker = {'Q', 'O', 'R', 'E'};
    record.m_uVersion = QorSaveRecord::kVersion;
    record.m_uRally = record.m_uSpecial = record.m_uTimeOfDay = record.m_uWeather = 0;
    record.m_uTeam = FirstTeamIndex();
    record.m_auHotSeatStage.fill(0); // kept in the reserved word: a reset forgets it too
    record.m_Career.Reset();
    record.m_Season.Reset();
    record.m_auSeasonRallies[0] = 255;
    for (auto& row : record.m_auBestTimes)
        row.fill(0);
    // The order matters: CaptureOptions fills the tuning pages from the filters as they run now,
    // then ResetTuningToDefaults overwrites the slots for which a default exists. Swapped, the
    // running values would win.
    CaptureOptions();
    ResetTuningToDefaults();
    record.m_uLessonBits = 0;
    record.m_uLessonsUnlocked = 0;
    record.m_uDrivingStyle = kResetDrivingStyle;
    // The custom aids start as a copy of the Simulation preset. They stay out of use until the
    // style is Custom, as GetDrivingAidSettings shows.
    record.m_CustomAids = kDrivingAidPresets[QorDrivingStyle::Simulation];
    record.m_auHotSeatPlayers.fill(0);
    record.m_uHotSeatMask = 0;
    ResetSetups();
    record.m_uProfileNumber = MakeProfileNumber(static_cast<int64_t>(std::time(nullptr)));
    record.m_iCameraView = 0;
    record.m_iPaceNoteDistance = 2;
    record.m_uUnreadFlag = 1;
    record.m_uInputFamily = kPadFamily;
    record.m_uParLevel = QorParLevel::MEDIUM;
    QorEventImageCache(record).Clear();
    record.m_uReserved = 0;
    record.m_uRepairInfoShown = record.m_uSchoolPromptShown = record.m_uQuickRallyPromptShown = 0;
    record.m_auVoiceOverPlayed.fill(0);
    record.m_Stats.Reset();
    // The engine's copy has to be cleared too, or the next GetGameData would copy the old
    // statistics back into the record.
    if (QorGameEngine* pEngine = GetQorEngine())
        pEngine->GetPlayerStats().Reset();
    record.m_uOnlineRaceCounter = 0;
    record.m_auRallyProgress.fill(0);
}

// ---- Options ----------------------------------------------------------------------------------

void QorProfile::CaptureOptions()
{
    Options& options = m_pRecord->m_Options;
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance) {
        // The live bindings are put back to their defaults, and it is those defaults that go into
        // the record. Calling this discards the bindings the player had in use.
        pBindings->ResetToDefaults(QorBindingManager::kResetAll);
        const QorBindingManager::BindingSet& defaults = pBindings->GetDefaultBindings();
        for (int iCell = 0; iCell < Options::kBindingCount; ++iCell)
            options.m_aBindings[iCell] = QorBindingCell{static_cast<uint32_t>(defaults[iCell].m_eFamily),
                                                        defaults[iCell].m_iControl};
    } else {
        options.m_aBindings.fill(QorBindingCell());
    }

    // A value of -1 marks a slot without a setting. What the lines below do not write keeps it,
    // for example the keyboard's dead zones.
    for (auto& afPage : options.m_afTuning)
        afPage.fill(-1.f);
    auto& afKeyboard = options.m_afTuning[Options::eKeyboard];
    auto& afPad = options.m_afTuning[Options::ePad];
    auto& afWheel = options.m_afTuning[Options::eWheel];
    // With a handler, the pages take the values the filters hold at this moment. The fixed numbers
    // in the other branch stand in until a handler exists.
    if (const QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance) {
        const auto& keyboard = pHandler->GetKeyboardTuning();
        afKeyboard[Options::eAccSensitivity] = keyboard.fAccSensitivity;
        afKeyboard[Options::eBrakeSensitivity] = keyboard.fBrakeSensitivity;
        afKeyboard[Options::eSteerSensitivity] = keyboard.fSteerSensitivity;
        SetPage(afPad, pHandler->GetPadTuning());
        SetPage(afWheel, pHandler->GetWheelTuning());
        afWheel[Options::eWheelRotation] = pHandler->GetWheelRotation();
    } else {
        afKeyboard[Options::eAccSensitivity] = afKeyboard[Options::eBrakeSensitivity] =
            afKeyboard[Options::eSteerSensitivity] = 1.f;
        SetPage(afPad, QorDrivingInputHandler::FilterTuning{});
        // steering sensitivity 0.5: the linear response, within the slider's 0..1
        SetPage(afWheel, QorDrivingInputHandler::FilterTuning{1.f, 0.f, 1.f, 0.f, 0.5f, 0.f});
        afWheel[Options::eWheelRotation] = 0.5f;
    }
    afPad[Options::eVibrationLevel] = 1.f;
    afWheel[Options::eForceFeedbackLevel] = 1.f;
    afWheel[Options::eForceFeedbackVibration] = 1.f;

    options.m_uHudMask = Options::kAllHudElements;
    options.m_aiCameraDistance = {2, 2};

    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (pAudio && GetRaceManager()) {
        // The list order must agree with the eVolume indices that ApplyOptions uses to read the
        // array; moving one entry would send a volume to the wrong bus.
        options.m_aiVolumes = {ToPercent(pAudio->GetMasterVolume()), ToPercent(pAudio->GetBusVolume("AMBIENCES")),
                               ToPercent(pAudio->GetBusVolume("VEHICLE")), ToPercent(pAudio->GetBusVolume("VOICE")),
                               ToPercent(pAudio->GetMusicVolume())};
    } else {
        options.m_aiVolumes = {100, 100, 100, 100, 100};
    }

    // The driver gets the rotation at once, so the wheel and the record agree even if ApplyOptions
    // is not called afterwards.
    Brenmor::Input::InputManager::GetInstance()->GetDriver().SetWheelRotation(afWheel[Options::eWheelRotation]);
}

void QorProfile::ResetTuningToDefaults()
{
    // A reset profile drives as a new one: the tuning file's values, never what the filters
    // hold now (a refused save's tuning, or the player's changes, would otherwise live on).
    const QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    if (!pHandler)
        return;
    auto& afTuning = m_pRecord->m_Options.m_afTuning;
    // Goes through the filter slots of each device up to eSteerDeadZone, which relies on the order
    // of the slot enum. A negative default means there is none, and the slot then keeps what
    // CaptureOptions wrote.
    for (int iDevice = 0; iDevice < Options::eDeviceCount; ++iDevice)
        for (int iSlot = 0; iSlot <= Options::eSteerDeadZone; ++iSlot)
            if (const float fDefault = pHandler->GetDefaultSetting(iDevice, iSlot); fDefault >= 0.f)
                afTuning[iDevice][iSlot] = fDefault;
    // The rotation lies outside the range of the loop and belongs to the wheel alone, so it is
    // handled apart and also passed on to the driver.
    const float fRotation = pHandler->GetDefaultSetting(Options::eWheel, Options::eWheelRotation);
    if (fRotation >= 0.f) {
        afTuning[Options::eWheel][Options::eWheelRotation] = fRotation;
        Brenmor::Input::InputManager::GetInstance()->GetDriver().SetWheelRotation(fRotation);
    }
}

// Hands the record's settings to the running game. It is used after an accepted load and also when
// nothing was loaded. The binding, driving-input, engine and audio objects are each tested first,
// so a missing one is skipped and the others still get their part.
void QorProfile::ApplyOptions(int iUser)
{
    const QorSaveRecord& record = *m_pRecord;
    // The bindings and controller parameters come from a file the user can edit: what they
    // cannot hold is corrected in the record before anything uses it.
    Options& options = m_pRecord->m_Options;
    QorBindingManager::SanitizeControllerParameters(options);
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance)
        pBindings->LoadFromProfile(options);
    if (QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance)
        pHandler->ApplyProfileSettings(options);

    if (QorGameEngine* pEngine = GetQorEngine()) {
        // The reverse of the copy in GetGameData. Without it the engine would keep its old
        // counters and progress, and the next save would write those over the loaded ones.
        pEngine->GetOnlineRaceCounter() = record.m_uOnlineRaceCounter;
        std::copy(record.m_auRallyProgress.begin(), record.m_auRallyProgress.end(), pEngine->GetProgressBytes());
        pEngine->GetPlayerStats() = record.m_Stats;
        pEngine->SetPlayerVibrationLevel(iUser, options.m_afTuning[Options::ePad][Options::eVibrationLevel]);
    }

    if (Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver()) {
        using namespace QorVolumeOption;
        // The record holds percentages and the driver takes fractions: 75 becomes 0.75. The
        // divisor is a float because an integer division would turn values below 100 into 0.
        pAudio->SetMasterVolume(options.m_aiVolumes[eVolumeMaster] / 100.f);
        pAudio->SetMusicVolume(options.m_aiVolumes[eVolumeMusic] / 100.f);
        pAudio->SetBusVolume("VOICE", options.m_aiVolumes[eVolumeVoice] / 100.f);
        pAudio->SetBusVolume("VEHICLE", options.m_aiVolumes[eVolumeVehicle] / 100.f);
        pAudio->SetBusVolume("AMBIENCES", options.m_aiVolumes[eVolumeAmbiance] / 100.f);
    }
}

void QorProfile::ApplyInputDeviceRestriction()
{
    Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    const int iPads = pInput->GetDriver().GetControllerCount(kPadFamily);
    const int iWheels = pInput->GetDriver().GetControllerCount(kWheelFamily);
    // Earlier restrictions are lifted before the new decision. If a device has been unplugged
    // since, the family still connected must not stay shut out.
    pInput->ClearDeviceFamilyRestrictions();
    // A family is restricted only when both a pad and a wheel are connected, and it is the one the
    // player did not choose. A stored family of 4 shuts out 32; other stored values shut out 4.
    // With one kind connected, the stored choice is ignored.
    if (iPads >= 1 && iWheels >= 1)
        pInput->RestrictDeviceFamily(m_pRecord->m_uInputFamily == kPadFamily ? kWheelFamily : kPadFamily);
}

// ---- Driving aids ---------------------------------------------------------------------------

const QorDrivingAidBlock& QorProfile::GetDrivingAidPreset(int eStyle)
{
    // A style outside the presets (a damaged save) reads as the reset style.
    const bool bPreset = eStyle >= 0 && eStyle < static_cast<int>(kDrivingAidPresets.size());
    return kDrivingAidPresets[bPreset ? eStyle : kResetDrivingStyle];
}

const QorDrivingAidBlock& QorProfile::GetDrivingAidSettings() const
{
    const int eStyle = m_pRecord->m_uDrivingStyle;
    // For the Custom style the reference leads into the record and must not be kept across a load,
    // which replaces the record. The presets are constants and stay valid.
    return eStyle == QorDrivingStyle::Custom ? m_pRecord->m_CustomAids : GetDrivingAidPreset(eStyle);
}

float QorProfile::GetDamageScale(const QorDrivingAidBlock& aids)
{
    const QorRaceManager* pRaceManager = GetRaceManager();
    const int eMode = pRaceManager ? pRaceManager->GetGameMode() : QorGameMode::MODE_NONE;
    // These two modes use one fixed scale, so the player's own damage setting has no effect there.
    if (eMode == QorGameMode::MODE_ONLINE || eMode == QorGameMode::MODE_WEEKLY_CHALLENGE)
        return 0.5f;
    // Byte 1 is the damage level. The Amateur preset holds 0 and gives 0.2, SemiPro holds 1 and
    // gives 0.5, Pro and Simulation hold 2 and give 0.9. Levels above 2 are treated like 2.
    switch (aids[1]) {
    case 0: return 0.2f;
    case 1: return 0.5f;
    default: return 0.9f;
    }
}

int QorProfile::DrivingAidsDiffer(const QorDrivingAidBlock& a, const QorDrivingAidBlock& b) { return a != b ? 1 : 0; }

// ---- Car setups -------------------------------------------------------------------------------

void QorProfile::SetCurrentSetup(const QorCarSetup& setup)
{
    QorSaveRecord& record = *m_pRecord;
    record.m_CurrentSetup = setup;
    // Only a real tyre type has a per-tyre block; "none" (15) must not write past them.
    if (setup.m_uTyreType < record.m_aTyreSetups.size())
        record.m_aTyreSetups[setup.m_uTyreType] = setup;
}

Brenmor::WString QorProfile::GetSetupSlotName(int iSlot) const
{
    if (iSlot < 0 || iSlot >= QorSaveRecord::kSlotCount)
        return {};
    const auto& acName = m_pRecord->m_aacSlotNames[iSlot];
    // The name ends at the first 0 unit, or at the end of the array if there is none. A name given
    // by the player wins over the generated one.
    const auto itEnd = std::find(acName.begin(), acName.end(), char16_t{0});
    if (itEnd != acName.begin())
        return Brenmor::WString(acName.begin(), itEnd);
    static constexpr const char* kTyreNames[] = {"CAR_PARAMETER_TYRE_TARMAC", "CAR_PARAMETER_TYRE_GRAVEL",
                                                 "CAR_PARAMETER_TYRE_SNOWICE"};
    const uint8_t uTyre = m_pRecord->m_aSlots[iSlot].m_uTyreType;
    // An empty slot has tyre type 15, which is outside the three names, so it gets an empty text
    // instead of a read past the table.
    if (uTyre >= std::size(kTyreNames))
        return {};
    const Brenmor::WString sTyre = Brenmor::Core::LocaleManager::GetInstance()->GetString16(kTyreNames[uTyre]);
    // A slot without a name of its own is called by its tyre and number: type 0 with number 3
    // gives the localised tarmac text followed by 3. The name is built on each call and so follows
    // the current language.
    return Brenmor::WSprintf(u"%ls %d", sTyre.c_str(), static_cast<int>(m_pRecord->m_auSlotNumbers[iSlot]));
}

void QorProfile::SetSetupSlotName(int iSlot, const Brenmor::WString& sName)
{
    if (iSlot < 0 || iSlot >= QorSaveRecord::kSlotCount)
        return;
    auto& acName = m_pRecord->m_aacSlotNames[iSlot];
    // Clearing the whole array first leaves no rest of a longer old name behind, and supplies the
    // closing 0.
    acName.fill(0);
    // One unit is held back for the closing 0; a longer name is cut to fit.
    const size_t uKept = std::min(sName.size(), acName.size() - 1);
    std::copy_n(sName.begin(), uKept, acName.begin());
    // A named slot gives up its number. An empty name, or one that starts with a 0 unit, would
    // read back as no name, so such a slot is numbered instead.
    if (uKept > 0 && acName[0] != 0)
        m_pRecord->m_auSlotNumbers[iSlot] = 0;
    else
        AssignSetupSlotNumber(iSlot);
}

void QorProfile::AssignSetupSlotNumber(int iSlot)
{
    if (iSlot < 0 || iSlot >= QorSaveRecord::kSlotCount)
        return;
    // The slot's own old number is left out, so numbering it again does not push the number up by
    // itself. Others at 1, 0 and 3 give 4; if they are all 0, the result is 1. Gaps are not
    // filled.
    uint8_t uHighest = 0;
    for (int iOther = 0; iOther < QorSaveRecord::kSlotCount; ++iOther) {
        if (iOther != iSlot)
            uHighest = std::max(uHighest, m_pRecord->m_auSlotNumbers[iOther]);
    }
    m_pRecord->m_auSlotNumbers[iSlot] = static_cast<uint8_t>(uHighest + 1);
}

uint32_t QorProfile::MakeProfileNumber(int64_t iTime)
{
    const auto uLow = static_cast<uint32_t>(static_cast<uint64_t>(iTime));
    const auto uHigh = static_cast<uint32_t>(static_cast<uint64_t>(iTime) >> 32);
    // Unsigned arithmetic wraps at 32 bits, which is defined behaviour and part of the result. A
    // time of 0 gives 36931.
    const uint32_t uValue = uHigh + uLow * 2083801278u + 36931u;
    const auto iValue = static_cast<int32_t>(uValue);
    // -2^31 has no positive counterpart in 32 bits: the number stays non-negative
    if (iValue == INT32_MIN)
        return static_cast<uint32_t>(INT32_MAX);
    // Negative values are negated in unsigned arithmetic. A time of 2 gives 4167639487, which
    // reads as -127327809 when signed, so 127327809 is returned.
    return iValue < 0 ? 0u - uValue : uValue;
}

bool QorProfile::KeepBestRun(int iRally, int iSpecial, const BestRun& run)
{
    // A total time of 0 or less does not count as a finished run. Without this test it would beat
    // any real time and could not be replaced.
    if (run.iTotalTime <= 0)
        return false;
    const auto key = std::make_pair(iRally, iSpecial);
    const auto it = m_bestRuns.find(key);
    // An equal time does not replace the stored run, so the earlier one stands. The result tells
    // the caller whether the run was taken.
    if (it != m_bestRuns.end() && it->second.iTotalTime <= run.iTotalTime)
        return false;
    // The runs are kept in the profile and not in the save record: GetGameData does not write
    // them, and neither ResetGameData nor a load clears them.
    m_bestRuns[key] = run;
    return true;
}

const QorProfile::BestRun* QorProfile::GetBestRun(int iRally, int iSpecial) const
{
    const auto it = m_bestRuns.find(std::make_pair(iRally, iSpecial));
    // Null means that no run is kept for this special. The pointer leads to the stored entry
    // itself, so a later KeepBestRun with a better time for the same special changes what it
    // shows.
    return it != m_bestRuns.end() ? &it->second : nullptr;
}
