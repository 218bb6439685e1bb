#include "runtime/racing/race/Va2RigidbodyElement.h"

#include "platform/object/MemberMap.h"
#include "runtime/racing/race/Va2InstanceList.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2RigidbodyElement, "Va2RigidbodyElement", GameServices::Component)

Va2RigidbodyElement::Va2RigidbodyElement(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    Va2InstanceList<Va2RigidbodyElement>::Add(this);
}

Va2RigidbodyElement::~Va2RigidbodyElement()
{
    Va2InstanceList<Va2RigidbodyElement>::Remove(this);
}

const std::vector<Va2RigidbodyElement*>& Va2RigidbodyElement::GetInstances()
{
    return Va2InstanceList<Va2RigidbodyElement>::Get();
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
