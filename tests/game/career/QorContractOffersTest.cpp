// The contracts offered after a season: how many, from which championship and which half
// of it, where the renewal sits, and what an edited teams file cannot break.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/career/QorContractOffers.h"
#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/TeamData.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "support/MakeRaceManager.h"

namespace {

constexpr unsigned kSeeds[] = {1u, 2u, 3u, 7u, 11u, 42u, 1234u, 20261214u};

// The race manager's teams, relabelled by each test into championships of its own design:
// each list strongest first (levels 100, 99, ...), names and team ids all different, car
// j % 9 of the car list at position j. Offers then name them by their factory index.
class ContractOffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaceManager = TestSupport::MakeRaceManager();
        ASSERT_GE(m_pRaceManager->GetTeamCount(), 40u);
        ASSERT_GE(m_pRaceManager->GetCarCount(), 9u);
    }
    void TearDown() override
    {
        m_pRaceManager.Reset();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    TeamData& Team(int iIndex) { return *const_cast<TeamData*>(m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iIndex))); }
    const CarData* Car(int iIndex) const { return m_pRaceManager->GetCarDataByIndex(static_cast<uint32_t>(iIndex)); }

    // Championships of qor, qor2 and jqor teams.
    void Build(int iQor, int iQor2, int iJqor)
    {
        int iNext = 0;
        const int aiCounts[3] = {iQor, iQor2, iJqor};
        for (int c = 0; c < 3; ++c) {
            m_teams[static_cast<size_t>(c)].clear();
            for (int j = 0; j < aiCounts[c]; ++j) {
                TeamData& team = Team(iNext);
                team.m_eCategory = c;
                team.m_iLevel = 100 - j;
                team.m_iTeamNameId = 5000 + iNext;
                team.m_eTeamId = 100 + iNext;
                team.m_pCar = Car(j % 9);
                m_teams[static_cast<size_t>(c)].push_back(&team);
                ++iNext;
            }
        }
    }
    // The stronger half (the first half, rounded down) or the rest of a list built above.
    std::set<const TeamData*> Half(int c, bool bWeak) const
    {
        const auto& list = m_teams[static_cast<size_t>(c)];
        const size_t h = list.size() / 2;
        return bWeak ? std::set<const TeamData*>(list.begin() + h, list.end())
                     : std::set<const TeamData*>(list.begin(), list.begin() + h);
    }
    const TeamData* TeamOf(const QorContractTeam& offer) const { return m_pRaceManager->GetTeamDataByIndex(offer.m_uTeamIndex); }

    // A signed contract with a team of a list built above.
    QorContractTeam Contract(const TeamData& team, uint8_t uMorale)
    {
        QorContractTeam contract;
        contract.m_uTeamIndex = static_cast<uint8_t>(m_pRaceManager->GetTeamIndex(&team));
        contract.m_uMorale = uMorale;
        contract.m_CarState.m_uCarIndex = static_cast<uint8_t>(m_pRaceManager->GetCarIndex(team.m_pCar));
        contract.m_CarState.m_fDamageRatio = 0.375f;
        contract.m_CoDriver = QorCareerPerson{3, 4, 23, 0, 2, 1};
        contract.m_ChiefMechanic = QorCareerPerson{5, 6, 19, 0, 2, 2};
        return contract;
    }
    std::vector<QorContractTeam> Generate(const QorContractTeam& current, int c, unsigned uSeed)
    {
        std::srand(uSeed);
        const TeamData* pCurrent = current.m_uTeamIndex < m_pRaceManager->GetTeamCount() ? TeamOf(current) : nullptr;
        return QorGenerateContractOffers(current, pCurrent, c, m_teams);
    }
    static void ExpectSameContract(const QorContractTeam& offer, const QorContractTeam& current)
    {
        EXPECT_EQ(offer.m_uTeamIndex, current.m_uTeamIndex);
        EXPECT_EQ(offer.m_uMorale, current.m_uMorale);
        EXPECT_EQ(offer.m_CarState.m_uCarIndex, current.m_CarState.m_uCarIndex);
        EXPECT_EQ(offer.m_CarState.m_fDamageRatio, current.m_CarState.m_fDamageRatio);
        EXPECT_EQ(offer.m_CoDriver.m_uFirstNameIndex, current.m_CoDriver.m_uFirstNameIndex);
        EXPECT_EQ(offer.m_ChiefMechanic.m_uMentality, current.m_ChiefMechanic.m_uMentality);
        EXPECT_EQ(offer.m_ChiefMechanic.m_uSkill, current.m_ChiefMechanic.m_uSkill);
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
    QorTeamsByChampionship m_teams;
};

