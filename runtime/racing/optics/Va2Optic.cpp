/*
 * Fades the lamps of a car's front and rear units by writing intensity parameters into their own
 * copies of the lamp mesh's materials, and scales scene lights to match. Construction clones the
 * materials and then reads their start values, in that order. SetLevel stores a target and
 * direction, Update moves the levels toward it frame by frame and refreshes the lights, which
 * follow side 1. Once everything has arrived, Update keeps a snapshot of its inputs and skips the
 * work while they stay the same.
 */
#include "runtime/racing/optics/Va2Optic.h"

#include <cstring>
#include <vector>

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
    // Testing for pRoot before asking for a sibling keeps the walk inside the subtree: the root's
    // own siblings are not visited, and a root without children ends it at once.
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
    // A component without model nodes is searched from its actor's node instead.
    Graphics::GraphNode* pRoot = pMeshComponent->GetModelNodes();
    if (!pRoot && pMeshComponent->GetOwner())
        pRoot = pMeshComponent->GetOwner()->GetNode();
    if (!pRoot)
        return nullptr;
    const Core::TYPE_INFO* pMeshType = Graphics::Mesh::GetStaticTypeInfo();
    for (Graphics::GraphNode* pNode = pRoot; pNode; pNode = NextNode(pNode, pRoot)) {
        const Core::TYPE_INFO* pType = pNode->GetTypeInfo();
        // The type test comes first, so a node of another type with the same name is passed over
        // and the cast below is valid. With several matches the first in walk order wins.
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
        // An empty slot leaves its side without a material, as does a mesh with a single material
        // for side 0. Code using m_aspMaterials therefore has to test for null.
        const Graphics::Material* pShared = pMesh->GetMaterial(uIndex);
        if (!pShared)
            continue;
        // The material may be shared with other meshes; a copy lets this unit change its intensity
        // without lighting them too.
        StrongPtr<Graphics::Material> pCopy(new Graphics::Material());
        pCopy->CopyFrom(*pShared);
        pCopy->SetName("OpticClone");
        pMesh->SetMaterial(uIndex, pCopy);
        // The mesh and the unit refer to the same copy, which is how a level written here shows on
        // the lamp.
        m_aspMaterials[uIndex == 0 ? 1 : 0] = pCopy;
    }
}

float Va2Optic::ReadParameter(int iSide, StringId id) const
{
    float f = 0.f;
    // A bad side, a missing material and a missing parameter all read as 0, so the caller cannot
    // tell them from a dark lamp.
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
            // Cast to size_t in FindLevel, -1 becomes larger than any list, so the first lookup
            // takes the full search.
            m_aiLevelIndex[s][c] = -1;
            m_afKeptTarget[s][c] = 0.f;
            m_aeKeptState[s][c] = STATE_IDLE;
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
            // A parameter the material lacks leaves the entry at kUnset.
            if (m_aspMaterials[s]->GetDefinition().GetFloat(pIntensities[c], f))
                m_afInitial[s][c] = f;
        }
    }
    // Colours come from side 1 alone. A colour that is not found stays the opaque black set in the
    // constructor.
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
const Graphics::MaterialDefinition::Parameter* Va2OpticChannels<kChannels>::FindLevel(int iSide, int iChannel) const
{
    // Neither index is checked here; callers pass ones they have validated or looped over within
    // range.
    const Graphics::Material* pMaterial = m_aspMaterials[iSide].Get();
    if (!pMaterial)
        return nullptr;
    // Update uses m_pIntensityIds directly after a successful lookup and relies on it being filled
    // here.
    if (!m_pIntensityIds)
        m_pIntensityIds = IntensityIds();
    const StringId id = m_pIntensityIds[iChannel];
    const std::vector<Graphics::MaterialDefinition::Parameter>& parameters = pMaterial->GetDefinition().GetParameters();
    // a definition never holds a name twice, so the entry of that name is the first one
    const size_t uKept = static_cast<size_t>(m_aiLevelIndex[iSide][iChannel]);
    // The remembered index is only a shortcut: the name is compared again on each use, so a list
    // that was reordered or replaced falls back to the search.
    if (uKept < parameters.size() && parameters[uKept].name == id)
        return &parameters[uKept];
    for (size_t u = 0; u < parameters.size(); ++u) {
        if (parameters[u].name == id) {
            m_aiLevelIndex[iSide][iChannel] = static_cast<int32_t>(u);
            return &parameters[u];
        }
    }
    return nullptr;
}

