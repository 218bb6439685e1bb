// The damage record carried between stages: what it keeps of a car's parts, what it puts
// back on a car, its health figure, the three repairs, and its byte layout in the save
// record, including damaged bytes that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/Joint.h"
#include "runtime/racing/vehicle/Va2BreakablesCar.h"
#include "runtime/racing/vehicle/Va2BreakablesDamageRecord.h"

using namespace Brenmor;

namespace {

// Adds hits to the fixture's car. Each test hits the parts, captures the component into a record,
// repairs the car or the record, then applies the record and reads the parts again. The capture
// comes straight after the last hit with no frame in between, so the record holds what ApplyDamage
// itself left behind.
class Va2BreakablesDamageRecordCar : public Va2Test::BreakablesFixture {
protected:
    // Hits of one frame each.
    void Hit(CollisionLocation::Value location, float fAmount)
    {
        // The frame runs before the damage, so the component has managed the result of the
        // previous hit by the time the next one lands.
        NextFrame();
        m_pBreakables->ApplyDamage(location, fAmount, false);
    }
};

// A record of parts with one entry each (type 0, 10 of 100 life) and the given current
// types, priorities and whether they can still take damage.
struct PartSpec {
    uint8_t uCurrentType;
    int32_t iPriority;
    uint8_t uCanTakeDamage;
};
// Builds a record without a car, for the repair tests. Life starts at 10 of 100, so an entry
// reading 100 afterwards can only have been refilled. The list must hold at most 16 parts, the
// record's limit, because nothing here checks it.
Va2BreakablesDamageState MakeRecord(const std::vector<PartSpec>& parts)
{
    Va2BreakablesDamageState record;
    record.Reset();
    for (const PartSpec& spec : parts) {
        Va2BreakablePartDamage& part = record.aParts[record.uCount++];
        part.uCurrentType = spec.uCurrentType;
        part.iRepairPriorityIndex = spec.iPriority;
        part.uCanTakeDamage = spec.uCanTakeDamage;
        part.uEntryCount = 1;
        part.aEntries[0].uType = 0;
        part.aEntries[0].fLife = 10.f;
        part.aEntries[0].fMaxLife = 100.f;
        part.aEntries[0].uValid = 1;
    }
    return record;
}

// Parts in the record follow the factory's name order.
enum : int { kBumper = 0, kDoor = 1, kLight = 2, kSpoiler = 3, kDisabled = 4 };

} // namespace

// Captures an undamaged car and applies the record to the same car. The fixture's file has five
// parts, one of them disabled, and the record keeps a slot for each.
TEST_F(Va2BreakablesDamageRecordCar, ACleanCarIsCapturedWholeAndComesBackUnchanged)
{
    // Must come before any capture or hit: it initialises the component, creates the nodes its
    // parts name and starts it.
    StartBreakables();
    Va2BreakablesDamageState record;
    record.Reset();
    record.Capture(m_pBreakables);
    ASSERT_EQ(5u, record.uCount);
    for (int a = kBumper; a <= kSpoiler; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(0u, record.aParts[a].uCurrentType);
        EXPECT_EQ(1u, record.aParts[a].uCanTakeDamage);
    }
    EXPECT_EQ(3u, record.aParts[kDoor].uEntryCount);
    EXPECT_EQ(2, record.aParts[kDoor].iRepairPriorityIndex);
    // the disabled part has no state: nothing to keep, and no health
    EXPECT_EQ(0u, record.aParts[kDisabled].uEntryCount);
    EXPECT_EQ(0u, record.aParts[kDisabled].uCanTakeDamage);
    // The four whole parts count 1 each and the disabled one counts 0 but still divides: 4 / 5 =
    // 0.8.
    EXPECT_FLOAT_EQ(4.f / 5.f, record.GetHealth());

    record.Apply(m_pBreakables);
    EXPECT_EQ(0, CurrentIndex("Door_Left"));
    EXPECT_FLOAT_EQ(50.f, CurrentLife("Door_Left"));
    EXPECT_EQ(0, CurrentIndex("Bumper_Front"));
    EXPECT_TRUE(Part("Bumper_Front").states[0].bShown);
}

