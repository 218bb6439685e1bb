// The career keeps the mechanical wear of its car between stages: captured from a worn car,
// saved through the profile, loaded by a fresh profile and given to the next stage's car;
// a save whose wear entries hold what no car can is refused whole; a repair at the service
// park lowers the saved wear and the damages shown from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorContractTeam.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/core/Log.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/game/vehicle/wear/WearTestSupport.h"

using namespace Brenmor;
using ProfileTest::RecordingEngine;

namespace {

// Where the career's wear sits in the save: the contract's car state at 437,656, its wear
// after the car index (4 bytes), the damage record (2,500) and a reserved word (4).
constexpr size_t kWearOffset = 437656 + 4 + 2500 + 4;
constexpr size_t kRepairTypeOffset = kWearOffset + 16 * 4;

// A car whose wear manager holds the sample car's kinds of parts, in name order: Brakes,
// Clutch, Engine, Gearbox, Tyre_B_L.
class WearCar {
public:
    WearCar() : m_car("CareerWearCar")
    {
        m_pWear = QorTest::AddComponent<QorWearAndTearManager>(*m_car);
        WearTest::AddPart(*m_pWear, "Brakes", 100.f, QorRepairType::Brakes);
        WearTest::AddPart(*m_pWear, "Clutch", 100.f, QorRepairType::Gearbox);
        WearTest::AddPart(*m_pWear, "Engine", 50.f, QorRepairType::Engine);
        WearTest::AddPart(*m_pWear, "Gearbox", 100.f, QorRepairType::Gearbox);
        WearTest::AddPart(*m_pWear, "Tyre_B_L", 10.f, QorRepairType::Tyres, QorTyrePosition::rear_left_wheel);
    }
    MechaPartLife& Part(const char* pName) { return *m_pWear->m_MechaPartLifeFactory.Find(StringId(pName)); }
    GameServices::Actor* Actor() const { return m_car.Get(); }

private:
    QorTest::ActorScope m_car;
    QorWearAndTearManager* m_pWear = nullptr;
};

// A race whose registered cars a test sets, with its start-line wear open to the test.
class StartLineRace : public QorRace {
public:
    using QorRace::QorRace;
    using QorRace::GiveStartLineWear;
    void Register(int iSlot, Va2VehicleRaceStats* pStats) { m_apRegisteredStats[iSlot] = pStats; }
};

class QorCareerWearSave : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        MakeRaceManager();
    }
    QorProfile* SignedIn(RecordingEngine& engine)
    {
        QorProfile* pProfile = MakeProfile(&engine);
        EXPECT_EQ(pProfile->Create(), 0);
        EXPECT_EQ(pProfile->SignInUser(0, u"Player"), 0);
        pProfile->FlushTasks();
        EXPECT_EQ(pProfile->GetUserState(0), 2);
        return pProfile;
    }
    static QorCareerCarState& CarState(QorProfile& profile)
    {
        return profile.GetRecord().m_Career.m_Contract.m_CarState;
    }
};

float ReadF32(const std::vector<uint8_t>& bytes, size_t uOffset)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | bytes[uOffset + static_cast<size_t>(i)];
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

void WriteU32(std::vector<uint8_t>& bytes, size_t uOffset, uint32_t u)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[uOffset + i] = static_cast<uint8_t>(u >> (8 * i));
}

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

} // namespace

