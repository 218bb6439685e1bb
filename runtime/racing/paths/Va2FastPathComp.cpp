#include "runtime/racing/paths/Va2FastPathComp.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2FastPathComp, "Va2FastPathComp", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2FastValuePathComp, "Va2FastValuePathComp", GameServices::Component)

namespace {

constexpr uint32_t kFlagEditorButton = 0x10;
constexpr uint32_t kFlagDebugDraw = 0x02;

} // namespace

Va2FastPathComp::Va2FastPathComp(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}

Va2FastPathComp::~Va2FastPathComp() = default;

void Va2FastPathComp::RegisterMembers()
{
    Core::MemberTable<Va2FastPathComp> t;
    if (!t.IsNew())
        return;
    t.Field("Loop", &Va2FastPathComp::m_bLoop);
    t.Callback("Reverse", &Va2FastPathComp::Reverse, kFlagEditorButton);
    t.Field("Debug draw", &Va2FastPathComp::m_bDebugDraw, kFlagDebugDraw);
    t.Field("Road Source", &Va2FastPathComp::m_roadSource);
    t.Field("Recursive Road", &Va2FastPathComp::m_bRecursiveRoad);
    t.Callback("Rebuild From Road", &Va2FastPathComp::RebuildFromRoad, kFlagEditorButton);
}

void Va2FastValuePathComp::RegisterMembers()
{
    Core::MemberTable<Va2FastValuePathComp> t;
    if (!t.IsNew())
        return;
    t.Field("Value", &Va2FastValuePathComp::m_fValue);
    t.Field("Ground Snap", &Va2FastValuePathComp::m_bGroundSnap);
}
