// Breakable part and debris descriptions: a good file read field by field, and the part
// tables that are refused (each with its logged reason) while the rest of a file loads.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"
#include "runtime/racing/vehicle/Va2BreakableDescription.h"

using namespace Brenmor;

namespace {

// The Lua state and the file system are singletons, so both are reset before and after each test:
// globals such as T and the data root then cannot leak from one test to another.
class Va2BreakableDescription : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        // Comes after the reset, which would otherwise discard the new root. The "DATA:/" paths in
        // the tests are looked up under this folder.
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/vehicle/breakables"));
    }
    void TearDown() override
    {
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    // The part table T that the Lua text declares, built as the part "P".
    static bool BuildPart(const std::string& sTable, BreakableData& part)
    {
        Core::LuaScript* pLua = Core::LuaScript::GetInstance();
        // EXPECT is used because ASSERT cannot leave a function that returns a bool. The Lua text
        // replaces the global T on each call, so a loop can reuse the same state.
        EXPECT_EQ(0, pLua->DoString(("T = " + sTable).c_str()));
        return part.Build(pLua->GetLuaState()->GetGlobal("T"), StringId("P"));
    }
};

} // namespace

TEST_F(Va2BreakableDescription, AGoodFileGivesEveryPartWithItsStatesInFileOrder)
{
    Core::LogCapture capture;
    QMUFactory<BreakableData> parts;
    // Loads the file's "Breakables" table into the factory, where each part is then found by the
    // hash of its key. A disabled part is still an entry and is among the five.
    ASSERT_TRUE(parts.MorphLoadFromFile("DATA:/parts_good.lua", "Breakables", false));
    ASSERT_EQ(5u, parts.GetCount());
    EXPECT_EQ(0u, capture.Count(Core::LOG_ERROR));

    const BreakableData* pBumper = parts.Find(StringId("Bumper_Front"));
    ASSERT_NE(nullptr, pBumper);
    EXPECT_TRUE(pBumper->bEnabled);
    EXPECT_TRUE(pBumper->bChassis);
    EXPECT_TRUE(capture.Contains("BreakableData::Build : Bumper_Front Chassis impacted", Core::LOG_INFO));
    EXPECT_EQ("BF_Root", pBumper->sVehicleRootName);
    EXPECT_EQ(CollisionLocation::Front, pBumper->eLocation);
    // This is the position of "BF_Anchor_Right" in the part's anchor list, counted from zero, and
    // not a yes or no.
    EXPECT_EQ(1, pBumper->iRightAnchorIndex);
    EXPECT_EQ(0, pBumper->iRepairPriorityIndex);
    EXPECT_EQ((std::vector<std::string>{"BF_Clean", "BF_Damage", "BF_Physic"}), pBumper->GetElementNames());
    // States keep the order of the file, so the hanging one, listed last, is at index 2.
    const BreakableState& hanging = pBumper->states[2];
    EXPECT_EQ(BreakableType::Physic, hanging.eType);
    // The owner has to be the part held by the factory. If a part is built elsewhere and then
    // copied or moved in, this pointer must be set again, or it would refer to the old object.
    EXPECT_EQ(pBumper, hanging.pOwner);
    EXPECT_EQ(1, hanging.iJointType);
    EXPECT_FLOAT_EQ(4.f, hanging.fMass);
    // The limit pair is stored low value first. Joint type 1 is the hinge, which is refused
    // without this pair, as the table of refused parts shows.
    EXPECT_FLOAT_EQ(-20.f, hanging.afLimitPair[0]);
    EXPECT_FLOAT_EQ(25.f, hanging.afLimitPair[1]);
    EXPECT_FLOAT_EQ(300.f, hanging.afBreakLimit[0]);
    EXPECT_FLOAT_EQ(400.f, hanging.afBreakLimit[1]);
    EXPECT_TRUE(hanging.bBreakable);
    EXPECT_FALSE(hanging.bAutoBreakJoint);
    EXPECT_EQ((std::vector<std::string>{"BF_Anchor_Left", "BF_Anchor_Right"}), hanging.anchorNames);

    const BreakableData* pDoor = parts.Find(StringId("Door_Left"));
    ASSERT_NE(nullptr, pDoor);
    EXPECT_FALSE(pDoor->bChassis);
    EXPECT_EQ(-1, pDoor->iRightAnchorIndex); // one anchor only
    EXPECT_FLOAT_EQ(50.f, pDoor->states[1].fMaxLife);
    // The file gives one life value: a state starts with its life at the maximum, here 50 of 50.
    EXPECT_FLOAT_EQ(50.f, pDoor->states[1].fLife);

    const BreakableData* pLight = parts.Find(StringId("Light_Front_Left"));
    ASSERT_NE(nullptr, pLight);
    EXPECT_EQ(-1, pLight->iRepairPriorityIndex); // not given
    EXPECT_EQ(CollisionLocation::FrontLeft, pLight->eLocation);

    // Reading stops at Enable = false, so the part is found by name but has no states, and its
    // location stays at 8, one past the last valid side.
    const BreakableData* pDisabled = parts.Find(StringId("Zz_Disabled"));
    ASSERT_NE(nullptr, pDisabled);
    EXPECT_FALSE(pDisabled->bEnabled);
    EXPECT_TRUE(pDisabled->states.empty());
    EXPECT_EQ(8, pDisabled->eLocation); // none
}

