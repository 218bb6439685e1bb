#include "runtime/racing/optics/Va2Optic.h"

#include "platform/render/Lights.h"
#include "platform/render/MeshComponent.h"
#include "platform/object/Actor.h"

using namespace Brenmor;

namespace {

// The next node of a depth-first walk below pRoot (children, then siblings, climbing back
// up); null once the walk would leave pRoot.
Graphics::GraphNode* NextNode(Graphics::GraphNode* pNode, Graphics::GraphNode* pRoot)
{
    if (Graphics::GraphNode* pChild = pNode->GetChildNode())
        return pChild;
    while (pNode && pNode != pRoot) {
        if (Graphics::GraphNode* pSibling = pNode->GetSiblingNode())
            return pSibling;
        pNode = pNode->GetParentNode();
    }
    return nullptr;
}

} // namespace

Graphics::Mesh* Va2Optic::FindLampMesh(const std::string& sName, GameServices::Mesh* pMeshComponent)
{
    if (!pMeshComponent)
        return nullptr;
    Graphics::GraphNode* pRoot = pMeshComponent->GetModelNodes();
    if (!pRoot && pMeshComponent->GetOwner())
        pRoot = pMeshComponent->GetOwner()->GetNode();
    if (!pRoot)
        return nullptr;
    const Core::TYPE_INFO* pMeshType = Graphics::Mesh::GetStaticTypeInfo();
    for (Graphics::GraphNode* pNode = pRoot; pNode; pNode = NextNode(pNode, pRoot)) {
        const Core::TYPE_INFO* pType = pNode->GetTypeInfo();
        if (pType && pType->IsKindOf(pMeshType) && pNode->GetName().View() == sName)
            return static_cast<Graphics::Mesh*>(pNode);
    }
    return nullptr;
}

void Va2Optic::CloneMaterials(const std::string& sName, GameServices::Mesh* pMeshComponent)
{
    Graphics::Mesh* pMesh = FindLampMesh(sName, pMeshComponent);
    if (!pMesh)
        return;
    // material index -> side: the first material is side 1, the second side 0
    for (size_t uIndex = 0; uIndex < 2 && uIndex < pMesh->GetMaterialCount(); ++uIndex) {
        const Graphics::Material* pShared = pMesh->GetMaterial(uIndex);
        if (!pShared)
            continue;
        StrongPtr<Graphics::Material> pCopy(new Graphics::Material());
        pCopy->CopyFrom(*pShared);
        pCopy->SetName("OpticClone");
        pMesh->SetMaterial(uIndex, pCopy);
        m_aspMaterials[uIndex == 0 ? 1 : 0] = pCopy;
    }
}

float Va2Optic::ReadParameter(int iSide, StringId id) const
{
    float f = 0.f;
    if (iSide < 0 || iSide >= kSides || !m_aspMaterials[iSide] || !m_aspMaterials[iSide]->GetDefinition().GetFloat(id, f))
        return 0.f;
    return f;
}

void Va2Optic::WriteParameter(int iSide, StringId id, float fValue)
{
    if (iSide >= 0 && iSide < kSides && m_aspMaterials[iSide])
        m_aspMaterials[iSide]->GetDefinition().SetFloat(id, fValue);
}

template <int kChannels>
Va2OpticChannels<kChannels>::Va2OpticChannels()
{
    for (int s = 0; s < kSides; ++s) {
        for (int c = 0; c < kChannels; ++c) {
            m_afInitial[s][c] = kUnset;
            m_afTarget[s][c] = 0.f;
            m_aeState[s][c] = STATE_IDLE;
        }
    }
    for (Math::Color& color : m_aColors)
        color = Math::Color(0.f, 0.f, 0.f, 1.f);
}

template <int kChannels>
void Va2OpticChannels<kChannels>::ReadInitialValues()
{
    const StringId* pIntensities = IntensityIds();
    for (int s = 0; s < kSides; ++s) {
        if (!m_aspMaterials[s])
            continue;
        for (int c = 0; c < kChannels; ++c) {
            float f = 0.f;
            if (m_aspMaterials[s]->GetDefinition().GetFloat(pIntensities[c], f))
                m_afInitial[s][c] = f;
        }
    }
    if (!m_aspMaterials[1])
        return;
    const StringId* pColors = ColorIds();
    for (int c = 0; c < kChannels; ++c) {
        Math::Vector4 v;
        if (m_aspMaterials[1]->GetDefinition().GetVector(pColors[c], v))
            m_aColors[c] = Math::Color(v.x, v.y, v.z, 1.f);
    }
}

