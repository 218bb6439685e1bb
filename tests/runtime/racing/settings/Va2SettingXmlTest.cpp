/*
 * Checks the XML form of the setting tree from both ends: the exact text a setting writes, and
 * what a node holds after reading an element back. The fixture gives each test a new manager, and
 * tests that need a tree fill it with dotted paths such as "Car.Engine.Torque", whose leading
 * parts become nested groups. Some tests build text and parse it again with rapidxml, some feed
 * hand-written elements straight to ReadXml, and the last goes through the browser's save input to
 * a real file. Parsed documents point into their character buffers, so a buffer has to outlive the
 * document made from it.
 */
#include "runtime/racing/settings/Va2SettingMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"

namespace {

// The manager is a singleton, so it is created and destroyed around each test and settings added
// by one cannot show up in the next. A Create that fails ends the test before its body, where
// Mgr() would dereference the instance.
class SettingXmlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Va2SettingMgr::Create(), 0); }
    void TearDown() override { Va2SettingMgr::Destroy(); }
    Va2SettingMgr& Mgr() { return *Va2SettingMgr::GetInstance(); }
};

// The element is handed the document it will belong to and is then attached to it, so the document
// must stay alive until printing is done. Without indenting the printer adds no line breaks, which
// lets callers compare the whole element as one string.
std::string ElementText(const Va2SettingValue& setting)
{
    Va2XmlDocument document;
    document.append_node(setting.WriteXml(document));
    std::string text;
    rapidxml::print(std::back_inserter(text), document, rapidxml::print_no_indenting);
    return text;
}

} // namespace

TEST_F(SettingXmlTest, SettingAttributesFollowTypeAndTunable)
{
    // The numbers after the type are value, step, minimum and maximum, as the expected text shows.
    // Only the last part of the path, "Grip", is written as the name.
    Va2SettingValue* pFloat = Mgr().AddSetting("X.Grip", Va2SettingValue::TYPE_FLOAT, 0.5f, 0.01f, 0.f, 1.f);
    EXPECT_EQ(ElementText(*pFloat),
              "<SETTING name=\"Grip\" value=\"0.500000\" type=\"0\" min=\"0.000000\" max=\"1.000000\" "
              "step=\"0.010000\" tunable=\"1\"/>");

    // These bounds are the whole int range as floats; 2147483647 has no exact float, so the upper
    // one is 2147483648. Bounds this wide are left out of the element, and so is the int's step of
    // 1, because reading supplies the same values when they are missing.
    Va2SettingValue* pInt =
        Mgr().AddSetting("X.Count", Va2SettingValue::TYPE_INT, 3.f, 1.f, -2147483648.0f, 2147483648.0f);
    EXPECT_EQ(ElementText(*pInt), "<SETTING name=\"Count\" value=\"3\" type=\"1\" tunable=\"1\"/>");

    // Bounds beyond the int range print as the nearest int, never an undefined conversion.
    Va2SettingValue* pWide = Mgr().AddSetting("X.Wide", Va2SettingValue::TYPE_INT, 0.f, 1.f, -1e10f, 1e10f);
    EXPECT_EQ(ElementText(*pWide),
              "<SETTING name=\"Wide\" value=\"0\" type=\"1\" min=\"-2147483648\" max=\"2147483647\" "
              "tunable=\"1\"/>");

    // A text setting writes neither bounds nor step, although 0 to 1 was passed in. Turning
    // tunable off drops the attribute instead of writing "0", which matches the reader taking a
    // missing one as false.
    Va2SettingValue* pText = Mgr().AddSetting("X.Label", 2, 0.f, 1.f, 0.f, 1.f);
    pText->SetText("hello");
    pText->SetTunable(false);
    pText->SetUnit("km/h");
    EXPECT_EQ(ElementText(*pText), "<SETTING name=\"Label\" value=\"hello\" type=\"2\" unit=\"km/h\"/>");
}

