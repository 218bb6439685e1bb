/*
 * Scores one driving objective from 0 to 1 whenever a trigger reports a car. DoTrigger takes a
 * snapshot of the car, checks that the school is in a state that accepts measures, and hands the
 * snapshot to Measure, except for Stop, which it judges itself. A trigger flagged for stay events
 * gives a time-weighted average, any other the value of its latest event. ManageTrigger closes the
 * measure once events cease, through the m_bSeen, m_bDone and m_fWeight fields it shares with
 * DoTrigger, and ResetMeasure opens it again.
 */
#include "game/rallyschool/QorSchoolAction.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolTrigger.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/math/CatmullSpline.h"
#include "platform/world/SplineComponent.h"

using namespace Brenmor;
using Math::Vector3;

QMU_IMPLEMENT_TYPE(QorSchoolAction, "QorSchoolAction", GameServices::TriggerAction)

const Core::StringEnumerator* QorSchoolTestType::GetTable()
{
    static const Core::StringEnumerator s_table[] = {
        {0, "Brake"},         {1, "HandBrake"},   {2, "OverSpeed"},      {3, "UnderSpeed"}, {4, "PointDistance"},
        {5, "Orientation"},   {6, "SplineDistance"}, {7, "Stop"},       {8, "The end"},
    };
    // Catches a missing or extra entry, but not a wrong order: each number must still match its
    // QorSchoolTestType value.
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

namespace {

constexpr float kDegreesPerRadian = 57.29577791868205f;
constexpr const char* kLogFunction = "QorSchoolAction::DoTrigger";
constexpr int kLogChannel = 6;

Vector3 Horizontal(const Vector3& v) { return {v.x, v.y, 0.f}; }

// Without a game context the step is 0, so a continuous measure gains neither weight nor score.
float FrameTime()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext ? pContext->GetTime() : 0.f;
}

bool IsEditor()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext && pContext->IsEditorPresent();
}

} // namespace

QorSchoolAction::QorSchoolAction(GameServices::Actor& owner, GameServices::CreationDesc& desc) : TriggerAction(owner, desc)
{
}

QorSchoolAction::~QorSchoolAction() = default;

void QorSchoolAction::RegisterMembers()
{
    Core::MemberTable<QorSchoolAction> t;
    if (!t.IsNew())
        return;
    t.Field("Test Type", &QorSchoolAction::m_testType);
    t.Field("Min", &QorSchoolAction::m_fMin);
    t.Field("Max", &QorSchoolAction::m_fMax);
    t.Field("Tolerance", &QorSchoolAction::m_fTolerance);
}

// A zero weight also means that nothing has been measured yet, which keeps ManageTrigger from
// closing the action before its first accepted event.
void QorSchoolAction::ResetMeasure()
{
    m_fResult = 0.f;
    m_fAccumulated = 0.f;
    m_fWeight = 0.f;
    m_bSeen = false;
    m_bDone = false;
}

// Linear score: with limits 60 and 100, a value of 80 gives 0.5. When fMax is not above fMin the
// range is empty, so the score becomes a pass or fail at fMax and the division by zero is avoided.
float QorSchoolAction::HigherIsBetter(float fValue, float fMin, float fMax)
{
    if (fMax > fMin)
        return (std::clamp(fValue, fMin, fMax) - fMin) / (fMax - fMin);
    return fValue >= fMax ? 1.f : 0.f;
}

// Mirror of HigherIsBetter: with limits 1 and 5, a value of 3 gives 0.5. An empty range passes
// only values up to fMin.
float QorSchoolAction::LowerIsBetter(float fValue, float fMin, float fMax)
{
    if (fMax > fMin)
        return 1.f - (std::clamp(fValue, fMin, fMax) - fMin) / (fMax - fMin);
    return fValue <= fMin ? 1.f : 0.f;
}

