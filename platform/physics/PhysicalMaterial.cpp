#include "platform/physics/PhysicalMaterial.h"

#include <algorithm>

namespace Brenmor::Physics {

PhysicalMaterial::PhysicalMaterial(std::string sName, float fStaticFriction, float fDynamicFriction,
                                   float fRestitution, uint32_t uFlags)
    : m_sName(std::move(sName)), m_uFlags(uFlags)
{
    SetFriction(fStaticFriction, fDynamicFriction);
    SetRestitution(fRestitution);
}

void PhysicalMaterial::SetFriction(float fStatic, float fDynamic)
{
    // clamp: a negative or NaN friction would make contacts push instead of hold
    m_fStaticFriction = fStatic >= 0.f ? fStatic : 0.f;
    m_fDynamicFriction = fDynamic >= 0.f ? fDynamic : 0.f;
}

void PhysicalMaterial::SetRestitution(float f)
{
    m_fRestitution = f >= 0.f ? std::min(f, 1.f) : 0.f;
}

PhysicalMaterialManager* PhysicalMaterialManager::GetInstance()
{
    static PhysicalMaterialManager s_manager;
    return &s_manager;
}

void PhysicalMaterialManager::RegisterGenerateFlagCallback(GenerateFlagCallback pCallback)
{
    m_pCallback = pCallback;
    for (Entry& e : m_materials) {
        const uint32_t uGenerated = m_pCallback ? m_pCallback(e.pMaterial->GetName().c_str()) : 0u;
        e.pMaterial->SetFlags(e.uExplicitFlags | uGenerated);
    }
}

PhysicalMaterial* PhysicalMaterialManager::GetOrCreate(const std::string& sName, float fFriction, float fRestitution,
                                                       uint32_t uExplicitFlags)
{
    if (PhysicalMaterial* pFound = Find(sName))
        return pFound;
    const uint32_t uGenerated = m_pCallback ? m_pCallback(sName.c_str()) : 0u;
    auto pMaterial = std::make_unique<PhysicalMaterial>(sName, fFriction, fFriction, fRestitution,
                                                        uExplicitFlags | uGenerated);
    pMaterial->m_uIndex = static_cast<uint32_t>(m_materials.size());
    PhysicalMaterial* pResult = pMaterial.get();
    m_materials.push_back({std::move(pMaterial), uExplicitFlags});
    return pResult;
}

PhysicalMaterial* PhysicalMaterialManager::Find(const std::string& sName) const
{
    for (const Entry& e : m_materials)
        if (e.pMaterial->GetName() == sName)
            return e.pMaterial.get();
    return nullptr;
}

PhysicalMaterial* PhysicalMaterialManager::GetDefaultMaterial()
{
    return GetOrCreate("Default", 1.f, 0.f, 0u);
}

PhysicalMaterial* PhysicalMaterialManager::GetByIndex(uint32_t u) const
{
    return u < m_materials.size() ? m_materials[u].pMaterial.get() : nullptr;
}

void PhysicalMaterialManager::Clear()
{
    m_materials.clear();
}

} // namespace Brenmor::Physics