TEST_F(ContractOffersTest, ANewCareerGetsThreeJuniorOffersFromTheWeakerHalf)
{
    Build(12, 10, 9); // nine juniors: the middle one belongs to the weaker half
    for (unsigned uSeed : kSeeds) {
        const auto offers = Generate(QorContractTeam(), 3, uSeed);
        ASSERT_EQ(offers.size(), 3u) << "seed " << uSeed;
        const auto weak = Half(QorChampionships::JQOR, true);
        for (const QorContractTeam& offer : offers) {
            EXPECT_EQ(weak.count(TeamOf(offer)), 1u) << "seed " << uSeed;
            EXPECT_EQ(offer.m_uMorale, 70) << "a fresh contract, not a renewal";
            EXPECT_TRUE(offer.IsValid());
        }
    }
}

// Where the offers come from, slot by slot: 'A' the championship above, 'B' the player's
// own, 'R' the renewal; the half drawn from follows the morale.
TEST_F(ContractOffersTest, MoraleDecidesTheCountThePoolsAndTheRenewalSlot)
{
    struct Case {
        int iChampionship;
        uint8_t uMorale;
        const char* pSlots;
        bool bWeak;
    };
    const Case cases[] = {
        {QorChampionships::QOR2, 90, "AAAAAR", false},
        {QorChampionships::QOR, 75, "RBBBB", false},
        {QorChampionships::QOR2, 75, "AARBB", false},
        {QorChampionships::QOR2, 60, "ARBB", true},
        {QorChampionships::JQOR, 69, "ARBB", true},
        {QorChampionships::QOR2, 49, "BBB", true},
        // each bound of the morale bands, at it and just below it
        {QorChampionships::QOR2, 89, "AARBB", false},
        {QorChampionships::QOR2, 70, "AARBB", false},
        {QorChampionships::QOR2, 50, "ARBB", true},
    };
    Build(12, 10, 9);
    for (const Case& tc : cases) {
        const TeamData& current = *m_teams[static_cast<size_t>(tc.iChampionship)].back();
        const QorContractTeam contract = Contract(current, tc.uMorale);
        for (unsigned uSeed : kSeeds) {
            SCOPED_TRACE(::testing::Message() << "championship " << tc.iChampionship << " morale " << int(tc.uMorale)
                                              << " seed " << uSeed);
            const auto offers = Generate(contract, tc.iChampionship, uSeed);
            ASSERT_EQ(offers.size(), std::string(tc.pSlots).size());
            for (size_t i = 0; i < offers.size(); ++i) {
                const char cSlot = tc.pSlots[i];
                if (cSlot == 'R') {
                    ExpectSameContract(offers[i], contract);
                    continue;
                }
                const int c = cSlot == 'A' ? tc.iChampionship - 1 : tc.iChampionship;
                EXPECT_EQ(Half(c, tc.bWeak).count(TeamOf(offers[i])), 1u) << "slot " << i;
                EXPECT_EQ(offers[i].m_ChiefMechanic.m_uMentality, i % 3) << "team mentality of slot " << i;
            }
        }
    }
}

TEST_F(ContractOffersTest, NoOfferRepeatsATeamNameTheRenewalIncluded)
{
    Build(12, 10, 9);
    // pairs of crews of one team, and the player's team shares its name with a stronger crew
    for (const auto& list : m_teams)
        for (size_t j = 0; j < list.size(); ++j)
            const_cast<TeamData*>(list[j])->m_iTeamNameId = 6000 + static_cast<int>(j / 2);
    TeamData& current = *const_cast<TeamData*>(m_teams[QorChampionships::QOR].back());
    current.m_iTeamNameId = 6000; // the name of the two strongest crews
    for (unsigned uSeed : kSeeds) {
        const auto offers = Generate(Contract(current, 75), QorChampionships::QOR, uSeed);
        // the renewal, then the two names left among the six strongest
        EXPECT_EQ(offers.size(), 3u) << "seed " << uSeed;
        std::set<int> names;
        for (const QorContractTeam& offer : offers)
            EXPECT_TRUE(names.insert(TeamOf(offer)->m_iTeamNameId).second) << "seed " << uSeed;
        EXPECT_EQ(offers[0].m_uTeamIndex, Contract(current, 75).m_uTeamIndex);
    }
}

