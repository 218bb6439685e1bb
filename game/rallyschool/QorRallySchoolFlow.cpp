// The school's flow: engine hooks, the lessons menu, a lesson's demonstration, attempt and
// results, and the buttons that lead from one to the next.
#include "game/rallyschool/QorRallySchool.h"

#include <cmath>
#include <string>

#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/framework/QorChecklistSubmenu.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorReplayManager.h"
#include "game/rallyschool/QorHeadQuarters.h"
#include "game/replay/QorReplayableInterface.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "game/rallyschool/QorRallySchoolPauseMenu.h"
#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "game/sound/QorVoiceOver.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/engine/QMUUtils.h"
#include "platform/files/VirtualPath.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/HeightmapComponent.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"

namespace {

// "0:21.300" for the player's log.
std::string ClockText(float fSeconds)
{
    // The seconds are cut to whole milliseconds first, so minutes, seconds and the rest come from
    // one integer and cannot disagree. 83.5 s gives 83500: 83500 / 60000 = 1, 83500 / 1000 % 60 =
    // 23 and 83500 % 1000 = 500, printed as "1:23.500".
    const int iMs = static_cast<int>(fSeconds * 1000.f);
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%d:%02d.%03d", iMs / 60000, iMs / 1000 % 60, iMs % 1000);
    return acText;
}

// Each char becomes one UTF-16 unit with no decoding, which is exact for ASCII such as the counts
// and clock times built in this flow.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

Brenmor::Game::MessageBoxManager* Boxes() { return Brenmor::Game::MessageBoxManager::GetInstance(); }

Brenmor::Game::GameContext* Context() { return Brenmor::Game::GameContext::s_pInstance; }

} // namespace

// ---- Engine hooks ----

int QorRallySchool::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    // A non-zero status from the base class, the HUD or the headquarters ends the initialisation
    // and is handed to the caller unchanged.
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    // The HUD is created around the lessons menu, so without that menu it is left uncreated and
    // the initialisation still goes on.
    if (m_pHud && m_pLessonsMenu)
        if (const int iStatus = m_pHud->Create(*m_pLessonsMenu))
            return iStatus;
    CollectCarControllers();
    if (m_pHeadQuarters)
        if (const int iStatus = m_pHeadQuarters->Create(QorNavigationMenu::GetNavigationFlash()))
            return iStatus;
    // The pause menu holds references to this object and to the HUD, so it is made only when there
    // is a HUD. If its creation fails, the object stays but is not registered, and
    // UpdatePauseAvailability then leaves the pause state alone, because the registered menu is
    // not this one.
    if (m_pHud) {
        m_pPauseMenu = std::make_unique<QorRallySchoolPauseMenu>(*this, *m_pHud);
        if (m_pPauseMenu->Create(nullptr, nullptr) == 0)
            QMUGuiManager::GetInstance()->SetPauseMenu(m_pPauseMenu.get());
    }
    return 0;
}

// Rebuilds the map from nothing, so it can run again whenever more actors exist; PostObjectInit
// and Start both call it. Names are the keys: of two cars with the same name, the one later in the
// factory's order stays. The map holds plain pointers to controllers that belong to their actors.
void QorRallySchool::CollectCarControllers()
{
    // every car of the level, by name
    m_carControllers.clear();
    if (Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance())
        for (size_t i = 0; i < pFactory->GetActorCount(); ++i)
            if (QorHumanController* pController =
                    Brenmor::GameServices::GetComponent<QorHumanController>(pFactory->GetActorAt(i)))
                m_carControllers[pFactory->GetActorAt(i)->GetName()] = pController;
}

// Prepares the school for its first managed frame. What to show is not decided here: that is left
// to the kDeciding state, which ManageFlow looks at once the manage callback is running.
int QorRallySchool::Start(Brenmor::Game::GameContext& context)
{
    // the level's actors after the school's are made by now: its cars among them
    CollectCarControllers();
    // The camera is looked up while the pointer is still null, so a repeated start neither
    // searches for it nor preloads the terrain again. Each heightmap is asked to load around the
    // camera's position, since that is where the first view is taken from.
    if (!m_pIntroCamera) {
        Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
        m_pIntroCamera = pFactory ? pFactory->GetActorByName(Brenmor::StringId(kIntroCamera)) : nullptr;
        if (m_pIntroCamera && pFactory)
            for (size_t i = 0; i < pFactory->GetActorCount(); ++i)
                if (auto* pHeightmap = Brenmor::GameServices::GetComponent<Brenmor::GameServices::HeightmapComponent>(
                        pFactory->GetActorAt(i)))
                    pHeightmap->PreloadFromPos(m_pIntroCamera->GetPos());
    }
    if (Brenmor::Graphics::FlashRenderer* pChrono = m_pHud ? m_pHud->GetChrono() : nullptr) {
        pChrono->Stop();
        pChrono->FillSublabel("TXT_Time", 175); // "GAMEHUD_TIME"
    }
    // With the editor present there are three ways on. Outside edit mode nothing is set up. In
    // edit mode without m_bLessonsInEditor the lessons are built, started and given their
    // demonstration setup, but no manage callback is registered, so the flow does not run. In edit
    // mode with the flag set, the start goes on as in the game.
    if (context.IsEditorPresent()) {
        if (!context.IsEditMode())
            return 0;
        if (!m_bLessonsInEditor) {
            InitLessons();
            for (QorSchoolLesson* pLesson : m_lessons) {
                if (!pLesson)
                    continue;
                if (const int iStatus = pLesson->GetOwner()->Start(context))
                    return iStatus;
                pLesson->PrepareDemonstration();
            }
            return 0;
        }
    }
    // No lesson is running yet, so the cars are taken from the driver before the first frame is
    // managed.
    DisableCurrentCarControl();
    RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    InitLessons();
    // Outside a career the introduction box is shown once per profile: the mark is set in the
    // record as soon as the box is asked for, without waiting for it to be closed.
    if (!IsCareerRun()) {
        QorProfile* pProfile = QorProfile::Get();
        if (pProfile && !pProfile->GetRecord().m_uSchoolPromptShown) {
            Boxes()->PopMessageBox(Brenmor::StringId("RallySchoolFirstTuto"));
            pProfile->GetRecord().m_uSchoolPromptShown = 1;
        }
    } else if (g_pQorCareerManager && g_pQorCareerManager->GetCareerState() > QorCareerState::ChooseContract) {
        // Past the contract choice the headquarters has a car to show, so its preview is marked
        // for a refresh. UpdateTillReady later copies the headquarters' flag back into this one,
        // which makes the headquarters' copy the one that counts.
        m_bPreviewRefreshPending = true;
        if (m_pHeadQuarters)
            m_pHeadQuarters->m_bPreviewRefreshPending = true;
    }
    return 0;
}

