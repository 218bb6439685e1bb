/*
 * Keeps a fixed set of particle effect instances per effect value and lends them to cars. The
 * table gives each effect its spawner path and instance count; the constructor sizes the slot
 * lists from it, and LoadSlot fills them, driven by LoadStep one slot a call or by LoadAll in one
 * go. Acquire and AcquireAtWorld pick an instance through FindFree, link it to a node and start
 * it. Nothing is handed back explicitly: an instance counts as free once it is loaded and not
 * running.
 */
#include "game/vehicle/fx/QorVehicleFxPool.h"

#include <iterator>

#include "platform/render/ParticleEffects.h"

using namespace Brenmor;
using Graphics::HHParticleEffectInstance;

const Core::StringEnumerator* QorVehicleFxPoolEffect::GetTable()
{
    // The counts add up to 61 instances, so a full LoadStep run takes 61 successful calls. The
    // closing row, value 29, is one past the last effect and is never pooled, as IsEffectValue
    // stops at 28.
    static Core::StringEnumerator s_table[] = {
        {0, 4, "PARTICLES/TARMAC/TARMAC_SMOKE_BRAKE.PKFX/Spawner"},
        {1, 4, "PARTICLES/TARMAC/TARMAC_SMOKE_ACCEL.PKFX/Spawner"},
        {2, 4, "PARTICLES/TARMAC/TARMAC_SMOKE_DRIFT.PKFX/Spawner"},
        {3, 1, "PARTICLES/DIRT_BACK.PKFX/Spawner"},
        {4, 2, "PARTICLES/DIRT_TRAIL.PKFX/Spawner"},
        {5, 2, "PARTICLES/GRAVEL_REAR_WHEEL_SMOKE.PKFX/Spawner"},
        {6, 2, "PARTICLES/GRAVEL_REAR_ROCKS.PKFX/Spawner"},
        {7, 2, "PARTICLES/GRAVEL_FRONT_WHEEL_SMOKE.PKFX/Spawner"},
        {8, 2, "PARTICLES/GRAVEL_FRONT_ROCKS.PKFX/Spawner"},
        {9, 1, "PARTICLES/DRIFT/DRIFT_TURN_OPPSIDE_ROCKS.PKFX/Spawner"},
        {10, 1, "PARTICLES/DRIFT/DRIFT_TURN_OPPSIDE_SMOKE.PKFX/Spawner"},
        {11, 1, "PARTICLES/DRIFT/DRIFT_TURN_SIDE_SMOKE.PKFX/Spawner"},
        {12, 1, "PARTICLES/DRIFT/DRIFT_TURN_WHEEL_ROCKS.PKFX/Spawner"},
        {13, 1, "PARTICLES/DRIFT/DRIFT_TURN_WHEEL_SMOKE.PKFX/Spawner"},
        {14, 1, "PARTICLES/IMPACTS/COLLISION_IMPACT.PKFX/Spawner"},
        {15, 1, "PARTICLES/IMPACTS/COLLISION_FRICTIONS.PKFX/Spawner"},
        {16, 10, "PARTICLES/IMPACTS/IMPACT_SPARKS.PKFX/Spawner"},
        {17, 2, "PARTICLES/IMPACTS/IMPACT_BUSH.PKFX/Spawner"},
        {18, 2, "PARTICLES/IMPACTS/IMPACT_BRANCH.PKFX/Spawner"},
        {19, 2, "PARTICLES/IMPACTS/IMPACT_CACTUS.PKFX/Spawner"},
        {20, 2, "PARTICLES/IMPACTS/IMPACT_POPPY.PKFX/Spawner"},
        {21, 2, "PARTICLES/IMPACTS/IMPACT_COLZA.PKFX/Spawner"},
        {22, 2, "PARTICLES/IMPACTS/IMPACT_FERN.PKFX/Spawner"},
        {23, 2, "PARTICLES/IMPACTS/IMPACT_HEATHER.PKFX/Spawner"},
        {24, 1, "PARTICLES/WATER/RIVER.PKFX/Spawner"},
        {25, 2, "PARTICLES/WATER/WATER_FRONT_WHEEL.PKFX/Spawner"},
        {26, 2, "PARTICLES/WATER/WATER_REAR_WHEEL.PKFX/Spawner"},
        {27, 1, "PARTICLES/WATER/PUDDLE.PKFX/Spawner"},
        {28, 1, "PARTICLES/MOTOR/MOTOR_SMOKE.PKFX/Spawner"},
        {29, "The end"},
    };
    static_assert(std::size(s_table) == kEntryCount);
    return s_table;
}

