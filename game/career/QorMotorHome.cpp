#include "game/career/QorMotorHome.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorMotorHome, "QorMotorHome", Brenmor::GameServices::Component)

QorMotorHome* QorMotorHome::s_pInstance = nullptr;

QorMotorHome::QorMotorHome(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    s_pInstance = this;
}

QorMotorHome::~QorMotorHome()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorMotorHome::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorMotorHome> t; // no rows
}
