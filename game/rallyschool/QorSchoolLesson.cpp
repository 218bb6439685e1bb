/*
 * Turns car positions and trigger results into the state of a lesson attempt. SetData binds a
 * lesson entry and fills one action list per exercise, in the entry's own order, and
 * BuildReferencePath turns the recorded track of the lesson car into the reference path.
 * ResetForAttempt clears the flags, the projection, the path error and the measures, after which
 * Manage passes the current lesson car to UpdateFrame. m_bDemonstration and m_bFinished both block
 * that update, and once set they are cleared only by ResetForAttempt. The accuracy and time
 * objectives stay off until the path has two control points.
 */
#include "game/rallyschool/QorSchoolLesson.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/hud/QorHUD.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;
using Math::Vector3;

QMU_IMPLEMENT_TYPE(QorSchoolLesson, "QorSchoolLesson", GameServices::Component)

QorSchoolLesson::QorSchoolLesson(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

QorSchoolLesson::~QorSchoolLesson() = default;

// The designer stands the editor's camera where the car should start: the start point takes
// the camera's place, turned from the camera's axes to a car's (right reversed, the camera's
// view axis up, its up axis forward).
void QorSchoolLesson::StartPointAtCam()
{
    GameServices::Actor* pStart = GetOwner() ? GetOwner()->FindChild(StringId("StartPoint")) : nullptr;
    const QMUCamera* pCamera = QMUCamera::GetInstance(0);
    if (!pStart || !pCamera) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorSchoolLesson::StartPointAtCam", "Lesson %s has no \"StartPoint\" to move",
                   GetOwner() ? GetOwner()->GetName().c_str() : "");
        return;
    }
    const Math::Matrix34& camera = pCamera->GetMatrix();
    Math::Matrix34 start;
    start.translation = camera.translation;
    // Exchanging the camera's y and z axes alone would mirror the frame; negating x as well keeps
    // it a proper rotation.
    start.xAxis = -camera.xAxis;
    start.yAxis = camera.zAxis;
    start.zAxis = camera.yAxis;
    pStart->SetWorldTransform(start);
}

void QorSchoolLesson::RegisterMembers()
{
    Core::MemberTable<QorSchoolLesson> t;
    // The callback is added only while the table is new, so later calls do not register it again.
    if (!t.IsNew())
        return;
    t.Callback("StartPoint at Cam", &QorSchoolLesson::StartPointAtCam);
}

void QorSchoolLesson::ReferencePath::Build(const std::vector<Vector3>& points)
{
    if (!m_pSpline)
        m_pSpline = std::make_unique<GameServices::CatmullSpline>();
    // The spline object is reused between builds, so the old points must go first or the new path
    // would continue the previous one.
    m_pSpline->Clear();
    m_pSpline->Reserve(points.size());
    Vector3 last; // the first point is compared with the origin
    for (const Vector3& point : points) {
        // The distance is taken from the last kept point, not from the previous sample, so a slow
        // creep still adds up. The limit is about 3.2 cm: along a straight line sampled every 1
        // cm, three samples are dropped and the fourth, at 4 cm (0.0016), is kept.
        if ((point - last).LengthSquared() < kMinPointSquaredDistance)
            continue; // a car standing still records the same place many times
        m_pSpline->AddCp(point);
        last = point;
    }
    m_pSpline->SetClosed(false);
    m_bClosed = false;
    m_pSpline->Rebuild(-1, nullptr, true);
}

std::vector<QorSchoolAction*> QorSchoolLesson::CollectActions() const
{
    std::vector<QorSchoolAction*> actions;
    // A std::function, because the lambda has to call itself. The walk starts at the children, so
    // an action on the lesson actor itself is not collected.
    std::function<void(const GameServices::Actor&)> visit = [&](const GameServices::Actor& actor) {
        for (const GameServices::Actor* pChild : actor.GetChildren()) {
            for (const StrongPtr<GameServices::Component>& pComponent : pChild->GetComponents())
                if (auto* pAction = dynamic_cast<QorSchoolAction*>(pComponent.Get()))
                    actions.push_back(pAction);
            visit(*pChild);
        }
    };
    if (GetOwner())
        visit(*GetOwner());
    return actions;
}

