// Every menu declaration file the game reads, made hostile, through the game's own loaders:
// a first line reaching for the host (os, io, require, loadstring, dofile), an endless loop
// or a memory bomb refuses the file with its name; an item or tile action doing the same is
// refused with the file and line, and the menu keeps its other items. No file is created,
// each refusal comes within a CPU bound, and the host runs on. A declaration that is not a
// table of items is refused with an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/menu/framework/QorMenuLuaReaders.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/core/Log.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "support/MenuServices.h"
#include "tests/support/CpuTime.h"
#include "tests/support/HostileLuaFiles.h"

using namespace Brenmor;

namespace {

// A declaration file, the table it declares and the published tables its actions call.
struct Declaration {
    const char* pFile;
    const char* pTable;
    // The first entry is also the table the hostile actions call, so a declaration used with
    // HostileActions needs at least one.
    std::vector<std::string> tables;
};

const std::vector<Declaration>& NavigationDeclarations()
{
    static const std::vector<Declaration> kFiles = {
        {"HQMenu.lua", "HQMenu", {"QorHQMenu"}},
        {"SERVICEPARK.LUA", "ServiceParkMenu", {"QorMotorHome"}},
        {"Lobby.LUA", "Lobby", {"QorLobby"}},
        {"QUICKRACEMENU.LUA", "QuickRaceMenu", {"QorQuickraceMenu"}},
        {"HOTSEATMENU.LUA", "HotSeat", {"QorHotSeatMenu"}},
        {"DRIVERPROFILE.LUA", "DriverProfileMenu", {"QorMainMenu"}},
        {"WEEKLYMENU.LUA", "WeeklyMenu", {"QorWeeklyMenu"}},
        {"GarageMenu.LUA", "GarageMenu", {"QorGarageMenu"}},
    };
    // Returned by reference to a static built on first use; the tests that add the pages file take
    // a copy first, which keeps this list as it is for the others.
    return kFiles;
}

constexpr const char* kPagesFile = "Main3dPages.LUA";

std::string ReadSample(const char* pFile)
{
    // Binary mode keeps the bytes and line ends as they are in the file. A file that can't be
    // opened gives an empty text, which the action test catches when it finds no action to
    // replace.
    std::ifstream in(std::filesystem::path(QOR_SOURCE_DIR) / "data" / "tuning" / pFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with its first item action replaced by sAction (written in single quotes).
std::string WithFirstAction(const std::string& sText, const std::string& sAction)
{
    // The replacement lands inside a double-quoted Lua string, hence actions written with single
    // quotes: a double quote would end the string early and change what the file means.
    const std::string kKey = "Callback = \"";
    const size_t uStart = sText.find(kKey);
    if (uStart == std::string::npos)
        return {};
    // Starts just after the opening quote and looks for the closing one. A backslash steps over
    // two characters, so in Callback = "A.B(\"x\")" the escaped quotes are passed and the scan
    // stops at the last quote.
    size_t uEnd = uStart + kKey.size();
    while (uEnd < sText.size() && sText[uEnd] != '"')
        uEnd += sText[uEnd] == '\\' ? 2 : 1;
    // uEnd is on the closing quote, so the tail brings it back. The text before the action is
    // untouched, which keeps the action on the same line as in the sample.
    return sText.substr(0, uStart) + kKey + sAction + sText.substr(uEnd);
}

class MenuDeclarationHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The services come first, then a new Lua instance, then the enumerations: published
        // before the reset, they would be lost with the old instance, and the files that name them
        // could not load.
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::LuaScript::ResetInstance();
        QorPublishLuaEnumerations();
    }
    void TearDown() override
    {
        TestSupport::ReleaseMenuServices(m_pRaces);
        Core::LuaScript::ResetInstance();
    }

    // Hostile first lines of a declaration file: each creates the marker when it runs.
    std::vector<std::pair<std::string, std::string>> HostileLines(const TestSupport::HostileLuaFiles& files) const
    {
        const std::string sMarker = files.MarkerPath().string();
        // The first four texts would leave the marker file behind if they ran. The other three
        // touch no marker, so for them the test goes by the refusal, the logged error and the CPU
        // bound.
        return {
            {"os.execute", "os.execute(\"touch '" + sMarker + "'\")"},
            {"io.open", "io.open('" + sMarker + "', 'w'):close()"},
            {"require", "require('os').execute(\"touch '" + sMarker + "'\")"},
            {"loadstring", "loadstring(\"os.execute([[touch '" + sMarker + "']])\")()"},
            {"dofile", "dofile('/etc/hostname')"},
            {"endless loop", "while true do end"},
            {"memory bomb", "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(64) .. i end"},
        };
    }
    // Hostile item actions: none may run.
    std::vector<std::pair<std::string, std::string>> HostileActions(const TestSupport::HostileLuaFiles& files,
                                                                    const std::string& sTable) const
    {
        const std::string sMarker = files.MarkerPath().string();
        // The second-call case starts with a well-formed call on the allowed table, so it is
        // refused only if the text after the first call is looked at too. The memory bomb likewise
        // names an allowed table but passes an expression in place of a literal.
        return {
            {"os.execute", "os.execute('touch " + sMarker + "')"},
            {"io.open", "io.open('" + sMarker + "', 'w')"},
            {"require", "require('os')"},
            {"loadstring", "loadstring('x = 1')()"},
            {"a second call", sTable + ".ReturnMain(); os.execute('touch " + sMarker + "')"},
            {"endless loop", "while true do end"},
            {"memory bomb", sTable + ".ReturnMain(('x'):rep(1e9))"},
        };
    }

    StrongPtr<QorRaceManager> m_pRaces;
};

// The shipped files load with every action accepted: the cases below start from them.
TEST_F(MenuDeclarationHostileTest, TheShippedDeclarationsLoadWithEveryActionAccepted)
{
    // Without this test the hostile cases could pass for the wrong reason: a sample that was
    // refused anyway would look like a successful defence.
    for (const Declaration& d : NavigationDeclarations()) {
        SCOPED_TRACE(d.pFile);
        // Made inside the loop, so the error count starts from zero for each file.
        Core::LogCapture capture;
        QorNavigationMenu menu;
        // Set before Create, because the item actions are checked against these table names while
        // the file loads.
        menu.SetActionTables(d.tables);
        const std::string sPath = std::string("DATA:/TUNING/") + d.pFile;
        ASSERT_EQ(menu.Create(d.pTable, sPath.c_str()), 0);
        // Create returns 0 for a refused declaration as well, so its status alone does not tell
        // that the file was accepted.
        EXPECT_FALSE(menu.IsDeclarationRefused());
        EXPECT_GT(menu.GetItemCount(), 2);
        EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
        int iActions = 0;
        // The cast gives null both for an item with no callback and for another kind of callback,
        // so the loop checks just the Lua actions.
        for (int i = 0; i < menu.GetItemCount(); ++i)
            if (auto* pCode = dynamic_cast<QorLuaCodeCallback*>(menu.GetItem(i)->m_pCallback.Get())) {
                EXPECT_TRUE(pCode->IsChecked()) << pCode->GetCode();
                ++iActions;
            }
        // Guards the loop above: with no Lua action found, its checks would not have run at all.
        EXPECT_GT(iActions, 0);
    }
    Core::LogCapture capture;
    QorMainMenu3d pages;
    ASSERT_EQ(pages.Create((std::string("DATA:/TUNING/") + kPagesFile).c_str()), 0);
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
}

TEST_F(MenuDeclarationHostileTest, AHostileDeclarationIsRefusedWithItsNameAndNothingRuns)
{
    std::vector<Declaration> all = NavigationDeclarations();
    // The pages file goes through another loader, and the code below tells it apart by this table
    // name. Its action tables stay empty because this test calls no actions from them.
    all.push_back({kPagesFile, "MainMenuPages", {}});
    for (const Declaration& d : all) {
        TestSupport::HostileLuaFiles files;
        for (const auto& [pWhat, sLine] : HostileLines(files)) {
            SCOPED_TRACE(std::string(d.pFile) + ": " + pWhat);
            const std::string sPath = files.Write(d.pFile, sLine + "\n" + ReadSample(d.pFile));
            Core::LogCapture capture;
            // CPU time of this thread, not wall time, so a busy machine does not use up the bound
            // while the test waits for its turn.
            const double fStart = TestSupport::ThreadCpuSeconds();
            // The two loaders report a refusal differently: the pages loader returns 0x10000,
            // while the navigation menu returns 0, raises its refused flag and stays empty.
            if (d.pTable == std::string("MainMenuPages")) {
                QorMainMenu3d pages;
                EXPECT_EQ(pages.Create(sPath.c_str()), 0x10000);
                EXPECT_EQ(pages.GetPages().GetCount(), 0u);
            } else {
                QorNavigationMenu menu;
                menu.SetActionTables(d.tables);
                EXPECT_EQ(menu.Create(d.pTable, sPath.c_str()), 0) << "the game goes on";
                EXPECT_TRUE(menu.IsDeclarationRefused());
                EXPECT_EQ(menu.GetItemCount(), 0);
            }
            // The bound is 4 here against 1 in the action test, where the endless loop is just a
            // string in the declaration and not code of the file itself.
            EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(4.0));
            // the line too, where the error has one (running out of memory has none)
            const bool bLine = std::string(pWhat) != "memory bomb";
            // For an endless loop the log must hold the path followed by ":1:", the line where the
            // hostile text was put; for the memory bomb the path alone is enough.
            EXPECT_TRUE(capture.Contains(bLine ? sPath + ":1:" : sPath, Core::LOG_ERROR)) << "the file is named";
            EXPECT_FALSE(files.MarkerExists());
            // nothing of the file reached the host's globals, which run on
            Core::LuaScript* pLua = Core::LuaScript::GetInstance();
            // Runs in the game's own Lua instance, not in the sandbox. For HQMenu.lua the text is
            // assert(HQMenu == nil): the refused file must not have left its table there.
            EXPECT_EQ(pLua->DoString((std::string("assert(") + d.pTable + " == nil)").c_str()), 0);
            // A small loop with a known sum, 1000 * 1001 / 2 = 500500, shows that the limits that
            // stopped the file have not stayed on the game's instance.
            EXPECT_EQ(pLua->DoString("local n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)"), 0);
        }
    }
}

