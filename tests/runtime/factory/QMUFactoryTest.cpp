// The game-data factory: elements by name order, entries that are no elements, failed
// builds, reloads, the files that cannot be used, the one sandboxed run of a file and what
// of the game's globals it may read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"
#include "tests/support/HostileLuaFiles.h"
#include "tests/support/LuaGlobalsSnapshot.h"

namespace {

// An element with one required integer.
struct Thing {
    Brenmor::StringId m_Name;
    int m_iValue = 0;

    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name)
    {
        m_Name = name;
        const Brenmor::Core::LuaObject value = table.GetByName("Value");
        if (!value.IsInteger())
            return false;
        m_iValue = value.GetInteger();
        return true;
    }
};

constexpr const char* kFile = "DATA:/factory_order_and_skips.cfg";

class QMUFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/race"));
    }
    void TearDown() override
    {
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    static std::vector<std::string> Names(const QMUFactory<Thing>& factory)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < factory.GetCount(); ++i)
            names.push_back(factory.GetElementAt(i)->m_Name.c_str());
        return names;
    }
};

} // namespace

TEST_F(QMUFactoryTest, ElementsAreNumberedByNameAndOtherEntriesAreSkippedSilently)
{
    Brenmor::Core::LogCapture capture;
    QMUFactory<Thing> factory;
    ASSERT_TRUE(factory.MorphLoadFromFile(kFile, "Things", false));

    // "7" is the number key as Lua prints it; "Count" and "Label" are no tables
    EXPECT_EQ(Names(factory), (std::vector<std::string>{"7", "Alpha", "Mike", "Zulu"}));
    EXPECT_EQ(factory.GetElementAt(1)->m_iValue, 1);
    EXPECT_EQ(factory.GetElementAt(4), nullptr);
    EXPECT_EQ(factory.IndexOfName("Zulu"), 3);
    EXPECT_EQ(factory.IndexOfElement(factory.Find(Brenmor::StringId("Mike"))), 2);
    EXPECT_EQ(factory.IndexOfElement(nullptr), -1);

    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 1u);
    EXPECT_TRUE(capture.Contains(
        "In factory DATA:/factory_order_and_skips.cfg, element Broken failed to load; skipping...",
        Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_WARNING), 0u);

    // the name enumeration follows the positions and is closed like every enumeration
    const auto& names = factory.GetEnumerators();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0].iValue, 0);
    EXPECT_STREQ(names[0].firstName.c_str(), "7");
    EXPECT_EQ(names[3].iValue, 3);
    EXPECT_STREQ(names[3].firstName.c_str(), "Zulu");
    EXPECT_STREQ(names[4].firstName.c_str(), "The end");

    factory.PublishNamesToLua("ThingFactory");
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    ASSERT_TRUE(pLua->OpenTable("ThingFactory"));
    int iZulu = -1;
    EXPECT_TRUE(pLua->ReadInt("Zulu", iZulu));
    EXPECT_EQ(iZulu, 3);
    pLua->CloseTable();
}

TEST_F(QMUFactoryTest, WithNoneListsTheEmptyEntryFirst)
{
    QMUFactory<Thing> factory;
    ASSERT_TRUE(factory.MorphLoadFromFile(kFile, "Things", true));
    const auto& names = factory.GetEnumerators();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_STREQ(names[0].firstName.c_str(), "<NONE>");
    EXPECT_EQ(names[0].iValue, 0);
    EXPECT_STREQ(names[1].firstName.c_str(), "7");
    EXPECT_EQ(names[1].iValue, 1);
    EXPECT_EQ(factory.GetElementAt(0)->m_Name, Brenmor::StringId("7")) << "positions still count elements only";
}

TEST_F(QMUFactoryTest, ALoadedNameKeepsItsFirstElement)
{
    QMUFactory<Thing> factory;
    ASSERT_TRUE(factory.MorphLoadFromFile(kFile, "Things", false));
    ASSERT_TRUE(factory.MorphLoadFromFile(kFile, "Other", false));
    EXPECT_EQ(factory.GetCount(), 4u);
    EXPECT_EQ(factory.Find(Brenmor::StringId("Alpha"))->m_iValue, 1);
    EXPECT_EQ(factory.GetName(), "Other");

    // so does one added in code: the second element is dropped and the caller told so
    auto pSecond = std::make_unique<Thing>();
    pSecond->m_iValue = 99;
    EXPECT_FALSE(factory.AddElement(Brenmor::StringId("Alpha"), std::move(pSecond)));
    EXPECT_EQ(factory.Find(Brenmor::StringId("Alpha"))->m_iValue, 1);
    EXPECT_FALSE(factory.AddElement(Brenmor::StringId("Nothing"), nullptr));
    EXPECT_EQ(factory.Find(Brenmor::StringId("Nothing")), nullptr);
    EXPECT_TRUE(factory.AddElement(Brenmor::StringId("Bravo"), std::make_unique<Thing>()));
    EXPECT_EQ(factory.IndexOfName("Bravo"), 2) << "numbered by name among the others";
    EXPECT_EQ(factory.GetCount(), 5u);

    factory.Clear();
    EXPECT_EQ(factory.GetCount(), 0u);
    EXPECT_EQ(factory.GetEnumerators().size(), 1u);
}

