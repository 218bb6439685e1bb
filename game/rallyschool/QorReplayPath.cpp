#include "game/rallyschool/QorReplayPath.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorReplayPath, "QorReplayPath", Brenmor::GameServices::RenderEntity)

QorReplayPath::QorReplayPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : RenderEntity(owner, desc)
{
}

QorReplayPath::~QorReplayPath() = default;

void QorReplayPath::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorReplayPath> t;
    if (!t.IsNew())
        return;
    t.Field("Middle Models", &QorReplayPath::m_middleModels);
    t.Field("Replay", &QorReplayPath::m_sReplay, 0x01);
    t.Field("Normal Offset", &QorReplayPath::m_fNormalOffset);
    t.FieldWithMinimum("Precision", &QorReplayPath::m_fPrecision, 0.f);
    t.FieldWithMinimum("Width Scale", &QorReplayPath::m_fWidthScale, 0.f);
    t.Field("CastShadow", &QorReplayPath::m_bCastShadow);
    t.Field("SrcRoadWidth", &QorReplayPath::m_fSrcRoadWidth, 0x08);
    t.Field("RoadDistance", &QorReplayPath::m_fRoadDistance, 0x08);
}