// Carries a dented door and a hanging bumper through capture, full repair and apply, checking the
// record first and the car afterwards.
TEST_F(Va2BreakablesDamageRecordCar, DentsAndHangingPartsComeBackOnTheNextCar)
{
    StartBreakables();
    Hit(CollisionLocation::Left, 70.f);   // door dented, 30 left
    Hit(CollisionLocation::Front, 220.f); // bumper hanging, joints 30 and 50
    Va2BreakablesDamageState record;
    record.Reset();
    record.Capture(m_pBreakables);

    const Va2BreakablePartDamage& door = record.aParts[kDoor];
    EXPECT_EQ(1u, door.uCurrentType);
    EXPECT_EQ(1u, door.uCanTakeDamage);
    EXPECT_EQ(1u, door.aEntries[1].uValid);
    EXPECT_EQ(1u, door.aEntries[1].uType);
    // The hit of 70 uses up the clean state's 50 and takes the other 20 from the dented state's
    // 50, which leaves 30.
    EXPECT_FLOAT_EQ(30.f, door.aEntries[1].fLife);
    EXPECT_FLOAT_EQ(50.f, door.aEntries[1].fMaxLife);
    EXPECT_FLOAT_EQ(0.f, door.aEntries[0].fLife); // the clean state is spent
    // An entry's index is its place among the part's states, not its type: the bumper's third
    // entry, index 2, has type 3.
    const Va2BreakableStateDamage& hanging = record.aParts[kBumper].aEntries[2];
    EXPECT_EQ(3u, record.aParts[kBumper].uCurrentType);
    // The life of a hanging state is the sum of its joints' lives, here 30 + 50.
    EXPECT_FLOAT_EQ(80.f, hanging.fLife);
    EXPECT_EQ(2u, hanging.uJointCount);
    EXPECT_EQ(2u, hanging.uIntactJoints);
    EXPECT_FLOAT_EQ(30.f, hanging.afJointLives[0]);
    EXPECT_FLOAT_EQ(50.f, hanging.afJointLives[1]);

    // Without this repair the car would still carry the damage, and the checks below would pass
    // even if Apply did nothing.
    m_pBreakables->RepairAllParts(); // the next stage's car starts whole
    record.Apply(m_pBreakables);
    EXPECT_EQ(1, CurrentIndex("Door_Left"));
    EXPECT_FLOAT_EQ(30.f, CurrentLife("Door_Left"));
    const BreakableState& bumper = Part("Bumper_Front").states[2];
    EXPECT_EQ(&bumper, Part("Bumper_Front").pCurrentState);
    EXPECT_TRUE(bumper.bActive);
    EXPECT_FLOAT_EQ(80.f, bumper.fLife);
    EXPECT_FLOAT_EQ(30.f, bumper.afJointLives[0]);
    EXPECT_TRUE(bumper.HasIntactJoint());
}

// The bumper loses both joints one after the other. The record must bring it back in its hanging
// state, but inactive and out of sight instead of attached again.
TEST_F(Va2BreakablesDamageRecordCar, APartHangingByNothingComesBackHidden)
{
    StartBreakables();
    Hit(CollisionLocation::Front, 220.f);
    Hit(CollisionLocation::FrontRight, 50.f); // right joint gone
    Hit(CollisionLocation::Front, 40.f);      // left joint gone
    // A reference into the car's own part, so the checks after the repair and after Apply read the
    // state as it is then.
    const BreakableState& bumper = Part("Bumper_Front").states[2];
    ASSERT_FALSE(bumper.HasIntactJoint());
    Va2BreakablesDamageState record;
    record.Reset();
    record.Capture(m_pBreakables);
    EXPECT_EQ(0u, record.aParts[kBumper].aEntries[2].uIntactJoints);
    EXPECT_EQ(0u, record.aParts[kBumper].uCanTakeDamage);

    m_pBreakables->RepairAllParts();
    // Shows that the repair gave the joints back, so their loss further down comes from the
    // record.
    ASSERT_TRUE(bumper.HasIntactJoint());
    record.Apply(m_pBreakables);
    EXPECT_EQ(&bumper, Part("Bumper_Front").pCurrentState);
    EXPECT_FALSE(bumper.bActive);
    EXPECT_FALSE(bumper.bShown);
    EXPECT_FALSE(bumper.HasIntactJoint());
}

