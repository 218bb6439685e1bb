/*
 * Checks that ParseSceneManifest accepts a tree exactly as deep as the shared nesting limit and
 * refuses one level more. NestedScene writes a single chain of nodes, and TreeDepth measures the
 * tree parsed from it.
 */
#include "platform/core/Log.h"
#include "platform/core/XmlNesting.h"
#include "platform/gui/GuiResources.h"

#include <gtest/gtest.h>

#include <string>

using namespace Brenmor;
using namespace Brenmor::Graphics;

namespace {

// A scene (level 1) with iNodes nodes each inside the one before.
std::string NestedScene(int iNodes)
{
    std::string sText = "scene frames=1\n";
    // Each node is indented one space more than its parent: three nodes get 0, 1 and 2 spaces.
    for (int i = 0; i < iNodes; ++i)
        sText += std::string(static_cast<size_t>(i), ' ') + "node N" + std::to_string(i) + "\n";
    return sText;
}

int TreeDepth(const FlashSceneNode& node)
{
    return node.children.empty() ? 1 : 1 + TreeDepth(node.children.front());
}

} // namespace

TEST(SceneManifestNesting, BoundedAtBothSidesOfTheSharedLimit)
{
    const int iMax = Core::kMaxNestingDepth;
    {
        Core::LogCapture capture;
        FlashSceneNode root;
        ASSERT_TRUE(ParseSceneManifest("deep.fls", NestedScene(iMax - 1), root)) << "the deepest accepted";
        EXPECT_EQ(TreeDepth(root), iMax);
        EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
    }
    {
        Core::LogCapture capture;
        FlashSceneNode root;
        root.sName = "untouched";
        EXPECT_FALSE(ParseSceneManifest("deep.fls", NestedScene(iMax), root)) << "one level more";
        EXPECT_EQ(root.sName, "untouched");
        const std::string sExpected =
            "deep.fls:" + std::to_string(iMax + 1) + ": nodes nested deeper than " + std::to_string(iMax);
        EXPECT_TRUE(capture.Contains(sExpected, Core::LOG_ERROR));
    }
}