TEST_F(MenuDeclarationHostileTest, AHostileItemActionIsRefusedWithTheFileAndLineAndTheItemDoesNothing)
{
    std::vector<Declaration> all = NavigationDeclarations();
    // Unlike in the test above, the pages file needs its action table here: tables.front() is read
    // below to build the hostile calls.
    all.push_back({kPagesFile, "MainMenuPages", {"QorMainMenu3d"}});
    for (const Declaration& d : all) {
        TestSupport::HostileLuaFiles files;
        const std::string sSample = ReadSample(d.pFile);
        const size_t uFirstAction = sSample.find("Callback = \"");
        // Also stops on a sample that could not be read, before uFirstAction is used as an offset
        // into the text.
        ASSERT_NE(uFirstAction, std::string::npos) << d.pFile;
        const int iLine = 1 + static_cast<int>(std::count(sSample.begin(), sSample.begin() + uFirstAction, '\n'));
        for (const auto& [pWhat, sAction] : HostileActions(files, d.tables.front())) {
            SCOPED_TRACE(std::string(d.pFile) + ": " + pWhat);
            const std::string sPath = files.Write(d.pFile, WithFirstAction(sSample, sAction));
            Core::LogCapture capture;
            const double fStart = TestSupport::ThreadCpuSeconds();
            const std::string sAt = sPath + ":" + std::to_string(iLine) + ":";
            if (d.pTable == std::string("MainMenuPages")) {
                QorMainMenu3d pages;
                // One bad action must not cost the whole file, so Create succeeds here, where a
                // hostile first line made it return 0x10000.
                ASSERT_EQ(pages.Create(sPath.c_str()), 0);
                EXPECT_TRUE(capture.Contains(sAt + " page Main, tile St_Fond_01: action", Core::LOG_ERROR))
                    << "the file and line are named";
                const MainMenu3dPage* pMain = pages.GetPage(StringId("Main"));
                ASSERT_NE(pMain, nullptr);
                // The tile itself stays on the page with an empty action, and its neighbour keeps
                // its own, so the refusal reaches no further than the tile at fault.
                EXPECT_TRUE(pMain->GetTile(QorMainMenu3dItemType::St_Fond_01)->m_sCallback.empty());
                EXPECT_FALSE(pMain->GetTile(QorMainMenu3dItemType::St_Fond_02)->m_sCallback.empty());
            } else {
                QorNavigationMenu menu;
                menu.SetActionTables(d.tables);
                ASSERT_EQ(menu.Create(d.pTable, sPath.c_str()), 0);
                EXPECT_FALSE(menu.IsDeclarationRefused());
                EXPECT_TRUE(capture.Contains(sAt + " item ", Core::LOG_ERROR)) << "the file and line are named";
                int iKept = 0;
                for (int i = 0; i < menu.GetItemCount(); ++i) {
                    auto* pCallback = menu.GetItem(i)->m_pCallback.Get();
                    // No callback means either an item declared without an action or the one whose
                    // action was refused. Neither is counted as kept.
                    if (!pCallback)
                        continue;
                    // what is left runs checked: the hostile one is not among them
                    auto* pCode = dynamic_cast<QorLuaCodeCallback*>(pCallback);
                    ASSERT_NE(pCode, nullptr);
                    EXPECT_TRUE(pCode->IsChecked());
                    // A plain search for the letters "os", so a shipped action containing them
                    // inside a longer name, such as Close, would fail here too.
                    EXPECT_EQ(pCode->GetCode().find("os"), std::string::npos);
                    ++iKept;
                }
                // Counts the actions in the untouched sample text, restarting one character past
                // each hit. At least one was found above, so uActions - 1 can't wrap below zero.
                size_t uActions = 0;
                for (size_t u = sSample.find("Callback = \""); u != std::string::npos; u = sSample.find("Callback = \"", u + 1))
                    ++uActions;
                EXPECT_EQ(static_cast<size_t>(iKept), uActions - 1) << "the other items keep their actions";
            }
            EXPECT_LT(TestSupport::ThreadCpuSeconds() - fStart, TestSupport::CpuBound(1.0));
            EXPECT_FALSE(files.MarkerExists());
        }
    }
}