void QorSchoolLesson::SetData(const SchoolLessonData* pData, int iNumberInCategory)
{
    m_iNumberInCategory = iNumberInCategory;
    m_pData = pData;
    // Cleared before the null test, so SetData with null also unbinds the former lesson's actions
    // and replay.
    m_exerciseActions.clear();
    m_pReplayFile = StrongPtr<Core::VirtualFile>();
    if (!pData)
        return;
    m_exerciseActions.resize(pData->m_exercises.size());
    const std::vector<QorSchoolAction*> actions = CollectActions();
    for (size_t i = 0; i < pData->m_exercises.size(); ++i) {
        const SchoolExercise& exercise = pData->m_exercises[i];
        // The match is by the owning actor's name, so several actors may share one exercise. Slot
        // i of m_exerciseActions belongs to exercise i of the data, and an exercise without a
        // match keeps its empty slot to hold that alignment.
        for (QorSchoolAction* pAction : actions)
            if (pAction->GetOwner() && pAction->GetOwner()->GetName() == exercise.m_sName)
                m_exerciseActions[i].push_back(pAction);
        if (m_exerciseActions[i].empty())
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorSchoolLesson::SetData", "In lesson %s exercise %s has no registered actions",
                       pData->m_sName.c_str(), exercise.m_sName.c_str());
    }
    if (!pData->m_sReplay.empty()) {
        StrongPtr<Core::VirtualFile> pFile;
        if (Core::FileSystemController::GetInstance()->OpenFile(Core::VirtualPath(pData->m_sReplay), pFile, -1, true,
                                                                 false) == 0)
            m_pReplayFile = pFile; // a replay that does not open leaves the lesson without demonstration
    }
}

void QorSchoolLesson::PrepareDemonstration()
{
    QorHUD::ResetPaceNotes();
    // Set before the early returns below, so UpdateFrame stays idle even when there is no context
    // or an actor fails to stop.
    m_bDemonstration = true;
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (!pContext)
        return;
    for (const std::vector<QorSchoolAction*>& exercise : m_exerciseActions)
        for (QorSchoolAction* pAction : exercise)
            if (pAction->GetOwner() && pAction->GetOwner()->Stop(*pContext) != 0)
                return;
}

void QorSchoolLesson::ResetForAttempt()
{
    QorHUD::ResetPaceNotes();
    if (g_pQorRallySchool)
        g_pQorRallySchool->PlayChronoIdle();
    m_bFinished = false;
    m_bDemonstration = false;
    // The car is moved before the projection below is computed, so that the attempt starts from
    // the start point and not from where the last one ended.
    if (const GameServices::Actor* pStart = GetOwner() ? GetOwner()->FindChild(StringId("StartPoint")) : nullptr)
        if (g_pQorRallySchool)
            g_pQorRallySchool->TeleportLessonCar(pStart->GetWorldTransform());
    if (HasReferencePath()) {
        const GameServices::Actor* pCar = g_pQorRallySchool ? g_pQorRallySchool->GetCurrentLessonCar() : nullptr;
        if (pCar)
            m_referencePath.Project(pCar->GetPos(), m_projection);
        else
            m_projection.SetInvalid();
        m_fPathError = 0.f;
    }
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    bool bActorsRestarted = pContext != nullptr;
    for (const std::vector<QorSchoolAction*>& exercise : m_exerciseActions)
        for (QorSchoolAction* pAction : exercise) {
            GameServices::Actor* pActor = pAction->GetOwner();
            if (bActorsRestarted && pActor && (pActor->Stop(*pContext) != 0 || pActor->Start(*pContext) != 0))
                bActorsRestarted = false; // the first failure ends the restarts, not the resets
            // The measures are cleared after the actor's restart, so nothing written during Stop
            // or Start survives into the attempt.
            pAction->ResetMeasure();
        }
}

void QorSchoolLesson::BuildReferencePath()
{
    const GameServices::Actor* pCar = g_pQorRallySchool ? g_pQorRallySchool->GetCurrentLessonCar() : nullptr;
    QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(pCar);
    if (!pVehicle)
        return;
    const auto& tracks = pVehicle->GetReplayElement().GetTracks();
    if (tracks.empty())
        return;
    const auto& track = tracks.front();
    std::vector<Vector3> positions;
    // The smaller of the two counts bounds the loop, which keeps GetPoint within both. A negative
    // count skips the loop, and is raised to 0 for the reserve because the cast to size_t would
    // make it huge.
    const int iCount = std::min<int>(track.GetNbPoints(), static_cast<int>(track.GetPointsSize()));
    positions.reserve(static_cast<size_t>(std::max(iCount, 0)));
    for (int i = 0; i < iCount; ++i)
        positions.push_back(track.GetPoint(i).m_vPosition);
    BuildReferencePathFrom(positions);
}

void QorSchoolLesson::BuildReferencePathFrom(const std::vector<Vector3>& positions)
{
    m_referencePath.Build(positions);
    // The old projection holds a segment and a distance along the previous path, which mean
    // nothing on the new one.
    m_projection.SetInvalid();
}

bool QorSchoolLesson::HasAccuracyObjective() const
{
    return m_pData && m_pData->m_fWorstScore > 0.f && HasReferencePath();
}

bool QorSchoolLesson::HasTimeObjective() const { return m_pData && m_pData->m_fWorstTime > 0.f && HasReferencePath(); }

float QorSchoolLesson::GetAccuracyRatio() const
{
    // no worst score to divide by: nothing can be lost (0 / 0 would not be a ratio)
    if (!m_pData || !(m_pData->m_fWorstScore > 0.f))
        return 1.f;
    // With a worst score of 20, a path error of 5 gives 0.75, and an error of 20 or more gives 0.
    const float fRatio = 1.f - std::clamp(m_fPathError / m_pData->m_fWorstScore, 0.f, 1.f);
    return std::clamp(fRatio, 0.f, 1.f);
}