// Reports full progress and readiness unless the headquarters changes them: both values are filled
// in first because the headquarters receives them by reference and may lower them. Without a
// headquarters the school is ready at once and no preview refresh stays pending.
int QorRallySchool::UpdateTillReady(Brenmor::Game::GameContext&, float& fProgress, bool& bReady)
{
    fProgress = 1.f;
    bReady = true;
    if (m_pHeadQuarters)
        m_pHeadQuarters->UpdateTillReady(fProgress, bReady);
    m_bPreviewRefreshPending = m_pHeadQuarters && m_pHeadQuarters->m_bPreviewRefreshPending;
    return 0;
}

int QorRallySchool::Manage(Brenmor::Game::GameContext& context)
{
    // The progress panel follows the lessons menu: it slides in while that menu is on top and out
    // when anything else is, including a box opened over it. The visibility test keeps a panel
    // that is already gone from being told to stop each frame.
    if (Brenmor::Graphics::FlashRenderer* pProgress = m_pHud ? m_pHud->GetProgressPanel() : nullptr) {
        QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        if (pGui && m_pLessonsMenu && pGui->GetTopMenu() == static_cast<QMUMenuBase*>(m_pLessonsMenu.get()))
            pProgress->SmoothGoto("idle_end");
        else if (pProgress->IsVisible())
            pProgress->SmoothStop("idle_start");
    }
    // The inputs are read only in the two states that use them; in the others ManageFlow receives
    // the default values.
    DriverInputs live;
    if (m_iFlowState == kReady || m_iFlowState == kRunning)
        live = ReadLiveInputs();
    // The pause menu is updated after the flow, so a lesson that starts or is left in this frame
    // opens or blocks it in the same frame.
    ManageFlow(context.GetTime(), live);
    UpdatePauseAvailability();
    if (m_pHeadQuarters)
        m_pHeadQuarters->Manage();
    return 0;
}

// True for the states in which a lesson is on screen, results included. kDeciding and kMenu are
// left out, and so the pause menu is blocked there.
bool QorRallySchool::IsLessonShown(int iFlowState)
{
    return iFlowState == kDemonstration || iFlowState == kReady || iFlowState == kRunning || iFlowState == kResults;
}

void QorRallySchool::UpdatePauseAvailability()
{
    // The lesson's pause menu belongs to a lesson: over the school's menus and prompts (the
    // headquarters, the lessons menu) its lesson items would restart or skip a lesson that
    // is not there.
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    // The block is touched only while the school's own pause menu is the registered one, so that
    // another menu's availability is not overruled from here.
    if (!pGui || !m_pPauseMenu || pGui->GetPauseMenu() != static_cast<QMUMenuBase*>(m_pPauseMenu.get()))
        return;
    m_bPauseBlocked = !IsLessonShown(m_iFlowState);
    pGui->SetBlockInGameMenu(m_bPauseBlocked);
}

// One step of the state machine per frame. A lesson goes kReady, kRunning, kResults, with
// kDemonstration ahead of kReady when the player asks for it. The changes made here are kReady to
// kRunning on the accelerator and kRunning to kResults through EndLesson; the others come from the
// menus and buttons that call StartLesson, OpenLessonsMenu and CloseLessonHud.
void QorRallySchool::ManageFlow(float fDeltaTime, const DriverInputs& live)
{
    switch (m_iFlowState) {
    case kDeciding:
        if (IsCareerRun()) {
            const int eState = g_pQorCareerManager ? g_pQorCareerManager->GetCareerState() : 0;
            if (!m_pHeadQuarters)
                break;
            // The career's state picks the headquarters screen. A state not listed changes
            // nothing, and because the flow state stays kDeciding the question is asked again next
            // frame, which lets the career settle first.
            switch (eState) {
            case QorCareerState::FirstLesson:
                ActivateIntroCamera();
                SetProfileGameMode();
                m_pHeadQuarters->PromptFirstCareerLesson();
                break;
            case QorCareerState::InitDifficulty:
                ActivateIntroCamera();
                m_pHeadQuarters->ChooseDrivingStyle();
                break;
            case QorCareerState::ChooseContract:
            case QorCareerState::SeasonPodium:
                m_pHeadQuarters->OpenContractChoice();
                break;
            case QorCareerState::HeadQuarters:
            case QorCareerState::Podium:
                m_pHeadQuarters->OpenHeadQuarters();
                break;
            default:
                break; // looked at again next frame
            }
        } else {
            SetProfileGameMode();
            // Opening the menu sets kMenu, so this branch is not taken again on the next frame.
            OpenLessonsMenu(false);
        }
        if (m_pHud)
            m_pHud->UpdateControllerDiagram(0.f, 0.f, 0.f, 0.f);
        break;
    case kMenu:
        break;
    case kDemonstration: {
        QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        // When the recording runs out the state stays kDemonstration: the last picture and the
        // chrono hold, and the skip and restart buttons remain the way on.
        if (pReplay && pReplay->IsReplayEnded()) {
            QorHUD::ResetPaceNotes();
            break;
        }
        ShowChronoTime(pReplay ? static_cast<int>(pReplay->GetReplayTime()) : 0);
        PlayLessonHud("replay");
        const DriverInputs replayed = ReadReplayedInputs();
        if (m_pHud)
            m_pHud->UpdateControllerDiagram(replayed.fAccelerate, replayed.fBrake, replayed.fHandbrake,
                                            replayed.fSteering);
        break;
    }
    case kReady:
        // The attempt waits here for as long as the accelerator is up. The chrono is held at zero
        // and the objectives are refreshed with the unstarted clock, so time spent looking around
        // costs the player nothing.
        if (!live.bAccelerator) {
            PlayLessonHud("idle");
            if (m_pHud) {
                m_pHud->UpdateControllerDiagram(live.fAccelerate, live.fBrake, live.fHandbrake, live.fSteering);
                if (const QorSchoolLesson* pLesson = GetCurrentLesson())
                    m_pHud->UpdateObjectives(*pLesson, m_fLessonClock);
            }
            ShowChronoTime(0);
            break;
        }
        // the accelerator starts the clock in this very frame
        m_iFlowState = kRunning;
        if (const SchoolLessonData* pData = GetCurrentLessonData())
            QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: lesson %s, clock started", pData->m_sName.c_str());
        // Recording begins together with the clock, so the wait at the start line is not part of
        // the recorded attempt. Without a path set by RecordNextAttempt this call does nothing.
        StartAttemptRecording();
        [[fallthrough]];
    case kRunning: {
        // The time is shown before this frame is added, so the first running frame reads 0. The
        // clock is kept in seconds and the chrono takes milliseconds: 21.5 s is passed as 21500.
        ShowChronoTime(static_cast<int>(m_fLessonClock * 1000.f));
        QorSchoolLesson* pLesson = GetCurrentLesson();
        if (GetCurrentLessonCar()) {
            PlayLessonHud("idle");
            if (m_pHud) {
                m_pHud->UpdateControllerDiagram(live.fAccelerate, live.fBrake, live.fHandbrake, live.fSteering);
                if (pLesson)
                    m_pHud->UpdateObjectives(*pLesson, m_fLessonClock);
            }
        }
        // The frame is added before the finish is tested, so the time that EndLesson judges and
        // shows includes the frame in which the lesson ended.
        m_fLessonClock += fDeltaTime;
        if (pLesson && pLesson->IsFinished())
            EndLesson();
        break;
    }
    default:
        if (m_pHud)
            m_pHud->UpdateControllerDiagram(0.f, 0.f, 0.f, 0.f);
        break;
    }
}