TEST_F(MenuDeclarationHostileTest, ADeclarationThatIsNotATableOfItemsIsRefusedWithAnError)
{
    TestSupport::HostileLuaFiles files;
    struct Case {
        const char* pWhat;
        const char* pText;
        const char* pReason;
    };
    // In the third case the first entry is a valid item and the second is a number; the whole file
    // is still refused, so the count of 0 below also shows that good items are not kept from a
    // broken list.
    const Case cases[] = {
        {"items as a string", "HQMenu = { Loca = 257, Items = 'x' }", "its 'Items' is not a table of items 'HQMenu'"},
        {"no items", "HQMenu = { Loca = 257 }", "its 'Items' is not a table of items 'HQMenu'"},
        {"an item as a number", "HQMenu = { Items = { { Loca = 1 }, 2 } }", "an entry of its 'Items' is not an item table"},
        {"the table renamed", "HQMenu2 = { Items = { { Loca = 1 } } }", "it does not set the declaration table 'HQMenu'"},
        {"the table as a string", "HQMenu = 'menu'", "it does not set the declaration table 'HQMenu'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const std::string sPath = files.Write("HQMenu.lua", c.pText);
        Core::LogCapture capture;
        QorNavigationMenu menu;
        menu.SetActionTables({"QorHQMenu"});
        EXPECT_EQ(menu.Create("HQMenu", sPath.c_str()), 0);
        EXPECT_TRUE(menu.IsDeclarationRefused());
        EXPECT_EQ(menu.GetItemCount(), 0);
        // The whole message is compared, path and reason included, so a change of wording in the
        // loader has to be made here as well.
        EXPECT_TRUE(capture.Contains("Menu declaration " + sPath + " refused: " + c.pReason, Core::LOG_ERROR));
        EXPECT_EQ(capture.Count(Core::LOG_WARNING), 0u) << "an error, not a warning";
    }
}

// A pages file of 20,000 pages is decided by the work it does, not by the machine's load:
// read the same way every time.
TEST_F(MenuDeclarationHostileTest, AHugePagesFileIsDecidedTheSameEveryTime)
{
    // Builds 20,000 pages of four tiles, 80,000 tiles in all. The local Slot shortens the
    // enumeration's name, and the file needs that table to be visible in the sandbox.
    std::string sText = "local Slot = QorMainMenu3dItemType\nMainMenuPages = {\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string sPage = "P" + std::to_string(i);
        sText += "  " + sPage + " = { Title = 27, Icon = 'Solo', IconSkinset = 'x.psk', RootActor = 'Root', "
                 "PreviousPage = 'Main', Items = {\n";
        // The page name is escaped twice, once for C++ and once for Lua; the file reads Callback =
        // "QorMainMenu3d.OpenPage(\"P0\")" for the first page.
        for (int t = 0; t < 4; ++t)
            sText += "    { Type = Slot.St_Fond_0" + std::to_string(t + 1) + ", Loca = 188, Description = 193, Skin = 'S', "
                     "Callback = \"QorMainMenu3d.OpenPage(\\\"" + sPage + "\\\")\" },\n";
        sText += "  } },\n";
    }
    sText += "}\n";
    TestSupport::HostileLuaFiles files;
    const std::string sPath = files.Write("Main3dPages.LUA", sText);
    // -1 marks that no run has finished yet, which works as long as a status is not negative. The
    // first run's status becomes the measure for the later ones.
    int iFirst = -1;
    for (int i = 0; i < 3; ++i) {
        Core::LuaObject result;
        // Calls the sandbox directly, without the menu's own checks, and names the one published
        // table the file reads.
        const int iStatus = Core::LuaSandbox::RunFile(Core::VirtualPath(sPath.c_str()), result,
                                                      {"QorMainMenu3dItemType"});
        if (iFirst < 0)
            iFirst = iStatus;
        EXPECT_EQ(iStatus, iFirst) << "run " << i + 1;
        // Either verdict is allowed, provided it stays the same. When the file is accepted, the
        // last page, P19999, must be there, so a table cut short would not pass.
        if (iStatus == 0) {
            EXPECT_EQ(result.GetByName("MainMenuPages").GetByName("P19999").GetByName("Title").GetInteger(), 27);
        }
    }
    std::printf("    a 20,000-page file is %s (%zu bytes)\n", iFirst == 0 ? "accepted" : "refused", sText.size());
}