TEST_F(SettingXmlTest, WriteThenReadGivesTheSameSettings)
{
    Mgr().AddSetting("Car.Engine.Torque", Va2SettingValue::TYPE_FLOAT, 1.25f, 0.05f, 0.5f, 2.f)->SetUnit("Nm");
    Mgr().AddSetting("Car.Engine.Gears", Va2SettingValue::TYPE_INT, 6.f, 1.f, 1.f, 8.f);
    Mgr().AddSetting("Car.Name", 2, 0.f, 1.f, 0.f, 1.f)->SetText("rally car");
    // The bounds are the lowest and highest finite floats, the same ones a float setting gets when
    // min and max are missing, so the comparison below holds whether or not they are written.
    Mgr().AddSetting("Car.Wide", Va2SettingValue::TYPE_FLOAT, 3.f, 1.f, -3.4028235e38f, 3.4028235e38f);

    const std::string text = Mgr().BuildXmlText();
    // rapidxml parses in place: it writes into the text and keeps pointers to it. That calls for a
    // writable, zero-terminated copy, declared ahead of the document so that it is destroyed after
    // it.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    Va2XmlDocument document;
    document.parse<0>(buffer.data());
    const Va2XmlNode* pTop = document.first_node("GROUP");
    ASSERT_NE(pTop, nullptr);
    EXPECT_STREQ(pTop->first_attribute("name")->value(), "Settings");

    // Read every SETTING element back into a fresh node and compare.
    int iCompared = 0;
    // Walks the elements and the live nodes side by side, matching them by position, so it depends
    // on children being written in tree order. It is a std::function because the lambda has to
    // call itself by name. An ASSERT inside leaves just the current call, which is why the count
    // is checked at the end.
    std::function<void(const Va2XmlNode*, const Va2SettingNode*)> walk = [&](const Va2XmlNode* pElement,
                                                                             const Va2SettingNode* pNode) {
        size_t i = 0;
        for (const Va2XmlNode* pChild = pElement->first_node(); pChild; pChild = pChild->next_sibling(), ++i) {
            const Va2SettingNode* pOriginal = pNode->GetChild(i);
            ASSERT_NE(pOriginal, nullptr);
            if (std::string(pChild->name()) == "SETTING") {
                Va2SettingValue copy;
                copy.ReadXml(*pChild);
                // The cast is unchecked and relies on the element name: a SETTING element at this
                // position means that the node here is a value and not a group.
                const auto& original = static_cast<const Va2SettingValue&>(*pOriginal);
                EXPECT_EQ(copy.GetName(), original.GetName());
                EXPECT_EQ(copy.GetText(), original.GetText());
                EXPECT_EQ(copy.GetType(), original.GetType());
                // Bounds and step are compared for numbers only, since a text setting does not
                // write them and its copy would hold defaults.
                if (original.GetType() == Va2SettingValue::TYPE_FLOAT || original.GetType() == Va2SettingValue::TYPE_INT) {
                    EXPECT_EQ(copy.GetMin(), original.GetMin());
                    EXPECT_EQ(copy.GetMax(), original.GetMax());
                    EXPECT_EQ(copy.GetStep(), original.GetStep());
                }
                EXPECT_EQ(copy.GetUnit(), original.GetUnit());
                EXPECT_EQ(copy.IsTunable(), original.IsTunable());
                ++iCompared;
            } else {
                walk(pChild, pOriginal);
            }
        }
    };
    walk(pTop, Mgr().GetTopNode());
    // Guards against a walk that finds nothing and so passes without comparing: the four settings
    // added above must all have been reached, the two under Engine through recursion.
    EXPECT_EQ(iCompared, 4);
}

// The default bounds depend on the type: the full float range for type 0 and the full int range
// for type 1. The type also decides how the value is printed, so "2" comes back as "2.000000" for
// a float and as "2" for an int.
TEST_F(SettingXmlTest, MissingAttributesReadAsDefaults)
{
    struct Case {
        const char* pXml;
        float fMin, fMax;
        std::string sValue;
    };
    const Case cases[] = {
        {"<SETTING name=\"a\" value=\"2\" type=\"0\"/>", -3.4028235e38f, 3.4028235e38f, "2.000000"},
        {"<SETTING name=\"b\" value=\"2\" type=\"1\"/>", -2147483648.0f, 2147483648.0f, "2"},
        {"<SETTING/>", -3.4028235e38f, 3.4028235e38f, "0.000000"}, // every attribute missing: type 0
    };
    for (const Case& c : cases) {
        // The extra 1 copies the terminating zero too, which the parser needs to find the end.
        std::vector<char> buffer(c.pXml, c.pXml + std::strlen(c.pXml) + 1);
        Va2XmlDocument document;
        document.parse<0>(buffer.data());
        Va2SettingValue setting;
        setting.ReadXml(*document.first_node());
        EXPECT_EQ(setting.GetMin(), c.fMin) << c.pXml;
        EXPECT_EQ(setting.GetMax(), c.fMax) << c.pXml;
        EXPECT_EQ(setting.GetText(), c.sValue) << c.pXml;
        EXPECT_FALSE(setting.IsTunable());
    }
}