QorSchoolAction::CarSample QorSchoolAction::SampleCar(const GameServices::Actor& car)
{
    CarSample sample;
    sample.world = car.GetWorldTransform();
    // An actor without a QorVehicle still gets its transform, so the distance and orientation
    // tests work on it; its speed and pedals keep the defaults of CarSample.
    if (const QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(&car)) {
        sample.bCar = true;
        sample.fSpeedKmh = pVehicle->GetForwardSpeedKmh();
        sample.bBrake = pVehicle->IsBrakePressed();
        sample.bHandBrake = pVehicle->IsHandbrakePressed();
    }
    return sample;
}

float QorSchoolAction::Measure(const CarSample& car) const
{
    const GameServices::Actor* pOwner = GetOwner();
    const char* pName = pOwner ? pOwner->GetName().c_str() : "";
    // An invalid type becomes -1, which matches no case below and scores 0.
    const int iType = m_testType.CheckEnumIsValid() ? m_testType.GetIntValue() : -1;
    const bool bNeedsReference = iType == QorSchoolTestType::PointDistance || iType == QorSchoolTestType::Orientation ||
                                 iType == QorSchoolTestType::SplineDistance;
    const GameServices::Actor* pReference = pOwner ? pOwner->FindChild(StringId("Reference")) : nullptr;
    // A missing owner also leaves pReference null, so past this check the reference tests can use
    // both pointers.
    if (bNeedsReference && !pReference) {
        QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, kLogFunction, "SchoolAction %s needs a Reference subActor (%s)",
                   m_testType.GetName(), pName);
        return 0.f;
    }
    switch (iType) {
    case QorSchoolTestType::Brake:
        return car.bBrake ? 1.f : 0.f;
    case QorSchoolTestType::HandBrake:
        return car.bHandBrake ? 1.f : 0.f;
    case QorSchoolTestType::OverSpeed:
        // The absolute value makes reversing count as speed too.
        return HigherIsBetter(std::fabs(car.fSpeedKmh), m_fMin, m_fMax);
    case QorSchoolTestType::UnderSpeed:
        return LowerIsBetter(std::fabs(car.fSpeedKmh), m_fMin, m_fMax);
    case QorSchoolTestType::PointDistance: {
        const Vector3 d = Horizontal(pReference->GetPos() - car.world.translation);
        // Leaves before Normalized would be applied to a zero vector; a car exactly on the point
        // gets the full score.
        if (d.LengthSquared() == 0.f)
            return 1.f;
        // only the distance along the actor's I axis counts: the line to cross is across it
        const Vector3 axis = Horizontal(pOwner->GetWorldTransform().xAxis).Normalized();
        // Length times cosine is the part of the offset along the axis: an offset of (3, 4) with
        // axis (1, 0) gives 5 * 0.6 = 3.
        const float w = d.Length() * std::fabs(d.Normalized().Dot(axis));
        return LowerIsBetter(w, m_fMin, m_fMax);
    }
    case QorSchoolTestType::Orientation: {
        const Vector3 a = Horizontal(-pReference->GetWorldTransform().yAxis).Normalized();
        const Vector3 b = Horizontal(-car.world.yAxis).Normalized();
        const float fDot = a.Dot(b);
        // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos
        // would return NaN.
        const float fAngle = fDot >= 1.f ? 0.f : (fDot <= -1.f ? 3.14159265358979f : std::acos(fDot));
        return LowerIsBetter(fAngle * kDegreesPerRadian, m_fMin, m_fMax);
    }
    case QorSchoolTestType::SplineDistance: {
        const auto* pSpline = GameServices::GetComponent<GameServices::Spline>(pReference);
        const GameServices::CatmullSpline* pLine = pSpline ? pSpline->GetWorldSpline() : nullptr;
        if (!pLine) {
            QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, kLogFunction,
                       "SchoolAction SplineDistance needs Reference subActor to have a spline component (%s)", pName);
            return 0.f;
        }
        const GameServices::SplinePosition where = pLine->GetPositionOnSpline(car.world.translation);
        Vector3 point, direction;
        pLine->GetPosDirAtProjectedDistance(where.iSegment, where.fT, point, direction);
        // The nearest position is looked up with the car's full 3D position, but only the
        // horizontal gap is scored, so a height difference adds nothing to it.
        const float w = Horizontal(point - car.world.translation).Length();
        return LowerIsBetter(w, m_fMin, m_fMax);
    }
    default:
        return 0.f; // Stop is judged by DoTrigger; "The end" measures nothing
    }
}

