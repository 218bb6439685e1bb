/*
 * Records what a game asks of its particle effects. The manager makes instances and knows which
 * spawner paths fail; Load asks it, and only a loaded instance can be started. Attributes live in
 * two maps, plain floats and typed values, which the typed setters write together. Two shortcuts
 * spare them the name lookup: a slot's pointers, valid while its stamp equals the instance's, and
 * a small table of recent names. Both are dropped when a typed entry is erased.
 */
#include "platform/render/ParticleEffects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/core/Clock.h"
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
    // Loading again ends the current run, so the new spawner needs its own Start.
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
    m_dStartClock = Core::GetClock()->GetCurrentClockPrecise();
    ++m_iStartCount;
}

void HHParticleEffectInstance::Stop()
{
    // Only the flag falls; the start matrix, start count and attributes stay readable.
    m_bRunning = false;
}

void HHParticleEffectInstance::LinkToNode(GraphNode* pParent)
{
    if (pParent)
        pParent->AddChild(this);
}

uint64_t HHParticleEffectInstance::EntryStamp::Next()
{
    static std::atomic<uint64_t> s_uLast{0};
    // fetch_add returns the old value, so the first stamp is 1 and 0 stays free for a slot that
    // has found nothing. Relaxed order is enough, because the numbers only have to be unique.
    return s_uLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool HHParticleEffectInstance::MakeTypedValue(const char* pName, const void* pValue, int iBaseType, TypedValue& typed)
{
    typed.iBaseType = iBaseType;
    if (iBaseType == kBaseTypeFloat) {
        typed.value.x = *static_cast<const float*>(pValue);
    } else if (iBaseType == kBaseTypeFloat4) {
        const float* pf = static_cast<const float*>(pValue);
        typed.value = Math::Vector4(pf[0], pf[1], pf[2], pf[3]);
    } else if (iBaseType == kBaseTypeInt) {
        // A float holds integers exactly only up to 2^24, so 16777217 is stored as 16777216.
        typed.value.x = static_cast<float>(*static_cast<const int32_t*>(pValue));
    } else {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "HHParticleEffectInstance::_SetAttributeImpl",
                   "Attribute \"%s\": unknown base type %d", pName, iBaseType);
        return false;
    }
    return true;
}

void HHParticleEffectInstance::SetAttribute(HHParticleAttributeSlot& slot, const void* pValue, int iBaseType)
{
    if (!slot.m_pName || !pValue)
        return;
    TypedValue typed;
    if (!MakeTypedValue(slot.m_pName, pValue, iBaseType, typed))
        return;
    // std::map never moves its elements, so adding other names leaves these pointers valid; only
    // an erase or another instance calls for a new search.
    if (slot.m_uStamp != m_entryStamp.uValue) {
        slot.m_pValue = &EntryIterator(m_attributes, slot.m_pName)->second;
        slot.m_pTyped = &EntryIterator(m_typedAttributes, slot.m_pName)->second;
        slot.m_uStamp = m_entryStamp.uValue;
    }
    *slot.m_pValue = typed.value.x;
    *slot.m_pTyped = typed;
}

void HHParticleEffectInstance::_SetAttributeImpl(const char* pName, const void* pValue, int iBaseType)
{
    if (!pName || !pValue)
        return;
    TypedValue typed;
    if (!MakeTypedValue(pName, pValue, iBaseType, typed))
        return;
    for (const RecentEntry& recent : m_recent.aEntries) {
        // The pointer test is cheap and rejects most entries. The text is compared as well,
        // because a reused buffer can hold another name at the same address.
        if (recent.pName == pName && std::strcmp(recent.pKey->c_str(), pName) == 0) {
            *recent.pValue = typed.value.x;
            *recent.pTyped = typed;
            return;
        }
    }
    const auto itValue = EntryIterator(m_attributes, pName);
    const auto itTyped = EntryIterator(m_typedAttributes, pName);
    itValue->second = typed.value.x;
    itTyped->second = typed;
    RecentEntry& recent = m_recent.aEntries[m_recent.iNext];
    // Wraps round the 8 entries: after index 7 comes 0, so a ninth new name replaces the oldest.
    m_recent.iNext = (m_recent.iNext + 1) % kRecentEntries;
    recent = RecentEntry{pName, &itValue->first, &itValue->second, &itTyped->second};
}

