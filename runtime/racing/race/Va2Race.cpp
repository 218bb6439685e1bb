#include "runtime/racing/race/Va2Race.h"

#include "platform/engine/GameContext.h"
#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Race, "Va2Race", GameServices::Component)

Va2Race::Va2Race(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2Race* Va2Race::s_pCurrent = nullptr;

// A race that goes without being stopped must not stay reachable.
Va2Race::~Va2Race()
{
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

int Va2Race::Start(Game::GameContext& context)
{
    if (!context.IsComponentSkip())
        s_pCurrent = this;
    return 0;
}

int Va2Race::Stop(Game::GameContext& context)
{
    // Only the race that is current clears the link; another race's stop leaves it alone.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
    return 0;
}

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