// Collects what the current lesson's car is being given. The accelerator flag comes from the
// vehicle and the four analogue values from the controller, each looked up separately, so a car
// lacking one component still reports the other. Without a car the default values are returned.
QorRallySchool::DriverInputs QorRallySchool::ReadLiveInputs() const
{
    DriverInputs inputs;
    Brenmor::GameServices::Actor* pCar = GetCurrentLessonCar();
    if (!pCar)
        return inputs;
    if (const QorVehicle* pVehicle = Brenmor::GameServices::GetComponent<QorVehicle>(pCar))
        inputs.bAccelerator = pVehicle->IsAcceleratorPressed();
    if (const QorHumanController* pController = Brenmor::GameServices::GetComponent<QorHumanController>(pCar)) {
        const auto values = pController->GetCurrentInputs();
        inputs.fAccelerate = values[QorHumanControllerReplayable::ACCELERATE];
        inputs.fBrake = values[QorHumanControllerReplayable::BRAKE];
        inputs.fHandbrake = values[QorHumanControllerReplayable::HANDBRAKE];
        inputs.fSteering = values[QorHumanControllerReplayable::STEERING];
    }
    return inputs;
}

QorRallySchool::DriverInputs QorRallySchool::ReadReplayedInputs() const
{
    // during a replay the controller hands back what the recording gives the car
    DriverInputs inputs = ReadLiveInputs();
    // The flag is what starts the clock in kReady, so a recorded press must not pass for the
    // player's own.
    inputs.bAccelerator = false;
    return inputs;
}

// Writes a time in milliseconds into the chrono panel; without a HUD or chrono it does nothing, so
// callers need not test for them.
void QorRallySchool::ShowChronoTime(int iTimeMs)
{
    Brenmor::Graphics::FlashRenderer* pChrono = m_pHud ? m_pHud->GetChrono() : nullptr;
    if (!pChrono)
        return;
    const std::string sText = QMUUtils::FormatTimeMs(iTimeMs);
    const std::u16string sWide = Widen(sText);
    pChrono->FillSublabel("TXT_Chrono", sWide.c_str());
}

void QorRallySchool::PlayLessonHud(const char* pLabel)
{
    if (Brenmor::Graphics::FlashRenderer* pHud = m_pHud ? m_pHud->GetLessonHud() : nullptr)
        pHud->AutoPlay(pLabel);
}

void QorRallySchool::PlayChronoIdle()
{
    if (Brenmor::Graphics::FlashRenderer* pChrono = m_pHud ? m_pHud->GetChrono() : nullptr)
        pChrono->AutoPlay("idle");
}

// ---- The lessons menu ----

void QorRallySchool::OpenLessonsMenu(bool bPending)
{
    // Remembers how the player came here. BindResultButtons and ContinueAfterLesson read it later:
    // a player who is browsing is led back to the menu, while one sent through the pending lessons
    // is led to the next one or to the motor home.
    m_bBrowsing = !bPending;
    // the headquarters' car stays in the headquarters
    if (QorMenuCarPreview* pPreview = m_pHeadQuarters ? m_pHeadQuarters->GetCarPreview() : nullptr) {
        pPreview->m_bAutomaticVisibility = false;
        pPreview->m_bVisible = false;
    }
    // Closing the lesson pops its buttons, drops an unfinished recording, stops the cars and sets
    // kMenu. It comes before the search for a pending lesson, so the next one begins from a
    // cleared state.
    CloseLessonHud();
    if (Brenmor::Graphics::FlashRenderer* pChrono = m_pHud ? m_pHud->GetChrono() : nullptr)
        pChrono->Stop();
    if (bPending) {
        const uint32_t uPending = PendingLessons();
        // Takes the lowest pending lesson that exists and starts it without opening the menu. Bit
        // i stands for lesson i: with a mask of binary 1010, lesson 1 is chosen and lesson 3 waits
        // for the next call. The bound of 32 keeps the shift within the mask's width.
        for (int i = 0; i < GetLessonCount() && i < 32; ++i) {
            if (!(uPending >> i & 1u) || !GetLesson(i))
                continue;
            // The choice goes through a timed event with no delay instead of a direct call, as
            // this method can itself be running from a results button whose handler has just been
            // popped.
            QMUScriptEventManager::AddTimedEvent(
                0.f, QorMakeGuardedCallback(m_pLife, &QorRallySchool::OnLessonChosen, this, i));
            SetProfileGameMode();
            return;
        }
    }
    ShowLessonsMenu();
}

