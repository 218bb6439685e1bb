// The headless particle effects: what an instance keeps and when it may run.
#include "platform/render/ParticleEffects.h"

#include <gtest/gtest.h>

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
