// Scene manifest text: each damaged line is refused with its own reason and line, and the
// edges of every documented range are accepted.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/gui/GuiResources.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

// Parses each damaged text by itself, with a fresh log capture and tree, so a message or a changed
// name can come from that case alone. Four things must hold for each: the parse fails, the
// expected message is logged, it is the single error, and the tree keeps its old content.
TEST(SceneManifestParse, EachFaultIsRefusedWithItsReasonAndLine)
{
    struct Case {
        const char* pName;
        const char* pText;
        const char* pMessage;
    };
    // Numeric limits are tried just outside the range, such as 0 and 100001 frames; the next test
    // takes the values just inside. Label frames count from 0, so a 5-frame timeline ends at frame
    // 4 and "label L 0 5" is refused. A label inside a clip is measured against that clip: with
    // frames=3 it must end by frame 2, even though the scene has 50.
    const Case cases[] = {
        {"empty", "", "s.fls:1: a scene manifest starts with 'scene'"},
        {"no scene line", "# title\nnode A\n", "s.fls:2: a scene manifest starts with 'scene'"},
        {"no frames", "scene frames=0\n", "s.fls:1: frames must be 1 to 100000"},
        {"one frame too many", "scene frames=100001\n", "s.fls:1: frames must be 1 to 100000"},
        {"frames not a number", "scene\nclip C frames=ten\n", "s.fls:2: frames must be 1 to 100000"},
        {"frames with junk", "scene frames=5x\n", "s.fls:1: frames must be 1 to 100000"},
        {"no fps", "scene fps=0\n", "s.fls:1: fps must be above 0"},
        {"negative fps", "scene\nclip C fps=-1\n", "s.fls:2: fps must be above 0"},
        {"fps just past the limit", "scene fps=1000.5\n", "s.fls:1: fps must be above 0 and at most 1000"},
        {"unknown option", "scene colour=red\n", "s.fls:1: unknown option 'colour=red'"},
        {"unknown keyword", "scene\nwidget W\n", "s.fls:2: unknown keyword 'widget'"},
        {"nameless node", "scene\nnode\n", "s.fls:2: a node needs a name without dots"},
        {"dotted name", "scene\ndummy A.B\n", "s.fls:2: a node needs a name without dots"},
        {"empty quoted name", "scene\nnode \"\"\n", "s.fls:2: a node needs a name without dots"},
        {"text with a child", "scene\ntext T \"a\"\n  node C\n", "s.fls:3: a text node has no children"},
        {"unquoted text with spaces", "scene\ntext T a b\n", "s.fls:2: quote a text with spaces"},
        {"words after a node", "scene\nnode N extra\n", "s.fls:2: unexpected words after 'N'"},
        {"unterminated text", "scene\n\ntext T \"open\n", "s.fls:3: unterminated quoted text"},
        {"label without frame", "scene\nlabel L\n", "s.fls:2: expected 'label <name> <first frame> [last frame]'"},
        {"label frame not a number", "scene\nlabel L x\n",
         "s.fls:2: expected 'label <name> <first frame> [last frame]'"},
        {"label with five words", "scene frames=9\nlabel L 1 2 3\n",
         "s.fls:2: expected 'label <name> <first frame> [last frame]'"},
        {"label in a plain node", "scene\nnode N\n  label L 0\n", "s.fls:3: label 'L' outside a clip"},
        {"label twice", "scene frames=5\nlabel L 0\nlabel L 1\n", "s.fls:3: label 'L' declared twice"},
        {"label end past the timeline", "scene frames=5\nlabel L 0 5\n", "s.fls:2: label 'L' lies outside frames 0 to 4"},
        {"label start past the timeline", "scene frames=5\nlabel L 5\n",
         "s.fls:2: label 'L' lies outside frames 0 to 4"},
        {"label before the timeline", "scene frames=5\nlabel L -1 2\n",
         "s.fls:2: label 'L' lies outside frames 0 to 4"},
        {"label ending before it starts", "scene frames=5\nlabel L 3 2\n",
         "s.fls:2: label 'L' lies outside frames 0 to 4"},
        {"label of a clip past its timeline", "scene frames=50\nclip C frames=3\n  label L 0 3\n",
         "s.fls:3: label 'L' lies outside frames 0 to 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Core::LogCapture capture;
        FlashSceneNode root;
        // A marker that a parse writing into the tree before it fails would overwrite.
        root.sName = "untouched";
        EXPECT_FALSE(ParseSceneManifest("s.fls", c.pText, root));
        EXPECT_TRUE(capture.Contains(c.pMessage, Core::LOG_ERROR)) << c.pMessage;
        // One fault gives one error; a parser that went on and reported follow-up errors would
        // fail here.
        EXPECT_EQ(capture.Count(Core::LOG_ERROR), 1u);
        EXPECT_EQ(root.sName, "untouched") << "a refused manifest leaves the tree as it was";
    }
}

TEST(SceneManifestParse, TheEdgesOfEachRangeAreAccepted)
{
    // Both ends of the frame range appear, 100000 in the scene and 1 in clip C, as does an fps
    // below 1. The two-space indent puts a label into the clip above it, and a label without an
    // indent belongs to the scene.
    const char* kText = "scene frames=100000 fps=1000\n"
                        "label All 0 99999\n"
                        "clip C frames=1 fps=0.5\n"
                        "  label Only 0 0\n"
                        "clip D frames=10\n"
                        "  label A 0\n"
                        "  label B 9\n"
                        "text T \"two words\"\n";
    Core::LogCapture capture;
    FlashSceneNode root;
    ASSERT_TRUE(ParseSceneManifest("edges.fls", kText, root));
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
    EXPECT_EQ(root.iFrameCount, 100000);
    EXPECT_FLOAT_EQ(root.fFrameRate, 1000.f);
    ASSERT_NE(root.FindLabel("All"), nullptr);
    EXPECT_EQ(root.FindLabel("All")->iEndFrame, 99999);
    // C, D and T; labels are kept apart from the children and do not count here.
    ASSERT_EQ(root.children.size(), 3u);
    const FlashSceneNode& c = root.children[0];
    EXPECT_EQ(c.iFrameCount, 1);
    EXPECT_FLOAT_EQ(c.fFrameRate, 0.5f);
    ASSERT_NE(c.FindLabel("Only"), nullptr);
    // A clip of one frame has frame 0 as its first and last, so a label from 0 to 0 fills it.
    EXPECT_EQ(c.FindLabel("Only")->iEndFrame, 0);
    const FlashSceneNode& d = root.children[1];
    // an open label runs to the frame before the next one, the last to the end
    ASSERT_NE(d.FindLabel("A"), nullptr);
    EXPECT_EQ(d.FindLabel("A")->iEndFrame, 8);
    ASSERT_NE(d.FindLabel("B"), nullptr);
    EXPECT_EQ(d.FindLabel("B")->iStartFrame, 9);
    // Clip D has 10 frames, so its last label starts and ends on frame 9.
    EXPECT_EQ(d.FindLabel("B")->iEndFrame, 9);
    // The quotes mark where the text begins and ends and are not part of it.
    EXPECT_EQ(root.children[2].sText, "two words");
}