TEST_F(QMUFactoryTest, UnusableFilesFailAndKeepTheElements)
{
    struct Case {
        const char* pPath;
        const char* pName;
        const char* pMessage; // the factory's one line about it
    };
    const Case cases[] = {
        {"DATA:/missing.cfg", "Things", "Factory file DATA:/missing.cfg does not exist!"},
        {"DATA:/dev_profile_broken.cfg", "Things", "Error parsing config file DATA:/dev_profile_broken.cfg"},
        {kFile, "NoSuchFactory", "Factory file DATA:/factory_order_and_skips.cfg declares no factory NoSuchFactory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pPath);
        QMUFactory<Thing> factory;
        ASSERT_TRUE(factory.MorphLoadFromFile(kFile, "Things", false));
        Brenmor::Core::LogCapture capture;
        EXPECT_FALSE(factory.MorphLoadFromFile(c.pPath, c.pName, false));
        EXPECT_EQ(factory.GetCount(), 4u);
        EXPECT_EQ(factory.GetPath(), c.pPath);
        EXPECT_TRUE(capture.Contains(c.pMessage)) << c.pMessage;
        size_t uFactoryLines = 0; // the Lua layer may add its own line about a broken file
        for (const Brenmor::Core::LogRecord& record : capture.Records())
            uFactoryLines += record.sFunction == "QMUFactory::MorphLoadFromFile";
        EXPECT_EQ(uFactoryLines, 1u);
    }
}

// The file runs once, in the sandbox: a part that reaches for the host when it finds os runs
// nowhere, and what the file assigned is kept as data in QMUFactories, never as globals.
// A file that calls os is refused whole and leaves QMUFactories as it was.
TEST_F(QMUFactoryTest, TheFileRunsOnlyInTheSandboxAndItsDataIsKeptInQMUFactories)
{
    TestSupport::HostileLuaFiles files;
    const std::string sData = "Things = { A = { Value = 1 } }\nExtra = { N = 3 }";
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();

    QMUFactory<Thing> factory;
    ASSERT_TRUE(factory.MorphLoadFromFile(files.Write("guarded.cfg", files.Guarded(sData)).c_str(), "Things", false));
    EXPECT_EQ(Names(factory), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(files.MarkerExists());
    EXPECT_EQ(pLua->DoString("assert(QMUFactories.Things.A.Value == 1 and QMUFactories.Extra.N == 3)\n"
                             "assert(Things == nil and Extra == nil)"),
              0);

    const std::string sBefore = TestSupport::LuaGlobalsSnapshot({"QMUFactories"});
    Brenmor::Core::LogCapture capture;
    QMUFactory<Thing> refused;
    const std::string sDirect = files.Write("direct.cfg", files.Direct("Things = { B = { Value = 2 } }"));
    EXPECT_FALSE(refused.MorphLoadFromFile(sDirect.c_str(), "Things", false));
    EXPECT_EQ(refused.GetCount(), 0u);
    EXPECT_FALSE(files.MarkerExists());
    EXPECT_TRUE(capture.Contains("Error parsing config file " + sDirect, Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(TestSupport::LuaGlobalsSnapshot({"QMUFactories"}), sBefore);
}

// A file reads the game's global tables its factory names, as data copies: a change it makes
// to one stays in the sandbox and the copy is not kept in QMUFactories. Other globals do not
// exist for it.
TEST_F(QMUFactoryTest, AFileReadsOnlyTheGlobalsItsFactoryNames)
{
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    ASSERT_EQ(pLua->DoString("Kinds = { Big = 7 } Secret = { Value = 9 }"), 0);
    TestSupport::HostileLuaFiles files;
    struct Case {
        const char* pWhat;
        std::vector<std::string> readable;
        const char* pText;
        bool bLoads;
        int iValue; // of element A when it loads
    };
    const Case cases[] = {
        {"a named table", {"Kinds"}, "Things = { A = { Value = Kinds.Big } } Kinds.Big = 1", true, 7},
        {"nothing named", {}, "Things = { A = { Value = Kinds.Big } }", false, 0},
        {"another table", {"Kinds"}, "Things = { A = { Value = Secret.Value } }", false, 0},
        {"a function of the game", {"Kinds"}, "Things = { A = { Value = (print and 1 or 2) } }", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        QMUFactory<Thing> factory;
        factory.SetReadableGlobals(c.readable);
        EXPECT_EQ(factory.MorphLoadFromFile(files.Write("things.cfg", c.pText).c_str(), "Things", false), c.bLoads);
        if (c.bLoads) {
            ASSERT_EQ(factory.GetCount(), 1u);
            EXPECT_EQ(factory.GetElementAt(0)->m_iValue, c.iValue);
        }
        EXPECT_EQ(pLua->DoString("assert(Kinds.Big == 7 and Secret.Value == 9)\n"
                                 "assert(QMUFactories == nil or QMUFactories.Kinds == nil)"),
                  0);
    }
}
