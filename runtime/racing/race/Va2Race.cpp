#include "runtime/racing/race/Va2Race.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Race, "Va2Race", GameServices::Component)

Va2Race::Va2Race(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2Race::~Va2Race() = default;

void Va2Race::RegisterMembers()
{
    Core::MemberTable<Va2Race> t;
    if (!t.IsNew())
        return;
    t.Field("NbLaps", &Va2Race::m_iNbLaps);
    t.Field("NbCheckPoints", &Va2Race::m_iNbCheckPoints);
    t.Field("Path", &Va2Race::m_path);
    t.Field("Music", &Va2Race::m_music);
    t.Field("Music gain", &Va2Race::m_fMusicGain);
    t.Field("(Editor) Play Alone", &Va2Race::m_bEditorPlayAlone);
    t.Field("(Editor) Config IA", &Va2Race::m_bEditorConfigIA);
    t.Field("(Editor) No Reverse", &Va2Race::m_bEditorNoReverse);
}
