#include "runtime/racing/ai/Va2Learner.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Learner, "Va2Learner", GameServices::Component)

Va2Learner::Va2Learner(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2Learner::~Va2Learner() = default;

void Va2Learner::RegisterMembers()
{
    Core::MemberTable<Va2Learner> t;
    if (!t.IsNew())
        return;
    t.Accessor("Learning on", &Va2Learner::GetLearning, &Va2Learner::SetLearning).DeclareSettingKey("%s.Learning");
    t.Field("Setting Suffix", &Va2Learner::m_vSettingSuffixes);
    t.Field("Min value", &Va2Learner::m_vfMinValues);
    t.Field("Max value", &Va2Learner::m_vfMaxValues);
    t.Field("Step", &Va2Learner::m_vfSteps);
}

int Va2Learner::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    static constexpr Va2TunableProperty::SettingRange kRanges[] = {{"Learning on", 1.f, 0.f, 1.f}};
    Va2SettingPrefix prefix; // not kept: each push builds its own
    if (Va2TunableProperty::DeclareForActor(*this, prefix, "%s.Va2Learner", GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

void Va2Learner::SetLearning(const bool& bLearning)
{
    m_bLearning = bLearning;
    if (!Va2SettingPush::IsLive(m_bSettingsDeclared))
        return;
    Va2SettingPrefix prefix; // built at each push: the actor may have been renamed
    prefix.Build("%s.Va2Learner", GetOwner());
    Va2SettingPush::PushInt(prefix.Get(), "%s.Learning", m_bLearning ? 1 : 0);
}