template <int kChannels>
float Va2OpticChannels<kChannels>::ReadLevel(int iSide, int iChannel) const
{
    const Graphics::MaterialDefinition::Parameter* p = FindLevel(iSide, iChannel);
    return p && p->eKind == Graphics::MaterialDefinition::Kind::Float ? p->value.x : 0.f;
}

template <int kChannels>
float Va2OpticChannels<kChannels>::GetLevel(int iChannel, int iSide) const
{
    if (!IsValid(iSide, iChannel))
        return 0.f;
    return ReadLevel(iSide, iChannel);
}

template <int kChannels>
void Va2OpticChannels<kChannels>::SetLevel(int iSide, int iChannel, float fLevel, bool bTransition)
{
    if (!IsValid(iSide, iChannel))
        return;
    // Read before anything is written, because the direction of the fade is chosen from the old
    // level.
    const float fCurrent = GetLevel(iChannel, iSide);
    const float fClamped = fLevel >= 0.f ? fLevel : 0.f; // NaN goes to 0 as well
    if (!m_aspMaterials[iSide])
        return;
    // Makes the next Update do a full pass instead of skipping on the old snapshot.
    m_bSettled = false;
    // Kept for an immediate change too, since the front lights use targets as weights and
    // divisors.
    m_afTarget[iSide][iChannel] = fClamped;
    if (!bTransition) {
        WriteParameter(iSide, IntensityIds()[iChannel], fClamped);
        m_aeState[iSide][iChannel] = STATE_IDLE;
        RefreshLights();
        return;
    }
    // An equal level counts as rising and finishes on the first step. A NaN fails the comparison
    // and so fades out toward the clamped target 0.
    m_aeState[iSide][iChannel] = fLevel >= fCurrent ? STATE_RISING : STATE_FALLING;
}

template <int kChannels>
void Va2OpticChannels<kChannels>::Update(float fDt)
{
    // A negative or NaN frame time counts as 0; m_fSpeed is taken as it is.
    const float fStep = m_fSpeed * (fDt > 0.f ? fDt : 0.f);
    // levels at their ends stay there under any step from 0 up (not under a NaN or a
    // negative one, which would move them)
    const bool bForwardStep = fStep >= 0.f;
    // Needs all three: levels at their ends, a step that cannot move them away, and inputs and
    // lights unchanged since the snapshot.
    if (m_bSettled && bForwardStep && KeptInputsHold())
        return;
    bool bSettled = bForwardStep;
    for (int c = 0; c < kChannels; ++c) {
        for (int s = 0; s < kSides; ++s) {
            // Idle channels do not hold back settling; with all of them idle the first pass
            // already settles.
            if (!m_aspMaterials[s] || m_aeState[s][c] == STATE_IDLE)
                continue;
            const Graphics::MaterialDefinition::Parameter* p = FindLevel(s, c);
            // without a float parameter of that name the write changes nothing
            if (!p || p->eKind != Graphics::MaterialDefinition::Kind::Float)
                continue;
            // Copied out before the write below, since p points into the material's own parameter
            // list.
            const float fValue = p->value.x;
            const float fTarget = m_afTarget[s][c];
            float fNext;
            bool bAtEnd;
            if (m_aeState[s][c] == STATE_RISING) {
                // From 0.25 with step 0.5 and target 1 the level goes to 0.75, then 1.25 is cut to
                // 1. The state stays rising, so later passes end on the same 1.
                fNext = fValue + fStep;
                bAtEnd = fNext >= fTarget && fTarget >= 0.f; // an infinite step from -inf would make NaN
                fNext = bAtEnd ? fTarget : fNext;
            } else {
                // a fade-out always ends dark, whatever level it was aimed at
                fNext = fValue - fStep;
                // From 1 with step 0.25 and target 0.5 the level goes to 0.75; the next step
                // reaches 0.5 and writes 0. After that it lands below the target each time and
                // stays 0.
                bAtEnd = fNext <= fTarget && fTarget >= 0.f; // below a negative target 0 - step may not reach it
                fNext = fNext <= fTarget ? 0.f : fNext;
            }
            // One channel still on its way is enough to keep the whole unit unsettled.
            bSettled = bSettled && bAtEnd;
            // a finished transition writes its end level again every frame: a parameter
            // holding that very value is left as it is
            const Math::Vector4 written(fNext, 0.f, 0.f, 0.f);
            if (std::memcmp(&p->value, &written, sizeof(written)) != 0)
                WriteParameter(s, m_pIntensityIds[c], fNext);
        }
    }
    // Comes after the loops because the front omni light mixes all channels and needs their new
    // levels together.
    RefreshLights();
    m_bSettled = bSettled;
    if (!bSettled)
        return;
    // The snapshot is taken after the refresh, so that it holds the light values this pass has
    // just set.
    std::memcpy(m_afKeptTarget, m_afTarget, sizeof(m_afTarget));
    std::memcpy(m_aeKeptState, m_aeState, sizeof(m_aeState));
    std::memcpy(m_aKeptColors, m_aColors, sizeof(m_aColors));
    for (int s = 0; s < kSides; ++s)
        m_apKeptMaterials[s] = m_aspMaterials[s].Get();
    KeepLights();
}

