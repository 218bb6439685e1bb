// Optic units: a unit finds its lamp mesh, gives it private material copies (other cars
// sharing the material stay dark), reads the authored levels and colours, moves each lamp
// parameter at once or at its speed, and drives its coupled lights and flares.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Lights.h"
#include "platform/render/Material.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/optics/Va2Optic.h"

using namespace Brenmor;
using Graphics::Material;

namespace {

StrongPtr<Material> MakeMaterial(std::initializer_list<std::pair<const char*, float>> floats,
                                 std::initializer_list<std::pair<const char*, Math::Vector4>> vectors = {})
{
    StrongPtr<Material> p(new Material());
    for (const auto& f : floats)
        p->GetDefinition().AddFloat(StringId(f.first), f.second);
    for (const auto& v : vectors)
        p->GetDefinition().AddVector(StringId(v.first), v.second);
    return p;
}

float Read(const Material* p, const char* pName)
{
    float f = -1.f;
    return p && p->GetDefinition().GetFloat(StringId(pName), f) ? f : -1.f;
}

class Va2OpticFixture : public ::testing::Test {
protected:
    Va2OpticFixture()
    {
        m_pActor = m_factory.CreateActor("Car");
        m_pRoot = new Graphics::GraphNode(StringId("car.mdl"));
        m_pActor->SetNode(m_pRoot.Get());
        m_pMesh = new GameServices::Mesh(*m_pActor, m_desc);
        m_pActor->AddComponent(m_pMesh);
        m_pLights = m_factory.CreateActor("Lights");
        // front glass: every function; reflector: the beams only
        m_pFrontGlass = MakeMaterial({{"PositionLampIntensity", 1.f}, {"FogLampIntensity", 1.5f},
                                      {"HightHeadLampIntensity", 4.f}, {"LowHeadLampIntensity", 2.f}},
                                     {{"PositionLampColor", {1.f, 0.5f, 0.25f, 0.f}},
                                      {"HightHeadLampColor", {0.5f, 0.5f, 1.f, 0.75f}},
                                      {"LowHeadLampColor", {0.f, 1.f, 0.f, 0.5f}}});
        m_pReflector = MakeMaterial({{"HightHeadLampIntensity", 3.f}, {"LowHeadLampIntensity", 6.f}});
        m_pRearGlass = MakeMaterial({{"SideLampIntensity", 1.f}, {"StopLampIntensity", 3.f}},
                                    {{"StopLampColor", {1.f, 0.f, 0.f, 0.2f}}});
    }
    ~Va2OpticFixture() override
    {
        m_pActor->SetNode(nullptr);
        m_factory.DestroyAllActors();
    }

    Graphics::Mesh* AddLamp(Graphics::GraphNode* pParent, const char* pName,
                            std::initializer_list<StrongPtr<Material>> materials)
    {
        auto* pLamp = new Graphics::Mesh(StringId(pName));
        for (const StrongPtr<Material>& p : materials)
            pLamp->AddMaterial(p);
        pParent->AddChild(pLamp);
        return pLamp;
    }
    template <class T>
    T* AddLight(const char* pName, float fIntensity)
    {
        GameServices::Actor* pChild = m_factory.CreateActor(pName);
        auto* p = new T(*pChild, m_desc);
        pChild->AddComponent(p);
        if constexpr (std::is_base_of_v<GameServices::LightBase, T>)
            p->SetIntensity(fIntensity);
        else
            p->SetVisibleAngle(fIntensity);
        return p;
    }

    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pActor = nullptr;
    GameServices::Actor* m_pLights = nullptr;
    StrongPtr<Graphics::GraphNode> m_pRoot;
    GameServices::Mesh* m_pMesh = nullptr;
    StrongPtr<Material> m_pFrontGlass, m_pReflector, m_pRearGlass;
};

} // namespace

