/*
 * Checks that level and prefab texts nested too deeply are refused with an error naming the file
 * and line, and that a refused prefab does not take its level down. The texts are generated with
 * one opening tag per line, so a line number can be worked out from a depth. The last test covers
 * nesting that arises only while the reader recovers from malformed XML.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/XmlNesting.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/TempDataRoot.h"

using Brenmor::Game::LevelFile;
using Brenmor::GameServices::ActorDesc;
namespace fs = std::filesystem;

namespace {

// An actor with iActors actors nested inside it (iActors + 1 levels with the root), or
// unknown elements instead of actors.
std::string NestedText(const char* pRoot, int iElements, const char* pElement = "actor")
{
    std::string sText = std::string("<") + pRoot + ">\n";
    for (int i = 0; i < iElements; ++i)
        sText += std::string("<") + pElement + " name=\"a\">\n";
    for (int i = 0; i < iElements; ++i)
        sText += std::string("</") + pElement + ">";
    return sText + "\n</" + pRoot + ">\n";
}

// Follows the first child only, which is the full depth for the single chains NestedText makes.
size_t Depth(const ActorDesc& desc) { return desc.children.empty() ? 1 : 1 + Depth(desc.children.front()); }

using LevelFileNestingTest = TestSupport::TempDataRoot;

} // namespace

TEST_F(LevelFileNestingTest, DeepFilesAreRefusedBeforeParsingWithFileAndLine)
{
    const int iMax = Brenmor::Core::kMaxNestingDepth;
    // The first depth past the limit is iMax + 1, and by the layout of NestedText it opens on line
    // iMax + 1.
    const std::string sRefused =
        "deep.plm:" + std::to_string(iMax + 1) + ": elements nested deeper than " + std::to_string(iMax);
    struct Case {
        const char* pName;
        std::string sText;
        const char* pExpected; // logged error, or null when the file reads
    };
    const Case cases[] = {
        {"deepest accepted: the level and its actors", NestedText("level", iMax - 1), nullptr},
        {"one actor too deep", NestedText("level", iMax), sRefused.c_str()},
        {"200000 nested actors", NestedText("level", 200000), sRefused.c_str()},
        {"200000 nested unknown elements", NestedText("level", 200000, "thing"), sRefused.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        const int iResult = LevelFile::ParseLevelText(c.sText, "deep.plm", actors);
        if (c.pExpected) {
            EXPECT_EQ(iResult, LevelFile::kStatusFailed);
            EXPECT_TRUE(actors.empty());
            EXPECT_TRUE(capture.Contains(c.pExpected, Brenmor::Core::LOG_ERROR));
            // One error for the whole file, even with 200000 elements, not one for each element
            // that is too deep.
            EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 1u);
        } else {
            EXPECT_EQ(iResult, LevelFile::kStatusOk);
            ASSERT_EQ(actors.size(), 1u);
            // The root takes one of the iMax levels, which leaves iMax - 1 for actors.
            EXPECT_EQ(Depth(actors.front()), static_cast<size_t>(iMax - 1));
            EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
        }
    }
}

TEST_F(LevelFileNestingTest, ADeepPrefabIsRefusedAndTheLevelStillLoads)
{
    std::ofstream(m_root / "prefabs" / "deep.ppf") << NestedText("prefab", 200000);
    Brenmor::Core::LogCapture capture;
    std::vector<ActorDesc> actors;
    ASSERT_EQ(LevelFile::ParseLevelText("<level>\n<actor name=\"A\" prefab=\"DATA:/PREFABS/DEEP.PPF\"/>\n"
                                        "<actor name=\"B\"/>\n</level>\n",
                                        "uses.plm", actors),
              LevelFile::kStatusOk);
    // Actor A stays, only without what its prefab would have brought.
    EXPECT_EQ(actors.size(), 2u);
    const std::string sRefused = "DATA:/PREFABS/DEEP.PPF:" + std::to_string(Brenmor::Core::kMaxNestingDepth + 1) +
                                 ": elements nested deeper than";
    EXPECT_TRUE(capture.Contains(sRefused, Brenmor::Core::LOG_ERROR));
    // Two errors belong together: the one above names the spot in the prefab, this one the line of
    // the level that uses it.
    EXPECT_TRUE(capture.Contains("uses.plm:2: prefab DATA:/PREFABS/DEEP.PPF not used", Brenmor::Core::LOG_ERROR));
}

TEST_F(LevelFileNestingTest, BlankingAMalformedSpotIsCheckedAgain)
{
    // 100 actors deep, a malformed tag whose line also closes them all, 100 more: blanking
    // that line to go on would nest all 200 in one another.
    std::string sText = "<level>\n";
    for (int i = 0; i < 100; ++i)
        sText += "<actor name=\"a\">\n";
    sText += "<actor name=/>";
    for (int i = 0; i < 100; ++i)
        sText += "</actor>";
    sText += "\n";
    for (int i = 0; i < 100; ++i)
        sText += "<actor name=\"b\">\n";
    for (int i = 0; i < 100; ++i)
        sText += "</actor>";
    sText += "\n</level>\n";
    Brenmor::Core::LogCapture capture;
    std::vector<ActorDesc> actors;
    EXPECT_EQ(LevelFile::ParseLevelText(sText, "joined.plm", actors), LevelFile::kStatusFailed);
    EXPECT_TRUE(capture.Contains("joined.plm:102: malformed XML", Brenmor::Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("joined.plm:130: elements nested deeper than", Brenmor::Core::LOG_ERROR));
}