namespace {

// Parses one element and reads it into the given node.
void ReadElement(const char* pXml, Va2SettingNode& node)
{
    std::vector<char> buffer(pXml, pXml + std::strlen(pXml) + 1);
    Va2XmlDocument document;
    document.parse<0>(buffer.data());
    ASSERT_NE(document.first_node(), nullptr) << pXml;
    node.ReadXml(*document.first_node());
}

} // namespace

// An element that lacks its name, type or value gives empty text for it: nothing the node
// held before the read survives, and no missing attribute is read from elsewhere.
TEST_F(SettingXmlTest, MissingNameTypeOrValueReadAsEmptyText)
{
    struct Case {
        const char* pXml;
        std::string sName;
        int iType;
        std::string sValue;
    };
    const Case cases[] = {
        {"<SETTING type=\"2\" value=\"wet\"/>", "", 2, "wet"},        // no name
        {"<SETTING name=\"Label\" type=\"2\"/>", "Label", 2, ""},      // no value
        {"<SETTING name=\"Grip\" value=\"0.5\"/>", "Grip", 0, "0.500000"}, // no type: a float
        {"<SETTING name=\"Gears\" type=\"1\"/>", "Gears", 1, "0"},     // no value: atoi of ""
        {"<SETTING name=\"\" type=\"\" value=\"\"/>", "", 0, "0.000000"},
    };
    for (const Case& c : cases) {
        // The node is filled first so that a leftover would show: with no value attribute, the
        // "Label" case must give "" and not "held before". The unit is the exception and keeps its
        // "m".
        Va2SettingValue setting;
        setting.SetName("Before");
        setting.SetType(Va2SettingValue::TYPE_TEXT);
        setting.SetText("held before");
        setting.SetUnit("m");
        ReadElement(c.pXml, setting);
        EXPECT_EQ(setting.GetName(), c.sName) << c.pXml;
        EXPECT_EQ(setting.GetType(), c.iType) << c.pXml;
        EXPECT_EQ(setting.GetText(), c.sValue) << c.pXml;
        EXPECT_EQ(setting.GetUnit(), "m") << c.pXml << ": a missing unit leaves the unit alone";
    }

    Va2SettingGroup group;
    group.SetName("Before");
    ReadElement("<GROUP/>", group);
    EXPECT_EQ(group.GetName(), "");
    ReadElement("<GROUP name=\"Engine\"/>", group);
    EXPECT_EQ(group.GetName(), "Engine");
    Va2SettingRoot root;
    ReadElement("<ROOT name=\"Settings\"><GROUP name=\"Car\"/></ROOT>", root);
    EXPECT_EQ(root.GetName(), "Settings");
    EXPECT_EQ(root.GetChildCount(), 0u) << "a group reads its name only";
}