bool QorSchoolAction::DoTrigger(GameServices::Actor* pActor, GameServices::Component* pTrigger, int iEvent)
{
    if (!pActor)
        return false;
    return DoTrigger(SampleCar(*pActor), pTrigger, iEvent);
}

bool QorSchoolAction::DoTrigger(const CarSample& car, GameServices::Component* pTrigger, int iEvent)
{
    // A finished result is frozen in the game, while in the editor the action can be measured
    // again.
    if (m_bDone && !IsEditor())
        return false;
    const int iFlowState = g_pQorRallySchool ? g_pQorRallySchool->GetFlowState() : -1;
    // Checked before m_bSeen is set, so a refused event neither changes the result nor keeps the
    // measure open.
    if (iFlowState != QorRallySchool::kReady && iFlowState != QorRallySchool::kRunning) {
        if (auto* pSchoolTrigger = dynamic_cast<QorSchoolTrigger*>(pTrigger))
            pSchoolTrigger->ClearFlags();
        return false;
    }
    m_bSeen = true;
    m_bDone = false;

    auto* pTriggerBase = dynamic_cast<GameServices::TriggerBase*>(pTrigger);
    const uint32_t uFlags = pTriggerBase ? pTriggerBase->GetFlags() : 0u;
    const bool bContinuous = (uFlags & GameServices::TriggerBase::TRIGGER_ON_STAY) != 0;
    if (bContinuous) {
        // Entering again discards the previous pass, so the average covers one stay only.
        if (iEvent == kEventEnter) {
            m_fResult = 0.f;
            m_fAccumulated = 0.f;
            m_fWeight = 0.f;
        }
        m_fWeight += FrameTime();
    } else {
        // Any non-zero weight tells ManageTrigger that there is a result to close.
        m_fWeight = 1.f;
    }

    float v = 0.f;
    if (m_testType.CheckEnumIsValid() && m_testType.GetIntValue() == QorSchoolTestType::Stop) {
        constexpr uint32_t kAll = GameServices::TriggerBase::TRIGGER_ON_ENTER |
                                  GameServices::TriggerBase::TRIGGER_ON_LEAVE | GameServices::TriggerBase::TRIGGER_ON_STAY;
        if (uFlags != kAll)
            QMU_LOG_FN(Core::LOG_ERROR, kLogChannel, kLogFunction,
                       "QORSchool Stop action needs its trigger to be flagged as EnterInsideExit");
        // Leaving without having stopped fails the objective.
        if (iEvent == kEventExit) {
            m_fResult = 0.f;
            m_fWeight = 1.f;
            return true;
        }
        // a car that is not one cannot stand still for the objective
        if (car.bCar && std::fabs(car.fSpeedKmh) < kStopSpeedKmh) {
            // Set at once so that, outside the editor, the later exit event is turned away above
            // and cannot replace the 1 with 0.
            m_bDone = true;
            m_fResult = 1.f;
            m_fWeight = 1.f;
            return true;
        }
    } else {
        v = Measure(car);
    }

    if (!bContinuous) {
        m_fResult = v;
        return true;
    }
    // The same step was added to m_fWeight above, so the quotient is an average over time: two
    // steps of 0.02 s scoring 1 and 0.5 give 0.03 / 0.04 = 0.75.
    m_fAccumulated += FrameTime() * v;
    if (m_fWeight != 0.f)
        m_fResult = m_fAccumulated / m_fWeight;
    // A continuous measure updates its result at every event but reports true only on exit.
    return iEvent == kEventExit;
}

// Needs two calls to close a measure: the first after an accepted event clears m_bSeen, and the
// next one sets m_bDone if no other event was accepted in between.
bool QorSchoolAction::ManageTrigger()
{
    if (m_fWeight != 0.f) {
        if (m_bSeen)
            m_bSeen = false;
        else
            m_bDone = true;
    }
    return true;
}