// Opens the menu and refreshes the progress panel from the profile. The counts are worked out anew
// on each opening, so a lesson passed a moment ago is included without any notice having to be
// sent.
void QorRallySchool::ShowLessonsMenu()
{
    QorVoiceOver::Stop(QorVoiceOver::s_pInstance);
    QorVoiceOver::Play(QorVoiceOver::s_pInstance, 2);
    ReleaseIntroCamera();
    m_iFlowState = kMenu;
    DisableCurrentCarControl();
    if (m_pLessonsMenu)
        QMUGuiManager::GetInstance()->OpenMenu(static_cast<QMUMenuBase*>(m_pLessonsMenu.get()));

    const uint32_t uCompleted = GetCompletedMask();
    int iTotalPassed = 0;
    int k = 0;
    Brenmor::Graphics::FlashRenderer* pPanel = m_pHud ? m_pHud->GetProgressPanel() : nullptr;
    for (const auto& entry : m_categories) {
        // The panel's slots are named from Lesson_1 upwards in the order the categories are
        // walked, so k rises even when there is no panel to fill.
        ++k;
        int iPassed = 0;
        for (const SchoolLessonData* pData : entry.second.lessons) {
            // A category holds lesson data, while the completed mask goes by the lesson's index in
            // the factory, so the index is looked up first. A lesson that is not found, or whose
            // index is 32 or more, has no bit and does not count as passed.
            const int i = m_pLessonFactory->IndexOfElement(pData);
            if (i >= 0 && i < 32 && (uCompleted >> i & 1u))
                ++iPassed;
        }
        iTotalPassed += iPassed;
        if (!pPanel)
            continue;
        const std::string sPrefix = "Lesson_" + std::to_string(k);
        // A category is ticked when every one of its lessons is passed: 3 of 4 shows "idle" and
        // "change", 4 of 4 shows "checked" and "done". An empty category compares 0 with 0 and is
        // ticked as well.
        const bool bAll = iPassed == static_cast<int>(entry.second.lessons.size());
        // The category's key doubles as the id of its title text.
        pPanel->FillSublabel((sPrefix + ".TXT_Lesson").c_str(), entry.first);
        pPanel->FillSublabel((sPrefix + ".Count.TXT_Count_Obj").c_str(),
                             Widen(std::to_string(entry.second.lessons.size())).c_str());
        pPanel->FillSublabel((sPrefix + ".Count.TXT_Count_Current").c_str(), Widen(std::to_string(iPassed)).c_str());
        pPanel->SubAutoplay((sPrefix + ".Coche").c_str(), bAll ? "checked" : "idle");
        pPanel->SubAutoplay((sPrefix + ".Count").c_str(), bAll ? "done" : "change");
    }
    if (pPanel) {
        pPanel->FillSublabel("Reminder.TXT_Progress_Num", Widen(std::to_string(iTotalPassed)).c_str());
        pPanel->FillSublabel("Reminder.TXT_Progress_Count", Widen(std::to_string(m_lessons.size())).c_str());
    }
    SetProfileGameMode();
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: lessons menu, %d of %d lessons passed", iTotalPassed,
            GetLessonCount());
}

void QorRallySchool::OpenCategory(int iCategory)
{
    if (QorChecklistSubmenu* pList = GetCategorySubmenu(iCategory))
        if (m_pLessonsMenu)
            m_pLessonsMenu->PlayOpenAnimation(pList);
}

// Tells the HUD which lesson the closed list was standing on. The line is used as an index into
// the category's lessons, so both must be in the same order; a line outside the list is passed on
// as no lesson.
void QorRallySchool::OnCategoryClosed(int iCategory)
{
    auto it = m_categories.find(iCategory);
    if (it == m_categories.end() || !m_pHud)
        return;
    const int iLine = it->second.pSubmenu->GetSelectedIndex();
    const auto& lessons = it->second.lessons;
    m_pHud->OnCategorySubmenuClosed(iLine >= 0 && iLine < static_cast<int>(lessons.size())
                                        ? lessons[static_cast<size_t>(iLine)]
                                        : nullptr);
}

void QorRallySchool::StopLessonInfoPanel()
{
    if (Brenmor::Graphics::FlashRenderer* pPanel = m_pHud ? m_pHud->GetLessonInfoPanel() : nullptr)
        pPanel->Stop();
}

// ---- A lesson ----

void QorRallySchool::OnLessonChosen(int iLesson)
{
    // The unlocked index is inclusive: with an index of 3, lessons 0 to 3 open and lesson 4 gets
    // the locked box. The test comes before m_iCurrentLesson is changed, so a refused choice
    // leaves the current lesson as it was.
    const SchoolLessonData* pData = GetLessonData(iLesson);
    if (!pData || iLesson > GetUnlockedIndex() || !GetLesson(iLesson)) {
        Boxes()->PopMessageBox(Brenmor::StringId("LessonLocked"));
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: lesson %d is locked", iLesson);
        return;
    }
    // Set before anything else, because PrepareLessonActors and both answers of the box work on
    // the current lesson and are not given an index.
    m_iCurrentLesson = iLesson;
    QorSchoolLesson* pLesson = GetLesson(iLesson);
    if (pLesson->HasDemonstration()) {
        // The car and the lesson are put in place before the question, so the box opens over the
        // lesson's scene. StartLesson prepares them again once the player has answered.
        PrepareLessonActors();
        Boxes()->PopMessageBox(
            1, Brenmor::StringId("LessonStart"), 0,
            QorMakeGuardedCallback(m_pLife, &QorRallySchool::StartCurrentWithDemonstration, this),
            QorMakeGuardedCallback(m_pLife, &QorRallySchool::StartCurrentWithoutDemonstration, this));
    } else {
        StartLesson(iLesson, false);
    }
    // The spoken introductions come last because StartLesson begins by stopping the voice; played
    // earlier, the line would be cut off when a lesson starts without the box.
    if (iLesson == 0)
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 11);
    else if (iLesson == 1)
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 12);
}

// Lets go of the camera's target first, so the camera does not follow a car that is being stopped.
// The first car that reports a failure ends the loop and its status is returned, leaving the cars
// after it untouched; without a game context no car is stopped and the result is 0.
int QorRallySchool::StopAllCars()
{
    Brenmor::Game::GameContext* pContext = Context();
    if (Va2CameraModeMgr::s_pInstance)
        Va2CameraModeMgr::s_pInstance->SetTarget(nullptr);
    if (!pContext)
        return 0;
    for (const auto& entry : m_carControllers)
        if (entry.second)
            if (const int iStatus = entry.second->GetOwner()->Stop(*pContext))
                return iStatus;
    return 0;
}