TEST_F(QorCareerWearSave, AWornCarsWearComesBackOnTheNextStagesCarThroughTheSave)
{
    {
        RecordingEngine engine;
        QorProfile* pProfile = SignedIn(engine);
        WearCar car;
        car.Part("Engine").m_fUsedLife = 20.f;  // 0.4
        car.Part("Gearbox").m_fUsedLife = 70.f; // 0.7
        car.Part("Tyre_B_L").m_fUsedLife = 10.f;
        car.Part("Tyre_B_L").m_bBroken = true;
        CarState(*pProfile).CaptureFromVehicle(car.Actor());
        ASSERT_EQ(pProfile->AutoSave(0, true), 0);
        pProfile->FlushTasks();
    }
    std::vector<uint8_t> saved;
    RecordingEngine engine;
    QorProfile* pProfile = SignedIn(engine);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save.sav.bad")) << "the save was usable";
    pProfile->GetRecord().Write(saved);
    EXPECT_FLOAT_EQ(ReadF32(saved, kWearOffset + 2 * 4), 0.4f) << "the engine, third in name order";

    WearCar next;
    CarState(*pProfile).ApplyToVehicle(next.Actor());
    struct Case {
        const char* pPart;
        float fUsed;
        bool bBroken;
    };
    const Case cases[] = {
        {"Brakes", 0.f, false}, {"Clutch", 0.f, false}, {"Engine", 20.f, false},
        {"Gearbox", 70.f, false}, {"Tyre_B_L", 10.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pPart);
        EXPECT_FLOAT_EQ(next.Part(c.pPart).m_fUsedLife, c.fUsed);
        EXPECT_EQ(next.Part(c.pPart).m_bBroken, c.bBroken);
    }
    // the damages the service park shows: the mean wear of each repair type
    QorCareerCarState& state = CarState(*pProfile);
    state.UpdatePartDamages();
    EXPECT_FLOAT_EQ(state.m_afPartDamages[QorRepairType::Engine], 0.4f);
    EXPECT_FLOAT_EQ(state.m_afPartDamages[QorRepairType::Gearbox], 0.35f) << "gearbox 0.7 and clutch 0";
    EXPECT_FLOAT_EQ(state.m_afPartDamages[QorRepairType::Tyres], 1.f);
    EXPECT_FLOAT_EQ(state.m_afPartDamages[QorRepairType::Steering], 0.f) << "no part of the type";
}

