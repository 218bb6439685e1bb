#include "runtime/racing/vehicle/Va2VehicleSnd.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleSnd, "Va2VehicleSnd", GameServices::Component)

Va2VehicleSnd::Va2VehicleSnd(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pAudioDriver(Audio::GetAudioDriver())
{
    m_iOrder = 7; // after the vehicle (5), whose state it feeds to the audio
}

void Va2VehicleSnd::SetSlipThreshold(const float& f)
{
    m_fSlipThreshold = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetSlipContribution(const float& f)
{
    m_fSlipContribution = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetEngineTorqueContribution(const float& f)
{
    m_fEngineTorqueContribution = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetEngineSlipProductContribution(const float& f)
{
    m_fEngineSlipProductContribution = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2VehicleSnd::SetRPMModulationAmplitudePct(const float& f)
{
    m_fRPMModulationAmplitudePct = Core::ClampPropertyValue(f, 0.f, 100.f);
}

void Va2VehicleSnd::SetRPMModulationAmplitudeRandomPct(const float& f)
{
    m_fRPMModulationAmplitudeRandomPct = Core::ClampPropertyValue(f, 0.f, 100.f);
}

void Va2VehicleSnd::SetRPMModulationFrequencyRandomPct(const float& f)
{
    m_fRPMModulationFrequencyRandomPct = Core::ClampPropertyValue(f, 0.f, 100.f);
}

void Va2VehicleSnd::RegisterMembers()
{
    Core::MemberTable<Va2VehicleSnd> t;
    if (!t.IsNew())
        return;
    using S = Va2VehicleSnd;
    t.BeginCategory("Engine oscillations");
    t.Accessor("slip threshold", &S::GetSlipThreshold, &S::SetSlipThreshold).DeclareClamp(0, 1);
    t.Accessor("slip contribution", &S::GetSlipContribution, &S::SetSlipContribution).DeclareClamp(0, 1);
    t.Accessor("Engine Torque contribution", &S::GetEngineTorqueContribution, &S::SetEngineTorqueContribution)
        .DeclareClamp(0, 1);
    t.Accessor("Engine-slip product contribution", &S::GetEngineSlipProductContribution,
               &S::SetEngineSlipProductContribution)
        .DeclareClamp(0, 1);
    t.Accessor("RPM modulation amplitude pct", &S::GetRPMModulationAmplitudePct, &S::SetRPMModulationAmplitudePct)
        .DeclareClamp(0, 100);
    t.Accessor("RPM modulation amplitude random pct", &S::GetRPMModulationAmplitudeRandomPct,
               &S::SetRPMModulationAmplitudeRandomPct)
        .DeclareClamp(0, 100);
    t.Accessor("RPM modulation Frequency", &S::GetRPMModulationFrequency, &S::SetRPMModulationFrequency);
    t.Accessor("RPM modulation Frequency random pct", &S::GetRPMModulationFrequencyRandomPct,
               &S::SetRPMModulationFrequencyRandomPct)
        .DeclareClamp(0, 100);
    t.EndCategory();
}

// The engine's current driver, not the one seen at construction: a driver may be replaced.
void Va2VehicleSnd::PlayImpact(int iKind, const Math::Vector3& position, float fIntensity)
{
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver || iKind < 0 || iKind >= kImpactKindCount)
        return;
    const uint32_t uEvent = m_auImpactEvents[iKind];
    if (uEvent == 0)
        return;
    uint32_t uInstance = pDriver->CreateInstance(uEvent, &position, nullptr, false);
    if (uInstance == 0)
        return;
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "Intensity", &fIntensity);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_RELEASE, nullptr, nullptr); // not kept: it ends on its own
}

void Va2VehicleSnd::PlayPlateHit(float fIntensity)
{
    m_fPlateHitIntensity = fIntensity;
    Audio::IAudioDriver* pDriver = Audio::GetAudioDriver();
    if (!pDriver)
        return;
    const Math::Vector3 position = GetOwner() ? GetOwner()->GetWorldTransform().translation : Math::Vector3();
    uint32_t& uInstance = m_auEventInstances[kPlateHitSlot];
    if (uInstance == 0) {
        if (m_auEventDescriptions[kPlateHitSlot] == 0)
            return;
        uInstance = pDriver->CreateInstance(m_auEventDescriptions[kPlateHitSlot], &position, nullptr, true);
        if (uInstance == 0)
            return;
    }
    if (pDriver->IsInstancePlaying(uInstance))
        return;
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &position);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_SET_PARAMETER, "PlateHitIntensity", &fIntensity);
    pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_START, nullptr, nullptr);
}