void HHParticleEffectInstance::SetAttribute(std::string_view sName, float fValue)
{
    Entry(m_attributes, sName) = fValue;
    // With the typed entry gone, GetAttributeVector falls back to the plain float and the base
    // type reads 0. Otherwise the old typed value would hide the new one.
    if (auto it = m_typedAttributes.find(sName); it != m_typedAttributes.end()) {
        m_recent.Forget(); // the typed entry a remembered name points at may be this one
        m_entryStamp = EntryStamp(); // and so may an attribute slot's
        m_typedAttributes.erase(it);
    }
}

Math::Vector4 HHParticleEffectInstance::GetAttributeVector(std::string_view sName) const
{
    if (const auto it = m_typedAttributes.find(sName); it != m_typedAttributes.end())
        return it->second.value;
    return Math::Vector4(GetAttribute(sName), 0.f, 0.f, 0.f);
}

int HHParticleEffectInstance::GetAttributeBaseType(std::string_view sName) const
{
    const auto it = m_typedAttributes.find(sName);
    return it == m_typedAttributes.end() ? 0 : it->second.iBaseType;
}

void HHParticleEffectInstance::SetShapeDimensions(std::string_view sShape, const Math::Vector3& dimensions)
{
    // Creates the shape if needed but leaves its transform count alone, so a shape that was only
    // sized reports 0.
    Entry(m_shapes, sShape).dimensions = dimensions;
}

void HHParticleEffectInstance::SetShapeTransform(std::string_view sShape, const Math::Matrix34& transform)
{
    Shape& shape = Entry(m_shapes, sShape);
    shape.transform = transform;
    ++shape.iTransformCount;
}

Math::Vector3 HHParticleEffectInstance::GetShapeDimensions(std::string_view sShape) const
{
    const auto it = m_shapes.find(sShape);
    return it == m_shapes.end() ? Math::Vector3() : it->second.dimensions;
}

Math::Matrix34 HHParticleEffectInstance::GetShapeTransform(std::string_view sShape) const
{
    const auto it = m_shapes.find(sShape);
    // An unknown shape reads as a default matrix and is not added, so asking never makes HasShape
    // true.
    return it == m_shapes.end() ? Math::Matrix34() : it->second.transform;
}

int HHParticleEffectInstance::GetShapeTransformCount(std::string_view sShape) const
{
    const auto it = m_shapes.find(sShape);
    return it == m_shapes.end() ? 0 : it->second.iTransformCount;
}

float HHParticleEffectInstance::GetAttribute(std::string_view sName) const
{
    const auto it = m_attributes.find(sName);
    return it == m_attributes.end() ? 0.f : it->second;
}

namespace {
std::unique_ptr<HHParticlesManager>& ManagerSlot()
{
    // Built on first use, so it does not depend on the order in which other statics are
    // initialised.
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
    // Destroys the old manager, so a reference kept from GetInstance must not be used afterwards.
    // Existing effects hold no pointer to it and live on.
    ManagerSlot().reset(new HHParticlesManager());
}

StrongPtr<HHParticleEffectInstance> HHParticlesManager::NewEffect(bool bManual)
{
    ++m_iCreated;
    return StrongPtr<HHParticleEffectInstance>(new HHParticleEffectInstance());
}

bool HHParticlesManager::DoesSpawnerFail(const std::string& sPath) const
{
    // Compares the exact text, so another spelling of the same path does not match.
    return std::find(m_failingSpawners.begin(), m_failingSpawners.end(), sPath) != m_failingSpawners.end();
}

} // namespace Brenmor::Graphics