TEST_F(Va2OpticFixture, AUnitCopiesItsLampsMaterialsAndReadsTheAuthoredLevelsAndColours)
{
    Graphics::Mesh* pLamp = AddLamp(m_pRoot.Get(), "Lamp", {m_pFrontGlass, m_pReflector});
    Graphics::Mesh* pOtherCar = AddLamp(m_pRoot.Get(), "OtherCarLamp", {m_pFrontGlass, m_pReflector});
    Va2FrontOptic optic("Lamp", m_pMesh, nullptr, nullptr, nullptr, nullptr, nullptr);

    // side 1 is the copy of material 0, side 0 the copy of material 1, both now on the mesh
    ASSERT_NE(nullptr, optic.m_aspMaterials[1].Get());
    ASSERT_NE(nullptr, optic.m_aspMaterials[0].Get());
    EXPECT_EQ(optic.m_aspMaterials[1].Get(), pLamp->GetMaterial(0));
    EXPECT_EQ(optic.m_aspMaterials[0].Get(), pLamp->GetMaterial(1));
    EXPECT_NE(m_pFrontGlass.Get(), pLamp->GetMaterial(0));
    EXPECT_EQ(m_pFrontGlass.Get(), pOtherCar->GetMaterial(0)); // the other mesh keeps the shared one
    EXPECT_EQ("OpticClone", optic.m_aspMaterials[1]->GetName());

    const float kExpectedInitial[2][4] = {{-FLT_MAX, -FLT_MAX, 3.f, 6.f}, {1.f, 1.5f, 4.f, 2.f}};
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(kExpectedInitial[s][c], optic.m_afInitial[s][c]) << "side " << s << " channel " << c;
    // colours from side 1 with alpha 1; a colour the material lacks stays black
    EXPECT_EQ(Math::Color(1.f, 0.5f, 0.25f, 1.f), optic.m_aColors[0]);
    EXPECT_EQ(Math::Color(0.f, 0.f, 0.f, 1.f), optic.m_aColors[1]);
    EXPECT_EQ(Math::Color(0.5f, 0.5f, 1.f, 1.f), optic.m_aColors[2]);
    // building changes no lamp parameter; every pair idle, no target
    EXPECT_EQ(4.f, optic.GetLevel(Va2FrontOptic::CHANNEL_HIGH, 1));
    EXPECT_EQ(Va2Optic::STATE_IDLE, optic.m_aeState[0][3]);
    EXPECT_EQ(0.f, optic.m_afTarget[1][2]);

    // lighting this car's lamp leaves the shared material (another car's lamp) as authored
    optic.SetLevel(1, Va2FrontOptic::CHANNEL_LOW, 0.f, false);
    EXPECT_EQ(0.f, Read(pLamp->GetMaterial(0), "LowHeadLampIntensity"));
    EXPECT_EQ(2.f, Read(m_pFrontGlass.Get(), "LowHeadLampIntensity"));
    EXPECT_EQ(2.f, Read(pOtherCar->GetMaterial(0), "LowHeadLampIntensity"));

    // a copy of the unit shares its material copies
    const int iRefs = optic.m_aspMaterials[1]->GetRefCount();
    {
        Va2FrontOptic copy = optic;
        EXPECT_EQ(optic.m_aspMaterials[1].Get(), copy.m_aspMaterials[1].Get());
        EXPECT_EQ(iRefs + 1, optic.m_aspMaterials[1]->GetRefCount());
    }
    EXPECT_EQ(iRefs, optic.m_aspMaterials[1]->GetRefCount());
}

TEST_F(Va2OpticFixture, TheLampMeshIsTheFirstMeshOfThatNameBelowTheMeshComponentsRoot)
{
    // a plain node of the name is no mesh; a mesh deeper in the first branch comes first
    StrongPtr<Graphics::GraphNode> pOutside(new Graphics::GraphNode(StringId("Outside")));
    AddLamp(pOutside.Get(), "Lamp", {m_pRearGlass});
    auto* pBranch = new Graphics::GraphNode(StringId("Lamp"));
    m_pRoot->AddChild(pBranch);
    auto* pDeep = new Graphics::GraphNode(StringId("Deep"));
    pBranch->AddChild(pDeep);
    Graphics::Mesh* pFirst = AddLamp(pDeep, "Lamp", {m_pRearGlass});
    AddLamp(m_pRoot.Get(), "Lamp", {m_pRearGlass});
    EXPECT_EQ(pFirst, Va2Optic::FindLampMesh("Lamp", m_pMesh));
    EXPECT_EQ(nullptr, Va2Optic::FindLampMesh("lamp", m_pMesh)); // case counts
    EXPECT_EQ(nullptr, Va2Optic::FindLampMesh("Lamp", nullptr));

    // the walk never leaves the component's root: a lamp beside it is not found
    m_pRoot = new Graphics::GraphNode(StringId("car2.mdl"));
    m_pActor->SetNode(m_pRoot.Get());
    auto* pParent = new Graphics::GraphNode(StringId("Scene"));
    StrongPtr<Graphics::GraphNode> pHoldParent(pParent);
    pParent->AddChild(m_pRoot.Get());
    AddLamp(pParent, "Beside", {m_pRearGlass});
    AddLamp(m_pRoot.Get(), "Inside", {m_pRearGlass});
    EXPECT_EQ(nullptr, Va2Optic::FindLampMesh("Beside", m_pMesh));
    EXPECT_NE(nullptr, Va2Optic::FindLampMesh("Inside", m_pMesh));
}

