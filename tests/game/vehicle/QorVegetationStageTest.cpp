// The sample car's contacts heard in the running game on the sample stage: a probe sends
// the car through the first clump of bushes on the stage's shoulder, then into a tree
// trunk, then drops it onto the road. The bushes it drives through are hidden and each
// rustles with the foliage impact; the others stand. The trunk plays the hard impact; the
// landing plays the plate hit. Each is what the headless audio driver recorded as started.
// The stage's trees (plants with a model, one at each trunk) stand well off the road, where no
// car on it reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/vehicle/QorVehicle.h"
#include "platform/audio/AudioDriver.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/world/GenericInstanceSpawner.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "support/StageTrunk.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";

constexpr const char* kFoliage = "FX/Common/Impact/ImpactFoliage";
constexpr const char* kHard = "FX/Common/Impact/ImpactHard";
constexpr const char* kPlateHit = "FX/Common/Plate/PlateHit";

constexpr uint64_t kBushStep = 200;   // the level is loaded and its vegetation planted
constexpr uint64_t kTrunkStep = 350;  // 1.5 s later: through the bushes and stopped
constexpr uint64_t kDropStep = 500;   // after the trunk
constexpr uint64_t kEndStep = 650;
constexpr size_t kClump = 5;          // bushes in each of the stage's clumps
constexpr float kRunUp = 12.f;        // m from the car's start to the clump's middle
constexpr float kSpeed = 50.f / 3.6f; // m/s
constexpr float kDrop = 1.2f;         // m above the wheels-down height
constexpr float kCarHeight = 0.75f;   // m from the ground to the car's origin with its wheels down
constexpr int kRunFrames = 60 * 12;

struct StageResult {
    bool bPlanted = false;
    size_t uPlants = 0;
    std::vector<uint16_t> clumpDisplays;   // the first clump's bushes after the pass
    size_t uOthersStanding = 0;            // bushes of the other clumps still shown
    std::vector<std::string> bushSounds;   // started from the bush pass to the trunk
    bool bTrunkFound = false;
    std::vector<std::string> trunkSounds;  // started from the trunk to the drop
    std::vector<std::string> dropSounds;   // started from the drop to the end
    std::vector<std::string> placedSounds; // started while the car stood still before the drop
    size_t uStartedTotal = 0;
    std::vector<Vector3> plantPositions;   // every bush of the level, as planted
    std::vector<float> plantHeights;       // m, each one's height over the ground under it
    std::vector<Vector3> treePositions;    // every plant with a model, as planted
    size_t uTreesStanding = 0;             // of them, shown after the car's runs
};

StageResult g_stage;

// The ground's height under a point, from 20 m above it.
float GroundZ(const Vector3& p)
{
    Physics::RaycastHit hit;
    if (Physics::PhysicsManager::GetInstance()->GetScene()->Raycast(p + Vector3(0.f, 0.f, 20.f),
                                                                     Vector3(0.f, 0.f, -1.f), 40.f, hit))
        return hit.position.z;
    return p.z;
}

// The car set down with its wheels fDrop above the ground at p, facing along dir (in plan)
// and moving along it at fSpeed.
void Place(QorVehicle& car, Vector3 p, const Vector3& dir, float fSpeed, float fDrop = 0.f)
{
    p.z = GroundZ(p) + kCarHeight + fDrop;
    const float fYaw = std::atan2(dir.x, -dir.y); // the car's forward axis is its local -Y
    Math::Quaternion q = Math::Quaternion::FromAngleAxis(fYaw, Vector3(0.f, 0.f, 1.f));
    car.m_pVehicleSDK->Teleport(q, p);
    car.m_pVehicleSDK->m_pChassis->SetLinearVelocity(dir * fSpeed);
    car.m_pVehicleSDK->m_pChassis->SetAngularVelocity(Vector3());
}

std::vector<std::string> StartedSince(size_t uFrom)
{
    const std::vector<std::string> started = Audio::AudioDriver::GetInstance()->GetStartedEvents();
    return std::vector<std::string>(started.begin() + static_cast<std::ptrdiff_t>(std::min(uFrom, started.size())),
                                    started.end());
}

