#pragma once
// One rally-school lesson: the level actor (named like its lesson in the lesson file) that
// holds the lesson's start point ("StartPoint") and, below it, the trigger volumes of its
// objectives. The lesson groups its objectives by exercise, follows the car along the
// reference path driven by its demonstration replay, adds up how far the car strays from it,
// decides when the attempt is over and asks the school to put a car that strayed more than
// 10 m back on the path.
#include <map>
#include <memory>
#include <vector>

#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/files/VirtualFile.h"
#include "platform/math/Matrix34.h"
#include "platform/object/ComponentBases.h"
#include "runtime/racing/paths/Va2FastPath.h"

class QorSchoolLesson : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorSchoolLesson, Brenmor::GameServices::Component)

public:
    // Beyond this distance from the reference path (m, squared) the car is put back on it.
    static constexpr float kRespawnSquaredDistance = 100.f;
    // Recorded positions closer than this to the last kept one (m, squared) are dropped.
    static constexpr float kMinPointSquaredDistance = 0.001f;

    QorSchoolLesson(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorSchoolLesson() override;

    // In edit mode the props below the lesson go back to where the level put them at each
    // start (a test run may have moved them); nothing while the game runs.
    // The lesson follows the car every frame.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    // One frame of the attempt: see UpdateFrame, with the school's current lesson car.
    int Manage(Brenmor::Game::GameContext& context) override;

    // Editor action: moves the lesson's start point to the editor camera.
    void StartPointAtCam();

    // Binds the lesson's data (not owned; it must outlive the lesson's use of it): groups
    // the school actions below the actor by exercise name (each exercise without one is
    // logged) and opens the demonstration replay when the lesson names one.
    void SetData(const SchoolLessonData* pData, int iNumberInCategory);
    const SchoolLessonData* GetData() const { return m_pData; }

    // Before the demonstration: the lesson stops tracking and its objectives stop.
    void PrepareDemonstration();
    // Before an attempt: the car goes to "StartPoint", the objectives restart from idle,
    // the path error from 0.
    void ResetForAttempt();
    // The reference path from the first track of the lesson car's replay element (read by
    // the demonstration replay); nothing when the element has no track.
    void BuildReferencePath();
    // The reference path through the positions, dropping those within
    // kMinPointSquaredDistance of the last kept one (the first is compared with the origin).
    void BuildReferencePathFrom(const std::vector<Brenmor::Math::Vector3>& positions);

    // Worst score (respectively worst time) above 0 and a reference path.
    bool HasAccuracyObjective() const;
    bool HasTimeObjective() const;
    // 1 on the path all along .. 0 at the worst score or beyond; 1 without an accuracy objective.
    float GetAccuracyRatio() const;
    float GetPathError() const { return m_fPathError; }

    bool IsFinished() const { return m_bFinished; }
    bool IsDemonstration() const { return m_bDemonstration; }
    int GetNumberInCategory() const { return m_iNumberInCategory; }
    // The demonstration replay was opened.
    bool HasDemonstration() const { return m_pReplayFile.Get() != nullptr; }
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& GetReplayFile() { return m_pReplayFile; }
    // A reference path exists: at least two control points.
    bool HasReferencePath() const { return GetReferencePointCount() >= 2; }
    int GetReferencePointCount() const { return m_referencePath.GetCpCount(); }
    float GetReferenceLength() const { return m_referencePath.GetLength(); }
    // The nearest point of the reference path to pos and the path's direction there; false
    // without a path.
    bool GetNearestPathPoint(const Brenmor::Math::Vector3& pos, Brenmor::Math::Vector3& point,
                             Brenmor::Math::Vector3& dir) const;
    const std::vector<std::vector<QorSchoolAction*>>& GetExerciseActions() const { return m_exerciseActions; }

    // Developer tool: every objective done and passed, the lesson finished.
    void ValidateAll();

    // One frame of the attempt with the car at *pCarPosition (null: no car), fDt seconds
    // long. Nothing without data, during the demonstration or once finished. The lesson is
    // finished when every objective is done and, for a lesson with a path objective, the car
    // reached the end of the path; the path error grows while the car runs beyond the
    // tolerance. True when the car is more than 10 m from the path and must be put back.
    bool UpdateFrame(const Brenmor::Math::Vector3* pCarPosition, float fDt);

private:
    // A reference path built from points rather than from a path actor's children.
    class ReferencePath : public Va2FastPath {
    public:
        void Build(const std::vector<Brenmor::Math::Vector3>& points);
    };

    // Every school action below the lesson actor, each child before its own children.
    std::vector<QorSchoolAction*> CollectActions() const;
    // The projection reached the last three control points or the auto-stop distance.
    bool IsEndOfPathReached() const;

    const SchoolLessonData* m_pData = nullptr;
    std::vector<std::vector<QorSchoolAction*>> m_exerciseActions; // per exercise
    bool m_bFinished = false;
    bool m_bDemonstration = false;
    std::map<unsigned long, Brenmor::Math::Matrix34> m_childTransforms; // by actor UID, edit mode
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> m_pReplayFile;
    ReferencePath m_referencePath;
    Va2PathProjection m_projection;
    float m_fPathError = 0.f;      // m beyond the tolerance integrated over s
    int m_iNumberInCategory = -1;  // 1-based position within its category
};