QorVehicleFxPool* QorVehicleFxPool::s_pInstance = nullptr;

namespace {

constexpr float kImpactPlayLength = 1.f; // s

bool IsEffectValue(int iValue)
{
    return iValue >= 0 && iValue < QorVehicleFxPoolEffect::kEffectCount;
}

// A node's world placement: its local matrices composed up to the root; identity for none.
Math::Matrix34 ParentWorldMatrix(const Graphics::GraphNode* pNode)
{
    // Walks upwards, multiplying each node's matrix on the left: for a parent P under a root R the
    // result goes P, then R * P.
    Math::Matrix34 world;
    int iDepth = 0;
    for (; pNode && iDepth < 256; pNode = pNode->GetParentNode(), ++iDepth) // bounded: a looped graph cannot hang us
        world = Math::Matrix34Multiply(pNode->GetLocalMatrix(), world);
    return world;
}

} // namespace

uint32_t QorVehicleFxPool::GetPoolCount(int iValue)
{
    if (!IsEffectValue(iValue))
        return 0;
    return QorVehicleFxPoolEffect(iValue).GetData();
}

QorVehicleFxPool::QorVehicleFxPool()
{
    // Each list gets its final length here, filled with null pointers, so LoadSlot only replaces
    // entries and a slot number stays valid until Destroy.
    m_vInstances.resize(QorVehicleFxPoolEffect::kEffectCount);
    for (int i = 0; i < QorVehicleFxPoolEffect::kEffectCount; ++i)
        m_vInstances[i].resize(GetPoolCount(i));
}

QorVehicleFxPool::~QorVehicleFxPool() = default;

int QorVehicleFxPool::CreateInstance()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorVehicleFxPool();
    return 0;
}

