#pragma once
// The rally school: the lessons level's component that runs the lessons, their menus and
// the school's HUD, and hosts the career's headquarters. One at a time.
//
// The school's parts:
//   QorRallySchool.*              the component: construction, lessons, flow, judging
//   QorRallySchoolHud.*           the school's scenes: objectives, results, diagrams
//   QorRallySchoolPauseMenu.*     the pause menu of a lesson
//   QorHeadQuarters.*             the career's headquarters, contract choice and prompts
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/common/QorMemberCallback.h"
#include "platform/core/StringId.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"

class SchoolLessonData;
class QorSchoolLesson;
class QorSchoolAction;
class QorRallySchoolHud;
class QorRallySchoolPauseMenu;
class QorHeadQuarters;
class QorNavigationMenu;
class QorChecklistSubmenu;
class QorHumanController;
template <class T>
class QMUFactory;

namespace Brenmor::GameServices {
class Actor;
}

class QorRallySchool : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorRallySchool, Brenmor::GameServices::Component)

public:
    // Flow states of the mode.
    enum FlowState : int {
        kDeciding = 0,      // what to show is decided next frame
        kMenu = 1,          // a menu or a prompt is up
        kDemonstration = 2, // the lesson's replay plays
        kReady = 3,         // the car waits for the accelerator
        kRunning = 4,       // the attempt runs, the clock counts
        kResults = 5,       // the results are shown
    };
    static constexpr const char* kDefaultCarName = "QOR_CONCEPT_TARMAC_1";
    static constexpr const char* kIntroCamera = "CAM_Intro";
    static constexpr const char* kLuaTable = "QorRallySchool";
    static constexpr float kSecondsPerControlPoint = 0.2f; // s the time limit grows per control point
    static constexpr int kLowestPassingAccuracy = 50;      // %
    static constexpr float kRespawnHintDelay = 0.1f;       // s after the first respawn

    QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRallySchool() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int UpdateTillReady(Brenmor::Game::GameContext& context, float& fProgress, bool& bReady) override;

    // The analytics name of the family of the input device used last: "NONE",
    // "MOUSE/KEYBOARD", "GAMEPAD", "STEERING", or "Unkown" for any other.
    static const char* GetInputDeviceName();
    static const char* GetInputDeviceName(int iFamily);

    // ---- The lessons ----
    // The lessons read from the lesson file; null when it did not load.
    const QMUFactory<SchoolLessonData>* GetLessonFactory() const;
    int GetLessonCount() const;
    // The lesson at an index of the factory's order; null past the lessons.
    const SchoolLessonData* GetLessonData(int iLesson) const;
    // The lesson component bound to a lesson index; null when no actor matched.
    QorSchoolLesson* GetLesson(int iLesson) const;
    QorSchoolLesson* GetCurrentLesson() const;
    const SchoolLessonData* GetCurrentLessonData() const;
    int GetCurrentLessonIndex() const { return m_iCurrentLesson; }
    // The car actor of a lesson car name (an empty name means kDefaultCarName); null when
    // the level holds no such car.
    Brenmor::GameServices::Actor* FindLessonCar(const Brenmor::StringId& carName) const;
    // The current lesson's car; null without a current lesson or car.
    Brenmor::GameServices::Actor* GetCurrentLessonCar() const;
    // Puts the current lesson's car at a world transform (its respawn transform).
    void TeleportLessonCar(const Brenmor::Math::Matrix34& world);
    // Puts the current lesson's car back on the nearest point of the lesson's reference path.
    void RespawnLessonCar();
    // The school's chrono plays "idle".
    void PlayChronoIdle();

    // Binds every lesson to its lesson actor below the school and builds the lessons menu
    // with one checklist per category.
    void InitLessons();
    // Finds every car of the level (an actor with a human controller), by actor name.
    void CollectCarControllers();
    // The lessons menu and the checklist of a category (null for an unknown category).
    QorNavigationMenu* GetLessonsMenu() const { return m_pLessonsMenu.get(); }
    QorChecklistSubmenu* GetCategorySubmenu(int iCategory) const;
    // The checklist state of a lesson's item (QorChecklistSubmenu::State); -1 past the lessons.
    int GetLessonItemState(int iLesson) const;
    QorRallySchoolHud* GetHud() const { return m_pHud.get(); }
    QorHeadQuarters* GetHeadQuarters() const { return m_pHeadQuarters.get(); }
    Brenmor::Input::GenericInputHandler& GetInputHandler() { return m_InputHandler; }

    // ---- The player's progress (profile) ----
    // Bit i: lesson i was passed once. 0 without a profile.
    static uint32_t GetCompletedMask();
    // Lessons above this index are locked (255 opens all). 0 without a profile.
    static int GetUnlockedIndex();

    // ---- Judging ----
    // What an attempt is judged on.
    struct AttemptFacts {
        bool bTimeObjective = false;
        int iControlPoints = 0;     // of the reference path
        float fWorstTime = 0.f;     // s allowed beyond the reference time
        bool bAccuracyObjective = false;
        float fAccuracyRatio = 1.f; // 0..1
        std::vector<int> groupPassed; // passed exercises per checklist line
        float fClock = 0.f;         // s the attempt took
    };
    static AttemptFacts CollectAttemptFacts(const QorSchoolLesson& lesson, float fClock);
    // Fails over the time limit (0.2 s per control point plus the worst time), at an accuracy
    // of 49 % or less, or with a checklist line without a passed exercise.
    static bool JudgeAttempt(const AttemptFacts& facts);
    // An exercise passes when it has actions and every one is done and passed.
    static bool IsExercisePassed(const std::vector<QorSchoolAction*>& actions);
    // 0..100 for the current attempt (100 without a current lesson).
    int ComputeLessonScore() const;
    // One analytics event for the current lesson.
    void PostLessonAnalytics(bool bPassed) const;

    // ---- The flow ----
    // What the driver does this frame: the diagram's four values and whether the
    // accelerator reaches the car.
    struct DriverInputs {
        float fAccelerate = 0.f; // 0..1
        float fBrake = 0.f;      // 0..1
        float fHandbrake = 0.f;  // 0..1
        float fSteering = 0.f;   // -1 (left) .. 1 (right)
        bool bAccelerator = false;
    };
    // One frame of the flow (Manage without the engine frame): fDeltaTime in s.
    void ManageFlow(float fDeltaTime, const DriverInputs& live);
    int GetFlowState() const { return m_iFlowState; }
    // A lesson is on screen (its demonstration, its start line, its attempt or its results):
    // the only states in which the lesson's pause menu opens.
    static bool IsLessonShown(int iFlowState);
    void SetFlowState(int iState) { m_iFlowState = iState; }
    float GetLessonClock() const { return m_fLessonClock; }
    // A career run: the race manager's mode is MODE_CAREER, outside the editor.
    static bool IsCareerRun();
    // The lessons recommended before the career's next rally and not yet passed (bit i for
    // lesson i); 0 outside a career.
    static uint32_t PendingLessons();
    void OpenLessonsMenu(bool bPending);
    void ShowLessonsMenu();
    void OnLessonChosen(int iLesson);
    void StartLesson(int iLesson, bool bDemonstration);
    void EndLesson();
    void CloseLessonHud();
    // Buttons of the results, the demonstration and the pause menu.
    void RetryLesson();
    void ContinueAfterLesson();
    void StartCurrentWithDemonstration();
    void StartCurrentWithoutDemonstration();
    void SkipDemonstration();
    void RestartDemonstration();
    void LeaveToMotorHome();
    void LeaveToMainMenu();
    // Opens every lesson up to iLesson (never closes one); nothing past the lessons.
    void UnlockLessonsUpTo(int iLesson);
    // The intro camera ("CAM_Intro") takes or gives back the view.
    void ActivateIntroCamera();
    void ReleaseIntroCamera();
    // The current lesson car stops taking the driver's inputs; with no lesson, every car of
    // the school does.
    void DisableCurrentCarControl();

    // ---- Recording a demonstration (developer) ----
    // The next attempt is recorded, from its clock's start to its end, into a replay file at
    // that virtual path (a lesson's "Replay"). False, with the reason logged and nothing
    // changed, for an empty or invalid path or while an attempt runs.
    bool RecordNextAttempt(const std::string& sPath);
    // The path the next or the running attempt is recorded to; empty when none is.
    const std::string& GetRecordPath() const { return m_sRecordPath; }
    bool IsRecordingAttempt() const { return m_bRecordingAttempt; }