// Compares two of the repairs on a part with no life left: Recover passes it over, while a full
// RepairFraction makes it clean again.
TEST_F(Va2BreakablesDamageRecordCar, ASpentPartWaitsForTheServiceParkToComeBackClean)
{
    StartBreakables();
    // The door's three states hold 50 each, 150 in all, so a hit of 200 runs through every one of
    // them.
    Hit(CollisionLocation::Left, 200.f); // the door ends broken with no life
    Va2BreakablesDamageState record;
    record.Reset();
    record.Capture(m_pBreakables);
    ASSERT_EQ(2u, record.aParts[kDoor].uCurrentType);
    EXPECT_EQ(0u, record.aParts[kDoor].uCanTakeDamage);

    record.Recover();
    EXPECT_EQ(2u, record.aParts[kDoor].uCurrentType);
    EXPECT_FLOAT_EQ(0.f, record.aParts[kDoor].aEntries[2].fLife);

    // A fraction of 1 takes in all five parts, so the spent door is repaired whatever its place in
    // the order.
    record.RepairFraction(1.f);
    EXPECT_EQ(0u, record.aParts[kDoor].uCurrentType);
    // A repair refills every entry of the part to its own maximum, not just the one that becomes
    // current.
    for (int j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ(50.f, record.aParts[kDoor].aEntries[j].fLife) << j;
    record.Apply(m_pBreakables);
    EXPECT_EQ(0, CurrentIndex("Door_Left"));
    EXPECT_FLOAT_EQ(50.f, CurrentLife("Door_Left"));
}

// Checks the health figure on a hand-made record. A part's health is the mean over its entries,
// and the record's health is the mean over its parts. An empty record gives 0, not a division by
// zero.
TEST(Va2BreakablesDamageRecord, HealthCountsLaterStatesWholeAndEarlierOnesSpent)
{
    Va2BreakablesDamageState record;
    record.Reset();
    EXPECT_FLOAT_EQ(0.f, record.GetHealth());
    record.uCount = 2;
    Va2BreakablePartDamage& dented = record.aParts[0];
    dented.uCurrentType = 1;
    dented.uEntryCount = 3;
    // Pairs of life and maximum life. The first and last are set against the rule on purpose: the
    // state before the current one still holds 80 yet counts 0, and the one after it holds 0 yet
    // counts 1. Only the current state's 25 / 50 is read as a ratio.
    const float afLives[3][2] = {{80.f, 100.f}, {25.f, 50.f}, {0.f, 50.f}};
    for (int j = 0; j < 3; ++j) {
        dented.aEntries[j].uType = static_cast<uint8_t>(j);
        dented.aEntries[j].fLife = afLives[j][0];
        dented.aEntries[j].fMaxLife = afLives[j][1];
    }
    Va2BreakablePartDamage& whole = record.aParts[1];
    whole.uCurrentType = 0;
    whole.uEntryCount = 1;
    whole.aEntries[0].uType = 0;
    whole.aEntries[0].fLife = 100.f;
    whole.aEntries[0].fMaxLife = 100.f;
    // dented: (0 + 0.5 + 1) / 3; whole: 1
    EXPECT_FLOAT_EQ((0.5f + 1.f) / 2.f, record.GetHealth());
}

// Checks which parts RepairFraction picks when it cannot repair all of them, using records whose
// outcome depends on weight, ties or the can-take-damage flag.
TEST(Va2BreakablesDamageRecord, RepairsGoToTheMostDamagedPartsFirst)
{
    // weights (count - priority) x current type: 5, 8, 0, 5, 3
    Va2BreakablesDamageState record = MakeRecord({{1, 0, 1}, {2, 1, 1}, {0, 2, 1}, {1, 0, 1}, {3, 4, 1}});
    // The number of repairs is rounded up: 0.5 x 5 = 2.5 gives three. They go to the weight 8 and
    // the two weights of 5. The last part has the worst type, 3, but its priority index of 4 cuts
    // its weight to (5 - 4) x 3 = 3, so it stays as it was.
    record.RepairFraction(0.5f); // 2.5 parts: three
    const bool abRepaired[5] = {true, true, false, true, false};
    for (int a = 0; a < 5; ++a) {
        SCOPED_TRACE(a);
        EXPECT_FLOAT_EQ(abRepaired[a] ? 100.f : 10.f, record.aParts[a].aEntries[0].fLife);
        const uint8_t auTypesBefore[5] = {1, 2, 0, 1, 3};
        EXPECT_EQ(abRepaired[a] ? 0u : auTypesBefore[a], record.aParts[a].uCurrentType);
    }

    // of two equal weights the later part comes first: with one repair, the second
    Va2BreakablesDamageState tie = MakeRecord({{1, 0, 1}, {1, 0, 1}});
    // Both weights are (2 - 0) x 1 = 2, and 0.5 x 2 allows exactly one repair.
    tie.RepairFraction(0.5f); // one part
    EXPECT_FLOAT_EQ(10.f, tie.aParts[0].aEntries[0].fLife);
    EXPECT_FLOAT_EQ(100.f, tie.aParts[1].aEntries[0].fLife);

    // a part that cannot take damage any more does not pass one of its weight, though it is later
    Va2BreakablesDamageState spent = MakeRecord({{2, 0, 1}, {2, 0, 0}});
    // Both weights are 4, so position alone would favour the second part as in the tie above; its
    // cleared flag is what keeps it behind the first.
    spent.RepairFraction(0.5f); // one part
    EXPECT_FLOAT_EQ(100.f, spent.aParts[0].aEntries[0].fLife);
    EXPECT_FLOAT_EQ(10.f, spent.aParts[1].aEntries[0].fLife);

    Va2BreakablesDamageState none = MakeRecord({{1, 0, 1}, {2, 0, 1}});
    // Zero parts are repaired; rounding up does not turn a fraction of 0 into one repair.
    none.RepairFraction(0.f);
    EXPECT_FLOAT_EQ(10.f, none.aParts[0].aEntries[0].fLife);
    EXPECT_FLOAT_EQ(10.f, none.aParts[1].aEntries[0].fLife);
}

// Recover refills the current state's entry only and never changes the part's type. A part that
// can't take damage is skipped, and so is one of type 3 with no intact joint. The dented case
// shows that the joint count does not matter for type 1.
TEST(Va2BreakablesDamageRecord, RecoveryRefillsTheCurrentStateOfPartsStillHolding)
{
    struct Case {
        const char* pWhat;
        uint8_t uCurrentType;
        uint8_t uCanTakeDamage;
        uint8_t uIntactJoints;
        float fLifeAfter;       // of the current state's entry
        float fJointLifeAfter;  // of each of its two joints
    };
    const Case cases[] = {
        {"dented", 1, 1, 0, 40.f, 20.f}, // its whole life shared by its two anchors
        {"hanging on a joint", 3, 1, 1, 40.f, 20.f},
        {"hanging by nothing", 3, 1, 0, 10.f, 5.f},
        {"spent", 1, 0, 0, 10.f, 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Va2BreakablesDamageState record;
        record.Reset();
        record.uCount = 1;
        Va2BreakablePartDamage& part = record.aParts[0];
        part.uCurrentType = c.uCurrentType;
        part.uCanTakeDamage = c.uCanTakeDamage;
        part.uEntryCount = 2;
        // Values in order: type, life, maximum life, intact joints, joint count, joint lives,
        // valid. This earlier state is empty with a maximum of 40, so a refill of the wrong entry
        // would show.
        part.aEntries[0] = Va2BreakableStateDamage{0, 0.f, 40.f, 0, 0, {}, 1};
        part.aEntries[1] =
            Va2BreakableStateDamage{c.uCurrentType, 10.f, 40.f, c.uIntactJoints, 2, {5.f, 5.f, 0.f, 0.f}, 1};
        record.Recover();
        EXPECT_FLOAT_EQ(c.fLifeAfter, part.aEntries[1].fLife);
        EXPECT_FLOAT_EQ(c.fJointLifeAfter, part.aEntries[1].afJointLives[0]);
        EXPECT_FLOAT_EQ(c.fJointLifeAfter, part.aEntries[1].afJointLives[1]);
        EXPECT_FLOAT_EQ(0.f, part.aEntries[0].fLife); // earlier states stay spent
        EXPECT_EQ(c.uCurrentType, part.uCurrentType);
    }
}

// Pins the byte offsets. An entry takes 36 bytes; a part takes 156, four entries followed by 12
// bytes of its own fields; sixteen parts take 2496, and the part count is the last byte, at offset
// 2496.
TEST(Va2BreakablesDamageRecord, BytesFollowTheSaveLayoutAndLeaveThePaddingAlone)
{
    Va2BreakablesDamageState record;
    record.Reset();
    record.uCount = 2;
    record.aParts[1].uCurrentType = 2;
    record.aParts[1].uEntryCount = 3;
    record.aParts[1].iRepairPriorityIndex = -2;
    record.aParts[1].uCanTakeDamage = 0;
    record.aParts[0].aEntries[2] = Va2BreakableStateDamage{3, 1.5f, 100.f, 1, 2, {-1.f, 50.f, 0.f, 0.f}, 1};

    // The fill value marks bytes that Write does not touch, which is how the padding checks below
    // can tell them from written zeros.
    std::vector<uint8_t> bytes(Va2BreakablesDamageState::kBytes, 0xAB);
    record.Write(bytes.data());
    auto floatAt = [&](size_t uOffset) {
        float f;
        std::memcpy(&f, &bytes[uOffset], 4); // the test machine is little-endian
        return f;
    };
    EXPECT_EQ(2u, bytes[2496]);
    // Part 1 starts at 156, and its own fields follow its four entries, at 4 x 36 = 144 within the
    // part.
    EXPECT_EQ(2u, bytes[156 + 144]);
    EXPECT_EQ(3u, bytes[156 + 145]);
    EXPECT_EQ(0xABu, bytes[156 + 146]); // padding
    // The priority index -2 as a signed 32-bit number, low byte first.
    EXPECT_EQ((std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}),
              std::vector<uint8_t>(bytes.begin() + 156 + 148, bytes.begin() + 156 + 152));
    EXPECT_EQ(0u, bytes[156 + 152]);
    EXPECT_EQ(0xABu, bytes[156 + 153]);
    // Third entry of part 0, so no part offset is added. Within the entry, the floats start at 4,
    // the two joint counts are at 12 and 13, the joint lives start at 16 and the valid flag is at
    // 32.
    const size_t uEntry = 2 * 36;
    EXPECT_EQ(3u, bytes[uEntry]);
    EXPECT_EQ(0xABu, bytes[uEntry + 1]);
    EXPECT_FLOAT_EQ(1.5f, floatAt(uEntry + 4));
    EXPECT_FLOAT_EQ(100.f, floatAt(uEntry + 8));
    EXPECT_EQ(1u, bytes[uEntry + 12]);
    EXPECT_EQ(2u, bytes[uEntry + 13]);
    EXPECT_FLOAT_EQ(-1.f, floatAt(uEntry + 16));
    EXPECT_FLOAT_EQ(50.f, floatAt(uEntry + 20));
    EXPECT_EQ(1u, bytes[uEntry + 32]);
    // a reset part reads as undefined, no entries, no priority, able to take damage
    EXPECT_EQ(4u, bytes[2 * 156 + 144]);
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}),
              std::vector<uint8_t>(bytes.begin() + 2 * 156 + 148, bytes.begin() + 2 * 156 + 152));
    EXPECT_EQ(1u, bytes[2 * 156 + 152]);

    Va2BreakablesDamageState read;
    read.Reset();
    // The padding still holds the fill value here, so Read must accept any bytes there.
    ASSERT_TRUE(read.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(2u, read.uCount);
    EXPECT_EQ(-2, read.aParts[1].iRepairPriorityIndex);
    EXPECT_FLOAT_EQ(1.5f, read.aParts[0].aEntries[2].fLife);
    EXPECT_FLOAT_EQ(-1.f, read.aParts[0].aEntries[2].afJointLives[0]);
}