// Each table is built as part "P" and either loads or is refused with one exact reason. The limits
// are tried on both sides where it matters: locations 7, 8 and -1, and four and five states.
TEST_F(Va2BreakableDescription, RefusedPartsSayWhyAndLeaveNothingBehind)
{
    // The opening of a hanging state (type 3), left without its closing brace so that a case can
    // add joint keys. It has no JointType, and such a state is treated as a six-axis joint: it
    // then needs Swing1, Swing2 and Twist.
    const char* kPhysic = "{ Type = 3, ElementName = 'E', Mass = 1, ReportContact = false, AutoBreakJoint = false, "
                          "Breakable = true";
    struct Case {
        const char* pWhat;
        std::string sTable;
        const char* pReason; // null: the part loads
    };
    // The reasons number states from 1, as Lua does. In the case without Mass the first state is
    // good and the second is at fault, so the message says "state 2". A disabled part needs no
    // other key, which is why the first case loads.
    const Case cases[] = {
        {"disabled, nothing else", "{ Enable = false }", nullptr},
        {"Enable missing", "{ VehicleRoot = 'R', CollisionLocation = 0 }", "Enable is not a boolean"},
        {"VehicleRoot missing", "{ Enable = true, CollisionLocation = 0 }", "VehicleRoot is not a string"},
        {"CollisionLocation missing", "{ Enable = true, VehicleRoot = 'R' }", "CollisionLocation is not an integer"},
        {"CollisionLocation 8", "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 8 }",
         "CollisionLocation is not a side of the car (0 to 7)"},
        {"CollisionLocation -1", "{ Enable = true, VehicleRoot = 'R', CollisionLocation = -1 }",
         "CollisionLocation is not a side of the car (0 to 7)"},
        {"CollisionLocation 7", "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 7 }", nullptr},
        {"five anchors",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, VehicleAnchors = { 'a', 'b', 'c', 'd', 'e' } }",
         "more than 4 VehicleAnchors"},
        {"an anchor that is a table",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, VehicleAnchors = { 'a', {} } }",
         "a VehicleAnchors entry is not a name"},
        {"four states",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { { Type = 0, ElementName = 'a' }, "
         "{ Type = 1, ElementName = 'b' }, { Type = 2, ElementName = 'c' }, { Type = 2, ElementName = 'd' } } }",
         nullptr},
        {"five states",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { { Type = 0, ElementName = 'a' }, "
         "{ Type = 1, ElementName = 'b' }, { Type = 2, ElementName = 'c' }, { Type = 2, ElementName = 'd' }, "
         "{ Type = 2, ElementName = 'e' } } }",
         "more than 4 States"},
        {"state Type 6", "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { { Type = 6, "
                         "ElementName = 'a' } } }",
         "state 1 has a missing or wrong key"},
        {"state without ElementName",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { { Type = 0 } } }",
         "state 1 has a missing or wrong key"},
        {"hanging state without Mass",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { { Type = 0, ElementName = 'a' }, "
         "{ Type = 3, ElementName = 'E', JointType = 0, ReportContact = false, AutoBreakJoint = false, "
         "Breakable = true } } }",
         "state 2 has a missing or wrong key"},
        {"six-axis joint without Swing1",
         std::string("{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { ") + kPhysic +
             ", Swing2 = { -1, 1 }, Twist = { -1, 1 } } } }",
         "state 1 has a missing or wrong key"},
        {"six-axis joint with all three angles",
         std::string("{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { ") + kPhysic +
             ", Swing1 = { -1, 1 }, Swing2 = { -1, 1 }, Twist = { -1, 1 } } } }",
         nullptr},
        {"hinge without LimitPair",
         std::string("{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { ") + kPhysic +
             ", JointType = 1 } } }",
         "state 1 has a missing or wrong key"},
        {"hanging state without Breakable",
         "{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, States = { { Type = 3, ElementName = 'E', "
         "JointType = 0, Mass = 1, ReportContact = false, AutoBreakJoint = false } } }",
         "state 1 has a missing or wrong key"},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures inside the loop, which would otherwise all report the
        // same line.
        SCOPED_TRACE(c.pWhat);
        // A new capture for each case keeps the errors of an earlier, refused part out of the
        // count for one that must load without errors.
        Core::LogCapture capture;
        BreakableData part;
        const bool bBuilt = BuildPart(c.sTable, part);
        // A null reason means success, so one comparison covers both kinds of case.
        EXPECT_EQ(c.pReason == nullptr, bBuilt);
        if (c.pReason) {
            EXPECT_TRUE(capture.Contains(std::string("BreakableData::Build : part P refused: ") + c.pReason,
                                         Core::LOG_ERROR));
            // Holds even when the refusal comes late: in the case without Mass, the first state
            // had already been read and must be dropped again.
            EXPECT_TRUE(part.states.empty());
        } else {
            EXPECT_EQ(0u, capture.Count(Core::LOG_ERROR));
        }
    }
}

