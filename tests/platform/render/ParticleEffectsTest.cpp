// The headless particle effects: what an instance keeps and when it may run.
#include "platform/render/ParticleEffects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"

using namespace Brenmor;
using Graphics::HHParticleEffectInstance;
using Graphics::HHParticlesManager;

TEST(HHParticleEffects, OnlyALoadedInstanceRunsAndABadSpawnerIsRefused)
{
    HHParticlesManager::ResetInstance();
    HHParticlesManager::GetInstance().SetSpawnerFails("FX/BROKEN.PKFX/Spawner");
    struct Case {
        const char* pPath;
        int iStatus;
    };
    const Case kCases[] = {{"FX/SMOKE.PKFX/Spawner", 0}, {"", 0x10000}, {nullptr, 0x10000}, {"FX/BROKEN.PKFX/Spawner", 0x10000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pPath ? c.pPath : "(null)");
        Core::LogCapture log;
        StrongPtr<HHParticleEffectInstance> p = HHParticlesManager::GetInstance().NewEffect(true);
        ASSERT_NE(p.Get(), nullptr);
        EXPECT_EQ(p->Load(c.pPath, 0), c.iStatus);
        EXPECT_EQ(p->IsLoaded(), c.iStatus == 0);
        EXPECT_EQ(log.Count(Core::LOG_ERROR), c.iStatus == 0 ? 0u : 1u);
        Math::Matrix34 at;
        at.translation = {1.f, 2.f, 3.f};
        p->Start(at);
        EXPECT_EQ(p->Running(), c.iStatus == 0) << "an unloaded effect has nothing to show";
        EXPECT_EQ(p->GetStartCount(), c.iStatus == 0 ? 1 : 0);
        p->Stop();
        EXPECT_FALSE(p->Running());
    }
    EXPECT_EQ(HHParticlesManager::GetInstance().GetCreatedCount(), 4);
    EXPECT_EQ(HHParticlesManager::GetInstance().GetLoadCount(), 1);
    HHParticlesManager::ResetInstance();
}

TEST(HHParticleEffects, AttributesReadBackAndUnsetOnesReadZero)
{
    StrongPtr<HHParticleEffectInstance> p(new HHParticleEffectInstance());
    p->SetAttribute("Power", 0.5f);
    EXPECT_FLOAT_EQ(p->GetAttribute("Power"), 0.5f);
    EXPECT_TRUE(p->HasAttribute("Power"));
    EXPECT_FLOAT_EQ(p->GetAttribute("Amount"), 0.f);
    EXPECT_FALSE(p->HasAttribute("Amount"));
}