// Breaks one thing at a time in a good buffer. Read must return false, log the matching error and
// leave the record as it was.
TEST(Va2BreakablesDamageRecord, DamagedBytesAreRefusedAndChangeNothing)
{
    Va2BreakablesDamageState good;
    good.Reset();
    good.uCount = 1;
    good.aParts[0].uEntryCount = 1;
    std::vector<uint8_t> clean(Va2BreakablesDamageState::kBytes, 0);
    good.Write(clean.data());
    struct Case {
        const char* pWhat;
        size_t uOffset;
        uint8_t uValue;
        // Size passed to Read. The buffer itself keeps its full length, so the short case only
        // states one byte fewer.
        size_t uSize;
        const char* pError;
    };
    // The good record counts one part, yet the faults sit in parts 3 and 15, and the joint fault
    // sits in the fourth entry of a part with no entries. Read therefore checks every slot, not
    // only those in use.
    const Case cases[] = {
        {"17 parts", 2496, 17, Va2BreakablesDamageState::kBytes, "Breakables damage record of 17 parts, more than 16"},
        {"a part of five states", 156 * 3 + 145, 5, Va2BreakablesDamageState::kBytes,
         "Breakables damage record: part 3 has 5 states, more than 4"},
        {"a state of nine joints", 156 * 15 + 36 * 3 + 13, 9, Va2BreakablesDamageState::kBytes,
         "Breakables damage record: a state of part 15 has 9 joints"},
        {"one byte short", 0, 0, Va2BreakablesDamageState::kBytes - 1,
         "Breakables damage record of 2496 bytes, fewer than 2497"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        std::vector<uint8_t> bytes = clean;
        bytes[c.uOffset] = c.uValue;
        Va2BreakablesDamageState record;
        record.Reset();
        // Both values differ from the 1 and 0 stored in the good bytes, so a Read that copied
        // anything before refusing would show.
        record.uCount = 7; // what the record held before
        record.aParts[3].uEntryCount = 2;
        Core::LogCapture capture;
        EXPECT_FALSE(record.Read(bytes.data(), c.uSize));
        EXPECT_TRUE(capture.Contains(c.pError, Core::LOG_ERROR));
        EXPECT_EQ(7u, record.uCount);
        EXPECT_EQ(2u, record.aParts[3].uEntryCount);
    }
    Va2BreakablesDamageState record;
    // The unaltered buffer is accepted, so the refusals above come from the changed byte or size
    // alone.
    EXPECT_TRUE(record.Read(clean.data(), clean.size()));
    EXPECT_EQ(1u, record.uCount);
}