// Brings the level to the start of the current lesson: all cars and lessons stopped, then this
// lesson and its car started, the recording emptied, wear switched off, the camera put on the car
// and the car put on its start point. It relies on m_iCurrentLesson being set already.
void QorRallySchool::PrepareLessonActors()
{
    if (StopAllCars() != 0)
        return;
    StopLessonInfoPanel();
    // The lesson takes the screen: every menu goes, not only the top one (the headquarters
    // under the lessons menu, a pause menu under the menu it opened), so that none stays on
    // the stack through the lesson and the pause button can open the lesson's pause menu.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->CloseAllMenus();
    ReleaseIntroCamera();
    Brenmor::Game::GameContext* pContext = Context();
    QorSchoolLesson* pLesson = GetCurrentLesson();
    Brenmor::GameServices::Actor* pCar = GetCurrentLessonCar();
    if (pContext) {
        // Every lesson is stopped before the chosen one is started, so no other lesson stays
        // active beside it. The chosen one is stopped too, which makes a retry a fresh start.
        for (QorSchoolLesson* pOther : m_lessons)
            if (pOther && pOther->GetOwner()->Stop(*pContext) != 0)
                return;
        if (pLesson && pLesson->GetOwner()->Start(*pContext) != 0)
            return;
        if (pCar) {
            pCar->SetStatic(false);
            if (pCar->Start(*pContext) != 0)
                return;
        }
    }
    // The previous recording is dropped and its memory made ready here, ahead of both uses:
    // StartLesson may load a demonstration into the manager, and StartAttemptRecording may record
    // a new attempt.
    if (QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance) {
        pReplay->ClearRecording();
        pReplay->AllocateRecordingMemory();
    }
    // a lesson is about driving, not about the car's state: nothing wears or breaks
    if (QorWearAndTearManager* pWear = pCar ? Brenmor::GameServices::GetComponent<QorWearAndTearManager>(pCar) : nullptr) {
        pWear->m_bApplyDamages = false;
        pWear->m_bApplyWat = false;
        // The two flags are set first and then pushed, so the push carries both.
        pWear->PushApplySettings();
    }
    QorVehicle* pVehicle = pCar ? Brenmor::GameServices::GetComponent<QorVehicle>(pCar) : nullptr;
    if (pVehicle && Va2CameraModeMgr::s_pInstance)
        Va2CameraModeMgr::s_pInstance->SetTarget(pVehicle);
    // The car is moved last, after it has been started. The start point is a child of the lesson's
    // actor; without one the car stays where its start left it.
    if (pLesson && pCar)
        if (Brenmor::GameServices::Actor* pStart = pLesson->GetOwner()->FindChild(Brenmor::StringId("StartPoint")))
            TeleportLessonCar(pStart->GetWorldTransform());
}

void QorRallySchool::TeleportLessonCar(const Brenmor::Math::Matrix34& world)
{
    Brenmor::GameServices::Actor* pCar = GetCurrentLessonCar();
    QorVehicle* pVehicle = pCar ? Brenmor::GameServices::GetComponent<QorVehicle>(pCar) : nullptr;
    if (pVehicle)
        pVehicle->Teleport(world.translation, world.ToQuaternion());
}

// Starts a lesson from whatever state the flow is in: the menu, the question box, a demonstration
// or a retry. The first half is common to both ways, then the flow divides into kDemonstration,
// where the replay drives, and kReady, where the player does.
void QorRallySchool::StartLesson(int iLesson, bool bDemonstration)
{
    QorVoiceOver::Stop(QorVoiceOver::s_pInstance);
    const SchoolLessonData* pData = GetLessonData(iLesson);
    QorSchoolLesson* pLesson = GetLesson(iLesson);
    if (!pData || !pLesson)
        return;
    // the buttons of a demonstration or of results left through the pause menu go with them
    if (Brenmor::Input::InputHandler::IsHandlerExistInList(&m_InputHandler))
        Brenmor::Input::InputHandler::PopCurrentHandler(&m_InputHandler);
    // The recording is closed before PrepareLessonActors, which clears the replay manager's
    // recording. A path that is armed but not yet recording is kept, so it still applies to this
    // attempt.
    FinishAttemptRecording(false); // a restarted attempt is no demonstration
    m_iCurrentLesson = iLesson;
    PrepareLessonActors();
    m_fLessonClock = 0.f;
    // A request for a demonstration the lesson does not have turns into a plain attempt.
    bDemonstration = bDemonstration && pLesson->HasDemonstration();
    // the lesson panel names the lesson started, with or without a demonstration (a lesson
    // that has none would keep the texts of the last one demonstrated)
    if (m_pHud)
        m_pHud->SetDemonstrationTexts(pData->m_iTitle, pData->m_iDescription);
    if (bDemonstration) {
        // the replay shows the recorded HUD of the demonstration, not the live one
        if (QorHUD* pHud = QorHUD::GetInstance(); pHud && pHud->m_replayElement.Stop() != 0)
            return;
        QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        auto pFile = pLesson->GetReplayFile();
        if (!pReplay || !pFile)
            return;
        // The file is rewound so that a demonstration played again is read from its beginning.
        pFile->Seek(0);
        if (pReplay->Serialize(pFile, true) != 0)
            return;
        pLesson->BuildReferencePath();
    }
    if (m_pHud)
        m_pHud->BuildObjectives(*pLesson);
    Brenmor::GameServices::Actor* pCar = GetCurrentLessonCar();
    if (bDemonstration) {
        pLesson->PrepareDemonstration();
        m_iFlowState = kDemonstration;
        PlayChronoIdle();
        DisableCurrentCarControl();
        if (QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance)
            pReplay->StartReplay();
        // The handler is shared with the results' buttons, so old bindings are cleared before the
        // two for skipping and restarting are added. The legend is built from the handler and
        // therefore comes after the bindings; the push, which makes them active, comes last.
        m_InputHandler.ClearBindings();
        m_InputHandler.BindValidate(QorMakeMemberCallback(this, &QorRallySchool::SkipDemonstration),
                                    Widen(Brenmor::Core::LocaleManager::GetInstance()->GetString(2829)));
        m_InputHandler.BindSecondary(QorMakeMemberCallback(this, &QorRallySchool::RestartDemonstration),
                                     Widen(Brenmor::Core::LocaleManager::GetInstance()->GetString(2830)));
        if (m_pHud)
            m_pHud->ShowDemonstrationLegend(m_InputHandler);
        Brenmor::Input::InputHandler::PushCurrentHandler(&m_InputHandler);
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: lesson %s, demonstration playing", pData->m_sName.c_str());
    } else {
        if (m_pHud)
            m_pHud->RemoveDemonstrationLegend();
        // The lesson is reset before the state turns to kReady, so the objectives drawn while
        // waiting belong to the new attempt. The clock does not run yet: ManageFlow starts it on
        // the accelerator.
        pLesson->ResetForAttempt();
        m_iFlowState = kReady;
        StartAttemptWithoutDemonstration(pCar);
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: lesson %s started, waiting for the accelerator",
                pData->m_sName.c_str());
    }
    // both ways the lesson is seen from behind the car
    if (QorGameCameraViews* pViews = pCar ? Brenmor::GameServices::GetComponent<QorGameCameraViews>(pCar) : nullptr)
        pViews->SelectViewById(QorGameCameraViewId::Follow);
    if (QorVehicle* pVehicle = pCar ? Brenmor::GameServices::GetComponent<QorVehicle>(pCar) : nullptr)
        pVehicle->SetCameraView(QorGameCameraViewId::Follow);
    QorHUD::ShowCarSchematic(QorHUD::GetInstance(), false);
}