// The rest of a setting's attributes: a missing step is 1, tunable only when it reads 1,
// a value is kept within the bounds read with it, and names and units are cut to their
// lengths.
TEST_F(SettingXmlTest, ReadStepTunableBoundsAndLengths)
{
    Va2SettingValue setting;
    // The value 5 lies above the maximum of 1 and becomes 1. Tunable is tested with 2 to show that
    // a non-zero number is not enough.
    ReadElement("<SETTING name=\"a\" type=\"0\" min=\"0\" max=\"1\" value=\"5\" tunable=\"2\"/>", setting);
    EXPECT_EQ(setting.GetStep(), 1.f);
    EXPECT_FALSE(setting.IsTunable());
    EXPECT_EQ(setting.GetText(), "1.000000");

    // Reads into the same node again, so the step of 1 and the false tunable flag from the first
    // element must be replaced. The value -40 is raised to the minimum, -3.
    ReadElement("<SETTING name=\"b\" type=\"1\" min=\"-3\" max=\"9\" step=\"2\" value=\"-40\" tunable=\"1\"/>",
                setting);
    EXPECT_EQ(setting.GetStep(), 2.f);
    EXPECT_TRUE(setting.IsTunable());
    EXPECT_EQ(setting.GetText(), "-3");

    // 200 characters exceed both limits, so one string shows both cuts: 47 characters are kept for
    // a name and 15 for a unit.
    const std::string sLong(200, 'n');
    const std::string sXml = "<SETTING name=\"" + sLong + "\" type=\"2\" value=\"v\" unit=\"" + sLong + "\"/>";
    ReadElement(sXml.c_str(), setting);
    EXPECT_EQ(setting.GetName(), sLong.substr(0, 47));
    EXPECT_EQ(setting.GetUnit(), sLong.substr(0, 15));
}

// The browser's save key writes the tree to the user folder as a document of its own: an XML
// declaration, then one "ROOT" holding the top group's children, every setting as its
// element says; nothing is written while the browser is hidden.
TEST_F(SettingXmlTest, BrowserSaveWritesTheTreeUnderARootToTheUserFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "qor_setting_save";
    // Clears what an interrupted run may have left, since an old save file would break the check
    // that a hidden browser writes nothing.
    fs::remove_all(folder);
    fs::create_directories(folder / "user");
    fs::create_directories(folder / "data");
    const std::string sUser = (folder / "user").string(), sData = (folder / "data").string();
    const std::string sDataRootBefore = Brenmor::Core::FileSystemController::GetInstance()->GetDataRoot();
    std::unique_ptr<Brenmor::Game::GameEngine> pEngine;
    // An engine is created only if the process has none yet. The folder strings are named
    // variables because the description holds bare pointers to their text.
    if (!Brenmor::Game::GameEngine::s_pInstance) {
        pEngine = std::make_unique<Brenmor::Game::GameEngine>();
        Brenmor::Game::GameEngine::CoreInitDesc desc;
        desc.pUserFolder = sUser.c_str();
        desc.pDataFolder = sData.c_str();
        ASSERT_EQ(pEngine->CreateCoreManagers(desc), 0);
    }
    Mgr().AddSetting("Car.Engine.Torque", Va2SettingValue::TYPE_FLOAT, 1.25f, 0.05f, 0.5f, 2.f);
    Mgr().AddSetting("Car.Gears", Va2SettingValue::TYPE_INT, 6.f, 1.f, 1.f, 8.f);
    const fs::path file = folder / "user" / Va2SettingMgr::kSaveFileName;

    Va2SettingMgr::BrowserInput input;
    input.bSave = true;
    Mgr().ManageBrowser(input);
    EXPECT_FALSE(fs::exists(file)) << "a hidden browser saves nothing";

    // Save is still set from the first call, so this input carries both requests. The toggle takes
    // effect first, and the file is therefore written within the same call.
    input.bToggle = true;
    Mgr().ManageBrowser(input);
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<?xml?>\n"
                    "<ROOT name=\"Settings\">\n"
                    "\t<GROUP name=\"Car\">\n"
                    "\t\t<GROUP name=\"Engine\">\n"
                    "\t\t\t<SETTING name=\"Torque\" value=\"1.250000\" type=\"0\" min=\"0.500000\" "
                    "max=\"2.000000\" step=\"0.050000\" tunable=\"1\"/>\n"
                    "\t\t</GROUP>\n"
                    "\t\t<SETTING name=\"Gears\" value=\"6\" type=\"1\" min=\"1\" max=\"8\" tunable=\"1\"/>\n"
                    "\t</GROUP>\n"
                    "</ROOT>\n\n\n"); // the printer ends the root and the document, the save adds a line

    // The engine goes first, then the earlier data root is put back for later tests, and the
    // folder is deleted once neither refers to it.
    pEngine.reset();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(sDataRootBefore);
    fs::remove_all(folder);
}
