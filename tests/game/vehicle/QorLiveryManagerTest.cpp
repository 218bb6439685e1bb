/*
 * Checks how car liveries are loaded from Lua files, turned into texture layers and baked. Each
 * fixture test starts with a manager that has just been created over the sample data, and the
 * loading tests then replace its liveries with their own file. The layer tests skip the files:
 * they build layouts in memory, send them through the manager's sticker list and the baker's layer
 * composition, and compare the result as short strings. The bake test follows one request from
 * Generate to the baker's update, where its callback fires. The last two tests cover the crew name
 * format and the equality of livery infos, and need no manager.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/vehicle/QorLiveryInfo.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/TextureBaker.h"

using Brenmor::Graphics::TextureBaker;
using Brenmor::Graphics::TextureLayer;

namespace {

class QorLiveryManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        // Set again for every test, because the bad entries test points the data root at the
        // fixtures and does not put it back. It must precede Create, after which the sample
        // liveries can be found without any further load.
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Brenmor::Graphics::ResetResourceManagers();
        TextureBaker::ResetInstance();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorLiveryManager");
        ASSERT_EQ(m_pLiveries->Create(nullptr, &desc), 0);
    }
    void TearDown() override { TextureBaker::ResetInstance(); }

    // The texture has no content; its name is what the tests read back, as FRONT in ":FRONT".
    static Brenmor::Graphics::TexturePtr Texture(const char* pName)
    {
        Brenmor::Graphics::BaseTexture* pTexture = new Brenmor::Graphics::BaseTexture();
        return Brenmor::Graphics::TexturePtr(new Brenmor::Core::ResourcePtrHolder<Brenmor::Graphics::BaseTexture>(
            pTexture, pName));
    }
    // Layers painted for a car layout of the given sticker types, with the rally textures.
    std::vector<TextureLayer> Paint(const std::vector<int>& types, const QorRallyStickerTextures& rally,
                                    const QorLivery* pPlate = nullptr, const QorLivery* pLeft = nullptr,
                                    const QorLivery* pRight = nullptr, int iNumber = 12)
    {
        QorLivery car;
        car.sName = "CAR";
        for (int iType : types) {
            QorLiverySticker sticker;
            sticker.iType = iType;
            car.stickers.push_back(sticker);
        }
        QorLiveryInfo info;
        info.iNumber = iNumber;
        info.sDriverNationality = "FI";
        info.sCopilotNationality = "NO";
        info.pBodyTexture = Texture("BODY");
        // The rally textures are state of the manager, not an argument of BuildStickerList, so
        // they must be set first. They stay set until the next Paint replaces them.
        m_pLiveries->SetRallyStickerTextures(rally);
        std::vector<TextureLayer> layers;
        TextureBaker::ComposeLayers(*m_pLiveries->BuildStickerList(info, car, pPlate, pLeft, pRight), layers);
        return layers;
    }
    // A top-level layer becomes "node:" followed by its source and content, so a plain texture
    // reads ":BODY" and a number "NumberBig:12". A layer nested in another gets a leading slash
    // and leaves out its source, as in "/NumberSmall:1".
    static std::vector<std::string> Names(const std::vector<TextureLayer>& layers)
    {
        std::vector<std::string> names;
        for (const TextureLayer& layer : layers)
            names.push_back(layer.iDepth == 0 ? layer.sNode + ":" + layer.sSource + layer.sContent
                                              : "/" + layer.sNode + ":" + layer.sContent);
        return names;
    }
    // The livery stays unnamed because it is handed to Paint by pointer and never looked up.
    static QorLivery Layout(std::vector<int> types)
    {
        QorLivery livery;
        for (int iType : types) {
            QorLiverySticker sticker;
            sticker.iType = iType;
            livery.stickers.push_back(sticker);
        }
        return livery;
    }

    // GoogleTest builds a new fixture object for each test, so liveries loaded in one test do not
    // reach the next.
    Brenmor::StrongPtr<QorLiveryManager> m_pLiveries{new QorLiveryManager()};
};

// The spellings mix upper and lower case because lookup ignores case, as the search for "partly"
// in the next test also shows.
TEST_F(QorLiveryManagerTest, TheSampleFileDeclaresTheSampleCarsAndFinlandsPlates)
{
    for (const char* pName : {"Volkswagen_Polo_R", "CITROEN_DS3", "Hyundai_I20", "fi", "FI_LEFT", "fi_right"})
        EXPECT_NE(m_pLiveries->FindLivery(pName), nullptr) << pName;
    EXPECT_EQ(m_pLiveries->FindLivery("No_Layout_Car"), nullptr);
}

TEST_F(QorLiveryManagerTest, BadEntriesAreLoggedAndSkippedOneByOne)
{
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/tests/fixtures");
    Brenmor::Core::LogCapture capture;
    ASSERT_EQ(m_pLiveries->LoadLiveries("DATA:/VEHICLE/liveries_bad_entries.lua"), 0);
    std::vector<std::string> names;
    for (const QorLivery& livery : m_pLiveries->GetLiveries())
        names.push_back(livery.sName);
    // The exact list shows two things: the sample cars loaded in SetUp are gone, so a load
    // replaces the earlier liveries, and GOOD appears once although the file declares it twice.
    EXPECT_EQ(names, (std::vector<std::string>{"GOOD", "LOWER_CASE", "PARTLY"}));
    const QorLivery* pPartly = m_pLiveries->FindLivery("partly");
    ASSERT_NE(pPartly, nullptr);
    // A bad sticker costs only itself: stickers 2 to 9 are each reported below, while the livery
    // keeps its two valid ones.
    ASSERT_EQ(pPartly->stickers.size(), 2u);
    EXPECT_EQ(pPartly->stickers[0].iOrder, -1) << "sorted by order";
    EXPECT_EQ(pPartly->stickers[1].iOrder, 5);
    // 1.5707964 is pi/2 as a float, a quarter turn in radians.
    EXPECT_FLOAT_EQ(m_pLiveries->FindLivery("LOWER_CASE")->stickers[0].fRotation, 1.5707964f);
    const char* const messages[] = {
        "PARTLY: sticker 2 skipped: Type must be an integer",
        "PARTLY: sticker 3 skipped: Type must be an integer",
        "PARTLY: sticker 4 skipped: Position must be",
        "PARTLY: sticker 5 skipped: Size must not be negative",
        "PARTLY: sticker 6 skipped: Rotation must be",
        "PARTLY: sticker 7 skipped: Order must be an integer",
        "PARTLY: sticker 8 skipped: Position must be",
        "PARTLY: sticker 9 skipped: not a table",
        "Livery NO_STICKERS skipped: it needs a Stickers table",
        "Livery NOT_A_TABLE skipped: it needs a Stickers table",
        "Livery HOLES skipped: Stickers must be a list",
        "Livery skipped: its name is a number",
        "Livery GOOD declared twice",
    };
    for (const char* pMessage : messages)
        EXPECT_TRUE(capture.Contains(pMessage, Brenmor::Core::LOG_ERROR)) << pMessage;
    // Contains would still pass if a fault logged further errors. Requiring exactly as many errors
    // as there are messages, 13 here, rules that out.
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), std::size(messages)) << "one error per fault";
}

TEST_F(QorLiveryManagerTest, AFileThatCannotRunLeavesNoLayoutsAndSaysSo)
{
    Brenmor::Core::LogCapture capture;
    EXPECT_EQ(m_pLiveries->LoadLiveries("DATA:/TUNING/NO_SUCH_LIVERIES.LUA"), 0x10000);
    // SetUp had already loaded the sample cars, so a count of 0 means a failed load also drops the
    // earlier liveries.
    EXPECT_EQ(m_pLiveries->GetLiveryCount(), 0u);
    EXPECT_TRUE(capture.Contains("Liveries not loaded", Brenmor::Core::LOG_ERROR));
}

TEST_F(QorLiveryManagerTest, EachStickerTypeNeedsItsRallyTextures)
{
    const QorRallyStickerTextures none;
    QorRallyStickerTextures all;
    all.pFront = Texture("FRONT");
    all.pLeft = Texture("LEFT");
    all.pRight = Texture("RIGHT");
    all.pTop = Texture("TOP");
    all.pBack = Texture("BACK");
    // With only the left texture set, type 5 must still paint nothing, which shows that having
    // some rally texture is not enough for it.
    QorRallyStickerTextures leftOnly;
    leftOnly.pLeft = all.pLeft;
    struct Case {
        int iType;
        const QorRallyStickerTextures* pRally;
        std::vector<std::string> layers; // after the body texture
    };
    // Types 0 to 3 and 6 paint without rally textures; the other types are tried with them, and 4,
    // 5, 7 and 8 also without what they need, where an empty list means the sticker is left out.
    const Case cases[] = {
        {0, &none, {"DriverName:"}},
        {1, &none, {":FI"}},
        {2, &none, {"CoDriverName:"}},
        {3, &none, {":NO"}},
        {4, &none, {}},
        {4, &all, {":FRONT"}},
        {5, &leftOnly, {}},
        {5, &all, {"NumberSmall:12"}},
        {6, &none, {"NumberBig:12"}},
        {7, &none, {}},
        {7, &all, {"NumberBlack:12"}},
        {8, &none, {}},
        {8, &all, {":LEFT"}},
        {9, &all, {":RIGHT"}},
        {10, &all, {":TOP"}},
        {11, &all, {":BACK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iType);
        // The body texture is the bottom layer in every case, even when the sticker itself is
        // dropped.
        std::vector<std::string> expected{":BODY"};
        expected.insert(expected.end(), c.layers.begin(), c.layers.end());
        std::vector<std::string> names = Names(Paint({c.iType}, *c.pRally));
        // labels of crews without names show only blanks; the node name is what counts
        for (std::string& sName : names)
            if (sName.rfind("DriverName:", 0) == 0 || sName.rfind("CoDriverName:", 0) == 0)
                sName = sName.substr(0, sName.find(':') + 1);
        EXPECT_EQ(names, expected);
    }
}

TEST_F(QorLiveryManagerTest, PlatesCarryOnlyTheirNumberStickers)
{
    QorRallyStickerTextures all;
    all.pFront = Texture("FRONT");
    all.pLeft = Texture("LEFT");
    all.pRight = Texture("RIGHT");
    // Types 0 and 8 are there to be dropped: the front plate passes on only 5, 6 and 7, and the
    // left plate only 5 although it also lists 6.
    const QorLivery plate = Layout({0, 5, 6, 7, 8});
    const QorLivery left = Layout({5, 6});
    // The car's stickers 4, 8 and 9 carry the front, left and right plates. Nested layers directly
    // follow the sticker that carries them, which fixes the indices used below: 2 is the front
    // plate's small number and 6 the left plate's.
    const std::vector<TextureLayer> layers = Paint({4, 8, 9}, all, &plate, &left, nullptr, -1);
    EXPECT_EQ(Names(layers), (std::vector<std::string>{":BODY", ":FRONT", "/RallyStickerNumberSmall:1",
                                                       "/RallyStickerNumberBig:1", "/RallyStickerNumberBlack:1",
                                                       ":LEFT", "/NumberSmall:1", ":RIGHT"}))
        << "number -1 shows as 1; a side plate without layout shows no number";
    EXPECT_FLOAT_EQ(layers[2].fTextScale, 0.5f) << "the small number is half size";
    EXPECT_TRUE(layers[2].bFit);
    EXPECT_FALSE(layers[6].bFit);
}

TEST_F(QorLiveryManagerTest, GenerateBakesTheCarsLayoutOrSaysItHasNone)
{
    QorLiveryInfo info;
    info.pBodyTexture = Texture("BODY");
    // Both callbacks count into this one variable, so the final value of 1 also proves that the
    // failed request never invoked its own.
    int iDone = 0;
    struct Done : Brenmor::CallbackBase {
        explicit Done(int& i) : r(i) {}
        int Invoke() override { return ++r, 0; }
        int& r;
    };
    Brenmor::Core::LogCapture capture;
    EXPECT_EQ(m_pLiveries->Generate(info, "NO_SUCH_CAR", Brenmor::CallbackPtr(new Done(iDone))), -1);
    EXPECT_TRUE(capture.Contains("Livery NO_SUCH_CAR not found", Brenmor::Core::LOG_WARNING));
    // The id must be kept, since it is what Cancel takes at the end.
    const int iId = m_pLiveries->Generate(info, "volkswagen_polo_r", Brenmor::CallbackPtr(new Done(iDone)));
    EXPECT_NE(iId, -1);
    EXPECT_TRUE(info.pNamesFont && info.pNumbersFont) << "the bake's copy gets the fonts";
    EXPECT_EQ(iDone, 0) << "a bake lands at the baker's next update";
    TextureBaker::GetInstance()->Update();
    EXPECT_EQ(iDone, 1);
    EXPECT_EQ(info.pBodyTexture->Get()->m_iBakeCount, 1);
    EXPECT_FALSE(TextureBaker::GetInstance()->Cancel(iId)) << "done: nothing left to cancel";
}

// The first name shrinks to its capitalised initial, and the last name has only its first letter
// raised, so "mcRae" becomes "McRae". An empty first name still takes one blank, which gives "
// Def" with two spaces, and an empty last name leaves the separating space at the end.
TEST(QorLiveryInfo, CrewDisplayNames)
{
    struct Case {
        std::u16string sFirst, sLast, sShown;
    };
    const Case cases[] = {
        {u"abc", u"def", u"A Def"},
        {u"", u"def", u"  Def"},
        {u"abc", u"", u"A "},
        {u"\u00e9mile", u"\u00f6sterberg", u"\u00c9 \u00d6sterberg"},
        {u"ANNA", u"mcRae", u"A McRae"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorLiveryInfo::MakeCrewDisplayName(c.sFirst, c.sLast), c.sShown);
}

TEST(QorLiveryInfo, EqualityIgnoresTheNumberAndTheBakeResources)
{
    QorLiveryInfo a;
    a.sDriverLastName = u"x";
    QorLiveryInfo b = a;
    b.iNumber = 99;
    // The texture is set on b alone, so the comparison below would fail if equality looked at it
    // or at the number 99.
    b.pBodyTexture = Brenmor::Graphics::TexturePtr(
        new Brenmor::Core::ResourcePtrHolder<Brenmor::Graphics::BaseTexture>(new Brenmor::Graphics::BaseTexture()));
    EXPECT_TRUE(a == b);
    // Both c and d start from a and change a single field, so each inequality can be traced to
    // that field.
    QorLiveryInfo c = a;
    c.sCopilotNationality = "FI";
    EXPECT_FALSE(a == c);
    QorLiveryInfo d = a;
    d.sDriverFirstName = std::u16string(u"y");
    EXPECT_FALSE(a == d);
    EXPECT_EQ(QorLiveryInfo().iNumber, 4);
}

} // namespace