int QorVehicleFxPool::DestroyInstance()
{
    if (!s_pInstance)
        return 0x10000;
    // The lists are emptied before the object goes; if a Destroy override fails, s_pInstance stays
    // set and the call can be repeated.
    const int iResult = s_pInstance->Destroy();
    if (iResult != 0)
        return iResult;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

int QorVehicleFxPool::Destroy()
{
    ReleaseAll();
    m_vInstances.clear();
    return 0;
}

void QorVehicleFxPool::ReleaseAll()
{
    if (!m_bLoaded && m_iEffectCursor == 0 && m_uSlotCursor == 0)
        return;
    for (std::vector<InstancePtr>& vList : m_vInstances)
        for (InstancePtr& pSlot : vList)
            pSlot = nullptr;
    m_iEffectCursor = 0;
    m_uSlotCursor = 0;
    m_bLoaded = false;
}

int QorVehicleFxPool::LoadSlot(int iEffect, uint32_t uSlot)
{
    if (static_cast<size_t>(iEffect) >= m_vInstances.size() || uSlot >= m_vInstances[iEffect].size())
        return 0x10000; // a destroyed pool has no lists left to fill
    InstancePtr& pSlot = m_vInstances[iEffect][uSlot];
    // The instance is stored before it is loaded, so a failed Load can leave an unloaded entry,
    // which is why FindFree asks IsLoaded; another attempt at the slot replaces it.
    pSlot = Graphics::HHParticlesManager::GetInstance().NewEffect(true);
    // The collision impact is a burst that nobody stops: it plays out and frees its one
    // instance for the next impact. The other effects run until their owner stops them.
    if (iEffect == QorVehicleFxPoolEffect::COLLISION_IMPACT)
        pSlot->SetPlayLength(kImpactPlayLength);
    return pSlot->Load(QorVehicleFxPoolEffect(iEffect).GetName(), 0);
}

int QorVehicleFxPool::LoadStep(bool& bDone)
{
    if (m_bLoaded) {
        bDone = true;
        return 0;
    }
    if (m_iEffectCursor < QorVehicleFxPoolEffect::kEffectCount) {
        if (m_uSlotCursor < GetPoolCount(m_iEffectCursor)) {
            if (const int iStatus = LoadSlot(m_iEffectCursor, m_uSlotCursor))
                return iStatus;
            ++m_uSlotCursor;
        }
        // Tested apart from the load above so that an effect with a count of 0 is stepped over
        // too. With a count of 4, the fourth call fills slot 3, raises the slot cursor to 4 and
        // moves on to slot 0 of the next effect.
        if (m_uSlotCursor >= GetPoolCount(m_iEffectCursor)) {
            ++m_iEffectCursor;
            m_uSlotCursor = 0;
        }
        // After effect 28 the cursor reaches 29 and control falls through, so the call that loads
        // the last instance also reports the end.
        if (m_iEffectCursor < QorVehicleFxPoolEffect::kEffectCount) {
            bDone = false;
            return 0;
        }
    }
    m_iEffectCursor = 0;
    m_uSlotCursor = 0;
    m_bLoaded = true;
    bDone = true;
    return 0;
}

int QorVehicleFxPool::LoadAll()
{
    if (m_bLoaded)
        return 0;
    for (int iEffect = 0; iEffect < QorVehicleFxPoolEffect::kEffectCount; ++iEffect)
        for (uint32_t uSlot = 0; uSlot < GetPoolCount(iEffect); ++uSlot)
            if (const int iStatus = LoadSlot(iEffect, uSlot))
                return iStatus;
    m_iEffectCursor = 0;
    m_uSlotCursor = 0;
    m_bLoaded = true;
    return 0;
}

void QorVehicleFxPool::StopAll()
{
    if (!m_bLoaded)
        return;
    for (std::vector<InstancePtr>& vList : m_vInstances)
        for (InstancePtr& pInstance : vList)
            if (pInstance) {
                pInstance->Stop();
                pInstance->Unlink();
            }
}

void QorVehicleFxPool::StopAllUnder(const Graphics::GraphNode* pParent)
{
    if (!pParent)
        return;
    // Compares the direct parent only; an instance linked to a node further down is left running.
    // m_bLoaded is not asked, so this also works on a pool that is partly loaded.
    for (std::vector<InstancePtr>& vList : m_vInstances)
        for (InstancePtr& pInstance : vList)
            if (pInstance && pInstance->GetParentNode() == pParent) {
                pInstance->Stop();
                pInstance->Unlink();
            }
}

const std::vector<QorVehicleFxPool::InstancePtr>& QorVehicleFxPool::GetInstances(int iValue) const
{
    // A static empty list gives callers a reference that stays valid after the return.
    static const std::vector<InstancePtr> s_none;
    if (static_cast<size_t>(iValue) >= m_vInstances.size())
        return s_none;
    return m_vInstances[iValue];
}

HHParticleEffectInstance* QorVehicleFxPool::FindFree(int iValue) const
{
    // Slots are searched in order and nothing is reserved: until the returned instance is started,
    // the next call finds the same one. The pointer is borrowed, since the slot keeps its strong
    // reference.
    for (const InstancePtr& pInstance : GetInstances(iValue))
        if (pInstance && pInstance->IsLoaded() && !pInstance->Running())
            return pInstance.Get();
    return nullptr;
}

HHParticleEffectInstance* QorVehicleFxPool::Acquire(Graphics::GraphNode* pParent, const Math::Matrix34& local,
                                                    int iValue) const
{
    HHParticleEffectInstance* pInstance = FindFree(iValue);
    if (!pInstance)
        return nullptr;
    pInstance->LinkToNode(pParent);
    pInstance->SetLocalMatrix(local);
    pInstance->m_bLocalMatrixChanged = true;
    pInstance->m_bEnabled = true;
    // Start takes a world placement, while local is relative to the parent; with a null parent the
    // world matrix is identity and local is used as it is.
    const Math::Matrix34 parentWorld = ParentWorldMatrix(pParent);
    pInstance->Start(Math::Matrix34Multiply(parentWorld, local));
    return pInstance;
}

HHParticleEffectInstance* QorVehicleFxPool::AcquireAtWorld(const Math::Matrix34& world, Graphics::GraphNode* pParent,
                                                           const QorVehicleFxPoolEffect& effect) const
{
    HHParticleEffectInstance* pInstance = FindFree(effect);
    if (!pInstance)
        return nullptr;
    pInstance->LinkToNode(pParent);
    pInstance->SetWorldMatrix(world);
    pInstance->m_bEnabled = true;
    pInstance->Start(world);
    return pInstance;
}
