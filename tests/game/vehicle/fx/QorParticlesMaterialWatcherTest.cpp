/*
 * Installs the game's watcher as the engine's current one, announces particle materials to it and
 * checks which are flagged for the low-resolution blending pass. The watcher is process-wide
 * state, so the test clears it again. A second test checks the type record that places the class
 * under the engine's watcher.
 */
#include "game/vehicle/fx/QorParticlesMaterialWatcher.h"

#include <gtest/gtest.h>

using Brenmor::Graphics::BlendInfo;
using Brenmor::Graphics::HHParticlesMaterialWatcher;
using Brenmor::Graphics::ParticleMaterial;

TEST(QorParticlesMaterialWatcher, AlphaAndDarkeningMaterialsGoToTheLowResPass)
{
    struct Case {
        BlendInfo blending;
        bool bLowRes;
    };
    // The last two rows are the counterexamples: plain additive and default blending stay out of
    // the pass.
    const Case cases[] = {
        {BlendInfo::EnableAlphaBlend(), true},
        {BlendInfo::EnableDarkenAdditiveAlpha(), true},
        {BlendInfo::EnableAdditive(), false},
        {BlendInfo(), false},
    };
    HHParticlesMaterialWatcher::SetCurrent(new QorParticlesMaterialWatcher());
    for (const Case& c : cases) {
        ParticleMaterial material{"smoke", c.blending};
        HHParticlesMaterialWatcher::NotifyMaterialLoaded(material);
        EXPECT_EQ(material.bLowResBlendingPass, c.bLowRes);
    }
    HHParticlesMaterialWatcher::SetCurrent(nullptr);

    // The same blending was flagged above; with no current watcher the flag stays false, so the
    // watcher is what sets it.
    ParticleMaterial unwatched{"dust", BlendInfo::EnableAlphaBlend()};
    HHParticlesMaterialWatcher::NotifyMaterialLoaded(unwatched);
    EXPECT_FALSE(unwatched.bLowResBlendingPass);
}

TEST(QorParticlesMaterialWatcher, TypeRecordSitsUnderTheEngineWatcher)
{
    const auto* pType = QorParticlesMaterialWatcher::GetStaticTypeInfo();
    EXPECT_STREQ(pType->GetTypeName().c_str(), "QorParticlesMaterialWatcher");
    EXPECT_TRUE(pType->IsKindOf(HHParticlesMaterialWatcher::GetStaticTypeInfo()->GetTypeId()));
    QorParticlesMaterialWatcher watcher;
    EXPECT_EQ(watcher.GetTypeInfo(), pType);
    EXPECT_EQ(watcher.SizeOf(), sizeof(QorParticlesMaterialWatcher));
}