// Gives the car back to the driver, undoing what DisableCurrentCarControl and EndLesson took away:
// the controller is enabled and the input handler is told that racing starts.
void QorRallySchool::StartAttemptWithoutDemonstration(Brenmor::GameServices::Actor* pCar)
{
    if (QorHumanController* pController = pCar ? Brenmor::GameServices::GetComponent<QorHumanController>(pCar) : nullptr)
        pController->SetControlEnabled(true);
    if (QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance)
        pHandler->OnRacingStart(); // the car lock and the stop filter let go, as at a race start
}

// The replay is stopped first, since StartLesson goes on to clear the recording that is being
// played. The handler is popped here, and StartLesson finds it gone and does not pop it a second
// time.
void QorRallySchool::SkipDemonstration()
{
    if (QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance)
        pReplay->StopReplay();
    if (m_pHud)
        m_pHud->RemoveDemonstrationLegend();
    if (Brenmor::Graphics::FlashRenderer* pHud = m_pHud ? m_pHud->GetLessonHud() : nullptr)
        pHud->Stop();
    Brenmor::Input::InputHandler::PopCurrentHandler(&m_InputHandler);
    StartLesson(m_iCurrentLesson, false);
}

// Unlike a skip, this leaves the legend and the lesson HUD up, because the same demonstration
// follows and StartLesson fills them again.
void QorRallySchool::RestartDemonstration()
{
    if (QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance)
        pReplay->StopReplay();
    Brenmor::Input::InputHandler::PopCurrentHandler(&m_InputHandler);
    StartLesson(m_iCurrentLesson, true);
}

// Closes an attempt: the car is stopped, the attempt is judged, the results and their buttons are
// shown, and a pass is written to the profile. A failed attempt reaches the results too, but
// changes neither the completed lessons nor the unlocked ones.
void QorRallySchool::EndLesson()
{
    const SchoolLessonData* pData = GetCurrentLessonData();
    QorSchoolLesson* pLesson = GetCurrentLesson();
    if (!pData || !pLesson)
        return;
    m_iFlowState = kResults;
    DisableCurrentCarControl();
    if (QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance)
        pHandler->StopPlayerCar();
    // The recording is saved before the judgement, so a failed attempt that was asked for is
    // written as well.
    FinishAttemptRecording(true);
    // the pending lessons before this one is recorded decide the results' buttons
    const uint32_t uPendingBefore = IsCareerRun() ? PendingLessons() : 0u;
    const bool bPassed = JudgeAttempt(CollectAttemptFacts(*pLesson, m_fLessonClock));
    if (m_pHud)
        m_pHud->ShowResults(*pLesson, m_fLessonClock);
    // The results are shown before this call, which puts its labels on them.
    BindResultButtons(bPassed, uPendingBefore);
    const int iScore = ComputeLessonScore();
    if (bPassed) {
        if (QorChecklistSubmenu* pList = GetCategorySubmenu(pData->m_iCategory)) {
            // The category's list may order its lessons differently from the factory, so the line
            // to tick comes from the position kept for this lesson, and it is checked against the
            // list's size.
            const int iLine = m_itemPositions[static_cast<size_t>(m_iCurrentLesson)];
            if (iLine >= 0 && iLine < static_cast<int>(pList->m_aLines.size()))
                pList->m_aLines[static_cast<size_t>(iLine)].iState = QorChecklistSubmenu::STATE_CHECKED;
        }
        if (QorProfile* pProfile = QorProfile::Get()) {
            // Lessons have one bit each in a 32-bit field: passing lesson 2 sets the value 4. The
            // test avoids a shift by 32 or more, which C++ leaves undefined.
            if (m_iCurrentLesson < 32)
                pProfile->GetRecord().m_uLessonBits |= 1u << m_iCurrentLesson;
            // The unlocked index is inclusive, so passing lesson n opens lesson n + 1. The bit and
            // the unlock are both in place before the save, which then stores them together.
            UnlockLessonsUpTo(m_iCurrentLesson + 1);
            pProfile->AutoSave(0, true);
        }
    }
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: lesson %s %s in %s, score %d", pData->m_sName.c_str(),
            bPassed ? "passed" : "failed", ClockText(m_fLessonClock).c_str(), iScore);
    PostLessonAnalytics(bPassed);
    // The handler becomes active last, when its bindings are complete and the pass is stored, so a
    // button pressed at once acts on the finished state.
    Brenmor::Input::InputHandler::PushCurrentHandler(&m_InputHandler);
}