// Saved wear entries are either never written (the lowest float and -1, as every save before
// the wear was kept holds them) or a ratio 0..1 with a repair type 0..8; anything else
// refuses the whole save and leaves the profile's record as it was.
TEST_F(QorCareerWearSave, ASaveWhoseWearEntriesHoldWhatNoCarCanIsRefusedWhole)
{
    RecordingEngine engine;
    QorProfile* pProfile = SignedIn(engine);
    {
        WearCar car;
        car.Part("Engine").m_fUsedLife = 25.f;
        CarState(*pProfile).CaptureFromVehicle(car.Actor());
    }
    std::vector<uint8_t> saved;
    pProfile->GetRecord().Write(saved);
    ASSERT_TRUE(pProfile->ApplyLoadedData(0, saved.data(), saved.size())) << "the bytes as they stand load back";
    constexpr float kLowest = std::numeric_limits<float>::lowest();
    struct Case {
        const char* pWhat;
        size_t uOffset;
        uint32_t uValue;
        bool bLoads;
    };
    const Case cases[] = {
        {"a ratio of 1", kWearOffset, Bits(1.f), true},
        {"an unset entry", kWearOffset + 15 * 4, Bits(kLowest), true}, // its type is -1 already
        {"a part no repair covers", kRepairTypeOffset, 8, true},
        {"a ratio above 1", kWearOffset, Bits(1.5f), false},
        {"a negative ratio", kWearOffset, Bits(-0.1f), false},
        {"a ratio that is not a number", kWearOffset, Bits(std::nanf("")), false},
        {"an endless ratio", kWearOffset, Bits(std::numeric_limits<float>::infinity()), false},
        {"a repair type past the table", kRepairTypeOffset, 9, false},
        {"a negative repair type", kRepairTypeOffset, static_cast<uint32_t>(-2), false},
        {"a written ratio without a type", kRepairTypeOffset, static_cast<uint32_t>(-1), false},
        {"a type without a ratio", kRepairTypeOffset + 15 * 4, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        std::vector<uint8_t> bytes = saved;
        WriteU32(bytes, c.uOffset, c.uValue);
        CarState(*pProfile).m_Wear.m_afWear[4] = 0.75f; // the live record, which a refused load keeps
        Core::LogCapture capture;
        EXPECT_EQ(pProfile->ApplyLoadedData(0, bytes.data(), bytes.size()), c.bLoads);
        if (c.bLoads) {
            EXPECT_NE(CarState(*pProfile).m_Wear.m_afWear[4], 0.75f);
            continue;
        }
        EXPECT_TRUE(capture.Contains("Saved car wear", Core::LOG_ERROR));
        EXPECT_TRUE(capture.Contains("Save record rejected", Core::LOG_ERROR));
        EXPECT_EQ(CarState(*pProfile).m_Wear.m_afWear[4], 0.75f);
    }
}

// The service park's repairs go back into the saved wear: each repair type's parts come down
// to its damage (never up), which is what the next stage's car gets; a damage that is no
// number changes nothing.
TEST(QorCareerWearRepair, RepairedDamagesLowerTheSavedWearOfTheirPartsForTheNextStage)
{
    QorTest::EditModeScope editMode;
    QorCareerCarState state;
    {
        WearCar car;
        car.Part("Clutch").m_fUsedLife = 80.f;
        car.Part("Gearbox").m_fUsedLife = 20.f;
        car.Part("Engine").m_fUsedLife = 50.f;
        state.CaptureWear(car.Actor());
    }
    state.UpdatePartDamages();
    ASSERT_FLOAT_EQ(state.m_afPartDamages[QorRepairType::Gearbox], 0.5f);
    struct Step {
        int iType;
        float fDamage;
        float fClutch, fGearbox, fEngine; // saved wear afterwards
    };
    const Step steps[] = {
        {QorRepairType::Gearbox, 0.3f, 0.3f, 0.2f, 1.f}, // the clutch down; the mean 0.25 is close enough
        {QorRepairType::Gearbox, 0.9f, 0.3f, 0.2f, 1.f}, // never up
        {QorRepairType::Engine, 0.f, 0.3f, 0.2f, 0.f},
        {QorRepairType::Engine, std::nanf(""), 0.3f, 0.2f, 0.f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "type " << s.iType << " to " << s.fDamage);
        state.m_afPartDamages[static_cast<size_t>(s.iType)] = s.fDamage;
        state.ApplyPartDamagesToWear();
        EXPECT_FLOAT_EQ(state.m_Wear.m_afWear[1], s.fClutch);
        EXPECT_FLOAT_EQ(state.m_Wear.m_afWear[3], s.fGearbox);
        EXPECT_FLOAT_EQ(state.m_Wear.m_afWear[2], s.fEngine);
    }
    state.UpdatePartDamages();
    EXPECT_FLOAT_EQ(state.m_afPartDamages[QorRepairType::Gearbox], 0.25f);

    WearCar next;
    state.RestoreWear(next.Actor());
    EXPECT_FLOAT_EQ(next.Part("Clutch").m_fUsedLife, 30.f);
    EXPECT_FLOAT_EQ(next.Part("Gearbox").m_fUsedLife, 20.f);
    EXPECT_FLOAT_EQ(next.Part("Engine").m_fUsedLife, 0.f);
    EXPECT_FALSE(next.Part("Engine").m_bBroken) << "the repaired engine runs again";
}

// On the start line (a stage's first try or a restart) the local player's car in the career
// takes the wear the career saved; every other car, and every car outside the career, starts
// with new parts whatever it wore before.
TEST_F(QorCareerWearSave, OnTheStartLineTheCareerCarTakesItsSavedWearAndOtherCarsStartNew)
{
    struct Case {
        const char* pWhat;
        int eMode;
        float fPlayerEngine; // the player's engine's used life on the line (life 50)
    } const cases[] = {
        {"career", QorGameMode::MODE_CAREER, 20.f},
        {"quick race", QorGameMode::MODE_QUICKRACE, 0.f},
        {"hot seat", QorGameMode::MODE_HOTSEAT, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        RecordingEngine engine;
        QorProfile* pProfile = SignedIn(engine);
        QorCareerManager career;
        m_pRaceManager->SetGameMode(c.eMode);
        {
            WearCar saved; // the car the career kept after its last stage
            saved.Part("Engine").m_fUsedLife = 20.f;
            CarState(*pProfile).CaptureFromVehicle(saved.Actor());
        }
        WearCar player, rival; // both worn by a try of the stage
        for (WearCar* pCar : {&player, &rival}) {
            pCar->Part("Engine").m_fUsedLife = 45.f;
            pCar->Part("Brakes").SetLifeRatio(1.f);
        }
        QorTest::ActorScope raceActor("StartLineRace");
        StartLineRace* pRace = QorTest::AddComponent<StartLineRace>(*raceActor);
        pRace->Register(0, QorTest::AddComponent<QorVehicleRaceStats>(*player.Actor()));
        pRace->Register(1, QorTest::AddComponent<QorVehicleRaceStats>(*rival.Actor()));
        pRace->GiveStartLineWear();
        EXPECT_EQ(player.Part("Engine").m_fUsedLife, c.fPlayerEngine);
        EXPECT_EQ(player.Part("Brakes").m_fUsedLife, 0.f) << "unworn when the career saved it";
        EXPECT_FALSE(player.Part("Brakes").m_bBroken);
        EXPECT_EQ(rival.Part("Engine").m_fUsedLife, 0.f) << "another car starts new";
        EXPECT_EQ(rival.Part("Brakes").m_fUsedLife, 0.f);
    }
}