template <int kChannels>
float Va2OpticChannels<kChannels>::GetLevel(int iChannel, int iSide) const
{
    if (!IsValid(iSide, iChannel))
        return 0.f;
    return ReadParameter(iSide, IntensityIds()[iChannel]);
}

template <int kChannels>
void Va2OpticChannels<kChannels>::SetLevel(int iSide, int iChannel, float fLevel, bool bTransition)
{
    if (!IsValid(iSide, iChannel))
        return;
    const float fCurrent = GetLevel(iChannel, iSide);
    const float fClamped = fLevel >= 0.f ? fLevel : 0.f; // NaN goes to 0 as well
    if (!m_aspMaterials[iSide])
        return;
    m_afTarget[iSide][iChannel] = fClamped;
    if (!bTransition) {
        WriteParameter(iSide, IntensityIds()[iChannel], fClamped);
        m_aeState[iSide][iChannel] = STATE_IDLE;
        RefreshLights();
        return;
    }
    m_aeState[iSide][iChannel] = fLevel >= fCurrent ? STATE_RISING : STATE_FALLING;
}

template <int kChannels>
void Va2OpticChannels<kChannels>::Update(float fDt)
{
    const float fStep = m_fSpeed * (fDt > 0.f ? fDt : 0.f);
    const StringId* pIntensities = IntensityIds();
    for (int c = 0; c < kChannels; ++c) {
        for (int s = 0; s < kSides; ++s) {
            if (!m_aspMaterials[s] || m_aeState[s][c] == STATE_IDLE)
                continue;
            const float fValue = ReadParameter(s, pIntensities[c]);
            const float fTarget = m_afTarget[s][c];
            if (m_aeState[s][c] == STATE_RISING) {
                const float fNext = fValue + fStep;
                WriteParameter(s, pIntensities[c], fNext >= fTarget ? fTarget : fNext);
            } else {
                // a fade-out always ends dark, whatever level it was aimed at
                const float fNext = fValue - fStep;
                WriteParameter(s, pIntensities[c], fNext <= fTarget ? 0.f : fNext);
            }
        }
    }
    RefreshLights();
}

template class Va2OpticChannels<4>;
template class Va2OpticChannels<3>;

// Front unit ---------------------------------------------------------------------------

const StringId* Va2FrontOptic::IntensityParameters()
{
    static const StringId s_ids[4] = {StringId("PositionLampIntensity"), StringId("FogLampIntensity"),
                                      StringId("HightHeadLampIntensity"), StringId("LowHeadLampIntensity")};
    return s_ids;
}

const StringId* Va2FrontOptic::ColorParameters()
{
    static const StringId s_ids[4] = {StringId("PositionLampColor"), StringId("FogLampColor"),
                                      StringId("HightHeadLampColor"), StringId("LowHeadLampColor")};
    return s_ids;
}

Va2FrontOptic::Va2FrontOptic(const std::string& sName, GameServices::Mesh* pMeshComponent, GameServices::OmniLight* pOmni,
                             GameServices::SpotLight* pHighSpot, GameServices::SpotLight* pLowSpot,
                             GameServices::LensFlareComponent* pHighFlare, GameServices::LensFlareComponent* pLowFlare)
    : m_pOmni(pOmni), m_pHighSpot(pHighSpot), m_pLowSpot(pLowSpot), m_pHighFlare(pHighFlare), m_pLowFlare(pLowFlare)
{
    CloneMaterials(sName, pMeshComponent);
    ReadInitialValues();
    if (m_pOmni)
        m_fOmniIntensity = m_pOmni->GetIntensity();
    if (m_pHighSpot)
        m_fHighSpotIntensity = m_pHighSpot->GetIntensity();
    if (m_pLowSpot)
        m_fLowSpotIntensity = m_pLowSpot->GetIntensity();
    if (m_aspMaterials[1]) {
        Math::Vector4 v;
        if (m_pHighSpot && m_aspMaterials[1]->GetDefinition().GetVector(ColorParameters()[CHANNEL_HIGH], v))
            m_pHighSpot->SetColor(Math::Color(v.x, v.y, v.z, v.w));
        if (m_pLowSpot && m_aspMaterials[1]->GetDefinition().GetVector(ColorParameters()[CHANNEL_LOW], v))
            m_pLowSpot->SetColor(Math::Color(v.x, v.y, v.z, v.w));
    }
    if (m_pHighFlare)
        m_fHighFlareAngle = m_pHighFlare->GetVisibleAngle();
    if (m_pLowFlare)
        m_fLowFlareAngle = m_pLowFlare->GetVisibleAngle();
}

