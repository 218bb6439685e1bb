#include "game/rallyschool/QorSchoolLesson.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorSchoolLesson, "QorSchoolLesson", GameServices::Component)
QMU_IMPLEMENT_TYPE(QorSchoolAction, "QorSchoolAction", GameServices::TriggerAction)

const Core::StringEnumerator* QorSchoolTestType::GetTable()
{
    static const Core::StringEnumerator s_table[] = {
        {0, "Brake"},         {1, "HandBrake"},   {2, "OverSpeed"},      {3, "UnderSpeed"}, {4, "PointDistance"},
        {5, "Orientation"},   {6, "SplineDistance"}, {7, "Stop"},       {8, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

QorSchoolLesson::QorSchoolLesson(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

QorSchoolLesson::~QorSchoolLesson() = default;

// Moving the start point needs the editor camera, which a headless run does not have.
void QorSchoolLesson::StartPointAtCam() {}

void QorSchoolLesson::RegisterMembers()
{
    Core::MemberTable<QorSchoolLesson> t;
    if (!t.IsNew())
        return;
    t.Callback("StartPoint at Cam", &QorSchoolLesson::StartPointAtCam);
}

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
