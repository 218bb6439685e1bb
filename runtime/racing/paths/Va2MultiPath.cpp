#include "runtime/racing/paths/Va2MultiPath.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2MultiPath, "Va2MultiPath", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2MultiPathSection, "Va2MultiPathSection", GameServices::Component)

Va2MultiPath::Va2MultiPath(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2MultiPath::~Va2MultiPath() = default;

void Va2MultiPath::RegisterMembers()
{
    Core::MemberTable<Va2MultiPath> t;
    if (!t.IsNew())
        return;
    t.Field("FirstSection", &Va2MultiPath::m_firstSection);
    t.Field("ValuePath", &Va2MultiPath::m_bValuePath);
    t.Field("DebugDraw", &Va2MultiPath::m_bDebugDraw);
    t.Field("Loop", &Va2MultiPath::m_bLoop);
}

Va2MultiPathSection::Va2MultiPathSection(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

Va2MultiPathSection::~Va2MultiPathSection() = default;

void Va2MultiPathSection::RegisterMembers()
{
    Core::MemberTable<Va2MultiPathSection> t;
    if (!t.IsNew())
        return;
    t.Field("SectionsAfter", &Va2MultiPathSection::m_sectionsAfter);
}