void Va2FrontOptic::RefreshLights()
{
    UpdateOmniLight();
    UpdateHighBeamSpot();
    UpdateLowBeamSpot();
}

void Va2FrontOptic::UpdateOmniLight()
{
    if (!m_pOmni)
        return;
    if (!m_aspMaterials[1]) {
        m_pOmni->SetColor(Math::Color(0.f, 0.f, 0.f, 1.f));
        return;
    }
    float fWeight = 0.f;
    float fValues = 0.f;
    Math::Color sum(0.f, 0.f, 0.f, 0.f);
    for (int c = 0; c < kChannelCount; ++c) {
        const float t = m_afTarget[1][c];
        fWeight += t;
        fValues += GetLevel(c, 1);
        sum.r += t * m_aColors[c].r;
        sum.g += t * m_aColors[c].g;
        sum.b += t * m_aColors[c].b;
        sum.a += t * m_aColors[c].a;
    }
    if (fWeight == 0.f)
        fWeight = 1.f;
    m_pOmni->SetColor(Math::Color(sum.r / fWeight, sum.g / fWeight, sum.b / fWeight, sum.a / fWeight));
    m_pOmni->SetIntensity(m_fOmniIntensity * fValues / fWeight);
}

void Va2FrontOptic::UpdateSpot(GameServices::SpotLight* pSpot, int iChannel, float fBase)
{
    if (!pSpot)
        return;
    float fTarget = m_afTarget[1][iChannel];
    if (fTarget == 0.f)
        fTarget = 1.f;
    pSpot->SetIntensity(GetLevel(iChannel, 1) / fTarget * fBase);
}

void Va2FrontOptic::UpdateHighBeamSpot() { UpdateSpot(m_pHighSpot, CHANNEL_HIGH, m_fHighSpotIntensity); }
void Va2FrontOptic::UpdateLowBeamSpot() { UpdateSpot(m_pLowSpot, CHANNEL_LOW, m_fLowSpotIntensity); }

// Rear unit ----------------------------------------------------------------------------

const StringId* Va2RearOptic::IntensityParameters()
{
    static const StringId s_ids[3] = {StringId("SideLampIntensity"), StringId("StopLampIntensity"),
                                      StringId("ReversingLampIntensity")};
    return s_ids;
}

const StringId* Va2RearOptic::ColorParameters()
{
    static const StringId s_ids[3] = {StringId("SideLampColor"), StringId("StopLampColor"),
                                      StringId("ReversingLampColor")};
    return s_ids;
}

Va2RearOptic::Va2RearOptic(const std::string& sName, GameServices::Mesh* pMeshComponent, GameServices::SpotLight* pSpot)
    : m_pSpot(pSpot)
{
    CloneMaterials(sName, pMeshComponent);
    ReadInitialValues();
    if (m_pSpot)
        m_fSpotIntensity = m_pSpot->GetIntensity();
}

void Va2RearOptic::UpdateLight()
{
    if (!m_pSpot)
        return;
    if (!m_aspMaterials[1]) {
        m_pSpot->SetColor(Math::Color(0.f, 0.f, 0.f, 1.f));
        return;
    }
    m_pSpot->SetIntensity(m_fSpotIntensity * GetLevel(CHANNEL_STOP, 1));
}