class VegetationProbe : public Game::BaseObject {
public:
    int OnAfterPhysicsStep(Game::GameContext*) override
    {
        TestSupport::StartStageRaceNow(); // the car is driven by hand from the grid
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pCar)
            return 0;
        ++m_uSteps;
        const size_t uStarted = Audio::AudioDriver::GetInstance()->GetStartedEvents().size();
        Game::GenericInstanceSpawner* pSpawner = Game::GenericInstanceSpawner::GetInstance();
        if (m_uSteps == kBushStep && pSpawner) {
            g_stage.bPlanted = true;
            // the bushes (plants without a model) apart from the trees
            for (Game::GenericInstance* pPlant : pSpawner->GetInstancesInOBB(Everywhere(), 1.f, false)) {
                const Game::GenericInstanceType* pType = pSpawner->GetGenericInstanceType(pPlant->uType);
                if (pType && pType->bHasModel) {
                    m_trees.push_back(pPlant);
                    g_stage.treePositions.push_back(pPlant->position);
                } else {
                    m_plants.push_back(pPlant);
                }
            }
            g_stage.uPlants = m_plants.size();
            for (const Game::GenericInstance* pPlant : m_plants) {
                g_stage.plantPositions.push_back(pPlant->position);
                g_stage.plantHeights.push_back(pPlant->position.z - GroundZ(pPlant->position));
            }
            if (m_plants.size() < kClump)
                return 0;
            // along the first clump, through its middle
            Vector3 middle, along = m_plants[kClump - 1]->position - m_plants[0]->position;
            for (size_t i = 0; i < kClump; ++i)
                middle = middle + m_plants[i]->position * (1.f / kClump);
            along.z = 0.f;
            along = along.Normalized();
            m_start = middle - along * kRunUp;
            m_along = along;
            Place(*pCar, m_start, m_along, kSpeed);
            m_uMark = uStarted;
        } else if (m_uSteps == kTrunkStep) {
            if (m_plants.size() >= kClump) {
                for (size_t i = 0; i < m_plants.size(); ++i) {
                    if (i < kClump)
                        g_stage.clumpDisplays.push_back(m_plants[i]->uDisplay);
                    else
                        g_stage.uOthersStanding += m_plants[i]->uDisplay != 0 ? 1 : 0;
                }
            }
            g_stage.bushSounds = StartedSince(m_uMark);
            Vector3 trunk;
            g_stage.bTrunkFound = TestSupport::FindStageTrunk(trunk);
            if (g_stage.bTrunkFound) {
                // at the trunk from the south-west, 5 m from its axis
                const Vector3 dir = Vector3(1.f, 1.f, 0.f).Normalized();
                Place(*pCar, trunk - dir * 5.f, dir, kSpeed);
            }
            m_uMark = uStarted;
        } else if (m_uSteps == kDropStep - 50) {
            g_stage.trunkSounds = StartedSince(m_uMark);
            // stood on the road at rest first, so a sound heard at the drop is the drop's
            Place(*pCar, m_start, m_along, 0.f);
            m_uMark = uStarted;
        } else if (m_uSteps == kDropStep) {
            g_stage.placedSounds = StartedSince(m_uMark);
            Place(*pCar, m_start, m_along, 0.f, kDrop);
            m_uMark = uStarted;
        } else if (m_uSteps == kEndStep) {
            g_stage.dropSounds = StartedSince(m_uMark);
            for (const Game::GenericInstance* pTree : m_trees)
                g_stage.uTreesStanding += pTree->uDisplay != 0 ? 1 : 0;
            g_stage.uStartedTotal = uStarted;
        }
        return 0;
    }

private:
    static Game::OrientedBox Everywhere()
    {
        Game::OrientedBox box;
        box.halfExtents = {1e5f, 1e5f, 1e5f};
        return box;
    }
    uint64_t m_uSteps = 0;
    size_t m_uMark = 0;
    std::vector<Game::GenericInstance*> m_plants; // the bushes
    std::vector<Game::GenericInstance*> m_trees;
    Vector3 m_start; // where the car set off through the first clump, on the shoulder
    Vector3 m_along; // and the way it went
};

class QorVegetationStage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_stage = StageResult();
        const std::filesystem::path user = TestSupport::TempFolder() / "qor_vegetation_stage_user";
        std::filesystem::create_directories(user);
        s_iResult = TestSupport::RunGameInProcessWith<TestSupport::ProbedGameEngine<VegetationProbe>>(
            {"--user", user.string(), "--log",
             (TestSupport::TempFolder() / "qor_vegetation_stage.log").string(), "--frames",
             std::to_string(kRunFrames), "--seed", "7", "--level", "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"});
    }
    static inline int s_iResult = -1;
};

