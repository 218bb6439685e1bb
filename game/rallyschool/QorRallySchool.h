#pragma once
// The rally school: the lessons level's component that runs the lessons, their menus and
// the school's HUD, and hosts the career's headquarters. One at a time.
//
// The school's parts:
//   QorRallySchool.*              the component: construction, lessons, flow, judging
//   QorRallySchoolHud.*           the school's scenes: objectives, results, diagrams
//   QorRallySchoolPauseMenu.*     the pause menu of a lesson
//   QorHeadQuarters.*             the career's headquarters, contract choice and prompts
#include <string>

#include "platform/core/StringId.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Component.h"

class SchoolLessonData;
class QorSchoolLesson;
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

    QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRallySchool() override;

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

    // ---- The flow ----
    int GetFlowState() const { return m_iFlowState; }
    void SetFlowState(int iState) { m_iFlowState = iState; }
    float GetLessonClock() const { return m_fLessonClock; }
    // A career run: the race manager's mode is MODE_CAREER, outside the editor.
    static bool IsCareerRun();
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
    // The current lesson car stops taking the driver's inputs.
    void DisableCurrentCarControl();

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
