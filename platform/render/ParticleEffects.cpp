#include "platform/render/ParticleEffects.h"

#include <algorithm>
#include <memory>

#include "platform/core/Log.h"

namespace Brenmor::Graphics {

QMU_IMPLEMENT_TYPE(HHParticleEffectInstance, "Brenmor::Graphics::HHParticleEffectInstance", GraphNode)

int HHParticleEffectInstance::Load(const char* pSpawnerPath, int iFlags)
{
    const std::string sPath = pSpawnerPath ? pSpawnerPath : "";
    if (sPath.empty() || HHParticlesManager::GetInstance().DoesSpawnerFail(sPath)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "HHParticleEffectInstance::Load", "Cannot load particle spawner \"%s\"",
                   sPath.c_str());
        return 0x10000;
    }
    Stop();
    m_sSpawnerPath = sPath;
    m_bLoaded = true;
    HHParticlesManager::GetInstance().CountLoad();
    return 0;
}

void HHParticleEffectInstance::Start(const Math::Matrix34& world)
{
    if (!m_bLoaded)
        return;
    m_startMatrix = world;
    m_bRunning = true;
    ++m_iStartCount;
}

void HHParticleEffectInstance::Stop()
{
    m_bRunning = false;
}

void HHParticleEffectInstance::LinkToNode(GraphNode* pParent)
{
    if (pParent)
        pParent->AddChild(this);
}

float HHParticleEffectInstance::GetAttribute(const std::string& sName) const
{
    const auto it = m_attributes.find(sName);
    return it == m_attributes.end() ? 0.f : it->second;
}

namespace {
std::unique_ptr<HHParticlesManager>& ManagerSlot()
{
    static std::unique_ptr<HHParticlesManager> s_pManager;
    return s_pManager;
}
} // namespace

HHParticlesManager& HHParticlesManager::GetInstance()
{
    std::unique_ptr<HHParticlesManager>& pSlot = ManagerSlot();
    if (!pSlot)
        pSlot.reset(new HHParticlesManager());
    return *pSlot;
}

void HHParticlesManager::ResetInstance()
{
    ManagerSlot().reset(new HHParticlesManager());
}

StrongPtr<HHParticleEffectInstance> HHParticlesManager::NewEffect(bool bManual)
{
    ++m_iCreated;
    return StrongPtr<HHParticleEffectInstance>(new HHParticleEffectInstance());
}

bool HHParticlesManager::DoesSpawnerFail(const std::string& sPath) const
{
    return std::find(m_failingSpawners.begin(), m_failingSpawners.end(), sPath) != m_failingSpawners.end();
}

} // namespace Brenmor::Graphics
