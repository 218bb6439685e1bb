/*
 * Pins down how a career record is saved, reset, checked for validity and signed to a team. The
 * layout checks write a record to bytes through its own writer and look at fixed offsets in the
 * result, so a moved or resized field shows up as a wrong byte. The damage test works the other
 * way: it alters the bytes of a sound record and reads them back. Plain tests run without game
 * data, where no contract can be valid; those on the fixture build a race manager first, so that
 * team and car indices can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/profile/QorByteStream.h"
#include "tests/game/profile/ProfileTestSupport.h"

using ProfileTest::U32At;

namespace {

// The record's saved form, which also serves to compare whole records: two of them count as equal
// here when they write the same bytes.
std::vector<uint8_t> Bytes(const QorCareerData& record)
{
    std::vector<uint8_t> aBytes;
    QorByteWriter writer(aBytes);
    record.Write(writer);
    return aBytes;
}

// Nationality and selector are left to the caller, so that a test can pass values out of range
// while the rest stays legal.
QorCareerPlayerInfo Identity(uint8_t uNationality, uint8_t uSelector)
{
    QorCareerPlayerInfo info;
    info.m_uNationality = uNationality;
    info.m_uReservedSelector = uSelector;
    info.m_acFirstName = {u'A', u'n', u'n', u'a', 0, u'x'}; // units after the 0 are not part of the name
    info.m_acLastName = {u'K', u'o', u'v', u'a'};
    info.m_uFirstLessonScore = 85;
    return info;
}

} // namespace

TEST(QorCareerData, LaysOutItsFieldsAtTheirSavedOffsets)
{
    QorCareerData record;
    record.m_PlayerInfo = Identity(12, 0);
    record.m_uCurrentRally = 3;
    record.m_uCurrentSpecial = 7;
    record.m_uWeather = 1;
    record.m_uRestartsUsed = 2;
    // Four different bytes, so that a swapped byte order would show.
    record.m_aTeamResults[2].m_aRallies[4].m_aSpecials[6].m_uTime = 0x01020304;
    // Reading recomputes the totals, so the ones set here have to agree with their parts, or the
    // copy written back below would differ: one special of 0x01020304, 25 + 3 = 28 season points,
    // 25 + 18 = 43 for the manufacturer.
    record.m_aTeamResults[2].m_aRallies[4].m_uTotal = 0x01020304;
    record.m_aTeamResults[2].m_aRallies[4].m_uPoints = 25;
    record.m_aTeamResults[2].m_aRallies[4].m_uPowerStagePoints = 3;
    record.m_aTeamResults[2].m_uSeasonPoints = 28;
    record.m_aManufacturers[1][5].m_auBestScore[3] = 25;
    record.m_aManufacturers[1][5].m_auSecondScore[3] = 18;
    record.m_aManufacturers[1][5].m_uTotal = 43;
    record.m_Contract.m_uTeamIndex = 9;
    record.m_Contract.m_iLastMoraleGain = -3;
    record.m_Contract.m_CarState.m_fDirtRatio = 0.5f;
    record.m_Contract.m_ChiefMechanic = QorCareerPerson{3, 4, 5, 0, 1, 2};
    record.m_CarSetup.m_uTyreType = 1;
    record.m_uState = 6;
    record.m_uSeasons = 4;

    const std::vector<uint8_t> a = Bytes(record);
    ASSERT_EQ(a.size(), QorCareerData::kByteSize);
    EXPECT_EQ(a[0], 12);
    EXPECT_EQ(a[2], 'A');
    // Names are 16-bit units from byte 2 on: the 0 that ends the name is unit 4, at 2 + 2 * 4 =
    // 10, and the leftover x is unit 5, at 12.
    EXPECT_EQ(a[10], 0);
    EXPECT_EQ(a[12], 'x'); // kept as saved
    // Each name takes 17 units or 34 bytes, which puts the last name at 2 + 34 = 36 and the
    // selector behind it at 36 + 34 = 70.
    EXPECT_EQ(a[36], 'K');
    EXPECT_EQ(a[70], 0);
    EXPECT_EQ(a[72], 85);
    EXPECT_EQ(a[76], 3);
    EXPECT_EQ(a[77], 7);
    EXPECT_EQ(a[78], 1);
    EXPECT_EQ(a[79], 2);
    // Slot 2, rally 4, special 6: a slot is 3388 bytes, a rally 260 and a special 16, with the
    // time 4 bytes in. That is 80 + 6776 + 1040 + 96 + 4 = 7996.
    EXPECT_EQ(U32At(a, 80 + 3388 * 2 + 260 * 4 + 16 * 6 + 4), 0x01020304u);
    EXPECT_EQ(a[80 + 3388 * 2 + 3380], 2);          // slot stamp
    EXPECT_EQ(U32At(a, 80 + 3388 * 2 + 3384), 28u);
    // The manufacturers follow 128 team slots: 80 + 3388 * 128 = 433744. An entry of 108 bytes
    // holds 13 pairs of best and second score, then its total at 8 * 13 = 104.
    EXPECT_EQ(U32At(a, 433744 + 1296 * 1 + 108 * 5 + 8 * 3), 25u);
    EXPECT_EQ(U32At(a, 433744 + 1296 * 1 + 108 * 5 + 8 * 3 + 4), 18u);
    EXPECT_EQ(U32At(a, 433744 + 1296 * 1 + 108 * 5 + 104), 43u);
    // Three manufacturer blocks of 1296 bytes lie before the contract: 433744 + 3888 = 437632.
    EXPECT_EQ(a[437632], 9);
    EXPECT_EQ(a[437633], 0xFD);                     // -3
    // The car state starts 4 bytes into the contract and has its dirt ratio at 2640. 0.5 is exact
    // in binary, so its bits can be compared.
    EXPECT_EQ(U32At(a, 437632 + 4 + 2636 + 4), 0x3F000000u); // dirt 0.5
    EXPECT_EQ(a[437632 + 2718 + 5], 2);
    // The contract ends with the chief mechanic's six bytes at 2718, so it is 2724 bytes long and
    // the car setup starts at 437632 + 2724 = 440356.
    EXPECT_EQ(a[440356], 1);
    EXPECT_EQ(a[440357], 4);
    EXPECT_EQ(a[440372], 6);
    EXPECT_EQ(U32At(a, 440376), 4u);

    // Read back, then written again: the same bytes.
    QorCareerData copy;
    QorByteReader reader(a.data(), a.size());
    copy.Read(reader);
    EXPECT_TRUE(reader.IsGood());
    EXPECT_FALSE(reader.IsDamaged());
    EXPECT_EQ(Bytes(copy), a);
    // The getters stop at the first 0, so the x that the bytes keep does not appear in the name.
    EXPECT_EQ(QorCareerPlayerInfo::GetFirstName(copy.m_PlayerInfo), u"Anna");
    EXPECT_EQ(QorCareerPlayerInfo::GetLastName(copy.m_PlayerInfo), u"Kova");
}

TEST(QorCareerData, ResetGivesANewCareerAndKeepsRestartsAndSetup)
{
    QorCareerData record;
    // A record just constructed must already hold a new career. The second half of the test
    // changes it and calls Reset.
    const std::vector<uint8_t> a = Bytes(record);
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(a[70], 255);
    EXPECT_EQ(a[72], 70);
    EXPECT_EQ(a[76], 255);
    EXPECT_EQ(a[77], 255);
    EXPECT_EQ(a[78], 255);
    // The first, second and last of the 128 slots. Rally 12 and special 14 are the last of their
    // arrays too, so stamping that stops one short is caught.
    for (int iSlot : {0, 1, 127}) {
        const size_t uSlot = 80 + 3388 * iSlot;
        EXPECT_EQ(a[uSlot + 3380], iSlot);
        EXPECT_EQ(a[uSlot + 260 * 12 + 240], iSlot); // rally stamp
        EXPECT_EQ(a[uSlot + 260 * 12 + 16 * 14], iSlot); // special stamp
    }
    const size_t uContract = 437632;
    EXPECT_EQ(a[uContract], 255);
    EXPECT_EQ(a[uContract + 4], 255);                       // no car
    EXPECT_EQ(a[uContract + 8 + 144], 4);                   // breakables part 0: type undefined
    EXPECT_EQ(U32At(a, uContract + 8 + 148), 0xFFFFFFFFu);  // repair priority -1
    EXPECT_EQ(a[uContract + 8 + 152], 1);                   // can take damage
    EXPECT_EQ(U32At(a, uContract + 4 + 2508), 0xFF7FFFFFu); // wear value unset: lowest float
    EXPECT_EQ(U32At(a, uContract + 4 + 2572), 0xFFFFFFFFu); // wear index -1
    // The pattern of an unset person: the fourth byte, the woman flag, is 0 while the five others
    // are 255.
    const uint8_t aUnset[6] = {255, 255, 255, 0, 255, 255};
    EXPECT_TRUE(std::equal(aUnset, aUnset + 6, a.begin() + uContract + 2712));
    EXPECT_TRUE(std::equal(aUnset, aUnset + 6, a.begin() + uContract + 2718));
    // A new setup has tyre type 15. Reading accepts that value as unset, although it refuses 3.
    EXPECT_EQ(a[440356], 15);
    EXPECT_EQ(a[440357], 4);

    // These values differ from a new career's, such as tyre type 0 against 15, so that a field
    // Reset keeps can be told from one it puts back.
    record.m_uRestartsUsed = 2;
    record.m_CarSetup.m_uTyreType = 0;
    record.m_uState = 7;
    record.m_uSeasons = 3;
    record.m_aTeamResults[5].m_aRallies[0].m_uPoints = 25;
    record.Reset();
    EXPECT_EQ(record.m_uRestartsUsed, 2);
    EXPECT_EQ(record.m_CarSetup.m_uTyreType, 0);
    EXPECT_EQ(record.m_uState, 0);
    EXPECT_EQ(record.m_uSeasons, 0u);
    EXPECT_EQ(record.m_aTeamResults[5].m_aRallies[0].m_uPoints, 0u);
}

TEST(QorCareerData, ResetWithIdentityTakesOnlyALegalIdentity)
{
    struct Case {
        uint8_t uNationality;
        uint8_t uSelector;
        bool bTaken;
    };
    // 79 and 2 are the highest legal nationality and selector. The two refused cases go one past a
    // limit, each with the other value in range.
    for (const Case& c : {Case{12, 0, true}, Case{79, 2, true}, Case{80, 0, false}, Case{12, 3, false}}) {
        QorCareerData record;
        // Reset would put both back to 0, while ResetWithIdentity leaves them alone whether it
        // takes the identity or not.
        record.m_uState = 6;
        record.m_uSeasons = 2;
        record.ResetWithIdentity(Identity(c.uNationality, c.uSelector));
        // A refused identity leaves the values of a new career, 255 and a score of 70. The cast to
        // int prints the nationality as a number, since a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(record.m_PlayerInfo.m_uNationality, c.bTaken ? c.uNationality : 255) << int(c.uNationality);
        EXPECT_EQ(record.m_PlayerInfo.m_uFirstLessonScore, c.bTaken ? 85 : 70);
        EXPECT_EQ(record.m_uState, 6); // kept
        EXPECT_EQ(record.m_uSeasons, 2u);
    }
}

TEST(QorCareerData, ValidityDependsOnTheState)
{
    // Without game data no contract is valid, so only the states that need none pass.
    struct Case {
        uint8_t uState;
        bool bValid;
    };
    // States 5 and 12 fail here for want of a player and a contract, and pass in the fixture's
    // test, which supplies both. State 3 fails there too, even with a full contract.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false},
                          Case{12, false}, Case{13, false}, Case{255, false}}) {
        QorCareerData record; // empty identity, no contract
        record.m_uState = c.uState;
        EXPECT_EQ(record.IsValid(), c.bValid) << int(c.uState);
    }
}

TEST(QorCareerData, SigningAnInvalidOfferLeavesAnEmptyContract)
{
    QorCareerData record;
    // A contract is already in place, so that clearing it can be told from merely ignoring the
    // offer.
    record.m_Contract.m_uTeamIndex = 4;
    record.m_Contract.m_uMorale = 80;
    QorContractTeam offer;
    offer.m_uTeamIndex = 1;
    offer.m_uMorale = 70;
    record.SignContract(offer); // no game data: team 1 does not exist
    EXPECT_EQ(record.m_Contract.m_uTeamIndex, 255);
    EXPECT_EQ(record.m_Contract.m_uMorale, 0);
}

TEST(QorCareerPerson, ValidOnlyWithEveryIndexInRange)
{
    // Each index is at its upper limit. The limit of the first name depends on the woman flag: 14
    // for a woman, 49 for a man.
    const QorCareerPerson good{14, 49, 79, 1, 2, 2};
    EXPECT_TRUE(good.IsValid());
    QorCareerPerson man = good;
    man.m_uIsWoman = 0;
    man.m_uFirstNameIndex = 49;
    EXPECT_TRUE(man.IsValid());
    // One fault each: first name 15 for a woman, first name 50 for a man, second index 50, third
    // index 80, then 3 in the fifth and in the sixth field. The last person is left unset, which
    // is legal in a save but not valid here.
    const QorCareerPerson aBad[] = {{15, 1, 1, 1, 0, 0}, {50, 1, 1, 0, 0, 0}, {1, 50, 1, 0, 0, 0},
                                    {1, 1, 80, 0, 0, 0}, {1, 1, 1, 0, 3, 0}, {1, 1, 1, 0, 0, 3}, {}};
    for (const QorCareerPerson& bad : aBad)
        EXPECT_FALSE(bad.IsValid());
}

namespace {

// The career tests that need game data: teams and cars of the sample data.
class QorCareerDataWithGameData : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        MakeRaceManager();
    }

    // Returned by value, so each test can spoil one field of its own copy. First name 30 is legal
    // only because the mechanic is a man.
    static QorContractTeam ValidContract()
    {
        QorContractTeam contract;
        contract.m_uTeamIndex = 0;
        contract.m_uMorale = 70;
        contract.m_CarState.m_uCarIndex = 0;
        contract.m_CoDriver = QorCareerPerson{3, 4, 5, 1, 0, 1};
        contract.m_ChiefMechanic = QorCareerPerson{30, 4, 5, 0, 2, 2};
        return contract;
    }
};

} // namespace

TEST_F(QorCareerDataWithGameData, StatesFromHeadquartersOnNeedAPlayerACalendarAndAContract)
{
    struct Case {
        const char* pName;
        uint8_t uState;
        uint8_t uNationality;
        uint8_t uSelector;
        uint8_t uRally;
        uint8_t uSpecial;
        bool bContract;
        bool bValid;
    };
    // The first two rows are sound, the second with the highest rally, 12, and special, 14. Each
    // later row breaks one condition and keeps the others, so a failing name points to the check
    // at fault.
    const Case aCases[] = {
        {"headquarters", 5, 12, 0, 0, 0, true, true},
        {"season podium", 12, 79, 2, 12, 14, true, true},
        {"special 15", 6, 12, 0, 0, 15, true, false},
        {"rally 13", 6, 12, 0, 13, 0, true, false},
        {"no player", 6, 255, 0, 0, 0, true, false},
        {"selector unset", 6, 12, 255, 0, 0, true, false},
        {"no contract", 6, 12, 0, 0, 0, false, false},
        {"init difficulty", 3, 12, 0, 0, 0, true, false},
        {"past the last state", 13, 12, 0, 0, 0, true, false},
    };
    for (const Case& c : aCases) {
        QorCareerData record;
        record.m_uState = c.uState;
        record.m_PlayerInfo.m_uNationality = c.uNationality;
        record.m_PlayerInfo.m_uReservedSelector = c.uSelector;
        record.m_uCurrentRally = c.uRally;
        record.m_uCurrentSpecial = c.uSpecial;
        if (c.bContract)
            record.SignContract(ValidContract());
        EXPECT_EQ(record.IsValid(), c.bValid) << c.pName;
    }
}

TEST_F(QorCareerDataWithGameData, AContractNeedsATeamACarAndTwoValidPersons)
{
    EXPECT_TRUE(ValidContract().IsValid());
    QorContractTeam noTeam = ValidContract();
    // Team indices run from 0 to the count less one, so the count itself is the first one out of
    // range.
    noTeam.m_uTeamIndex = static_cast<uint8_t>(m_pRaceManager->GetTeamCount());
    QorContractTeam noCar = ValidContract();
    noCar.m_CarState.m_uCarIndex = 255;
    QorContractTeam badCoDriver = ValidContract();
    badCoDriver.m_CoDriver.m_uFirstNameIndex = 20; // a woman's names stop at 14
    for (const QorContractTeam& bad : {noTeam, noCar, badCoDriver})
        EXPECT_FALSE(bad.IsValid());

    QorCareerData record;
    record.SignContract(ValidContract());
    EXPECT_EQ(record.m_Contract.m_uMorale, 70);
    EXPECT_EQ(record.m_Contract.m_ChiefMechanic.m_uSkill, 2);
    // The refused offer also ends the contract signed just before: team and car both go back to
    // 255.
    record.SignContract(noCar);
    EXPECT_EQ(record.m_Contract.m_uTeamIndex, 255);
    EXPECT_EQ(record.m_Contract.m_CarState.m_uCarIndex, 255);
}

namespace {

// Overwrites four bytes, lowest first, in a buffer that must already reach uOffset + 4. For
// example 86400001, which is 0x05265C01, becomes 01 5C 26 05.
void PutU32(std::vector<uint8_t>& a, size_t uOffset, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        a[uOffset + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

void PutF32(std::vector<uint8_t>& a, size_t uOffset, float f)
{
    uint32_t u = 0;
    // Copies the bit pattern. A cast would convert the value, turning 1.5 into 1, and is undefined
    // for NaN and infinity.
    std::memcpy(&u, &f, 4);
    PutU32(a, uOffset, u);
}

// 80 + 16940 + 520 = 17540; special 3 then starts 48 bytes further on, at 17588.
constexpr size_t kSlot5Rally2 = 80 + 3388 * 5 + 260 * 2; // slot 5's block of rally 2
constexpr size_t kSpecial3 = kSlot5Rally2 + 16 * 3;      // ... and its special 3
constexpr size_t kContract = 437632;
constexpr size_t kCarState = kContract + 4;

} // namespace

// A saved record is outside input: every index, stamp, name end, flag, score and ratio the
// game cannot have written refuses it whole (the stream marked damaged, the record as it was).
TEST(QorCareerData, ASavedRecordHoldingWhatTheGameCannotWriteIsRefused)
{
    // Only the player and the co-driver are filled in. The rest stays unset, which lets the same
    // bytes show that unset values can be read.
    QorCareerData sound;
    sound.m_PlayerInfo = Identity(12, 0);
    sound.m_Contract.m_CoDriver = QorCareerPerson{3, 4, 5, 1, 1, 2};
    const std::vector<uint8_t> aSound = Bytes(sound);
    {
        // The undamaged bytes have to pass first, or the cases below could be refused for
        // something other than their own damage.
        QorCareerData copy;
        QorByteReader reader(aSound.data(), aSound.size());
        copy.Read(reader);
        ASSERT_TRUE(reader.IsGood());
        ASSERT_FALSE(reader.IsDamaged()) << "the unset values (255, -1, the lowest float) are legal";
    }
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* pWhat;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case spoils one field. The second score of 1 is refused because the best score beside
    // it is 0, and a penalty of 0xFFFFFFFF would wrap a 32-bit sum to 0 with just 1 ms added. The
    // mechanic of skill 3 is otherwise unset, so it is neither an unset person nor a valid one.
    const Case cases[] = {
        {"nationality 80", [](auto& a) { a[0] = 80; }},
        {"first name without its 0", [](auto& a) { std::fill(a.begin() + 2, a.begin() + 36, uint8_t('A')); }},
        {"last name without its 0", [](auto& a) { std::fill(a.begin() + 36, a.begin() + 70, uint8_t('B')); }},
        {"selector 3", [](auto& a) { a[70] = 3; }},
        {"co-driver gender 2", [](auto& a) { a[71] = 2; }},
        {"current rally 13", [](auto& a) { a[76] = 13; }},
        {"current special 15", [](auto& a) { a[77] = 15; }},
        {"weather 3", [](auto& a) { a[78] = 3; }},
        {"slot stamp of another slot", [](auto& a) { a[80 + 3388 * 5 + 3380] = 7; }},
        {"rally stamp of another slot", [](auto& a) { a[kSlot5Rally2 + 240] = 9; }},
        {"special stamp of another slot", [](auto& a) { a[kSpecial3] = 200; }},
        {"retired flag 2", [](auto& a) { a[kSpecial3 + 12] = 2; }},
        {"time over a day", [](auto& a) { PutU32(a, kSpecial3 + 4, 86400001); }},
        {"penalty wrapping a total", [](auto& a) { PutU32(a, kSpecial3 + 8, 0xFFFFFFFF); }},
        {"extra penalty over a day", [](auto& a) { PutU32(a, kSlot5Rally2 + 248, 86400001); }},
        {"26 rally points", [](auto& a) { PutU32(a, kSlot5Rally2 + 252, 26); }},
        {"4 power-stage points", [](auto& a) { PutU32(a, kSlot5Rally2 + 256, 4); }},
        {"best counted score 26", [](auto& a) { PutU32(a, 433744 + 1296 + 108 * 2 + 8 * 4, 26); }},
        {"second score above the best", [](auto& a) { PutU32(a, 433744 + 1296 + 108 * 2 + 8 * 4 + 4, 1); }},
        {"contract team 128", [](auto& a) { a[kContract] = 128; }},
        {"morale 101", [](auto& a) { a[kContract + 2] = 101; }},
        {"co-driver half set", [](auto& a) { a[kContract + 2712] = 60; }},
        {"chief mechanic of skill 3", [](auto& a) { a[kContract + 2718 + 5] = 3; }},
        {"damage ratio NaN", [fNaN](auto& a) { PutF32(a, kCarState + 2636, fNaN); }},
        {"damage ratio infinite", [fInf](auto& a) { PutF32(a, kCarState + 2636, fInf); }},
        {"damage ratio 1.5", [](auto& a) { PutF32(a, kCarState + 2636, 1.5f); }},
        {"dirt ratio below 0", [](auto& a) { PutF32(a, kCarState + 2640, -0.1f); }},
        {"part damage NaN", [fNaN](auto& a) { PutF32(a, kCarState + 2644 + 4 * 3, fNaN); }},
        {"start-of-stage damage 1.01", [](auto& a) { PutF32(a, kCarState + 2676 + 4 * 7, 1.01f); }},
        {"wear of repair type 9", [](auto& a) { PutU32(a, kCarState + 2572, 9); }},
        {"wear value infinite", [fInf](auto& a) { PutF32(a, kCarState + 2508 + 4, -fInf); }},
        // the breakable parts' lives: part a's entry e at 4 + 156 a + 36 e of the car state
        {"breakable life NaN", [fNaN](auto& a) { PutF32(a, kCarState + 4 + 4, fNaN); }},
        {"breakable whole life infinite", [fInf](auto& a) { PutF32(a, kCarState + 4 + 156 * 3 + 36 * 2 + 8, fInf); }},
        {"breakable joint life NaN", [fNaN](auto& a) { PutF32(a, kCarState + 4 + 156 * 7 + 36 + 16, fNaN); }},
        {"breakable joint life -infinite",
         [fInf](auto& a) { PutF32(a, kCarState + 4 + 156 * 15 + 36 * 3 + 16 + 4 * 3, -fInf); }},
        {"setup tyre 3", [](auto& a) { a[440356] = 3; }},
        {"setup level 9", [](auto& a) { a[440357 + 14] = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // A fresh copy for each case, so that damage does not pile up.
        std::vector<uint8_t> a = aSound;
        c.damage(a);
        QorCareerData live;
        // Both values are 0 in the sound bytes, so a reader that stored fields before it had
        // checked the whole record would change them and fail the comparison below.
        live.m_uSeasons = 5; // what the live record held before the load
        live.m_aTeamResults[5].m_aRallies[2].m_aSpecials[3].m_uTime = 1234;
        const std::vector<uint8_t> aBefore = Bytes(live);
        QorByteReader reader(a.data(), a.size());
        live.Read(reader);
        EXPECT_TRUE(reader.IsDamaged());
        EXPECT_EQ(Bytes(live), aBefore) << "nothing of a refused record is taken";
    }
}

// Totals are what the specials, rallies and counted scores add up to, whatever the save says.
TEST(QorCareerData, ReadingRecomputesEveryTotal)
{
    QorCareerData saved;
    QorCareerRallyResult& rally = saved.m_aTeamResults[5].m_aRallies[2];
    // The leading 5 is the slot stamp, which must match the slot or the record is refused. The
    // retired special counts in full, penalty included: 100000 + 150000 + 60000 = 310000.
    rally.m_aSpecials[0] = {5, 100000, 0, 0};
    rally.m_aSpecials[4] = {5, 150000, 60000, 1};
    rally.m_uTotal = 7;                      // 310,000 by its specials
    rally.m_uExtraPenalty = 20000;           // not part of the specials' total
    rally.m_uPoints = 18;
    rally.m_uPowerStagePoints = 2;
    saved.m_aTeamResults[5].m_aRallies[6].m_uPoints = 25;
    // A wrong total is corrected, not refused. The season's points are 18 + 2 from rally 2 and 25
    // from rally 6, and the manufacturer's 25 + 12 + 1 = 38.
    saved.m_aTeamResults[5].m_uSeasonPoints = 0xFFFFFFF0; // 45 by its rallies
    saved.m_aManufacturers[0][3].m_auBestScore[2] = 25;
    saved.m_aManufacturers[0][3].m_auSecondScore[2] = 12;
    saved.m_aManufacturers[0][3].m_auBestScore[9] = 1;
    saved.m_aManufacturers[0][3].m_uTotal = 1000; // 38 by its counted scores
    const std::vector<uint8_t> a = Bytes(saved);
    QorCareerData read;
    QorByteReader reader(a.data(), a.size());
    read.Read(reader);
    // Stops here on a refused read, which would leave the new record's values and make the checks
    // below fail for a misleading reason.
    ASSERT_FALSE(reader.IsDamaged());
    EXPECT_EQ(read.m_aTeamResults[5].m_aRallies[2].m_uTotal, 310000u);
    EXPECT_EQ(read.m_aTeamResults[5].m_aRallies[2].m_uExtraPenalty, 20000u);
    EXPECT_EQ(read.m_aTeamResults[5].m_uSeasonPoints, 45u);
    EXPECT_EQ(read.m_aManufacturers[0][3].m_uTotal, 38u);
}
