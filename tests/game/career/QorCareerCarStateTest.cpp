// The contract car between two stages keeps the damage of its breakable parts inside the
// save: captured from a damaged car, saved through the profile, loaded by a fresh profile
// and put on the next stage's car, the parts come back as they were; a save whose damage
// record holds more than a record can is refused and changes nothing. The car's damage and
// dirt ratios travel with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/career/QorContractTeam.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "runtime/racing/vehicle/Va2BreakablesCar.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using ProfileTest::RecordingEngine;

namespace {

const std::string kPartsFolder = std::string(QOR_SOURCE_DIR) + "/tests/fixtures/vehicle/breakables";
const std::string kDataFolder = std::string(QOR_SOURCE_DIR) + "/data";

// Where the career's damage record sits in the save: career block at 20, its contract at
// 437,632, the car state 4 bytes in, the record 4 bytes into the car state.
constexpr size_t kCareerRecordOffset = 20 + 437632 + 4 + 4;
constexpr size_t kRecordCountOffset = 2496;

// What a part shows: its current state, each state's life and activity, the hanging
// state's joint lives.
struct PartView {
    int iState = -1;
    std::vector<float> afLives;
    std::vector<bool> abActive;
    std::vector<float> afJointLives;
    bool operator==(const PartView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PartView& v)
{
    os << "state " << v.iState << " lives";
    for (float f : v.afLives)
        os << ' ' << f;
    os << " joints";
    for (float f : v.afJointLives)
        os << ' ' << f;
    return os;
}

// A started car carrying the parts of the fixture parts file, with a model node holding
// every node they name. The parts file is read from the fixture folder; the data root goes
// back to the game data afterwards, which the profile and race manager read.
class PartsCar {
public:
    PartsCar()
    {
        Core::FileSystemController::GetInstance()->SetDataRoot(kPartsFolder);
        Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("CareerCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        m_pBreakables = m_pCar->AddToCar<Va2VehicleBreakables>();
        m_pBreakables->m_sBreakablesFile = "DATA:/parts_good.lua";
        EXPECT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        m_pModel = new Graphics::GraphNode(StringId("CareerCarModel"));
        Graphics::Scene::GetInstance().GetSceneGraph()->AddChild(m_pModel.Get());
        m_pModel->SetLocalMatrix(m_pCar->m_pCar->GetWorldTransform());
        m_pCar->m_pCar->SetNode(m_pModel.Get());
        EXPECT_EQ(0, m_pBreakables->PostObjectInit(desc));
        Va2Test::AddPartNodes(m_pModel.Get(), *m_pBreakables);
        EXPECT_EQ(0, m_pBreakables->Start(Context()));
        Core::FileSystemController::GetInstance()->SetDataRoot(kDataFolder);
    }
    ~PartsCar()
    {
        m_pBreakables->Stop(Context());
        m_pCar->m_pCar->SetNode(nullptr);
        m_pCar.reset();
        Graphics::Scene::GetInstance().Reset();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // A hit in a frame of its own (a part takes one hit a frame).
    void Hit(CollisionLocation::Value location, float fAmount)
    {
        Context().BeginFrame(0.01f);
        m_pBreakables->Manage(Context());
        m_pBreakables->ApplyDamage(location, fAmount, false);
        m_pBreakables->PostManage(Context());
    }

    std::map<std::string, PartView> Parts() const
    {
        std::map<std::string, PartView> parts;
        for (uint32_t i = 0; i < m_pBreakables->m_parts.GetCount(); ++i) {
            const BreakableData& part = *m_pBreakables->m_parts.GetElementAt(i);
            PartView& view = parts[part.name.c_str()];
            view.iState = part.StateIndex(part.pCurrentState);
            for (const BreakableState& state : part.states) {
                view.afLives.push_back(state.fLife);
                view.abActive.push_back(state.bActive);
                if (state.eType == BreakableType::Physic)
                    view.afJointLives.assign(std::begin(state.afJointLives), std::end(state.afJointLives));
            }
        }
        return parts;
    }

    GameServices::Actor* Actor() const { return m_pCar->m_pCar; }

private:
    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
    StrongPtr<Graphics::GraphNode> m_pModel;
};

class QorCareerCarStateSave : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        Graphics::Scene::GetInstance().Reset();
        MakeRaceManager();
    }
    void TearDown() override
    {
        ProfileTest::Fixture::TearDown();
        Graphics::Scene::GetInstance().Reset();
    }

