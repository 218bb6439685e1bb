#include "runtime/racing/paths/Va2PathRecorder.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PathRecorder, "Va2PathRecorder", GameServices::Component)

namespace {

constexpr const char* kPrefixFormat = "%s.Va2PathRecorder";

} // namespace

Va2PathRecorder::Va2PathRecorder(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    m_vPoints.reserve(kReservedPoints);
}

Va2PathRecorder::~Va2PathRecorder() = default;

void Va2PathRecorder::RegisterMembers()
{
    Core::MemberTable<Va2PathRecorder> t;
    if (!t.IsNew())
        return;
    using C = Va2PathRecorder;
    t.Accessor("Record on", &C::GetRecording, &C::SetRecording).DeclareSettingKey("%s.Recording");
    t.Accessor("Sampling (sec)", &C::GetSampling, &C::SetSampling).DeclareSettingKey("%s.Sampling");
}

int Va2PathRecorder::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    static constexpr Va2TunableProperty::SettingRange kRanges[] = {
        {"Record on", 1.f, 0.f, 1.f},
        {"Sampling (sec)", 0.05f, 0.001f, Va2TunableProperty::kNoMaximum},
    };
    Va2SettingPrefix prefix; // not kept: each push builds its own
    if (Va2TunableProperty::DeclareForActor(*this, prefix, kPrefixFormat, GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

void Va2PathRecorder::SetRecording(const bool& bRecording)
{
    m_bRecording = bRecording;
    if (!Va2SettingPush::IsLive(m_bSettingsDeclared))
        return;
    Va2SettingPrefix prefix; // built at each push
    prefix.Build(kPrefixFormat, GetOwner());
    Va2SettingPush::PushInt(prefix.Get(), "%s.Recording", m_bRecording ? 1 : 0);
}

void Va2PathRecorder::SetSampling(const float& fSampling)
{
    m_fSampling = fSampling;
    if (!Va2SettingPush::IsLive(m_bSettingsDeclared))
        return;
    Va2SettingPrefix prefix;
    prefix.Build(kPrefixFormat, GetOwner());
    Va2SettingPush::PushFloat(prefix.Get(), "%s.Sampling", m_fSampling);
}