TEST_F(ContractOffersTest, SlotsAfterTheRenewalAndBelowFourNeverRepeatACar)
{
    Build(12, 10, 9);
    // every QOR2 crew drives car 0 or car 1, the player too; the QOR crews all car 0
    for (size_t j = 0; j < m_teams[1].size(); ++j)
        const_cast<TeamData*>(m_teams[1][j])->m_pCar = Car(static_cast<int>(j % 2));
    for (const TeamData* pTeam : m_teams[0])
        const_cast<TeamData*>(pTeam)->m_pCar = Car(0);
    const TeamData& current = *m_teams[QorChampionships::QOR2].back(); // car 1
    ASSERT_EQ(current.m_pCar, Car(1));
    for (unsigned uSeed : kSeeds) {
        // morale 90: slots 0-4 before the renewal may all share car 0
        auto offers = Generate(Contract(current, 90), QorChampionships::QOR2, uSeed);
        ASSERT_EQ(offers.size(), 6u) << "seed " << uSeed;
        // morale 60: slot 2 must differ from slot 0 (car 0) and the renewal (car 1): nothing left,
        // and the pool is then spent, so the list stops at the renewal
        offers = Generate(Contract(current, 60), QorChampionships::QOR2, uSeed);
        ASSERT_EQ(offers.size(), 2u) << "seed " << uSeed;
    }
    // junior crews are not held to it: a junior player at morale 60 gets two juniors on one car
    for (size_t j = 0; j < m_teams[2].size(); ++j)
        const_cast<TeamData*>(m_teams[2][j])->m_pCar = Car(7);
    const TeamData& junior = *m_teams[QorChampionships::JQOR].back();
    EXPECT_EQ(Generate(Contract(junior, 60), QorChampionships::JQOR, 5u).size(), 4u);
}

// Morale 75 in QOR2: two QOR offers, the renewal in slot 2, then slots 3 and 4 from QOR2. Slot 3
// may not repeat an earlier car; slot 4 may.
TEST_F(ContractOffersTest, TheCarRuleEndsBeforeSlotFour)
{
    struct Case {
        const char* pWhat;
        int iStrongCar; // the car of every crew of the stronger QOR2 half
        size_t uOffers;
    };
    const Case cases[] = {
        {"slot 4 repeats the car of slot 3", 0, 5u},
        {"slot 3 cannot repeat the renewal's car, and the pool is spent", 1, 3u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Build(12, 10, 9);
        for (const TeamData* pTeam : m_teams[0])
            const_cast<TeamData*>(pTeam)->m_pCar = Car(2);
        for (const TeamData* pTeam : m_teams[1])
            const_cast<TeamData*>(pTeam)->m_pCar = Car(c.iStrongCar);
        TeamData& current = *const_cast<TeamData*>(m_teams[QorChampionships::QOR2].back());
        current.m_pCar = Car(1);
        for (unsigned uSeed : kSeeds) {
            const auto offers = Generate(Contract(current, 75), QorChampionships::QOR2, uSeed);
            EXPECT_EQ(offers.size(), c.uOffers) << "seed " << uSeed;
        }
    }
}

TEST_F(ContractOffersTest, AnEditedTeamsFileGivesAShorterListFromThePoolOnly)
{
    struct Case {
        const char* pWhat;
        int iJuniors;
        int iRefusedPosition; // a junior given team id 20, -1 none
        bool bHole;           // a null entry among the juniors
        size_t uExpected;
    };
    const Case cases[] = {
        {"three juniors: a weaker half of two", 3, -1, false, 2u},
        {"no junior at all", 0, -1, false, 0u},
        {"one junior: the weaker half is that one", 1, -1, false, 1u},
        {"team id 20 in a weaker half of three", 6, 4, false, 2u},
        {"a hole in the list", 6, -1, true, 3u},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.pWhat);
        Build(12, 10, tc.iJuniors);
        auto& juniors = m_teams[QorChampionships::JQOR];
        const TeamData* pRefused = nullptr;
        if (tc.iRefusedPosition >= 0) {
            pRefused = juniors[static_cast<size_t>(tc.iRefusedPosition)];
            const_cast<TeamData*>(pRefused)->m_eTeamId = 20;
        }
        if (tc.bHole)
            juniors.insert(juniors.begin() + 3, nullptr);
        std::set<const TeamData*> allowed(juniors.begin(), juniors.end());
        for (unsigned uSeed : kSeeds) {
            const auto offers = Generate(QorContractTeam(), 3, uSeed);
            EXPECT_EQ(offers.size(), tc.uExpected) << "seed " << uSeed;
            for (const QorContractTeam& offer : offers) {
                EXPECT_EQ(allowed.count(TeamOf(offer)), 1u);
                EXPECT_NE(TeamOf(offer), pRefused);
            }
        }
    }
}

TEST_F(ContractOffersTest, TheRecordAsksTheRaceManagersTeams)
{
    QorCareerData record; // a new career: no contract
    std::srand(99u);
    const auto offers = record.GenerateContractOffers();
    ASSERT_EQ(offers.size(), 3u);
    std::vector<const TeamData*> juniors = m_pRaceManager->GetTeamsByChampionship(QorChampionships::JQOR);
    std::stable_sort(juniors.begin(), juniors.end(),
                     [](const TeamData* a, const TeamData* b) { return a->m_iLevel > b->m_iLevel; });
    const std::set<const TeamData*> weak(juniors.begin() + static_cast<long>(juniors.size() / 2), juniors.end());
    for (const QorContractTeam& offer : offers)
        EXPECT_EQ(weak.count(TeamOf(offer)), 1u);
}

} // namespace