// Distance in plan from p to the nearest point of the polyline.
float PlanDistance(const std::vector<Va2CentreLine::Point>& points, const Vector3& p)
{
    float fBest = 1e30f;
    for (size_t i = 1; i < points.size(); ++i) {
        const Vector3 a = points[i - 1].m_vPosition, b = points[i].m_vPosition;
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
        fBest = std::min(fBest, std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t)));
    }
    return fBest;
}

size_t Count(const std::vector<std::string>& paths, const char* pPath)
{
    return static_cast<size_t>(std::count(paths.begin(), paths.end(), pPath));
}

} // namespace

TEST_F(QorVegetationStage, DrivingThroughBushesHidesThemAndEachRustles)
{
    ASSERT_EQ(0, s_iResult);
    ASSERT_TRUE(g_stage.bPlanted) << "the stage has vegetation";
    ASSERT_GT(g_stage.uPlants, kClump);
    ASSERT_EQ(g_stage.clumpDisplays.size(), kClump);
    for (size_t i = 0; i < kClump; ++i)
        EXPECT_EQ(g_stage.clumpDisplays[i], 0) << "bush " << i << " was driven through";
    EXPECT_EQ(g_stage.uOthersStanding, g_stage.uPlants - kClump) << "the other clumps stand";
    EXPECT_EQ(Count(g_stage.bushSounds, kFoliage), kClump) << "one rustle per bush";
    EXPECT_EQ(Count(g_stage.bushSounds, kHard), 0u);
}

TEST_F(QorVegetationStage, ATreeTrunkPlaysTheHardImpact)
{
    ASSERT_EQ(0, s_iResult);
    ASSERT_TRUE(g_stage.bTrunkFound);
    EXPECT_GE(Count(g_stage.trunkSounds, kHard), 1u);
    EXPECT_EQ(Count(g_stage.trunkSounds, kFoliage), 0u);
}

TEST_F(QorVegetationStage, ALandingPlaysThePlateHit)
{
    ASSERT_EQ(0, s_iResult);
    EXPECT_EQ(Count(g_stage.placedSounds, kPlateHit), 0u) << "standing on the road is no landing";
    EXPECT_EQ(Count(g_stage.dropSounds, kPlateHit), 1u);
}

TEST_F(QorVegetationStage, TheBushesStandOnTheShoulderBesideTheRoadAtBodyHeight)
{
    ASSERT_EQ(0, s_iResult);
    std::ifstream file(kData + "/levels/fi_stage01/fi_stage01.qline");
    const std::string sText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Va2CentreLine line;
    ASSERT_EQ(line.Read(sText, "fi_stage01.qline"), 0);
    ASSERT_EQ(g_stage.plantPositions.size(), 4 * kClump);
    const float fHalfRoad = line.GetWidth() / 2.f;
    ASSERT_EQ(g_stage.plantHeights.size(), g_stage.plantPositions.size());
    for (size_t i = 0; i < g_stage.plantPositions.size(); ++i) {
        const Vector3& p = g_stage.plantPositions[i];
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        // off the road (a car on it passes by), within the 1 m shoulder beside it
        const float fOff = PlanDistance(line.GetPoints(), p);
        EXPECT_GT(fOff, fHalfRoad);
        EXPECT_LE(fOff, fHalfRoad + 1.f);
        // the middle of a bush, where a car's body meets it: 0.5 to 1 m over the ground
        EXPECT_GT(g_stage.plantHeights[i], 0.5f);
        EXPECT_LT(g_stage.plantHeights[i], 1.f);
    }
}

TEST_F(QorVegetationStage, TheTreesStandWellOffTheRoadAndTheTrunkRunBreaksNone)
{
    ASSERT_EQ(0, s_iResult);
    std::ifstream file(kData + "/levels/fi_stage01/fi_stage01.qline");
    const std::string sText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Va2CentreLine line;
    ASSERT_EQ(line.Read(sText, "fi_stage01.qline"), 0);
    EXPECT_GT(g_stage.treePositions.size(), 200u) << "a tree at each trunk";
    // beyond the road, its 1 m shoulder and 2 m more: out of reach of a car on the road
    const float fClear = line.GetWidth() / 2.f + 1.f + 2.f;
    for (const Vector3& p : g_stage.treePositions)
        EXPECT_GT(PlanDistance(line.GetPoints(), p), fClear) << p.x << " " << p.y;
    EXPECT_EQ(g_stage.uTreesStanding, g_stage.treePositions.size()) << "a car meets the trunk, not the tree";
}
