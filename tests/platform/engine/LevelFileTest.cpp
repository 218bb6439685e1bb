/*
 * Checks the level reader and writer from text to living actors. Some tests load fixture files
 * with LoadLevel and look at the actors built; others pass text to ParseLevelText and look at the
 * descriptions alone, with the log captured around the call. Together they fix three outcomes for
 * bad input: the file fails as a whole, a value is ignored and its actor kept, or a top-level
 * actor is left out. The last test writes a loaded level back and expects the same values after
 * reading it again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LevelTestComponents.h"
#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

using Brenmor::Game::LevelFile;
using Brenmor::GameServices::Actor;
using Brenmor::GameServices::ActorDesc;
using Brenmor::GameServices::ObjectFactory;
using LevelTest::LevelTestMover;

namespace {

// Gives each test fresh file system and object factory instances, so no actor or data root carries
// over from one test to the next.
class LevelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
        ObjectFactory::ResetInstance();
        // Comes after the reset, so the components are registered with the factory instance the
        // test will use.
        LevelTest::RegisterLevelTestComponents();
    }
    void TearDown() override
    {
        ObjectFactory::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
    }
    static Actor* Find(const char* pName) { return ObjectFactory::GetInstance()->GetActorByName(Brenmor::StringId(pName)); }
    static LevelTestMover* Mover(const char* pName) { return Brenmor::GetComponent<LevelTestMover>(Find(pName)); }
};

} // namespace

TEST_F(LevelFileTest, ActorsPrefabsTransformsAndPropertiesLoad)
{
    Brenmor::Core::LogCapture capture;
    std::vector<Actor*> built;
    ASSERT_EQ(LevelFile::LoadLevel("DATA:/LEVELS/MOVERS.PLM", &built), 0);
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
    // Three, though Wheel and Driver are checked below as well: the list leaves out actors that
    // are children of another.
    ASSERT_EQ(built.size(), 3u);

    Actor* pGround = Find("Ground");
    ASSERT_NE(pGround, nullptr);
    EXPECT_EQ(pGround->GetUID(), 10u);
    EXPECT_FLOAT_EQ(pGround->GetPos().z, -1.0f);

    // The level's values go on top of the prefab's; the prefab's children come along.
    LevelTestMover* pA = Mover("CarA");
    ASSERT_NE(pA, nullptr);
    EXPECT_FLOAT_EQ(pA->m_fSpeed, 5.0f);
    // The level changes the speed only, so values are laid over the prefab one property at a time,
    // not by replacing the component.
    EXPECT_EQ(pA->m_sLabel, "from prefab");
    const Actor* pCarA = Find("CarA");
    ASSERT_EQ(pCarA->GetChildren().size(), 1u);
    EXPECT_EQ(std::string(pCarA->GetChildren()[0]->GetName().c_str()), "Wheel");
    // A quarter turn about Z: the child one metre along local Y ends one metre along world -X.
    const Brenmor::Math::Vector3 wheel = pCarA->GetChildren()[0]->GetPos();
    // The turned offset (-1, 0, 0) added to the car's position (1, 2, 3) gives (0, 2, 3), so
    // GetPos of a child answers in world space, not relative to its parent.
    EXPECT_NEAR(wheel.x, 0.0f, 1e-5f);
    EXPECT_NEAR(wheel.y, 2.0f, 1e-5f);
    EXPECT_NEAR(wheel.z, 3.0f, 1e-5f);
    EXPECT_NEAR(pCarA->GetWorldTransform().xAxis.y, 1.0f, 1e-5f);

    LevelTestMover* pB = Mover("CarB");
    ASSERT_NE(pB, nullptr);
    EXPECT_FLOAT_EQ(pB->m_fSpeed, 2.0f);
    const Actor* pDriver = Find("Driver");
    ASSERT_NE(pDriver, nullptr);
    EXPECT_EQ(pDriver->GetParent(), Find("CarB"));
    EXPECT_EQ(Mover("Driver")->m_iCount, 3);
}

TEST_F(LevelFileTest, ADamagedLevelLoadsTheRestAndNamesFileAndLine)
{
    Brenmor::Core::LogCapture capture;
    // A result of 0 means that the level could be used, not that it had no faults; those show only
    // in the log.
    ASSERT_EQ(LevelFile::LoadLevel("DATA:/LEVELS/DAMAGED.PLM"), 0);
    ASSERT_NE(Find("First"), nullptr);
    ASSERT_NE(Find("Broken"), nullptr);
    ASSERT_NE(Find("Last"), nullptr);
    EXPECT_FLOAT_EQ(Mover("First")->m_fSpeed, 1.0f);
    EXPECT_EQ(Mover("Last")->m_sLabel, "still here");
    // The bad component is skipped, the good one on the same actor keeps its good values.
    LevelTestMover* pBroken = Mover("Broken");
    ASSERT_NE(pBroken, nullptr);
    EXPECT_EQ(pBroken->m_iCount, 4);
    EXPECT_FLOAT_EQ(pBroken->m_fSpeed, 1.0f) << "the malformed line's value is not used";
    // The component of unknown type leaves nothing behind on the actor, not even an empty entry.
    EXPECT_EQ(Find("Broken")->GetComponents().size(), 1u);

    const char* const expected[] = {"DAMAGED.PLM:9:", "DAMAGED.PLM:13:", "DAMAGED.PLM:15:"};
    for (const char* pWhere : expected)
        EXPECT_TRUE(capture.Contains(pWhere, Brenmor::Core::LOG_ERROR)) << pWhere;
    EXPECT_TRUE(capture.Contains("NoSuchComponent", Brenmor::Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("NoSuchProperty", Brenmor::Core::LOG_ERROR));
}

// Separates faults that fail the whole file (no XML, a wrong root, a root never closed) from those
// that cost only one element or value. The prefab that uses itself must end at a depth limit, with
// its actor still read.
TEST_F(LevelFileTest, HostileAndBrokenFilesLogAndNeverHang)
{
    struct Case {
        const char* pName;
        const char* pText;
        int iResult;        // of ParseLevelText
        size_t uActors;     // top-level actors read
        const char* pError; // logged text
    };
    const Case cases[] = {
        {"not xml", "this is not a level", LevelFile::kStatusFailed, 0, "not.plm"},
        {"wrong root", "<prefab><actor name=\"A\"/></prefab>", LevelFile::kStatusFailed, 0, "root element"},
        {"unclosed root", "<level>\n<actor name=\"A\"/>\n", LevelFile::kStatusFailed, 0, "could not be read"},
        {"unknown element and attribute", "<level>\n<thing/>\n<actor name=\"A\" colour=\"red\"/>\n</level>",
         LevelFile::kStatusOk, 1, "unknown element \"thing\""},
        {"nameless actor", "<level><actor/><actor name=\"B\"/></level>", LevelFile::kStatusOk, 1, "without a name"},
        {"bad numbers", "<level><actor name=\"A\" uid=\"-3\"><transform position=\"1 2\"/></actor></level>",
         LevelFile::kStatusOk, 1, "bad value"},
        {"prefab using itself", "<level><actor name=\"A\" prefab=\"DATA:/PREFABS/LOOP.PPF\"/></level>",
         LevelFile::kStatusOk, 1, "nested deeper"},
        {"missing prefab", "<level><actor name=\"A\" prefab=\"DATA:/PREFABS/NONE.PPF\"/></level>",
         LevelFile::kStatusOk, 1, "cannot read prefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        EXPECT_EQ(LevelFile::ParseLevelText(c.pText, "not.plm", actors), c.iResult);
        // A failed file gives no actors at all, even where some could be read: the unclosed root
        // holds a complete actor A and still counts 0. In the nameless case only the actor without
        // a name is dropped, which leaves B.
        EXPECT_EQ(actors.size(), c.uActors);
        // The number of errors is not checked here, since a case may hold more than one fault:
        // "bad numbers" has both a bad uid and a bad position.
        EXPECT_TRUE(capture.Contains(c.pError, Brenmor::Core::LOG_ERROR));
    }
}

TEST_F(LevelFileTest, EachDamagedValueIsLoggedWithItsLineAndIgnored)
{
    // One fault per case; the actor still loads, the bad value is not taken.
    struct Case {
        const char* pName;
        const char* pText;
        const char* pError; // the one error expected
    };
    const Case cases[] = {
        {"negative uid", "<level>\n<actor name=\"A\" uid=\"-3\"/>\n</level>", "lvl.plm:2: bad value \"-3\" for uid; ignored"},
        {"uid with junk", "<level>\n<actor name=\"A\" uid=\"12abc\"/>\n</level>",
         "lvl.plm:2: bad value \"12abc\" for uid; ignored"},
        {"uid with a blank and a minus", "<level>\n<actor name=\"A\" uid=\" -3\"/>\n</level>",
         "lvl.plm:2: bad value \" -3\" for uid; ignored"},
        {"uid past 64 bits", "<level>\n<actor name=\"A\" uid=\"99999999999999999999\"/>\n</level>",
         "lvl.plm:2: bad value \"99999999999999999999\" for uid; ignored"},
        {"flags with a plus", "<level>\n<actor name=\"A\" flags=\"+1\"/>\n</level>",
         "lvl.plm:2: bad value \"+1\" for flags; ignored"},
        {"flags past 32 bits", "<level>\n<actor name=\"A\" flags=\"0x100000000\"/>\n</level>",
         "lvl.plm:2: bad value \"0x100000000\" for flags; ignored"},
        {"position of two numbers", "<level>\n<actor name=\"A\">\n<transform position=\"1 2\"/>\n</actor>\n</level>",
         "lvl.plm:3: bad value \"1 2\" for position; ignored"},
        {"position of four numbers",
         "<level>\n<actor name=\"A\">\n<transform position=\"1 2 3 4\"/>\n</actor>\n</level>",
         "lvl.plm:3: bad value \"1 2 3 4\" for position; ignored"},
        {"rotation of three numbers", "<level>\n<actor name=\"A\">\n<transform rotation=\"0 0 1\"/>\n</actor>\n</level>",
         "lvl.plm:3: bad value \"0 0 1\" for rotation; ignored"},
        {"axes of eight numbers",
         "<level>\n<actor name=\"A\">\n<transform axes=\"1 0 0 0 1 0 0 0\"/>\n</actor>\n</level>",
         "lvl.plm:3: bad value \"1 0 0 0 1 0 0 0\" for axes; ignored"},
        {"unknown transform attribute", "<level>\n<actor name=\"A\">\n<transform scale=\"2\"/>\n</actor>\n</level>",
         "lvl.plm:3: unknown attribute \"scale\"; skipped"},
        {"unknown root attribute", "<level colour=\"red\">\n<actor name=\"A\"/>\n</level>",
         "lvl.plm:1: unknown attribute \"colour\"; skipped"},
        {"component without a type", "<level>\n<actor name=\"A\">\n<component/>\n</actor>\n</level>",
         "lvl.plm:3: component without a type; skipped"},
        {"unknown component attribute",
         "<level>\n<actor name=\"A\">\n<component type=\"T\" size=\"1\"/>\n</actor>\n</level>",
         "lvl.plm:3: unknown attribute \"size\"; skipped"},
        {"property without a value",
         "<level>\n<actor name=\"A\">\n<component type=\"T\">\n<property name=\"Speed\"/>\n</component>\n</actor>\n</level>",
         "lvl.plm:4: property needs a name and a value; skipped"},
        {"property without a name",
         "<level>\n<actor name=\"A\">\n<component type=\"T\">\n<property value=\"1\"/>\n</component>\n</actor>\n</level>",
         "lvl.plm:4: property needs a name and a value; skipped"},
        {"unknown element in a component",
         "<level>\n<actor name=\"A\">\n<component type=\"T\">\n<prop/>\n</component>\n</actor>\n</level>",
         "lvl.plm:4: unknown element \"prop\"; skipped"},
        {"prefab of two actors", "<level>\n<actor name=\"A\" prefab=\"DATA:/PREFABS/TWO_ACTORS.PPF\"/>\n</level>",
         "lvl.plm:2: prefab DATA:/PREFABS/TWO_ACTORS.PPF not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        EXPECT_EQ(LevelFile::ParseLevelText(c.pText, "lvl.plm", actors), LevelFile::kStatusOk);
        ASSERT_EQ(actors.size(), 1u);
        EXPECT_EQ(actors[0].name, Brenmor::StringId("A"));
        EXPECT_TRUE(capture.Contains(c.pError, Brenmor::Core::LOG_ERROR)) << c.pError;
        // This case logs two errors, one for the prefab file and one for the line that uses it, so
        // the check for exactly one error cannot apply. It is picked by its name: renaming the
        // case means changing this text too.
        if (std::string(c.pName) == "prefab of two actors")
            EXPECT_TRUE(capture.Contains("DATA:/PREFABS/TWO_ACTORS.PPF: a prefab holds exactly one <actor>",
                                         Brenmor::Core::LOG_ERROR));
        else
            EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 1u);
    }
}

// Differs from the test above in what the fault costs: a value with the wrong count of numbers is
// ignored and the actor stays, while a value that reads but cannot place anything removes the
// actor.
TEST_F(LevelFileTest, AnActorPlacedByANumberThatIsNotFiniteOrByNoRotationIsLeftOut)
{
    // The refused value names its file, line and text; the top-level actor holding it is
    // left out with all it holds, the next actor still loads.
    struct Case {
        const char* pName;
        const char* pText;
        const char* pRefused; // the refused value's message
    };
    // The texts stop before the end of the level, because the loop adds actor B and the closing
    // tag to each. 1e39 is written as a finite number but lies past the largest float, about
    // 3.4e38, so it is refused as not finite. The position 2000 km out is finite and fails on
    // distance instead.
    const Case cases[] = {
        {"position not a number", "<level>\n<actor name=\"A\">\n<transform position=\"nan 0 0\"/>\n</actor>\n",
         "lvl.plm:3: position \"nan 0 0\" refused: a number that is not finite"},
        {"position infinite", "<level>\n<actor name=\"A\">\n<transform position=\"0 -inf 0\"/>\n</actor>\n",
         "lvl.plm:3: position \"0 -inf 0\" refused: a number that is not finite"},
        {"position past the float range", "<level>\n<actor name=\"A\">\n<transform position=\"1e39 0 0\"/>\n</actor>\n",
         "lvl.plm:3: position \"1e39 0 0\" refused: a number that is not finite"},
        {"position 2000 km out", "<level>\n<actor name=\"A\">\n<transform position=\"0 0 -2e6\"/>\n</actor>\n",
         "lvl.plm:3: position \"0 0 -2e6\" refused: farther than"},
        {"rotation of length 0", "<level>\n<actor name=\"A\">\n<transform rotation=\"0 0 0 0\"/>\n</actor>\n",
         "lvl.plm:3: rotation \"0 0 0 0\" refused: a quaternion of length 0"},
        {"rotation not a number", "<level>\n<actor name=\"A\">\n<transform rotation=\"0 0 nan 1\"/>\n</actor>\n",
         "lvl.plm:3: rotation \"0 0 nan 1\" refused: a number that is not finite"},
        {"axes infinite", "<level>\n<actor name=\"A\">\n<transform axes=\"1 0 0 0 inf 0 0 0 1\"/>\n</actor>\n",
         "lvl.plm:3: axes \"1 0 0 0 inf 0 0 0 1\" refused: a number that is not finite"},
        {"axes flattened", "<level>\n<actor name=\"A\">\n<transform axes=\"1 0 0 0 0 0 0 0 1\"/>\n</actor>\n",
         "lvl.plm:3: axes \"1 0 0 0 0 0 0 0 1\" refused: an axis of length 0"},
        {"a child placed by NaN",
         "<level>\n<actor name=\"A\">\n<actor name=\"Child\">\n<transform position=\"nan 1 2\"/>\n</actor>\n</actor>\n",
         "lvl.plm:4: position \"nan 1 2\" refused: a number that is not finite"},
        {"a prefab placed by NaN", "<level>\n<actor name=\"A\" prefab=\"DATA:/PREFABS/NAN_POSITION.PPF\"/>\n",
         "DATA:/PREFABS/NAN_POSITION.PPF:3: position \"0 nan 0\" refused: a number that is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        const std::string sText = std::string(c.pText) + "<actor name=\"B\"/>\n</level>\n";
        EXPECT_EQ(LevelFile::ParseLevelText(sText, "lvl.plm", actors), LevelFile::kStatusOk);
        // Only B is left. For the child placed by NaN this means that the parent A goes too,
        // rather than staying without its child.
        ASSERT_EQ(actors.size(), 1u);
        EXPECT_EQ(actors[0].name, Brenmor::StringId("B"));
        EXPECT_TRUE(capture.Contains(c.pRefused, Brenmor::Core::LOG_ERROR)) << c.pRefused;
        EXPECT_TRUE(capture.Contains("lvl.plm:2: actor \"A\" left out", Brenmor::Core::LOG_ERROR));
    }
}

TEST_F(LevelFileTest, ARotationIsNormalisedAndOneFarFromUnitLengthIsWarned)
{
    struct Case {
        const char* pRotation;
        float fXAxisX; // the image of local X along world X
        bool bWarned;
    };
    // For a unit quaternion x y z w the expected value is 1 - 2(y² + z²). "0 0 2 0" becomes 0 0 1
    // 0 and gives 1 - 2 = -1; used as it stands it would give 1 - 8 = -7. "0 0 0.7071 0.7071" has
    // a length of about 0.99999, close enough to 1 to pass without a warning.
    const Case cases[] = {
        {"0 0 0.7071 0.7071", 0.f, false}, // a quarter turn about Z, rounded as people write it
        {"0 0 2 0", -1.f, true},           // a half turn about Z, four times too long
        {"0 0 0 0.5", 1.f, true},          // no turn, half length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pRotation);
        Brenmor::Core::LogCapture capture;
        std::vector<ActorDesc> actors;
        const std::string sText = std::string("<level>\n<actor name=\"A\">\n<transform rotation=\"") + c.pRotation +
                                  "\"/>\n</actor>\n</level>\n";
        ASSERT_EQ(LevelFile::ParseLevelText(sText, "lvl.plm", actors), LevelFile::kStatusOk);
        ASSERT_EQ(actors.size(), 1u);
        EXPECT_NEAR(actors[0].localTransform.xAxis.x, c.fXAxisX, 1e-4f);
        // Shows that the rotation does not scale the actor, whatever length was written.
        EXPECT_NEAR(actors[0].localTransform.xAxis.Length(), 1.f, 1e-5f);
        // A length other than 1 is repaired, so it is at most a warning; only length 0, which has
        // no direction to keep, is refused as in the test above.
        EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
        // Compared with the flag instead of just expected, so a warning for the rounded quarter
        // turn fails the test too.
        EXPECT_EQ(capture.Contains("lvl.plm:3: rotation", Brenmor::Core::LOG_WARNING), c.bWarned);
    }
}

TEST_F(LevelFileTest, ValuesAtTheEdgeOfTheirRangeAreTaken)
{
    // Covers spellings that must be accepted: hexadecimal numbers, blanks around and between the
    // numbers of a position, an exponent, and a name on the root element.
    const char* kText = "<level name=\"Edges\">\n"
                        "<actor name=\"A\" uid=\"0xFFFFFFFF\" flags=\"0xFFFFFFFF\">\n"
                        "<transform position=\" 1 -2 3e2 \" axes=\"0 1 0 -1 0 0 0 0 1\"/>\n"
                        "</actor>\n"
                        "<actor name=\"B\" uid=\"0\" flags=\"0\"/>\n"
                        "</level>";
    Brenmor::Core::LogCapture capture;
    std::vector<ActorDesc> actors;
    ASSERT_EQ(LevelFile::ParseLevelText(kText, "edges.plm", actors), LevelFile::kStatusOk);
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u);
    ASSERT_EQ(actors.size(), 2u);
    // The largest value that also fits where unsigned long has 32 bits, so the check means the
    // same on each platform.
    EXPECT_EQ(actors[0].uUID, 0xFFFFFFFFul);
    EXPECT_EQ(actors[0].uFlags, 0xFFFFFFFFu);
    EXPECT_EQ(actors[0].iLine, 2);
    EXPECT_FLOAT_EQ(actors[0].localTransform.translation.x, 1.f);
    EXPECT_FLOAT_EQ(actors[0].localTransform.translation.y, -2.f);
    EXPECT_FLOAT_EQ(actors[0].localTransform.translation.z, 300.f);
    // The nine numbers are read as the x, y and z axis in turn: (0, 1, 0), (-1, 0, 0) and (0, 0,
    // 1), a quarter turn about Z.
    EXPECT_FLOAT_EQ(actors[0].localTransform.xAxis.y, 1.f);
    EXPECT_FLOAT_EQ(actors[0].localTransform.yAxis.x, -1.f);
    EXPECT_FLOAT_EQ(actors[0].localTransform.zAxis.z, 1.f);
    // A uid of 0 that is written out is a valid value and logs nothing.
    EXPECT_EQ(actors[1].uUID, 0ul);
    EXPECT_EQ(actors[1].uFlags, 0u);
    EXPECT_EQ(actors[1].iLine, 5);
}

TEST_F(LevelFileTest, WritingTheLevelBackGivesTheSameValues)
{
    ASSERT_EQ(LevelFile::LoadLevel("DATA:/LEVELS/MOVERS.PLM"), 0);
    // Angle brackets, quotes and the ampersand have to be escaped in an XML attribute, and the
    // blank at the end is lost if the reader trims values.
    Mover("CarA")->m_sLabel = "a <quoted> \"label\" & more ";
    // Values that a short decimal form would change: a float can need nine significant digits to
    // read back as the same number.
    Find("Ground")->SetPos({0.1f, 1e-7f, -123456.789f});
    std::vector<const Actor*> roots;
    // Only actors without a parent are collected, since describing or writing one takes its
    // children along; listing a child too would write it twice.
    for (const Actor* pActor : Actor::GetActorList())
        if (!pActor->GetParent())
            roots.push_back(pActor);
    std::vector<ActorDesc> before;
    // Described after the two edits above and before the world is emptied, so this is the state
    // the text must bring back.
    for (const Actor* pActor : roots)
        before.push_back(ObjectFactory::GetInstance()->DescribeActor(*pActor));
    // Has to run before DestroyAllActors, after which the pointers in roots no longer point to
    // living actors.
    const std::string sText = LevelFile::WriteLevelText(roots);

    // Read the text back and build it again in an empty world.
    ObjectFactory::GetInstance()->DestroyAllActors();
    std::vector<ActorDesc> read;
    Brenmor::Core::LogCapture capture;
    ASSERT_EQ(LevelFile::ParseLevelText(sText, "written.plm", read), 0);
    EXPECT_EQ(capture.Count(Brenmor::Core::LOG_ERROR), 0u) << sText;
    ASSERT_EQ(read.size(), before.size());
    Brenmor::GameServices::SerializationContext context;
    context.sFile = "written.plm";
    for (const ActorDesc& desc : read)
        ObjectFactory::GetInstance()->CreateActorFromDesc(desc, nullptr, &context);
    // Checked on the rebuilt component, so the label has passed through writing, parsing and
    // property setting.
    EXPECT_EQ(Mover("CarA")->m_sLabel, "a <quoted> \"label\" & more ");

    // Compare every described value, recursively.
    std::function<void(const ActorDesc&, const ActorDesc&)> same = [&](const ActorDesc& a, const ActorDesc& b) {
        // Recursion goes through the std::function variable, captured by reference, because a
        // lambda has no name of its own to call.
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.uUID, b.uUID);
        EXPECT_EQ(a.uFlags, b.uFlags);
        const Brenmor::Math::Matrix34& m = a.localTransform;
        const Brenmor::Math::Matrix34& n = b.localTransform;
        const float af[] = {m.xAxis.x, m.xAxis.y, m.xAxis.z, m.yAxis.x, m.yAxis.y, m.yAxis.z,
                            m.zAxis.x, m.zAxis.y, m.zAxis.z, m.translation.x, m.translation.y, m.translation.z};
        const float bf[] = {n.xAxis.x, n.xAxis.y, n.xAxis.z, n.yAxis.x, n.yAxis.y, n.yAxis.z,
                            n.zAxis.x, n.zAxis.y, n.zAxis.z, n.translation.x, n.translation.y, n.translation.z};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(af[i], bf[i]) << a.name.c_str() << " transform " << i; // bit-exact
        // The sizes are asserted before indexing. A failed ASSERT leaves only this call of the
        // lambda, so the test goes on with the remaining actors.
        ASSERT_EQ(a.components.size(), b.components.size());
        for (size_t i = 0; i < a.components.size(); ++i) {
            EXPECT_EQ(a.components[i].typeName, b.components[i].typeName);
            ASSERT_EQ(a.components[i].properties.size(), b.components[i].properties.size());
            for (size_t j = 0; j < a.components[i].properties.size(); ++j) {
                EXPECT_EQ(a.components[i].properties[j].sName, b.components[i].properties[j].sName);
                // Values are compared as text and in order, so a property written in another form
                // or place counts as a difference.
                EXPECT_EQ(a.components[i].properties[j].sValue, b.components[i].properties[j].sValue);
            }
        }
        ASSERT_EQ(a.children.size(), b.children.size());
        for (size_t i = 0; i < a.children.size(); ++i)
            same(a.children[i], b.children[i]);
    };
    size_t i = 0;
    // Pairs the actors by position, which relies on the rebuilt roots coming in the order of the
    // first world. With a root too many, at() throws instead of reading past the end.
    for (const Actor* pActor : Actor::GetActorList())
        if (!pActor->GetParent())
            same(before.at(i++), ObjectFactory::GetInstance()->DescribeActor(*pActor));
    // Catches the opposite case, a root that was lost on the way.
    EXPECT_EQ(i, before.size());
}