TEST_F(Va2OpticFixture, TransitionsRiseToTheTargetAndFallToZeroAtTheirSpeed)
{
    AddLamp(m_pRoot.Get(), "Rear", {m_pRearGlass});
    struct Case {
        const char* pWhat;
        float fStart;     // value set at once first
        float fLevel;     // requested with transition
        float fDt;        // s per frame
        int iState;       // state after SetLevel
        float afFrames[3]; // value after each Update
    };
    const Case cases[] = {
        // speed 25, 0.02 s: 0.5 a frame, stopping exactly on the target
        {"rising", 0.f, 1.2f, 0.02f, Va2Optic::STATE_RISING, {0.5f, 1.f, 1.2f}},
        // a fade towards a level above 0 still ends dark
        {"falling to a level", 1.2f, 0.5f, 0.02f, Va2Optic::STATE_FALLING, {0.7f, 0.f, 0.f}},
        // a negative level is a target of 0 and, below the current value, a fall
        {"negative level", 0.9f, -3.f, 0.02f, Va2Optic::STATE_FALLING, {0.4f, 0.f, 0.f}},
        // time running backwards counts as none
        {"negative time", 0.3f, 1.f, -0.02f, Va2Optic::STATE_RISING, {0.3f, 0.3f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Va2RearOptic optic("Rear", m_pMesh, nullptr);
        optic.SetLevel(1, Va2RearOptic::CHANNEL_STOP, c.fStart, false);
        EXPECT_EQ(Va2Optic::STATE_IDLE, optic.m_aeState[1][1]);
        optic.SetLevel(1, Va2RearOptic::CHANNEL_STOP, c.fLevel, true);
        EXPECT_EQ(c.iState, optic.m_aeState[1][1]);
        EXPECT_EQ(c.fLevel > 0.f ? c.fLevel : 0.f, optic.m_afTarget[1][1]);
        EXPECT_FLOAT_EQ(c.fStart, optic.GetLevel(Va2RearOptic::CHANNEL_STOP, 1)); // nothing written yet
        for (float fExpected : c.afFrames) {
            optic.Update(c.fDt);
            EXPECT_FLOAT_EQ(fExpected, optic.GetLevel(Va2RearOptic::CHANNEL_STOP, 1));
        }
        EXPECT_EQ(c.iState, optic.m_aeState[1][1]); // a finished transition keeps its state
    }
}

// A side or channel the unit does not have is refused: nothing is read or changed, not
// even the next side's first channel.
TEST_F(Va2OpticFixture, ALevelOutsideTheUnitsSidesAndChannelsChangesNothing)
{
    AddLamp(m_pRoot.Get(), "Front", {m_pFrontGlass, m_pReflector});
    Va2FrontOptic optic("Front", m_pMesh, nullptr, nullptr, nullptr, nullptr, nullptr);
    float afTargets[sizeof(optic.m_afTarget) / sizeof(float)];
    int32_t aiStates[sizeof(optic.m_aeState) / sizeof(int32_t)];
    std::memcpy(afTargets, optic.m_afTarget, sizeof(afTargets));
    std::memcpy(aiStates, optic.m_aeState, sizeof(aiStates));
    const int aaCases[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 4}, {1, 4}};
    for (const auto& c : aaCases) {
        SCOPED_TRACE(testing::Message() << "side " << c[0] << ", channel " << c[1]);
        optic.SetLevel(c[0], c[1], 5.f, true);
        EXPECT_EQ(0.f, optic.GetLevel(c[1], c[0]));
        EXPECT_EQ(0, std::memcmp(afTargets, optic.m_afTarget, sizeof(afTargets)));
        EXPECT_EQ(0, std::memcmp(aiStates, optic.m_aeState, sizeof(aiStates)));
    }
}

// At rest the rear unit skips its work only while its spot and the spot's base stay as it
// left them: a new base is applied at the next update.
TEST_F(Va2OpticFixture, ARestingRearSpotTakesANewBase)
{
    AddLamp(m_pRoot.Get(), "Rear", {m_pRearGlass});
    auto* pStop = AddLight<GameServices::SpotLight>("Stop", 3.f);
    Va2RearOptic optic("Rear", m_pMesh, pStop);
    optic.SetLevel(1, Va2RearOptic::CHANNEL_STOP, 2.f, false);
    optic.Update(0.01f);
    optic.Update(0.01f);
    EXPECT_FLOAT_EQ(3.f * 2.f, pStop->GetIntensity());
    optic.m_fSpotIntensity = 1.25f;
    optic.Update(0.01f);
    EXPECT_FLOAT_EQ(1.25f * 2.f, pStop->GetIntensity());
}

TEST_F(Va2OpticFixture, AMeshWithOneMaterialHasNoSideZeroAndAMissingMeshNoSideAtAll)
{
    AddLamp(m_pRoot.Get(), "Rear", {m_pRearGlass});
    GameServices::SpotLight* pSpot = AddLight<GameServices::SpotLight>("RearSpot", 2.f);
    Va2RearOptic optic("Rear", m_pMesh, pSpot);
    EXPECT_EQ(nullptr, optic.m_aspMaterials[0].Get());
    optic.SetLevel(0, Va2RearOptic::CHANNEL_STOP, 5.f, false);
    optic.SetLevel(0, Va2RearOptic::CHANNEL_SIDE, 5.f, true);
    EXPECT_EQ(0.f, optic.m_afTarget[0][1]);
    EXPECT_EQ(Va2Optic::STATE_IDLE, optic.m_aeState[0][0]);
    EXPECT_EQ(0.f, optic.GetLevel(Va2RearOptic::CHANNEL_STOP, 0));
    // side 1 works, and the spot follows its stop lamp: base times the value, not divided
    optic.SetLevel(1, Va2RearOptic::CHANNEL_STOP, 1.5f, false);
    EXPECT_EQ(1.5f, optic.GetLevel(Va2RearOptic::CHANNEL_STOP, 1));
    EXPECT_FLOAT_EQ(3.f, pSpot->GetIntensity());
    // a parameter the material lacks reads 0 and stays absent
    optic.SetLevel(1, Va2RearOptic::CHANNEL_REVERSING, 2.f, false);
    EXPECT_EQ(0.f, optic.GetLevel(Va2RearOptic::CHANNEL_REVERSING, 1));
    EXPECT_EQ(-FLT_MAX, optic.m_afInitial[1][2]);

    // no such mesh: nothing to switch, the spot shows black
    pSpot->SetColor(Math::Color(1.f, 1.f, 1.f, 1.f));
    Va2RearOptic missing("NoSuchLamp", m_pMesh, pSpot);
    missing.SetLevel(1, Va2RearOptic::CHANNEL_STOP, 1.f, false);
    EXPECT_EQ(0.f, missing.m_afTarget[1][1]);
    missing.Update(0.1f);
    EXPECT_EQ(Math::Color(0.f, 0.f, 0.f, 1.f), pSpot->GetColor());
}

TEST_F(Va2OpticFixture, FrontLightsFollowTheLampParametersAndFlaresKeepTheirAngle)
{
    AddLamp(m_pRoot.Get(), "Front", {m_pFrontGlass, m_pReflector});
    auto* pOmni = AddLight<GameServices::OmniLight>("Omni", 2.f);
    auto* pHigh = AddLight<GameServices::SpotLight>("High", 4.f);
    auto* pLow = AddLight<GameServices::SpotLight>("Low", 10.f);
    auto* pHighFlare = AddLight<GameServices::LensFlareComponent>("HighFlare", 0.3f);
    auto* pLowFlare = AddLight<GameServices::LensFlareComponent>("LowFlare", 0.2f);
    Va2FrontOptic optic("Front", m_pMesh, pOmni, pHigh, pLow, pHighFlare, pLowFlare);
    EXPECT_EQ(2.f, optic.m_fOmniIntensity);
    EXPECT_EQ(4.f, optic.m_fHighSpotIntensity);
    EXPECT_EQ(10.f, optic.m_fLowSpotIntensity);
    EXPECT_FLOAT_EQ(0.3f, optic.m_fHighFlareAngle);
    EXPECT_FLOAT_EQ(0.2f, optic.m_fLowFlareAngle);
    // the spots take the beam colours as authored (alpha included)
    EXPECT_EQ(Math::Color(0.5f, 0.5f, 1.f, 0.75f), pHigh->GetColor());
    EXPECT_EQ(Math::Color(0.f, 1.f, 0.f, 0.5f), pLow->GetColor());

    // all side-1 targets 0: colour (0, 0, 0, 0), intensity the base times the sum of the values
    optic.Update(0.f);
    EXPECT_EQ(Math::Color(0.f, 0.f, 0.f, 0.f), pOmni->GetColor());
    EXPECT_FLOAT_EQ(2.f * (1.f + 1.5f + 4.f + 2.f), pOmni->GetIntensity());
    // a spot whose target is 0 divides by 1
    EXPECT_FLOAT_EQ(4.f * 4.f, pHigh->GetIntensity());

    // position at 1 and low beam at 3: colours weighted by the targets
    optic.SetLevel(1, Va2FrontOptic::CHANNEL_POSITION, 1.f, false);
    optic.SetLevel(1, Va2FrontOptic::CHANNEL_LOW, 3.f, false);
    optic.SetLevel(1, Va2FrontOptic::CHANNEL_FOG, 0.f, false);
    optic.SetLevel(1, Va2FrontOptic::CHANNEL_HIGH, 0.f, false);
    const Math::Color omni = pOmni->GetColor();
    EXPECT_FLOAT_EQ((1.f * 1.f + 3.f * 0.f) / 4.f, omni.r);
    EXPECT_FLOAT_EQ((1.f * 0.5f + 3.f * 1.f) / 4.f, omni.g);
    EXPECT_FLOAT_EQ((1.f * 0.25f + 3.f * 0.f) / 4.f, omni.b);
    EXPECT_FLOAT_EQ(1.f, omni.a);
    EXPECT_FLOAT_EQ(2.f * (1.f + 3.f) / 4.f, pOmni->GetIntensity());
    // the low spot at its target gives its base; halfway down, half of it
    EXPECT_FLOAT_EQ(10.f, pLow->GetIntensity());
    optic.m_fSpeed = 1.5f;
    optic.SetLevel(1, Va2FrontOptic::CHANNEL_LOW, 0.f, true);
    optic.Update(1.f);
    EXPECT_FLOAT_EQ(1.5f, optic.GetLevel(Va2FrontOptic::CHANNEL_LOW, 1));
    EXPECT_FLOAT_EQ(1.5f * 10.f, pLow->GetIntensity()); // target 0: divided by 1
    EXPECT_FLOAT_EQ(0.2f, pLowFlare->GetVisibleAngle()); // the unit never moves the flares itself
}

namespace {

// The unit's frame as it was first written: every level read and written by name, every light
// refreshed from the levels read again by name. A twin unit driven through these is the
// reference the unit's own frame must match bit for bit.
template <class Unit>
float ReferenceLevel(const Unit& unit, int iSide, int iChannel)
{
    float f = 0.f;
    const StrongPtr<Material>& p = unit.m_aspMaterials[iSide];
    if (!p || !p->GetDefinition().GetFloat(Unit::IntensityParameters()[iChannel], f))
        return 0.f;
    return f;
}

void ReferenceRefresh(Va2FrontOptic& unit)
{
    if (unit.m_pOmni) {
        if (!unit.m_aspMaterials[1]) {
            unit.m_pOmni->SetColor(Math::Color(0.f, 0.f, 0.f, 1.f));
        } else {
            float fWeight = 0.f;
            float fValues = 0.f;
            Math::Color sum(0.f, 0.f, 0.f, 0.f);
            for (int c = 0; c < 4; ++c) {
                const float t = unit.m_afTarget[1][c];
                fWeight += t;
                fValues += ReferenceLevel(unit, 1, c);
                sum.r += t * unit.m_aColors[c].r;
                sum.g += t * unit.m_aColors[c].g;
                sum.b += t * unit.m_aColors[c].b;
                sum.a += t * unit.m_aColors[c].a;
            }
            if (fWeight == 0.f)
                fWeight = 1.f;
            unit.m_pOmni->SetColor(Math::Color(sum.r / fWeight, sum.g / fWeight, sum.b / fWeight, sum.a / fWeight));
            unit.m_pOmni->SetIntensity(unit.m_fOmniIntensity * fValues / fWeight);
        }
    }
    auto spot = [&](GameServices::SpotLight* pSpot, int iChannel, float fBase) {
        if (!pSpot)
            return;
        float fTarget = unit.m_afTarget[1][iChannel];
        if (fTarget == 0.f)
            fTarget = 1.f;
        pSpot->SetIntensity(ReferenceLevel(unit, 1, iChannel) / fTarget * fBase);
    };
    spot(unit.m_pHighSpot, Va2FrontOptic::CHANNEL_HIGH, unit.m_fHighSpotIntensity);
    spot(unit.m_pLowSpot, Va2FrontOptic::CHANNEL_LOW, unit.m_fLowSpotIntensity);
}

void ReferenceRefresh(Va2RearOptic& unit)
{
    if (!unit.m_pSpot)
        return;
    if (!unit.m_aspMaterials[1]) {
        unit.m_pSpot->SetColor(Math::Color(0.f, 0.f, 0.f, 1.f));
        return;
    }
    unit.m_pSpot->SetIntensity(unit.m_fSpotIntensity * ReferenceLevel(unit, 1, Va2RearOptic::CHANNEL_STOP));
}

template <class Unit>
void ReferenceSetLevel(Unit& unit, int iSide, int iChannel, float fLevel, bool bTransition)
{
    const float fCurrent = ReferenceLevel(unit, iSide, iChannel);
    const float fClamped = fLevel >= 0.f ? fLevel : 0.f;
    if (!unit.m_aspMaterials[iSide])
        return;
    unit.m_afTarget[iSide][iChannel] = fClamped;
    if (!bTransition) {
        unit.m_aspMaterials[iSide]->GetDefinition().SetFloat(Unit::IntensityParameters()[iChannel], fClamped);
        unit.m_aeState[iSide][iChannel] = Va2Optic::STATE_IDLE;
        ReferenceRefresh(unit);
        return;
    }
    unit.m_aeState[iSide][iChannel] = fLevel >= fCurrent ? Va2Optic::STATE_RISING : Va2Optic::STATE_FALLING;
}

template <class Unit>
void ReferenceUpdate(Unit& unit, float fDt)
{
    const float fStep = unit.m_fSpeed * (fDt > 0.f ? fDt : 0.f);
    for (int c = 0; c < Unit::kChannelCount; ++c) {
        for (int s = 0; s < Va2Optic::kSides; ++s) {
            if (!unit.m_aspMaterials[s] || unit.m_aeState[s][c] == Va2Optic::STATE_IDLE)
                continue;
            const float fValue = ReferenceLevel(unit, s, c);
            const float fTarget = unit.m_afTarget[s][c];
            float fWrite;
            if (unit.m_aeState[s][c] == Va2Optic::STATE_RISING) {
                const float fNext = fValue + fStep;
                fWrite = fNext >= fTarget ? fTarget : fNext;
            } else {
                const float fNext = fValue - fStep;
                fWrite = fNext <= fTarget ? 0.f : fNext;
            }
            unit.m_aspMaterials[s]->GetDefinition().SetFloat(Unit::IntensityParameters()[c], fWrite);
        }
    }
    ReferenceRefresh(unit);
}

bool SameBits(const void* pA, const void* pB, size_t uSize) { return std::memcmp(pA, pB, uSize) == 0; }

// Every parameter of both units' materials and every coupled light, bit for bit.
template <class Unit>
::testing::AssertionResult SameOutput(const Unit& unit, const Unit& reference)
{
    for (int s = 0; s < Va2Optic::kSides; ++s) {
        const Material* pA = unit.m_aspMaterials[s].Get();
        const Material* pB = reference.m_aspMaterials[s].Get();
        if (!pA || !pB) {
            if (pA != pB)
                return ::testing::AssertionFailure() << "side " << s << " has a material on one unit only";
            continue;
        }
        const auto& a = pA->GetDefinition().GetParameters();
        const auto& b = pB->GetDefinition().GetParameters();
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << "side " << s << " parameter counts differ";
        for (size_t u = 0; u < a.size(); ++u)
            if (!(a[u].name == b[u].name) || a[u].eKind != b[u].eKind || !SameBits(&a[u].value, &b[u].value, sizeof(a[u].value)))
                return ::testing::AssertionFailure()
                       << "side " << s << " parameter " << a[u].name.View() << ": " << a[u].value.x << " against "
                       << b[u].value.x;
    }
    auto light = [](const GameServices::LightBase* pA, const GameServices::LightBase* pB) {
        if (!pA || !pB)
            return pA == pB;
        const float fA = pA->GetIntensity(), fB = pB->GetIntensity();
        return SameBits(&fA, &fB, sizeof(fA)) && SameBits(&pA->GetColor(), &pB->GetColor(), sizeof(Math::Color));
    };
    if constexpr (std::is_same_v<Unit, Va2FrontOptic>) {
        if (!light(unit.m_pOmni, reference.m_pOmni) || !light(unit.m_pHighSpot, reference.m_pHighSpot) ||
            !light(unit.m_pLowSpot, reference.m_pLowSpot))
            return ::testing::AssertionFailure() << "a front light differs";
    } else {
        if (!light(unit.m_pSpot, reference.m_pSpot))
            return ::testing::AssertionFailure() << "the rear spot differs";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Va2OpticFixture, ALampsFramesMatchTheFramesThatReadEveryLevelByNameOverADrive)
{
    // Two cars with the same lamps: the unit's frames on one, the reference frames on the
    // other. A drive of 10 ms frames switching beams, fog and stop lamps on and off with and
    // without fades, calm stretches where every fade has ended, a few odd frames (no time, a
    // long hitch), levels of -0, infinity and NaN, transition speeds that make a NaN or a
    // backward step, the lamp materials rebuilt in another order mid-drive (where a level is
    // found changes under the unit), and bases, lights, colours, targets and states changed
    // from outside while the lamps rest.
    GameServices::Actor* pOther = m_factory.CreateActor("OtherCar");
    StrongPtr<Graphics::GraphNode> pOtherRoot(new Graphics::GraphNode(StringId("car.mdl")));
    pOther->SetNode(pOtherRoot.Get());
    auto* pOtherMesh = new GameServices::Mesh(*pOther, m_desc);
    pOther->AddComponent(pOtherMesh);
    struct Car {
        GameServices::Mesh* pMesh;
        Graphics::GraphNode* pRoot;
    };
    const Car cars[2] = {{m_pMesh, m_pRoot.Get()}, {pOtherMesh, pOtherRoot.Get()}};
    for (const Car& car : cars) {
        AddLamp(car.pRoot, "Front", {m_pFrontGlass, m_pReflector});
        AddLamp(car.pRoot, "Rear", {m_pRearGlass});
    }
    auto frontOf = [&](const Car& car) {
        return Va2FrontOptic("Front", car.pMesh, AddLight<GameServices::OmniLight>("Omni", 2.f),
                             AddLight<GameServices::SpotLight>("High", 4.f), AddLight<GameServices::SpotLight>("Low", 10.f),
                             nullptr, nullptr);
    };
    Va2FrontOptic front = frontOf(cars[0]), frontRef = frontOf(cars[1]);
    Va2RearOptic rear("Rear", cars[0].pMesh, AddLight<GameServices::SpotLight>("Stop", 3.f));
    Va2RearOptic rearRef("Rear", cars[1].pMesh, AddLight<GameServices::SpotLight>("Stop", 3.f));
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const float afLevels[] = {0.f, -0.f, 1.f, 2.5f, 4.f, 0.35f, -2.f, kInf, kNaN};

    Math::Random random(20261215);
    int iFrames = 0;
    for (int iFrame = 0; iFrame < 6000; ++iFrame) {
        // a switch every few frames, as the driver and the brake pedal do, with calm
        // stretches where every fade ends and the lamps stay as they are
        if (random.IntInRange(0, (iFrame / 500) % 2 ? 150 : 9) == 0) {
            const int iSide = random.IntInRange(0, 1);
            const bool bFade = random.IntInRange(0, 3) != 0;
            const float fLevel = afLevels[random.IntInRange(0, 8)];
            if (random.IntInRange(0, 1) == 0) {
                const int iChannel = random.IntInRange(0, 3);
                front.SetLevel(iSide, iChannel, fLevel, bFade);
                ReferenceSetLevel(frontRef, iSide, iChannel, fLevel, bFade);
            } else {
                const int iChannel = random.IntInRange(0, 2);
                rear.SetLevel(iSide, iChannel, fLevel, bFade);
                ReferenceSetLevel(rearRef, iSide, iChannel, fLevel, bFade);
            }
        }
        if (iFrame == 2000) {
            // the front glass rebuilt with its parameters in another order
            for (Va2FrontOptic* pUnit : {&front, &frontRef}) {
                Material reordered;
                const auto& params = pUnit->m_aspMaterials[1]->GetDefinition().GetParameters();
                for (auto it = params.rbegin(); it != params.rend(); ++it) {
                    if (it->eKind == Graphics::MaterialDefinition::Kind::Float)
                        reordered.GetDefinition().AddFloat(it->name, it->value.x);
                    else
                        reordered.GetDefinition().AddVector(it->name, it->value);
                }
                pUnit->m_aspMaterials[1]->CopyFrom(reordered);
            }
        }
        // what the car's lights set on the units and their lights from outside
        if (iFrame == 700 || iFrame == 3100) {
            front.m_fOmniIntensity = frontRef.m_fOmniIntensity = iFrame == 700 ? 5.f : 0.5f;
            front.m_fLowSpotIntensity = frontRef.m_fLowSpotIntensity = 7.f;
            rear.m_fSpotIntensity = rearRef.m_fSpotIntensity = 1.25f;
        }
        if (iFrame == 1200 || iFrame == 3300) {
            front.m_pHighSpot->SetIntensity(99.f);
            frontRef.m_pHighSpot->SetIntensity(99.f);
            front.m_pOmni->SetColor(Math::Color(0.1f, 0.2f, 0.3f, 0.4f));
            frontRef.m_pOmni->SetColor(Math::Color(0.1f, 0.2f, 0.3f, 0.4f));
            rear.m_pSpot->SetIntensity(42.f);
            rearRef.m_pSpot->SetIntensity(42.f);
        }
        if (iFrame == 1300 || iFrame == 3400)
            front.m_aColors[2] = frontRef.m_aColors[2] = Math::Color(0.3f, 0.6f, 0.9f, 1.f);
        if (iFrame == 1400 || iFrame == 3600) {
            front.m_afTarget[1][1] = frontRef.m_afTarget[1][1] = 0.75f;
            rear.m_afTarget[1][1] = rearRef.m_afTarget[1][1] = 0.6f;
        }
        if (iFrame == 1450 || iFrame == 3650) {
            front.m_aeState[1][1] = frontRef.m_aeState[1][1] = Va2Optic::STATE_RISING;
            rear.m_aeState[1][1] = rearRef.m_aeState[1][1] = Va2Optic::STATE_FALLING;
        }
        if (iFrame == 3800)
            for (Va2Optic* pUnit : std::initializer_list<Va2Optic*>{&front, &frontRef, &rear, &rearRef})
                pUnit->m_fSpeed = -2.f; // a step backwards moves finished fades again
        if (iFrame == 3000 || iFrame == 4000)
            for (Va2Optic* pUnit : std::initializer_list<Va2Optic*>{&front, &frontRef, &rear, &rearRef})
                pUnit->m_fSpeed = 7.5f;
        if (iFrame == 5000)
            for (Va2Optic* pUnit : std::initializer_list<Va2Optic*>{&front, &frontRef, &rear, &rearRef})
                pUnit->m_fSpeed = kInf; // with a frame of no time: a NaN step
        const int iOdd = random.IntInRange(0, 99);
        const float fDt = iOdd == 0 ? 0.f : iOdd == 1 ? 0.25f : iOdd == 2 ? -0.01f : 0.01f;
        front.Update(fDt);
        ReferenceUpdate(frontRef, fDt);
        rear.Update(fDt);
        ReferenceUpdate(rearRef, fDt);
        ASSERT_TRUE(SameOutput(front, frontRef)) << "frame " << iFrame;
        ASSERT_TRUE(SameOutput(rear, rearRef)) << "frame " << iFrame;
        for (int s = 0; s < 2; ++s)
            for (int c = 0; c < 4; ++c) {
                const float fA = front.GetLevel(c, s), fB = ReferenceLevel(frontRef, s, c);
                ASSERT_TRUE(SameBits(&fA, &fB, sizeof(fA))) << "frame " << iFrame;
            }
        ++iFrames;
    }
    EXPECT_EQ(6000, iFrames);
    pOther->SetNode(nullptr);
}
