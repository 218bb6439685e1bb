#pragma once
// The rally school's scenes over its level: the lessons-progress panel, the lesson
// information panel, the lesson HUD (objectives checklist, demonstration explanations,
// results), the controller and steering-wheel diagram and the demonstration's button legend.
// The school owns one and calls it; it keeps the objective states of the current attempt.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudNode.h"
#include "platform/gui/HudWidgets.h"

class QorNavigationMenu;
class QorSchoolLesson;
class SchoolLessonData;

namespace Brenmor::Input {
class GenericInputHandler;
}

class QorRallySchoolHud {
public:
    // One per objective line of the current lesson, in line order.
    struct ObjectiveState {
        int32_t iValue = 0;     // time line: 1 once its failure was shown; accuracy line: the
                                // percentage last shown; group line: passed exercises
        int32_t iAttempted = 0; // group line: evaluated exercises
    };

    static constexpr const char* kProgressScene = "DATA:/GUI_QOR5/FLASH/MENUS/RALLYSCHOOL.FLS";
    static constexpr const char* kLessonInfoScene = "DATA:/GUI_QOR5/Flash/Menus/INFORMATION_TUTORIEL.fls";
    static constexpr const char* kLessonHudScene = "DATA:/GUI_QOR5/Flash/HUD/HUD_RS.fls";
    static constexpr const char* kResultRowScene = "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_RESULTS.fls";
    static constexpr const char* kResultEndScene = "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_RESULTS_END.fls";
    static constexpr const char* kObjectiveScene = "DATA:/GUI_QOR5/FLASH/HUD/ELEMENT_OBJECTIVE.FLS";
    static constexpr const char* kControllerScene = "DATA:/GUI_QOR5/Flash/HUD/HUD_RS_CTRL_XB360.fls";
    static constexpr const char* kCarPicturesSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kBoldFont = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kRomanFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    // Seconds the time limit grows per control point of the lesson's reference path.
    static constexpr float kSecondsPerControlPoint = 0.2f;

    // How far one exercise of a lesson has got: its actions are scanned in order; one not
    // done yet leaves it pending, one done but failed fails it, all done and passed pass it.
    enum class ExerciseOutcome { Pending, Failed, Passed };
    // What the HUD reads of a lesson, taken afresh from the lesson each time.
    struct LessonView {
        bool bTimeObjective = false;
        bool bAccuracyObjective = false;
        float fWorstTime = 0.f;       // s
        int iReferencePoints = 0;     // control points of the reference path
        float fAccuracyRatio = 0.f;   // 0..1
        bool bFinished = false;
        int iExerciseCount = 0;
        struct Group {
            int32_t iText = 0;        // localisation id
            std::vector<ExerciseOutcome> exercises;
        };
        std::vector<Group> groups;
    };
    static LessonView DescribeLesson(const QorSchoolLesson& lesson);
    // A time in ms as the chrono shows it ("01'02\"345"), with a minus sign once the time
    // has run out.
    static std::u16string FormatChronoTime(float fMs);
    // The outcome of one exercise from its actions' done and passed flags, in order.
    static ExerciseOutcome JudgeExercise(const std::vector<std::pair<bool, bool>>& actionsDoneAndPassed);

    QorRallySchoolHud();
    ~QorRallySchoolHud(); // unlinks every scene it added
    QorRallySchoolHud(const QorRallySchoolHud&) = delete;
    QorRallySchoolHud& operator=(const QorRallySchoolHud&) = delete;

    // Loads and builds the school's scenes under the GUI root (the lessons menu keeps the
    // preloaded resources). 0, or the status of the first step that failed; the scenes
    // built before it stay.
    int Create(QorNavigationMenu& lessonsMenu);
    // Unlinks the scenes and the legend and forgets them.
    void Destroy();

    // ---- objectives (while a lesson runs) ----
    // Builds the objectives checklist of a lesson and zeroes one state per line.
    void BuildObjectives(const QorSchoolLesson& lesson);
    // Follows the attempt: the remaining time, the accuracy and the exercises of each group.
    void UpdateObjectives(const QorSchoolLesson& lesson, float fClock);
    void BuildObjectives(const LessonView& lesson);
    void UpdateObjectives(const LessonView& lesson, float fClock);
    const std::vector<ObjectiveState>& GetObjectiveStates() const { return m_objectiveStates; }
    // 0..100: the average of the time, accuracy and checklist grades; 100 without any.
    int ComputeLessonScore(const QorSchoolLesson& lesson, float fClock) const;
    int ComputeLessonScore(const LessonView& lesson, float fClock) const;
    // The time limit of a lesson in s: its worst time plus kSecondsPerControlPoint per
    // control point of its reference path.
    static float GetTimeLimit(const LessonView& lesson);