// Chooses what the buttons do after an attempt. Retry is bound in every case. The rest depends on
// the case, tested in this order: the first career lesson, a pending career lesson, and otherwise
// a lesson chosen freely.
void QorRallySchool::BindResultButtons(bool bPassed, uint32_t uPendingBefore)
{
    m_InputHandler.ClearBindings();
    m_InputHandler.BindSecondary(QorMakeMemberCallback(this, &QorRallySchool::RetryLesson));
    if (m_pHud)
        m_pHud->SetResultButtonLabel("TXT_Restart", "Secondary", 504); // "RALLYSCHOOL_RESTART"
    const bool bCareer = IsCareerRun();
    const int eState = g_pQorCareerManager ? g_pQorCareerManager->GetCareerState() : 0;
    auto label = [this](const char* pLabel, const char* pButton, int iText) {
        if (m_pHud)
            m_pHud->SetResultButtonLabel(pLabel, pButton, iText);
    };
    if (bCareer && eState == QorCareerState::FirstLesson) {
        if (g_pQorCareerManager)
            if (QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord()) {
                const int iScore = ComputeLessonScore();
                // The career record keeps the score in one byte. It is written after every attempt
                // at this lesson, passed or not, so a retry replaces the earlier score.
                pRecord->m_PlayerInfo.m_uFirstLessonScore = static_cast<uint8_t>(iScore);
                QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorRallySchool::InitRecapHud", "First lesson score : %d",
                           iScore);
            }
        if (m_pHeadQuarters)
            m_InputHandler.BindValidate(
                QorMakeMemberCallback(m_pHeadQuarters.get(), &QorHeadQuarters::ChooseDrivingStyle));
        // Validate leads to the driving style and Cancel has no action here, so its label is given
        // text 0.
        label("TXT_Continue", "Validate", 276); // "CAREER_CONTRACT_CONTRACTS"
        label("TXT_Replay", "Cancel", 0);
        return;
    }
    if (bCareer && uPendingBefore != 0 && !m_bBrowsing) {
        if (!bPassed)
            return; // only the retry: the recommended lesson must be passed
        const uint32_t uThis = m_iCurrentLesson < 32 ? 1u << m_iCurrentLesson : 0u;
        // If other lessons are pending, the player may go on to the next one or leave for the
        // motor home. With pending bits 0110, passing lesson 1 gives uThis = 0010; the masks
        // differ, so there is a next lesson. With pending bits 0010 they are equal, this was the
        // last one, and Validate leads to the motor home.
        if (uPendingBefore != uThis) {
            // The argument true makes the menu call look for the next pending lesson. It asks for
            // the pending mask again when the button is pressed and does not use the one given
            // here.
            m_InputHandler.BindValidate(Brenmor::CallbackPtr(
                new QorMemberCallbackBool<QorRallySchool>(&QorRallySchool::OpenLessonsMenu, this, true)));
            m_InputHandler.BindCancel(QorMakeMemberCallback(this, &QorRallySchool::LeaveToMotorHome));
            label("TXT_Continue", "Validate", 505); // "RALLYSCHOOL_NEXTLESSON"
            label("TXT_Replay", "Cancel", 506);     // "RALLYSCHOOL_RESUMERALLY"
        } else {
            m_InputHandler.BindValidate(QorMakeMemberCallback(this, &QorRallySchool::LeaveToMotorHome));
            label("TXT_Continue", "Validate", 506);
            label("TXT_Replay", "Cancel", 0);
        }
        return;
    }
    // The argument false marks the player as browsing and opens the lessons menu itself.
    m_InputHandler.BindValidate(Brenmor::CallbackPtr(
        new QorMemberCallbackBool<QorRallySchool>(&QorRallySchool::OpenLessonsMenu, this, false)));
    m_InputHandler.BindCancel(QorMakeMemberCallback(this, &QorRallySchool::LeaveToMainMenu));
    label("TXT_Continue", "Validate", 507); // "RALLYSCHOOL_BACKRALLYSCHOOL"
    label("TXT_Replay", "Cancel", 27);      // "GUI_MAIN_MENU"
}

// The common way out of a lesson, used by retry, continue, both leave buttons and the lessons
// menu. It can run when no lesson is open: the handler is popped only if it is in the list, and a
// recording that has already ended is not touched. m_iCurrentLesson is kept, and RetryLesson
// depends on that.
void QorRallySchool::CloseLessonHud()
{
    if (Brenmor::Input::InputHandler::IsHandlerExistInList(&m_InputHandler))
        Brenmor::Input::InputHandler::PopCurrentHandler(&m_InputHandler);
    if (Brenmor::Graphics::FlashRenderer* pHud = m_pHud ? m_pHud->GetLessonHud() : nullptr) {
        pHud->ClearDummy("Results");
        pHud->Stop();
    }
    if (Brenmor::Graphics::FlashRenderer* pChrono = m_pHud ? m_pHud->GetChrono() : nullptr)
        pChrono->Stop();
    m_iFlowState = kMenu;
    FinishAttemptRecording(false); // an attempt left unfinished is no demonstration
    QorSchoolLesson* pLesson = GetCurrentLesson();
    Brenmor::Game::GameContext* pContext = Context();
    // With a current lesson the cars are stopped only after its actor has stopped without error.
    // With none there is nothing to wait for, and the cars are stopped directly.
    if (!pLesson || (pContext && pLesson->GetOwner()->Stop(*pContext) == 0))
        StopAllCars();
}

// A retry goes straight to the attempt, even if the lesson was first entered through its
// demonstration.
void QorRallySchool::RetryLesson()
{
    CloseLessonHud();
    StartLesson(m_iCurrentLesson, false);
}

void QorRallySchool::ContinueAfterLesson()
{
    // the pause menu that asked for it closes first: what comes next opens on a clear screen
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->CloseAllMenus();
    CloseLessonHud();
    const bool bCareer = IsCareerRun();
    // In the career's first lesson the player is led on to the first contract. With recommended
    // lessons still pending, and the player not browsing, the way leads back to the motor home.
    // All other cases end in the lessons menu.
    if (bCareer && g_pQorCareerManager && g_pQorCareerManager->GetCareerState() == QorCareerState::FirstLesson) {
        if (m_pHeadQuarters)
            m_pHeadQuarters->PromptFirstContractNoLesson();
    } else if (bCareer && PendingLessons() != 0 && !m_bBrowsing && g_pQorCareerManager) {
        g_pQorCareerManager->GoToMotorHome();
    } else {
        ShowLessonsMenu();
    }
}

void QorRallySchool::StartCurrentWithDemonstration() { StartLesson(m_iCurrentLesson, true); }

void QorRallySchool::StartCurrentWithoutDemonstration() { StartLesson(m_iCurrentLesson, false); }

// The lesson is closed first, so its buttons, recording and cars are dealt with before the career
// manager changes the scene.
void QorRallySchool::LeaveToMotorHome()
{
    CloseLessonHud();
    if (g_pQorCareerManager)
        g_pQorCareerManager->GoToMotorHome();
}

void QorRallySchool::LeaveToMainMenu()
{
    CloseLessonHud();
    if (Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance)
        pEngine->ReturnMain();
}

// ---- The car and the cameras ----

