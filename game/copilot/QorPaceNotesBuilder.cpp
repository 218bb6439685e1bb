#include "game/copilot/QorPaceNotesBuilder.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorPaceNotesBuilder, "QorPaceNotesBuilder", Brenmor::GameServices::Component)

QorPaceNotesBuilder::QorPaceNotesBuilder(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorPaceNotesBuilder::~QorPaceNotesBuilder() = default;

// Building and loading the notes belong to the pace-note tools; the buttons exist so the
// editor and levels see the builder's full table.
void QorPaceNotesBuilder::Rebuild() {}
void QorPaceNotesBuilder::Reload() {}

void QorPaceNotesBuilder::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorPaceNotesBuilder> t;
    if (!t.IsNew())
        return;
    t.Field("SS", &QorPaceNotesBuilder::m_iSS);
    t.Field("Spline", &QorPaceNotesBuilder::m_spline);
    t.Callback("Rebuild", &QorPaceNotesBuilder::Rebuild, 0x10);
    t.Callback("Reload", &QorPaceNotesBuilder::Reload);
}