// The car's effects set the same attributes every frame from the same texts; whatever the
// setter remembers of the names it found, every name keeps its own value and type: a text
// buffer used again for another name, a name set again after the untyped setter took it,
// more names than are remembered, and a copy of the instance set on its own.
TEST(HHParticleEffects, TypedAttributesSetAgainKeepEachNamesValueAndType)
{
    StrongPtr<HHParticleEffectInstance> p(new HHParticleEffectInstance());
    const float fHalf = 0.5f;
    const int32_t iSide = -1;
    p->_SetAttributeImpl("Power", &fHalf, HHParticleEffectInstance::kBaseTypeFloat);

    char acName[16] = "Direction"; // one buffer, two names
    const float fTurn = 2.f;
    p->_SetAttributeImpl(acName, &fTurn, HHParticleEffectInstance::kBaseTypeFloat);
    std::snprintf(acName, sizeof(acName), "%s", "Side");
    p->_SetAttributeImpl(acName, &iSide, HHParticleEffectInstance::kBaseTypeInt);

    p->SetAttribute("Power", 3.f); // untyped: the typed entry goes
    const float fQuarter = 0.25f;
    p->_SetAttributeImpl("Power", &fQuarter, HHParticleEffectInstance::kBaseTypeFloat);

    const float afColor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const char* const apMore[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"};
    for (int iRound = 0; iRound < 3; ++iRound)
        for (const char* pName : apMore)
            p->_SetAttributeImpl(pName, afColor, HHParticleEffectInstance::kBaseTypeFloat4);

    struct Case {
        const char* pName;
        float fValue;
        int iBaseType;
    };
    const Case kCases[] = {
        {"Power", 0.25f, HHParticleEffectInstance::kBaseTypeFloat},
        {"Direction", 2.f, HHParticleEffectInstance::kBaseTypeFloat},
        {"Side", -1.f, HHParticleEffectInstance::kBaseTypeInt},
        {"A1", 0.1f, HHParticleEffectInstance::kBaseTypeFloat4},
        {"A10", 0.1f, HHParticleEffectInstance::kBaseTypeFloat4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        EXPECT_EQ(p->GetAttribute(c.pName), c.fValue);
        EXPECT_EQ(p->GetAttributeBaseType(c.pName), c.iBaseType);
    }
    EXPECT_EQ(p->GetAttributeVector("A10").w, 0.4f);
    EXPECT_FALSE(p->HasAttribute(acName + 1)); // "ide" was never a name

    // a copy sets its own entries, not the original's (the name was just set on the original)
    p->_SetAttributeImpl("Power", &fQuarter, HHParticleEffectInstance::kBaseTypeFloat);
    StrongPtr<HHParticleEffectInstance> pCopy(new HHParticleEffectInstance(*p));
    const float fFull = 1.f;
    pCopy->_SetAttributeImpl("Power", &fFull, HHParticleEffectInstance::kBaseTypeFloat);
    EXPECT_EQ(pCopy->GetAttribute("Power"), 1.f);
    EXPECT_EQ(p->GetAttribute("Power"), 0.25f);
}

// An attribute slot writes the entries it found for its name on one instance; whatever the
// instance does in between (the untyped setter takes the name, another slot's name is set, a
// copy is made) and whichever instance the slot is used with next, each instance reads back
// the value and type last set on it.
TEST(HHParticleEffects, AttributeSlotsKeepEachInstancesValueAndType)
{
    using Graphics::HHParticleAttributeSlot;
    StrongPtr<HHParticleEffectInstance> pA(new HHParticleEffectInstance());
    StrongPtr<HHParticleEffectInstance> pB(new HHParticleEffectInstance());
    HHParticleAttributeSlot power("Power");
    HHParticleAttributeSlot color("CustomColor");
    const float fHalf = 0.5f, fQuarter = 0.25f, fOne = 1.f;
    const int32_t iSide = -1;
    const float afColor[4] = {0.1f, 0.2f, 0.3f, 0.4f};

    pA->SetAttribute(power, &fHalf, HHParticleEffectInstance::kBaseTypeFloat);
    pA->SetAttribute(color, afColor, HHParticleEffectInstance::kBaseTypeFloat4);
    pB->SetAttribute(power, &iSide, HHParticleEffectInstance::kBaseTypeInt); // the slot moves to B
    pA->SetAttribute(power, &fQuarter, HHParticleEffectInstance::kBaseTypeFloat); // and back to A

    pB->SetAttribute("Power", 3.f); // untyped: B's typed entry for the name goes
    pB->SetAttribute(power, &fOne, HHParticleEffectInstance::kBaseTypeFloat);

    StrongPtr<HHParticleEffectInstance> pCopy(new HHParticleEffectInstance(*pA));
    pCopy->SetAttribute(power, &fOne, HHParticleEffectInstance::kBaseTypeFloat);
    pCopy->SetAttribute(color, &fQuarter, HHParticleEffectInstance::kBaseTypeFloat);

    const int kUnknownType = 5;
    Core::LogCapture log;
    pA->SetAttribute(power, &fOne, kUnknownType); // refused: A keeps its value
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u);

    struct Case {
        const HHParticleEffectInstance* p;
        const char* pName;
        float fValue;
        int iBaseType;
    };
    const Case kCases[] = {
        {pA.Get(), "Power", 0.25f, HHParticleEffectInstance::kBaseTypeFloat},
        {pA.Get(), "CustomColor", 0.1f, HHParticleEffectInstance::kBaseTypeFloat4},
        {pB.Get(), "Power", 1.f, HHParticleEffectInstance::kBaseTypeFloat},
        {pB.Get(), "CustomColor", 0.f, 0},
        {pCopy.Get(), "Power", 1.f, HHParticleEffectInstance::kBaseTypeFloat},
        {pCopy.Get(), "CustomColor", 0.25f, HHParticleEffectInstance::kBaseTypeFloat},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pName) + (c.p == pA.Get() ? " on A" : c.p == pB.Get() ? " on B" : " on the copy"));
        EXPECT_EQ(c.p->GetAttribute(c.pName), c.fValue);
        EXPECT_EQ(c.p->GetAttributeBaseType(c.pName), c.iBaseType);
    }
    EXPECT_EQ(pA->GetAttributeVector("CustomColor").w, 0.4f);
    EXPECT_FALSE(pB->HasAttribute("CustomColor"));
}
