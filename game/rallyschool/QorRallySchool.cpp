#include "game/rallyschool/QorRallySchool.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRallySchool, "QorRallySchool", Brenmor::GameServices::Component)

QorRallySchool* g_pQorRallySchool = nullptr;

QorRallySchool::QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    g_pQorRallySchool = this;
}

QorRallySchool::~QorRallySchool()
{
    if (g_pQorRallySchool == this)
        g_pQorRallySchool = nullptr;
}

void QorRallySchool::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRallySchool> t;
    if (!t.IsNew())
        return;
    t.Field("Lessons in editor", &QorRallySchool::m_bLessonsInEditor);
}