void QorRallySchool::RespawnLessonCar()
{
    // Puts a strayed car back on the nearest point of the lesson's path. If there is no lesson, no
    // car or no path point, the car stays where it is.
    QorSchoolLesson* pLesson = GetCurrentLesson();
    Brenmor::GameServices::Actor* pCar = GetCurrentLessonCar();
    if (!pLesson || !pCar)
        return;
    Brenmor::Math::Vector3 point, direction;
    if (!pLesson->GetNearestPathPoint(pCar->GetPos(), point, direction))
        return;
    // face along the path, upright: columns Z x d, -d and Z
    direction.z = 0.f;
    if (direction.Length() <= 0.f)
        return;
    direction = direction.Normalized();
    const Brenmor::Math::Vector3 up(0.f, 0.f, 1.f);
    Brenmor::Math::Matrix34 world;
    // The car's nose lies along its negative y axis, hence the minus sign below. For d = (1, 0, 0)
    // the columns are x = (0, 1, 0), y = (-1, 0, 0) and z = (0, 0, 1). They are of unit length, at
    // right angles and right-handed, as the quaternion made from them in TeleportLessonCar
    // requires.
    world.xAxis = up.Cross(direction);
    world.yAxis = -direction;
    world.zAxis = up;
    world.translation = point;
    TeleportLessonCar(world);
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: the car strayed from the lesson's line and was put back on it");
    // The flag is set when the hint is scheduled, not when it appears, so a second respawn during
    // the delay does not queue another box.
    if (!m_bRespawnHintShown) {
        m_bRespawnHintShown = true;
        QMUScriptEventManager::AddTimedEvent(kRespawnHintDelay,
                                             QorMakeGuardedCallback(m_pLife, &QorRallySchool::ShowRespawnHint, this));
    }
}

void QorRallySchool::ShowRespawnHint() { Boxes()->PopMessageBox(Brenmor::StringId("RallySchoolRespawnTuto")); }

// Only the flag changes here. It stays false if Start found no camera actor, so an active intro
// camera implies that there is one.
void QorRallySchool::ActivateIntroCamera() { m_bIntroCameraActive = m_pIntroCamera != nullptr; }

void QorRallySchool::ReleaseIntroCamera() { m_bIntroCameraActive = false; }

// With a current lesson only that lesson's car is locked. The lesson stays current after it is
// closed, so this also holds in the menu that follows it.
void QorRallySchool::DisableCurrentCarControl()
{
    if (GetCurrentLessonData()) {
        Brenmor::GameServices::Actor* pCar = GetCurrentLessonCar();
        if (QorHumanController* pController =
                pCar ? Brenmor::GameServices::GetComponent<QorHumanController>(pCar) : nullptr)
            pController->SetControlEnabled(false);
        return;
    }
    // No lesson under way (the menus, the headquarters): no car of the school is the
    // driver's, and keys still held from a stage must not move one.
    for (const auto& entry : m_carControllers)
        if (entry.second)
            entry.second->SetControlEnabled(false);
}

// ---- Recording a demonstration ----

bool QorRallySchool::RecordNextAttempt(const std::string& sPath)
{
    // Arms the recording of one attempt; nothing is recorded until the accelerator starts the
    // clock. The path lasts until that attempt ends, and a second call before then replaces it.
    // The return value tells whether the path was taken.
    static constexpr const char* kFunction = "QorRallySchool::RecordNextAttempt";
    if (sPath.empty() || !Brenmor::Core::VirtualPath(sPath).IsValid()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction,
                   "Rally school: \"%s\" is no replay file path; nothing is recorded", sPath.c_str());
        return false;
    }
    // A recording has to begin with the clock, so an attempt already under way is refused. One
    // still waiting in kReady is accepted and will be the one recorded.
    if (m_bRecordingAttempt || m_iFlowState == kRunning) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kFunction,
                   "Rally school: an attempt is running; only the next one can be recorded (%s not taken)",
                   sPath.c_str());
        return false;
    }
    m_sRecordPath = sPath;
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: the next attempt is recorded to %s", sPath.c_str());
    return true;
}

void QorRallySchool::StartAttemptRecording()
{
    if (m_sRecordPath.empty() || m_bRecordingAttempt)
        return;
    QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    // The manager must be idle, neither replaying nor recording. If it is not, the request is
    // dropped with its path and is not carried over to a later attempt.
    if (!pReplay || pReplay->GetState() != QorReplayManager::STATE_IDLE) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRallySchool::StartAttemptRecording",
                   "Rally school: the replay manager cannot record now; %s is not recorded", m_sRecordPath.c_str());
        m_sRecordPath.clear();
        return;
    }
    pReplay->StartRecord();
    m_bRecordingAttempt = true;
    // The names of the recorded elements are gathered for the log alone.
    std::string sElements;
    for (const QorReplayManager::ElementEntry& entry : pReplay->GetRecordedList())
        if (entry.bEnabled && entry.pElement)
            sElements += (sElements.empty() ? "" : ", ") + entry.pElement->GetName();
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: recording the attempt (%s)", sElements.c_str());
}

// Ends the recording, and writes it only if bSave is set. Callers may call it at any time, because
// it returns at once when no recording is running; that is why StartLesson and CloseLessonHud call
// it without a test.
void QorRallySchool::FinishAttemptRecording(bool bSave)
{
    if (!m_bRecordingAttempt)
        return;
    // The flag and the path are cleared before anything can fail, so every way out leaves the
    // recorder unarmed. The path is copied first, as the log lines and the save still need it.
    m_bRecordingAttempt = false;
    const std::string sPath = m_sRecordPath;
    m_sRecordPath.clear();
    QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    if (!pReplay)
        return;
    if (pReplay->GetState() == QorReplayManager::STATE_RECORD)
        pReplay->StopRecord();
    if (!bSave) {
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: the attempt was left; %s is not written", sPath.c_str());
        return;
    }
    const float fLengthMs = pReplay->GetRecordedLength();
    // More than ten sample intervals are required: with an interval of 20, a length of 200 is
    // refused and 201 is written. Written as a negated comparison, the test also refuses a length
    // that is not a number.
    if (!(fLengthMs > 10.f * pReplay->GetSampleInterval())) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRallySchool::FinishAttemptRecording",
                   "Rally school: the attempt recorded nothing; %s is not written", sPath.c_str());
        return;
    }
    if (pReplay->SaveReplayFile(sPath) != 0)
        return; // the replay manager logged why
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: attempt of %.1f s recorded to %s",
            static_cast<double>(fLengthMs) / 1000.0, sPath.c_str());
}
