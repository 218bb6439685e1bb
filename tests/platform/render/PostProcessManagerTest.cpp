// The render loop's named post-processes: enabled per viewport, materials with named float
// parameters; unknown names, indices and viewports change nothing.
#include <gtest/gtest.h>

#include "platform/render/PostProcessManager.h"
#include "platform/render/RenderLoop.h"

using Brenmor::Graphics::PostProcessMaterial;
using Brenmor::Graphics::PostProcessManager;

// A pass is addressed by the index AddPostProcess returned, counted from 0 in the order added; a
// material by that index and its path; the enabled state by index and viewport. The lookups answer
// -1 or null when there is no match.
TEST(PostProcessManager, NamedPassesWithTheirMaterialsAndPerViewportState)
{
    PostProcessManager manager;
    EXPECT_EQ(manager.GetPostProcessIndex("Blur"), -1);
    EXPECT_EQ(manager.AddPostProcess("Fade", {"Data:/Fade.PMA"}), 0);
    EXPECT_EQ(manager.AddPostProcess("Blur", {"Data:/Blur.PMA", "Data:/BlurMask.PMA"}), 1);
    // The second add returns the existing index and its material list is dropped: Other.PMA is not
    // found under pass 1 below.
    EXPECT_EQ(manager.AddPostProcess("Blur", {"Data:/Other.PMA"}), 1) << "a name is added once";
    EXPECT_EQ(manager.AddPostProcess("", {}), -1);
    EXPECT_EQ(manager.GetPostProcessCount(), 2);
    EXPECT_EQ(manager.GetPostProcessIndex("Blur"), 1);

    PostProcessMaterial* pMask = manager.GetPostProcessMaterial(1, "Data:/BlurMask.PMA");
    ASSERT_NE(pMask, nullptr);
    EXPECT_EQ(manager.GetPostProcessMaterial(1, "Data:/Other.PMA"), nullptr);
    EXPECT_EQ(manager.GetPostProcessMaterial(0, "Data:/BlurMask.PMA"), nullptr) << "another pass's material";
    EXPECT_FALSE(pMask->HasFloat("RadialMaskEnd"));
    // An unset parameter gives the caller's fallback, and reading it does not create it.
    EXPECT_EQ(pMask->GetFloat("RadialMaskEnd", -1.f), -1.f);
    pMask->SetFloat("RadialMaskEnd", 1.5f);
    // Looked up again instead of read through pMask, to show that the value is kept in the
    // manager's own material.
    EXPECT_EQ(manager.GetPostProcessMaterial(1, "Data:/BlurMask.PMA")->GetFloat("RadialMaskEnd"), 1.5f);

    // new passes start disabled; each viewport has its own state
    EXPECT_FALSE(manager.IsPostProcessEnabled(1, 0));
    manager.EnablePostProcess(1, 0);
    EXPECT_TRUE(manager.IsPostProcessEnabled(1, 0));
    EXPECT_FALSE(manager.IsPostProcessEnabled(1, 1));
    EXPECT_FALSE(manager.IsPostProcessEnabled(0, 0));
    manager.DisablePostProcess(1, 0);
    EXPECT_FALSE(manager.IsPostProcessEnabled(1, 0));
}

// With one pass added, 0 is the sole valid index, and 1 is the first past the end.
TEST(PostProcessManager, OutOfRangeIndicesAndViewportsChangeNothing)
{
    PostProcessManager manager;
    manager.AddPostProcess("Blur", {"Data:/Blur.PMA"});
    const int aiIndices[] = {-1, 1, 1000};
    for (int iIndex : aiIndices) {
        manager.EnablePostProcess(iIndex, 0);
        EXPECT_FALSE(manager.IsPostProcessEnabled(iIndex, 0)) << iIndex;
        EXPECT_EQ(manager.GetPostProcessMaterial(iIndex, "Data:/Blur.PMA"), nullptr) << iIndex;
    }
    // Viewports run from 0 to kViewportCount - 1, so the count itself is already out of range.
    const int aiViewports[] = {-1, PostProcessManager::kViewportCount, 99};
    for (int iViewport : aiViewports) {
        manager.EnablePostProcess(0, iViewport);
        EXPECT_FALSE(manager.IsPostProcessEnabled(0, iViewport)) << iViewport;
    }
    // A bad viewport must not be clamped or wrapped onto viewport 0, nor a bad index onto pass 0.
    EXPECT_FALSE(manager.IsPostProcessEnabled(0, 0));
    EXPECT_EQ(manager.GetPostProcessIndex(nullptr), -1);
    EXPECT_EQ(manager.GetPostProcessMaterial(0, nullptr), nullptr);
}

// A new loop brings its own manager, with no passes until some are added.
TEST(PostProcessManager, EveryRenderLoopHasOne)
{
    Brenmor::Graphics::RenderLoop loop(false, false);
    ASSERT_NE(loop.GetPostProcessManager(), nullptr);
    EXPECT_EQ(loop.GetPostProcessManager()->GetPostProcessCount(), 0);
}
