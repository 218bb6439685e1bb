// What a level expands to is bounded: prefabs that use themselves or each other many times
// (a prefab bomb) are refused early with one error naming the file and the bound, and a
// fault repeated by every use of a prefab is written a few times and then counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/CpuTime.h"
#include "tests/support/TempDataRoot.h"

using Brenmor::Game::LevelFile;
using Brenmor::GameServices::ActorDesc;
namespace fs = std::filesystem;

namespace {

// prefix, the number, suffix (built by appending: "x" + std::to_string(i) trips a false
// -Wrestrict of this compiler)
std::string Numbered(const char* pPrefix, int i, const char* pSuffix)
{
    std::string s(pPrefix);
    s += std::to_string(i);
    s += pSuffix;
    return s;
}

// A prefab whose actor holds iUses child actors, each a copy of the prefab sUsed (none
// when empty).
std::string FanOutPrefab(const std::string& sUsed, int iUses)
{
    std::string sText = "<prefab>\n<actor name=\"P\">\n";
    for (int i = 0; !sUsed.empty() && i < iUses; ++i)
        sText += Numbered("<actor name=\"c", i, "\" prefab=\"DATA:/PREFABS/") + sUsed + "\"/>\n";
    return sText + "</actor>\n</prefab>\n";
}

std::string LevelUsing(const std::string& sPrefab, int iActors = 1)
{
    std::string sText = "<level>\n";
    for (int i = 0; i < iActors; ++i)
        sText += Numbered("<actor name=\"A", i, "\" prefab=\"DATA:/PREFABS/") + sPrefab + "\"/>\n";
    return sText + "</level>\n";
}

size_t CountActors(const std::vector<ActorDesc>& actors)
{
    size_t n = 0;
    for (const ActorDesc& desc : actors)
        n += 1 + CountActors(desc.children);
    return n;
}

size_t LoggedBytes(const Brenmor::Core::LogCapture& capture)
{
    size_t n = 0;
    for (const Brenmor::Core::LogRecord& record : capture.Records())
        n += record.sMessage.size();
    return n;
}

class LevelFileBoundsTest : public TestSupport::TempDataRoot {
protected:
    void WritePrefab(const std::string& sName, const std::string& sText)
    {
        std::ofstream(m_root / "prefabs" / sName) << sText;
    }
    // A chain of iCount prefabs, each using the next iUses times; the last uses none.
    void WriteChain(int iCount, int iUses)
    {
        for (int i = 0; i < iCount; ++i) {
            const std::string sNext = i + 1 < iCount ? Numbered("P", i + 1, ".PPF") : std::string();
            WritePrefab(Numbered("p", i, ".ppf"), FanOutPrefab(sNext, iUses));
        }
    }
};

} // namespace

TEST_F(LevelFileBoundsTest, APrefabBombIsRefusedWithinASecondWithABoundedLog)
{
    struct Case {
        const char* pName;
        int iChain;   // prefabs in the chain; 0: one prefab that uses itself
        int iUses;    // copies of the next prefab in each
    };
    const Case cases[] = {
        {"a prefab using itself ten times", 0, 10},
        {"ten prefabs, each using the next ten times", 10, 10},
        {"three prefabs, each using the next a thousand times", 3, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        fs::remove_all(m_root / "prefabs");
        fs::create_directories(m_root / "prefabs");
        if (c.iChain == 0)
            WritePrefab("p0.ppf", FanOutPrefab("P0.PPF", c.iUses));
        else
            WriteChain(c.iChain, c.iUses);

        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        const double fStart = TestSupport::ThreadCpuSeconds();
        EXPECT_EQ(LevelFile::ParseLevelText(LevelUsing("P0.PPF"), "bomb.plm", actors), LevelFile::kStatusFailed);
        EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(1.0));
        EXPECT_TRUE(actors.empty()) << "nothing of a refused level is used";
        EXPECT_TRUE(capture.Contains("bomb.plm: more than " + std::to_string(LevelFile::kMaxExpandedActors) +
                                         " actors once its prefabs are expanded",
                                     Brenmor::Core::LOG_ERROR));
        EXPECT_LE(capture.Count(), 20u);
        EXPECT_LE(LoggedBytes(capture), 4096u);
    }
}

