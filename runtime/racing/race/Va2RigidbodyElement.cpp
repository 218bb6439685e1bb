#include "runtime/racing/race/Va2RigidbodyElement.h"

#include <algorithm>

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2RigidbodyElement, "Va2RigidbodyElement", GameServices::Component)

namespace {

std::vector<Va2RigidbodyElement*>& RigidbodyElements()
{
    static std::vector<Va2RigidbodyElement*> s_list;
    return s_list;
}

} // namespace

Va2RigidbodyElement::Va2RigidbodyElement(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    RigidbodyElements().push_back(this);
}

Va2RigidbodyElement::~Va2RigidbodyElement()
{
    auto& list = RigidbodyElements();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Va2RigidbodyElement*>& Va2RigidbodyElement::GetInstances()
{
    return RigidbodyElements();
}

void Va2RigidbodyElement::RegisterMembers()
{
    Core::MemberTable<Va2RigidbodyElement> t;
    if (!t.IsNew())
        return;
    t.Field("Collision sound gain", &Va2RigidbodyElement::m_fCollisionSoundGain);
    t.Field("Sound min distance", &Va2RigidbodyElement::m_fSoundMinDistance);
    t.Field("Sound max distance", &Va2RigidbodyElement::m_fSoundMaxDistance);
}