// The checked action runs the published function with its literal arguments, and nothing
// that is not a function the game published.
TEST(MenuAction, OnlyACallOfAPublishedFunctionWithLiteralsIsAcceptedAndRun)
{
    const std::vector<std::string> tables = {"Probe"};
    struct Case {
        const char* pText;
        bool bAccepted;
    };
    // The second text puts strings in both quote styles, an escaped quote, a signed number with
    // exponent, booleans and nil in one call, with loose spaces and a final semicolon. The
    // accepted form is narrower than Lua: 0x10, '\065' and Probe['Take']() are valid Lua, yet
    // refused, and so is 1e999, which overflows a double.
    const Case cases[] = {
        {"Probe.Take()", true},
        {"  Probe.Take ( 'a', \"b\\\"c\", -1.5e2, true, false, nil ) ; ", true},
        {"Probe.Take(1) Probe.Take(2)", false},
        {"Probe.Take(x)", false},
        {"Probe.Take(Probe)", false},
        {"Probe.Take(1 + 1)", false},
        {"Probe.Take('a' .. 'b')", false},
        {"Probe:Take()", false},
        {"Probe.Take", false},
        {"Other.Take()", false},
        {"os.execute('id')", false},
        {"Probe.Take(0x10)", false},
        {"Probe.Take('\\065')", false},
        {"Probe.Take('open)", false},
        {"Probe.Take(function() end)", false},
        {"Probe.Take({})", false},
        {"Probe.Take(1e999)", false},
        {"Probe['Take']()", false},
    };
    for (const Case& c : cases) {
        QorMenuAction action;
        std::string sReason;
        EXPECT_EQ(QorMenuAction::Parse(c.pText, tables, {}, action, sReason), c.bAccepted) << c.pText << ": " << sReason;
    }
    QorMenuAction action;
    std::string sReason;
    // The fourth argument limits the function names within the table. With an empty list
    // Probe.Take is accepted above, so an empty list does not mean that nothing is allowed; with
    // {"Take"}, Other is refused although its table is known.
    EXPECT_FALSE(QorMenuAction::Parse("Probe.Other()", tables, {"Take"}, action, sReason));

    // Parsing went by the text and the lists of names alone. Running needs a real function, so a
    // Probe table is built in a new Lua instance.
    Core::LuaScript::ResetInstance();
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    lua_State* L = pLua->GetState();
    lua_newtable(L);
    // Stores its arguments in globals for the Lua assertions below. lua_setglobal pops the copy
    // just pushed, so lua_gettop is back to the number of arguments, 2 in this call, when it is
    // read.
    lua_pushcfunction(L, [](lua_State* S) {
        lua_pushvalue(S, 1);
        lua_setglobal(S, "Taken1");
        lua_pushvalue(S, 2);
        lua_setglobal(S, "Taken2");
        lua_pushinteger(S, lua_gettop(S));
        lua_setglobal(S, "TakenCount");
        return 0;
    });
    // Pops the function into the table, which lies one below it at -2; the next call then pops the
    // table into the global, leaving the stack as it was.
    lua_setfield(L, -2, "Take");
    lua_setglobal(L, "Probe");
    ASSERT_TRUE(QorMenuAction::Parse("Probe.Take('x\\'y', 2.5)", tables, {}, action, sReason)) << sReason;
    EXPECT_EQ(action.Run("probe"), 0);
    EXPECT_EQ(pLua->DoString("assert(Taken1 == \"x'y\" and Taken2 == 2.5 and TakenCount == 2)"), 0);

    // what is not a function, or a table not published, is reported and nothing is called
    ASSERT_EQ(pLua->DoString("Probe.Take = 'os.execute'"), 0);
    Core::LogCapture capture;
    EXPECT_NE(action.Run("probe"), 0);
    EXPECT_TRUE(capture.Contains("probe: Probe.Take is not a function the game publishes now", Core::LOG_ERROR));
    // Now the table itself is missing, so the lookup has to stop one step earlier and still return
    // an error.
    ASSERT_EQ(pLua->DoString("Probe = nil"), 0);
    EXPECT_NE(action.Run("probe"), 0);
    EXPECT_EQ(pLua->DoString("assert(Taken1 == \"x'y\")"), 0);
    // Drops Probe and the Taken globals, so later tests do not find them.
    Core::LuaScript::ResetInstance();
}

} // namespace