bool QorSchoolLesson::GetNearestPathPoint(const Vector3& pos, Vector3& point, Vector3& dir) const
{
    if (!HasReferencePath())
        return false;
    // A local projection keeps this query from disturbing m_projection, which tracks the car. On
    // failure point and dir are left as the caller set them.
    Va2PathProjection projection;
    m_referencePath.Project(pos, projection);
    if (!projection.IsValid())
        return false;
    point = projection.m_vNearestPoint;
    dir = projection.m_vDirection;
    return true;
}

void QorSchoolLesson::ValidateAll()
{
    for (const std::vector<QorSchoolAction*>& exercise : m_exerciseActions)
        for (QorSchoolAction* pAction : exercise) {
            // A result of 1 satisfies IsPassed with any tolerance from 0 up.
            pAction->m_fResult = 1.f;
            pAction->m_fWeight = 1.f;
            pAction->m_bSeen = false;
            pAction->m_bDone = true;
        }
    m_bFinished = true;
}

bool QorSchoolLesson::IsEndOfPathReached() const
{
    // With 10 control points the end is reached from segment 7 on. By distance, a 500 m path with
    // an auto-stop of 20 ends once the car is 480 m along. m_pData is read without a test, so
    // callers must have checked it.
    return m_projection.m_iSegment >= m_referencePath.GetCpCount() - 3 ||
           m_referencePath.GetLength() <= m_pData->m_fAutoStop + m_projection.m_fDistanceAlong;
}

bool QorSchoolLesson::UpdateFrame(const Vector3* pCarPosition, float fDt)
{
    if (!m_pData || m_bDemonstration || m_bFinished)
        return false;
    const bool bAccuracy = HasAccuracyObjective();
    const bool bTime = HasTimeObjective();
    // The frame starts from finished, and each condition still open takes that back. Once the flag
    // survives a frame, the test above ends later calls until the next reset.
    m_bFinished = true;
    // a lesson that judges nothing never finishes by itself
    if (m_pData->m_exercises.empty() && !bAccuracy && !bTime)
        m_bFinished = false;
    for (const std::vector<QorSchoolAction*>& exercise : m_exerciseActions)
        for (const QorSchoolAction* pAction : exercise)
            if (!pAction->m_bDone)
                m_bFinished = false;

    if (!HasReferencePath() || !pCarPosition)
        return false;
    m_referencePath.Project(*pCarPosition, m_projection);
    if (!m_projection.IsValid())
        return false;
    // Reaching the end of the path only stops this veto; an objective that is not done still keeps
    // the lesson open. The path error also stops growing there.
    if ((bAccuracy || bTime) && !IsEndOfPathReached()) {
        m_bFinished = false;
        if (m_projection.m_iSegment > 0 && bAccuracy) {
            // The root is needed because the tolerance is in metres. A squared distance of 9 with
            // a tolerance of 1 is 2 m beyond, and a frame of 0.02 s adds 0.04. Nothing is added on
            // segment 0, so the start costs no accuracy.
            const float fBeyond = std::sqrt(m_projection.m_fSquaredDistance) - m_pData->m_fTolerance;
            if (fBeyond > 0.f)
                m_fPathError += fDt * fBeyond;
        }
    }
    return m_projection.m_fSquaredDistance > kRespawnSquaredDistance;
}

int QorSchoolLesson::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A non-zero status is a failure of the base class; it is passed on and the per-frame callback
    // is not registered.
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorSchoolLesson::Manage(Game::GameContext& context)
{
    const GameServices::Actor* pCar = g_pQorRallySchool ? g_pQorRallySchool->GetCurrentLessonCar() : nullptr;
    const Vector3 carPosition = pCar ? pCar->GetPos() : Vector3();
    // UpdateFrame stands first in the condition so that it runs even without a school. A missing
    // car is passed as null, not as the origin, which would otherwise be projected as a real
    // position.
    if (UpdateFrame(pCar ? &carPosition : nullptr, context.GetTime()) && g_pQorRallySchool)
        g_pQorRallySchool->RespawnLessonCar();
    return 0;
}

int QorSchoolLesson::Start(Game::GameContext& context)
{
    if (!context.IsEditMode() || !GetOwner())
        return 0;
    // the first start in the editor records where the props stand; later ones put them back
    std::function<void(GameServices::Actor&)> visit = [&](GameServices::Actor& actor) {
        for (GameServices::Actor* pChild : actor.GetChildren()) {
            // Local transforms are stored by UID, so each prop is restored relative to its parent.
            // A child first seen at a later start is recorded then, and put back from the next
            // start on.
            auto it = m_childTransforms.find(pChild->GetUID());
            if (it == m_childTransforms.end())
                m_childTransforms.emplace(pChild->GetUID(), pChild->GetLocalTransform());
            else
                pChild->SetLocalTransform(it->second);
            visit(*pChild);
        }
    };
    visit(*GetOwner());
    return 0;
}
