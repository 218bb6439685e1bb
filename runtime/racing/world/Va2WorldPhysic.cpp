#include "runtime/racing/world/Va2WorldPhysic.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2WorldPhysic, "Va2WorldPhysic", GameServices::Component)

Va2WorldPhysic* Va2WorldPhysic::s_pInstance = nullptr;

Va2WorldPhysic::Va2WorldPhysic(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    // World physics sets up before the components that read surfaces.
    m_iOrder = -1;
    s_pInstance = this;
}

Va2WorldPhysic::~Va2WorldPhysic()
{
    // Only the current instance clears the pointer: destroying an older world physics after
    // a newer one was made must not leave the level without its instance.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void Va2WorldPhysic::RegisterMembers()
{
    // No rows of its own; the table exists so the editor lists none.
    Core::MemberTable<Va2WorldPhysic> t;
}
