// The game-data factory: elements by name order, entries that are no elements, failed
// builds, reloads and the files that cannot be used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"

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
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QOR_SOURCE_DIR "/tests/fixtures/race");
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