private:
    struct CategoryLessons {
        std::unique_ptr<QorChecklistSubmenu> pSubmenu;
        std::vector<const SchoolLessonData*> lessons; // in lesson order
    };
    void PrepareLessonActors();
    int StopAllCars();
    void StartAttemptWithoutDemonstration(Brenmor::GameServices::Actor* pCar);
    void BindResultButtons(bool bPassed, uint32_t uPendingBefore);
    void OpenCategory(int iCategory);
    void OnCategoryClosed(int iCategory);
    void StopLessonInfoPanel();
    void ShowRespawnHint();
    DriverInputs ReadLiveInputs() const;
    DriverInputs ReadReplayedInputs() const;
    void ShowChronoTime(int iTimeMs);
    void PlayLessonHud(const char* pLabel);
    void PublishLuaTable();
    // The attempt's clock starts: the recording starts when one is asked for.
    void StartAttemptRecording();
    // The attempt ends: the recording stops and, when bSave, goes to its file.
    void FinishAttemptRecording(bool bSave);
    static void SetProfileGameMode();
    // Lets the pause button open the lesson's pause menu only while a lesson is shown.
    void UpdatePauseAvailability();

    std::unique_ptr<QMUFactory<SchoolLessonData>> m_pLessonFactory; // null when the file did not load
    std::unique_ptr<QorRallySchoolHud> m_pHud;
    std::unique_ptr<QorRallySchoolPauseMenu> m_pPauseMenu;
    std::unique_ptr<QorNavigationMenu> m_pLessonsMenu;
    std::unique_ptr<QorHeadQuarters> m_pHeadQuarters;
    std::map<int32_t, CategoryLessons> m_categories; // by category text id
    // The demonstration's and the results' buttons: above the driving inputs, below the menus
    // (the pause menu still opens over them).
    class InputHandler : public Brenmor::Input::GenericInputHandler {
    public:
        static constexpr int kPriority = 4;
        int GetPriority() const override { return kPriority; }
    };
    InputHandler m_InputHandler;
    std::vector<QorSchoolLesson*> m_lessons;        // by lesson index, null where no actor matched
    std::vector<int32_t> m_itemPositions;           // by lesson index: line in its checklist
    std::map<Brenmor::StringId, QorHumanController*> m_carControllers; // every car of the level
    Brenmor::GameServices::Actor* m_pIntroCamera = nullptr; // "CAM_Intro", found on the first start
    bool m_bIntroCameraActive = false;
    bool m_bLuaTablePublished = false;
    std::string m_sRecordPath;        // the replay file of the next attempt; empty: none is recorded
    bool m_bRecordingAttempt = false; // the replay manager records the running attempt
    bool m_bPauseBlocked = false;     // the school keeps the GUI's pause menu shut (no lesson shown)
    QorLifeToken m_pLife = QorMakeLifeToken();      // timed events and prompts find the school gone

public:
    bool m_bLessonsInEditor = false; // run the lessons when the level is opened in the editor
    bool m_bRespawnHintShown = false;
    bool m_bBrowsing = false;        // the lessons menu was opened for free choice
    bool m_bPreviewRefreshPending = false;
    int m_iFlowState = kDeciding;
    int m_iCurrentLesson = -1;       // lesson index, -1 for none
    float m_fLessonClock = 0.f;      // s since the attempt started
};

// The rally-school component of the running rally-school level; null otherwise.
extern QorRallySchool* g_pQorRallySchool;
