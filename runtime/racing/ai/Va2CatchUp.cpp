/*
 * Works out a catch-up handicap for computer-driven cars from their gap to the leader or to the
 * last car. Apply picks the gap by race rank, GetFactorAt turns it into a strength by
 * interpolating a table of steps, and the signed result is stored on the vehicle. The steps and
 * the on/off switch are tunable properties: they are declared at init, listened to between Start
 * and Stop, read back when a setting changes, and offered for pushing after a store.
 */
#include "runtime/racing/ai/Va2CatchUp.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2TunableProperty.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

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

// A catch-up dropped without its stop must not stay behind as a listener.
Va2CatchUp::~Va2CatchUp()
{
    Va2TunableProperty::StopListening(this);
}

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
            // The doubled percent sign survives this pass: for step 0 the key becomes
            // "%s.Distance0", with its %s left for the prefix.
            std::snprintf(names.acKey, sizeof(names.acKey), kStepValues[j].pKey, i);
            // Byte offset of one value in the component: where step i starts in the array plus
            // where the value lies in a Step.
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
    // Has to come before the step declarations below, which take their property names from
    // g_stepNames, filled during registration.
    RegisterMembers();
    Va2TunableProperty::Declare(*this, "Activate", m_prefix.Get(), 1.f, 0.f, 1.f);
    for (int i = 0; i < kStepCount; ++i)
        for (int j = 0; j < 3; ++j)
            Va2TunableProperty::Declare(*this, g_stepNames[i][j].acProperty, m_prefix.Get(), 0.01f, kStepValues[j].fMin,
                                        kStepValues[j].fMax);
    // Raised only after the last Declare, so a store callback that fires during the declarations
    // still sees it false.
    m_bSettingsDeclared = true;
    return 0;
}

int Va2CatchUp::Start(Game::GameContext& context)
{
    const int iResult = Component::Start(context);
    if (iResult != 0)
        return iResult;
    Va2TunableProperty::StartListening(this, *this, GetStaticTypeInfo(), m_prefix.Get());
    return 0;
}

int Va2CatchUp::Stop(Game::GameContext& context)
{
    const int iResult = Component::Stop(context);
    // Runs whatever the base class returned, so a failed stop leaves no listener behind.
    Va2TunableProperty::StopListening(this);
    return iResult;
}

// Finds the first step whose distance exceeds the gap and interpolates from the step before it, or
// from 0 m and factor 0 for the first step. A gap of 75 between steps of 50 m at 0.2 and 100 m at
// 0.6 gives 0.2 + 25 * 0.4 / 50 = 0.4. The search expects distances in ascending order.
float Va2CatchUp::GetFactorAt(float fGap) const
{
    float fFactor = 0.f;
    // a NaN gap (a broken distance) gives no help
    if (fGap != 0.f && !std::isnan(fGap)) {
        int i = 0;
        while (i < kStepCount && !(m_aSteps[i].m_fDistance > fGap))
            ++i;
        // From the last step's distance onwards the factor stays flat at that step's value.
        if (fGap >= m_aSteps[kStepCount - 1].m_fDistance || i == kStepCount) {
            fFactor = m_aSteps[kStepCount - 1].m_fAIFactor;
        } else {
            const float fFromDistance = i > 0 ? m_aSteps[i - 1].m_fDistance : 0.f;
            const float fFromFactor = i > 0 ? m_aSteps[i - 1].m_fAIFactor : 0.f;
            const float fSpan = m_aSteps[i].m_fDistance - fFromDistance;
            const float fRise = m_aSteps[i].m_fAIFactor - fFromFactor;
            // a car ahead of the leader with a first step at 0 m: no span, it stays at the start point
            fFactor = fSpan != 0.f ? fFromFactor + (fGap - fFromDistance) * fRise / fSpan : fFromFactor;
        }
    }
    // the band only ever helps, and never by more than 0.9
    if (!(fFactor > 0.f))
        return 0.f;
    return fFactor > 0.9f ? 0.9f : fFactor;
}

// A value of -1 for fLeader or fLast means there is no such car to compare with. Each early return
// leaves the vehicle's handicap as it was.
void Va2CatchUp::Apply(Va2Vehicle* pVehicle, float fOwn, float fLeader, float fLast)
{
    if (!pVehicle || !m_bActivate || pVehicle->IsPlayerDriven())
        return;
    const Va2VehicleRaceStats* pStats = pVehicle->m_pRaceStats;
    if (!pStats || pStats->m_iCurrentLap < 1)
        return;
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    if (pNetwork && pNetwork->IsSessionActive())
        return;

    const int iPosition = pStats->m_iRank;
    const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance;
    const int iHalf = pManager ? pManager->m_iNbVehicles / 2 : 0;
    const bool bHasLeader = fLeader != -1.f;
    const bool bHasLast = fLast != -1.f;
    float fGap = 0.f;
    bool bBehind = false;
    // With both reference cars known, the rank chooses: among 8 vehicles iHalf is 4, so ranks
    // below 4 use the gap to the leader and the others the gap to the last car. With only one
    // known, that one is used whatever the rank; with neither, the gap stays 0 and so does the
    // factor.
    if (bHasLeader && (!bHasLast || iPosition < iHalf)) {
        fGap = fOwn - fLeader;
        bBehind = true;
    }
    if (bHasLast && (!bHasLeader || iPosition >= iHalf)) {
        fGap = fLast - fOwn;
        bBehind = false;
    }
    const float fFactor = GetFactorAt(fGap);
    // The sign tells which gap was used: a factor of 0.4 is stored as -0.4 when measured to the
    // leader and as 0.4 when measured to the last car.
    pVehicle->m_fCatchUpHandicap = bBehind ? -fFactor : fFactor;
}

void Va2CatchUp::UpdateSettingValue(uint32_t uSettingId)
{
    // The id is not looked at: any change reads the properties back under this component's prefix.
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), m_prefix.Get(), m_bReadingSettings);
}

void Va2CatchUp::AfterStore(const StringId& name)
{
    // Both flags gate the push, so a store made while declaring or reading back settings can be
    // told apart from an ordinary edit.
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, name, m_prefix.Get());
}