// An anchor counts as the right one when its name contains "Right", and only in a list of exactly
// two. If both names match, the first wins and the index is 0. With one or three anchors the index
// stays -1 even if a name matches, so users must check for -1 before indexing.
TEST_F(Va2BreakableDescription, TheRightAnchorIsKnownOnlyForTwoAnchors)
{
    struct Case {
        const char* pAnchors;
        int32_t iRight;
    };
    const Case cases[] = {
        {"{ 'Hinge_Left', 'Hinge_Right' }", 1},
        {"{ 'Right_A', 'Right_B' }", 0},
        {"{ 'A', 'B' }", -1},
        {"{ 'Right', 'B', 'C' }", -1},
        {"{ 'Right' }", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pAnchors);
        // A new part for each case, so an index found earlier cannot pass for this one's result.
        BreakableData part;
        ASSERT_TRUE(BuildPart(std::string("{ Enable = true, VehicleRoot = 'R', CollisionLocation = 0, "
                                          "VehicleAnchors = ") + c.pAnchors + " }",
                              part));
        EXPECT_EQ(c.iRight, part.iRightAnchorIndex);
    }
}

// A refused part does not fail the load: the call still returns true, and the error names the file
// and the element. Callers that need a certain part must therefore look it up and check for null,
// since the return value does not tell them.
TEST_F(Va2BreakableDescription, ARefusedPartIsLoggedWithItsFileAndTheOthersLoad)
{
    Core::LogCapture capture;
    QMUFactory<BreakableData> parts;
    ASSERT_TRUE(parts.MorphLoadFromFile("DATA:/parts_one_bad.lua", "Breakables", false));
    EXPECT_EQ(1u, parts.GetCount());
    EXPECT_NE(nullptr, parts.Find(StringId("Good")));
    EXPECT_TRUE(capture.Contains("In factory DATA:/parts_one_bad.lua, element Nowhere failed to load; skipping...",
                                 Core::LOG_ERROR));
}

// The same factory template loads debris with another description type and another table name, and
// it skips bad entries in the same way. An entry without a model is left out and logged, so it is
// not among the two counted here.
TEST_F(Va2BreakableDescription, DebrisEntriesKeepTheirNodeNamesAndNeedAModel)
{
    Core::LogCapture capture;
    QMUFactory<BreakableFXDesc> debris;
    ASSERT_TRUE(debris.MorphLoadFromFile("DATA:/debris.lua", "BreakablesFX", false));
    ASSERT_EQ(2u, debris.GetCount());
    const BreakableFXDesc* pGlass = debris.Find(StringId("Glass"));
    ASSERT_NE(nullptr, pGlass);
    EXPECT_EQ("models/debris/glass.mdl", pGlass->sModel);
    // The node names are kept as plain strings in the order of the file.
    EXPECT_EQ((std::vector<std::string>{"Shard_A", "Shard_B"}), pGlass->particleMeshes);
    EXPECT_EQ("fx/glass.fx", pGlass->sFx);
    EXPECT_TRUE(capture.Contains("In factory DATA:/debris.lua, element NoModel failed to load; skipping...",
                                 Core::LOG_ERROR));
}
