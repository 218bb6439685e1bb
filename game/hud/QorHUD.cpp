#include "game/hud/QorHUD.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorHUD, "QorHUD", Va2BaseHUD)

QorHUD::QorHUD(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc) : Va2BaseHUD(owner, desc) {}

QorHUD::~QorHUD() = default;

void QorHUD::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorHUD> t; // no rows
}