    // A profile signed in with no save yet or with the one the folder holds.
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

} // namespace

TEST_F(QorCareerCarStateSave, ADamagedCarComesBackOnTheNextStagesCarThroughTheSave)
{
    std::map<std::string, PartView> damaged;
    {
        RecordingEngine engine;
        QorProfile* pProfile = SignedIn(engine);
        PartsCar car;
        car.Hit(CollisionLocation::Left, 70.f);       // door dented, 30 of 50 left
        car.Hit(CollisionLocation::Front, 220.f);     // bumper hanging, joints 30 and 50
        car.Hit(CollisionLocation::FrontRight, 20.f); // its right joint down to 10
        car.Hit(CollisionLocation::Rear, 10.f);       // the spoiler knocked off at once
        damaged = car.Parts();
        CarState(*pProfile).CaptureFromVehicle(car.Actor());
        ASSERT_EQ(pProfile->AutoSave(0, true), 0);
        pProfile->FlushTasks();
    }
    ASSERT_TRUE(std::filesystem::exists(m_folder / "Save.sav"));
    RecordingEngine engine;
    QorProfile* pProfile = SignedIn(engine);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save.sav.bad")); // the save was usable
    PartsCar next;
    const std::map<std::string, PartView> whole = next.Parts();
    ASSERT_NE(damaged, whole); // the hits showed on the first car
    CarState(*pProfile).ApplyToVehicle(next.Actor());
    const std::map<std::string, PartView> restored = next.Parts();
    for (const auto& [sName, view] : damaged) {
        SCOPED_TRACE(sName);
        ASSERT_TRUE(restored.count(sName));
        EXPECT_EQ(view.iState, restored.at(sName).iState);
        EXPECT_EQ(view.afLives, restored.at(sName).afLives);
        EXPECT_EQ(view.afJointLives, restored.at(sName).afJointLives);
    }
}

TEST_F(QorCareerCarStateSave, ASaveWhoseDamageRecordHoldsTooMuchIsRefusedWhole)
{
    RecordingEngine engine;
    QorProfile* pProfile = SignedIn(engine);
    {
        PartsCar car;
        car.Hit(CollisionLocation::Left, 70.f);
        CarState(*pProfile).CaptureFromVehicle(car.Actor());
    }
    std::vector<uint8_t> saved;
    pProfile->GetRecord().Write(saved);
    ASSERT_EQ(saved[kCareerRecordOffset + kRecordCountOffset], 5u); // the fixture car's five parts
    // the bytes as they stand load back
    ASSERT_TRUE(pProfile->ApplyLoadedData(0, saved.data(), saved.size()));
    struct Case {
        const char* pWhat;
        size_t uOffset; // within the damage record
        uint8_t uValue;
        const char* pError;
    };
    const Case cases[] = {
        {"17 parts", kRecordCountOffset, 17, "Breakables damage record of 17 parts, more than 16"},
        {"255 parts", kRecordCountOffset, 255, "Breakables damage record of 255 parts, more than 16"},
        {"a part of five states", 156 + 145, 5, "Breakables damage record: part 1 has 5 states, more than 4"},
        {"a state of five joints", 36 * 2 + 13, 5, "Breakables damage record: a state of part 0 has 5 joints"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        std::vector<uint8_t> bytes = saved;
        bytes[kCareerRecordOffset + c.uOffset] = c.uValue;
        pProfile->GetRecord().m_Career.m_Contract.m_CarState.m_Breakables.aParts[0].iRepairPriorityIndex = 42;
        Core::LogCapture capture;
        EXPECT_FALSE(pProfile->ApplyLoadedData(0, bytes.data(), bytes.size()));
        EXPECT_TRUE(capture.Contains(c.pError, Core::LOG_ERROR));
        EXPECT_TRUE(capture.Contains("Save record rejected", Core::LOG_ERROR));
        // the live record is the one before the load
        const Va2BreakablesDamageState& live = CarState(*pProfile).m_Breakables;
        EXPECT_EQ(5u, live.uCount);
        EXPECT_EQ(42, live.aParts[0].iRepairPriorityIndex);
    }
}

// The car's body damage and dirt ride along with the parts: taken as they are after a
// stage, given back before the next one at most whole.
TEST(QorCareerCarStateRatios, TakenFromTheCarAndGivenBackAtMostWhole)
{
    Va2Test::BuiltCar car("RatioCar");
    car.AddToCar<Va2VehicleRaceStats>();
    QorVehicle* pVehicle = car.AddToCar<QorVehicle>();
    ASSERT_EQ(0, car.Start());
    GameServices::CreationDesc desc;
    ASSERT_EQ(0, pVehicle->PostObjectInit(desc));

    pVehicle->m_fDamageRatio = 0.6f;
    pVehicle->m_fDirtRatio = 0.3f;
    QorCareerCarState state;
    state.CaptureFromVehicle(car.m_pCar);
    EXPECT_FLOAT_EQ(0.6f, state.m_fDamageRatio);
    EXPECT_FLOAT_EQ(0.3f, state.m_fDirtRatio);

    struct Case {
        float fStoredDamage, fStoredDirt;
        float fDamage, fDirt; // what the car gets
    };
    const Case cases[] = {
        {1.3f, 0.4f, 1.f, 0.4f},
        {0.25f, 2.f, 0.25f, 1.f},
        {0.f, 0.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fStoredDamage);
        state.m_fDamageRatio = c.fStoredDamage;
        state.m_fDirtRatio = c.fStoredDirt;
        state.ApplyToVehicle(car.m_pCar);
        EXPECT_FLOAT_EQ(c.fDamage, pVehicle->m_fDamageRatio);
        EXPECT_FLOAT_EQ(c.fDirt, pVehicle->m_fDirtRatio);
    }
    // without a car nothing is taken or given
    state.m_fDamageRatio = 0.5f;
    state.CaptureFromVehicle(nullptr);
    state.ApplyToVehicle(nullptr);
    EXPECT_FLOAT_EQ(0.5f, state.m_fDamageRatio);
    EXPECT_FLOAT_EQ(0.f, pVehicle->m_fDamageRatio);
}
