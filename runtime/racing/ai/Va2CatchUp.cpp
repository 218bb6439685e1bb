#include "runtime/racing/ai/Va2CatchUp.h"

#include <cstddef>
#include <cstdio>

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2CatchUp, "Va2CatchUp", GameServices::Component)

namespace {

// Names of the three values of each step, with the step number appended.
struct StepValue {
    const char* pProperty;   // "Distance%d"
    const char* pKey;        // "%%s.Distance%d" once the step number is in
    size_t uOffset;          // inside a Step
    float fMin, fMax;
};
const StepValue kStepValues[] = {
    {"Distance%d", "%%s.Distance%d", offsetof(Va2CatchUp::Step, m_fDistance), 0.f, 500.f},
    {"Factor%d", "%%s.Factor%d", offsetof(Va2CatchUp::Step, m_fFactor), -0.99f, 0.99f},
    {"AIFactor%d", "%%s.AIFactor%d", offsetof(Va2CatchUp::Step, m_fAIFactor), -0.99f, 0.99f},
};

// The table's names and keys live as long as the property table (the descriptors keep the
// key pointers).
struct StepNames {
    char acProperty[32];
    char acKey[32];
};
StepNames g_stepNames[Va2CatchUp::kStepCount][3];

} // namespace

Va2CatchUp::Va2CatchUp(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2CatchUp::~Va2CatchUp() = default;

void Va2CatchUp::RegisterMembers()
{
    Core::MemberTable<Va2CatchUp> t;
    if (!t.IsNew())
        return;
    Va2TunableProperty::AddPushed(t, "Activate", &Va2CatchUp::m_bActivate, "%s.CatchUpOn", &Va2CatchUp::AfterStore);
    for (int i = 0; i < kStepCount; ++i) {
        for (int j = 0; j < 3; ++j) {
            StepNames& names = g_stepNames[i][j];
            std::snprintf(names.acProperty, sizeof(names.acProperty), kStepValues[j].pProperty, i);
            std::snprintf(names.acKey, sizeof(names.acKey), kStepValues[j].pKey, i);
            const uint32_t uOffset = Core::MemberOffset(&Va2CatchUp::m_aSteps, i) + kStepValues[j].uOffset;
            Va2TunableProperty::AddPushedAt<float>(t, names.acProperty, uOffset, names.acKey, &Va2CatchUp::AfterStore);
        }
    }
}

int Va2CatchUp::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    GameServices::Actor* pActor = GetOwner();
    if (!pActor || !pActor->GetParent())
        return 0x10000;
    m_prefix.Build("%s.CatchUp", pActor);
    RegisterMembers();
    Va2TunableProperty::Declare(*this, "Activate", m_prefix.Get(), 1.f, 0.f, 1.f);
    for (int i = 0; i < kStepCount; ++i)
        for (int j = 0; j < 3; ++j)
            Va2TunableProperty::Declare(*this, g_stepNames[i][j].acProperty, m_prefix.Get(), 0.01f, kStepValues[j].fMin,
                                        kStepValues[j].fMax);
    m_bSettingsDeclared = true;
    return 0;
}

void Va2CatchUp::UpdateSettingValue(uint32_t uSettingId)
{
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), m_prefix.Get(), m_bReadingSettings);
}

void Va2CatchUp::AfterStore(const StringId& name)
{
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, name, m_prefix.Get());
}