TEST_F(LevelFileBoundsTest, AFanOutUnderTheBoundLoadsEveryActor)
{
    // five prefabs, each using the next ten times: 1 + 10 + 100 + 1000 + 10000 actors
    WriteChain(5, 10);
    Brenmor::Core::LogCapture capture;
    std::vector<ActorDesc> actors;
    const double fStart = TestSupport::ThreadCpuSeconds();
    ASSERT_EQ(LevelFile::ParseLevelText(LevelUsing("P0.PPF"), "wide.plm", actors), LevelFile::kStatusOk);
    EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(1.0));
    EXPECT_EQ(CountActors(actors), 11111u);
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
}

TEST_F(LevelFileBoundsTest, HugeValuesCopiedByEveryUseAreRefused)
{
    // one megabyte of value, used a hundred times: a hundred megabytes of description
    const std::string sBig(size_t(1) << 20, 'x');
    WritePrefab("fat.ppf", "<prefab>\n<actor name=\"Fat\">\n<component type=\"T\">\n<property name=\"Big\" value=\"" +
                               sBig + "\"/>\n</component>\n</actor>\n</prefab>\n");
    Brenmor::Core::LogCapture capture;
    std::vector<ActorDesc> actors;
    EXPECT_EQ(LevelFile::ParseLevelText(LevelUsing("FAT.PPF", 100), "fat.plm", actors), LevelFile::kStatusFailed);
    EXPECT_TRUE(actors.empty());
    EXPECT_TRUE(capture.Contains("fat.plm: more than " + std::to_string(LevelFile::kMaxExpandedBytes) + " bytes",
                                 Brenmor::Core::LOG_ERROR));
}

TEST_F(LevelFileBoundsTest, AFaultRepeatedByEveryUseOfAPrefabIsWrittenAFewTimesAndCounted)
{
    WritePrefab("odd.ppf", "<prefab>\n<actor name=\"Odd\">\n<thing/>\n</actor>\n</prefab>\n");
    WritePrefab("self.ppf", "<prefab>\n<actor name=\"Self\" prefab=\"DATA:/PREFABS/SELF.PPF\"/>\n</prefab>\n");
    std::string sColours = "<level>\n";
    for (int i = 0; i < 100; ++i)
        sColours += Numbered("<actor name=\"A", i, "\" colour=\"red\"/>\n");
    sColours += "</level>\n";
    struct Case {
        const char* pName;
        std::string sLevel;
        const char* pFile; // where the repeated fault sits
        const char* pText; // the fault
    };
    const Case cases[] = {
        {"an unknown element in a prefab used 100 times", LevelUsing("ODD.PPF", 100), "DATA:/PREFABS/ODD.PPF",
         "unknown element \"thing\"; skipped"},
        {"a prefab using itself, used 100 times", LevelUsing("SELF.PPF", 100), "DATA:/PREFABS/SELF.PPF",
         "prefabs nested deeper than"},
        {"the same unknown attribute on 100 lines", sColours, "uses.plm", "unknown attribute \"colour\"; skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        ASSERT_EQ(LevelFile::ParseLevelText(c.sLevel, "uses.plm", actors), LevelFile::kStatusOk);
        EXPECT_EQ(actors.size(), 100u);
        size_t uWritten = 0;
        size_t uCounted = 0;
        for (const Brenmor::Core::LogRecord& record : capture.Records()) {
            if (record.sMessage.find(c.pFile) != 0 || record.sMessage.find(c.pText) == std::string::npos)
                continue;
            if (record.sMessage.find("... repeated 100 times") != std::string::npos)
                ++uCounted;
            else
                ++uWritten;
        }
        EXPECT_GE(uWritten, 1u);
        EXPECT_LE(uWritten, 5u) << "a few, not one per use";
        EXPECT_EQ(uCounted, 1u) << "one line counts them all";
        EXPECT_LE(capture.Count(), 20u);
    }
}