    // ---- results ----
    // Plays the results, builds the rows and the closing block. Returns passed.
    bool ShowResults(const QorSchoolLesson& lesson, float fClock);
    bool ShowResults(const LessonView& lesson, float fClock);
    // Writes a results button label: pLabel "TXT_Continue", "TXT_Replay" or "TXT_Restart",
    // pButton the input picture ("Validate", "Cancel", "Secondary"); iTextId 0 empties it.
    void SetResultButtonLabel(const char* pLabel, const char* pButton, int iTextId);
    // One row per objective line, each added at the insertion node; the row's
    // "Objective_Next" becomes the next insertion node. Returns failed. The last row (null
    // without any) is given back when asked.
    bool BuildResultRows(Brenmor::Graphics::HudNode& insertion, const QorSchoolLesson& lesson, float fClock,
                         Brenmor::Graphics::HudNode** ppLastRow = nullptr) const;
    bool BuildResultRows(Brenmor::Graphics::HudNode& insertion, const LessonView& lesson, float fClock,
                         Brenmor::Graphics::HudNode** ppLastRow = nullptr) const;
    // The closing block of the results (null before ShowResults).
    Brenmor::Graphics::FlashRenderer* GetResultsEnd() const { return m_pResultsEnd.Get(); }

    // ---- diagrams ----
    // a accelerate 0..1, b brake 0..1, h handbrake 0..1, s steering -1 (left) .. 1 (right).
    // Nothing while a GUI menu is open.
    void UpdateControllerDiagram(float a, float b, float h, float s);

    // ---- lesson information ----
    void FillLessonInfoPanel(Brenmor::Graphics::FlashRenderer& scene, const SchoolLessonData& lesson);
    // A category checklist closed on a lesson: the panel shows it (null: nothing).
    void OnCategorySubmenuClosed(const SchoolLessonData* pSelected);

    // ---- demonstration ----
    // The button legend of the handler's bindings, bottom right of the screen.
    void ShowDemonstrationLegend(const Brenmor::Input::GenericInputHandler& handler);
    void RemoveDemonstrationLegend();
    // "Replay_Explanations.Stack.TXT_Lecon_Num" and "...TXT_Lecon_Desc" of the lesson HUD.
    void SetDemonstrationTexts(int iTitle, int iDescription);

    // ---- scenes (null before Create) ----
    Brenmor::Graphics::FlashRenderer* GetProgressPanel() const { return m_pProgress.Get(); }
    Brenmor::Graphics::FlashRenderer* GetLessonInfoPanel() const { return m_pLessonInfo.Get(); }
    Brenmor::Graphics::FlashRenderer* GetLessonHud() const { return m_pLessonHud.Get(); }
    Brenmor::Graphics::FlashRenderer* GetControllerDiagram() const { return m_pController.Get(); }
    // The in-race HUD's timer scene ("TXT_Time", "TXT_Chrono"); null without a HUD.
    Brenmor::Graphics::FlashRenderer* GetChrono() const;
    Brenmor::Graphics::HudNode* GetInputLegend() const { return m_pLegend.Get(); }

    // Lets tests and tools use scenes built elsewhere (null leaves a scene unset).
    void SetScenes(Brenmor::Graphics::FlashRenderer* pLessonHud, Brenmor::Graphics::FlashRenderer* pController);

private:
    Brenmor::Graphics::FlashRendererPtr m_pProgress;
    Brenmor::Graphics::FlashRendererPtr m_pProgressRoot; // the whole RALLYSCHOOL scene
    Brenmor::Graphics::FlashRendererPtr m_pLessonInfo;
    Brenmor::Graphics::FlashRendererPtr m_pLessonHud;
    Brenmor::Graphics::FlashRendererPtr m_pController;
    Brenmor::Graphics::HudNodePtr m_pLegend;
    Brenmor::Graphics::FlashRendererPtr m_pResultsEnd;
    std::vector<ObjectiveState> m_objectiveStates;
};
