#include "game/rallyschool/QorRallySchool.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRallySchool, "QorRallySchool", Brenmor::GameServices::Component)

QorRallySchool* QorRallySchool::s_pInstance = nullptr;

QorRallySchool::QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

QorRallySchool::~QorRallySchool()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorRallySchool::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRallySchool> t;
    if (!t.IsNew())
        return;
    t.Field("Lessons in editor", &QorRallySchool::m_bLessonsInEditor);
}