template <int kChannels>
bool Va2OpticChannels<kChannels>::KeptInputsHold() const
{
    for (int s = 0; s < kSides; ++s)
        if (m_apKeptMaterials[s] != m_aspMaterials[s].Get())
            return false;
    // The comparison is by bits, so 0 against -0 merely costs one more full pass. The speed is
    // left out because levels at their ends stay there under any forward step. The lights come
    // last, when the cheaper tests have passed.
    return std::memcmp(m_afKeptTarget, m_afTarget, sizeof(m_afTarget)) == 0 &&
           std::memcmp(m_aeKeptState, m_aeState, sizeof(m_aeState)) == 0 &&
           std::memcmp(m_aKeptColors, m_aColors, sizeof(m_aColors)) == 0 && LightsHold();
}

// The member templates are defined in this source file, so another channel count needs its own
// line here to link.
template class Va2OpticChannels<4>;
template class Va2OpticChannels<3>;

// Front unit ---------------------------------------------------------------------------

const StringId* Va2FrontOptic::IntensityParameters()
{
    // The order must match the CHANNEL_ constants and ColorParameters, as one index selects both.
    // The strings are lookup names and have to be spelled as in the material. Being static, the
    // array outlives any pointer kept to it.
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
    // The intensities found now become the bases that levels scale later; reading them back from a
    // dimmed light would compound the dimming.
    if (m_pOmni)
        m_fOmniIntensity = m_pOmni->GetIntensity();
    if (m_pHighSpot)
        m_fHighSpotIntensity = m_pHighSpot->GetIntensity();
    if (m_pLowSpot)
        m_fLowSpotIntensity = m_pLowSpot->GetIntensity();
    if (m_aspMaterials[1]) {
        Math::Vector4 v;
        // The spots take their colour once, here; RefreshLights afterwards changes only their
        // intensity.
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
    // Without the side 1 material the light turns black and keeps its intensity.
    if (!m_aspMaterials[1]) {
        m_pOmni->SetColor(Math::Color(0.f, 0.f, 0.f, 1.f));
        return;
    }
    float fWeight = 0.f;
    float fValues = 0.f;
    Math::Color sum(0.f, 0.f, 0.f, 0.f);
    for (int c = 0; c < kChannelCount; ++c) {
        // Colours are weighted by target, not by current level, so the hue does not drift during a
        // fade.
        const float t = m_afTarget[1][c];
        fWeight += t;
        fValues += GetLevel(c, 1);
        sum.r += t * m_aColors[c].r;
        sum.g += t * m_aColors[c].g;
        sum.b += t * m_aColors[c].b;
        sum.a += t * m_aColors[c].a;
    }
    // With all targets at 0 the sum is 0 as well, so dividing by 1 gives black instead of NaN.
    if (fWeight == 0.f)
        fWeight = 1.f;
    m_pOmni->SetColor(Math::Color(sum.r / fWeight, sum.g / fWeight, sum.b / fWeight, sum.a / fWeight));
    // Targets 0.5 and 1.5 with levels 0.25 and 0.75 give weight 2 and values 1, so half the base
    // intensity. Levels that have reached their targets give the full base.
    m_pOmni->SetIntensity(m_fOmniIntensity * fValues / fWeight);
}

void Va2FrontOptic::UpdateSpot(GameServices::SpotLight* pSpot, int iChannel, float fBase)
{
    if (!pSpot)
        return;
    float fTarget = m_afTarget[1][iChannel];
    // A lamp fading to 0 would divide by zero; its level then scales the base directly.
    if (fTarget == 0.f)
        fTarget = 1.f;
    // Level 0.5 on the way to target 2 with base 10 gives 2.5, and at level 2 the full 10.
    pSpot->SetIntensity(GetLevel(iChannel, 1) / fTarget * fBase);
}

namespace {

// Unlike ==, a NaN equals itself here, so such a value cannot keep the unit from settling.
bool SameBits(float fA, float fB) { return std::memcmp(&fA, &fB, sizeof(fA)) == 0; }

bool SameBits(const Math::Color& a, const Math::Color& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

} // namespace

bool Va2FrontOptic::LightsHold() const
{
    const GameServices::LightBase* apLights[3] = {m_pOmni, m_pHighSpot, m_pLowSpot};
    const float afBases[3] = {m_fOmniIntensity, m_fHighSpotIntensity, m_fLowSpotIntensity};
    for (int i = 0; i < 3; ++i) {
        const KeptLight& kept = m_aKeptLights[i];
        // The order of lights and bases must be the same as in KeepLights.
        if (kept.pLight != apLights[i] || !SameBits(kept.fBase, afBases[i]))
            return false;
        // Catches an intensity or colour set from elsewhere since the snapshot, so that Update
        // runs and applies its own again.
        if (apLights[i] && (!SameBits(kept.fIntensity, apLights[i]->GetIntensity()) ||
                            !SameBits(kept.color, apLights[i]->GetColor())))
            return false;
    }
    return true;
}

void Va2FrontOptic::KeepLights()
{
    const GameServices::LightBase* apLights[3] = {m_pOmni, m_pHighSpot, m_pLowSpot};
    const float afBases[3] = {m_fOmniIntensity, m_fHighSpotIntensity, m_fLowSpotIntensity};
    for (int i = 0; i < 3; ++i) {
        KeptLight& kept = m_aKeptLights[i];
        kept.pLight = apLights[i];
        kept.fBase = afBases[i];
        // A missing light keeps stale values in its entry, which LightsHold does not read for a
        // null pointer.
        if (apLights[i]) {
            kept.fIntensity = apLights[i]->GetIntensity();
            kept.color = apLights[i]->GetColor();
        }
    }
}

void Va2FrontOptic::UpdateHighBeamSpot() { UpdateSpot(m_pHighSpot, CHANNEL_HIGH, m_fHighSpotIntensity); }
void Va2FrontOptic::UpdateLowBeamSpot() { UpdateSpot(m_pLowSpot, CHANNEL_LOW, m_fLowSpotIntensity); }

// Rear unit ----------------------------------------------------------------------------

const StringId* Va2RearOptic::IntensityParameters()
{
    // Same order as ColorParameters and the rear channel constants.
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
    // Only the stop lamp drives this light, and its level multiplies the base without being
    // divided by the target: base 8 gives 4 at level 0.5 and 16 at level 2.
    m_pSpot->SetIntensity(m_fSpotIntensity * GetLevel(CHANNEL_STOP, 1));
}

bool Va2RearOptic::LightsHold() const
{
    if (m_pKeptSpot != m_pSpot || !SameBits(m_fKeptBase, m_fSpotIntensity))
        return false;
    // A unit without a spot holds as soon as pointer and base match.
    return !m_pSpot || (SameBits(m_fKeptIntensity, m_pSpot->GetIntensity()) && SameBits(m_keptColor, m_pSpot->GetColor()));
}

void Va2RearOptic::KeepLights()
{
    m_pKeptSpot = m_pSpot;
    m_fKeptBase = m_fSpotIntensity;
    if (m_pSpot) {
        m_fKeptIntensity = m_pSpot->GetIntensity();
        m_keptColor = m_pSpot->GetColor();
    }
}
