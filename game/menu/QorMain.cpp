#include "game/menu/QorMain.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorMain, "QorMain", Brenmor::GameServices::Component)

QorMain* QorMain::s_pInstance = nullptr;

QorMain::QorMain(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

QorMain::~QorMain()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorMain::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorMain> t; // no rows
}
